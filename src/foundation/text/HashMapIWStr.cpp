#include "foundation/text/HashMapIWStr.h"

#include <algorithm>

#include "foundation/text/QZWideStrUtils.h"

namespace qz::HashMapIWStr {

uint32_t THash::operator()(WideStringView Name) const {
  // Lower-casing ASCII text folds A-Z only, so such keys (most of them) skip the case mapper.
  if (std::all_of(Name.begin(), Name.end(), [](WideChar c) { return c < 0x80; })) {
    uint32_t h = 0;
    for (WideChar c : Name) {
      if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c + (u'a' - u'A'));
      h = ElfHashByte(h, static_cast<uint8_t>(c));
      h = ElfHashByte(h, 0);
    }
    return h;
  }
  return ElfHash(WideLowerCase(Name));
}

bool TKeyEqual::operator()(const WideString& Stored, WideStringView Name) const {
  return Stored == Name || WideCompareText(Stored, Name) == 0;
}

}  // namespace qz::HashMapIWStr
