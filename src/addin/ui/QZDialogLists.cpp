/*
 * Presents a tree view as flat, numbered rows by looking up nodes in its list of visible nodes.
 * That list is fetched anew on each lookup, so row numbers follow every change of the tree and
 * should not be kept across one.
 */
#include "addin/ui/QZDialogLists.h"

#include <algorithm>

namespace qz::addin {

TVTNode* TTreeDialogList::Node(int ARow) const {
  const std::vector<TVTNode*> nodes = FView.VisibleNodes();
  if (ARow < 0 || ARow >= static_cast<int>(nodes.size())) return nullptr;
  return nodes[static_cast<size_t>(ARow)];
}

int TTreeDialogList::Row(const TVTNode* ANode) const {
  const std::vector<TVTNode*> nodes = FView.VisibleNodes();
  const auto it = std::find(nodes.begin(), nodes.end(), ANode);
  // A null node, as when nothing has the focus, gives -1.
  return it == nodes.end() || !ANode ? -1 : static_cast<int>(it - nodes.begin());
}

WideString TTreeDialogList::CellText(int ARow, int AColumn) {
  TVTNode* node = Node(ARow);
  return node ? FView.CellText(node, AColumn) : WideString();
}

int TTreeDialogList::RowLevel(int ARow) const {
  const TVTNode* node = Node(ARow);
  return node ? node->Level() : 0;
}

bool TTreeDialogList::RowSelected(int ARow) const {
  const TVTNode* node = Node(ARow);
  return node && node->Selected;
}

int TTreeDialogList::CurrentRow() const { return Row(FView.FocusedNode()); }

}  // namespace qz::addin
