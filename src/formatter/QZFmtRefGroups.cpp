#include "formatter/QZFmtRefGroups.h"

#include <algorithm>
#include <unordered_set>

namespace qz {

namespace {

[[noreturn]] void GroupIndexError(int32_t Index) {
  throw EListError(Format(Translate(u"List index out of bounds (%d)"), {Index}));
}

bool Contains(const TFmtRefGroupList& List, const TFmtRefGroup* Group) {
  return std::find(List.begin(), List.end(), Group) != List.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFmtRefGroup
// ---------------------------------------------------------------------------------------------

TFmtRefGroup::TFmtRefGroup() = default;

TFmtRefGroup::~TFmtRefGroup() { UnlinkReferences(); }

std::unique_ptr<TFmtRefGroup> TFmtRefGroup::New() { return std::make_unique<TFmtRefGroup>(); }

TFmtReference* TFmtRefGroup::AddReference(TFmtReference* ARef) {
  FReferences.AddItemPtr(ARef);
  if (!Contains(ARef->Groups(), this)) ARef->Groups().push_back(this);
  return ARef;
}

void TFmtRefGroup::ClearReferences() {
  UnlinkReferences();
  FReferences.Clear();
}

void TFmtRefGroup::LinkReferences() {
  for (TCategorizedItem* item : FReferences) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item); ref && !Contains(ref->Groups(), this)) {
      ref->Groups().push_back(this);
    }
  }
}

void TFmtRefGroup::UnlinkReferences() noexcept {
  for (TCategorizedItem* item : FReferences) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) std::erase(ref->Groups(), this);
  }
}

const TFmtRefGroupList& TFmtRefGroup::GroupsOfRefs() {
  FGroupsOfRefs.clear();
  const int32_t count = FReferences.Count();
  if (count == 0) return FGroupsOfRefs;
  FGroupsOfRefs = FReferences.GetItems(0)->Groups();
  for (int32_t i = 1; i < count && !FGroupsOfRefs.empty(); ++i) {
    const TFmtRefGroupList& groups = FReferences.GetItems(i)->Groups();
    for (size_t j = FGroupsOfRefs.size(); j-- > 0;) {
      if (!Contains(groups, FGroupsOfRefs[j])) {
        FGroupsOfRefs.erase(FGroupsOfRefs.begin() + static_cast<ptrdiff_t>(j));
      }
    }
  }
  return FGroupsOfRefs;
}

// ---------------------------------------------------------------------------------------------
// TFmtRefGroups
// ---------------------------------------------------------------------------------------------

TFmtRefGroups::~TFmtRefGroups() { Clear(); }

void TFmtRefGroups::FreeIfOwned(TFmtRefGroup* AItem) const noexcept {
  if (FOwned) delete AItem;
}

void TFmtRefGroups::InsertItem(TFmtRefGroup* AItem, int32_t Index, bool HandedOver) {
  QZ_CHECK_MSG(AItem != nullptr, u"No group to add");
  QZ_CHECK_MSG(HandedOver == FOwned, FOwned ? u"A group list that owns its groups takes them "
                                              u"handed over"
                                            : u"A group list that does not own its groups "
                                              u"takes none handed over");
  if (Index < 0 || Index > Count()) GroupIndexError(Index);
  FList.insert(FList.begin() + Index, AItem);
}

TFmtRefGroup* TFmtRefGroups::Add(std::unique_ptr<TFmtRefGroup> AItem) {
  return Insert(std::move(AItem), Count());
}

TFmtRefGroup* TFmtRefGroups::Add(TFmtRefGroup* AItem) { return Insert(AItem, Count()); }

TFmtRefGroup* TFmtRefGroups::Insert(std::unique_ptr<TFmtRefGroup> AItem, int32_t Index) {
  InsertItem(AItem.get(), Index, true);
  return AItem.release();
}

TFmtRefGroup* TFmtRefGroups::Insert(TFmtRefGroup* AItem, int32_t Index) {
  InsertItem(AItem, Index, false);
  return AItem;
}

