#include "foundation/text/HashMapGUID.h"

namespace qz::HashMapGUID {

uint32_t THash::operator()(const TGUID& Name) const noexcept {
  uint8_t bytes[16];
  GUIDToBytes(Name, bytes);
  uint32_t h = 0;
  for (int i = 0; i < 8; ++i) h = h ^ (h << 3) ^ bytes[i];
  return h;
}

}  // namespace qz::HashMapGUID
