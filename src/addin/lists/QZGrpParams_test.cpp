/*
 * Checks the text form of the grouping settings in both directions, copying between settings, and
 * the list of groups. Reading is tested with whole, cut-off and malformed texts, each against a
 * new object, and then with repeated reads into one object, where the ranges add up.
 */
#include "addin/lists/QZGrpParams.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/QZXBase.h"
#include "model/QZItemClasses.h"

namespace qz::addin {
namespace {

using TRanges = std::vector<TQZListGroupRangeInt>;

TEST(GroupParams, ReadsTheTextForm) {
  // Each row gives a text and the state expected after reading it. In "x,,y" no piece is an
  // integer, so the three defaults appear; in "1,5,9" without a closing ";" the 9 has no end, so
  // the whole range is dropped.
  struct {
    const char16_t* Text;
    TQZListGroupType Type;
    const char16_t* Field;
    bool BadOrder;
    TRanges Ranges;
  } const cases[] = {
      {u"Stitle;", lgtString, u"title", false, {}},
      {u"Ititle;", lgtInteger, u"title", false, {}},
      {u"Ititle;1;1,5,9;", lgtInteger, u"title", true, {{1, 5, 9}}},
      {u"Ititle;0;1,5,9", lgtInteger, u"title", false, {}},
      {u"Ititle;0;x,,y;", lgtInteger, u"title", false, {{1, -2147483647, 2147483647}}},
      {u"Istar;0;1,0,2;2,3,5;", lgtInteger, u"star", false, {{1, 0, 2}, {2, 3, 5}}},
      {u"Istar;0;1;0;2,2,3,5;", lgtInteger, u"star", false, {{1, 0, 2}, {2, 3, 5}}},
      {u"Istar;0;1,0,2;2,3", lgtInteger, u"star", false, {{1, 0, 2}}},
      // A number beyond 32 bits takes the default.
      {u"Iyear;0;99999999999,-99999999999,5;", lgtInteger, u"year", false, {{1, -2147483647, 5}}},
      {u"Ititle", lgtInteger, u"", false, {}},
      {u"I;0;1,2,3;", lgtInteger, u"", false, {{1, 2, 3}}},
      {u"Xtitle;", lgtString, u"title", false, {}},
      {u";title", lgtString, u"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    // A new object for each row, because reading appends ranges and would carry them into the next
    // row. It also makes an unread field show as empty.
    TQZListGroupParams p;
    p.LoadFromString(c.Text);
    EXPECT_EQ(p.GroupType(), c.Type);
    EXPECT_EQ(p.Field(), c.Field);
    EXPECT_EQ(p.IntRangedBadOrder(), c.BadOrder);
    EXPECT_EQ(p.IntRanges(), c.Ranges);
    EXPECT_EQ(p.IntRanged(), !c.Ranges.empty());
  }
}

TEST(GroupParams, ReadingAppendsToWhatIsHeldAndAnEmptyTextChangesNothing) {
  TQZListGroupParams p;
  p.LoadFromString(u"Iyear;0;1,0,9;");
  p.LoadFromString(u"");
  EXPECT_EQ(p.IntRangesLength(), 1);
  p.LoadFromString(u"I");  // no field part: the field stays
  EXPECT_EQ(p.Field(), u"year");
  p.LoadFromString(u"Iyear;0;2,10,19;");
  EXPECT_EQ(p.IntRanges(), (TRanges{{1, 0, 9}, {2, 10, 19}}));
}

TEST(GroupParams, WritesWhatItReads) {
  // These texts are already in the form the writer uses, with every range closed; a cut-off text
  // would not come back unchanged.
  for (const char16_t* text :
       {u"Stitle;", u"Istar;0;1,0,2;2,3,5;", u"Iyear;1;2,-5,0;1,1,9;", u"Iyear;0;"}) {
    TQZListGroupParams p;
    p.LoadFromString(text);
    EXPECT_EQ(p.SaveToString(), text);
  }
  TQZListGroupParams p;
  p.SetGroupType(lgtInteger);
  p.SetField(u"year");
  p.SetIntRangesLength(1);
  EXPECT_TRUE(p.IntRanged());
  // IntRanges gives access to the stored ranges themselves, so the slot made by SetIntRangesLength
  // is filled in place.
  p.IntRanges()[0] = {3, -1, 1};
  EXPECT_EQ(p.SaveToString(), u"Iyear;0;3,-1,1;");
  p.SetIntRangesLength(0);
  EXPECT_FALSE(p.IntRanged());
}

TEST(GroupParams, AssignCopiesRangesOnlyFromAnIntegerGrouping) {
  TQZListGroupParams integer;
  integer.LoadFromString(u"Iyear;1;1,0,9;");
  integer.SetFieldType(ftInteger);
  TQZListGroupParams target;
  target.Assign(integer);
  EXPECT_EQ(target.SaveToString(), u"Iyear;1;1,0,9;");
  EXPECT_EQ(target.FieldType(), ftInteger);

  TQZListGroupParams text;
  text.LoadFromString(u"Stitle;");
  target.Assign(text);
  EXPECT_EQ(target.Field(), u"title");
  EXPECT_EQ(target.GroupType(), lgtString);
  EXPECT_EQ(target.IntRangesLength(), 1);  // a text grouping brings no ranges

  // Also a TPersistent, but no grouping settings: the cast in Assign fails and the base class
  // raises the error.
  TCategorizedItems other(false, false);
  EXPECT_THROW(target.Assign(other), EConvertError);
}

TEST(GroupResults, GroupsMoveAndGoWithTheirItems) {
  TQZGroupResults r;
  auto a = MakeItem<TReference>();
  r.AddGroup(u"a").push_back(a.get());
  r.AddGroup(u"b");
  r.AddGroup(u"a");
  r.MoveGroup(0, 2);
  EXPECT_EQ(r.GetGroupTitles(0), u"b");
  EXPECT_EQ(r.GetGroupTitles(2), u"a");
  // Two groups are titled "a", so the title alone cannot show which one moved. The one item proves
  // that the first group arrived here with its list.
  EXPECT_EQ(r.GetGroups(2).size(), 1u);
  r.MoveGroup(0, 3);  // out of range: nothing
  r.DeleteGroup(5);
  EXPECT_EQ(r.GroupCount(), 3);
  r.DeleteGroup(2);
  EXPECT_EQ(r.GroupCount(), 2);
  // Two groups are left, so 1 is the last valid index. Reading past it raises, whereas the move
  // and the deletion above did nothing.
  EXPECT_THROW(r.GetGroups(2), EListError);
  r.Clear();
  EXPECT_EQ(r.GroupCount(), 0);
}

}  // namespace
}  // namespace qz::addin
