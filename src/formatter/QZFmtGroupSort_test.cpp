/*
 * Checks the group order through SortGroups and CompareGroups on groups built in memory. Make
 * turns rows of author, year, letter and title into references with one group each, Order fills
 * the sort order, and Titles reads the result back, so a title identifies its group. Make and
 * Order append and clear nothing, so a test that loops over cases clears FGroups and FOrder before
 * each one. Names go straight into the formatted list, so no name formatting takes part.
 */
#include "formatter/QZFmtGroupSort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ModelTestEnv_test.h"

namespace qz {
namespace {

struct TRef {
  const char16_t* Author;  // written as the formatted list's single entry
  int32_t Year;
  int32_t Letter;
  const char16_t* Title;
};

class GroupSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessObjects();
    test::FillStandardMetaData(*GetItemMetaDataManager());
  }
  void TearDown() override { ResetProcessObjects(); }

  // One group per reference, in the given order, each of a citation of its own at the position
  // Appearance gives (its position when absent); BibNum from Numbers when given.
  void Make(const std::vector<TRef>& Refs, std::vector<int32_t> Appearance = {},
            std::vector<int32_t> Numbers = {}) {
    // Appearance and Numbers are indexed without a check, so a list that is given needs an entry
    // for each reference.
    for (size_t i = 0; i < Refs.size(); ++i) {
      auto ref = MakeItem<TFmtReference>();
      ref->SetTitle(Refs[i].Title);
      ref->SetYear(Refs[i].Year);
      ref->SetAmbYearLetter(Refs[i].Letter);
      // An empty author leaves the formatted list empty, and the anonymous text set below stands
      // in for it. The 0 marks the entry as a name; separators carry 1.
      if (*Refs[i].Author != 0) ref->AuthorNames().NamesFmt().push_back({Refs[i].Author, 0});
      ref->AuthorNames().SetAnonymousText(*Refs[i].Author == 0 ? u"Anon" : u"");
      FRefs.push_back(ref);
      auto group = TFmtRefGroup::New();
      group->AddReference(ref.get());
      group->SetCitationIndex(Appearance.empty() ? static_cast<int32_t>(i) : Appearance[i]);
      if (!Numbers.empty()) group->SetBibNum(Numbers[i]);
      FGroups.Add(std::move(group));
    }
  }
  // The titles in list order.
  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (const TFmtRefGroup* g : FGroups) {
      titles.push_back(g->References().Count() > 0 ? g->References().GetItems(0)->Title()
                                                   : u"(empty)");
    }
    return titles;
  }
  // Returns the fixture's own FOrder, so later calls in the same test can pass FOrder for the same
  // items; calling Order again would append them a second time.
  TQZStyleTemplateFields& Order(std::initializer_list<std::pair<TSCFieldType, const char16_t*>> F) {
    for (const auto& [type, text] : F) {
      TQZStyleTemplateField& f = FOrder.Add();
      f.SetFieldType(type);
      f.SetText(text);
    }
    return FOrder;
  }

  // Members are destroyed in reverse order: the groups, which were given plain pointers to the
  // references, go before FRefs, and the environment goes last.
  test::ModelEnv FEnv;
  std::vector<TItemPtr<TFmtReference>> FRefs;
  TFmtRefGroupStore FGroups;
  TQZStyleTemplateFields FOrder;
};

// Author (the formatted names, case not counted), then year with its letter; equal groups keep
// their order; the anonymous text stands for missing names; Index follows the new order.
TEST_F(GroupSortTest, ByFieldsAuthorThenYearWithItsLetter) {
  Make({{u"smith, J.", 2001, 2, u"S01b"},
        {u"Jones, A.", 1999, 0, u"J99"},
        {u"Smith, J.", 2001, 1, u"S01a"},
        {u"", 2010, 0, u"A10"},
        {u"SMITH, J.", 1998, 0, u"S98"},
        {u"Jones, A.", 1999, 0, u"J99 again"}});
  // Anon comes before Jones and Jones before Smith. The three Smith rows then go by year, 1998
  // before 2001, and the two of 2001 by letter, 1 before 2.
  SortGroups(FGroups, scstByFields, Order({{scftField, u"author"}, {scftField, u"year"}}));
  EXPECT_EQ(Titles(),
            (std::vector<std::u16string>{u"A10", u"J99", u"J99 again", u"S98", u"S01a", u"S01b"}));
  for (int32_t i = 0; i < FGroups.Count(); ++i) EXPECT_EQ(FGroups.Items(i)->Index(), i);
}

