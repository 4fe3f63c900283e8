#include "addin/lists/QZItemListViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "addin/lists/QZThemeClasses.h"
#include "platform/PlatformServices.h"
#include "platform/TextMeasurer.h"

namespace qz::addin {
namespace {

using test::MakeRef;

// A reference list on a header of four columns (title, year, author, relation flags) over six
// references, with the year titled "Year" in the default template.
class ListViewTest : public ::testing::Test {
 protected:
  ListViewTest() {
    GetItemMetaDataManager()->GetTemplates(itRef)->GetTemplates(u"")->GetFields(u"year")->SetTitle(
        u"Year");
    TQZListHeader* header = manager.Add(u"RefListMain", itRef);
    for (const auto& [field, title] : {std::pair{u"title", u"Title"},
                                       {u"year", u"Year"},
                                       {u"author", u"Author"},
                                       {u"rel_flags", u"Flags"}}) {
      header->Add(field)->SetTitle(title);
    }
    manager.Add(u"Single", itRef)->Add(u"title");
    const struct {
      int32_t ID;
      const char16_t* Title;
      const char16_t* Year;
      const char16_t* Author;
    } refs[] = {
        {1, u"Alpha", u"2019", u"Ann"}, {2, u"beta", u"2020", u"Bob"},
        {3, u"Gamma", u"2019", u"Cy"},  {4, u"ABC", u"2018", u"Dee"},
        {5, u"", u"2019", u"Eve"},      {6, u"Zeta", u"2020", u"Fay"},
    };
    for (const auto& r : refs) {
      auto ref = MakeRef(r.ID, {{u"title", r.Title}, {u"year", r.Year}, {u"author", r.Author}});
      ref->SetRelationFlags(r.ID == 1 ? 0x44000000 : 0);  // files and references
      items.AddItem(ref);
    }
    view.SetListHeaderMgr(&manager);  // the headers came after the view
    view.SetItems(&items);
    view.Loaded();
    view.RefreshItem();
  }

  std::vector<WideString> Rows(int column = 0) {
    std::vector<WideString> rows;
    for (TVTNode* node : view.VisibleNodes()) rows.push_back(view.CellText(node, column));
    return rows;
  }
  std::vector<int32_t> Order() { return test::IDs(items); }
  TVTNode* Row(int index) { return view.VisibleNodes().at(static_cast<size_t>(index)); }

