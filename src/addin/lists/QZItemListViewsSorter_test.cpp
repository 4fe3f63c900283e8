/*
 * Checks the comparison family on its own and then whole sorts through the sorter. The first two
 * tests tie each index to its key kinds and compare the table's members with a plain loop that
 * works out the expected sign. The SorterTest fixture supplies a reference list, a header and sort
 * parameters; its tests sort small lists and read back the order of the IDs, the packed parameters
 * or the values left for grouping.
 */
#include "addin/lists/QZItemListViewsSorter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZLstHdrMgr.h"
#include "foundation/text/QZWideStrUtils.h"

namespace qz::addin {
namespace {

using test::IDs;
using test::MakeRef;

TEST(SortComparisonIndex, FollowsTheKeyBits) {
  // Each pair is text, then descending. Text ascending followed by integer descending gives the
  // bits 1001, so 4 + 9 = 13. With four keys, a text key 0 sets the highest of eight bits and a
  // descending key 3 the lowest.
  struct {
    std::vector<TSortKeyKind> Keys;
    int Want;
  } const cases[] = {
      {{{false, false}}, 0},
      {{{false, true}}, 1},
      {{{true, false}}, 2},
      {{{true, true}}, 3},
      {{{false, false}, {false, false}}, 4},
      {{{true, false}, {false, true}}, 13},
      {{{false, false}, {false, false}, {false, false}}, 20},
      {{{true, true}, {true, true}, {true, true}}, 83},
      {{{false, false}, {false, false}, {false, false}, {false, false}}, 84},
      {{{true, false}, {false, false}, {false, false}, {false, true}}, 84 + 0b10000001},
      {{{true, true}, {true, true}, {true, true}, {true, true}}, 339},
      {{}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(SortComparisonIndex(c.Keys), c.Want);
  // Proves that the index can also be computed at compile time.
  static_assert(SortComparisonIndex(std::array{TSortKeyKind{true, true}}) == 3);
}

// Every member compares as its index says: key by key, text keys by collation, integer keys as
// integers, descending keys swapped, the first difference deciding.
TEST(SortComparison, EveryMemberOrdersAsItsIndexSays) {
  const WideString texts[] = {u"a", u"A", u"b"};
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  // Together the three values would expose a comparison that subtracts.
  const int32_t ints[] = {-2147483647 - 1, 0, 2147483647};
  std::vector<TQZItemSortValues> records;
  for (int r = 0; r < 27; ++r) {
    TQZItemSortValues v;
    // The base-3 digits of r, lowest first, pick the texts: r = 5 gives b, A, a, a for keys 0 to
    // 3. The integers use the same digit shifted by k.
    int code = r;
    for (int k = 0; k < SortKeyCount; ++k) {
      v.Keys[k].Str = texts[code % 3];
      v.Keys[k].Int = ints[(code + k) % 3];
      code /= 3;
    }
    records.push_back(v);
  }
  const auto sign = [](int x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); };
  const int bases[] = {0, 4, 20, 84, 340};
  for (int n = 1; n <= SortKeyCount; ++n) {
    // There are 4 to the power n members for n keys, one for each pattern of 2n bits.
    for (int bits = 0; bits < (1 << (2 * n)); ++bits) {
      std::vector<TSortKeyKind> kinds(n);
      for (int k = 0; k < n; ++k) {
        // Undoes the index layout: for n = 2 and bits = 9, key 0 is an ascending text key and key
        // 1 a descending integer key.
        kinds[k].Text = ((bits >> (2 * n - 1 - k)) & 1) != 0;
        kinds[k].Descending = ((bits >> (n - 1 - k)) & 1) != 0;
      }
      const int index = SortComparisonIndex(kinds);
      ASSERT_EQ(index, bases[n - 1] + bits);
      const TSortComparison member = SortComparison(index);
      for (const auto& a : records) {
        for (const auto& b : records) {
          int want = 0;
          // The loop ends at the first key that differs, as the member itself must.
          for (int k = 0; k < n && want == 0; ++k) {
            const auto& x = kinds[k].Descending ? b : a;
            const auto& y = kinds[k].Descending ? a : b;
            want = kinds[k].Text
                       ? sign(WideCompareStr(x.Keys[k].Str, y.Keys[k].Str))
                       : (x.Keys[k].Int < y.Keys[k].Int ? -1 : x.Keys[k].Int > y.Keys[k].Int);
          }
          // Only the sign is compared, since that is all a comparison promises.
          ASSERT_EQ(sign(member(a, b)), want) << "member " << index;
        }
      }
    }
  }
}

class SorterTest : public ::testing::Test {
 protected:
  TReferences& List(std::initializer_list<TItemPtr<TReference>> refs) {
    for (const auto& ref : refs) FList.AddItem(ref);
    return FList;
  }
  // The parameters with these keys (and no others).
  TQZItemSortParams& Keys(std::initializer_list<std::tuple<int, const char16_t*, bool>> keys) {
    // The returned reference is to the fixture's own FParams, so the next call to Keys overwrites
    // it. A name the metadata doesn't know gets ftUnknown, which the sorter then accepts only as a
    // column title.
    TQZItemSortParams& p = FParams;
    p.Clear(true);
    const TMetaFieldDefs& defs = *GetItemMetaDataManager()->GetFieldDefs(itRef);
    for (const auto& [k, name, descending] : keys) {
      p.Fld[k] = name;
      p.Dsc[k] = descending;
      const TMetaFieldDef* def = defs.GetFields(name);
      p.Typ[k] = def->IsNull() ? ftUnknown : def->FieldType();
    }
    return p;
  }

  // Members are built in this order and depend on it: the header comes from the manager, and the
  // sorter takes the header.
  test::ListsEnv env;
  TQZListHeaderManager manager;
  TQZListHeader* header = manager.Add(u"RefListMain", itRef);
  TQZItemListViewsSorter sorter{header};
  TReferences FList{true, false};
  TQZItemSortParams FParams;
};

TEST_F(SorterTest, SortsByTheKeysInUseAndKeepsEqualItemsInOrder) {
  auto& list = List({MakeRef(1, {{u"year", u"2001"}, {u"title", u"b"}}),
                     MakeRef(2, {{u"year", u"1999"}, {u"title", u"a"}}),
                     MakeRef(3, {{u"year", u"2001"}, {u"title", u"a"}}),
                     MakeRef(4, {{u"year", u"1999"}, {u"title", u"a"}})});
  // Keys 1 and 3, key 2 empty: year descending, then title.
  sorter.Sort(Keys({{1, u"year", true}, {3, u"title", false}}), list, false);
  // The 2001 items come first, 3 ("a") before 1 ("b"). Items 2 and 4 tie on both keys and keep
  // their list order.
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{3, 1, 2, 4}));
  EXPECT_EQ(sorter.KeyCount(), 2);
  EXPECT_EQ(sorter.Params().Fld[1], u"title");  // packed behind key 0
  EXPECT_EQ(sorter.Params().Fld[0], u"year");
}

TEST_F(SorterTest, IgnoresImageKeysAndNamesThatAreNeitherFieldNorColumn) {
  auto& list = List({MakeRef(1, {{u"title", u"b"}}), MakeRef(2, {{u"title", u"a"}})});
  TQZItemSortParams& p = Keys({{1, u"no such field", false}, {2, u"title", false}});
  // Set after Keys, which starts by clearing the parameters.
  p.Fld[3] = u"picture";
  p.Typ[3] = ftImage;
  sorter.Sort(p, list, false);
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(sorter.KeyCount(), 1);

  sorter.Sort(Keys({{1, u"no such field", false}}), list, false);
  EXPECT_EQ(sorter.KeyCount(), 0);
  // With no key left the sort does nothing, so the order of the sort before remains.
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(sorter.Values().size(), 2u);  // the values of the sort before stay
}

TEST_F(SorterTest, IntegersAtTheEndsOfTheRangeNeverOverflow) {
  // The difference between the first two years doesn't fit in 32 bits, so subtracting them would
  // give a wrong sign.
  auto& list = List({MakeRef(1, {{u"year", u"2147483647"}}),
                     MakeRef(2, {{u"year", u"-2147483647"}}), MakeRef(3, {{u"year", u"0"}})});
  sorter.Sort(Keys({{1, u"year", false}}), list, false);
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{2, 3, 1}));
  sorter.Sort(Keys({{1, u"year", true}}), list, false);
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{1, 3, 2}));
}

