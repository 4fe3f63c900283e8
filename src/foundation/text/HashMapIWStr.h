// Hash map keyed by UTF-16 text without regard to letter case: keys are equal by the
// locale-aware case-insensitive comparison (WideCompareText) and hash as their lower-case form.
// The key keeps the spelling it was first added with.
#pragma once

#include "foundation/text/HashMaps_Impl.h"

namespace qz::HashMapIWStr {

struct THash {
  uint32_t operator()(WideStringView Name) const;
};

struct TKeyEqual {
  bool operator()(const WideString& Stored, WideStringView Name) const;
};

template <typename TData = void*>
using TCustomHashMap = THashMapImpl<WideString, THash, TKeyEqual, TData, WideStringView>;

}  // namespace qz::HashMapIWStr