  test::ListsEnv env;
  platform::TScopedMemoryServices services;
  TScopedProcessObject<platform::ITextMeasurer> measurer{
      platform::ProcessTextMeasurer, std::make_unique<platform::TFixedTextMeasurer>()};
  TNotifier hub;
  TQZListHeaderManager manager;
  TReferences items{true, true};
  TQZReferenceListView view{&hub, &manager};
};

TEST_F(ListViewTest, ShowsTheHeadersColumnsAndOneRowPerItem) {
  ASSERT_EQ(view.ColumnCount(), 4);
  EXPECT_EQ(view.Column(1).Text, u"Year");
  EXPECT_EQ(view.Column(1).Width, 24);
  EXPECT_EQ(Rows(), (std::vector<WideString>{u"Alpha", u"beta", u"Gamma", u"ABC", u"", u"Zeta"}));
  // The first saved selection focuses the first item.
  EXPECT_EQ(view.CurrItem(), items.GetItems(0));
  // Relation flags: an image in the cell, the names in its hint.
  EXPECT_EQ(view.CellText(Row(0), 3), u"");
  EXPECT_EQ(view.CellHint(Row(0), 3), u"[Files, References]");
  // Images: none without an image list; a flags field shows its combination.
  EXPECT_EQ(view.CellImage(Row(0), 3), -1);
  EnsureFieldImages(*GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"rel_flags"), true);
  EXPECT_EQ(view.CellImage(Row(0), 3), 1 | 4);
  EXPECT_EQ(view.CellImage(Row(1), 3), 0);
  EXPECT_EQ(view.CellImage(Row(0), 0), -1);
  // Rows alternate, the first one even.
  EXPECT_EQ(view.RowColor(Row(0)), view.ColorsQZ().RowEvenColor());
  EXPECT_EQ(view.RowColor(Row(1)), view.ColorsQZ().RowOddColor());
  EXPECT_NE(view.ColorsQZ().RowEvenColor(), view.ColorsQZ().RowOddColor());
  // The theme's tree font: "MW" 9.6 points high, 13 pixels, and 5 more.
  EXPECT_EQ(view.FontName(), u"Verdana");
  EXPECT_EQ(view.DefaultNodeHeight(), 18);
  EXPECT_EQ(view.HeaderHeight(), 17);
}

TEST_F(ListViewTest, AHeaderOfOneColumnGivesWayToTheDefaultOne) {
  view.SetListHeaderID(u"Single");
  EXPECT_EQ(view.ListHeader(), manager.GetHeaders(u"RefListMain"));
  EXPECT_EQ(view.ColumnCount(), 4);
  view.SetListHeaderID(u"Unknown");
  EXPECT_EQ(view.ColumnCount(), 4);

  // Without any header the view shows its one default column and empty cells.
  TQZListHeaderManager none;
  TQZReferenceListView bare(nullptr, &none);
  bare.SetItems(&items);
  bare.Loaded();
  bare.RefreshItem();
  ASSERT_EQ(bare.ColumnCount(), 1);
  EXPECT_EQ(bare.Column(0).Width, 191);
  EXPECT_EQ(bare.CellText(bare.VisibleNodes().at(0), 0), u"");
}

TEST_F(ListViewTest, ThreeClicksOnAnIntegerColumnSortDownUpAndOff) {
  view.HeaderClick(1);
  EXPECT_EQ(view.SortColumn(), 1);
  EXPECT_EQ(view.SortDirection(), sdDescending);
  EXPECT_EQ(Rows(1),
            (std::vector<WideString>{u"2020", u"2020", u"2019", u"2019", u"2019", u"2018"}));
  EXPECT_EQ(manager.GetHeaders(u"RefListMain")->SortParams().SaveToString(), u"-year;+;+;");
  EXPECT_TRUE(manager.IsDirty());
  view.HeaderClick(1);
  EXPECT_EQ(view.SortDirection(), sdAscending);
  const std::vector<int32_t> ascending = Order();
  EXPECT_EQ(ascending, (std::vector<int32_t>{4, 1, 3, 5, 2, 6}));
  view.HeaderClick(1);
  EXPECT_EQ(view.SortColumn(), -1);
  EXPECT_EQ(Order(), ascending);  // the current order stays
  EXPECT_EQ(manager.GetHeaders(u"RefListMain")->SortParams().SaveToString(), u"+;+;+;");
  // A text column starts ascending.
  view.HeaderClick(0);
  EXPECT_EQ(view.SortDirection(), sdAscending);
}

TEST_F(ListViewTest, GroupsShowHeaderRowsThatAreNeverSelected) {
  TQZListGroupParams group;
  group.LoadFromString(u"Iyear;");
  view.GroupBy(&group);
  ASSERT_TRUE(view.Grouped());
  EXPECT_EQ(view.GroupCount(), 3);
  EXPECT_EQ(view.GetGroupItemsCount(1), 3);
  EXPECT_EQ(Rows()[2], u"Year: \"2019\" (3 Items)");
  EXPECT_EQ(view.CellText(Row(2), 1), u"");
  EXPECT_TRUE(view.IsCellEmpty(Row(2), 1));
  view.GroupHeaderMode = ghmTitleNum;
  EXPECT_EQ(view.CellText(Row(2), 0), u"Year 2");
  EXPECT_EQ(view.GetGroupItems(1, 0)->GetValues(u"year"), u"2019");
  EXPECT_EQ(view.GetGroupItems(1, 3), nullptr);

  // Selecting a header row selects its first item instead.
  view.ClearSelection();
  view.SetSelected(Row(0), true);
  view.SetSelected(Row(2), true);
  TReferences selected(false, false);
  view.GetSelectedItems(selected);
  EXPECT_EQ(test::IDs(selected), (std::vector<int32_t>{4, 1}));
  for (TVTNode* node : view.SelectedNodes()) EXPECT_NE(node->Item->ItemType(), itUnknown);
  view.SetFocusedNode(Row(0));
  EXPECT_TRUE(view.CurrItemIsGroupHeader());

  // Rows alternate as shown, header rows counted.
  EXPECT_EQ(view.NodeVisIndex(Row(3)), 3);

  // A field that is neither defined nor a column title takes the default group title.
  view.DefaultGroupTitle = u"Other";
  view.GroupHeaderMode = ghmTitleValueCount;
  group.SetField(u"nothing");
  group.SetGroupType(lgtString);
  view.GroupBy(&group);
  EXPECT_EQ(Rows()[0], u"Other: \"\" (6 Items)");
  view.GroupBy(nullptr);
  EXPECT_FALSE(view.Grouped());
  EXPECT_EQ(Rows().size(), 6u);
}

// Views without a header of their own share the empty one: grouping one of them leaves it, and
// so every other such view, as it was.
TEST_F(ListViewTest, GroupingAViewWithoutAHeaderLeavesTheSharedEmptyOne) {
  TQZListHeaderManager none;
  TQZReferenceListView first{&hub, &none};
  TQZReferenceListView second{&hub, &none};
  for (TQZReferenceListView* v : {&first, &second}) {
    v->SetItems(&items);
    v->Loaded();
  }
  ASSERT_EQ(first.ListHeader(), EmptyListHeader());
  TQZListGroupParams group;
  group.LoadFromString(u"Iyear;");
  first.GroupBy(&group);
  EXPECT_EQ(EmptyListHeader()->GroupParams().Field(), u"");
  EXPECT_EQ(EmptyListHeader()->SortParams().Fld[0], u"");
  second.RefreshItem();
  EXPECT_FALSE(second.Grouped());
  EXPECT_FALSE(first.Grouped());
}

TEST_F(ListViewTest, SelectionsSurviveARebuild) {
  view.MouseDown(Row(2), false);
  view.MouseDown(Row(4), true);
  view.RefreshItem();
  TReferences selected(false, false);
  view.GetSelectedItems(selected);
  EXPECT_EQ(test::IDs(selected), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(view.CurrItem()->ID(), 5);

  // A saved selection whose focus is gone and whose index is negative focuses nothing saved:
  // the first row takes the focus.
  TQZItemListSelections saved;
  saved.Add(2);
  saved.SetFocusedID(99);
  saved.SetFocusedIndex(-5);
  view.SelectionsLoad(&saved);
  EXPECT_EQ(view.CurrItem(), items.GetItems(0));
  EXPECT_TRUE(saved.IsEmpty());

  // With the selection locked, keys move the focus only.
  view.LockSelection = true;
  view.KeyDown(TQZCustomItemListView::nkEnd, false);
  EXPECT_EQ(view.CurrItem()->ID(), 6);
  EXPECT_EQ(view.SelectedCount(), 1);
  EXPECT_FALSE(view.KeyDown(TQZCustomItemListView::nkOther, false));
}

TEST_F(ListViewTest, IncrementalSearchMatchesTheStartOfTheSearchColumn) {
  EXPECT_EQ(view.IncSearchColumn(), 0);  // "title"
  TVTNode* found = view.IncrementalSearch(u"ab");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Item->ID(), 4);
  EXPECT_EQ(view.CurrItem()->ID(), 4);
  EXPECT_TRUE(found->Selected);
  EXPECT_EQ(view.IncrementalSearch(u"zz"), nullptr);
  EXPECT_EQ(view.IncSearchCompare(u"", u""), 1);  // an empty cell never matches
  EXPECT_EQ(view.IncSearchCompare(u"bet", u"BETA"), 0);
  // Sorted by author, the search follows that text column.
  view.HeaderClick(2);
  EXPECT_EQ(view.IncSearchField(), u"author");
  EXPECT_EQ(view.IncrementalSearch(u"e")->Item->ID(), 5);
}

TEST_F(ListViewTest, CopyTabulatedWritesTitlesAndSelectedRowsWithCrLf) {
  view.ClearSelection();
  EXPECT_EQ(view.CopyTabulated(), u"");
  view.MouseDown(Row(0), false);
  view.MouseDown(Row(1), true);
  const WideString text = view.CopyTabulated();
  EXPECT_EQ(text, u"Title\tYear\tAuthor\tFlags\r\nAlpha\t2019\tAnn\t\r\nbeta\t2020\tBob\t\r\n");
  const auto data = services.Clipboard.GetData(platform::CF_UNICODETEXT);
  ASSERT_TRUE(data.has_value());
  WideString onClipboard;
  for (size_t i = 0; i + 1 < data->size(); i += 2) {
    onClipboard += static_cast<WideChar>((*data)[i] | ((*data)[i + 1] << 8));
  }
  EXPECT_EQ(onClipboard.substr(0, text.size()), text);
}

TEST_F(ListViewTest, AddingDeletingAndWidthsGoToTheListAndTheHeader) {
  EXPECT_TRUE(view.ListItemAdd(MakeRef(7, {{u"title", u"New"}}).get()));
  EXPECT_EQ(view.CurrItem()->ID(), 7);
  EXPECT_EQ(items.Count(), 7);
  view.ClearSelection();
  EXPECT_FALSE(view.ListItemDeleteSelected(true));
  EXPECT_EQ(items.Count(), 7);
  view.MouseDown(Row(6), false);
  EXPECT_TRUE(view.ListItemDeleteSelected(true));
  EXPECT_EQ(items.Count(), 6);
  EXPECT_EQ(view.VisibleNodes().size(), 6u);

  manager.Changed();
  manager.SaveToString();  // clean
  view.ColumnResized(1, 24);
  EXPECT_FALSE(manager.IsDirty());
  view.ColumnResized(1, 60);
  EXPECT_EQ(manager.GetHeaders(u"RefListMain")->GetColumns(1)->Width(), 60);
  EXPECT_TRUE(manager.IsDirty());
  view.ColumnResized(9, 60);  // no such column
}

TEST_F(ListViewTest, AChangeOfTheListHeadersRebuildsTheColumns) {
  manager.GetHeaders(u"RefListMain")->GetColumns(0)->SetTitle(u"Name");
  EXPECT_EQ(view.Column(0).Text, u"Title");
  hub.Notify(niListHeadersChanged, 0, 0);
  EXPECT_EQ(view.Column(0).Text, u"Name");
  EXPECT_FALSE(view.IsRefreshing());
  EXPECT_EQ(ListHeaderCounter().Value.load(), 0);
}

TEST_F(ListViewTest, AViewNotYetToldOfAHeaderChangeCatchesUpWhenRead) {
  TQZReferenceListView other(&hub, &manager);
  other.SetItems(&items);
  other.Loaded();
  other.RefreshItem();
  manager.GetHeaders(u"RefListMain")->GetColumns(0)->SetTitle(u"Name");
  other.CatchUpListHeader();  // no change under way: nothing to do
  EXPECT_EQ(other.Column(0).Text, u"Title");
  // While another view handles the change, this one reads its header first.
  ++ListHeaderCounter().Value;
  other.CatchUpListHeader();
  EXPECT_EQ(other.Column(0).Text, u"Name");
  EXPECT_TRUE(other.IsRefreshing());  // until its own notification comes
  --ListHeaderCounter().Value;
  hub.Notify(niListHeadersChanged, 0, 0);
  EXPECT_FALSE(other.IsRefreshing());
  EXPECT_EQ(view.Column(0).Text, u"Name");
}

TEST_F(ListViewTest, AThemeChangeReachesTheViewThroughTheHub) {
  CurrentTheme().FontsTree().SetName(u"Tahoma");
  CurrentTheme().FontsTree().SetSize(12);
  view.MouseDown(Row(3), false);
  hub.Notify(niThemeChanged, 0, 0);
  EXPECT_EQ(view.FontName(), u"Verdana");  // queued until the loop runs
  hub.Pump();
  EXPECT_EQ(view.FontName(), u"Tahoma");
  EXPECT_EQ(view.DefaultNodeHeight(), 19 + 5);  // 14.4 points
  EXPECT_EQ(view.CurrItem()->ID(), 4);          // rebuilt, the selection kept
  EXPECT_TRUE(Row(3)->Selected);
}

// ----- Moving nodes (the groups list of the Edit Citation dialog) -------------------------------

class MoveNodesTest : public ::testing::Test {
 protected:
  // Two groups of three rows each; each row's item is told by its ID.
  MoveNodesTest() {
    for (int g = 0; g < 2; ++g) {
      TVTNode* group = tree.AddChild(nullptr, Item(100 + g));
      for (int r = 0; r < 3; ++r) tree.AddChild(group, Item(10 * (g + 1) + r));
    }
  }
  TCategorizedItem* Item(int32_t id) {
    items.AddItem(MakeRef(id, {}));
    return items.GetItems(items.Count() - 1);
  }
  std::string Shape() {
    std::string text;
    for (const auto& group : tree.RootNodes()) {
      text += std::to_string(group->Item->ID()) + ":";
      for (const auto& row : group->Children) text += " " + std::to_string(row->Item->ID());
      text += ";";
    }
    return text;
  }
  TVTNode* Child(int g, int r) { return tree.RootNodes()[g]->Children[r].get(); }

