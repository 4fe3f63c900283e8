#include "foundation/text/HashListWStr.h"
#include "testsupport/TextHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

using test::Lines;

TEST(HashedWideStringListTest, DuplicatesAnswerTheLastPosition) {
  THashedWideStringList list;
  list.SetText(u"a=1\r\nb\r\na=2");
  EXPECT_EQ(list.IndexOfName(u"a"), 2);
  EXPECT_EQ(list.IndexOfName(u"b"), -1);
  EXPECT_EQ(list.Values(u"a"), u"2");

  list.SetText(u"x\r\ny\r\nx");
  EXPECT_EQ(list.IndexOf(u"x"), 2);
  EXPECT_EQ(list.IndexOf(u"y"), 1);
  EXPECT_EQ(list.IndexOf(u"z"), -1);
}

TEST(HashedWideStringListTest, LookupIgnoresCaseUnlessCaseSensitive) {
  THashedWideStringList list(31);
  list.Add(u"abc");
  list.Add(u"Stra\u00DFe=1");
  EXPECT_EQ(list.IndexOf(u"ABC"), 0);
  EXPECT_EQ(list.IndexOfName(u"STRASSE"), 1);
  EXPECT_EQ(list.IndexOfName(u"strasse"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"ABC"), -1);
  EXPECT_EQ(list.IndexOf(u"abc"), 0);
  EXPECT_EQ(list.IndexOfName(u"STRASSE"), -1);
  list.SetCaseSensitive(false);
  EXPECT_EQ(list.IndexOf(u"ABC"), 0);
}

TEST(HashedWideStringListTest, FoldedLookupsAgreeWithTheUpperCaseForms) {
  THashedWideStringList list(7);
  list.SetText(
      u"Author=1\r\n_Secondary_Author=2\r\n\u00E9t\u00E9=3\r\n\u017F=4\r\nx_1=5\r\n"
      u"LONG_NAME_OF_A_FIELD=6");
  struct Case {
    const char16_t* Name;
    int32_t Index;
  };
  const Case cases[] = {
      {u"author", 0},
      {u"AUTHOR", 0},
      {u"_secondary_author", 1},
      {u"\u00C9T\u00C9", 2},
      {u"\u00E9T\u00E9", 2},
      {u"S", 3},  // long s folds to S
      {u"s", 3},
      {u"X_1", 4},
      {u"long_name_of_a_field", 5},
      {u"autho", -1},
      {u"authors", -1},
      {u"x_2", -1},
      {u"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::U8(c.Name));
    EXPECT_EQ(list.IndexOfName(c.Name), c.Index);
    EXPECT_EQ(list.ValueView(c.Name), c.Index < 0 ? u"" : IntToStr(c.Index + 1));
  }
  EXPECT_EQ(list.IndexOf(u"AUTHOR=1"), 0);
  EXPECT_EQ(list.IndexOf(u"\u00C9T\u00C9=3"), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName(u"Author"), 0);
  EXPECT_EQ(list.IndexOfName(u"author"), -1);
  EXPECT_EQ(list.IndexOfName(u"S"), -1);
}

// A list of a few lines is searched line by line, a longer one through its maps: both give the
// same answers, for duplicates, folded and upper-cased keys and case-sensitive lists alike.
TEST(HashedWideStringListTest, ShortAndLongListsAnswerAlike) {
  for (const int32_t fillers : {0, 40}) {
    SCOPED_TRACE(fillers);
    THashedWideStringList list(7);
    list.SetText(
        u"Author=1\r\nb\r\nAuthor=2\r\n\u00E9t\u00E9=3\r\n\u017F=4\r\nx\r\nab\u00E9=6\r\na=b=7");
    for (int32_t i = 0; i < fillers; ++i) list.Add(u"filler" + IntToStr(i) + u"=f");
    struct Case {
      const char16_t* Name;
      int32_t Index;
    };
    // Names that share a start, names that go on beyond ASCII after one, and a name asked
    // for with the separator in it.
    const Case names[] = {{u"AUTHOR", 2},   {u"author", 2},   {u"b", -1},   {u"\u00C9T\u00C9", 3},
                          {u"s", 4},        {u"x", -1},       {u"", -1},    {u"autho", -1},
                          {u"authors", -1}, {u"AB\u00C9", 6}, {u"ab", -1},  {u"ab\u00E9x", -1},
                          {u"A", 7},        {u"a=b", -1}};
    for (const Case& c : names) {
      SCOPED_TRACE(test::U8(c.Name));
      EXPECT_EQ(list.IndexOfName(c.Name), c.Index);
    }
    const Case lines[] = {{u"X", 5},   {u"B", 1},          {u"author=2", 2},
                          {u"S=4", 4}, {u"S=5", -1},       {u"A=B=7", 7}};
    for (const Case& c : lines) {
      SCOPED_TRACE(test::U8(c.Name));
      EXPECT_EQ(list.IndexOf(c.Name), c.Index);
    }
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOfName(u"Author"), 2);
    EXPECT_EQ(list.IndexOfName(u"author"), -1);
    EXPECT_EQ(list.IndexOfName(u"ab\u00E9"), 6);
    EXPECT_EQ(list.IndexOfName(u"AB\u00C9"), -1);
    EXPECT_EQ(list.IndexOfName(u"a"), 7);
    EXPECT_EQ(list.IndexOf(u"B"), -1);
    EXPECT_EQ(list.IndexOf(u"b"), 1);
  }
}

TEST(HashedWideStringListTest, EveryChangeIsSeenByTheNextLookup) {
  THashedWideStringList list(3);
  list.SetText(u"a=1\r\nb=2\r\nc=3");
  EXPECT_EQ(list.IndexOfName(u"c"), 2);
  EXPECT_EQ(list.IndexOf(u"b=2"), 1);

  list.Delete(0);
  EXPECT_EQ(list.IndexOfName(u"c"), 1);
  list.Insert(0, u"z=0");
  EXPECT_EQ(list.IndexOfName(u"c"), 2);
  EXPECT_EQ(list.IndexOf(u"z=0"), 0);
  list.Put(0, u"y=0");
  EXPECT_EQ(list.IndexOfName(u"z"), -1);
  EXPECT_EQ(list.IndexOfName(u"y"), 0);
  list.Move(0, 2);
  EXPECT_EQ(list.IndexOfName(u"y"), 2);
  list.SetValues(u"b", u"");
  EXPECT_EQ(list.IndexOfName(u"b"), -1);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"c=3", u"y=0"}));

  // Inside an update, too: the maps are stale at every change, not only at EndUpdate.
  list.BeginUpdate();
  list.Add(u"w=9");
  EXPECT_EQ(list.IndexOfName(u"w"), 2);
  list.EndUpdate();
  list.Clear();
  EXPECT_EQ(list.IndexOf(u"c=3"), -1);
}

TEST(HashedWideStringListTest, SortedListStillHashes) {
  THashedWideStringList list;
  list.SetSorted(true);
  for (const char16_t* s : {u"pear", u"apple", u"fig"}) list.Add(s);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"apple", u"fig", u"pear"}));
  EXPECT_EQ(list.IndexOf(u"PEAR"), 2);
}

TEST(HashedWideStringListTest, ZeroHashSizeFailsAtTheFirstLookup) {
  THashedWideStringList list(0);
  list.Add(u"a");
  EXPECT_THROW(list.IndexOf(u"a"), EAssertionFailed);
}

}  // namespace
}  // namespace qz