void TFmtRefGroups::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) GroupIndexError(Index);
  TFmtRefGroup* group = FList[static_cast<size_t>(Index)];
  FList.erase(FList.begin() + Index);
  FreeIfOwned(group);
}

void TFmtRefGroups::Delete(const TFmtRefGroup* AItem) {
  const int32_t index = IndexOf(AItem);
  if (index >= 0) Delete(index);
}

void TFmtRefGroups::Clear() {
  std::vector<TFmtRefGroup*> groups;
  groups.swap(FList);
  for (TFmtRefGroup* group : groups) FreeIfOwned(group);
}

int32_t TFmtRefGroups::IndexOf(const TFmtRefGroup* AItem) const {
  const auto it = std::find(FList.begin(), FList.end(), AItem);
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

TFmtRefGroup* TFmtRefGroups::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) GroupIndexError(Index);
  return FList[static_cast<size_t>(Index)];
}

void TFmtRefGroups::ClearReferences() {
  for (TFmtRefGroup* group : FList) group->ClearReferences();
}

TFmtReference* TFmtRefGroups::FindReference(const TGUID& UID) const {
  for (const TFmtRefGroup* group : FList) {
    if (TCategorizedItem* item = group->References().FindByUID(UID)) {
      return dynamic_cast<TFmtReference*>(item);
    }
  }
  return nullptr;
}

int32_t TFmtRefGroups::RefCount() const {
  int32_t count = 0;
  for (const TFmtRefGroup* group : FList) count += group->References().Count();
  return count;
}

void TFmtRefGroups::LoadXML(TXmlNode ANode, const TFmtRefGroupLoadEvent& OnGroup, TObject* Data) {
  // A plain list would hold groups of its own making that no one frees.
  QZ_CHECK_MSG(OnGroup || FOwned,
               u"Groups XML read without a callback into a list that does "
               u"not own its groups");
  for (TXmlNode child = ANode.FirstElement(); child; child = child.NextElement()) {
    std::unique_ptr<TFmtRefGroup> group = TFmtRefGroup::New();
    if (TXmlNode prefix = XmlNodeFindChild(child, u"Prefix")) {
      group->SetPrefix(XmlNodeGetValue(prefix));
    }
    if (TXmlNode suffix = XmlNodeFindChild(child, u"Suffix")) {
      group->SetSuffix(XmlNodeGetValue(suffix));
    }
    if (OnGroup) {
      OnGroup(std::move(group), child, Data);
      continue;
    }
    group->FReferences.LoadFromXML(XmlNodeFindChild(child, u"References"));
    group->LinkReferences();
    Add(std::move(group));
  }
}

void TFmtRefGroups::SaveXML(TXmlNode ANode, const TFmtRefGroupSaveLoadEvent& OnGroup,
                            TObject* Data) const {
  for (TFmtRefGroup* group : FList) {
    if (group->References().Count() == 0) continue;
    TXmlNode node = XmlNodeAddChild(ANode, u"Group");
    if (!group->Prefix().empty())
      XmlNodeSetValue(XmlNodeAddChild(node, u"Prefix"), group->Prefix());
    if (!group->Suffix().empty())
      XmlNodeSetValue(XmlNodeAddChild(node, u"Suffix"), group->Suffix());
    if (OnGroup) {
      OnGroup(*group, node, Data);
    } else {
      group->References().SaveToXML(XmlNodeAddChild(node, u"References"));
    }
  }
}

void TFmtRefGroups::ApplySortResults(const TFmtRefGroupList& Results) {
  if (!FOwned) {
    FList = Results;
    return;
  }
  // An owned list that took a group it does not hold would free it later, and lose one of its
  // own now.
  std::unordered_set<const TFmtRefGroup*> mine(FList.begin(), FList.end());
  bool same = Results.size() == FList.size();
  for (size_t i = 0; same && i < Results.size(); ++i) same = mine.erase(Results[i]) == 1;
  QZ_CHECK_MSG(same, u"Sorted groups are not those of the list");
  FList = Results;
  for (size_t i = 0; i < FList.size(); ++i) FList[i]->SetIndex(static_cast<int32_t>(i));
}

}  // namespace qz
