// A strict reader of RTF for tests and fuzz targets: it splits RTF into groups, control words,
// control symbols and text, and refuses what a word processor might read differently:
//  - any byte above 127, and control bytes other than CR and LF (which RTF ignores);
//  - a control word whose name is not 1 to 32 lower-case letters, whose parameter is a "-"
//    without digits or lies outside 32 bits;
//  - a control symbol other than \\ \{ \} \~ \- \_ \: \| \* \'hh and a backslash before CR or LF,
//    and a backslash at the end;
//  - a "}" without its "{", and a "{" left open at the end.
// A document must besides be one group that starts with "{\rtf" and has nothing after it but
// line breaks. Header only, so that fuzz targets need no test library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

struct TRtfToken {
  enum TKind { GroupOpen, GroupClose, ControlWord, ControlSymbol, Text };
  TKind Kind;
  // The word's name, the symbol's character (with the two hex digits of \'), or the text.
  std::string Value;
  std::optional<int32_t> Param;
  size_t Offset;
};

struct TRtfTokens {
  std::vector<TRtfToken> Tokens;
  // Empty when the RTF is well formed; else what is wrong, at ErrorOffset.
  std::string Error;
  size_t ErrorOffset = 0;
  bool Ok() const { return Error.empty(); }
};

inline TRtfTokens TokenizeRtf(std::string_view Rtf) {
  TRtfTokens r;
  auto fail = [&r](std::string message, size_t offset) {
    r.Error = std::move(message);
    r.ErrorOffset = offset;
    return r;
  };
  auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isHex = [&](char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  int depth = 0;
  size_t i = 0;
  const size_t n = Rtf.size();
  while (i < n) {
    const char c = Rtf[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return fail("byte above 127", i);
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (u < 0x20) return fail("control byte in text", i);
    if (c == '{') {
      ++depth;
      r.Tokens.push_back({TRtfToken::GroupOpen, "{", std::nullopt, i++});
      continue;
    }
    if (c == '}') {
      if (--depth < 0) return fail("closing brace without a group", i);
      r.Tokens.push_back({TRtfToken::GroupClose, "}", std::nullopt, i++});
      continue;
    }
    if (c != '\\') {
      const size_t start = i;
      while (i < n && Rtf[i] != '\\' && Rtf[i] != '{' && Rtf[i] != '}' && Rtf[i] != '\r' &&
             Rtf[i] != '\n' && static_cast<unsigned char>(Rtf[i]) >= 0x20 &&
             static_cast<unsigned char>(Rtf[i]) < 0x80) {
        ++i;
      }
      r.Tokens.push_back(
          {TRtfToken::Text, std::string(Rtf.substr(start, i - start)), std::nullopt, start});
      continue;
    }
    const size_t start = i++;
    if (i >= n) return fail("backslash at the end", start);
    if (isLower(Rtf[i])) {
      const size_t nameStart = i;
      while (i < n && isLower(Rtf[i])) ++i;
      if (i - nameStart > 32) return fail("control word longer than 32 letters", start);
      if (i < n && Rtf[i] >= 'A' && Rtf[i] <= 'Z') return fail("upper case in control word", i);
      TRtfToken word{TRtfToken::ControlWord, std::string(Rtf.substr(nameStart, i - nameStart)),
                     std::nullopt, start};
      const bool negative = i < n && Rtf[i] == '-';
      if (negative) {
        ++i;
        if (i >= n || !isDigit(Rtf[i])) return fail("minus sign without digits", i);
      }
      if (i < n && isDigit(Rtf[i])) {
        int64_t value = 0;
        while (i < n && isDigit(Rtf[i])) {
          value = value * 10 + (Rtf[i] - '0');
          if (value > 2147483648LL) return fail("parameter outside 32 bits", start);
          ++i;
        }
        if (negative) value = -value;
        if (value > 2147483647LL) return fail("parameter outside 32 bits", start);
        word.Param = static_cast<int32_t>(value);
      }
      if (i < n && Rtf[i] == ' ') ++i;  // the delimiter belongs to the word
      r.Tokens.push_back(std::move(word));
      continue;
    }
    const char s = Rtf[i];
    if (s == '\'') {
      if (i + 2 >= n || !isHex(Rtf[i + 1]) || !isHex(Rtf[i + 2])) {
        return fail("\\' without two hex digits", start);
      }
      r.Tokens.push_back(
          {TRtfToken::ControlSymbol, std::string(Rtf.substr(i, 3)), std::nullopt, start});
      i += 3;
      continue;
    }
    switch (s) {
      case '\\':
      case '{':
      case '}':
      case '~':
      case '-':
      case '_':
      case ':':
      case '|':
      case '*':
      case '\r':
      case '\n':
        r.Tokens.push_back({TRtfToken::ControlSymbol, std::string(1, s), std::nullopt, start});
        ++i;
        continue;
      default:
        return fail("unknown control symbol", start);
    }
  }
  if (depth != 0) return fail("group left open", n);
  return r;
}

// The reason the RTF is not well formed, or empty.
inline std::string CheckRtfFragment(std::string_view Rtf) { return TokenizeRtf(Rtf).Error; }

inline std::string CheckRtfDocument(std::string_view Rtf) {
  TRtfTokens r = TokenizeRtf(Rtf);
  if (!r.Ok()) return r.Error;
  if (r.Tokens.size() < 2 || r.Tokens[0].Kind != TRtfToken::GroupOpen ||
      r.Tokens[1].Kind != TRtfToken::ControlWord || r.Tokens[1].Value != "rtf") {
    return "document does not start with {\\rtf";
  }
  int depth = 0;
  for (size_t k = 0; k < r.Tokens.size(); ++k) {
    if (r.Tokens[k].Kind == TRtfToken::GroupOpen) ++depth;
    if (r.Tokens[k].Kind == TRtfToken::GroupClose && --depth == 0 && k + 1 != r.Tokens.size()) {
      return "text after the document's group";
    }
  }
  return {};
}

// The names of a document's font table as a strict reader takes them: every entry a group of
// its own holding no other group (Error says so otherwise), its name the text and the Unicode
// words (\uN, one fallback character skipped) after its control words, without the final ";".
// A \'hh byte counts as the character of its value.
inline std::vector<std::u16string> RtfFontTableNames(std::string_view Rtf,
                                                     std::string* Error = nullptr) {
  std::vector<std::u16string> names;
  const TRtfTokens r = TokenizeRtf(Rtf);
  auto fail = [&](const char* message) {
    if (Error != nullptr && Error->empty()) *Error = message;
  };
  if (!r.Ok()) fail("not well formed");
  int depth = 0;
  int table = -1;  // the depth of the font table's group
  size_t skip = 0;
  for (const TRtfToken& t : r.Tokens) {
    if (t.Kind == TRtfToken::GroupOpen) {
      ++depth;
      if (table >= 0 && depth == table + 1) names.emplace_back();
      if (table >= 0 && depth > table + 1) fail("a group inside a font table entry");
      continue;
    }
    if (t.Kind == TRtfToken::GroupClose) {
      if (depth-- == table) table = -1;
      continue;
    }
    if (t.Kind == TRtfToken::ControlWord && t.Value == "fonttbl" && table < 0) {
      table = depth;
      continue;
    }
    if (table < 0 || depth != table + 1 || names.empty()) continue;
    std::u16string& name = names.back();
    if (t.Kind == TRtfToken::ControlWord && t.Value == "u" && t.Param) {
      name += static_cast<char16_t>(*t.Param < 0 ? *t.Param + 65536 : *t.Param);
      skip = 1;
      continue;
    }
    if (t.Kind == TRtfToken::ControlSymbol && t.Value.size() == 3 && t.Value[0] == '\'') {
      if (skip > 0) {
        --skip;
      } else {
        name += static_cast<char16_t>(std::stoi(t.Value.substr(1), nullptr, 16));
      }
      continue;
    }
    if (t.Kind == TRtfToken::ControlSymbol && (t.Value == "\\" || t.Value == "{" || t.Value == "}")) {
      name += static_cast<char16_t>(t.Value[0]);
    } else if (t.Kind == TRtfToken::Text) {
      for (size_t k = 0; k < t.Value.size(); ++k) {
        if (skip > 0) {
          --skip;
        } else if (t.Value[k] != ';') {
          name += static_cast<char16_t>(t.Value[k]);
        }
      }
      continue;
    }
    skip = 0;
  }
  return names;
}

// A run of CJK text as a strict reader takes it, and the double-byte face it stands in: the
// font that "\\dbch\\af" N selected in its group (a "\\plain" forgets it), by the name and the
// character set of that font table entry; an empty face when none was selected.
struct TRtfCjkRun {
  std::u16string Text;
  std::u16string Face;
  int32_t Charset = -1;
};

// The CJK text of a document's body (Unicode words of Han, kana, Hangul and CJK punctuation;
// not in the font table, the style sheet or a "\\*" destination), in runs of one face.
inline std::vector<TRtfCjkRun> RtfCjkRuns(std::string_view Rtf) {
  std::vector<TRtfCjkRun> runs;
  const TRtfTokens r = TokenizeRtf(Rtf);
  if (!r.Ok()) return runs;
  const std::vector<std::u16string> names = RtfFontTableNames(Rtf);
  // The character sets of the entries, in the order of the names.
  std::vector<int32_t> charsets;
  std::vector<int32_t> numbers;
  struct TState {
    bool Skip = false;
    bool DoubleByte = false;
    int32_t Face = -1;  // a font number
  };
  std::vector<TState> stack{TState{}};
  bool afterOpen = false;
  int tableDepth = -1;
  for (const TRtfToken& t : r.Tokens) {
    if (t.Kind == TRtfToken::GroupOpen) {
      stack.push_back(stack.back());
      afterOpen = true;
      continue;
    }
    const bool first = afterOpen;
    afterOpen = false;
    if (t.Kind == TRtfToken::GroupClose) {
      if (static_cast<int>(stack.size()) - 1 == tableDepth) tableDepth = -1;
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    TState& state = stack.back();
    if (t.Kind == TRtfToken::ControlSymbol && t.Value == "*" && first) state.Skip = true;
    if (t.Kind != TRtfToken::ControlWord) {
      continue;
    }
    const std::string& w = t.Value;
    if (w == "fonttbl") {
      tableDepth = static_cast<int>(stack.size()) - 1;
      state.Skip = true;
    } else if (w == "stylesheet" || w == "info" || w == "colortbl") {
      state.Skip = true;
    } else if (tableDepth >= 0 && w == "f" && t.Param) {
      numbers.push_back(*t.Param);
      charsets.push_back(0);
    } else if (tableDepth >= 0 && w == "fcharset" && t.Param && !charsets.empty()) {
      charsets.back() = *t.Param;
    } else if (w == "plain") {
      state.DoubleByte = false;
      state.Face = -1;
    } else if (w == "dbch") {
      state.DoubleByte = true;
    } else if (w == "loch" || w == "hich") {
      state.DoubleByte = false;
    } else if (w == "af" && t.Param && state.DoubleByte) {
      state.Face = *t.Param;
    } else if (w == "u" && t.Param && !state.Skip) {
      const auto c = static_cast<char16_t>(*t.Param < 0 ? *t.Param + 65536 : *t.Param);
      const bool cjk = (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
                       (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
      if (!cjk) continue;
      std::u16string face;
      int32_t charset = -1;
      for (size_t k = 0; k < numbers.size() && k < names.size(); ++k) {
        if (numbers[k] == state.Face) {
          face = names[k];
          charset = charsets[k];
        }
      }
      if (runs.empty() || runs.back().Face != face || runs.back().Charset != charset) {
        runs.push_back({{}, face, charset});
      }
      runs.back().Text += c;
    }
  }
  return runs;
}

// UTF-16 RTF as the producers answer it, as bytes; a unit above 127 becomes a byte the reader
// refuses.
inline std::string RtfBytes(std::u16string_view Rtf) {
  std::string bytes;
  bytes.reserve(Rtf.size());
  for (const char16_t c : Rtf) bytes += static_cast<char>(c < 0x80 ? c : 0x80);
  return bytes;
}

}  // namespace qz::test
