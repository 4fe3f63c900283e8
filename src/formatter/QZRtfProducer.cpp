#include "formatter/QZRtfProducer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "formatter/QZFontCharsets.h"
#include "formatter/QZRtfMarkup.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz {

// ----- TColorList ------------------------------------------------------------------------------

int32_t TColorList::Add(TColor AColor) {
  FItems.push_back(AColor);
  return Count() - 1;
}

int32_t TColorList::IndexOf(TColor AColor) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i] == AColor) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TColorList::Remove(TColor AColor) {
  const int32_t index = IndexOf(AColor);
  if (index >= 0) FItems.erase(FItems.begin() + index);
  return index;
}

TColor TColorList::Items(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TColorList::SetItems(int32_t Index, TColor AColor) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)] = AColor;
}

void TColorList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EListError(Format(Translate(u"List index out of bounds (%d)"), {Index}));
  }
}

// ----- TQZRtfProducer --------------------------------------------------------------------------

namespace {

// Code units up to U+02AF (Latin, IPA) are written in the default font, the others in the local
// one.
constexpr bool IsLocalChar(WideChar c) { return c > 0x02AF; }

// Readers take 32-bit parameters; lengths from style files, computed in 64 bits, saturate.
void AppendWord(RawByteString& Out, std::string_view Word, int64_t Value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits,
                                 std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX))
                       .ptr;
  Out += Word;
  Out.append(digits, end);
}

// A font name written as it is, but for the characters that would end or break the group, and
// with its markup balanced like that of any text.
RawByteString EscapedFontName(WideStringView Name) {
  WideString escaped;
  for (const WideChar c : Name) {
    if (c == u'\\' || c == u'{' || c == u'}') escaped += u'\\';
    escaped += c;
  }
  return RepairRtfMarkup(std::string_view(WideToUTF8(escaped)));
}

// The document's bytes as text: the body is 7-bit; only font names written without escapes and
// bookmark names may carry more, in the system's UTF-8.
WideString DocumentText(std::string_view Bytes) {
  unsigned char high = 0;
  for (const char c : Bytes) high |= static_cast<unsigned char>(c);
  if (high >= 0x80) return UTF8ToWide(Bytes);
  return WideString(Bytes.begin(), Bytes.end());
}

}  // namespace

std::unique_ptr<TQZCustomProducer> TQZRtfProducer::Create() {
  return std::make_unique<TQZRtfProducer>();
}

void TQZRtfProducer::MoveData(int32_t AFrom, int32_t ATo, int32_t ABytes) {
  FBuffer.MoveData(AFrom, ATo, ABytes);
}

void TQZRtfProducer::Clear() {
  FBuffer.SetSize(0);
  if (!FKeepPureText) FPureText.clear();
}

void TQZRtfProducer::SetDefaultFontColor(TColor Value) {
  if (Value == FDefaultFontColor) return;
  FDefaultFontColor = Value;
  if (FColors.Count() > 0) FColors.SetItems(0, Value);
}

void TQZRtfProducer::SetDefaultFontName(const WideString& Value) {
  FDefaultFontName = Value == Translate(u"Plain Name") ? WideString(u"Times New Roman") : Value;
  FDefaultFontIndex = -1;
}

void TQZRtfProducer::SetDefaultFontNameLocal(const WideString& Value) {
  FDefaultFontNameLocal = Value == Translate(u"Plain Name") ? WideString(u"宋体") : Value;
  FDefaultFontIndexLocal = -1;
}

void TQZRtfProducer::SetDefaultFontSizeRTF(int32_t Value) {
  FDefaultFontSizeRTF = Value == 0 ? 20 : Value;
}

