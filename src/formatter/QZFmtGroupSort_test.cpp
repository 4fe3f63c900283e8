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
    for (size_t i = 0; i < Refs.size(); ++i) {
      auto ref = MakeItem<TFmtReference>();
      ref->SetTitle(Refs[i].Title);
      ref->SetYear(Refs[i].Year);
      ref->SetAmbYearLetter(Refs[i].Letter);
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
  TQZStyleTemplateFields& Order(std::initializer_list<std::pair<TSCFieldType, const char16_t*>> F) {
    for (const auto& [type, text] : F) {
      TQZStyleTemplateField& f = FOrder.Add();
      f.SetFieldType(type);
      f.SetText(text);
    }
    return FOrder;
  }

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
  for (TFmtRefGroup* group : FGroups) view.Add(group);
  SortGroups(view, scstByBibliography, Order({{scftField, u"year"}}));
  std::vector<std::u16string> titles;
  for (const TFmtRefGroup* g : view) titles.push_back(g->References().GetItems(0)->Title());
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"b", u"c", u"a"}));
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  for (const TFmtRefGroup* g : FGroups) EXPECT_EQ(g->Index(), -1);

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

}  // namespace
}  // namespace qz
