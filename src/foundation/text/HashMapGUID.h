// Hash map keyed by a GUID, stored by value in the map. The hash covers the first eight bytes;
// keys are equal when all sixteen are.
#pragma once

#include "foundation/text/HashMaps_Impl.h"
#include "foundation/text/QZXUtils.h"

namespace qz::HashMapGUID {

struct THash {
  uint32_t operator()(const TGUID& Name) const noexcept;
};

struct TKeyEqual {
  bool operator()(const TGUID& Stored, const TGUID& Name) const noexcept { return Stored == Name; }
};

template <typename TData = void*>
using TCustomHashMap = THashMapImpl<TGUID, THash, TKeyEqual, TData, const TGUID&>;

}  // namespace qz::HashMapGUID
