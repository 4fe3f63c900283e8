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

void MarkMirrorGroup(TFmtRefGroup& Group, bool AFootnoteMode) {
  if (Group.References().Count() == 0) return;
  const TFmtRefGroupList& holders = Group.GroupsOfRefs();
  if (holders.size() < 2) return;
  std::vector<TFmtRefGroup*> others;
  TFmtRefGroup* main = nullptr;
  for (size_t j = holders.size(); j-- > 0;) {
    TFmtRefGroup* other = holders[j];
    if (other == &Group) continue;
    if (AFootnoteMode && other->PageNumber() != Group.PageNumber()) continue;
    others.push_back(other);
    if (other->Index() < Group.Index() && (main == nullptr || other->Index() < main->Index())) {
      main = other;
    }
  }
  if (main != nullptr) {
    Group.SetIsMirror(true);
    Group.SetMirrorMain(main);
    return;
  }
  for (TFmtRefGroup* other : others) {
    if (other->References().Count() == Group.References().Count()) {
      other->SetIsMirror(true);
      other->SetMirrorMain(&Group);
    }
  }
}

void MarkMirrorGroups(const TFmtRefGroups& Groups, bool AFootnoteMode) {
  ClearMirrorGroups(Groups);
  for (TFmtRefGroup* group : Groups) MarkMirrorGroup(*group, AFootnoteMode);
}

TFmtRefItemCitToBib::TFmtRefItemCitToBib(TFmtReferences& AList) : FRefsDst(AList) {
  FRefsOri.reserve(static_cast<size_t>(AList.Count()));
  for (int32_t i = 0; i < AList.Count(); ++i) FRefsOri.push_back(AList.GetItems(i)->RunValues());
}

void TFmtRefItemCitToBib::Restore(TRefCitToBibFlags AFlags) {
  const int32_t count = std::min<int32_t>(FRefsDst.Count(), static_cast<int32_t>(FRefsOri.size()));
  for (int32_t i = 0; i < count; ++i) {
    TFmtReference& ref = *FRefsDst.GetItems(i);
    const int32_t yearLetter = ref.AmbYearLetter();
    const int32_t initial = ref.AmbAddInitial();
    const int32_t added = ref.AmbAuthors();
    ref.RunValues() = FRefsOri[static_cast<size_t>(i)];
    if ((AFlags & rcbfAmbYearLetter) != 0) ref.SetAmbYearLetter(yearLetter);
    if ((AFlags & rcbfAmbAuthors) != 0) {
      ref.SetAmbAddInitial(initial);
      ref.SetAmbAuthors(added);
    }
  }
}

}  // namespace qz
