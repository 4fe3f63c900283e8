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

WideChar UpperHexDigit(WideChar C) noexcept {
  return (C >= u'a' && C <= u'f') ? static_cast<WideChar>(C - (u'a' - u'A')) : C;
}

WideString UpperFirst(const WideString& S) {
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
    const bool upper =
        FirstUpper && (p == 0 || Text[p - 1] == u'-' || (!result.empty() && result.back() == u' '));
    const WideString y = Reading(c, upper);
    if (!y.empty() && !SplitBySpace) {
      const WideChar first = y[0] >= u'A' && y[0] <= u'Z' ? static_cast<WideChar>(y[0] + 32) : y[0];
      if (first == u'a' || first == u'e' || first == u'o') result += u'\'';
    }
    result += y;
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
  auto addLine = [this](WideStringView line) {
    WideString key(line.substr(0, 4));
    for (WideChar& c : key) c = UpperHexDigit(c);
    const WideStringView data =
        line.size() > 7 ? line.substr(6, line.size() - 7) : WideStringView();
    FMap.Add(key, WideString(data));
  };
  size_t start = 0;
  size_t i = 0;
  while (i < Text.size()) {
    const WideChar c = Text[i];
    if (c == u'\r' || c == u'\n') {
      addLine(Text.substr(start, i - start));
      i += (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < Text.size()) addLine(Text.substr(start));
  IndexReadings();
}

void TQZPinyinTranslator::IndexReadings() {
  FReadings.assign(0x10000, nullptr);
  FMap.Iterate([this](const WideString& Key, WideString& Data, void*) {
    if (Key.size() != 4) return true;
    uint32_t code = 0;
    for (const WideChar c : Key) {
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      if (digit < 0) return true;
      code = code * 16 + static_cast<uint32_t>(digit);
    }
    FReadings[code] = &Data;
    return true;
  });
}

WideString TQZPinyinTranslator::GetCharPinyin(WideChar AChar, bool FirstUpper) const {
  if (!IsCJKChar(AChar)) return WideString(1, AChar);
  const WideString* data = FReadings.empty() ? nullptr : FReadings[AChar];
  WideStringView first = data != nullptr ? WideStringView(*data) : WideStringView();
  first = first.substr(0, first.find(u','));
  if (!first.empty()) first.remove_suffix(1);  // the tone
  if (first.empty()) return u" ";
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

  TPersonNames translated;
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TPersonName& name = names.Names(i);
    TPersonName* target = translated.Add();
    if (!name.IsCJK()) {
      target->Assign(name);
      continue;
    }
    WideString s = name.ComposeSurname(true);
    const WideString g = name.ComposeGivenNames(true);
    const bool spaced = s.size() >= 3 && s.find(u'-') == WideString::npos;
    s = StringToPinyin(s, true, spaced);
    target->Parse(Format(u"%s, %s", {s, StringToPinyin(g, true, false)}), false);
  }
  WideString result;
  for (int32_t i = 0; i < translated.Count(); ++i) {
    if (i > 0) result += u';';
    result += translated.Names(i).ComposeAll();
  }
  if (IsDoubleQuoted(Names)) result = u'"' + result + u'"';
  return result;
}

}  // namespace qz
