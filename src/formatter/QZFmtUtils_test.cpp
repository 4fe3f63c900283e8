// Page ranges and the number runs of numbered citations.
#include "formatter/QZFmtUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/QZXClasses.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

// The two ends of the 32-bit range, used by the tests below to show where numbers are held at a
// limit or compared without overflow.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

using test::U8;

// The arguments come in reading order, but the struct lists prefix and suffix before the two
// numbers, so the initializer reorders them. A zero prefix or suffix stands for none: Range(3, 7,
// u'S') is S3-S7 and Range(12, 12) is the single page 12.
TFmtPageRange Range(int32_t Start, int32_t Stop, WideChar Prefix = 0, WideChar Suffix = 0) {
  return {Prefix, Suffix, Start, Stop};
}

// Turns a page list into text so that two lists can be compared as strings and a mismatch is
// readable in the test output. "12-15, 18" becomes "{|12..15|} {|18..18|}", and S3-S7 becomes
// "{S|3..7|}". A zero prefix or suffix prints as nothing instead of as a null character.
std::string Describe(const TFmtPages& Pages) {
  std::string text;
  for (const TFmtPageRange& r : Pages) {
    if (!text.empty()) text += " ";
    text += "{" + (r.Prefix ? U8(WideString(1, r.Prefix)) : std::string()) + "|" +
            std::to_string(r.Start) + ".." + std::to_string(r.Stop) + "|" +
            (r.Suffix ? U8(WideString(1, r.Suffix)) : std::string()) + "}";
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Page ranges
// ---------------------------------------------------------------------------------------------

// The list's bookmark of a reference is the add-in's name of it, byte for byte.
TEST(ReferenceBookmark, IsTheAddinsNameOfTheGuid) {
  // The fixed seed gives the same 200 GUIDs on each run, so a failure can be repeated. Each draw
  // is cut down to the width of the field it fills.
  std::mt19937 random(27);
  std::vector<TGUID> guids(200);
  for (TGUID& g : guids) {
    g.D1 = static_cast<uint32_t>(random());
    g.D2 = static_cast<uint16_t>(random());
    g.D3 = static_cast<uint16_t>(random());
    for (auto& b : g.D4) b = static_cast<uint8_t>(random());
  }
  // Random draws are very unlikely to hit a GUID with all bits clear or all bits set, so both
  // extremes are added by hand. They show whether leading zeros and the largest digits are written
  // alike by the two functions.
  TGUID ones{};
  ones.D1 = 0xFFFFFFFF;
  ones.D2 = ones.D3 = 0xFFFF;
  for (auto& b : ones.D4) b = 0xFF;
  guids.push_back(TGUID{});
  guids.push_back(ones);
  for (const TGUID& g : guids) {
    EXPECT_EQ(ReferenceBookmarkName(g), WideToAscii(GUIDToBookmarkName(g)));
  }
}

// The parser keeps only the character that touches the digits as a prefix or suffix: "pp12" has
// the prefix p, while the "p." of "p. 12-15" is cut off by the space and dropped. Text without
// digits yields no range, empty parts between separators are skipped, and zero does not count as a
// page, so "0-7" is just page 7.
TEST(PageRanges, ParseTable) {
  struct Case {
    const char16_t* Text;
    TFmtPages Pages;
  };
  // A stop with fewer digits than the start borrows the start's leading digits, and ends in the
  // wrong order are then swapped. "123-5" gives 123 to 125; in "128-15" the 15 becomes 115, which
  // lies below 128, so the range is 115 to 128. Clamping comes before that step: 3000000000
  // becomes 2147483647, the 5 replaces its last digit to give 2147483645, and the ends are
  // swapped.
  const Case cases[] = {
      {u"12-15, 18", {Range(12, 15), Range(18, 18)}},
      {u"S3-S7", {Range(3, 7, u'S')}},
      {u"12a", {Range(12, 12, 0, u'a')}},
      {u"12a-15a", {Range(12, 15, 0, u'a')}},
      {u"S3a-S7a", {Range(3, 7, u'S', u'a')}},
      {u"xi", {}},
      {u"xi-xv", {}},
      {u"", {}},
      {u"1,,2", {Range(1, 1), Range(2, 2)}},
      {u"1;2,3", {Range(1, 1), Range(2, 2), Range(3, 3)}},
      {u"12,", {Range(12, 12)}},
      {u",5", {Range(5, 5)}},
      {u"7-7", {Range(7, 7)}},
      {u"123-5", {Range(123, 125)}},
      {u"1234-56", {Range(1234, 1256)}},
      {u"128-15", {Range(115, 128)}},
      {u"45-12", {Range(12, 45)}},
      {u"p. 12-15", {Range(12, 15)}},
      {u"pp12", {Range(12, 12, u'p')}},
      {u"\u7B2C3-5\u9875", {Range(3, 5, u'\u7B2C')}},
      {u"-5", {Range(5, 5)}},
      {u"5-", {Range(5, 5)}},
      {u"0-7", {Range(7, 7)}},
      {u"0", {}},
      {u"0-0", {}},
      {u"12 to 15", {Range(12, 15)}},
      // Numbers beyond 32 bits count as the largest one instead of wrapping round.
      {u"99999999999", {Range(kMax, kMax)}},
      {u"4294967297", {Range(kMax, kMax)}},
      {u"2147483647-2147483648", {Range(kMax, kMax)}},
      {u"2147483647-999999999", {Range(kMax, kMax)}},
      {u"3000000000-5", {Range(2147483645, kMax)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    // Both sides go through Describe, so the order of the ranges counts as well as their contents.
    EXPECT_EQ(Describe(ParsePageRanges(c.Text)), Describe(c.Pages));
  }
}

// Both ends of a range count, so 12-15 is four pages and 18 adds a fifth. A range from 1 to the
// largest number holds exactly that many pages and still fits; adding a second such range would
// overflow, and the sum stays at the limit.
TEST(PageRanges, CountPagesSumsTheRangesAndSaturates) {
  EXPECT_EQ(CountPages({}), 0);
  EXPECT_EQ(CountPages(ParsePageRanges(u"12-15, 18")), 5);
  EXPECT_EQ(CountPages(ParsePageRanges(u"xi-xv")), 0);
  EXPECT_EQ(CountPages({Range(1, kMax)}), kMax);
  EXPECT_EQ(CountPages({Range(1, kMax), Range(1, kMax)}), kMax);
}

// Abbreviation drops the leading digits that the stop shares with the start: 123-125 becomes
// 123-5, or 123-25 when at least two digits must stay, which also keeps the zero in 101-05. Ends
// of different length are written whole, as in 99-101. A suffix forces both ends to be written in
// full, whereas a prefix is merely left off the abbreviated stop, as in S3-7.
TEST(PageRanges, FormatTable) {
  struct Case {
    TFmtPages Pages;
    TSCPageNumbering Mode;
    const char16_t* Text;
    // The expected page count covers the whole ranges whatever the mode writes: with scpnFirst,
    // 123-125 is written as "123" but still counts as 3.
    int32_t Count;
  };
  const Case cases[] = {
      {{Range(123, 125)}, scpnAbbrevLast, u"123-5", 3},
      {{Range(123, 125)}, scpnAbbrevLast2, u"123-25", 3},
      {{Range(123, 125)}, scpnFull, u"123-125", 3},
      {{Range(123, 125)}, scpnFirst, u"123", 3},
      {{Range(123, 145)}, scpnAbbrevLast, u"123-45", 23},
      {{Range(123, 145)}, scpnAbbrevLast2, u"123-45", 23},
      {{Range(1234, 1256)}, scpnAbbrevLast, u"1234-56", 23},
      {{Range(1234, 1256)}, scpnAbbrevLast2, u"1234-56", 23},
      {{Range(99, 101)}, scpnAbbrevLast, u"99-101", 3},
      {{Range(99, 101)}, scpnAbbrevLast2, u"99-101", 3},
      {{Range(101, 105)}, scpnAbbrevLast, u"101-5", 5},
      {{Range(101, 105)}, scpnAbbrevLast2, u"101-05", 5},
      {{Range(100, 110)}, scpnAbbrevLast2, u"100-10", 11},
      {{Range(12, 15, 0, u'a')}, scpnAbbrevLast, u"12a-15a", 4},
      {{Range(12, 15, 0, u'a')}, scpnAbbrevLast2, u"12a-15a", 4},
      {{Range(12, 15, 0, u'a')}, scpnFull, u"12a-15a", 4},
      {{Range(12, 15, 0, u'a')}, scpnFirst, u"12a", 4},
      {{Range(3, 7, u'S')}, scpnAbbrevLast, u"S3-7", 5},
      {{Range(3, 7, u'S')}, scpnFull, u"S3-S7", 5},
      {{Range(12, 15), Range(18, 18)}, scpnAbbrevLast, u"12-5, 18", 5},
      {{Range(7, 7)}, scpnAbbrevLast, u"7", 1},
      {{Range(7, 7)}, scpnAbbrevLast2, u"7", 1},
      {{Range(7, 7)}, scpnFull, u"7", 1},
      {{Range(12, 15)}, scpnFirst, u"12", 4},
      {{Range(99999, 100001)}, scpnAbbrevLast, u"99999-100001", 3},
      {{Range(kMax, kMax)}, scpnFull, u"2147483647", 1},
      {{}, scpnFull, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.Pages) + " mode " + std::to_string(c.Mode));
    // Starting at -1 makes a count that was not written visible, even in the row with no pages,
    // where the right answer is 0.
    int32_t count = -1;
    EXPECT_EQ(U8(FormatPageRanges(c.Pages, c.Mode, u"-", u", ", &count)), U8(c.Text));
    EXPECT_EQ(count, c.Count);
    EXPECT_EQ(FormatPageRanges(c.Pages, c.Mode, u"-", u", "), c.Text);  // no count asked
  }
  // The connector and the separator come from the arguments and are not fixed in the formatter;
  // here an en dash and a semicolon replace the hyphen and comma of the table.
  EXPECT_EQ(FormatPageRanges({Range(12, 15), Range(18, 19)}, scpnFull, u"\u2013", u"; "),
            u"12\u201315; 18\u201319");
}

TEST(PageRanges, FormatRefusesTheFormatsCallersResolve) {
  for (TSCPageNumbering mode : {scpnAsIs, scpnJournal}) {
    SCOPED_TRACE(mode);
    // The message has to be checked as well as the exception type, which EXPECT_THROW alone does
    // not do. If nothing is thrown, ADD_FAILURE reports it, because the catch block with the check
    // would then be skipped.
    try {
      FormatPageRanges({Range(1, 2)}, mode, u"-", u", ");
      ADD_FAILURE() << "no internal error";
    } catch (const EAssertionFailed& e) {
      // Searching backwards from position 0 can match only at the very start, so this tests the
      // beginning of the message and leaves the rest of its wording free.
      EXPECT_EQ(e.Message().rfind(u"Internal error, please contact us: ", 0), 0u);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Number items
// ---------------------------------------------------------------------------------------------

// Builds the fields of an item from texts, "#" standing for the bibliography number, and cuts
// its brackets out as the citation formatter does.
void FillItem(TFmtBibNumItem& Item, std::initializer_list<const char16_t*> Texts) {
  for (const char16_t* text : Texts) {
    TQZStyleTemplateField& field = Item.Fields().Add();
    // The view compares the characters; comparing the two pointers would depend on where the
    // literals are stored.
    if (WideStringView(text) == u"#") {
      field.SetFieldType(scftBibNum);
      // The index is valid at this moment only. SplitBrackets may insert fields in front of the
      // number and then moves the position along: "see [", "#", "]: " starts with the number at 1
      // and ends with it at 2.
      Item.SetPosBibNum(field.Index());
    } else {
      field.SetText(text);
    }
  }
  // This has to come after the loop, since the brackets are looked for on both sides of the number
  // and its position must be known by then.
  Item.SplitBrackets();
}

// The fields of an item as text, "#" for the number, with the three positions.
std::string Layout(const TFmtBibNumItem& Item) {
  // Adjacent text fields stay distinguishable because each has its own quotes: "see [" cut in two
  // shows as 'see ''['. The trailing numbers are the indexes of the opening bracket, the number
  // and the closing bracket, with -1 for one that is absent.
  std::string text;
  for (int32_t k = 0; k < Item.Fields().Count(); ++k) {
    const TQZStyleTemplateField& f = Item.Fields().Items(k);
    text += f.FieldType() == scftBibNum ? std::string("#") : "'" + U8(f.Text()) + "'";
  }
  return text + " " + std::to_string(Item.PosBracketStart()) + "/" +
         std::to_string(Item.PosBibNum()) + "/" + std::to_string(Item.PosBracketStop());
}

TEST(BibNumItem, NewItemAndItsList) {
  TFmtBibNumItems list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  TFmtBibNumItem& a = list.AddNew();
  EXPECT_EQ(a.Fields().Count(), 0);
  EXPECT_EQ(a.Children().Count(), 0);
  EXPECT_EQ(a.PosBibNum(), -1);
  EXPECT_EQ(a.PosBracketStart(), -1);
  EXPECT_EQ(a.PosBracketStop(), -1);
  EXPECT_EQ(a.NumStart(), 1);
  EXPECT_EQ(a.NumStop(), 1);
  EXPECT_EQ(a.NumGroup(), 0);
  EXPECT_FALSE(a.IsGroupDirty() || a.IsInGroupRef() || a.IsOmitGroupNum());
  EXPECT_EQ(a.Group(), nullptr);
  EXPECT_EQ(a.Ref(), nullptr);

  TFmtBibNumItem& c = list.AddNew();
  // Inserting at 1 puts the item between the two that exist. Comparing addresses afterwards shows
  // that references handed out earlier still refer to the same items when the list grows.
  TFmtBibNumItem& b = list.InsertNew(1);
  EXPECT_EQ(&list.Items(0), &a);
  EXPECT_EQ(&list.Items(1), &b);
  EXPECT_EQ(&list.Items(2), &c);
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Last(), &c);
  list.Delete(0);
  EXPECT_EQ(list.First(), &b);
  // Two items are left after the deletion, so 2 is already out of range for reading and deleting.
  // Insertion also accepts the position just behind the last item, which is why its failing index
  // is 3.
  EXPECT_THROW(list.Items(2), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_THROW(list.InsertNew(3), EListError);
  EXPECT_THROW(list.Delete(2), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(BibNumItem, AssignCopiesAllButChildrenAndTheDirtyMark) {
  TFmtRefGroup group;
  TFmtBibNumItem source;
  FillItem(source, {u"[", u"#", u"]"});
  // From here on each property gets a value that differs from that of a new item, so a property
  // that Assign forgets shows up as its default in the copy.
  source.Children().AddNew();
  source.SetGroup(&group);
  source.SetIsGroupDirty(true);
  source.SetIsInGroupRef(true);
  source.SetIsOmitGroupNum(true);
  source.SetNumGroup(5);
  source.SetNumStart(2);
  source.SetNumStop(3);

  TFmtBibNumItem copy;
  copy.Assign(source);
  EXPECT_EQ(Layout(copy), "'['#']' 0/1/2");
  EXPECT_EQ(copy.Group(), &group);
  EXPECT_TRUE(copy.IsInGroupRef());
  EXPECT_TRUE(copy.IsOmitGroupNum());
  EXPECT_EQ(copy.NumGroup(), 5);
  EXPECT_EQ(copy.NumStart(), 2);
  EXPECT_EQ(copy.NumStop(), 3);
  EXPECT_FALSE(copy.IsGroupDirty());
  EXPECT_EQ(copy.Children().Count(), 0);
  // The fields are copies of their own.
  source.Fields().Items(0).SetText(u"(");
  EXPECT_EQ(copy.Fields().Items(0).Text(), u"[");

  TQZStyleFont font;
  // Assign takes other kinds of objects as an argument, so a wrong type is found only at run time
  // and is reported by an exception.
  EXPECT_THROW(copy.Assign(font), EConvertError);
}

TEST(BibNumItem, SplitBracketsMakesNoEmptyFields) {
  struct Case {
    std::initializer_list<const char16_t*> Texts;
    const char* Layout;
  };
  // In these rows the bracket chosen is the one nearest the number: in "[(" it is the round one,
  // and the square one becomes text outside it. Other fields may stand in between, as with "[",
  // "a", "#". Where the bracket already fills its field nothing is cut, so no empty field appears
  // and the indexes stay as they were.
  const Case cases[] = {
      {{u"[", u"#", u"]"}, "'['#']' 0/1/2"},
      {{u"#"}, "# -1/0/-1"},
      {{u"a", u"#", u"b"}, "'a'#'b' -1/1/-1"},
      {{u"see [", u"#", u"]: "}, "'see ''['#']'': ' 1/2/3"},
      {{u"[(", u"#", u")]"}, "'[''('#')'']' 1/2/3"},
      {{u"(x", u"#", u"y)"}, "'(''x'#'y'')' 0/2/4"},
      {{u"[", u"a", u"#", u"b", u"]"}, "'[''a'#'b'']' 0/2/4"},
      {{u"#", u"]", u"["}, "#']''[' -1/0/1"},
  };
  for (const Case& c : cases) {
    TFmtBibNumItem item;
    FillItem(item, c.Texts);
    EXPECT_EQ(Layout(item), c.Layout);
  }
  // Only the cut-off texts are new fields; the bracket keeps its field and font.
  TFmtBibNumItem item;
  TQZStyleTemplateField& open = item.Fields().Add();
  open.SetText(u"see [");
  open.Font().SetBold(true);
  item.Fields().Add().SetFieldType(scftBibNum);
  item.SetPosBibNum(1);
  item.SplitBrackets();
  // The address proves that the original field now holds the bracket and that "see " went into a
  // field inserted before it, which starts with a font of its own and is therefore not bold.
  EXPECT_EQ(&item.Fields().Items(1), &open);
  EXPECT_TRUE(item.Fields().Items(1).Font().Bold());
  EXPECT_FALSE(item.Fields().Items(0).Font().Bold());
}

TEST(BibNumItem, BracketOperations) {
  TFmtBibNumItem item;
  FillItem(item, {u"[", u"#", u"]"});
  EXPECT_TRUE(item.IsEnclosed());
  // Removing the opening bracket deletes its field, so the number and the closing bracket each
  // move down by one: 0/1/2 becomes -1/0/1. The item still counts as enclosed, because that only
  // asks whether text stands outside the brackets or the bare number.
  item.RemoveBracketStart();
  EXPECT_EQ(Layout(item), "#']' -1/0/1");
  EXPECT_TRUE(item.HasNoBracketStart());
  EXPECT_TRUE(item.IsEnclosed());
  item.RemoveBracketStop();
  EXPECT_EQ(Layout(item), "# -1/0/-1");
  EXPECT_TRUE(item.IsEnclosed());
  item.RemoveBracketStart();  // nothing left to remove
  item.RemoveBracketStop();
  EXPECT_EQ(Layout(item), "# -1/0/-1");

  // Without its closing bracket an item keeps -1 there.
  TFmtBibNumItem open;
  // The removal shifts the later positions down, but an absent closing bracket must stay at -1 and
  // not slide to -2.
  FillItem(open, {u"[", u"#"});
  open.RemoveBracketStart();
  EXPECT_EQ(Layout(open), "# -1/0/-1");

  // With children the first and the last child lose them.
  TFmtBibNumItem parent;
  FillItem(parent, {u"[", u"#", u"]"});
  FillItem(parent.Children().AddNew(), {u"[", u"#", u"]"});
  FillItem(parent.Children().AddNew(), {u"[", u"#", u"]"});
  // Once there are children, the parent's own fields are left alone. The first child loses only
  // its opening bracket and the last only its closing one, so one pair encloses the whole series.
  parent.RemoveBracketStart();
  parent.RemoveBracketStop();
  EXPECT_EQ(Layout(parent), "'['#']' 0/1/2");
  EXPECT_EQ(Layout(parent.Children().Items(0)), "#']' -1/0/1");
  EXPECT_EQ(Layout(parent.Children().Items(1)), "'['# 0/1/-1");

  TFmtBibNumItem prefixed;
  // The text "see " stands outside the opening bracket, so the start is not enclosed although a
  // bracket exists. In the next item " f." has the same effect at the end.
  FillItem(prefixed, {u"see [", u"#", u"]"});
  EXPECT_FALSE(prefixed.StartsEnclosed());
  EXPECT_TRUE(prefixed.EndsEnclosed());
  EXPECT_FALSE(prefixed.IsEnclosed());
  TFmtBibNumItem suffixed;
  FillItem(suffixed, {u"#", u" f."});
  EXPECT_TRUE(suffixed.StartsEnclosed());
  EXPECT_FALSE(suffixed.EndsEnclosed());
}

TEST(BibNumItem, TruncateJoinAndSplit) {
  TFmtBibNumItem item;
  FillItem(item, {u"see [", u"#", u"] p.", u" 3"});
  // Everything behind the number goes, the closing bracket included, so its position falls back to
  // -1. Cutting before the number then leaves the number alone at index 0.
  item.TruncateAfterNumber();
  EXPECT_EQ(Layout(item), "'see ''['# 1/2/-1");
  item.TruncateBeforeNumber();
  EXPECT_EQ(Layout(item), "# -1/0/-1");

  TFmtBibNumItem after;
  FillItem(after, {u"[", u"#", u"]", u"."});
  after.TruncateBeforeNumber();
  EXPECT_EQ(Layout(after), "#']''.' -1/0/1");

  // 1 and 2 join into the run 1-2, which takes the closing bracket of 2.
  TFmtBibNumItem left;
  FillItem(left, {u"[", u"#"});
  left.SetNumStart(1);
  left.SetNumStop(1);
  TFmtBibNumItem right;
  FillItem(right, {u"x", u"#", u"]", u"y"});
  right.SetNumStart(2);
  right.SetNumStop(2);
  // The run keeps the left item's fields up to its number and takes the right item's fields from
  // behind its number. The "x" in front of 2 is therefore lost, while "]" and "y" move over and
  // the closing position becomes 2. Only the upper end of the numbers changes.
  left.JoinRun(right);
  EXPECT_EQ(Layout(left), "'['#']''y' 0/1/2");
  EXPECT_EQ(left.NumStop(), 2);
  EXPECT_EQ(left.NumStart(), 1);

  // Split back: the opening bracket stays, the closing one goes with the last number.
  TFmtBibNumItem last;
  left.SetNumGroup(7);
  // With false the group number is left as it is, so both parts keep 7. That suits group members,
  // where the numbers of the run are letters within one group.
  left.SplitLast(last, false);
  EXPECT_EQ(Layout(left), "'['# 0/1/-1");
  EXPECT_EQ(Layout(last), "#']''y' -1/0/1");
  EXPECT_EQ(left.NumStart(), 1);
  EXPECT_EQ(left.NumStop(), 1);
  EXPECT_EQ(last.NumStart(), 2);
  EXPECT_EQ(last.NumStop(), 2);
  EXPECT_EQ(left.NumGroup(), 7);
  EXPECT_EQ(last.NumGroup(), 7);

  TFmtBibNumItem run;
  FillItem(run, {u"[", u"#", u"]"});
  run.SetNumStart(4);
  run.SetNumStop(6);
  TFmtBibNumItem six;
  // With true the numbers are citation numbers themselves, so each part takes its own as group
  // number: 4-6 splits into 4-5 with 4, and 6 with 6.
  run.SplitLast(six, true);
  EXPECT_EQ(run.NumGroup(), 4);
  EXPECT_EQ(run.NumStop(), 5);
  EXPECT_EQ(six.NumGroup(), 6);
}

// ---------------------------------------------------------------------------------------------
// Number runs
// ---------------------------------------------------------------------------------------------

// One number of a citation: a plain citation number, or member Member (from 1) of Group.
struct Cited {
  // BuildItems stores this as the item's group number, for plain citation numbers as well as for
  // members.
  int32_t Number;
  // Zero marks a plain number, since members count from 1.
  int32_t Member = 0;
  TFmtRefGroup* Group = nullptr;
  const char16_t* Prefix = nullptr;  // the reference's citation prefix
};

// The citation's number items, as the citation formatter builds them from its template.
void BuildItems(TFmtBibNumItems& Items, const std::vector<Cited>& Numbers,
                std::initializer_list<const char16_t*> Template) {
  for (const Cited& c : Numbers) {
    TFmtBibNumItem& item = Items.AddNew();
    // The prefix becomes the first field, which pushes the number one place further back; the
    // position is read from the field's own index and so stays right.
    if (c.Prefix != nullptr) item.Fields().Add().SetText(c.Prefix);
    for (const char16_t* text : Template) {
      TQZStyleTemplateField& field = item.Fields().Add();
      if (WideStringView(text) == u"#") {
        field.SetFieldType(scftBibNum);
        item.SetPosBibNum(field.Index());
      } else {
        field.SetText(text);
      }
    }
    item.SplitBrackets();
    // For a plain number only the group number is set here, and start and stop keep their initial
    // 1. CompressNumberRuns fills them in from the group number, even for a lone item.
    item.SetNumGroup(c.Number);
    item.SetGroup(c.Group);
    if (c.Member > 0) {
      item.SetIsInGroupRef(true);
      item.SetNumStart(c.Member);
      item.SetNumStop(c.Member);
    }
  }
}

// The items written as the citation formatter writes them: separator ",", connector "-",
// group members in lower-case letters.
WideString Written(const TFmtBibNumItems& Items) {
  // Separators are written between items, outside their fields. "[1-3,5]" therefore comes out only
  // if compression has taken the inner brackets away, leaving "[" on the first item and "]" on the
  // last.
  WideString text;
  for (int32_t k = 0; k < Items.Count(); ++k) {
    const TFmtBibNumItem& item = Items.Items(k);
    if (k > 0) text += u",";
    for (int32_t f = 0; f < item.Fields().Count(); ++f) {
      if (f != item.PosBibNum()) {
        text += item.Fields().Items(f).Text();
      } else if (item.IsInGroupRef()) {
        // A later member of the same group leaves out the number, which turns 5a,5c into 5a,c.
        if (!item.IsOmitGroupNum()) text += IntToStr(item.NumGroup());
        text += FormatGroupNumber(scgnAsciiLower, item.NumStart());
        if (item.NumStart() < item.NumStop()) {
          text += u"-" + FormatGroupNumber(scgnAsciiLower, item.NumStop());
        }
      } else if (item.NumStart() < item.NumStop()) {
        text += IntToStr(item.NumStart()) + u"-" + IntToStr(item.NumStop());
      } else {
        // A lone plain number is read from the group number. A group cited as a whole also ends up
        // here, since it is no longer marked as a member.
        text += IntToStr(item.NumGroup());
      }
    }
  }
  return text;
}

// Groups of references to cite members of: a group knows its size by its references.
class NumberRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::FillStandardMetaData(*GetItemMetaDataManager()); }

  TFmtRefGroup* Group(int32_t Size) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    for (int32_t k = 0; k < Size; ++k) {
      auto ref = MakeItem<TFmtReference>();
      // The pool is handed the reference itself, while the group gets just a plain pointer to it.
      FPool.AddItem(ref);
      group->AddReference(ref.get());
    }
    return group;
  }

  // Members are destroyed in reverse order of declaration, so the groups go before the pool whose
  // references they point to, and the environment goes last. Keep this order when adding members.
  test::ModelEnv FEnv;
  TFmtReferences FPool{true, false};
  TFmtRefGroupStore FGroups;
};

TEST_F(NumberRunsTest, CompressTable) {
  TFmtRefGroup* three = Group(3);
  TFmtRefGroup* five = Group(5);
  TFmtRefGroup* two = Group(2);
  TFmtRefGroup* mirror = Group(1);  // its own size would not make it whole
  mirror->SetIsMirror(true);
  mirror->SetMirrorMain(two);
  TFmtRefGroup* orphan = Group(2);  // its own size would make it whole
  orphan->SetIsMirror(true);
  // Naming the list keeps its array alive for the whole test. The rows copy only the
  // initializer_list, which refers to that array and does not own the strings.
  const auto bracketed = {u"[", u"#", u"]"};
  struct Case {
    const char* What;
    std::vector<Cited> Numbers;
    std::initializer_list<const char16_t*> Template;
    // A run survives if its last number minus its first is at least this value, with anything
    // below 1 treated as 1. 1 to 3 has a difference of 2, so it stays joined at interval 2 and
    // falls apart at 3.
    int32_t Interval;
    const char16_t* Text;
  };
  // Numbers join only when each is one more than the last. A group whose members are all cited in
  // order becomes a plain number and can join its neighbours: 1, 2a, 2b, 3 gives 1-3. A partly
  // cited group stays apart, as in 4,5a-b,6. A mirror is measured by its main group, and without
  // one it does not count as whole. A citation prefix keeps its item out of runs and shared
  // brackets, and one on a member does so for its whole group.
  const Case cases[] = {
      {"worked example", {{1}, {2}, {3}, {5}}, bracketed, 1, u"[1-3,5]"},
      {"interval 2 keeps 1-3", {{1}, {2}, {3}, {5}}, bracketed, 2, u"[1-3,5]"},
      {"interval 3 splits 1-3", {{1}, {2}, {3}, {5}}, bracketed, 3, u"[1,2,3,5]"},
      {"1, 2, 5", {{1}, {2}, {5}}, bracketed, 1, u"[1-2,5]"},
      {"1, 2, 5 interval 2", {{1}, {2}, {5}}, bracketed, 2, u"[1,2,5]"},
      {"interval below 1", {{1}, {2}, {5}}, bracketed, 0, u"[1-2,5]"},
      {"brackets as style prefix and suffix", {{1}, {2}, {3}, {5}}, {u"#"}, 1, u"1-3,5"},
      {"round brackets", {{4}, {5}}, {u"(", u"#", u")"}, 1, u"(4-5)"},
      {"not in order", {{3}, {2}, {1}}, bracketed, 1, u"[3,2,1]"},
      {"single item", {{7}}, bracketed, 1, u"[7]"},
      {"members 1 and 3 of 3", {{5, 1, three}, {5, 3, three}}, bracketed, 1, u"[5a,c]"},
      {"every member", {{5, 1, three}, {5, 2, three}, {5, 3, three}}, bracketed, 1, u"[5]"},
      {"every member, out of order",
       {{5, 2, three}, {5, 1, three}, {5, 3, three}},
       bracketed,
       1,
       u"[5b,a,c]"},
      {"members 1 and 2 of 5", {{5, 1, five}, {5, 2, five}}, bracketed, 1, u"[5a-b]"},
      {"members 1 and 2 of 5, interval 2", {{5, 1, five}, {5, 2, five}}, bracketed, 2, u"[5a,b]"},
      {"members 1 to 3 of 5", {{5, 1, five}, {5, 2, five}, {5, 3, five}}, bracketed, 1, u"[5a-c]"},
      {"a single member", {{5, 2, three}}, bracketed, 1, u"[5b]"},
      {"whole group between plain numbers",
       {{1}, {2, 1, two}, {2, 2, two}, {3}},
       bracketed,
       1,
       u"[1-3]"},
      {"members between plain numbers",
       {{4}, {5, 1, five}, {5, 2, five}, {6}},
       bracketed,
       1,
       u"[4,5a-b,6]"},
      {"mirror counts its main group", {{2, 1, mirror}, {2, 2, mirror}}, bracketed, 1, u"[2]"},
      {"mirror without main group", {{2, 1, orphan}, {2, 2, orphan}}, bracketed, 1, u"[2a-b]"},
      {"citation prefix keeps the brackets",
       {{1, 0, nullptr, u"see "}, {2}, {3}},
       bracketed,
       1,
       u"see [1],[2-3]"},
      {"a member with a prefix marks its group",
       {{1}, {5, 1, five, u"see "}, {5, 2, five}, {6}},
       bracketed,
       1,
       u"[1],see [5a],[5b],[6]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFmtBibNumItems items;
    // Compression changes the list in place, so each row needs freshly built items.
    BuildItems(items, c.Numbers, c.Template);
    CompressNumberRuns(items, c.Interval);
    EXPECT_EQ(U8(Written(items)), U8(c.Text));
    // The joined numbers live in the start and stop of one flat item; none of them may be left
    // behind as a child.
    for (int32_t k = 0; k < items.Count(); ++k) EXPECT_EQ(items.Items(k).Children().Count(), 0);
  }
}

TEST_F(NumberRunsTest, MemberFlagsAfterCompression) {
  TFmtRefGroup* five = Group(5);
  TFmtBibNumItems items;
  BuildItems(items, {{5, 1, five}, {5, 2, five}}, {u"[", u"#", u"]"});
  // Members 1 and 2 differ by 1, which is below the interval of 2, so they stay two items. Only
  // the second drops the group number, giving 5a,b.
  CompressNumberRuns(items, 2);
  ASSERT_EQ(items.Count(), 2);
  EXPECT_TRUE(items.Items(0).IsInGroupRef());
  EXPECT_FALSE(items.Items(0).IsOmitGroupNum());
  EXPECT_TRUE(items.Items(1).IsInGroupRef());
  EXPECT_TRUE(items.Items(1).IsOmitGroupNum());
  EXPECT_EQ(items.Items(0).Group(), five);

  TFmtRefGroup* three = Group(3);
  TFmtBibNumItems whole;
  BuildItems(whole, {{5, 1, three}, {5, 2, three}, {5, 3, three}}, {u"[", u"#", u"]"});
  CompressNumberRuns(whole, 1);
  ASSERT_EQ(whole.Count(), 1);
  EXPECT_FALSE(whole.Items(0).IsInGroupRef());
  // The group became a plain number, so start and stop now hold the citation number 5 and no
  // longer the member range 1 to 3.
  EXPECT_EQ(whole.Items(0).NumStart(), 5);
  EXPECT_EQ(whole.Items(0).NumStop(), 5);
}

TEST_F(NumberRunsTest, EmptyAndSingleLists) {
  TFmtBibNumItems empty;
  CompressNumberRuns(empty, 1);
  EXPECT_EQ(empty.Count(), 0);
  TFmtBibNumItems single;
  BuildItems(single, {{9}}, {u"#"});
  // There is nothing to join, yet the call is still needed: it replaces the initial 1 in start and
  // stop by the citation number 9.
  CompressNumberRuns(single, 1);
  ASSERT_EQ(single.Count(), 1);
  EXPECT_EQ(single.Items(0).NumStart(), 9);
  EXPECT_EQ(single.Items(0).NumStop(), 9);
}

TEST_F(NumberRunsTest, NumbersAtTheEndsOfTheRangeDoNotOverflow) {
  TFmtBibNumItems items;
  // The largest number is followed directly by the smallest. Adding one to the largest with
  // wraparound would make them look consecutive and merge all four numbers into one run.
  BuildItems(items, {{kMax - 1}, {kMax}, {kMin}, {kMin + 1}}, {u"[", u"#", u"]"});
  CompressNumberRuns(items, 1);
  // In the second run the first hyphen of the pair is the connector and the other is the minus
  // sign of -2147483647.
  EXPECT_EQ(Written(items), u"[2147483646-2147483647,-2147483648--2147483647]");
  // A member run over the whole range is as wide as no 32-bit number says.
  TFmtBibNumItems wide;
  BuildItems(wide, {{5, 1, Group(3)}}, {u"[", u"#", u"]"});
  wide.Items(0).SetNumStart(kMin);
  wide.Items(0).SetNumStop(kMax);
  // The difference between the ends is 4294967295. Held in 32 signed bits it would turn into -1,
  // fall below the interval and split the run; one item with unchanged ends shows that it does
  // not.
  CompressNumberRuns(wide, kMax);
  ASSERT_EQ(wide.Count(), 1);
  EXPECT_EQ(wide.Items(0).NumStart(), kMin);
  EXPECT_EQ(wide.Items(0).NumStop(), kMax);
}

TEST_F(NumberRunsTest, ItemsWhosePositionsDoNotFitAreRefusedUnchanged) {
  struct Case {
    const char* What;
    int32_t Open;
    int32_t Number;
    int32_t Close;
  };
  // Each item has three fields, so valid indexes are 0 to 2. The opening bracket must lie before
  // the number and the closing one behind it; -1 is accepted for an absent bracket but not for the
  // number. Each row breaks one of these rules.
  const Case cases[] = {
      {"no number", 0, -1, 2},
      {"number beyond the fields", 0, 3, -1},
      {"opening after number", 2, 1, -1},
      {"closing before number", -1, 1, 0},
      {"closing beyond the fields", 0, 1, 3},
      {"below -1", -2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFmtBibNumItems items;
    BuildItems(items, {{1}, {2}}, {u"[", u"#", u"]"});
    // The faulty item is the second one on purpose. The first item still has its brackets after
    // the exception, which shows that the positions are checked before anything is changed.
    TFmtBibNumItem& bad = items.Items(1);
    bad.SetPosBracketStart(c.Open);
    bad.SetPosBibNum(c.Number);
    bad.SetPosBracketStop(c.Close);
    EXPECT_THROW(CompressNumberRuns(items, 1), EAssertionFailed);
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(Layout(items.Items(0)), "'['#']' 0/1/2");
  }
}

// ---------------------------------------------------------------------------------------------
// Fuzz seeds
// ---------------------------------------------------------------------------------------------

// A citation as the page-range fuzz target reads it: the interval, then one code unit per item,
// plain numbers (bit 0 clear, the number in bits 1-5) or members (bit 0 set, the group in bits
// 1-3, the member in bits 4-7), the template in bits 8-15.
WideChar PlainUnit(int32_t Number, int32_t Template = 0) {
  // The number is stored less one, so five bits cover 1 to 32, and PlainUnit(5) is 8. Nothing is
  // masked: a larger number would spill into the bits above, and one beyond 128 into the template.
  return static_cast<WideChar>(((Number - 1) << 1) | (Template << 8));
}
WideChar MemberUnit(int32_t Group, int32_t Member, int32_t Template = 0) {
  // The group is stored as it is, from 0 to 7, and the member less one, from 1 to 16.
  // MemberUnit(2, 3) is 1 + 4 + 32 = 37.
  return static_cast<WideChar>(1 | (Group << 1) | ((Member - 1) << 4) | (Template << 8));
}

TEST(PageRanges, FuzzSeedsAreOurOwnPageTextsAndCitations) {
  std::vector<test::FuzzSeed> seeds;
  // The text is parsed and written again, so these two seeds have the form our own formatter
  // produces: 123-5 is read as 123 to 125 and comes out as 123-125 in one seed and 123-25 in the
  // other.
  const TFmtPages pages = ParsePageRanges(u"12-15, 18; S3a-S7a, 123-5, 1234-56");
  seeds.emplace_back("full", test::Utf16LEBytes(FormatPageRanges(pages, scpnFull, u"-", u", ")));
  seeds.emplace_back("abbreviated",
                     test::Utf16LEBytes(FormatPageRanges(pages, scpnAbbrevLast2, u"-", u", ")));
  // These texts go in as they stand, because parsing and writing them would remove what makes them
  // useful, such as empty parts, reversed ends and numbers that are too large.
  for (const auto& [name, text] : std::vector<std::pair<std::string, WideString>>{
           {"separators", u"1,,2;;3,"},
           {"letters-only", u"xi-xv"},
           {"cjk", u"第3-5页"},
           {"overflow", u"99999999999-2147483648, 2147483647-999999999, 3000000000-5"},
           {"reversed", u"128-15, 45-12"}}) {
    seeds.emplace_back(name, test::Utf16LEBytes(text));
  }
  // The units are given as brace lists because many of these strings begin with a zero unit, which
  // would end an ordinary null-terminated literal at once.
  const std::vector<std::pair<std::string, WideString>> citations = {
      {"citation-worked-example", {0, PlainUnit(1), PlainUnit(2), PlainUnit(3), PlainUnit(5)}},
      {"citation-interval-3", {2, PlainUnit(1), PlainUnit(2), PlainUnit(3), PlainUnit(5)}},
      {"citation-members", {0, MemberUnit(2, 1), MemberUnit(2, 3), PlainUnit(7)}},
      {"citation-whole-group",
       {0, PlainUnit(1), MemberUnit(1, 1), MemberUnit(1, 2), MemberUnit(2, 1), MemberUnit(2, 2),
        MemberUnit(2, 3)}},
      {"citation-mirrors", {1, MemberUnit(3, 1), MemberUnit(4, 1), MemberUnit(5, 1)}},
      {"citation-templates",
       {0, PlainUnit(1, 1), PlainUnit(2, 2), PlainUnit(3, 3), PlainUnit(4, 4), PlainUnit(5, 5),
        PlainUnit(6, 6), MemberUnit(3, 2, 5), MemberUnit(3, 3)}},
  };
  for (const auto& [name, units] : citations) seeds.emplace_back(name, test::Utf16LEBytes(units));
  test::CheckFuzzCorpus("PageRangeFuzz", seeds);
}

}  // namespace
}  // namespace qz