TEST_F(GroupSortTest, ByNumberAppearanceOrNothing) {
  struct Case {
    const char* Name;
    TSCSortType Type;
    bool WithOrder;
    std::vector<std::u16string> Expected;
  };
  const Case cases[] = {
      {"by number", scstByBibliography, true, {u"b", u"c", u"a"}},
      {"by appearance", scstByAppearance, true, {u"c", u"a", u"b"}},
      {"kept", scstDontSort, true, {u"a", u"b", u"c"}},
      {"no order items", scstByBibliography, false, {u"a", u"b", u"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FGroups.Clear();
    FOrder.Clear();
    // The numbers 3, 1, 2 give b, c, a and the positions 5, 9, 1 give c, a, b. Author and year are
    // the same in each row, so neither can account for an order.
    Make({{u"X", 1, 0, u"a"}, {u"X", 1, 0, u"b"}, {u"X", 1, 0, u"c"}}, {5, 9, 1}, {3, 1, 2});
    SortGroups(FGroups, c.Type, c.WithOrder ? Order({{scftField, u"year"}}) : FOrder);
    EXPECT_EQ(Titles(), c.Expected);
  }
}

// A view of the groups (a citation's) is sorted the same way but leaves Index alone; the store
// renumbers Index only when it is sorted at all.
TEST_F(GroupSortTest, AViewKeepsIndexAndAStoreRenumbersWhenSorted) {
  Make({{u"X", 1, 0, u"a"}, {u"X", 1, 0, u"b"}, {u"X", 1, 0, u"c"}}, {}, {3, 1, 2});
  TFmtRefGroups view;
  // The view gets the same group pointers as the store, so sorting it moves pointers in the view
  // only.
  for (TFmtRefGroup* group : FGroups) view.Add(group);
  SortGroups(view, scstByBibliography, Order({{scftField, u"year"}}));
  std::vector<std::u16string> titles;
  for (const TFmtRefGroup* g : view) titles.push_back(g->References().GetItems(0)->Title());
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"b", u"c", u"a"}));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  // Make sets no Index, so -1 is what a new group starts with.
  for (const TFmtRefGroup* g : FGroups) EXPECT_EQ(g->Index(), -1);

  // FOrder still holds the year item from the view's sort, so it is the sort type alone that keeps
  // the order here.
  SortGroups(FGroups, scstDontSort, FOrder);
  for (const TFmtRefGroup* g : FGroups) EXPECT_EQ(g->Index(), -1);
  SortGroups(FGroups, scstByBibliography, FOrder);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"b", u"c", u"a"}));
  for (int32_t i = 0; i < FGroups.Count(); ++i) EXPECT_EQ(FGroups.Items(i)->Index(), i);
}

// Groups without references go last whatever the sort.
TEST_F(GroupSortTest, EmptyGroupsGoLast) {
  FGroups.Add(TFmtRefGroup::New());
  Make({{u"B", 1, 0, u"b"}, {u"A", 1, 0, u"a"}});
  SortGroups(FGroups, scstByFields, Order({{scftAuthorFirst, u""}}));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a", u"b", u"(empty)"}));
}

