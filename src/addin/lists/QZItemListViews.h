// The reference list view as a view-model: a multi-column list of categorized items on the tree
// view-model, with its columns, widths, sort keys and grouping taken from a list header. It sorts
// with the sorter, groups with the grouper, and shows each group as a header row (a pseudo item
// of type itUnknown whose title is the group's and whose star is its item count) with the group's
// items below it. Sort and width changes go back to the header in its manager's memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "addin/lists/QZItemListSel.h"
#include "addin/lists/QZItemListViewsGrouper.h"
#include "addin/lists/QZItemListViewsSorter.h"
#include "addin/lists/QZLstHdrMgr.h"
#include "addin/lists/QZVirtualTrees.h"
#include "model/QZItemClasses.h"

namespace qz {
class TMetaTemplates;
}

namespace qz::addin {

class TQZFrameManager;

enum TQZLVGroupHeaderMode : uint8_t { ghmTitleValueCount, ghmTitleNum };

// How many views are catching up with a change of the list headers right now (process-wide).
struct TListHeaderCounter {
  std::atomic<int32_t> Value{0};
};
TListHeaderCounter& ListHeaderCounter();

class TQZCustomItemListView : public TQZVirtualTree {
 public:
  // A view of one item type whose default header is ADefaultListHeaderID, on the main
  // list-header manager unless one is given; registers for niListHeadersChanged (synchronous)
  // with the hub when one is given.
  TQZCustomItemListView(TQZCateItemType ADefaultItemType, WideString ADefaultListHeaderID,
                        TNotifier* ANotifier = nullptr, TQZListHeaderManager* AManager = nullptr);
  ~TQZCustomItemListView() override;

  void Loaded() override;

  // ----- the view's virtual operations -----
  virtual bool IsImageField(WideStringView AField) const;
  virtual TQZListHeader* GetDefaultListHeader() const;
  virtual void SortByColumn(int AColumn, bool ADescending);
  virtual void DoUnsortItems();
  virtual void DoSwitchItemField(const WideString& AField);
  virtual WideString DefaultListHeaderID() const { return FDefaultListHeaderID; }
  virtual WideString IncSearchField() { return u"title"; }
  virtual TQZCateItemType DefaultItemType() const { return FDefaultItemType; }
  // The text of a cell (or of its hint); any failure gives an empty text.
  virtual WideString GetCellText(TCategorizedItem* AItem, int AColumn, bool AForHint);
  // Texts of template names, terms, flags and dates; false for any other field.
  virtual bool GetSpecialCellText(TCategorizedItem* AItem, const WideString& AField,
                                  WideString& AText);
  virtual void SetItems(TCategorizedItems* Value) { FItems = Value; }
  virtual void SetListHeaderID(const WideString& Value);

  // ----- overrides of the tree -----
  void ReBuildHeaderColumns() override;
  void RefreshItem() override;
  int DoGetIncSearchColumn() override;
  void UpdateDetail() override;
  void HeaderClick(int Column) override;
  void SetSelected(TVTNode* Node, bool Value) override;
  int NodeVisIndex(TVTNode* Node) override { return CalcNodeVisIndex(Node); }
  int32_t CellImage(TVTNode* Node, int Column) override;
  WideString CellHint(TVTNode* Node, int Column) override;

  // ----- header binding -----
  // Looks the header up again by ListHeaderID and rebuilds columns and rows.
  void RefreshHeader();
  // A view that has not yet heard of a change of the list headers catches up: renderers and
  // accessors call this before they read the header.
  void CatchUpListHeader();
  TQZListHeader* ListHeader() const noexcept { return FListHeader; }
  const WideString& ListHeaderID() const noexcept { return FListHeaderID; }
  TQZListHeaderManager* ListHeaderMgr() const noexcept { return FListHeaderMgr; }
  // The header becomes the new manager's default one; nothing is rebuilt.
  void SetListHeaderMgr(TQZListHeaderManager* Value);
  // A column's width changed in the toolkit.
  void ColumnResized(int AColumn, int32_t AWidth);

  // ----- sorting and grouping -----
  void SortItems(const TQZItemSortParams& AParams);
  // Without parameters the grouping ends. Nothing happens on the shared empty header.
  void GroupBy(const TQZListGroupParams* AParams);
  bool Grouped() const noexcept { return FGrouped; }
  const WideString& GroupTitle() const noexcept { return FGroupTitle; }
  int32_t GroupCount() const { return FGroupHeaderItems.Count(); }
  int32_t GetGroupItemsCount(int32_t AGroup) const;
  TCategorizedItem* GetGroupItems(int32_t AGroup, int32_t AIndex) const;

