// The groups list of the Edit Citation dialog: a two-level tree of a citation's groups (top rows)
// and their references (child rows), on the list tree view-model. A row is a group row exactly
// when it stands for a group; its group then is the one of the list it was built from. The
// visible index of a row is always computed from the tree, so moves never leave it stale.
#pragma once

#include <unordered_map>

#include "addin/lists/QZVirtualTrees.h"
#include "formatter/QZFmtRefGroups.h"

namespace qz::addin {

class TQZFmtGroupsListView : public TQZVirtualTree {
 public:
  explicit TQZFmtGroupsListView(TNotifier* ANotifier = nullptr);

  TFmtRefGroups* Groups() const noexcept { return FGroups; }
  // Shows these groups (not owned): rebuilds the rows, then focuses and selects the first
  // reference of the first group, or the first group when it has none.
  void SetGroups(TFmtRefGroups* Value);
  // At least one row is selected and all selected rows are groups / none is.
  bool AllSelIsGrp() const;
  bool AllSelIsRef() const;
  // The number of reference rows.
  int ReferenceCount() const;

  // One group row per group, in order, with one child row per reference; all expanded.
  void RefreshItem() override;
  // The list's own columns: (30, none), (50, "Year"), (147, "Author"), (236, "Title").
  void ReBuildHeaderColumns() override;
  // Writes the tree back: AGroups (a view: it frees nothing) is emptied, then each group row
  // that has reference rows is added with its references in row order. Groups without
  // reference rows drop out of AGroups and stay with the store that owns them.
  void GetGroups(TFmtRefGroups& AGroups);
  // Empties ARefs and adds the references of the selected reference rows in row order.
  void GetSelectedReferences(TFmtReferences& ARefs) const;

  bool IsGroupNode(const TVTNode* ANode) const;
  TFmtRefGroup* NodeGroup(const TVTNode* ANode) const;
  // The reference of a reference row; nullptr for a group row.
  TFmtReference* NodeReference(const TVTNode* ANode) const;

 protected:
  WideString GetText(TVTNode* Node, int Column) override;

 private:
  TFmtRefGroups* FGroups = nullptr;
  std::unordered_map<const TVTNode*, TFmtRefGroup*> FGroupNodes;
};

}  // namespace qz::addin