// One comparison of two groups, three-way, for every sort type and kind of sort item; SortGroups
// orders by the same rule.
TEST_F(GroupSortTest, CompareGroupsOfEverySortTypeAndItemKind) {
  struct Case {
    const char* Name;
    TRef A;
    TRef B;
    TSCSortType Type;
    std::pair<TSCFieldType, const char16_t*> Item;
    // Compared for equality, so these cases hold CompareGroups to exactly -1, 0 or 1, not just to
    // a sign.
    int Expected;
  };
  // The author count case expects 0 although only one side has a formatted name: Make pushes the
  // entry and sets no count. The tab case differs in both author and year, which shows that such
  // an item compares nothing.
  const Case cases[] = {
      {"integer field: 9 before 10", {u"X", 9, 0, u"a"}, {u"X", 10, 0, u"b"}, scstByFields,
       {scftField, u"year"}, -1},
      {"equal years: by the letter", {u"X", 2001, 2, u"a"}, {u"X", 2001, 1, u"b"}, scstByFields,
       {scftField, u"year"}, 1},
      {"equal years and letters", {u"X", 2001, 1, u"a"}, {u"Y", 2001, 1, u"b"}, scstByFields,
       {scftField, u"year"}, 0},
      {"name field, case not counted", {u"smith", 1, 0, u"a"}, {u"SMITH", 1, 0, u"b"},
       scstByFields, {scftField, u"author"}, 0},
      {"name field", {u"Jones", 1, 0, u"a"}, {u"Smith", 1, 0, u"b"}, scstByFields,
       {scftText, u"author"}, -1},
      {"text field", {u"X", 1, 0, u"beta"}, {u"X", 1, 0, u"Alpha"}, scstByFields,
       {scftField, u"title"}, 1},
      {"first author", {u"Brown", 1, 0, u"a"}, {u"Adams", 1, 0, u"b"}, scstByFields,
       {scftAuthorFirst, u""}, 1},
      {"author count", {u"X", 1, 0, u"a"}, {u"", 1, 0, u"b"}, scstByFields,
       {scftAuthorCount, u""}, 0},
      {"another kind", {u"B", 1, 0, u"a"}, {u"A", 2, 0, u"b"}, scstByFields, {scftTab, u""}, 0},
      {"not sorted", {u"B", 2, 0, u"a"}, {u"A", 1, 0, u"b"}, scstDontSort, {scftField, u"year"},
       0},
      {"by number", {u"X", 1, 0, u"a"}, {u"X", 1, 0, u"b"}, scstByBibliography,
       {scftField, u"year"}, 1},
      {"by appearance", {u"X", 1, 0, u"a"}, {u"X", 1, 0, u"b"}, scstByAppearance,
       {scftField, u"year"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FGroups.Clear();
    FOrder.Clear();
    // Positions 1 and 5 put A first, numbers 9 and 3 put B first, so mixing up the two sort types
    // would flip the sign.
    Make({c.A, c.B}, {1, 5}, {9, 3});
    const int result = CompareGroups(*FGroups.Items(0), *FGroups.Items(1), c.Type,
                                     Order({c.Item}));
    EXPECT_EQ(result, c.Expected);
    // Swapping the groups must negate the result. FOrder already holds the item from the call
    // above.
    EXPECT_EQ(CompareGroups(*FGroups.Items(1), *FGroups.Items(0), c.Type, FOrder), -c.Expected);
  }
  // A group without references goes last; no sort items compares nothing.
  FGroups.Clear();
  FOrder.Clear();
  FGroups.Add(TFmtRefGroup::New());
  Make({{u"A", 1, 0, u"a"}});
  EXPECT_EQ(CompareGroups(*FGroups.Items(0), *FGroups.Items(1), scstByFields,
                          Order({{scftField, u"year"}})),
            1);
  EXPECT_EQ(CompareGroups(*FGroups.Items(1), *FGroups.Items(0), scstByFields, FOrder), -1);
  TQZStyleTemplateFields none;
  // With no sort items the result is 0 even though the first group is empty, so the missing items
  // outweigh the rule that empty groups go last.
  EXPECT_EQ(CompareGroups(*FGroups.Items(0), *FGroups.Items(1), scstByFields, none), 0);
  EXPECT_THROW(CompareGroups(*FGroups.Items(0), *FGroups.Items(1), static_cast<TSCSortType>(9),
                             FOrder),
               EAssertionFailed);
}

}  // namespace
}  // namespace qz
