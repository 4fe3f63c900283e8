// The kind words of the add-in's fields in the order of their field types (oftCitation first):
// the suite's one table, so both add-ins write and read the same codes.
#pragma once

#include "foundation/addin/QZAddinConsts.h"

namespace qzw::wa::pub {

using ::qz::TOleFieldPos;
using ::qz::TOleFieldStory;
using ::qz::TOleFieldType;

inline const auto& FieldKinds() noexcept { return ::qz::FieldKinds; }

}  // namespace qzw::wa::pub
