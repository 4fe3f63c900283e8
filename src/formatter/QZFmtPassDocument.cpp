#include "formatter/QZFmtPassDocument.h"

#include <algorithm>

#include "formatter/QZFmtHolderOrder.h"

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
                     [](const TFmtRefGroup* g) { return !g->IsMirror() && !g->InNote(); });
}

bool StandsInNote(const TFmtRefGroups& Groups) {
  return Groups.Count() > 0 && std::all_of(Groups.begin(), Groups.end(),
                                           [](const TFmtRefGroup* g) { return g->InNote(); });
}

void ClearMirrorGroups(const TFmtRefGroups& Groups) {
  for (TFmtRefGroup* group : Groups) {
    group->SetIsMirror(false);
    group->SetMirrorMain(nullptr);
  }
}

namespace {

// Calls Visit with the holders from First to Last that hold every reference of Group, Group
// itself passed over, until Visit answers false.
template <class TIter, class TVisit>
void VisitTwins(const TFmtRefGroup& Group, TIter First, TIter Last, const TVisit& Visit) {
  const TFmtReferences& refs = Group.References();
  for (; First != Last; ++First) {
    TFmtRefGroup* other = First->Group;
    if (other == &Group || other->InNote()) continue;
    bool holdsAll = true;
    for (int32_t i = 0; holdsAll && i < refs.Count(); ++i) {
      holdsAll = refs.GetItems(i)->Holders().Holds(other);
    }
    if (holdsAll && !Visit(*other)) return;
  }
}

}  // namespace

void MarkMirrorGroup(TFmtRefGroup& Group, bool AFootnoteMode) {
  const TFmtReferences& refs = Group.References();
  if (refs.Count() == 0 || Group.InNote()) return;
  // The holders of the reference held by the fewest groups are the candidates.
  const TFmtHolderOrder* fewest = nullptr;
  bool linked = true;
  for (int32_t i = 0; i < refs.Count(); ++i) {
    const TFmtHolderOrder& holders = refs.GetItems(i)->Holders();
    linked = linked && holders.Holds(&Group);
    if (fewest == nullptr || holders.Count() < fewest->Count()) fewest = &holders;
  }
  // A group that holds its references counts itself among their holders: with no other there
  // is nothing to mark. One that is not linked to them needs two others.
  if (fewest->Count() < 2 || (!linked && Group.GroupsOfRefs().size() < 2)) return;
  const auto walk = [&](const auto& Visit) {
    if (AFootnoteMode) {
      const auto [from, to] = fewest->OnPage(Group.PageNumber());
      VisitTwins(Group, from, to, Visit);
    } else {
      VisitTwins(Group, fewest->ByIndex().begin(), fewest->ByIndex().end(), Visit);
    }
  };
  // The twin of the smallest Index before the group's own; of equal Index, the later holder of
  // the group's first reference.
  const TFmtHolderOrder& first = refs.GetItems(0)->Holders();
  TFmtRefGroup* main = nullptr;
  walk([&](TFmtRefGroup& Other) {
    if (main == nullptr) {
      if (Other.Index() >= Group.Index()) return false;
      main = &Other;
      return true;
    }
    if (Other.Index() != main->Index()) return false;
    if (first.Taken(&Other) > first.Taken(main)) main = &Other;
    return true;
  });
  if (main != nullptr) {
    Group.SetIsMirror(true);
    Group.SetMirrorMain(main);
    return;
  }
  // The group comes first: its later twins of as many references repeat it.
  walk([&](TFmtRefGroup& Other) {
    if (Other.References().Count() == refs.Count()) {
      Other.SetIsMirror(true);
      Other.SetMirrorMain(&Group);
    }
    return true;
  });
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