void TQZRtfProducer::WriteParagraph(const TQZStyleLayoutParagraph& AParagraph) {
  // Computed in 64 bits: the lengths come from style files, which may hold any number.
  int64_t leftIndent = AParagraph.LeftIndent();
  RawByteString words = "\\par\\pard\\plain ";
  const int64_t hanging = AParagraph.LayoutStartLength() > 0 ? AParagraph.LayoutStartLength()
                                                             : AParagraph.HangingIndent();
  if (hanging > 0) {
    AppendWord(words, "\\fi-", hanging * 20);
    leftIndent += hanging;
  }
  if (leftIndent > 0) AppendWord(words, "\\li", leftIndent * 20);
  if (AParagraph.RightIndent() > 0) AppendWord(words, "\\ri", AParagraph.RightIndent() * 20LL);
  if (AParagraph.FirstLineIndent() > 0) {
    AppendWord(words, "\\fi", AParagraph.FirstLineIndent() * 20LL);
  }
  // Line spacing in twips: a multiple in 240ths of a line; an exact height is negative and an
  // at-least height positive, both absolute (\slmult0).
  const int64_t points = AParagraph.LineSpacingSetValuePounds() * 20LL / 1000;
  switch (AParagraph.LineSpaceing()) {
    case scllsSingle:
      break;
    case scllsOneAndHalf:
      words += "\\sl360\\slmult1";
      break;
    case scllsDouble:
      words += "\\sl480\\slmult1";
      break;
    case scllsMultiple:
      AppendWord(words, "\\sl", AParagraph.LineSpacingSetValue() * 240LL / 1000);
      words += "\\slmult1";
      break;
    case scllsExact:
      AppendWord(words, "\\sl", -points);
      words += "\\slmult0";
      break;
    case scllsAtleast:
      AppendWord(words, "\\sl", points);
      words += "\\slmult0";
      break;
  }
  if (AParagraph.SpaceBefore() > 0) AppendWord(words, "\\sb", AParagraph.SpaceBefore() * 20LL);
  if (AParagraph.SpaceAfter() > 0) AppendWord(words, "\\sa", AParagraph.SpaceAfter() * 20LL);
  switch (AParagraph.Alignment()) {
    case sclalLeft:
      words += "\\ql";
      break;
    case sclalCenter:
      words += "\\qc";
      break;
    case sclalRight:
      words += "\\qr";
      break;
    case sclalJustified:
      words += "\\qj";
      break;
    case sclalDistributed:
      words += "\\qd";
      break;
  }
  WriteBytes(words);
}

void TQZRtfProducer::WriteText(const WideString& AText, const TQZStyleFont* AFont) {
  if (AFont != nullptr && AFont->PlainName() && FUseDefaultFont && !FDefaultFontNameLocal.empty()) {
    // Each run is a group of its own, so a tag open where a run ends is closed there; the next
    // run opens it again.
    const bool marked = HasRtfMarkup(AText);
    if (!marked && !AText.empty() && std::none_of(AText.begin(), AText.end(), IsLocalChar)) {
      // One run in the default font, as the walk below writes it.
      WriteRun(AText, AFont, false, true);
      FPureText += AText;
      return;
    }
    const WideString repaired = marked ? RepairRtfMarkup(WideStringView(AText)) : WideString();
    const WideStringView text = marked ? WideStringView(repaired) : WideStringView(AText);
    std::vector<int> open;
    size_t start = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
      if (i < text.size() && IsLocalChar(text[i]) == IsLocalChar(text[i - 1])) continue;
      const WideStringView run = text.substr(start, i - start);
      const bool local = IsLocalChar(text[start]);
      if (open.empty()) {
        WriteRun(run, AFont, local);
      } else {
        WriteRun(RtfMarkupOpeners(open) + WideString(run), AFont, local);
      }
      if (marked) TrackRtfMarkup(run, open);
      start = i;
    }
  } else {
    WriteRun(AText, AFont, false);
  }
  FPureText += AText;
}

