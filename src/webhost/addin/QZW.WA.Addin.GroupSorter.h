// The order of reference groups by an output style's sort settings: the suite's one group
// comparison, given each group's citation position first (by appearance sorts on it).
#pragma once

#include "formatter/QZFmtGroupSort.h"

namespace qzw::wa::addin {

// Stable; the system's store gives each group its new position as Index, a citation's own view
// is refilled in the new order. scstDontSort and an empty sort order keep the order.
void SortRefGroups(::qz::TFmtRefGroups& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder);
void SortRefGroups(::qz::TFmtRefGroupStore& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder);

}  // namespace qzw::wa::addin
