#include "tools/fmtroad/QZRtfDocumentBuilder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZRtfFaces.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::tools::fmtroad {

namespace {

[[noreturn]] void Refuse(const char* What) {
  throw EConvertError(u"Not an RTF document of the producer: " + AsciiToWide(What));
}

bool IsLetter(WideChar C) { return C >= u'a' && C <= u'z'; }
bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }

// One control word, symbol or other piece at a position of the text.
struct TToken {
  enum TKind { Word, Symbol, Open, Close, Text };

  TToken(TKind AKind, size_t AStart, size_t AEnd) : Kind(AKind), Start(AStart), End(AEnd) {}

  TKind Kind;
  size_t Start;
  size_t End;            // past the token (a word's delimiting blank included)
  size_t NameStart = 0;  // a word's name, without the backslash
  size_t NameEnd = 0;
  std::optional<int64_t> Param;
  size_t ParamStart = 0;  // where a word's parameter (with its sign) begins
  size_t ParamEnd = 0;
};

// Whether T is the control word Name (7-bit letters).
bool IsWord(WideStringView S, const TToken& T, std::string_view Name) {
  if (T.Kind != TToken::Word || T.NameEnd - T.NameStart != Name.size()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {
    if (S[T.NameStart + i] != static_cast<WideChar>(Name[i])) return false;
  }
  return true;
}

TToken NextToken(WideStringView S, size_t Pos) {
  const WideChar c = S[Pos];
  if (c == u'{') return {TToken::Open, Pos, Pos + 1};
  if (c == u'}') return {TToken::Close, Pos, Pos + 1};
  if (c != u'\\') {
    size_t end = Pos + 1;
    while (end < S.size() && S[end] != u'\\' && S[end] != u'{' && S[end] != u'}') ++end;
    return {TToken::Text, Pos, end};
  }
  if (Pos + 1 >= S.size()) Refuse("a backslash at the end");
  if (!IsLetter(S[Pos + 1])) {
    if (S[Pos + 1] != u'\'') return {TToken::Symbol, Pos, Pos + 2};
    if (Pos + 3 >= S.size()) Refuse("a hexadecimal escape cut short");
    return {TToken::Symbol, Pos, Pos + 4};
  }
  TToken t{TToken::Word, Pos, Pos + 1};
  size_t i = Pos + 1;
  while (i < S.size() && IsLetter(S[i])) ++i;
  t.NameStart = Pos + 1;
  t.NameEnd = i;
  t.ParamStart = i;
  if (i < S.size() && (S[i] == u'-' || IsDigit(S[i]))) {
    size_t j = S[i] == u'-' ? i + 1 : i;
    const size_t digits = j;
    while (j < S.size() && IsDigit(S[j])) ++j;
    if (j == digits || j - digits > 10) Refuse("a control word with a bad parameter");
    int64_t value = 0;
    for (size_t k = digits; k < j; ++k) value = value * 10 + (S[k] - u'0');
    t.Param = S[i] == u'-' ? -value : value;
    i = j;
  }
  t.ParamEnd = i;
  if (i < S.size() && S[i] == u' ') ++i;
  t.End = i;
  return t;
}

// Appends text of the document; the producer's documents are 7-bit text. The units are
// narrowed through a buffer that Out takes in one piece, and checked once per buffer: the loop
// has no branch, so the compiler does it many units at a time.
void AppendAscii(std::string& Out, WideStringView Text) {
  char buffer[1024];
  const WideChar* src = Text.data();
  size_t left = Text.size();
  while (left > 0) {
    const size_t n = std::min(left, sizeof buffer);
    WideChar high = 0;
    for (size_t i = 0; i < n; ++i) {
      high |= src[i];
      buffer[i] = static_cast<char>(src[i]);
    }
    if (high >= 0x80) Refuse("a character above 127");
    Out.append(buffer, n);
    src += n;
    left -= n;
  }
}

// The bytes that a body's text runs over: all but the backslash, the braces and the NUL (which
// ends the narrowed bytes, and stands for itself elsewhere).
constexpr std::array<bool, 256> kTextBytes = [] {
  std::array<bool, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) {
    table[c] = c != '\\' && c != '{' && c != '}' && c != 0;
  }
  return table;
}();

// The position just past the "}" that closes the group opened at Open.
size_t GroupEnd(WideStringView S, size_t Open) {
  int depth = 0;
  for (size_t pos = Open; pos < S.size();) {
    const TToken t = NextToken(S, pos);
    if (t.Kind == TToken::Open) ++depth;
    if (t.Kind == TToken::Close && --depth == 0) return t.End;
    pos = t.End;
  }
  Refuse("a group left open");
}

