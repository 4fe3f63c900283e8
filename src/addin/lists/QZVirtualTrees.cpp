/*
 * Keeps a tree of nodes and the list behaviour on top of it: selection, focus, row colours, header
 * sorting, incremental search and moving nodes. Each node is owned by its parent's Children or, at
 * the top level, by FRoots; other node pointers, such as FFocused, own nothing. Visit flattens the
 * tree in tree order, and visible rows, selection, search and moves build on that order.
 * ThemeChanged sets colours, fonts and heights, and is called from Loaded.
 */
#include "addin/lists/QZVirtualTrees.h"

#include <algorithm>
#include <cmath>

#include "foundation/app/Common.h"
#include "foundation/text/QZWideStrUtils.h"
#include "platform/TextMeasurer.h"

namespace qz::addin {

namespace {

TThemeColor Darken(TThemeColor Color, uint8_t Amount) {
  return static_cast<TThemeColor>(DarkenColor(static_cast<TColor>(Color), Amount));
}
TThemeColor Lighten(TThemeColor Color, uint8_t Amount) {
  return static_cast<TThemeColor>(LightenColor(static_cast<TColor>(Color), Amount));
}

}  // namespace

// ----- Nodes and colours -----------------------------------------------------------------------

int TVTNode::Level() const {
  // A root node has no parent and gets level 0; a child of a root gets 1.
  int level = 0;
  for (const TVTNode* p = Parent; p != nullptr; p = p->Parent) ++level;
  return level;
}

// The slots are filled directly, so no OnChange call results.
TVTColorsQZ::TVTColorsQZ()
    : FColors{clWindow, Darken(clWindow, 15), clHighlightText, clBlack, clBlack} {}

void TVTColorsQZ::Set(int Index, TThemeColor Value) {
  // at() throws on an index out of range; a negative index is caught as well, because the cast
  // turns it into a huge one.
  TThemeColor& slot = FColors.at(static_cast<size_t>(Index));
  if (slot == Value) return;
  slot = Value;
  if (OnChange) OnChange();
}

void TVTColorsQZ::Assign(const TVTColorsQZ& Source) {
  // Only the colours are taken over, and OnChange stays that of this object. It runs once for the
  // whole set, even when no colour differs.
  FColors = Source.FColors;
  if (OnChange) OnChange();
}

// ----- The tree --------------------------------------------------------------------------------

TQZVirtualTree::TQZVirtualTree(TNotifier* ANotifier) : FNotifier(ANotifier) {
  // The lambda holds this, so the tree must stay at its address for as long as its colours can
  // change.
  FColorsQZ.OnChange = [this] { ++RepaintCount; };
  if (FNotifier != nullptr) {
    FNotifier->RegisterNotifier(
        niThemeChanged, TNotifyEvent::Of<TQZVirtualTree, &TQZVirtualTree::OnThemeNotified>(this),
        false);
  }
}

TQZVirtualTree::~TQZVirtualTree() {
  // The event and flag match those of the registration. Without this step the notifier would keep
  // a callback into a destroyed tree.
  if (FNotifier != nullptr) {
    FNotifier->UnregisterNotifier(
        niThemeChanged, TNotifyEvent::Of<TQZVirtualTree, &TQZVirtualTree::OnThemeNotified>(this),
        false);
  }
}

void TQZVirtualTree::Loaded() { ThemeChanged(); }

int TQZVirtualTree::NodeVisIndex(TVTNode* Node) {
  // A handler decides alone. Otherwise the index counts among siblings, so it starts again at 0
  // under each parent.
  if (OnGetNodeVisIndex) return OnGetNodeVisIndex(Node);
  const auto& siblings = SiblingsOf(Node);
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == Node) return static_cast<int>(i);
  }
  return -1;
}

void TQZVirtualTree::SetDefHeaderColumns(const TDefHeaderColumn* Columns, int Count) {
  FColumns.clear();
  // No column is marked while the list is rebuilt. Afterwards the last one is, and a Count of 0
  // gives -1 again.
  AutoSizeIndex = -1;
  for (int i = 0; i < Count; ++i) {
    FColumns.push_back(
        {Columns[i].Text.empty() ? WideString() : Translate(Columns[i].Text), Columns[i].Width});
  }
  AutoSizeIndex = ColumnCount() - 1;
}

void TQZVirtualTree::DoDblClickAsync() {
  if (OnDblClickAsync) OnDblClickAsync();
}

void TQZVirtualTree::DoUnsort() {
  // A handler replaces the refresh rather than adding to it.
  if (OnUnsort) {
    OnUnsort();
  } else {
    RefreshItem();
  }
}

int TQZVirtualTree::DoGetIncSearchColumn() {
  return OnGetIncSearchColumn ? OnGetIncSearchColumn() : -1;
}

