// The add-in's tree-list control as a view-model: nodes that each hold one item pointer, header
// columns, selection and focus, alternating row colours with their own text colours, fonts and
// colours from the current theme (applied again on niThemeChanged), the header-click sort cycle,
// incremental search over one column and moving the selected nodes. Renderers read it through
// ITreeListView (columns, rows, cells, images, selection, colours); painting, header skins,
// timers and posted messages are the toolkit's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "addin/QZNotifier.h"
#include "addin/lists/QZThemeClasses.h"
#include "base/QZXBase.h"

namespace qz {
class TCategorizedItem;
}

namespace qz::addin {

// A row of the tree: the item it shows (not owned), its children and its state.
struct TVTNode {
  TCategorizedItem* Item = nullptr;
  TVTNode* Parent = nullptr;  // nullptr for a root node
  std::vector<std::unique_ptr<TVTNode>> Children;
  bool Selected = false;
  bool Expanded = true;

  // 0 for a root node.
  int Level() const;
};

// The five colours of a tree, addressed by index.
class TVTColorsQZ {
 public:
  enum : int { RowOdd, RowEven, SelectionText, UnSelectionText, RowEvenText, Count };
  TVTColorsQZ();

  TThemeColor Get(int Index) const { return FColors.at(static_cast<size_t>(Index)); }
  // A different value repaints the tree.
  void Set(int Index, TThemeColor Value);
  void Assign(const TVTColorsQZ& Source);

  TThemeColor RowOddColor() const { return Get(RowOdd); }
  TThemeColor RowEvenColor() const { return Get(RowEven); }
  TThemeColor SelectionTextColor() const { return Get(SelectionText); }
  TThemeColor UnSelectionTextColor() const { return Get(UnSelectionText); }
  TThemeColor RowEvenTextColor() const { return Get(RowEvenText); }

  std::function<void()> OnChange;

 private:
  std::array<TThemeColor, Count> FColors;
};

struct TDefHeaderColumn {
  int32_t Width = 0;
  WideString Text;
};

struct TVTColumn {
  WideString Text;
  int32_t Width = 0;
};

enum TSortDirection : uint8_t { sdAscending, sdDescending };

// What every renderer reads.
class ITreeListView {
 public:
  virtual ~ITreeListView() = default;
  virtual int ColumnCount() const = 0;
  virtual const TVTColumn& Column(int Index) const = 0;
  // The rows as shown, top down (children of collapsed rows left out).
  virtual std::vector<TVTNode*> VisibleNodes() const = 0;
  virtual WideString CellText(TVTNode* Node, int Column) = 0;
  virtual WideString CellHint(TVTNode* Node, int Column) = 0;
  // -1 for no image.
  virtual int32_t CellImage(TVTNode* Node, int Column) = 0;
  virtual TVTNode* FocusedNode() const = 0;
  // Background and text colour of a row.
  virtual TThemeColor RowColor(TVTNode* Node) = 0;
  virtual TThemeColor TextColor(TVTNode* Node) = 0;
};

class TQZVirtualTree : public ITreeListView {
 public:
  // Registers ThemeChanged with the hub for niThemeChanged (queued) when one is given.
  explicit TQZVirtualTree(TNotifier* ANotifier = nullptr);
  ~TQZVirtualTree() override;
  TQZVirtualTree(const TQZVirtualTree&) = delete;
  TQZVirtualTree& operator=(const TQZVirtualTree&) = delete;

  // The loading steps after the owner set the control up: the theme.
  virtual void Loaded();

  // ----- the virtual operations, in order -----
  virtual int IncSearchColumn() { return DoGetIncSearchColumn(); }
  virtual int NodeVisIndex(TVTNode* Node);
  // Replaces the columns by these (texts translated), the last one taking the spare width.
  virtual void SetDefHeaderColumns(const TDefHeaderColumn* Columns, int Count);
  virtual void DoDblClickAsync();
  virtual void UpdateDetail() {}
  virtual void DoUnsort();
  virtual int DoGetIncSearchColumn();
  virtual int CalcNodeVisIndex(TVTNode* Node);
  // 0 when the typed text matches the start of the cell text (a to z without case); an empty
  // cell never matches.
  virtual int IncSearchCompare(WideStringView Typed, WideStringView CellText);
  virtual void ReBuildHeaderColumns() {}
  virtual void RefreshItem() {}
  virtual void ThemeChanged();

  // ----- what renderers read -----
  int ColumnCount() const override { return static_cast<int>(FColumns.size()); }
  const TVTColumn& Column(int Index) const override {
    return FColumns.at(static_cast<size_t>(Index));
  }
  std::vector<TVTNode*> VisibleNodes() const override;
  WideString CellText(TVTNode* Node, int Column) override { return GetText(Node, Column); }
  WideString CellHint(TVTNode* Node, int Column) override { return GetText(Node, Column); }
  int32_t CellImage(TVTNode*, int) override { return -1; }
  TVTNode* FocusedNode() const override { return FFocused; }
  TThemeColor RowColor(TVTNode* Node) override;
  TThemeColor TextColor(TVTNode* Node) override;

