#include "foundation/text/HashMaps_Impl.h"

namespace qz {

uint32_t ElfHash(WideStringView S) noexcept {
  uint32_t h = 0;
  for (const WideChar c : S) {
    h = ElfHashByte(h, static_cast<uint8_t>(c & 0xFF));
    h = ElfHashByte(h, static_cast<uint8_t>(c >> 8));
  }
  return h;
}

}  // namespace qz
