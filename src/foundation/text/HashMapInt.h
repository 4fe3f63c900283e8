// Hash map keyed by a 32-bit signed integer; the hash is the integer itself, unsigned.
#pragma once

#include "foundation/text/HashMaps_Impl.h"

namespace qz::HashMapInt {

struct THash {
  uint32_t operator()(int32_t Name) const noexcept { return static_cast<uint32_t>(Name); }
};

struct TKeyEqual {
  bool operator()(int32_t Stored, int32_t Name) const noexcept { return Stored == Name; }
};

template <typename TData = void*>
using TCustomHashMap = THashMapImpl<int32_t, THash, TKeyEqual, TData, int32_t>;

}  // namespace qz::HashMapInt
