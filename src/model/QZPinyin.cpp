/*
 * Turns CJK characters into toneless Latin syllables and rewrites the CJK names of a list with
 * them. The table text is cut into lines once, and each reading is then found by its code unit.
 * One template does the spelling of a whole text and asks a callback for single syllables, so a
 * given translator and the process-wide one share the same rules. Name lists go through the name
 * parser twice: first to find surname and given names, then to compose the Latin form.
 */
#include "model/QZPinyin.h"

#include <algorithm>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/QZXUnicode.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZPersonNames.h"

namespace qz {

namespace {

// Folds only a to f, so the broken codes "4e2g" and "4E2g" are counted as one.
WideChar UpperHexDigit(WideChar C) noexcept {
  return (C >= u'a' && C <= u'f') ? static_cast<WideChar>(C - (u'a' - u'A')) : C;
}

WideString UpperFirst(const WideString& S) {
  // On an empty string substr(1) below would throw.
  if (S.empty()) return S;
  return WideUpperCase(WideStringView(S).substr(0, 1)) + S.substr(1);
}

// The syllables of Text; Reading gives one character's syllable. It is asked for CJK characters
// only, so a text without them never needs the table.
template <class TReading>
WideString ToPinyin(const WideString& Text, bool FirstUpper, bool SplitBySpace, TReading Reading) {
  WideString result;
  const size_t n = Text.size();
  for (size_t p = 0; p < n; ++p) {
    const WideChar c = Text[p];
    if (!IsCJKChar(c)) {
      result += c;
      continue;
    }
    // The result's last character is tested, not the text's, so a separator or the blank of a
    // character without a reading also starts a new word. In 小明 unspaced, 明 follows "o" and stays
    // lower case: "Xiaoming".
    const bool upper =
        FirstUpper && (p == 0 || Text[p - 1] == u'-' || (!result.empty() && result.back() == u' '));
    const WideString y = Reading(c, upper);
    if (!y.empty() && !SplitBySpace) {
      // Folded to lower case first, so that a capitalized vowel gets its apostrophe too: 安琪
      // becomes "'Anqi".
      const WideChar first = y[0] >= u'A' && y[0] <= u'Z' ? static_cast<WideChar>(y[0] + 32) : y[0];
      if (first == u'a' || first == u'e' || first == u'o') result += u'\'';
    }
    result += y;
    // No blank where the text has its own blank or hyphen next. Only CJK characters add one, hence
    // "Xiao 9ming" for 小9明.
    if (p + 1 < n && SplitBySpace && Text[p + 1] != u' ' && Text[p + 1] != u'-') result += u' ';
  }
  return result;
}

}  // namespace

TQZPinyinTranslator::TQZPinyinTranslator() {
  const WideString path = GetConfigFolder() + u"UnicodeMap.dat";
  WideString text;
  if (!WideFileExists(path) || !LoadUTF8File(path, text, true)) {
    throw EPinyinMapError(Translate(u"Pinyin map file missed!"));
  }
  LoadFromText(text);
}

void TQZPinyinTranslator::LoadFromText(WideStringView Text) {
  // One slot for every 16-bit unit, so lookups need no range check. Only the first load makes
  // them; a later one adds to what is there.
  if (FSpans.empty()) FSpans.resize(0x10000);
  // Room for every reading at once: a line's reading is shorter than its line.
  FTexts.reserve(FTexts.size() + Text.size());
  auto addLine = [this](WideStringView line) {
    const WideStringView code = line.substr(0, 4);
    // Skips the code, the blank and the opening bracket, and drops the closing one: the 20
    // characters of "4E2D (zhong1,zhong4)" leave 13. "4E91 ()" has 7 and leaves an empty reading.
    const WideStringView data =
        line.size() > 7 ? line.substr(6, line.size() - 7) : WideStringView();
    uint32_t unit = 0;
    bool hex = code.size() == 4;
    for (const WideChar c : code) {
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                 : -1;
      if (digit < 0) hex = false;
      unit = unit * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    if (!hex) {
      WideString key(code);
      for (WideChar& c : key) c = UpperHexDigit(c);
      if (std::find(FOtherCodes.begin(), FOtherCodes.end(), key) == FOtherCodes.end()) {
        FOtherCodes.push_back(std::move(key));
      }
      return;
    }
    TSpan& span = FSpans[unit];
    // Only a code's first line counts. A later one points the span at the new text, and the old
    // reading stays in FTexts unused.
    if (span.Length == kAbsent) ++FCodeCount;
    span.Start = static_cast<uint32_t>(FTexts.size());
    span.Length = static_cast<uint32_t>(data.size());
    FTexts += data;
  };
  size_t start = 0;
  size_t i = 0;
  while (i < Text.size()) {
    const WideChar c = Text[i];
    if (c == u'\r' || c == u'\n') {
      addLine(Text.substr(start, i - start));
      // Takes "\r\n" as one break; otherwise an empty line would be added after each.
      i += (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < Text.size()) addLine(Text.substr(start));
  // Kept for the process's life: no more room than the readings take.
  FTexts.shrink_to_fit();
}

WideString TQZPinyinTranslator::GetCharPinyin(WideChar AChar, bool FirstUpper) const {
  if (!IsCJKChar(AChar)) return WideString(1, AChar);
  WideStringView first;
  if (!FSpans.empty() && FSpans[AChar].Length != kAbsent) {
    first = WideStringView(FTexts).substr(FSpans[AChar].Start, FSpans[AChar].Length);
  }
  // From "zhong1,zhong4" this keeps "zhong1", and the next line leaves "zhong".
  first = first.substr(0, first.find(u','));
  if (!first.empty()) first.remove_suffix(1);  // the tone
  if (first.empty()) return u" ";
  // A copy, because the view points into the shared table and the casing below writes.
  WideString reading(first);
  // Readings are Latin letters, mostly ASCII: those are cased in place.
  if (std::all_of(reading.begin(), reading.end(), [](WideChar C) { return C < 0x80; })) {
    for (WideChar& c : reading) {
      if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c + 32);
    }
    if (FirstUpper && reading[0] >= u'a' && reading[0] <= u'z') {
      reading[0] = static_cast<WideChar>(reading[0] - 32);
    }
    return reading;
  }
  reading = WideLowerCase(reading);
  return FirstUpper ? UpperFirst(reading) : reading;
}

WideString TQZPinyinTranslator::GetStringPinyin(const WideString& AString, bool FirstUpper,
                                                bool SplitBySpace) const {
  return ToPinyin(AString, FirstUpper, SplitBySpace,
                  [this](WideChar c, bool upper) { return GetCharPinyin(c, upper); });
}

namespace {
constinit TProcessObject<TQZPinyinTranslator> gPinyinTranslator;
}  // namespace

TQZPinyinTranslator& GetPinyinTranslator() { return gPinyinTranslator.Get(); }

WideString StringToPinyin(const WideString& Text, bool Capitalize, bool Spaced) {
  return ToPinyin(Text, Capitalize, Spaced, [](WideChar c, bool upper) {
    // Fetched for each character, not before the call, so a text without CJK characters cannot
    // raise for a missing table.
    return GetPinyinTranslator().GetCharPinyin(c, upper);
  });
}

bool AnyCJKName(const TPersonNames& Names) noexcept {
  for (int32_t i = 0; i < Names.Count(); ++i) {
    if (Names.Names(i).IsCJK()) return true;
  }
  return false;
}

WideString TranslateNamesToPinyin(const WideString& Names) {
  TPersonNames names;
  names.Parse(Names);
  return TranslateNamesToPinyin(names, Names);
}

WideString TranslateNamesToPinyin(const TPersonNames& Parsed, WideStringView Names) {
  const TPersonNames& names = Parsed;
  if (!AnyCJKName(names)) return {};

  // Each name is written as its translated twin would be composed: a name without CJK as it
  // is, a CJK name parsed again from its syllables.
  WideString result;
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TPersonName& name = names.Names(i);
    if (i > 0) result += u';';
    if (!name.IsCJK()) {
      result += name.ComposeAll();
      continue;
    }
    WideString s = name.ComposeSurname(true);
    const WideString g = name.ComposeGivenNames(true);
    // Has to be decided before s is overwritten. A surname of three or more characters is spaced:
    // 欧阳娜娜 gives "Ou Yang Na Na", 欧阳 gives "Ouyang". 欧-阳 has three as well, but its hyphen already
    // separates.
    const bool spaced = s.size() >= 3 && s.find(u'-') == WideString::npos;
    s = StringToPinyin(s, true, spaced);
    s += u", ";
    s += StringToPinyin(g, true, false);
    TPersonName target;
    // Parsing again removes what the syllables left over: "'An, Qi" composes as "An, Qi", and the
    // blank for a character without a reading disappears.
    target.Parse(s, false);
    result += target.ComposeAll();
  }
  // Composing a reserved name drops its quotes, so they are put back when the whole input was
  // quoted.
  if (IsDoubleQuoted(Names)) result = u'"' + result + u'"';
  return result;
}

}  // namespace qz
