#include "foundation/text/QZXUnicode.h"

#include <algorithm>

namespace qz {

namespace {

inline uint16_t CategoryOf(WideChar C) noexcept { return GetUnicodeInfo(C).Category; }

inline bool IsLetterCategory(uint16_t category) noexcept {
  return category >= gcLu && category <= gcLo;
}

}  // namespace

bool IsCharInCategories(WideChar C, const TCharCategorySet& Set) noexcept {
  const uint16_t category = CategoryOf(C);
  return category < Set.size() && Set.test(category);
}

bool IsCasedLetterChar(WideChar C) noexcept {
  const uint16_t category = CategoryOf(C);
  return category == gcLu || category == gcLl || category == gcLt;
}

bool IsLetterChar(WideChar C) noexcept { return IsLetterCategory(CategoryOf(C)); }

bool IsLowerChar(WideChar C) noexcept { return CategoryOf(C) == gcLl; }

bool IsWordChar(WideChar C) noexcept {
  if (C == u'\'' || C == u'-' || C == 0x00B7) return true;
  if (IsLetterCategory(CategoryOf(C))) return true;
  return C >= 0x0300 && C <= 0x036F;
}

bool IsSurrogateChar(WideChar C) noexcept { return CategoryOf(C) == gcCs; }

bool IsHighSurrogate(WideChar C) noexcept {
  return C >= HighSurrogateStart && C <= HighSurrogateEnd;
}

bool IsLowSurrogate(WideChar C) noexcept { return C >= LowSurrogateStart && C <= LowSurrogateEnd; }

bool IsWhiteSpaceChar(WideChar C) noexcept {
  if ((C >= 0x0009 && C <= 0x000D) || C == 0x0085 || C == 0x2028 || C == 0x2029) return true;
  return CategoryOf(C) == gcZs;
}

bool IsWhiteSpaceOrControl(WideChar C) noexcept {
  return IsWhiteSpaceChar(C) || CategoryOf(C) == gcCc;
}

bool IsOpenPunctuation(WideChar C) noexcept { return CategoryOf(C) == gcPs; }

bool IsClosePunctuation(WideChar C) noexcept { return CategoryOf(C) == gcPe; }

bool IsCJKChar(WideChar C) noexcept {
  return (C >= 0x3000 && C <= 0x3029) || (C >= 0x3040 && C <= 0x30FF) ||
         (C >= 0x3400 && C <= 0x4DBF) || (C >= 0x4E00 && C <= 0x9FFF) ||
         (C >= 0xAC00 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFAFF);
}

bool IsCJKText(WideStringView S, bool AllowHyphen) noexcept {
  return std::all_of(S.begin(), S.end(),
                     [&](WideChar c) { return IsCJKChar(c) || (AllowHyphen && c == u'-'); });
}

bool ContainsCJKChar(WideStringView S) noexcept {
  return std::any_of(S.begin(), S.end(), IsCJKChar);
}

WideChar WideUpCaseChar(WideChar C) noexcept {
  const int32_t upper = GetUnicodeInfo(C).UpperCase;
  // Every BMP mapping of the table stays in the BMP; anything else would keep C.
  return (upper >= 0 && upper <= 0xFFFF) ? static_cast<WideChar>(upper) : C;
}

}  // namespace qz