void TQZRtfProducer::WriteRun(WideStringView AText, const TQZStyleFont* AFont, bool Local,
                              bool MarkupFree) {
  // The run's font words are put together in a buffer of their own (at most some 70 bytes:
  // three numbers of 32 bits and the effects) and handed on in one piece.
  char head[128];
  char* at = head;
  const auto word = [&at](std::string_view Word) {
    std::memcpy(at, Word.data(), Word.size());
    at += Word.size();
  };
  const auto number = [&at, &head](std::string_view Word, int64_t Value) {
    std::memcpy(at, Word.data(), Word.size());
    at += Word.size();
    at =
        std::to_chars(at, head + sizeof head, std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)).ptr;
  };
  *at++ = '{';
  if (AFont != nullptr) {
    int32_t font = -1;
    if (!AFont->PlainName()) {
      font = FontIndex(AFont->Name());
    } else if (FUseDefaultFont) {
      int32_t& known = Local ? FDefaultFontIndexLocal : FDefaultFontIndex;
      if (known < 0) known = FontIndex(Local ? FDefaultFontNameLocal : FDefaultFontName);
      font = known;
    }
    if (font >= 0) number("\\f", font);
    if (!AFont->PlainSize()) {
      number("\\fs", AFont->Size());
    } else if (FUseDefaultFont) {
      number("\\fs", FDefaultFontSizeRTF);
    }
    if (AFont->Bold()) word("\\b");
    if (AFont->Italic()) word("\\i");
    if (AFont->Underlined()) word("\\ul");
    if (AFont->SmallCaps()) word("\\scaps");
    if (AFont->Subscript()) word("\\sub");
    if (AFont->Superscript()) word("\\super");
    if (FUseColor) {
      int32_t color = FColors.IndexOf(AFont->Color());
      if (color < 0) color = FColors.Add(AFont->Color());
      number("\\cf", int64_t{color} + 1);
    }
    if (at - head > 1) *at++ = ' ';
  }
  RawByteString& run = FRun;
  run.assign(head, static_cast<size_t>(at - head));
  if (MarkupFree) {
    AppendRtfChars(run, AText);
  } else {
    AppendRtfText(run, AText, true);
  }
  run += '}';
  WriteBytes(run);
}

void TQZRtfProducer::WriteBytes(std::string_view Bytes) {
  constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();
  const int64_t capacity = FBuffer.Capacity();
  const int64_t needed = int64_t{FBuffer.Position()} + static_cast<int64_t>(Bytes.size());
  if (needed > capacity && needed <= kMaxCapacity) {
    FBuffer.SetCapacity(static_cast<int32_t>(
        std::min(std::max({needed, capacity + capacity / 2, int64_t{256}}), kMaxCapacity)));
  }
  FBuffer.WriteAnsiString(Bytes);
}

int32_t TQZRtfProducer::FontIndex(const WideString& AName) {
  if (AName.empty()) return -1;
  // Runs mostly repeat their font: the name is compared as bytes first.
  if (FLastFontIndex >= 0 && AName.size() == FLastFontName.size() &&
      std::memcmp(AName.data(), FLastFontName.data(), AName.size() * sizeof(WideChar)) == 0) {
    return FLastFontIndex;
  }
  int32_t index = -1;
  const auto known = FFontIndexes.find(AName);
  if (known != FFontIndexes.end()) {
    index = known->second;
  } else {
    index = FFonts.IndexOf(AName);
    if (index < 0) index = FFonts.Add(AName);
    FFontIndexes.emplace(AName, index);
  }
  FLastFontName = AName;
  FLastFontIndex = index;
  return index;
}

void TQZRtfProducer::AppendFontTable(RawByteString& Out) {
  if (FFonts.Count() == 0) return;
  IFontCharsetMap& charsets = GetFontCharsetMap();
  Out += "{\\fonttbl";
  for (int32_t i = 0; i < FFonts.Count(); ++i) {
    const WideString& name = FFonts.Strings(i);
    const std::optional<int32_t> known = charsets.CharsetOf(name);
    const int32_t charset =
        !known || (FPreferDefaultCharset && *known == 0) ? charsets.SystemCharset() : *known;
    AppendWord(Out, "{\\f", i);
    AppendWord(Out, "\\fnil\\fcharset", charset);
    Out += "\\fprq2 ";
    Out += FEncodeFontNames ? EncodeRtfText(name, false) : EscapedFontName(name);
    Out += ";}";
  }
  Out += '}';
}

