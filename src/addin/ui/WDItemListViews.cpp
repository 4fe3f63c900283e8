/*
 * Shows citation groups and their references as a two-level tree and writes the edited tree back
 * into the groups. Building the rows also records which node stands for which group; that map, not
 * a node's level, tells group rows from reference rows. Moves and deletions touch only the tree
 * until GetGroups is called, so the groups keep their old references up to then.
 */
#include "addin/ui/WDItemListViews.h"

#include <algorithm>

#include "foundation/app/QZLangUtils.h"
#include "model/QZMetaData.h"

namespace qz::addin {

TQZFmtGroupsListView::TQZFmtGroupsListView(TNotifier* ANotifier) : TQZVirtualTree(ANotifier) {
  MultiSelect = true;
  FullRowSelect = true;
  ReportMode = true;
}

void TQZFmtGroupsListView::SetGroups(TFmtRefGroups* Value) {
  // Must be set before RefreshItem, which builds the rows from it. A null value leaves the list
  // empty and nothing is selected.
  FGroups = Value;
  RefreshItem();
  if (RootNodes().empty()) return;
  TVTNode* first = RootNodes().front().get();
  TVTNode* target = first->Children.empty() ? first : first->Children.front().get();
  ClearSelection();
  SetFocusedNode(target);
  SetSelected(target, true);
}

bool TQZFmtGroupsListView::IsGroupNode(const TVTNode* ANode) const {
  return ANode && FGroupNodes.count(ANode) > 0;
}

TFmtRefGroup* TQZFmtGroupsListView::NodeGroup(const TVTNode* ANode) const {
  const auto it = FGroupNodes.find(ANode);
  return it == FGroupNodes.end() ? nullptr : it->second;
}

TFmtReference* TQZFmtGroupsListView::NodeReference(const TVTNode* ANode) const {
  return ANode && !IsGroupNode(ANode) ? dynamic_cast<TFmtReference*>(ANode->Item) : nullptr;
}

bool TQZFmtGroupsListView::AllSelIsGrp() const {
  // The check for an empty selection is needed because all_of and none_of are both true for an
  // empty range.
  const std::vector<TVTNode*> selected = SelectedNodes();
  return !selected.empty() && std::all_of(selected.begin(), selected.end(),
                                          [this](TVTNode* n) { return IsGroupNode(n); });
}

bool TQZFmtGroupsListView::AllSelIsRef() const {
  const std::vector<TVTNode*> selected = SelectedNodes();
  return !selected.empty() && std::none_of(selected.begin(), selected.end(),
                                           [this](TVTNode* n) { return IsGroupNode(n); });
}

int TQZFmtGroupsListView::ReferenceCount() const {
  int count = 0;
  for (const auto& root : RootNodes()) count += static_cast<int>(root->Children.size());
  return count;
}

void TQZFmtGroupsListView::RefreshItem() {
  Clear();
  // The keys are addresses of nodes that Clear has just discarded, so they must go with them.
  FGroupNodes.clear();
  if (!FGroups) return;
  for (TFmtRefGroup* group : *FGroups) {
    // A group row carries no item; its group is found only through the map.
    TVTNode* row = AddChild(nullptr, nullptr);
    FGroupNodes[row] = group;
    const TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) AddChild(row, refs.GetItems(i));
    row->Expanded = true;
  }
}

void TQZFmtGroupsListView::ReBuildHeaderColumns() {
  // The positions here are the column numbers that GetText switches on, so both must change
  // together.
  static const TDefHeaderColumn columns[] = {
      {30, u""}, {50, u"Year"}, {147, u"Author"}, {236, u"Title"}};
  SetDefHeaderColumns(columns, 4);
}

void TQZFmtGroupsListView::GetGroups(TFmtRefGroups& AGroups) {
  // The rows' references are held while the groups are refilled, so that a reference that
  // moved into another group is never released on the way.
  struct TRow {
    TFmtRefGroup* Group;
    std::vector<TItemPtr<TFmtReference>> Refs;
  };
  std::vector<TRow> rows;
  for (const auto& root : RootNodes()) {
    if (root->Children.empty()) continue;
    TRow row{NodeGroup(root.get()), {}};
    for (const auto& child : root->Children) {
      // Taken from the tree, not from the group, so a reference counts for the group row it now
      // sits under.
      row.Refs.emplace_back(NodeReference(child.get()));
    }
    rows.push_back(std::move(row));
  }
  // Both loops are needed: AGroups can hold a group whose row was deleted, and the tree can show a
  // group that AGroups lacks. Empty group rows are cleared too, so a reference that moved away
  // does not stay in its old group as well.
  for (TFmtRefGroup* group : AGroups) group->ClearReferences();
  for (const auto& root : RootNodes()) {
    if (TFmtRefGroup* group = NodeGroup(root.get())) group->ClearReferences();
  }
  AGroups.Clear();
  for (TRow& row : rows) {
    AGroups.Add(row.Group);
    for (const auto& ref : row.Refs) row.Group->AddReference(ref.get());
  }
}

void TQZFmtGroupsListView::GetSelectedReferences(TFmtReferences& ARefs) const {
  ARefs.Clear();
  for (TVTNode* node : SelectedNodes()) {
    // Group rows in a mixed selection are skipped.
    if (TFmtReference* ref = NodeReference(node)) ARefs.AddItemPtr(ref);
  }
}

WideString TQZFmtGroupsListView::GetText(TVTNode* Node, int Column) {
  if (IsGroupNode(Node)) {
    if (Column != 0) return {};
    // The number is the row's present position among the top rows, so groups renumber after a
    // move: the second row is "Group 2" whichever group it shows.
    int position = 0;
    for (const auto& root : RootNodes()) {
      if (root.get() == Node) break;
      ++position;
    }
    return Format(Translate(u"Group %d"), {position + 1});
  }
  const TFmtReference* ref = NodeReference(Node);
  if (!ref) return {};
  switch (Column) {
    case 0:
      return ref->MetaTemplate() ? TranslateFieldText(ref->MetaTemplate()->Title()) : WideString();
    case 1:
      return IntToStr(ref->Year());
    case 2:
      return ref->Author();
    case 3:
      return ref->Title();
    default:
      return {};
  }
}

}  // namespace qz::addin