int TQZVirtualTree::CalcNodeVisIndex(TVTNode* Node) {
  QZ_CHECK(Node != nullptr);
  // In report mode the index counts all visible rows, otherwise only siblings. With an expanded
  // root A holding two leaves, followed by root B, B has index 3 in report mode and 1 outside it.
  if (!ReportMode) {
    const auto& siblings = SiblingsOf(Node);
    for (size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i].get() == Node) return static_cast<int>(i);
    }
    return -1;
  }
  const std::vector<TVTNode*> visible = VisibleNodes();
  const auto it = std::find(visible.begin(), visible.end(), Node);
  return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
}

int TQZVirtualTree::IncSearchCompare(WideStringView Typed, WideStringView CellText) {
  // An empty cell would be compared over zero characters and match anything, so it is ruled out
  // first.
  if (CellText.empty()) return 1;
  const WideString typed(Typed);
  const WideString cell(CellText);
  // Only the shorter length is compared, so typing "sta" matches a cell "start". The copies are
  // needed because the function takes bare pointers and a view need not end in a null character.
  return WideStrLIComp(typed.c_str(), cell.c_str(), std::min(typed.size(), cell.size()));
}

void TQZVirtualTree::ThemeChanged() {
  // Only the tree font comes from the theme; the colours below are derived from system colours,
  // whatever the theme says.
  const TThemeConfigFile& theme = CurrentTheme();
  FColorsQZ.Set(TVTColorsQZ::RowOdd, clWindow);
  FFocusedSelectionColor = clHighlight;
  FUnfocusedSelectionColor = Lighten(clHighlight, 96);
  FFontColor = clWindowText;
  FColorsQZ.Set(TVTColorsQZ::SelectionText, clHighlightText);
  FColorsQZ.Set(TVTColorsQZ::UnSelectionText, clBlack);
  FColorsQZ.Set(TVTColorsQZ::RowEven, Darken(clWindow, 15));
  FColorsQZ.Set(TVTColorsQZ::RowEvenText, clWindowText);
  FFontName = theme.FontsTree().Name();
  FFontSize = theme.FontsTree().Size();
  platform::TMeasureFont font;
  font.Name = FFontName;
  font.Size = FFontSize;
  // Rows are as high as the measured text plus 5 pixels: a text height of 13 gives rows of 18 and
  // a header of 17.
  FDefaultNodeHeight = PointsToPixels(platform::TextMeasurer().TextHeight(u"MW", font)) + 5;
  FHeaderHeight = FDefaultNodeHeight - 1;
  // Refreshing and the handler come after the new fonts and heights are stored, so both see the
  // new values.
  if (ReportMode) RefreshItem();
  if (OnThemeChanged) OnThemeChanged();
  ++RepaintCount;
}

std::vector<TVTNode*> TQZVirtualTree::VisibleNodes() const {
  std::vector<TVTNode*> nodes;
  Visit(FRoots, true, nodes);
  return nodes;
}

void TQZVirtualTree::Visit(const std::vector<std::unique_ptr<TVTNode>>& Nodes, bool VisibleOnly,
                           std::vector<TVTNode*>& Out) const {
  for (const auto& node : Nodes) {
    Out.push_back(node.get());
    // A node is listed before its children. With VisibleOnly a collapsed node is still listed, but
    // its subtree is passed over.
    if (!VisibleOnly || node->Expanded) Visit(node->Children, VisibleOnly, Out);
  }
}

TThemeColor TQZVirtualTree::RowColor(TVTNode* Node) {
  if (!FullRowSelect) return FColorsQZ.RowOddColor();
  // An index of -1 leaves a remainder of -1, so a node that is not found gets the odd colour.
  return NodeVisIndex(Node) % 2 == 0 ? FColorsQZ.RowEvenColor() : FColorsQZ.RowOddColor();
}

TThemeColor TQZVirtualTree::TextColor(TVTNode* Node) {
  // Selection goes before row banding, so a selected even row does not take the even-row text
  // colour.
  if (Node->Selected) {
    return HasFocus ? FColorsQZ.SelectionTextColor() : FColorsQZ.UnSelectionTextColor();
  }
  if (ReportMode && NodeVisIndex(Node) % 2 == 0) return FColorsQZ.RowEvenTextColor();
  return FFontColor;
}

TVTNode* TQZVirtualTree::AddChild(TVTNode* Parent, TCategorizedItem* Item) {
  auto node = std::make_unique<TVTNode>();
  node->Item = Item;
  node->Parent = Parent;
  auto& list = Parent != nullptr ? Parent->Children : FRoots;
  list.push_back(std::move(node));
  // Nodes live on the heap behind unique_ptr, so the returned pointer stays valid when the list
  // grows.
  return list.back().get();
}