  test::ListsEnv env;
  TReferences items{true, false};
  TQZVirtualTree tree;
};

TEST_F(MoveNodesTest, MovesTheSelectedNodesInTreeOrder) {
  // Selected in the order 3rd row, then 2nd row: both move up.
  tree.SetSelected(Child(0, 2), true);
  tree.SetSelected(Child(0, 1), true);
  EXPECT_TRUE(tree.MoveNodesUp());
  EXPECT_EQ(Shape(), "100: 11 12 10;101: 20 21 22;");
  EXPECT_TRUE(tree.MoveNodesDown());
  EXPECT_EQ(Shape(), "100: 10 11 12;101: 20 21 22;");
}

TEST_F(MoveNodesTest, NodesCrossIntoTheNeighbouringGroup) {
  tree.SetSelected(Child(1, 0), true);
  EXPECT_TRUE(tree.MoveNodesUp());
  EXPECT_EQ(Shape(), "100: 10 11 12 20;101: 21 22;");
  EXPECT_TRUE(tree.MoveNodesDown());
  EXPECT_EQ(Shape(), "100: 10 11 12;101: 20 21 22;");

  tree.ClearSelection();
  EXPECT_FALSE(tree.MoveNodesUp());
  tree.SetSelected(Child(0, 0), true);
  EXPECT_FALSE(tree.MoveNodesUp());  // the first row of the first group
  tree.ClearSelection();
  tree.SetSelected(Child(1, 2), true);
  EXPECT_FALSE(tree.MoveNodesDown());
  EXPECT_EQ(Shape(), "100: 10 11 12;101: 20 21 22;");
}

TEST_F(MoveNodesTest, AutomaticSortingCyclesThroughTheHeaderClicks) {
  tree.AutoSort = true;
  int unsorted = 0;
  tree.OnUnsort = [&unsorted] { ++unsorted; };
  tree.HeaderClick(0);
  EXPECT_EQ(tree.SortDirection(), sdAscending);
  tree.HeaderClick(0);
  EXPECT_EQ(tree.SortDirection(), sdDescending);
  tree.HeaderClick(0);
  EXPECT_EQ(tree.SortColumn(), -1);
  EXPECT_EQ(unsorted, 1);
}

}  // namespace
}  // namespace qz::addin
