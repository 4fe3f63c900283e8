#include "formatter/QZFmtRefGroups.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "formatter/QZFmtHolderOrder.h"

namespace qz {

namespace {

[[noreturn]] void GroupIndexError(int32_t Index) {
  throw EListError(Format(Translate(u"List index out of bounds (%d)"), {Index}));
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
  ARef->AddGroup(this);
  return ARef;
}

void TFmtRefGroup::ClearReferences() {
  UnlinkReferences();
  FReferences.Clear();
}

void TFmtRefGroup::LinkReferences() {
  for (TCategorizedItem* item : FReferences) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) ref->AddGroup(this);
  }
}

void TFmtRefGroup::UnlinkReferences() noexcept {
  for (TCategorizedItem* item : FReferences) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) ref->RemoveGroup(this);
  }
}

void TFmtRefGroup::TellMoved() noexcept {
  for (TCategorizedItem* item : FReferences) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) ref->GroupMoved(this);
  }
}

void TFmtRefGroup::SetIndex(int32_t Value) noexcept {
  if (Value == FIndex) return;
  FIndex = Value;
  TellMoved();
}

void TFmtRefGroup::SetPageNumber(int32_t Value) noexcept {
  if (Value == FPageNumber) return;
  FPageNumber = Value;
  TellMoved();
}

TFmtRefGroupList TFmtRefGroup::GroupsOfRefs() const {
  const int32_t count = FReferences.Count();
  if (count == 0) return {};
  TFmtRefGroupList groups = std::as_const(*FReferences.GetItems(0)).Groups();
  for (int32_t i = 1; i < count && !groups.empty(); ++i) {
    const TFmtHolderOrder& holders = FReferences.GetItems(i)->Holders();
    std::erase_if(groups, [&holders](const TFmtRefGroup* g) { return !holders.Holds(g); });
  }
  return groups;
}

// ---------------------------------------------------------------------------------------------
// TFmtRefGroups
// ---------------------------------------------------------------------------------------------

namespace {

// Reads the groups of the groups XML, prefix and suffix, and hands each over with its element.
template <class TOnGroup>
void ReadGroups(TXmlNode ANode, const TOnGroup& OnGroup) {
  for (TXmlNode child = ANode.FirstElement(); child; child = child.NextElement()) {
    std::unique_ptr<TFmtRefGroup> group = TFmtRefGroup::New();
    if (TXmlNode prefix = child.NodeByName("Prefix")) group->SetPrefix(XmlNodeGetValue(prefix));
    if (TXmlNode suffix = child.NodeByName("Suffix")) group->SetSuffix(XmlNodeGetValue(suffix));
    OnGroup(std::move(group), child);
  }
}

}  // namespace

TFmtRefGroup* TFmtRefGroups::Add(TFmtRefGroup* AItem) { return Insert(AItem, Count()); }

TFmtRefGroup* TFmtRefGroups::Insert(TFmtRefGroup* AItem, int32_t Index) {
  QZ_CHECK_MSG(AItem != nullptr, u"No group to add");
  if (Index < 0 || Index > Count()) GroupIndexError(Index);
  FList.insert(FList.begin() + Index, AItem);
  return AItem;
}

void TFmtRefGroups::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) GroupIndexError(Index);
  FList.erase(FList.begin() + Index);
}

void TFmtRefGroups::Delete(const TFmtRefGroup* AItem) {
  const int32_t index = IndexOf(AItem);
  if (index >= 0) Delete(index);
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
  QZ_CHECK_MSG(static_cast<bool>(OnGroup), u"Groups XML read into a view without a callback");
  ReadGroups(ANode, [&](std::unique_ptr<TFmtRefGroup> Group, TXmlNode Node) {
    OnGroup(std::move(Group), Node, Data);
  });
}

