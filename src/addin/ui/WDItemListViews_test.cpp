#include "addin/ui/WDItemListViews.h"

#include <gtest/gtest.h>

#include "addin/lists/ListsTestEnv_test.h"

namespace qz::addin {
namespace {

// Groups (1, 2), (3) and an empty one, kept by a store as a group manager keeps them;
// the view is given a plain list of the same groups, as a citation holds them. The references
// are held by the groups alone.
class GroupsListView : public ::testing::Test {
 protected:
  GroupsListView() {
    const std::vector<std::vector<int>> layout{{1, 2}, {3}, {}};
    for (const auto& refs : layout) {
      TFmtRefGroup* group = FOwner.Add(TFmtRefGroup::New());
      FShown.Add(group);
      for (int n : refs) {
        auto ref = MakeItem<TFmtReference>();
        ref->SetID(n);
        ref->SetYear(2000 + n);
        ref->SetAuthor(u"Author " + IntToStr(n));
        ref->SetTitle(u"Title " + IntToStr(n));
        group->AddReference(ref.get());
      }
    }
    FView.ReBuildHeaderColumns();
    FView.SetGroups(&FShown);
  }

  std::vector<WideString> Rows(int column) {
    std::vector<WideString> out;
    for (TVTNode* node : FView.VisibleNodes()) out.push_back(FView.CellText(node, column));
    return out;
  }
  TVTNode* Row(int i) { return FView.VisibleNodes().at(static_cast<size_t>(i)); }
  void Select(const std::vector<int>& rows) {
    FView.ClearSelection();
    for (int r : rows) FView.SetSelected(Row(r), true);
  }
  static std::vector<int32_t> IDs(const TFmtRefGroup& group) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < group.References().Count(); ++i) {
      ids.push_back(group.References().GetItems(i)->ID());
    }
    return ids;
  }

  test::ListsEnv FEnv;
  TFmtRefGroupStore FOwner;
  TFmtRefGroups FShown;
  TQZFmtGroupsListView FView;
};

TEST_F(GroupsListView, ShowsGroupRowsWithTheirReferencesAndFocusesTheFirstReference) {
  EXPECT_EQ(Rows(0), (std::vector<WideString>{u"Group 1", u"Generic", u"Generic", u"Group 2",
                                              u"Generic", u"Group 3"}));
  EXPECT_EQ(Rows(1), (std::vector<WideString>{u"", u"2001", u"2002", u"", u"2003", u""}));
  EXPECT_EQ(Rows(3), (std::vector<WideString>{u"", u"Title 1", u"Title 2", u"", u"Title 3", u""}));
  EXPECT_EQ(FView.FocusedNode(), Row(1));
  EXPECT_TRUE(Row(1)->Selected);
  EXPECT_EQ(FView.ReferenceCount(), 3);
  ASSERT_EQ(FView.ColumnCount(), 4);
  EXPECT_EQ(FView.Column(3).Text, u"Title");

  // A first group without references: the group row takes the focus.
  TFmtRefGroups emptyFirst;
  emptyFirst.Add(FOwner.Items(2));
  emptyFirst.Add(FOwner.Items(0));
  FView.SetGroups(&emptyFirst);
  EXPECT_EQ(FView.FocusedNode(), Row(0));
  EXPECT_TRUE(FView.IsGroupNode(Row(0)));
  EXPECT_EQ(FView.CellText(Row(1), 0), u"Group 2");  // by position, not by the group
}

TEST_F(GroupsListView, TellsWhatTheSelectionHolds) {
  struct TCase {
    std::vector<int> Rows;
    bool AllGroups;
    bool AllReferences;
  };
  const TCase cases[] = {
      {{}, false, false},    {{0}, true, false},     {{0, 3}, true, false},
      {{1, 4}, false, true}, {{0, 1}, false, false},
  };
  for (const TCase& c : cases) {
    Select(c.Rows);
    EXPECT_EQ(FView.AllSelIsGrp(), c.AllGroups);
    EXPECT_EQ(FView.AllSelIsRef(), c.AllReferences);
  }
  Select({4, 1});
  TFmtReferences refs(false, false);
  FView.GetSelectedReferences(refs);
  ASSERT_EQ(refs.Count(), 2);
  EXPECT_EQ(refs.GetItems(0)->ID(), 1);  // row order
  EXPECT_EQ(refs.GetItems(1)->ID(), 3);
}

TEST_F(GroupsListView, GetGroupsWritesTheTreeBackAndEmptyGroupsStayWithTheirOwner) {
  // The third reference moves up into the first group; the second is deleted.
  Select({4});
  ASSERT_TRUE(FView.MoveNodesUp());
  FView.DeleteNode(Row(2));
  EXPECT_EQ(FView.ReferenceCount(), 2);
  FView.GetGroups(FShown);
  ASSERT_EQ(FShown.Count(), 1);
  EXPECT_EQ(FShown.Items(0), FOwner.Items(0));
  EXPECT_EQ(IDs(*FOwner.Items(0)), (std::vector<int32_t>{1, 3}));
  // The groups that dropped out are still there, empty, and the moved reference is alive and
  // knows its new group.
  EXPECT_EQ(FOwner.Count(), 3);
  EXPECT_TRUE(IDs(*FOwner.Items(1)).empty());
  TFmtReference* moved = FOwner.Items(0)->References().GetItems(1);
  EXPECT_EQ(moved->Title(), u"Title 3");
  EXPECT_EQ(moved->Groups().size(), 1u);
}

}  // namespace
}  // namespace qz::addin
