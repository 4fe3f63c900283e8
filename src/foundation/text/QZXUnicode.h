// Character-class tests on single UTF-16 code units, built on the character table of
// UnicodeInfo, and the CJK tests on fixed code-unit ranges. Nothing here decodes surrogate
// pairs: a lone surrogate unit has the category Cs and is neither a letter nor CJK.
#pragma once

#include "base/QZXBase.h"
#include "foundation/text/UnicodeInfo.h"

namespace qz {

constexpr WideChar HighSurrogateStart = 0xD800;
constexpr WideChar HighSurrogateEnd = 0xDBFF;
constexpr WideChar LowSurrogateStart = 0xDC00;
constexpr WideChar LowSurrogateEnd = 0xDFFF;

bool IsCharInCategories(WideChar C, const TCharCategorySet& Set) noexcept;
bool IsCasedLetterChar(WideChar C) noexcept;  // Lu, Ll, Lt
bool IsLetterChar(WideChar C) noexcept;       // Lu, Ll, Lt, Lm, Lo
bool IsLowerChar(WideChar C) noexcept;        // Ll
// What the name parser counts as part of a name: the apostrophe, "-", U+00B7, letters and the
// combining diacritical marks U+0300..U+036F.
bool IsWordChar(WideChar C) noexcept;
bool IsSurrogateChar(WideChar C) noexcept;  // Cs
bool IsHighSurrogate(WideChar C) noexcept;
bool IsLowSurrogate(WideChar C) noexcept;
// U+0009..U+000D, U+0085, U+2028, U+2029 and category Zs.
bool IsWhiteSpaceChar(WideChar C) noexcept;
bool IsWhiteSpaceOrControl(WideChar C) noexcept;  // white space or Cc
bool IsOpenPunctuation(WideChar C) noexcept;      // Ps
bool IsClosePunctuation(WideChar C) noexcept;     // Pe

// The CJK ranges are fixed: U+3000..U+3029, U+3040..U+30FF, U+3400..U+4DBF, U+4E00..U+9FFF,
// U+AC00..U+D7FF and U+F900..U+FAFF.
bool IsCJKChar(WideChar C) noexcept;
// True when every unit is CJK (or "-" while AllowHyphen is set); true for the empty text.
bool IsCJKText(WideStringView S, bool AllowHyphen) noexcept;
// True when at least one unit is CJK.
bool ContainsCJKChar(WideStringView S) noexcept;

// The simple upper-case mapping of C, or C when it has none (U+00DF stays).
WideChar WideUpCaseChar(WideChar C) noexcept;

}  // namespace qz
