// Hash map keyed by UTF-16 text (copied into the map), compared by code units.
#pragma once

#include "foundation/text/HashMaps_Impl.h"

namespace qz::HashMapWStr {

struct THash {
  uint32_t operator()(WideStringView Name) const noexcept { return ElfHash(Name); }
};

struct TKeyEqual {
  bool operator()(const WideString& Stored, WideStringView Name) const noexcept {
    return Stored == Name;
  }
};

// The data is an untyped pointer unless the creator names its own type.
template <typename TData = void*>
using TCustomHashMap = THashMapImpl<WideString, THash, TKeyEqual, TData, WideStringView>;

}  // namespace qz::HashMapWStr
