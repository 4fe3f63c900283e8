// Hanyu Pinyin of CJK characters, from the readings table "UnicodeMap.dat" of the configuration
// folder, and the transliteration of the CJK names of a name list that bilingual output writes
// in Latin letters.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"

namespace qz {

class TPersonNames;

// The readings table cannot be read ("Pinyin map file missed!").
QZ_DECLARE_EXCEPTION(EPinyinMapError, Exception);

class TQZPinyinTranslator {
 public:
  // Loads the table. A missing or unreadable table raises EPinyinMapError; one that does not
  // decrypt lets EDecodeFileError through.
  TQZPinyinTranslator();
  TQZPinyinTranslator(const TQZPinyinTranslator&) = delete;
  TQZPinyinTranslator& operator=(const TQZPinyinTranslator&) = delete;

  // The first reading of a CJK character without its tone, lower case (first letter upper case
  // with FirstUpper); " " for a character without a reading; any other character as it is.
  WideString GetCharPinyin(WideChar AChar, bool FirstUpper) const;
  // The text with each CJK character replaced by its syllable: see StringToPinyin.
  WideString GetStringPinyin(const WideString& AString, bool FirstUpper, bool SplitBySpace) const;

  // Adds the lines of a table text ("4E2D (zhong1,zhong4)"); a later line for the same code
  // replaces an earlier one. A line whose code is no four hexadecimal digits is counted but is
  // never a character's reading.
  void LoadFromText(WideStringView Text);
  // The number of distinct codes read.
  int32_t Count() const { return FCodeCount + static_cast<int32_t>(FOtherCodes.size()); }

 private:
  // Where a code unit's reading stands in FTexts; Length kAbsent: the table has no line for it.
  struct TSpan {
    uint32_t Start = 0;
    uint32_t Length = kAbsent;
  };
  static constexpr uint32_t kAbsent = UINT32_MAX;

  // The table is read once per process and looked up per character: every reading stands in one
  // text, found by its code unit, so that loading makes no object per line.
  WideString FTexts;
  std::vector<TSpan> FSpans;
  int32_t FCodeCount = 0;
  // Codes that are no four hexadecimal digits (a broken line): counted, never looked up.
  std::vector<WideString> FOtherCodes;
};

// The process-wide translator, created (and its table loaded) on first use. When the table
// cannot be read the error is raised and no translator is kept, so the next use tries again.
TQZPinyinTranslator& GetPinyinTranslator();

// Each CJK character of Text becomes its syllable, upper-cased at the start of the text and
// after a blank or "-" when Capitalize; with Spaced the syllables are separated by blanks,
// otherwise one that begins with a, e or o is preceded by an apostrophe ("Xi'an").
WideString StringToPinyin(const WideString& Text, bool Capitalize, bool Spaced);

// The name-list text with every CJK name transliterated and written surname first
// ("Wang, Xiaoming;Smith, John"); the empty text when the list holds no CJK name.
WideString TranslateNamesToPinyin(const WideString& Names);
// The same for a list already parsed: Parsed holds the names of Names (TPersonNames::Parse),
// so that a caller that parses the list for itself does not parse it twice.
WideString TranslateNamesToPinyin(const TPersonNames& Parsed, WideStringView Names);
// Whether any name of the list is a CJK name: what TranslateNamesToPinyin would change.
bool AnyCJKName(const TPersonNames& Names) noexcept;

}  // namespace qz
