#include "formatter/QZFmtPassDocument.h"

#include <algorithm>

namespace qz {

void RestoreCitationExtras(const TFmtRefGroups& Groups,
                           const std::vector<TFmtCitationExtra>& Extras) {
  for (TFmtRefGroup* group : Groups) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      group->References().GetItems(i)->ClearExtraInfo();
    }
  }
  for (const TFmtCitationExtra& extra : Extras) {
    for (TFmtRefGroup* group : Groups) {
      TFmtReferences& refs = group->References();
      for (int32_t i = 0; i < refs.Count(); ++i) {
        TFmtReference* ref = refs.GetItems(i);
        if (ref->UID() != extra.UID) continue;
        ref->SetCitPrefix(extra.Prefix);
        ref->SetCitSuffix(extra.Suffix);
        ref->SetCitPages(extra.Pages);
        ref->SetCitOmitAuthors(extra.OmitAuthors);
        ref->SetCitOmitYear(extra.OmitYear);
      }
    }
  }
}

bool ContainNonMirrorGroup(const TFmtRefGroups& Groups) {
  return std::any_of(Groups.begin(), Groups.end(),
                     [](const TFmtRefGroup* g) { return !g->IsMirror(); });
}

void ClearMirrorGroups(const TFmtRefGroups& Groups) {
  for (TFmtRefGroup* group : Groups) {
    group->SetIsMirror(false);
    group->SetMirrorMain(nullptr);
  }
}

void MarkMirrorGroups(const TFmtRefGroups& Groups, bool AFootnoteMode) {
  ClearMirrorGroups(Groups);
  std::vector<TFmtRefGroup*> others;
  for (TFmtRefGroup* group : Groups) {
    if (group->References().Count() == 0) continue;
    const TFmtRefGroupList& holders = group->GroupsOfRefs();
    if (holders.size() < 2) continue;
    others.clear();
    TFmtRefGroup* main = nullptr;
    for (size_t j = holders.size(); j-- > 0;) {
      TFmtRefGroup* other = holders[j];
      if (other == group) continue;
      if (AFootnoteMode && other->PageNumber() != group->PageNumber()) continue;
      others.push_back(other);
      if (other->Index() < group->Index() && (main == nullptr || other->Index() < main->Index())) {
        main = other;
      }
    }
    if (main != nullptr) {
      group->SetIsMirror(true);
      group->SetMirrorMain(main);
      continue;
    }
    for (TFmtRefGroup* other : others) {
      if (other->References().Count() == group->References().Count()) {
        other->SetIsMirror(true);
        other->SetMirrorMain(group);
      }
    }
  }
}

}  // namespace qz