  // ----- items, focus and selection -----
  TCategorizedItems* Items() const noexcept { return FItems; }
  TQZCateItemType ItemType() const noexcept { return FItemType; }
  TCategorizedItem* CurrItem() const;
  void SetCurrItem(TCategorizedItem* AItem);
  bool CurrItemIsGroupHeader() const;
  void FocusFirst();
  void FocusNext();
  TVTNode* GetItemNode(const TCategorizedItem* AItem) const;
  TCategorizedItem* GetNodeItem(const TVTNode* ANode) const;
  TVTNode* GetLastSelected() const;
  // Appends the selected items, header rows left out.
  void GetSelectedItems(TCategorizedItems& AList) const;
  bool ListItemAdd(TCategorizedItem* AItem);
  bool ListItemDeleteSelected(bool ADeleteItems);
  void SelectionsSave(TQZItemListSelections* ASelections = nullptr);
  void SelectionsLoad(TQZItemListSelections* ASelections = nullptr);
  TQZItemListSelections& SavedSelections() noexcept { return FSelections; }

  // Focus moves without changing the selection.
  bool LockSelection = false;
  enum TNavKey : uint8_t { nkHome, nkEnd, nkUp, nkDown, nkOther };
  // A navigation key; answers whether the view took it.
  bool KeyDown(TNavKey AKey, bool ACtrl);
  // A left press on a row (a header row selects its first child).
  void MouseDown(TVTNode* ANode, bool ACtrl);
  // A click released on a cell: on a selected row's "star" or "tag" cell the item's field is
  // switched (DoSwitchItemField).
  void CellClicked(TVTNode* ANode, int AColumn);
  // A group header row shows nothing beside its first cell.
  bool IsCellEmpty(TVTNode* ANode, int AColumn) const;

  WideString DefaultGroupTitle;
  TQZLVGroupHeaderMode GroupHeaderMode = ghmTitleValueCount;
  // The items keep their own order (a citation's references, in the order the citation gives
  // them): the header's sort keys neither reorder them nor mark a sort column; a grouping still
  // gathers them, each group in the items' order.
  bool KeepItemsOrder = false;
  std::function<void(const WideString& AField)> OnSwitchItemField;
  // The list manager whose detail manager gets the focused item; none by default.
  TQZFrameManager* DetailManager = nullptr;
  bool IsRefreshing() const noexcept { return FRefreshing; }

 protected:
  WideString GetText(TVTNode* Node, int Column) override;
  bool IsHeaderRow(const TVTNode* Node) const;

 private:
  void Rebind(const WideString& AID);
  void Rebuild();
  void OnListHeadersChanged(TNotifyParam, TNotifyParam, bool&);
  const TMetaFieldDefs& FieldDefs() const;

  TNotifier* FNotifier;
  TQZCateItemType FDefaultItemType;
  WideString FDefaultListHeaderID;
  TQZCateItemType FItemType;
  TCategorizedItems* FItems = nullptr;
  TQZListHeaderManager* FListHeaderMgr;
  TQZListHeader* FListHeader;
  WideString FListHeaderID;
  bool FGrouped = false;
  WideString FGroupTitle;
  TCategorizedItems FGroupHeaderItems{true, false};
  TQZItemListViewsSorter FSorter;
  TQZItemListViewsGrouper FGrouper;
  TMetaTemplates* FTemplates;
  TQZItemListSelections FSelections;
  bool FRefreshing = false;
};

class TQZReferenceListView : public TQZCustomItemListView {
 public:
  explicit TQZReferenceListView(TNotifier* ANotifier = nullptr,
                                TQZListHeaderManager* AManager = nullptr);

  // The sort column's field when the default template has it and it is a text field; else
  // "title".
  WideString IncSearchField() override;
  TReference* CurrRef() const { return dynamic_cast<TReference*>(CurrItem()); }
  // The column titles, then each selected item row's cells, TAB between cells and CR LF after
  // every line, put on the clipboard and answered; an empty text without a selection.
  WideString CopyTabulated();
};

}  // namespace qz::addin