void TQZRtfProducer::AppendColorTable(RawByteString& Out, const std::vector<TColor>& Colors) const {
  if (Colors.empty()) return;
  Out += "{\\colortbl;";
  for (const TColor color : Colors) {
    AppendWord(Out, "\\red", color & 0xFF);
    AppendWord(Out, "\\green", (color >> 8) & 0xFF);
    AppendWord(Out, "\\blue", (color >> 16) & 0xFF);
    Out += ';';
  }
  Out += '}';
}

WideString TQZRtfProducer::GetResult() {
  RawByteString head;
  head.reserve(512);
  AppendWord(head, "{\\rtf1\\ansi\\ansicpg", GetSystemAnsiCodePage());
  head += "\\pard\\plain";
  AppendFontTable(head);
  // The default colour is added to the table written, never to the producer's own, so that a
  // producer read once per footnote keeps one table.
  std::vector<TColor> colors;
  for (int32_t i = 0; i < FColors.Count(); ++i) colors.push_back(FColors.Items(i));
  if (FUseDefaultColor) colors.push_back(FDefaultFontColor);
  AppendColorTable(head, colors);
  if (FUseDefaultColor) AppendWord(head, "{\\cf", static_cast<int64_t>(colors.size()));
  const std::string_view body =
      FBuffer.Size() > 0 ? std::string_view(reinterpret_cast<const char*>(FBuffer.Memory()),
                                            static_cast<size_t>(FBuffer.Size()))
                         : std::string_view();
  const std::string_view tail = FUseDefaultColor ? "}}" : "}";
  // The document is head, body and tail. Its markup is repaired as one text; a document without
  // any tag (no tag can start in the head and end in the body: the head ends in words and
  // braces of its own) and of 7-bit bytes is made into text without a copy of its bytes.
  char seam[16];
  const size_t headPart = std::min<size_t>(head.size(), 8);
  const size_t bodyPart = std::min<size_t>(body.size(), 8);
  std::memcpy(seam, head.data() + head.size() - headPart, headPart);
  if (bodyPart > 0) std::memcpy(seam + headPart, body.data(), bodyPart);
  const std::string_view around(seam, headPart + bodyPart);
  unsigned char high = 0;
  for (const char c : head) high |= static_cast<unsigned char>(c);
  for (const char c : body) high |= static_cast<unsigned char>(c);
  if (high >= 0x80 || HasRtfMarkup(std::string_view(head)) || HasRtfMarkup(body) ||
      HasRtfMarkup(around)) {
    RawByteString doc;
    doc.reserve(head.size() + body.size() + tail.size());
    doc += head;
    doc += body;
    doc += tail;
    RepairRtfMarkupInPlace(doc);
    return DocumentText(doc);
  }
  WideString text(head.size() + body.size() + tail.size(), u'\0');
  WideChar* out = text.data();
  for (const std::string_view part : {std::string_view(head), body, tail}) {
    out = std::copy(part.begin(), part.end(), out);
  }
  return text;
}

// ----- TQZRtfProducerEx ------------------------------------------------------------------------

std::unique_ptr<TQZCustomProducer> TQZRtfProducerEx::Create() {
  return std::make_unique<TQZRtfProducerEx>();
}

void TQZRtfProducerEx::BookmarkBegin(const RawByteString& ABookmarkName) {
  QZ_CHECK_MSG(FBookmarkName.empty(), u"bookmark is not completed");
  QZ_CHECK(!ABookmarkName.empty());
  WriteBytes("{\\bkmkstart ");
  WriteBytes(ABookmarkName);
  WriteBytes("}");
  FBookmarkName = ABookmarkName;
}

void TQZRtfProducerEx::BookmarkEnd() {
  if (FBookmarkName.empty()) return;
  WriteBytes("{\\bkmkend ");
  WriteBytes(FBookmarkName);
  WriteBytes("}");
  FBookmarkName.clear();
}

}  // namespace qz
