// Small routines over UTF-16 text: bounded comparison of NUL-terminated buffers, a buffer copy,
// and the locale-aware comparison and case conversion of the platform.
//
// Two kinds of case-insensitive comparison live side by side in the system: the locale-aware
// one here (WideCompareText and friends: term lists, names, translated fields, string lists) and
// the folding of the letters a to z only (WideStrLIComp here, SameText/CompareText in QZXBase:
// particles, literal names, initials). They are not interchangeable.
#pragma once

#include <cstddef>
#include <memory>

#include "base/QZXBase.h"

namespace qz {

// A new copy of a NUL-terminated buffer, terminator included; nullptr for nullptr.
std::unique_ptr<WideChar[]> WideStrNew(const WideChar* Source);

// Compares code unit by code unit over at most MaxLen units. At the first position where the
// units differ, or where both are the terminator, answers unit of S1 minus unit of S2; after
// MaxLen equal units answers 0. A nullptr stands for the empty text.
int WideStrLComp(const WideChar* S1, const WideChar* S2, size_t MaxLen) noexcept;
// The same with "a".."z" folded to upper case; no other unit is folded.
int WideStrLIComp(const WideChar* S1, const WideChar* S2, size_t MaxLen) noexcept;

// Locale-aware ordering of UTF-16 text (collation of the root locale): negative, zero or
// positive. WideCompareStr sees letter case (and then, to stay a total order, falls back to the
// code units, so it answers 0 only for identical texts); WideCompareText ignores letter case
// but not accents.
int WideCompareStr(WideStringView S1, WideStringView S2);
int WideCompareText(WideStringView S1, WideStringView S2);
// WideCompareText(S1, S2) == 0, answered without the collation for the pairs below.
bool WideSameText(WideStringView S1, WideStringView S2);

// Printable ASCII (space to tilde): in the root collation every such unit has a primary weight
// of its own, the two cases of a letter differing only at the third level, and no two of them
// contract. Two such texts compare equal without regard to case exactly when they are equal
// with a..z folded (SameFoldedAscii). Control characters are ignorable to the collation and are
// left to it.
bool IsPrintableAscii(WideStringView S) noexcept;
bool SameFoldedAscii(WideStringView S1, WideStringView S2) noexcept;
// A CJK unified ideograph (U+4E00 to U+9FFF) carries a primary weight that no ASCII unit has: a
// text holding one never compares equal to a printable ASCII text.
bool HoldsIdeograph(WideStringView S) noexcept;

// Full Unicode case conversion of the root locale (the length may change: U+00DF gives "SS").
WideString WideUpperCase(WideStringView S);
WideString WideLowerCase(WideStringView S);

}  // namespace qz
