/*
 * Fills the tree with rows for a list of items, in the columns, sort order and grouping of the
 * bound list header. Sorting and grouping calls write their keys into that header and end in
 * RefreshItem, which saves the selection by item ID, replaces the nodes and restores the selection
 * on the new ones. A changed header comes in through Rebind, which switches the sorter, then
 * rebuilds the columns and last the rows. Cell texts and images are worked out on request from the
 * item and the column's field. The item list may be null, and the view then has no rows.
 */
#include "addin/lists/QZItemListViews.h"

#include <algorithm>

#include "addin/lists/QZFrameMgr.h"
#include "base/QZProcessObject.h"
#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "foundation/app/QZLangUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "model/QZMetaData.h"
#include "model/QZTermLists.h"

namespace qz::addin {

namespace {

constinit TProcessObject<TListHeaderCounter> gListHeaderCounter;

// The single column a view shows without a header of its own.
const TDefHeaderColumn kDefaultColumn{191, u" "};

// Term-list flags by bit value: the term's image by value (2), the template's image (8).
constexpr uint32_t TermImagesByValue = 2;
constexpr uint32_t TermTemplateImage = 8;

// The set holds flags by ordinal while the constants are bit values, so the loop looks for the
// flag whose shifted bit equals Bit: 8 is 1u << 3 and so stands for the flag with ordinal 3. A bit
// that matches none of the listed flags answers false.
bool HasTermFlag(const TQZTermList& List, uint32_t Bit) {
  for (const TQZTermListFlag flag :
       {tlfCanClear, tlfSimpleList, tlfMultiParts, tlfNeedLocalize, tlfSuggestionList}) {
    if ((1u << flag) == Bit) return List.Flags().Contains(flag);
  }
  return false;
}

}  // namespace

TListHeaderCounter& ListHeaderCounter() { return gListHeaderCounter.Get(); }

// ----- Creation and header binding -------------------------------------------------------------

TQZCustomItemListView::TQZCustomItemListView(TQZCateItemType ADefaultItemType,
                                             WideString ADefaultListHeaderID, TNotifier* ANotifier,
                                             TQZListHeaderManager* AManager)
    : TQZVirtualTree(ANotifier),
      FNotifier(ANotifier),
      FDefaultItemType(ADefaultItemType),
      FDefaultListHeaderID(std::move(ADefaultListHeaderID)),
      FItemType(ADefaultItemType),
      FListHeaderMgr(AManager != nullptr ? AManager : &GetListHeaderManager()),
      FListHeader(FListHeaderMgr->GetHeaders(FDefaultListHeaderID)),
      FListHeaderID(FDefaultListHeaderID),
      FSorter(FListHeader),
      FTemplates(GetItemMetaDataManager()->GetTemplates(FItemType)) {
  ReportMode = true;
  FullRowSelect = true;
  MultiSelect = true;
  AutoSort = false;
  if (FNotifier != nullptr) {
    FNotifier->RegisterNotifier(
        niListHeadersChanged,
        TNotifyEvent::Of<TQZCustomItemListView, &TQZCustomItemListView::OnListHeadersChanged>(this),
        true);
  }
}

// The registered event is bound to the raw this pointer, so it has to be withdrawn before the view
// goes, with the same handler and flag as at registration.
TQZCustomItemListView::~TQZCustomItemListView() {
  if (FNotifier != nullptr) {
    FNotifier->UnregisterNotifier(
        niListHeadersChanged,
        TNotifyEvent::Of<TQZCustomItemListView, &TQZCustomItemListView::OnListHeadersChanged>(this),
        true);
  }
}

void TQZCustomItemListView::Loaded() {
  ReBuildHeaderColumns();
  TQZVirtualTree::Loaded();
}

bool TQZCustomItemListView::IsImageField(WideStringView AField) const {
  return AField == u"template" || AField == u"rel_flags" || AField == u"tag";
}

TQZListHeader* TQZCustomItemListView::GetDefaultListHeader() const {
  return FListHeaderMgr->GetHeaders(DefaultListHeaderID());
}

// An empty value selects the default header. When the ID stays the same the columns are left alone
// and just the rows are rebuilt.
void TQZCustomItemListView::SetListHeaderID(const WideString& Value) {
  const WideString id = Value.empty() ? DefaultListHeaderID() : Value;
  if (id != FListHeaderID) {
    Rebind(id);
  } else {
    RefreshItem();
  }
}

void TQZCustomItemListView::Rebind(const WideString& AID) {
  // The requested ID is kept even when the default header steps in below, so a later RefreshHeader
  // finds the wanted header once the manager has it.
  FListHeaderID = AID;
  FListHeader = FListHeaderMgr->GetHeaders(AID);
  // A header of fewer than two columns (an unknown ID gives the empty one) is no list.
  if (FListHeader->Count() < 2) FListHeader = GetDefaultListHeader();
  // The sorter holds its own header pointer, which must be switched before RefreshItem sorts with
  // it.
  FSorter.SetListHeader(FListHeader);
  ReBuildHeaderColumns();
  // The new header may have fewer columns: a focus on column 5 goes to column 0 when just 4
  // remain.
  if (FFocusedColumn >= ColumnCount()) FFocusedColumn = 0;
  RefreshItem();
}

void TQZCustomItemListView::RefreshHeader() { Rebind(FListHeaderID); }

// FListHeaderID keeps its value, so the next RefreshHeader looks that ID up in the new manager and
// can leave the default header again.
void TQZCustomItemListView::SetListHeaderMgr(TQZListHeaderManager* Value) {
  FListHeaderMgr = Value != nullptr ? Value : &GetListHeaderManager();
  FListHeader = GetDefaultListHeader();
  FSorter.SetListHeader(FListHeader);
}

void TQZCustomItemListView::CatchUpListHeader() {
  // A count above 0 means some view is inside OnListHeadersChanged. If view A is there and view B
  // is drawn meanwhile, B still holds the header pointer from before the change and looks it up
  // again here. The flag keeps further calls from repeating that until B's own notification has
  // run, which refreshes once more and resets it.
  if (ListHeaderCounter().Value.load() > 0 && !FRefreshing) {
    FRefreshing = true;  // stays set until the view's own notification arrives
    RefreshHeader();
  }
}

void TQZCustomItemListView::OnListHeadersChanged(TNotifyParam, TNotifyParam, bool&) {
  std::atomic<int32_t>& counter = ListHeaderCounter().Value;
  ++counter;
  FRefreshing = true;
  // The guard also runs when RefreshHeader throws; otherwise the counter would stay above 0 and
  // other views would go on catching up with a change that is over.
  const TScopeGuard done([this, &counter] {
    FRefreshing = false;
    --counter;
  });
  RefreshHeader();
}

void TQZCustomItemListView::ReBuildHeaderColumns() {
  if (FListHeader->Count() == 0) {
    // This column is a placeholder: with a header count of 0, GetCellText gives an empty text and
    // CellImage gives -1.
    SetDefHeaderColumns(&kDefaultColumn, 1);
    return;
  }
  FColumns.clear();
  AutoSizeIndex = -1;
  for (int32_t i = 0; i < FListHeader->Count(); ++i) {
    const TQZListColumn* column = FListHeader->GetColumns(i);
    FColumns.push_back(
        {column->Title().empty() ? WideString() : TranslateFieldText(column->Title()),
         column->Width()});
  }
}

void TQZCustomItemListView::ColumnResized(int AColumn, int32_t AWidth) {
  if (FItems == nullptr || AColumn < 0 || AColumn >= FListHeader->Count()) return;
  TQZListColumn* column = FListHeader->GetColumns(AColumn);
  if (AColumn < ColumnCount()) FColumns[AColumn].Width = AWidth;
  // The view's column takes the width first. A width the header already has stops here, so the
  // manager hears of real changes alone.
  if (column->Width() == AWidth) return;
  column->SetWidth(AWidth);
  FListHeaderMgr->Changed();
}

// ----- Rows ------------------------------------------------------------------------------------

const TMetaFieldDefs& TQZCustomItemListView::FieldDefs() const {
  return *GetItemMetaDataManager()->GetFieldDefs(FItemType);
}

// Nodes don't survive Rebuild, so the selection travels as item IDs. Selections filled beforehand
// through SavedSelections are not overwritten but applied. A new view holds focus values 0 and 0,
// which don't count as empty: its first refresh saves nothing, and SelectionsLoad falls back to
// the item at index 0 unless an item with ID 0 exists.
void TQZCustomItemListView::RefreshItem() {
  if (FSelections.IsEmpty()) SelectionsSave(&FSelections);
  Rebuild();
  SelectionsLoad(&FSelections);
}

void TQZCustomItemListView::Rebuild() {
  // The shared empty header, which every view without a header of its own falls back on, is
  // never written: a key set there would reach all of them.
  TQZItemSortParams unshared;
  if (FListHeader == EmptyListHeader()) unshared.Assign(FListHeader->SortParams());
  // This is a reference, so on a header of the view's own the group key set or cleared below stays
  // in that header. Index 0 is the group key, index 1 the column key.
  TQZItemSortParams& sort = FListHeader == EmptyListHeader() ? unshared : FListHeader->SortParams();
  SetSortColumn(-1, sdAscending);
  if (!KeepItemsOrder && !sort.Fld[1].empty()) {
    // For a column with several fields SortByColumn stores the column's title with type ftUnknown,
    // so such a key is looked up by title and not by field.
    const int32_t column = sort.Typ[1] == ftUnknown
                               ? FListHeader->IndexOfMultiFieldTitle(sort.Fld[1])
                               : FListHeader->IndexOfField(sort.Fld[1]);
    if (column >= 0) SetSortColumn(column, sort.Dsc[1] ? sdDescending : sdAscending);
  }

  const TQZListGroupParams& group = FListHeader->GroupParams();
  if (!group.Field().empty()) {
    TQZGroupResults empty;
    TQZGroupResults* results = &empty;
    if (FItems != nullptr && FItems->Count() > 0) {
      const WideString& field = group.Field();
      // The group field is resolved in three steps: a defined field gives its translated template
      // title and its type, the title of a multi-field column stands for itself with ftUnknown,
      // and anything else is grouped as a string under DefaultGroupTitle.
      const TMetaFieldDef* def = FieldDefs().GetFields(field);
      TFieldType type = ftString;
      if (!def->IsNull()) {
        FGroupTitle = Translate(FTemplates->GetTemplates(u"")->GetFields(field)->Title());
        type = def->FieldType();
      } else if (FListHeader->IndexOfMultiFieldTitle(field) >= 0) {
        FGroupTitle = field;
        type = ftUnknown;
      } else {
        FGroupTitle = DefaultGroupTitle;
      }
      // The group key goes in front of the column key. Grouping by "year" in a list sorted by
      // "title" gives the keys year, then title, so the groups come in ascending order and the
      // items inside each follow the title.
      sort.Fld[0] = field;
      sort.Typ[0] = type;
      sort.Dsc[0] = false;
      if (KeepItemsOrder) {
        // The grouping key alone; the merge sort is stable, so each group keeps the items'
        // order.
        TQZItemSortParams byGroup;
        byGroup.Fld[0] = field;
        byGroup.Typ[0] = type;
        FSorter.Sort(byGroup, *FItems, true);
      } else {
        FSorter.Sort(sort, *FItems, true);
      }
      // The grouper works on the values the sorter has just computed, so the sort has to run
      // before it.
      results = &FGrouper.GroupBy(group, FSorter.Values(), FSorter.Params().Typ[0]);
    }
    Clear();
    FGroupHeaderItems.Clear();
    for (int32_t g = 0; g < results->GroupCount(); ++g) {
      const TQZGroupItems& items = results->GetGroups(g);
      auto pseudo = MakeItem<TCategorizedItem>(itUnknown);
      pseudo->SetTitle(results->GetGroupTitles(g));
      pseudo->SetStar(static_cast<int32_t>(items.size()));
      TVTNode* node = AddChild(nullptr, FGroupHeaderItems.AddItem(pseudo));
      for (TCategorizedItem* item : items) AddChild(node, item);
    }
    FGrouped = true;
    // Focus the first item of the first group that has one.
    for (const auto& root : RootNodes()) {
      if (!root->Children.empty()) {
        // The field is set directly, without SetFocusedNode; SelectionsLoad settles the final
        // focus after the rebuild.
        FFocused = root->Children.front().get();
        break;
      }
    }
    return;
  }

  // The key may be left from a grouping that has ended, and it would still order the rows ahead of
  // the clicked column.
  sort.Fld[0].clear();
  FGrouped = false;
  FGroupHeaderItems.Clear();
  // The rows below follow the order of FItems, so the sort has to come first.
  if (FItems != nullptr && !KeepItemsOrder) FSorter.Sort(sort, *FItems, false);
  Clear();
  if (FItems != nullptr) {
    for (TCategorizedItem* item : *FItems) AddChild(nullptr, item);
  }
  // Without rows there is no item to focus, so the detail view is updated from here.
  if (RootNodeCount() == 0) UpdateDetail();
}

bool TQZCustomItemListView::IsHeaderRow(const TVTNode* Node) const {
  // The type itUnknown is the sole mark of a group's pseudo item, so no real item in the list may
  // carry it.
  return Node != nullptr && Node->Item != nullptr && Node->Item->ItemType() == itUnknown;
}

int32_t TQZCustomItemListView::GetGroupItemsCount(int32_t AGroup) const {
  // Root nodes are groups just while the view is grouped; otherwise they are the items themselves
  // and a group index means nothing.
  if (!FGrouped || AGroup < 0 || AGroup >= RootNodeCount()) return 0;
  return static_cast<int32_t>(RootNodes()[AGroup]->Children.size());
}

TCategorizedItem* TQZCustomItemListView::GetGroupItems(int32_t AGroup, int32_t AIndex) const {
  // A bad group index has a count of 0, so this one test also guards the access to RootNodes
  // below.
  if (AIndex < 0 || AIndex >= GetGroupItemsCount(AGroup)) return nullptr;
  return RootNodes()[AGroup]->Children[AIndex]->Item;
}

// ----- Cells -----------------------------------------------------------------------------------

WideString TQZCustomItemListView::GetText(TVTNode* Node, int Column) {
  return Node != nullptr ? GetCellText(Node->Item, Column, false) : WideString();
}

WideString TQZCustomItemListView::CellHint(TVTNode* Node, int Column) {
  return Node != nullptr ? GetCellText(Node->Item, Column, true) : WideString();
}

WideString TQZCustomItemListView::GetCellText(TCategorizedItem* AItem, int AColumn, bool AForHint) {
  try {
    if (AItem == nullptr || FListHeader->Count() == 0) return WideString();
    if (AItem->ItemType() == itUnknown) {
      if (AColumn != 0) return WideString();
      if (GroupHeaderMode == ghmTitleNum) {
        // The pseudo items are stored in group order, so the second group has index 1 and reads,
        // with the group title Author, "Author 2".
        return Format(u"%s %d", {FGroupTitle, FGroupHeaderItems.IndexOf(AItem) + 1});
      }
      // With the group title Year, a group titled 2001 and three items, the untranslated pattern
      // gives: Year: "2001" (3 Items).
      return Format(Translate(u"%s: \"%s\" (%d Items)"),
                    {FGroupTitle, AItem->Title(), AItem->Star()});
    }
    // The field depends on the item's template, so one column can show different fields in rows of
    // different templates.
    const WideString field = FListHeader->GetColumns(AColumn)->Field(AItem->MetaTemplateName());
    // The two fields are opposites: "rel_flags" has a text in the hint and none in the cell,
    // "star" a text in the cell and none in the hint.
    if (!AForHint && field == u"rel_flags") return WideString();
    if (AForHint && field == u"star") return WideString();
    WideString text;
    if (GetSpecialCellText(AItem, field, text)) return text;
    return AItem->GetValues(field);
  } catch (const Exception&) {
    return WideString();
  }
}

bool TQZCustomItemListView::GetSpecialCellText(TCategorizedItem* AItem, const WideString& AField,
                                               WideString& AText) {
  if (AField == u"template") {
    AText = TranslateFieldText(AItem->GetValues(AField));
    return true;
  }
  if (AField == u"star" || AField == u"tag") {
    // The stored value is the index into the field's term list; text that is no number counts as
    // 0.
    const int32_t value = StrToIntDef(AItem->GetValues(AField), 0);
    AText = GetTermListManager().GetTermLists(FItemType, AField)->GetItems(value);
    return true;
  }
  const TMetaFieldDef* def = FieldDefs().GetFields(AField);
  // An undefined field answers false, and GetCellText then shows the raw value.
  if (def->IsNull()) return false;
  switch (def->FieldType()) {
    case ftFlags:
      AText = def->FlagsAdapter()->GetText(StrToIntDef(AItem->GetValues(AField), 0));
      return true;
    case ftDate:
      AText = DateToLongStr(StrToDateDef(AItem->GetValues(AField), 0));
      return true;
    case ftDateTime:
      AText = DateTimeToLongStr(StrToDateTimeDef(AItem->GetValues(AField), 0));
      return true;
    default:
      return false;
  }
}

int32_t TQZCustomItemListView::CellImage(TVTNode* Node, int Column) {
  if (Node == nullptr || Node->Item == nullptr || IsHeaderRow(Node) || FListHeader->Count() == 0) {
    return -1;
  }
  TCategorizedItem& item = *Node->Item;
  const WideString field = FListHeader->GetColumns(Column)->Field(item.MetaTemplateName());
  const TMetaFieldDef* def = FieldDefs().GetFields(field);
  if (def->IsNull() || def->ImageList() == nullptr) return -1;
  const int32_t value = StrToIntDef(item.GetValues(field), 0);
  // Flag fields get their image from the flags adapter and need no term list.
  if (def->FieldType() == ftFlags) return def->FlagsAdapter()->GetFlags(value);
  const TQZTermListPtr terms = GetTermListManager().GetTermLists(FItemType, field);
  if (!terms || terms == GetNullTermList()) return -1;
  // The template image is tested first, so a list with both flags shows that one and ignores the
  // value.
  if (HasTermFlag(*terms, TermTemplateImage)) return item.MetaTemplate()->ImageIndex();
  if (HasTermFlag(*terms, TermImagesByValue)) {
    // Any value other than 0 shows image 1: a star value of 4 looks the same as 1, and 0 shows
    // image 0.
    if (field == u"star") return value != 0 ? 1 : 0;
    return terms->GetImages(value);
  }
  return -1;
}

bool TQZCustomItemListView::IsCellEmpty(TVTNode* ANode, int AColumn) const {
  return FGrouped && IsHeaderRow(ANode) && AColumn > 0;
}

// ----- Header clicks, sorting and grouping -----------------------------------------------------

void TQZCustomItemListView::HeaderClick(int Column) {
  if (Column < 0 || Column >= FListHeader->Count()) return;
  const TMetaFieldDef* def = FieldDefs().GetFields(FListHeader->GetColumns(Column)->DefaultField());
  const bool numeric =
      !def->IsNull() && (def->FieldType() == ftInteger || def->FieldType() == ftFlags);
  const TSortDirection initial = numeric ? sdDescending : sdAscending;
  const TSortDirection other = numeric ? sdAscending : sdDescending;
  FListHeader->SortParams().Clear(false);
  if (Column != SortColumn()) {
    SetSortColumn(Column, initial);
  } else if (SortDirection() == initial) {
    SetSortColumn(Column, other);
  } else {
    SetSortColumn(-1, sdAscending);
    DoUnsort();
  }
  if (SortColumn() < 0) {
    // Bringing the items back into their unsorted order is left to the OnUnsort handler; without
    // one DoUnsortItems does nothing.
    DoUnsortItems();
  } else {
    SortByColumn(SortColumn(), SortDirection() == sdDescending);
  }
  // The keys were changed in place inside the header, so the manager has to be told.
  FListHeaderMgr->Changed();
}

void TQZCustomItemListView::SortByColumn(int AColumn, bool ADescending) {
  const TQZListColumn* column = FListHeader->GetColumns(AColumn);
  TQZItemSortParams& sort = FListHeader->SortParams();
  // A multi-field column has no single field to sort by, so its title serves as the key; ftUnknown
  // tells Rebuild to read it that way.
  if (column->HasMultiField()) {
    sort.Fld[1] = column->Title();
    sort.Typ[1] = ftUnknown;
  } else {
    sort.Fld[1] = column->DefaultField();
    const TMetaFieldDef* def = FieldDefs().GetFields(sort.Fld[1]);
    sort.Typ[1] = def->IsNull() ? ftUnknown : def->FieldType();
  }
  sort.Dsc[1] = ADescending;
  RefreshItem();
}

void TQZCustomItemListView::DoUnsortItems() {
  if (OnUnsort) OnUnsort();
}

void TQZCustomItemListView::DoSwitchItemField(const WideString& AField) {
  if (OnSwitchItemField) OnSwitchItemField(AField);
}

void TQZCustomItemListView::SortItems(const TQZItemSortParams& AParams) {
  if (FItems == nullptr || FListHeader == EmptyListHeader()) return;
  // Callers may pass the header's own parameters after editing them in place, and then there is
  // nothing to copy.
  if (&AParams != &FListHeader->SortParams()) FListHeader->SortParams().Assign(AParams);
  // An empty group field is what makes Rebuild take the flat path, so sorting this way also ends a
  // grouping.
  FListHeader->GroupParams().SetField(WideString());
  RefreshItem();
}

void TQZCustomItemListView::GroupBy(const TQZListGroupParams* AParams) {
  if (FListHeader == EmptyListHeader()) return;
  if (AParams == nullptr) {
    FListHeader->GroupParams().SetField(WideString());
  } else if (AParams != &FListHeader->GroupParams()) {
    FListHeader->GroupParams().Assign(*AParams);
  }
  RefreshItem();
}

int TQZCustomItemListView::DoGetIncSearchColumn() {
  if (OnGetIncSearchColumn) return OnGetIncSearchColumn();
  return FListHeader->IndexOfField(IncSearchField());
}

// ----- Focus and selection ---------------------------------------------------------------------

void TQZCustomItemListView::UpdateDetail() {
  // Nothing is sent on while the headers are being refreshed, since the focus moves during the
  // rebuild.
  if (FRefreshing || DetailManager == nullptr) return;
  auto* lists = dynamic_cast<TQZListManager*>(DetailManager);
  // A list manager is not the target itself but leads to its detail manager; another frame manager
  // gets the item directly.
  TQZFrameManager* details = lists != nullptr ? lists->DetailManager() : DetailManager;
  if (details == nullptr) return;
  if (TCategorizedItem* item = CurrItem(); item != nullptr) {
    details->UpdateItem(&item->ClassInfo(), item);
  } else {
    // Without an item the class info still tells the detail manager which kind of item is missing.
    details->UpdateItem(
        FItemType == itNote ? &TNote::StaticClassInfo() : &TReference::StaticClassInfo(), nullptr);
  }
}

void TQZCustomItemListView::SetSelected(TVTNode* Node, bool Value) {
  // Just selecting is redirected; clearing a header row goes through as it is. A collapsed or
  // childless group has no visible child, so null is passed on.
  if (Value && FGrouped && IsHeaderRow(Node)) {
    // A header row is never selected: its first visible child is.
    Node = Node->Expanded && !Node->Children.empty() ? Node->Children.front().get() : nullptr;
  }
  TQZVirtualTree::SetSelected(Node, Value);
}

TCategorizedItem* TQZCustomItemListView::CurrItem() const {
  // In a grouped view this can be a group's pseudo item; CurrItemIsGroupHeader tells the two
  // apart.
  return FFocused != nullptr ? FFocused->Item : nullptr;
}

// An item without a visible row, such as one in a collapsed group, is treated like null: the focus
// goes to the first visible row, or to that row's first child when it has children. Under
// LockSelection the focus moves and the selection stays.
void TQZCustomItemListView::SetCurrItem(TCategorizedItem* AItem) {
  if (!LockSelection) ClearSelection();
  TVTNode* node = AItem != nullptr ? GetItemNode(AItem) : nullptr;
  if (node == nullptr) {
    const std::vector<TVTNode*> visible = VisibleNodes();
    node = visible.empty() ? nullptr : visible.front();
    if (node != nullptr && !node->Children.empty()) node = node->Children.front().get();
  }
  SetFocusedNode(node);
  if (node != nullptr && !LockSelection) SetSelected(node, true);
}

bool TQZCustomItemListView::CurrItemIsGroupHeader() const {
  return FGrouped && IsHeaderRow(FFocused);
}

// In a grouped view the first row is a header row and gets the focus itself, whereas SetCurrItem
// goes on to its first child.
void TQZCustomItemListView::FocusFirst() {
  const std::vector<TVTNode*> visible = VisibleNodes();
  TVTNode* node = visible.empty() ? nullptr : visible.front();
  SetFocusedNode(node != nullptr && node->Item != nullptr ? node : nullptr);
}

// The move stays among the siblings: on the last item of a group or of a flat list the focus does
// not change.
void TQZCustomItemListView::FocusNext() {
  if (FFocused == nullptr) return;
  const auto& siblings = FFocused->Parent != nullptr ? FFocused->Parent->Children : RootNodes();
  for (size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (siblings[i].get() == FFocused) return SetFocusedNode(siblings[i + 1].get());
  }
}

// The search runs through the visible rows one by one, so null can also mean that the item's group
// is collapsed.
TVTNode* TQZCustomItemListView::GetItemNode(const TCategorizedItem* AItem) const {
  for (TVTNode* node : VisibleNodes()) {
    if (node->Item == AItem) return node;
  }
  return nullptr;
}

TCategorizedItem* TQZCustomItemListView::GetNodeItem(const TVTNode* ANode) const {
  return ANode != nullptr ? ANode->Item : nullptr;
}

TVTNode* TQZCustomItemListView::GetLastSelected() const {
  TVTNode* last = nullptr;
  for (TVTNode* node : VisibleNodes()) {
    if (node->Selected) last = node;
  }
  return last;
}

void TQZCustomItemListView::GetSelectedItems(TCategorizedItems& AList) const {
  for (TVTNode* node : SelectedNodes()) {
    if (node->Item != nullptr && !IsHeaderRow(node)) {
      AList.AddItem(TItemPtr<TCategorizedItem>(node->Item));
    }
  }
}

bool TQZCustomItemListView::ListItemAdd(TCategorizedItem* AItem) {
  if (FItems == nullptr || AItem == nullptr) return false;
  ClearSelection();
  FItems->AddItem(TItemPtr<TCategorizedItem>(AItem));
  // The row goes to the end of the root level; the sort order takes effect with the next rebuild.
  TVTNode* node = AddChild(nullptr, AItem);
  SetFocusedNode(node);
  SetSelected(node, true);
  return true;
}

bool TQZCustomItemListView::ListItemDeleteSelected(bool ADeleteItems) {
  // The selection is collected up front because the loop below deletes the nodes it comes from.
  const std::vector<TVTNode*> selected = SelectedNodes();
  if (selected.empty()) return false;
  if (ADeleteItems && FItems != nullptr) {
    for (TVTNode* node : selected) {
      if (!IsHeaderRow(node)) FItems->Delete(node->Item);
    }
  }
  // When the items are not deleted just their rows go, and the next rebuild brings them back from
  // FItems.
  for (TVTNode* node : selected) DeleteNode(node);
  return true;
}

void TQZCustomItemListView::SelectionsSave(TQZItemListSelections* ASelections) {
  TQZItemListSelections& target = ASelections != nullptr ? *ASelections : FSelections;
  target.Clear();
  if (FItems == nullptr) return;
  for (TVTNode* node : SelectedNodes()) {
    // An ID of -1 is left out, as that value stands for "none" in the saved selections.
    if (node->Item != nullptr && node->Item->ID() != -1) target.Add(node->Item->ID());
  }
  if (TCategorizedItem* focused = CurrItem(); focused != nullptr && !IsHeaderRow(FFocused)) {
    target.SetFocusedID(focused->ID());
    // The position is the fallback for SelectionsLoad when the focused item no longer exists.
    target.SetFocusedIndex(FItems->IndexOf(focused));
  }
}

void TQZCustomItemListView::SelectionsLoad(TQZItemListSelections* ASelections) {
  TQZItemListSelections& source = ASelections != nullptr ? *ASelections : FSelections;
  // This returns before the final Clear, so selections waiting for a list are kept until one is
  // set.
  if (FItems == nullptr) return;
  if (!LockSelection) ClearSelection();
  TCategorizedItem* focused = nullptr;
  if (!source.IsEmpty()) {
    focused = FItems->FindByID(source.FocusedID());
    // A negative saved index stands for no focused item.
    if (focused == nullptr && source.FocusedIndex() >= 0 && FItems->Count() > 0) {
      // The index is cut to the last item: with 9 saved and 5 items left, min(9, 4) focuses item
      // 4. If the focused item was deleted, its successor now has its index and gets the focus.
      focused = FItems->GetItems(std::min(source.FocusedIndex(), FItems->Count() - 1));
    }
    if (!LockSelection) {
      for (TVTNode* node : VisibleNodes()) {
        if (node->Item != nullptr && !IsHeaderRow(node) && source.HasID(node->Item->ID())) {
          // Header rows are already ruled out, so the tree's own method is called without the
          // redirection to a child.
          TQZVirtualTree::SetSelected(node, true);
        }
      }
    }
  }
  TVTNode* node = focused != nullptr ? GetItemNode(focused) : nullptr;
  if (node != nullptr) {
    SetFocusedNode(node);
    // The focused row is selected even if its ID was not among the saved ones, so after a fallback
    // the item that took over is selected too.
    if (!LockSelection && !node->Selected) TQZVirtualTree::SetSelected(node, true);
  } else {
    SetCurrItem(nullptr);
  }
  // Saved selections serve once, including those of the caller. Left filled, they would keep
  // RefreshItem from saving the current selection next time and bring back the old one.
  source.Clear();
}

bool TQZCustomItemListView::KeyDown(TNavKey AKey, bool ACtrl) {
  if (AKey == nkOther) return !LockSelection;
  const std::vector<TVTNode*> visible = VisibleNodes();
  if (visible.empty()) return true;
  TVTNode* target = nullptr;
  switch (AKey) {
    case nkHome:
      target = visible.front();
      break;
    case nkEnd:
      target = visible.back();
      break;
    case nkUp:
      // Without a focused row, up and down both begin at the first visible row.
      target = FFocused != nullptr ? PrevVisible(FFocused) : visible.front();
      break;
    case nkDown:
      target = FFocused != nullptr ? NextVisible(FFocused) : visible.front();
      break;
    default:
      break;
  }
  // No row lies beyond the first or the last one; the key still counts as taken.
  if (target == nullptr) return true;
  SetFocusedNode(target);
  // With Ctrl just the focus moves. A header row as target keeps the focus while SetSelected
  // passes the selection to its first child.
  if (!LockSelection && !ACtrl) {
    ClearSelection();
    SetSelected(target, true);
  }
  return true;
}

void TQZCustomItemListView::MouseDown(TVTNode* ANode, bool ACtrl) {
  if (ANode == nullptr) return;
  // Under the lock a plain press moves the focus alone, and Ctrl is the way to change the
  // selection, one row at a time.
  if (LockSelection) {
    SetFocusedNode(ANode);
    if (ACtrl) SetSelected(ANode, !ANode->Selected);
    return;
  }
  if (ACtrl) {
    SetSelected(ANode, !ANode->Selected);
  } else {
    ClearSelection();
    SetSelected(ANode, true);
  }
  SetFocusedNode(ANode);
}

void TQZCustomItemListView::CellClicked(TVTNode* ANode, int AColumn) {
  if (ANode == nullptr || IsHeaderRow(ANode) || AColumn < 0 || AColumn >= FListHeader->Count()) {
    return;
  }
  const WideString& field = FListHeader->GetColumns(AColumn)->DefaultField();
  if (field != u"star" && field != u"tag") return;
  // The handler receives just the field name, so the focus has to move first for CurrItem to give
  // the clicked item. On a row that is not selected the click ends with the focus.
  SetFocusedNode(ANode);
  if (ANode->Selected) DoSwitchItemField(field);
}

// ----- The reference list view -----------------------------------------------------------------

TQZReferenceListView::TQZReferenceListView(TNotifier* ANotifier, TQZListHeaderManager* AManager)
    : TQZCustomItemListView(itRef, WideString(RefListMainHeaderID), ANotifier, AManager) {}

WideString TQZReferenceListView::IncSearchField() {
  const int column = SortColumn();
  // Without a sort column the search falls back to "title", as it does for a sort field that the
  // default template lacks or that is not of a text type.
  if (column >= 0 && column < ListHeader()->Count()) {
    const WideString& field = ListHeader()->GetColumns(column)->DefaultField();
    const TMetaTemplate* defaults =
        GetItemMetaDataManager()->GetTemplates(itRef)->GetTemplates(u"");
    const TMetaFieldDef* def = GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(field);
    if (defaults->IndexOf(field) >= 0 && !def->IsNull() && IsTextSortType(def->FieldType())) {
      return field;
    }
  }
  return u"title";
}

WideString TQZReferenceListView::CopyTabulated() {
  WideString text;
  const std::vector<TVTNode*> selected = SelectedNodes();
  if (!selected.empty()) {
    const TQZListHeader& header = *ListHeader();
    for (int32_t c = 0; c < header.Count(); ++c) {
      if (c > 0) text += u'\t';
      // The titles are copied as the header stores them, not translated as in
      // ReBuildHeaderColumns. Columns A and B with one selected row holding 1 and 2 give A, TAB,
      // B, CR LF, 1, TAB, 2, CR LF.
      text += header.GetColumns(c)->Title();
    }
    text += u"\r\n";
    for (TVTNode* node : selected) {
      if (IsHeaderRow(node)) continue;
      for (int32_t c = 0; c < header.Count(); ++c) {
        if (c > 0) text += u'\t';
        // These are the cell texts and not the hints, so a "rel_flags" column stays blank here as
        // well.
        text += GetCellText(node->Item, c, false);
      }
      text += u"\r\n";
    }
  }
  CopyTextToClipboard(text);
  return text;
}

}  // namespace qz::addin
