// Hash map from UTF-16 text to UTF-16 text, both copied into the map; keys compared by code
// units.
#pragma once

#include "foundation/text/HashMapWStr.h"

namespace qz::HashMapWStrWStr {

using TCustomHashMap = THashMapImpl<WideString, HashMapWStr::THash, HashMapWStr::TKeyEqual,
                                    WideString, WideStringView>;

}  // namespace qz::HashMapWStrWStr