TEST_F(SorterTest, TextSeesLetterCase) {
  auto& list = List({MakeRef(1, {{u"title", u"B"}}), MakeRef(2, {{u"title", u"a"}}),
                     MakeRef(3, {{u"title", u"A"}}), MakeRef(4, {{u"title", u"b"}})});
  sorter.Sort(Keys({{1, u"title", false}}), list, false);
  // The letter decides before its case, and lower case goes first: a, A, b, B.
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{2, 3, 4, 1}));
}

TEST_F(SorterTest, DatesOrderByTheStoredMinutes) {
  auto& list = List({MakeRef(1, {}), MakeRef(2, {}), MakeRef(3, {})});
  // The same day, shown alike; the stored minute counts differ.
  list.GetItems(0)->Details().SetValues(u"_accessed", u"60482881");
  list.GetItems(1)->Details().SetValues(u"_accessed", u"60482880");
  list.GetItems(2)->Details().SetValues(u"_accessed", u"60482879");
  sorter.Sort(Keys({{1, u"_accessed", false}}), list, false);
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SorterTest, AColumnTitleSortsEachTemplateByItsOwnField) {
  TQZListColumn* source = header->Add(u"_journal");
  source->SetTitle(u"Source");
  source->AddField(u"Journal Article", u"_pages");
  auto& list = List({MakeRef(1, {{u"_journal", u"c"}, {u"_pages", u"a"}}),
                     MakeRef(2, {{u"template", u"Journal Article"}, {u"_pages", u"b"}}),
                     MakeRef(3, {{u"_journal", u"a"}, {u"_pages", u"z"}})});
  // "Source" is a title, not a field, so its key starts as ftUnknown. Item 2 is read from _pages
  // ("b"), the others from _journal ("c" and "a"), giving 3, 2, 1. Reading _pages for every item
  // would give 1, 2, 3.
  sorter.Sort(Keys({{1, u"Source", false}}), list, false);
  EXPECT_EQ(IDs(list), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(sorter.Params().Typ[0], ftString);  // the default field's type
}

TEST_F(SorterTest, AGroupedSortLeavesTheGroupingValuesInOrder) {
  auto& list = List({MakeRef(1, {{u"year", u"2001"}, {u"title", u"x"}}),
                     MakeRef(2, {{u"year", u"1999"}, {u"title", u"y"}}),
                     MakeRef(3, {{u"year", u"2001"}, {u"title", u"a"}})});
  // Key 0 is the grouping key, and the title orders the items inside each year.
  TQZItemSortParams& p = Keys({{0, u"year", false}, {1, u"title", false}});
  sorter.Sort(p, list, true);
  ASSERT_EQ(IDs(list), (std::vector<int32_t>{2, 3, 1}));
  const auto& values = sorter.Values();
  ASSERT_EQ(values.size(), 3u);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].Item, list.GetItems(static_cast<int32_t>(i)));
  }
  // Keys[1] held the title during the sort; afterwards it carries the year taken from key 0.
  EXPECT_EQ(values[0].Keys[1].Int, 1999);
  EXPECT_EQ(values[1].Keys[1].Int, 2001);
  EXPECT_EQ(values[2].Keys[1].Int, 2001);
}

TEST_F(SorterTest, AnEmptyListIsLeftAlone) {
  TReferences empty(false, false);
  sorter.Sort(Keys({{1, u"title", false}}), empty, true);
  EXPECT_EQ(empty.Count(), 0);
  // Sort returns before any value is extracted, and this sorter has no earlier sort whose values
  // could remain.
  EXPECT_TRUE(sorter.Values().empty());
}

}  // namespace
}  // namespace qz::addin