void TFmtRefGroups::SaveXML(TXmlNode ANode, const TFmtRefGroupSaveLoadEvent& OnGroup,
                            TObject* Data) const {
  for (TFmtRefGroup* group : FList) {
    if (group->References().Count() == 0) continue;
    // The element names are plain ASCII: they go in as they are, without conversion.
    TXmlNode node = ANode.NodeNew("Group");
    if (!group->Prefix().empty()) XmlNodeSetValue(node.NodeNew("Prefix"), group->Prefix());
    if (!group->Suffix().empty()) XmlNodeSetValue(node.NodeNew("Suffix"), group->Suffix());
    if (OnGroup) {
      OnGroup(*group, node, Data);
    } else {
      group->References().SaveToXML(node.NodeNew("References"));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TFmtRefGroupStore
// ---------------------------------------------------------------------------------------------

TFmtRefGroup* TFmtRefGroupStore::Add(std::unique_ptr<TFmtRefGroup> AItem) {
  return Insert(std::move(AItem), Count());
}

TFmtRefGroup* TFmtRefGroupStore::Insert(std::unique_ptr<TFmtRefGroup> AItem, int32_t Index) {
  QZ_CHECK_MSG(AItem != nullptr, u"No group to add");
  if (Index < 0 || Index > Count()) GroupIndexError(Index);
  // Both lists grow before either changes, so that they cannot fall out of step; they grow by
  // half again, so that appending a document's groups one by one takes linear time.
  if (FItems.size() == FItems.capacity()) FItems.reserve(FItems.size() + FItems.size() / 2 + 8);
  if (FView.FList.size() == FView.FList.capacity()) {
    FView.FList.reserve(FView.FList.size() + FView.FList.size() / 2 + 8);
  }
  TFmtRefGroup* group = AItem.get();
  FItems.insert(FItems.begin() + Index, std::move(AItem));
  FView.FList.insert(FView.FList.begin() + Index, group);
  return group;
}

std::unique_ptr<TFmtRefGroup> TFmtRefGroupStore::Extract(int32_t Index) {
  if (Index < 0 || Index >= Count()) GroupIndexError(Index);
  std::unique_ptr<TFmtRefGroup> group = std::move(FItems[static_cast<size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
  FView.FList.erase(FView.FList.begin() + Index);
  return group;
}

void TFmtRefGroupStore::Delete(int32_t Index) { Extract(Index); }

void TFmtRefGroupStore::Delete(const TFmtRefGroup* AItem) {
  const int32_t index = IndexOf(AItem);
  if (index >= 0) Delete(index);
}

void TFmtRefGroupStore::Clear() noexcept {
  std::vector<std::unique_ptr<TFmtRefGroup>> groups;
  groups.swap(FItems);
  FView.Clear();
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) group->reset();
}

void TFmtRefGroupStore::LoadXML(TXmlNode ANode, const TFmtRefGroupLoadEvent& OnGroup,
                                TObject* Data) {
  ReadGroups(ANode, [&](std::unique_ptr<TFmtRefGroup> Group, TXmlNode Node) {
    if (OnGroup) {
      OnGroup(std::move(Group), Node, Data);
      return;
    }
    Group->FReferences.LoadFromXML(XmlNodeFindChild(Node, u"References"));
    Group->LinkReferences();
    Add(std::move(Group));
  });
}

void TFmtRefGroupStore::ApplySortResults(const TFmtRefGroupList& Results) {
  // A store that took a group it does not hold would free it later, and lose one of its own
  // now.
  std::unordered_map<const TFmtRefGroup*, std::unique_ptr<TFmtRefGroup>*> mine;
  mine.reserve(FItems.size());
  for (std::unique_ptr<TFmtRefGroup>& item : FItems) mine.emplace(item.get(), &item);
  bool same = Results.size() == FItems.size();
  std::vector<std::unique_ptr<TFmtRefGroup>*> order;
  order.reserve(Results.size());
  for (size_t i = 0; same && i < Results.size(); ++i) {
    auto it = mine.find(Results[i]);
    same = it != mine.end();
    if (same) {
      order.push_back(it->second);
      mine.erase(it);
    }
  }
  QZ_CHECK_MSG(same, u"Sorted groups are not those of the store");
  std::vector<std::unique_ptr<TFmtRefGroup>> items;
  items.reserve(order.size());
  for (std::unique_ptr<TFmtRefGroup>* item : order) items.push_back(std::move(*item));
  FItems = std::move(items);
  FView.FList = Results;
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->SetIndex(static_cast<int32_t>(i));
}

}  // namespace qz
