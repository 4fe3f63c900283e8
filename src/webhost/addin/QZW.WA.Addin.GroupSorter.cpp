/*
 * Prepares reference groups for the shared SortGroups and hands them over, either as a citation's
 * own list or as the owning store. A sort by appearance needs citation positions, so they are
 * refreshed in the groups just before each such sort.
 */
#include "webhost/addin/QZW.WA.Addin.GroupSorter.h"

#include "webhost/addin/QZW.WA.Addin.Citation.h"

namespace qzw::wa::addin {

namespace {

// Sorting by appearance reads each group's citation position.
template <class TList>
void NoteCitationPositions(TList& groups, ::qz::TSCSortType sortType) {
  if (sortType != ::qz::scstByAppearance) return;
  for (TFmtRefGroup* group : groups) {
    // A group with no citation, or with an owner that is not a TCitation, gets position -1.
    auto* citation = dynamic_cast<TCitation*>(group->Citation());
    group->SetCitationIndex(citation ? citation->Index() : -1);
  }
}

}  // namespace

void SortRefGroups(::qz::TFmtRefGroups& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder) {
  NoteCitationPositions(groups, sortType);
  ::qz::SortGroups(groups, sortType, sortOrder);
}

void SortRefGroups(::qz::TFmtRefGroupStore& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder) {
  NoteCitationPositions(groups, sortType);
  ::qz::SortGroups(groups, sortType, sortOrder);
}

}  // namespace qzw::wa::addin