// What the head of a producer's document holds (code page, font and colour tables), and where
// its body begins.
struct TParsedHead {
  int32_t CodePage = -1;
  std::vector<std::string> Fonts;  // by the document's own number; empty for a gap
  std::vector<int32_t> FontCharsets;
  std::vector<std::string> Colors;
  size_t Body = 0;
};

// A font table entry as other readers take a font's name: the producer writes each character
// of a name outside 7-bit text as a group of its own ("{\u23435 ?}"), which some readers take
// for a name of its own, so such a group is written as its Unicode word alone ("\u23435?",
// N in 16 bits with a sign, as RTF has it). The rest of the entry stays as it is.
std::string PortableFontEntry(WideStringView Entry) {
  std::string out;
  out.reserve(Entry.size());
  for (size_t pos = 0; pos < Entry.size();) {
    const TToken t = NextToken(Entry, pos);
    if (t.Kind == TToken::Open && t.End < Entry.size()) {
      const TToken word = NextToken(Entry, t.End);
      if (IsWord(Entry, word, "u") && word.Param && *word.Param >= -32768 && *word.Param <= 65535) {
        size_t close = word.End;
        if (close < Entry.size() && Entry[close] != u'}') {
          const TToken fallback = NextToken(Entry, close);
          close = fallback.Kind == TToken::Text ? fallback.End : Entry.size();
        }
        if (close < Entry.size() && Entry[close] == u'}') {
          out += "\\u";
          out += std::to_string(static_cast<int16_t>(static_cast<uint16_t>(*word.Param)));
          out += '?';
          pos = close + 1;
          continue;
        }
      }
    }
    AppendAscii(out, Entry.substr(t.Start, t.End - t.Start));
    pos = t.End;
  }
  return out;
}

// The character set of a portable font table entry ("\fnil\fcharset134\fprq2 \u23435?\u20307?;").
// An entry that gives a CJK face no character set of its own, or ANSI, is given the face's, as
// other readers need it to show CJK text in that face.
int32_t FaceCharset(std::string& Entry) {
  std::optional<int32_t> charset;
  size_t charsetAt = std::string::npos;  // where the number of "\fcharset" stands
  size_t charsetEnd = 0;
  std::u16string face;
  for (size_t pos = 0; pos < Entry.size();) {
    if (Entry[pos] != '\\' || pos + 1 >= Entry.size() || !IsLetter(static_cast<unsigned char>(Entry[pos + 1]))) {
      if (Entry[pos] != ';') face += static_cast<char16_t>(static_cast<unsigned char>(Entry[pos]));
      pos += Entry[pos] == '\\' ? 2 : 1;
      continue;
    }
    size_t i = pos + 1;
    while (i < Entry.size() && IsLetter(static_cast<unsigned char>(Entry[i]))) ++i;
    const std::string_view name(Entry.data() + pos + 1, i - pos - 1);
    const size_t digits = i;
    if (i < Entry.size() && Entry[i] == '-') ++i;
    while (i < Entry.size() && IsDigit(static_cast<unsigned char>(Entry[i]))) ++i;
    int64_t value = 0;
    std::from_chars(Entry.data() + digits, Entry.data() + i, value);
    if (name == "u") {
      face += static_cast<char16_t>(static_cast<uint16_t>(value));
      if (i < Entry.size()) ++i;  // the fallback character
    } else {
      if (name == "fcharset" && i > digits) {
        charset = static_cast<int32_t>(value);
        charsetAt = digits;
        charsetEnd = i;
      }
      face.clear();  // the name follows the entry's words
      if (i < Entry.size() && Entry[i] == ' ') ++i;
    }
    pos = i;
  }
  while (!face.empty() && face.back() == u' ') face.pop_back();
  while (!face.empty() && face.front() == u' ') face.erase(0, 1);
  const int32_t own = RtfCharsetOfFace(face);
  if (own == 0 || (charset && *charset != 0)) return charset.value_or(0);
  if (charset) {
    Entry.replace(charsetAt, charsetEnd - charsetAt, std::to_string(own));
  } else {
    Entry.insert(0, "\\fcharset" + std::to_string(own));
  }
  return own;
}

