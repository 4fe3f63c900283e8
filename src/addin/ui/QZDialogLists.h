// A list view-model (ITreeListView) as the rows of a dialog's list control.
#pragma once

#include "addin/lists/QZVirtualTrees.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

class TTreeDialogList : public qz::hosts::IDialogList {
 public:
  explicit TTreeDialogList(ITreeListView& AView) : FView(AView) {}

  int ColumnCount() const override { return FView.ColumnCount(); }
  WideString ColumnText(int AColumn) const override { return FView.Column(AColumn).Text; }
  int RowCount() const override { return static_cast<int>(FView.VisibleNodes().size()); }
  WideString CellText(int ARow, int AColumn) override;
  int RowLevel(int ARow) const override;
  bool RowSelected(int ARow) const override;
  int CurrentRow() const override;

  // The node of a shown row; nullptr outside the rows.
  TVTNode* Node(int ARow) const;
  // The row that shows a node; -1 when it is not shown.
  int Row(const TVTNode* ANode) const;

 private:
  ITreeListView& FView;
};

}  // namespace qz::addin
