#include "tools/fmtroad/QZRtfDocumentBuilder.h"

#include <charconv>
#include <optional>

#include "foundation/encoding/QZXIconv.h"

namespace qz::tools::fmtroad {

namespace {

[[noreturn]] void Refuse(const char* What) {
  throw EConvertError(u"Not an RTF document of the producer: " + AsciiToWide(What));
}

bool IsLetter(char C) { return C >= 'a' && C <= 'z'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// One control word, symbol or other piece at a position of the text.
struct TToken {
  enum TKind { Word, Symbol, Open, Close, Text } Kind;
  size_t Start;
  size_t End;             // past the token (a word's delimiting blank included)
  std::string_view Name;  // of a word
  std::optional<int64_t> Param;
  size_t ParamStart = 0;  // where a word's parameter (with its sign) begins
  size_t ParamEnd = 0;
};

TToken NextToken(std::string_view S, size_t Pos) {
  const char c = S[Pos];
  if (c == '{') return {TToken::Open, Pos, Pos + 1, {}, {}};
  if (c == '}') return {TToken::Close, Pos, Pos + 1, {}, {}};
  if (c != '\\') {
    size_t end = Pos + 1;
    while (end < S.size() && S[end] != '\\' && S[end] != '{' && S[end] != '}') ++end;
    return {TToken::Text, Pos, end, {}, {}};
  }
  if (Pos + 1 >= S.size()) Refuse("a backslash at the end");
  if (!IsLetter(S[Pos + 1])) {
    if (S[Pos + 1] != '\'') return {TToken::Symbol, Pos, Pos + 2, {}, {}};
    if (Pos + 3 >= S.size()) Refuse("a hexadecimal escape cut short");
    return {TToken::Symbol, Pos, Pos + 4, {}, {}};
  }
  TToken t{TToken::Word, Pos, Pos + 1, {}, {}};
  size_t i = Pos + 1;
  while (i < S.size() && IsLetter(S[i])) ++i;
  t.Name = S.substr(Pos + 1, i - Pos - 1);
  t.ParamStart = i;
  if (i < S.size() && (S[i] == '-' || IsDigit(S[i]))) {
    size_t j = S[i] == '-' ? i + 1 : i;
    const size_t digits = j;
    while (j < S.size() && IsDigit(S[j])) ++j;
    if (j == digits || j - digits > 10) Refuse("a control word with a bad parameter");
    int64_t value = 0;
    std::from_chars(S.data() + digits, S.data() + j, value);
    t.Param = S[i] == '-' ? -value : value;
    i = j;
  }
  t.ParamEnd = i;
  if (i < S.size() && S[i] == ' ') ++i;
  t.End = i;
  return t;
}

// The position just past the "}" that closes the group opened at Open.
size_t GroupEnd(std::string_view S, size_t Open) {
  int depth = 0;
  for (size_t pos = Open; pos < S.size();) {
    const TToken t = NextToken(S, pos);
    if (t.Kind == TToken::Open) ++depth;
    if (t.Kind == TToken::Close && --depth == 0) return t.End;
    pos = t.End;
  }
  Refuse("a group left open");
}

// What a producer's document holds, its body still numbered by its own tables.
struct TParsedDocument {
  int32_t CodePage = -1;
  std::vector<std::string> Fonts;  // by the document's own number; empty for a gap
  std::vector<std::string> Colors;
  std::string_view Body;
};

// A font table entry as other readers take a font's name: the producer writes each character
// of a name outside 7-bit text as a group of its own ("{\u23435 ?}"), which some readers take
// for a name of its own, so such a group is written as its Unicode word alone ("\u23435?",
// N in 16 bits with a sign, as RTF has it). The rest of the entry stays as it is.
std::string PortableFontEntry(std::string_view Entry) {
  std::string out;
  out.reserve(Entry.size());
  for (size_t pos = 0; pos < Entry.size();) {
    const TToken t = NextToken(Entry, pos);
    if (t.Kind == TToken::Open && t.End < Entry.size()) {
      const TToken word = NextToken(Entry, t.End);
      if (word.Kind == TToken::Word && word.Name == "u" && word.Param && *word.Param >= -32768 &&
          *word.Param <= 65535) {
        size_t close = word.End;
        if (close < Entry.size() && Entry[close] != '}') {
          const TToken fallback = NextToken(Entry, close);
          close = fallback.Kind == TToken::Text ? fallback.End : Entry.size();
        }
        if (close < Entry.size() && Entry[close] == '}') {
          out += "\\u";
          out += std::to_string(static_cast<int16_t>(static_cast<uint16_t>(*word.Param)));
          out += '?';
          pos = close + 1;
          continue;
        }
      }
    }
    out.append(Entry.substr(t.Start, t.End - t.Start));
    pos = t.End;
  }
  return out;
}

void ParseFontTable(std::string_view Group, TParsedDocument& Doc) {
  // Group is "{\fonttbl" entries "}"; each entry "{\f" n rest "}".
  size_t pos = NextToken(Group, 1).End;
  while (pos < Group.size() - 1) {
    if (Group[pos] != '{') Refuse("a font table entry that is not a group");
    const size_t end = GroupEnd(Group, pos);
    const TToken f = NextToken(Group, pos + 1);
    if (f.Kind != TToken::Word || f.Name != "f" || !f.Param || *f.Param < 0 || *f.Param > 32767) {
      Refuse("a font table entry without its number");
    }
    const auto number = static_cast<size_t>(*f.Param);
    if (Doc.Fonts.size() <= number) Doc.Fonts.resize(number + 1);
    Doc.Fonts[number] = std::string(Group.substr(f.ParamEnd, end - 1 - f.ParamEnd));
    if (Doc.Fonts[number].empty()) Refuse("an empty font table entry");
    Doc.Fonts[number] = PortableFontEntry(Doc.Fonts[number]);
    pos = end;
  }
}

void ParseColorTable(std::string_view Group, TParsedDocument& Doc) {
  // Group is "{\colortbl;" entries each ending in ";" "}"; the number 0 is the automatic one.
  std::string_view rest = Group.substr(NextToken(Group, 1).ParamEnd);
  rest = rest.substr(0, rest.size() - 1);
  if (rest.empty() || rest.front() != ';') Refuse("a colour table without its automatic entry");
  rest.remove_prefix(1);
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    if (end == std::string_view::npos) Refuse("a colour table entry without its end");
    Doc.Colors.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

TParsedDocument Parse(std::string_view S) {
  TParsedDocument doc;
  if (S.substr(0, 5) != "{\\rtf") Refuse("no \\rtf group");
  const size_t end = GroupEnd(S, 0);
  for (size_t i = end; i < S.size(); ++i) {
    if (S[i] != '\r' && S[i] != '\n') Refuse("text after the document");
  }
  size_t pos = 1;
  for (;;) {
    if (pos >= end - 1) break;
    const TToken t = NextToken(S, pos);
    if (t.Kind == TToken::Word && (t.Name == "rtf" || t.Name == "ansi" || t.Name == "pard" ||
                                   t.Name == "plain" || t.Name == "deff")) {
      pos = t.End;
      continue;
    }
    if (t.Kind == TToken::Word && t.Name == "ansicpg") {
      if (!t.Param || *t.Param < 0 || *t.Param > 65535) Refuse("a bad code page");
      doc.CodePage = static_cast<int32_t>(*t.Param);
      pos = t.End;
      continue;
    }
    if (t.Kind == TToken::Open) {
      const TToken first = NextToken(S, pos + 1);
      const size_t groupEnd = GroupEnd(S, pos);
      if (first.Kind == TToken::Word && first.Name == "fonttbl") {
        ParseFontTable(S.substr(pos, groupEnd - pos), doc);
        pos = groupEnd;
        continue;
      }
      if (first.Kind == TToken::Word && first.Name == "colortbl") {
        ParseColorTable(S.substr(pos, groupEnd - pos), doc);
        pos = groupEnd;
        continue;
      }
    }
    break;
  }
  doc.Body = S.substr(pos, end - 1 - pos);
  return doc;
}

// The producer's documents are 7-bit text.
std::string AsciiBytes(WideStringView Rtf) {
  std::string bytes(Rtf.size(), '\0');
  for (size_t i = 0; i < Rtf.size(); ++i) {
    if (Rtf[i] >= 0x80) Refuse("a character above 127");
    bytes[i] = static_cast<char>(Rtf[i]);
  }
  return bytes;
}

}  // namespace

void TRtfDocumentBuilder::AppendDocument(WideStringView Rtf) { FBody += TakeBody(AsciiBytes(Rtf)); }

void TRtfDocumentBuilder::AppendDocument(WideStringView Rtf, std::string_view Destination) {
  const std::string body = TakeBody(AsciiBytes(Rtf));
  FBody += '{';
  FBody += Destination;
  FBody += ' ';
  FBody += body;
  FBody += '}';
}

std::string TRtfDocumentBuilder::TakeBody(std::string_view Rtf) {
  const TParsedDocument doc = Parse(Rtf);
  // The numbers this document's entries get; new entries are kept only once the body is done.
  std::vector<int32_t> fontMap(doc.Fonts.size(), -1);
  std::vector<std::string> newFonts;
  for (size_t i = 0; i < doc.Fonts.size(); ++i) {
    if (doc.Fonts[i].empty()) continue;
    const auto known = FFontNumbers.find(doc.Fonts[i]);
    if (known != FFontNumbers.end()) {
      fontMap[i] = known->second;
      continue;
    }
    // The same entry twice in one table takes one number.
    int32_t number = -1;
    for (size_t k = 0; k < newFonts.size(); ++k) {
      if (newFonts[k] == doc.Fonts[i]) number = FontCount() + static_cast<int32_t>(k);
    }
    if (number < 0) {
      number = FontCount() + static_cast<int32_t>(newFonts.size());
      newFonts.push_back(doc.Fonts[i]);
    }
    fontMap[i] = number;
  }
  std::vector<int32_t> colorMap(doc.Colors.size(), -1);
  std::vector<std::string> newColors;
  for (size_t i = 0; i < doc.Colors.size(); ++i) {
    const auto known = FColorNumbers.find(doc.Colors[i]);
    if (known != FColorNumbers.end()) {
      colorMap[i] = known->second;
      continue;
    }
    int32_t number = -1;
    for (size_t k = 0; k < newColors.size(); ++k) {
      if (newColors[k] == doc.Colors[i]) number = ColorCount() + 1 + static_cast<int32_t>(k);
    }
    if (number < 0) {
      number = ColorCount() + 1 + static_cast<int32_t>(newColors.size());
      newColors.push_back(doc.Colors[i]);
    }
    colorMap[i] = number;
  }

  std::string body;
  body.reserve(doc.Body.size() + 16);
  int depth = 0;
  for (size_t pos = 0; pos < doc.Body.size();) {
    const TToken t = NextToken(doc.Body, pos);
    if (t.Kind == TToken::Open) ++depth;
    if (t.Kind == TToken::Close && --depth < 0) Refuse("a group closed that was not opened");
    std::optional<int32_t> renumbered;
    if (t.Kind == TToken::Word && t.Param && (t.Name == "f" || t.Name == "cf")) {
      const int64_t n = *t.Param;
      if (t.Name == "f") {
        if (n < 0 || n >= static_cast<int64_t>(fontMap.size()) || fontMap[n] < 0) {
          Refuse("a font that the font table does not hold");
        }
        renumbered = fontMap[n];
      } else if (n != 0) {
        if (n < 0 || n > static_cast<int64_t>(colorMap.size())) {
          Refuse("a colour that the colour table does not hold");
        }
        renumbered = colorMap[n - 1];
      }
    }
    if (renumbered) {
      body.append(doc.Body.substr(t.Start, t.ParamStart - t.Start));
      body += std::to_string(*renumbered);
      body.append(doc.Body.substr(t.ParamEnd, t.End - t.ParamEnd));
    } else {
      body.append(doc.Body.substr(t.Start, t.End - t.Start));
    }
    pos = t.End;
  }
  if (depth != 0) Refuse("a group left open in the body");

  for (std::string& font : newFonts) {
    FFontNumbers.emplace(font, FontCount());
    FFonts.push_back(std::move(font));
  }
  for (std::string& color : newColors) {
    FColorNumbers.emplace(color, ColorCount() + 1);
    FColors.push_back(std::move(color));
  }
  if (FCodePage < 0) FCodePage = doc.CodePage;
  return body;
}

std::string TRtfDocumentBuilder::Result() const {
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
  doc += FBody;
  doc += '}';
  return doc;
}

}  // namespace qz::tools::fmtroad
