// A place in a document kept across formatting: a citation field by ID, a bibliography entry's
// bookmark, or a temporary bookmark at the cursor.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"

namespace qzw::wa::oleaddin {

enum TQZOleLocationType : uint8_t { oltFieldUID, oltBookmark, oltTempBookmark };

struct TQZOleLocation {
  ::qz::WideString Location;
  TQZOleLocationType LocType = oltFieldUID;
};

}  // namespace qzw::wa::oleaddin