void TQZVirtualTree::DeleteNode(TVTNode* Node) {
  if (Node == nullptr) return;
  std::vector<TVTNode*> gone;
  // Erasing the node destroys its whole subtree, collapsed parts included, so the focus is dropped
  // first if it lies anywhere inside.
  Visit(Node->Children, false, gone);
  gone.push_back(Node);
  if (std::find(gone.begin(), gone.end(), FFocused) != gone.end()) FFocused = nullptr;
  std::erase_if(SiblingsOf(Node), [Node](const auto& n) { return n.get() == Node; });
}

void TQZVirtualTree::Clear() {
  FRoots.clear();
  FFocused = nullptr;
}

std::vector<TVTNode*> TQZVirtualTree::SelectedNodes() const {
  std::vector<TVTNode*> all;
  // Collapsed branches are searched too, so a selected node hidden in one is still reported. The
  // result is in tree order, on which moving up and down relies.
  Visit(FRoots, false, all);
  std::erase_if(all, [](const TVTNode* n) { return !n->Selected; });
  return all;
}

void TQZVirtualTree::SetSelected(TVTNode* Node, bool Value) {
  if (Node == nullptr) return;
  // The old selection goes before the new node is marked, which leaves one selected node in
  // single-selection mode.
  if (Value && !MultiSelect) ClearSelection();
  Node->Selected = Value;
}

void TQZVirtualTree::ClearSelection() {
  for (TVTNode* node : SelectedNodes()) node->Selected = false;
}

void TQZVirtualTree::SetFocusedNode(TVTNode* Node) {
  FFocused = Node;
  // Runs even when the same node is focused again, so the detail and the handler are refreshed
  // each time.
  FocusChanged();
}

void TQZVirtualTree::FocusChanged() {
  UpdateDetail();
  if (OnRelativeUpdated) OnRelativeUpdated();
}

TVTNode* TQZVirtualTree::PrevVisible(TVTNode* Node) const {
  const std::vector<TVTNode*> visible = VisibleNodes();
  const auto it = std::find(visible.begin(), visible.end(), Node);
  // The previous row need not be a sibling: it can be the parent or the last visible descendant of
  // the sibling above.
  return it == visible.end() || it == visible.begin() ? nullptr : *(it - 1);
}

TVTNode* TQZVirtualTree::NextVisible(TVTNode* Node) const {
  const std::vector<TVTNode*> visible = VisibleNodes();
  const auto it = std::find(visible.begin(), visible.end(), Node);
  return it == visible.end() || it + 1 == visible.end() ? nullptr : *(it + 1);
}

void TQZVirtualTree::HeaderClick(int Column) {
  if (AutoSort) {
    // Repeated clicks on one column go from ascending to descending to unsorted, and a click on
    // another column starts at ascending.
    if (Column != FSortColumn) {
      SetSortColumn(Column, sdAscending);
    } else if (FSortDirection == sdAscending) {
      SetSortColumn(Column, sdDescending);
    } else {
      // Column -1 stands for no sorting, so the check at the end skips SortTree and the order left
      // by DoUnsort stands.
      SetSortColumn(-1, sdAscending);
      DoUnsort();
    }
  }
  if (AutoSort && FSortColumn >= 0) SortTree(FSortColumn, FSortDirection);
}

void TQZVirtualTree::SetSortColumn(int Column, TSortDirection Direction) {
  FSortColumn = Column;
  FSortDirection = Direction;
}

void TQZVirtualTree::SortTree(int Column, TSortDirection Direction) {
  std::function<void(std::vector<std::unique_ptr<TVTNode>>&)> sortLevel =
      [&](std::vector<std::unique_ptr<TVTNode>>& nodes) {
        std::vector<std::pair<WideString, std::unique_ptr<TVTNode>>> keyed;
        for (auto& node : nodes) {
          // The text is read once per node and before the node is moved away, since afterwards the
          // unique_ptr is empty.
          WideString text = GetText(node.get(), Column);
          keyed.emplace_back(std::move(text), std::move(node));
        }
        // Rows with equal text keep their order in both directions, because descending tests r > 0
        // instead of reversing the result.
        std::stable_sort(keyed.begin(), keyed.end(), [Direction](const auto& a, const auto& b) {
          const int r = WideCompareText(a.first, b.first);
          return Direction == sdAscending ? r < 0 : r > 0;
        });
        // Ownership goes back into the same vector, and each level is sorted by itself. The nodes
        // keep their addresses, so FFocused and the Parent pointers stay valid.
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = std::move(keyed[i].second);
        for (auto& node : nodes) sortLevel(node->Children);
      };
  sortLevel(FRoots);
}

