#include "foundation/text/UnicodeInfo.h"

namespace qz {

namespace {
#include "foundation/text/UnicodeInfoTable.inc"
}  // namespace

TCharCategorySet MakeCategorySet(std::initializer_list<uint16_t> categories) {
  TCharCategorySet set;
  for (uint16_t c : categories) {
    if (c < set.size()) set.set(c);
  }
  return set;
}

const TCharInfo& GetUnicodeInfo(WideChar C) noexcept {
  return kCharInfoRecords[kSecondLevel[kFirstLevel[C >> 8] + (C & 0xFF)]];
}

}  // namespace qz