  // ----- nodes, selection, focus -----
  TVTNode* AddChild(TVTNode* Parent, TCategorizedItem* Item);
  void DeleteNode(TVTNode* Node);
  void Clear();
  const std::vector<std::unique_ptr<TVTNode>>& RootNodes() const noexcept { return FRoots; }
  int RootNodeCount() const noexcept { return static_cast<int>(FRoots.size()); }
  // Selected nodes in tree order.
  std::vector<TVTNode*> SelectedNodes() const;
  int SelectedCount() const { return static_cast<int>(SelectedNodes().size()); }
  virtual void SetSelected(TVTNode* Node, bool Value);
  void ClearSelection();
  void SetFocusedNode(TVTNode* Node);
  // The visible row before and after a node; nullptr at the ends.
  TVTNode* PrevVisible(TVTNode* Node) const;
  TVTNode* NextVisible(TVTNode* Node) const;
  bool HasFocus = true;

  // ----- header -----
  // A left click on a column header: with automatic sorting another column sorts ascending,
  // the ascending sort column descending, the descending one is unsorted (DoUnsort).
  virtual void HeaderClick(int Column);
  int SortColumn() const noexcept { return FSortColumn; }
  TSortDirection SortDirection() const noexcept { return FSortDirection; }
  void SetSortColumn(int Column, TSortDirection Direction);
  // Sorts the children of every node by the cells of a column, without regard to case.
  void SortTree(int Column, TSortDirection Direction);
  int AutoSizeIndex = -1;

  // ----- searching and moving -----
  // Focuses and selects the first visible row whose search-column cell matches the typed text;
  // nullptr (and nothing changes) when none does.
  TVTNode* IncrementalSearch(WideStringView Typed);
  bool MoveNodesUp();
  bool MoveNodesDown();
  // The double click: the toolkit's handling, then OnDblClickAsync.
  void DblClick();

  // ----- look -----
  TVTColorsQZ& ColorsQZ() noexcept { return FColorsQZ; }
  const WideString& FontName() const noexcept { return FFontName; }
  int32_t FontSize() const noexcept { return FFontSize; }
  TThemeColor FontColor() const noexcept { return FFontColor; }
  int32_t DefaultNodeHeight() const noexcept { return FDefaultNodeHeight; }
  int32_t HeaderHeight() const noexcept { return FHeaderHeight; }
  TThemeColor FocusedSelectionColor() const noexcept { return FFocusedSelectionColor; }
  TThemeColor UnfocusedSelectionColor() const noexcept { return FUnfocusedSelectionColor; }
  int RepaintCount = 0;

  // Options.
  bool FullRowSelect = true;
  bool ReportMode = false;
  bool AutoSort = false;
  bool MultiSelect = true;

  // Events.
  std::function<void()> OnDblClickAsync;
  std::function<int()> OnGetIncSearchColumn;
  std::function<int(TVTNode*)> OnGetNodeVisIndex;
  std::function<void()> OnRelativeUpdated;
  std::function<void()> OnThemeChanged;
  std::function<void()> OnUnsort;
  // Decides incremental search when set: 0 for a match.
  std::function<int(TVTNode*, WideStringView)> OnIncrementalSearch;

 protected:
  // The text the cell shows; empty here.
  virtual WideString GetText(TVTNode* Node, int Column);
  // After the focus moved: UpdateDetail, then OnRelativeUpdated.
  void FocusChanged();
  std::vector<TVTColumn> FColumns;
  TVTNode* FFocused = nullptr;
  int FFocusedColumn = 0;

 private:
  void OnThemeNotified(TNotifyParam, TNotifyParam, bool&) { ThemeChanged(); }
  std::vector<std::unique_ptr<TVTNode>>& SiblingsOf(TVTNode* Node);
  void Visit(const std::vector<std::unique_ptr<TVTNode>>& Nodes, bool VisibleOnly,
             std::vector<TVTNode*>& Out) const;

  TNotifier* FNotifier;
  std::vector<std::unique_ptr<TVTNode>> FRoots;
  TVTColorsQZ FColorsQZ;
  WideString FFontName = u"Verdana";
  int32_t FFontSize = 8;
  TThemeColor FFontColor = clWindowText;
  int32_t FDefaultNodeHeight = 18;
  int32_t FHeaderHeight = 17;
  TThemeColor FFocusedSelectionColor = clHighlight;
  TThemeColor FUnfocusedSelectionColor = clHighlight;
  int FSortColumn = -1;
  TSortDirection FSortDirection = sdAscending;
};

}  // namespace qz::addin