void ParseFontTable(WideStringView Group, TParsedHead& Doc) {
  // Group is "{\fonttbl" entries "}"; each entry "{\f" n rest "}".
  size_t pos = NextToken(Group, 1).End;
  while (pos < Group.size() - 1) {
    if (Group[pos] != u'{') Refuse("a font table entry that is not a group");
    const size_t end = GroupEnd(Group, pos);
    const TToken f = NextToken(Group, pos + 1);
    if (!IsWord(Group, f, "f") || !f.Param || *f.Param < 0 || *f.Param > 32767) {
      Refuse("a font table entry without its number");
    }
    const auto number = static_cast<size_t>(*f.Param);
    if (Doc.Fonts.size() <= number) {
      Doc.Fonts.resize(number + 1);
      Doc.FontCharsets.resize(number + 1);
    }
    const WideStringView entry = Group.substr(f.ParamEnd, end - 1 - f.ParamEnd);
    if (entry.empty()) Refuse("an empty font table entry");
    Doc.Fonts[number] = PortableFontEntry(entry);
    Doc.FontCharsets[number] = FaceCharset(Doc.Fonts[number]);
    pos = end;
  }
}

void ParseColorTable(WideStringView Group, TParsedHead& Doc) {
  // Group is "{\colortbl;" entries each ending in ";" "}"; the number 0 is the automatic one.
  WideStringView rest = Group.substr(NextToken(Group, 1).ParamEnd);
  rest = rest.substr(0, rest.size() - 1);
  if (rest.empty() || rest.front() != u';') Refuse("a colour table without its automatic entry");
  rest.remove_prefix(1);
  while (!rest.empty()) {
    const size_t end = rest.find(u';');
    if (end == WideStringView::npos) Refuse("a colour table entry without its end");
    AppendAscii(Doc.Colors.emplace_back(), rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

// The head up to the body: the words of the document's start and its tables. The body, and
// with it the document's end, is read by the one walk that rewrites it.
TParsedHead ParseHead(WideStringView S) {
  TParsedHead doc;
  if (S.substr(0, 5) != u"{\\rtf") Refuse("no \\rtf group");
  size_t pos = 1;
  while (pos < S.size()) {
    const TToken t = NextToken(S, pos);
    if (IsWord(S, t, "rtf") || IsWord(S, t, "ansi") || IsWord(S, t, "pard") ||
        IsWord(S, t, "plain") || IsWord(S, t, "deff")) {
      pos = t.End;
      continue;
    }
    if (IsWord(S, t, "ansicpg")) {
      if (!t.Param || *t.Param < 0 || *t.Param > 65535) Refuse("a bad code page");
      doc.CodePage = static_cast<int32_t>(*t.Param);
      pos = t.End;
      continue;
    }
    if (t.Kind == TToken::Open && pos + 1 < S.size()) {
      const TToken first = NextToken(S, pos + 1);
      if (IsWord(S, first, "fonttbl")) {
        const size_t groupEnd = GroupEnd(S, pos);
        ParseFontTable(S.substr(pos, groupEnd - pos), doc);
        pos = groupEnd;
        continue;
      }
      if (IsWord(S, first, "colortbl")) {
        const size_t groupEnd = GroupEnd(S, pos);
        ParseColorTable(S.substr(pos, groupEnd - pos), doc);
        pos = groupEnd;
        continue;
      }
    }
    break;
  }
  doc.Body = pos;
  return doc;
}

// Whether ParseHead goes on past the token at Pos (a word or table of the head), as it decides
// in its loop.
bool StartsHeadToken(WideStringView S, size_t Pos) {
  const TToken t = NextToken(S, Pos);
  if (IsWord(S, t, "rtf") || IsWord(S, t, "ansi") || IsWord(S, t, "pard") ||
      IsWord(S, t, "plain") || IsWord(S, t, "deff") || IsWord(S, t, "ansicpg")) {
    return true;
  }
  if (t.Kind == TToken::Open && Pos + 1 < S.size()) {
    const TToken first = NextToken(S, Pos + 1);
    return IsWord(S, first, "fonttbl") || IsWord(S, first, "colortbl");
  }
  return false;
}

// The numbers a document's table entries take in the built document: a known entry keeps its
// number, a new one the next after first (the same entry twice in one table takes one number),
// an empty one -1 when empties are passed over. New entries are appended to added.
std::vector<int32_t> NumberEntries(const std::vector<std::string>& entries,
                                   const std::unordered_map<std::string, int32_t>& known,
                                   int32_t first, bool passEmpty,
                                   std::vector<std::string>& added) {
  std::vector<int32_t> numbers(entries.size(), -1);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (passEmpty && entries[i].empty()) continue;
    if (const auto found = known.find(entries[i]); found != known.end()) {
      numbers[i] = found->second;
      continue;
    }
    const auto again = std::find(added.begin(), added.end(), entries[i]);
    numbers[i] = first + static_cast<int32_t>(again - added.begin());
    if (again == added.end()) added.push_back(entries[i]);
  }
  return numbers;
}

}  // namespace

void TRtfDocumentBuilder::AppendDocument(WideStringView Rtf) { TakeBody(Rtf, FBody); }

void TRtfDocumentBuilder::AppendDocument(WideStringView Rtf, std::string_view Destination) {
  const size_t kept = FBody.size();
  auto undo = OnScopeExit([this, kept] { FBody.resize(kept); });
  FBody += '{';
  FBody += Destination;
  FBody += ' ';
  TakeBody(Rtf, FBody);
  FBody += '}';
  undo.Release();
}

void TRtfDocumentBuilder::TakeBody(WideStringView Rtf, std::string& Out) {
  // The producers' documents mostly repeat the head of the one before (the same fonts and
  // colours): a head that is the last one accepted, and that ends where it ended, has the
  // numbers it had then, and is not read again.
  const bool sameHead = !FLastHead.empty() && Rtf.size() > FLastHead.size() &&
                        Rtf.substr(0, FLastHead.size()) == FLastHead &&
                        !StartsHeadToken(Rtf, FLastHead.size());
  TParsedHead doc;
  std::vector<int32_t> fontMap;
  std::vector<int32_t> colorMap;
  std::vector<std::string> newFonts;
  std::vector<std::string> newColors;
  if (sameHead) {
    doc.CodePage = FLastCodePage;
    doc.Body = FLastHead.size();
  } else {
    doc = ParseHead(Rtf);
    // The numbers this document's entries get; new entries are kept only once the body is done.
    fontMap = NumberEntries(doc.Fonts, FFontNumbers, FontCount(), true, newFonts);
    colorMap = NumberEntries(doc.Colors, FColorNumbers, ColorCount() + 1, false, newColors);
  }
  const std::vector<int32_t>& fontNumbers = sameHead ? FLastFontMap : fontMap;
  const std::vector<int32_t>& fontCharsets = sameHead ? FLastFontCharsets : doc.FontCharsets;
  const std::vector<int32_t>& colorNumbers = sameHead ? FLastColorMap : colorMap;

  // The body (and what follows it) is narrowed into Out in one piece first; one walk over those
  // bytes then counts the groups, finds the "}" that closes the document and notes the numbers
  // to rewrite. A number that stays as it was spelled is left where it stands, so a document
  // whose numbers all stay is not copied again. Out takes nothing of a document that is refused.
  const size_t kept = Out.size();
  auto undo = OnScopeExit([&Out, kept] { Out.resize(kept); });
  AppendAscii(Out, Rtf.substr(doc.Body));
  struct TRewrite {
    size_t Start;  // the parameter's place in the narrowed bytes (a font's: the whole word's)
    size_t End;
    int32_t Number;
    std::optional<int32_t> FontCharset;  // a font word's: written by AppendRtfRunFont
  };
  std::vector<TRewrite> rewrites;
  // Out's bytes end in a NUL: the text loop stops there without a bound of its own.
  const char* const s = Out.data() + kept;
  const size_t size = Out.size() - kept;
  int depth = 0;
  size_t close = 0;  // where the "}" that closes the document stands
  for (size_t pos = 0;;) {
    // Text, the most of a body, is passed over byte by byte with one look-up each.
    while (kTextBytes[static_cast<unsigned char>(s[pos])]) ++pos;
    if (pos >= size) Refuse("a group left open");
    const char c = s[pos];
    if (c == '\0') {
      ++pos;  // a NUL of the document is text
      continue;
    }
    if (c == '{') {
      ++depth;
      ++pos;
      continue;
    }
    if (c == '}') {
      if (depth-- == 0) {
        close = pos;
        break;
      }
      ++pos;
      continue;
    }
    // A control word is read here as NextToken reads it; only "\\f" and "\\cf" with a number
    // are rewritten.
    if (pos + 1 >= size) Refuse("a backslash at the end");
    if (!IsLetter(static_cast<unsigned char>(s[pos + 1]))) {
      if (s[pos + 1] != '\'') {
        pos += 2;
        continue;
      }
      if (pos + 3 >= size) Refuse("a hexadecimal escape cut short");
      pos += 4;
      continue;
    }
    const size_t nameStart = pos + 1;
    size_t i = nameStart;
    while (IsLetter(static_cast<unsigned char>(s[i]))) ++i;  // the NUL ends the letters
    const size_t nameLength = i - nameStart;
    if (s[i] == '-' || IsDigit(static_cast<unsigned char>(s[i]))) {
      const size_t paramStart = i;
      const bool negative = s[i] == '-';
      size_t j = negative ? i + 1 : i;
      const size_t digits = j;
      while (IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      if (j == digits || j - digits > 10) Refuse("a control word with a bad parameter");
      // "\\af" names a font as "\\f" does (the builder's own result has it).
      const bool font = (nameLength == 1 && s[nameStart] == 'f') ||
                        (nameLength == 2 && s[nameStart] == 'a' && s[nameStart + 1] == 'f');
      if (font || (nameLength == 2 && s[nameStart] == 'c' && s[nameStart + 1] == 'f')) {
        int64_t n = 0;
        for (size_t k = digits; k < j; ++k) n = n * 10 + (s[k] - '0');
        if (negative) n = -n;
        std::optional<int32_t> renumbered;
        if (font) {
          if (n < 0 || n >= static_cast<int64_t>(fontNumbers.size()) || fontNumbers[n] < 0) {
            Refuse("a font that the font table does not hold");
          }
          renumbered = fontNumbers[n];
          // A run in a CJK face selects it as its double-byte font too, unless it does already.
          const int32_t charset = fontCharsets[n];
          if (nameLength == 1 && IsDoubleByteCharset(charset) &&
              std::strncmp(s + j, "\\dbch\\af", 8) != 0) {
            rewrites.push_back({pos, j, *renumbered, charset});
            i = j;
            if (s[i] == ' ') ++i;
            pos = i;
            continue;
          }
        } else if (n != 0) {
          if (n < 0 || n > static_cast<int64_t>(colorNumbers.size())) {
            Refuse("a colour that the colour table does not hold");
          }
          renumbered = colorNumbers[n - 1];
        }
        // A number written as the rewriting would write it, and unchanged, stays in place.
        const bool asWritten = !negative && (j - digits == 1 || s[digits] != '0');
        if (renumbered && (*renumbered != n || !asWritten)) {
          rewrites.push_back({paramStart, j, *renumbered, std::nullopt});
        }
      }
      i = j;
    }
    if (s[i] == ' ') ++i;
    pos = i;
  }
  for (size_t i = close + 1; i < size; ++i) {
    if (s[i] != '\r' && s[i] != '\n') Refuse("text after the document");
  }
  if (rewrites.empty()) {
    Out.resize(kept + close);
  } else {
    const std::string body = Out.substr(kept, close);
    Out.resize(kept);
    size_t copied = 0;
    for (const TRewrite& r : rewrites) {
      Out.append(body, copied, r.Start - copied);
      if (r.FontCharset) {
        AppendRtfRunFont(Out, r.Number, *r.FontCharset);
      } else {
        char number[16];
        const auto written = std::to_chars(number, number + sizeof number, r.Number);
        Out.append(number, written.ptr);
      }
      copied = r.End;
    }
    Out.append(body, copied, std::string::npos);
  }
  undo.Release();

  for (std::string& font : newFonts) {
    FFontNumbers.emplace(font, FontCount());
    FFonts.push_back(std::move(font));
  }
  for (std::string& color : newColors) {
    FColorNumbers.emplace(color, ColorCount() + 1);
    FColors.push_back(std::move(color));
  }
  if (FCodePage < 0) FCodePage = doc.CodePage;
  // Only a head that ends with a group is kept: where a word ends depends on what follows it.
  if (!sameHead) {
    if (doc.Body > 0 && Rtf[doc.Body - 1] == u'}') {
      FLastHead.assign(Rtf.substr(0, doc.Body));
      FLastCodePage = doc.CodePage;
      FLastFontMap = std::move(fontMap);
      FLastFontCharsets = std::move(doc.FontCharsets);
      FLastColorMap = std::move(colorMap);
    } else {
      FLastHead.clear();
    }
  }
}

std::string TRtfDocumentBuilder::Head() const {
  std::string doc = "{\\rtf1\\ansi\\ansicpg";
  doc += std::to_string(FCodePage >= 0 ? FCodePage : GetSystemAnsiCodePage());
  if (!FFonts.empty()) {
    doc += "\\deff0{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
      doc += "{\\f" + std::to_string(i) + FFonts[i] + "}";
    }
    doc += '}';
  }
  if (!FColors.empty()) {
    doc += "{\\colortbl;";
    for (const std::string& color : FColors) doc += color + ';';
    doc += '}';
  }
  doc += "\\pard\\plain ";
  return doc;
}

std::string TRtfDocumentBuilder::Result() const {
  std::string doc = Head();
  doc.reserve(doc.size() + FBody.size() + 1);
  doc += FBody;
  doc += '}';
  return doc;
}

std::string TRtfDocumentBuilder::TakeResult() {
  std::string doc = std::move(FBody);
  doc.insert(0, Head());
  doc += '}';
  *this = TRtfDocumentBuilder();
  return doc;
}

}  // namespace qz::tools::fmtroad
