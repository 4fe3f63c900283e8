#include "webhost/addin/QZW.WA.Addin.GroupSorter.h"

#include "webhost/addin/QZW.WA.Addin.Citation.h"

namespace qzw::wa::addin {

namespace {

template <class TGroups>
void SortByStyle(TGroups& groups, ::qz::TSCSortType sortType,
                 const ::qz::TQZStyleTemplateFields& sortOrder) {
  if (sortType == ::qz::scstByAppearance) {
    for (TFmtRefGroup* group : groups) {
      auto* citation = dynamic_cast<TCitation*>(group->Citation());
      group->SetCitationIndex(citation ? citation->Index() : -1);
    }
  }
  ::qz::SortGroups(groups, sortType, sortOrder);
}

}  // namespace

void SortRefGroups(::qz::TFmtRefGroups& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder) {
  SortByStyle(groups, sortType, sortOrder);
}

void SortRefGroups(::qz::TFmtRefGroupStore& groups, ::qz::TSCSortType sortType,
                   const ::qz::TQZStyleTemplateFields& sortOrder) {
  SortByStyle(groups, sortType, sortOrder);
}

}  // namespace qzw::wa::addin