TVTNode* TQZVirtualTree::IncrementalSearch(WideStringView Typed) {
  // With a handler the column is not used for comparing; 0 only gets past the check below.
  const int column = OnIncrementalSearch ? 0 : IncSearchColumn();
  if (column < 0) return nullptr;
  for (TVTNode* node : VisibleNodes()) {
    const int r = OnIncrementalSearch ? OnIncrementalSearch(node, Typed)
                                      : IncSearchCompare(Typed, GetText(node, column));
    if (r != 0) continue;
    // The search starts at the top each time and takes the first match, which becomes the whole
    // selection even with MultiSelect on.
    ClearSelection();
    SetSelected(node, true);
    SetFocusedNode(node);
    return node;
  }
  return nullptr;
}

std::vector<std::unique_ptr<TVTNode>>& TQZVirtualTree::SiblingsOf(TVTNode* Node) {
  return Node->Parent != nullptr ? Node->Parent->Children : FRoots;
}

namespace {

using TNodes = std::vector<std::unique_ptr<TVTNode>>;

size_t PositionIn(const TNodes& Nodes, const TVTNode* Node) {
  for (size_t i = 0; i < Nodes.size(); ++i) {
    if (Nodes[i].get() == Node) return i;
  }
  // The size of the list means not found.
  return Nodes.size();
}

std::unique_ptr<TVTNode> Take(TNodes& Nodes, const TVTNode* Node) {
  // Node must be in Nodes, because the position is used without a check. Erasing closes the gap
  // left by the moved pointer.
  const size_t at = PositionIn(Nodes, Node);
  std::unique_ptr<TVTNode> taken = std::move(Nodes[at]);
  Nodes.erase(Nodes.begin() + static_cast<std::ptrdiff_t>(at));
  return taken;
}

}  // namespace

bool TQZVirtualTree::MoveNodesUp() {
  // In tree order, top down: moving the upper node first leaves room for the next one.
  const std::vector<TVTNode*> selected = SelectedNodes();
  if (selected.empty()) return false;
  const auto hasPrev = [this](TVTNode* node) { return PositionIn(SiblingsOf(node), node) > 0; };
  TVTNode* first = selected.front();
  // The first selected node decides for all: with A and B selected in A, B, C, nothing moves
  // because A is already at the top.
  if (!hasPrev(first) && !(first->Parent != nullptr && hasPrev(first->Parent))) return false;
  for (TVTNode* node : selected) {
    TNodes& siblings = SiblingsOf(node);
    const size_t at = PositionIn(siblings, node);
    if (at > 0) {
      // With B and C selected in A, B, C, the first swap gives B, A, C and the second B, C, A.
      std::swap(siblings[at - 1], siblings[at]);
    } else if (node->Parent != nullptr && hasPrev(node->Parent)) {
      TNodes& parents = SiblingsOf(node->Parent);
      TVTNode* target = parents[PositionIn(parents, node->Parent) - 1].get();
      std::unique_ptr<TVTNode> moved = Take(siblings, node);
      // Parent must follow the move, because SiblingsOf finds the owning list through it.
      moved->Parent = target;
      target->Children.push_back(std::move(moved));
    }
  }
  return true;
}

bool TQZVirtualTree::MoveNodesDown() {
  const std::vector<TVTNode*> selected = SelectedNodes();
  if (selected.empty()) return false;
  const auto hasNext = [this](TVTNode* node) {
    TNodes& siblings = SiblingsOf(node);
    return PositionIn(siblings, node) + 1 < siblings.size();
  };
  TVTNode* last = selected.back();
  if (!hasNext(last) && !(last->Parent != nullptr && hasNext(last->Parent))) return false;
  // Bottom up, the mirror of moving up: with A and B selected in A, B, C, the steps give A, C, B
  // and then C, A, B. Top down, A would merely trade places with B.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    TVTNode* node = *it;
    TNodes& siblings = SiblingsOf(node);
    const size_t at = PositionIn(siblings, node);
    if (at + 1 < siblings.size()) {
      std::swap(siblings[at], siblings[at + 1]);
    } else if (node->Parent != nullptr && hasNext(node->Parent)) {
      TNodes& parents = SiblingsOf(node->Parent);
      TVTNode* target = parents[PositionIn(parents, node->Parent) + 1].get();
      std::unique_ptr<TVTNode> moved = Take(siblings, node);
      moved->Parent = target;
      // Inserted at the front. As the lower node crosses first, x and y moved ahead of z end up as
      // x, y, z.
      target->Children.insert(target->Children.begin(), std::move(moved));
    }
  }
  return true;
}

void TQZVirtualTree::DblClick() { DoDblClickAsync(); }

// Without text of its own each cell is empty, so sorting such a tree leaves the order as it is.
WideString TQZVirtualTree::GetText(TVTNode*, int) { return WideString(); }

}  // namespace qz::addin
