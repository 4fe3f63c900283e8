// The editing operations of the marked-field classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formatter/QZMarkedFields.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// A field with a plain text and ranges given in their stored list form, counting its events.
class FieldUnderEdit {
 public:
  FieldUnderEdit(const WideString& Plain, WideStringView Ranges) {
    FField = FFields.GetMarkedFieldByName(u"title", true);
    FField->SetPlainText(Plain);
    FField->MarkedItems().LoadFromWideString(Ranges);
    FField->OnChanged = [this] { ++Changes; };
    FField->OnFieldValueChanged = [this](const WideString& AField, const WideString& AValue) {
      Values.push_back(U8(AField) + "=" + U8(AValue));
    };
  }

  TMarkedField& Field() { return *FField; }
  TMarkedItems& Items() { return FField->MarkedItems(); }
  // The ranges in their stored form, blanks for the TABs.
  std::string Ranges() const {
    std::string ranges = U8(FField->MarkedItems().ToWideString());
    for (char& c : ranges) c = c == '\t' ? ' ' : c;
    return ranges;
  }

  int Changes = 0;
  std::vector<std::string> Values;

 private:
  TMarkedFields FFields;
  TMarkedField* FField;
};

struct EditCase {
  const char* Name;
  const char16_t* Plain;
  const char16_t* Ranges;
  std::function<void(TMarkedField&)> Edit;
  const char* Expected;
  int Changes;
  std::vector<std::string> Values;
};

void RunEdits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FieldUnderEdit f(c.Plain, c.Ranges);
    c.Edit(f.Field());
    EXPECT_EQ(f.Ranges(), c.Expected);
    EXPECT_EQ(f.Changes, c.Changes);
    EXPECT_EQ(f.Values, c.Values);
    // The plain text is the owner's to change.
    EXPECT_EQ(f.Field().PlainText(), c.Plain);
  }
}

TEST(MarkedFieldEdit, MarkMergesRangesOfTheCode) {
  const char16_t* ten = u"abcdefghij";
  auto mark = [](const char16_t* code, int32_t start, int32_t length) {
    return [=](TMarkedField& f) { f.Mark(code, start, length); };
  };
  RunEdits({
      {"a new range", ten, u"", mark(u"b", 2, 3), "b|2|3 ", 1, {}},
      {"a part covered already", ten, u"b|1|5", mark(u"b", 2, 2), "b|1|5 ", 0, {}},
      {"a part overlapping the end", ten, u"b|1|5", mark(u"b", 4, 4), "b|1|7 ", 1, {}},
      {"a part overlapping the start", ten, u"b|4|3", mark(u"b", 2, 3), "b|2|5 ", 1, {}},
      {"a part right after a range", ten, u"b|1|3", mark(u"b", 4, 2), "b|1|5 ", 1, {}},
      {"a part right before a range", ten, u"b|4|3", mark(u"b", 2, 2), "b|2|5 ", 1, {}},
      {"a part bridging two ranges", ten, u"b|1|2\tb|6|2", mark(u"b", 3, 3), "b|1|7 ", 1, {}},
      {"a part covering ranges", ten, u"b|2|1\tb|5|2", mark(u"b", 1, 8), "b|1|8 ", 1, {}},
      {"another code", ten, u"b|1|3", mark(u"i", 3, 2), "b|1|3 i|3|2 ", 1, {}},
      {"codes compare exactly", ten, u"b|1|3", mark(u"B", 4, 2), "b|1|3 B|4|2 ", 1, {}},
      {"cut at the end of the text", ten, u"", mark(u"b", 8, 10), "b|8|3 ", 1, {}},
      {"start 0", ten, u"", mark(u"b", 0, 2), "", 0, {}},
      {"start beyond the text", ten, u"", mark(u"b", 11, 1), "", 0, {}},
      {"length 0", ten, u"", mark(u"b", 2, 0), "", 0, {}},
      {"negative length", ten, u"b|1|2", mark(u"b", 3, -1), "b|1|2 ", 0, {}},
  });
}

TEST(MarkedFieldEdit, MarkAnswersTheRangeThatCoversThePart) {
  FieldUnderEdit f(u"abcdefghij", u"b|1|3\ti|1|9");
  TMarkedItem* covering = f.Field().Mark(u"b", 2, 1);
  ASSERT_NE(covering, nullptr);
  EXPECT_EQ(covering, &f.Items().GetMarkedItem(0));
  TMarkedItem* merged = f.Field().Mark(u"b", 3, 4);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->ToWideString(), u"b|1|6");
  EXPECT_EQ(merged->PlainText(), u"abcdef");
  EXPECT_EQ(f.Field().Mark(u"b", 11, 1), nullptr);
}

TEST(MarkedFieldEdit, UnMarkSplitsWhatReachesBeyondThePart) {
  auto unmark = [](const char16_t* code, int32_t start, int32_t length) {
    return [=](TMarkedField& f) { f.UnMark(code, start, length); };
  };
  const char16_t* twelve = u"abcdefghijkl";
  RunEdits({
      {"the middle of a range", twelve, u"b|1|10", unmark(u"b", 4, 3), "b|1|3 b|7|4 ", 3, {}},
      {"a range within", twelve, u"b|2|3", unmark(u"b", 1, 10), "", 1, {}},
      {"the start of a range", twelve, u"b|3|5", unmark(u"b", 1, 4), "b|5|3 ", 2, {}},
      {"the end of a range", twelve, u"b|3|5", unmark(u"b", 6, 5), "b|3|3 ", 2, {}},
      {"ranges of other codes stay",
       twelve,
       u"i|1|10\tB|1|10",
       unmark(u"b", 1, 10),
       "i|1|10 B|1|10 ",
       1,
       {}},
      {"a part running past the text", twelve, u"b|5|8", unmark(u"b", 10, 100), "b|5|5 ", 2, {}},
      // Ranges read as stored may overlap; none of them keeps the part.
      {"overlapping ranges of one code",
       twelve,
       u"b|1|10\tb|3|10",
       unmark(u"b", 5, 2),
       "b|1|4 b|7|6 ",
       4,
       {}},
      // An empty part unmarks nothing, and the operation ends.
      {"an empty part", twelve, u"b|1|10", unmark(u"b", 5, 0), "b|1|10 ", 1, {}},
      {"a negative length", twelve, u"b|1|10", unmark(u"b", 5, -3), "b|1|10 ", 1, {}},
  });
}

TEST(MarkedFieldEdit, MarkedAndStyledPositions) {
  FieldUnderEdit f(u"abcdefgh", u"b|3|3\tsup|7|1");
  struct Case {
    const char16_t* Code;
    int32_t Pos;
    bool Marked;
    bool Styled;
  };
  const Case cases[] = {
      {u"b", 3, true, true},   {u"b", 5, true, true},   {u"b", 6, false, false},
      {u"b", 2, false, false}, {u"B", 4, false, true},  {u"SUP", 7, false, true},
      {u"sup", 7, true, true}, {u"i", 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Code) + " at " + std::to_string(c.Pos));
    EXPECT_EQ(f.Field().IsMarked(c.Code, c.Pos, 100), c.Marked);
    EXPECT_EQ(f.Field().HasStyle(c.Code, c.Pos), c.Styled);
  }
}

TEST(MarkedFieldEdit, ClearFormatRemovesEveryCodeFromThePart) {
  auto clear = [](int32_t start, int32_t length) {
    return [=](TMarkedField& f) { f.ClearFormat(start, length); };
  };
  const char16_t* twelve = u"abcdefghijkl";
  RunEdits({
      {"the middle of a range", twelve, u"b|1|10", clear(4, 3), "b|1|3 b|7|4 ", 1, {}},
      {"every code", twelve, u"b|1|4\ti|3|6\tu|10|2", clear(3, 4), "b|1|2 u|10|2 i|7|2 ", 1, {}},
      {"the start of a range", twelve, u"b|3|5", clear(1, 4), "b|5|3 ", 1, {}},
      {"a part starting with a range", twelve, u"b|3|5", clear(3, 2), "b|5|3 ", 1, {}},
      {"ranges within", twelve, u"b|2|2\ti|1|5", clear(1, 5), "", 1, {}},
      {"ranges apart", twelve, u"b|1|2\ti|8|2", clear(3, 5), "b|1|2 i|8|2 ", 1, {}},
      // An empty or reversed part would otherwise cut a range into overlapping pieces.
      {"an empty part", twelve, u"b|1|10", clear(5, 0), "b|1|10 ", 0, {}},
      {"a reversed part", twelve, u"b|1|10", clear(5, -2), "b|1|10 ", 0, {}},
      {"everything", twelve, u"b|1|10\ti|2|2", [](TMarkedField& f) { f.ClearFormat(); }, "", 0, {}},
  });
  // What is left still marks up.
  FieldUnderEdit f(u"abcdefghijkl", u"b|1|10");
  f.Field().ClearFormat(5, -2);
  EXPECT_EQ(f.Field().UBBText(), u"<b>abcdefghij</b>kl");
}

TEST(MarkedFieldEdit, InsertTextMovesAndGrowsRanges) {
  auto insert = [](const char16_t* text, int32_t at) {
    return [=](TMarkedField& f) { f.InsertText(text, at); };
  };
  RunEdits({
      {"after one range and before another",
       u"abcdef",
       u"b|1|2\ti|4|2",
       insert(u"XY", 3),
       "b|1|4 i|6|2 ",
       1,
       {"title=abXYcdef"}},
      {"inside a range", u"abcdef", u"b|2|3", insert(u"XY", 3), "b|2|5 ", 1, {"title=abXYcdef"}},
      {"at the start of a range",
       u"abcdef",
       u"b|2|3",
       insert(u"XY", 2),
       "b|4|3 ",
       1,
       {"title=aXYbcdef"}},
      // All of the inserted text takes the code, however short the text was before.
      {"right after a range, longer than the rest",
       u"abc",
       u"b|1|1",
       insert(u"WXYZ", 2),
       "b|1|5 ",
       1,
       {"title=aWXYZbc"}},
      {"at the end, right after a range",
       u"abc",
       u"b|2|2",
       insert(u"XY", 4),
       "b|2|4 ",
       1,
       {"title=abcXY"}},
      {"beyond the end", u"abc", u"b|2|2", insert(u"XY", 10), "b|2|4 ", 1, {"title=abcXY"}},
      {"before the start", u"abc", u"b|1|2", insert(u"XY", 0), "b|3|2 ", 1, {"title=XYabc"}},
      {"nothing", u"abc", u"b|1|2", insert(u"", 2), "b|1|2 ", 1, {"title=abc"}},
  });
  // The text goes with its marks.
  FieldUnderEdit f(u"abcdef", u"b|1|2\ti|4|2");
  f.Field().InsertText(u"XY", 3);
  f.Field().SetPlainText(u"abXYcdef");
  EXPECT_EQ(f.Field().UBBText(), u"<b>abXY</b>c<i>de</i>f");
}

TEST(MarkedFieldEdit, DeleteTextMovesShortensAndMergesRanges) {
  auto erase = [](int32_t start, int32_t length) {
    return [=](TMarkedField& f) { f.DeleteText(start, length); };
  };
  const char16_t* ten = u"abcdefghij";
  RunEdits({
      {"inside a range", ten, u"b|2|6", erase(3, 2), "b|2|4 ", 1, {"title=abefghij"}},
      {"between two ranges of one code",
       ten,
       u"b|1|2\tb|5|2",
       erase(3, 2),
       "b|1|4 ",
       1,
       {"title=abefghij"}},
      {"a whole range", ten, u"b|3|2\ti|6|2", erase(2, 4), "i|2|2 ", 1, {"title=afghij"}},
      {"the start of a range", ten, u"b|3|5", erase(1, 4), "b|1|3 ", 1, {"title=efghij"}},
      {"the start of a range, from its start",
       ten,
       u"b|3|5",
       erase(3, 2),
       "b|3|3 ",
       1,
       {"title=abefghij"}},
      {"the end of a range", ten, u"b|3|5", erase(6, 4), "b|3|3 ", 1, {"title=abcdej"}},
      {"running past the end",
       ten,
       u"b|9|2\ti|1|2",
       erase(9, 100),
       "i|1|2 ",
       1,
       {"title=abcdefgh"}},
      // A deletion that cannot take place moves nothing, or the ranges no longer fit.
      {"start 0", ten, u"b|3|2", erase(0, 2), "b|3|2 ", 0, {}},
      {"length 0", ten, u"b|3|2", erase(3, 0), "b|3|2 ", 0, {}},
      {"negative length", ten, u"b|3|2", erase(2, -2), "b|3|2 ", 0, {}},
      {"beyond the text", ten, u"b|3|2", erase(11, 1), "b|3|2 ", 0, {}},
  });
}

// The relations with a range A .. A + L - 1, for the range 3 .. 6.
TEST(MarkedFieldEdit, RangeRelations) {
  struct Case {
    int32_t Start;
    int32_t Length;
    bool Equal, Contain, IncludedIn, Crossed, Seperate;
  };
  const Case cases[] = {
      {3, 4, true, true, true, false, false},   {4, 2, false, true, false, false, false},
      {6, 1, false, true, false, false, false}, {1, 10, false, false, true, false, false},
      {1, 4, false, false, false, true, false}, {5, 5, false, false, false, true, false},
      {1, 2, false, false, false, false, true}, {7, 2, false, false, false, false, true},
      {3, 5, false, false, true, false, false}, {2, 5, false, false, true, false, false},
  };
  TMarkedItems items;
  const TMarkedItem& item = items.Add().SetValues(u"b", 3, 4);
  EXPECT_EQ(item.EndPosition(), 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + "," + std::to_string(c.Length));
    EXPECT_EQ(item.IsEqual(c.Start, c.Length), c.Equal);
    EXPECT_EQ(item.IsContain(c.Start, c.Length), c.Contain);
    EXPECT_EQ(item.IsIncludedIn(c.Start, c.Length), c.IncludedIn);
    EXPECT_EQ(item.IsCrossed(c.Start, c.Length), c.Crossed);
    EXPECT_EQ(item.IsSeperate(c.Start, c.Length), c.Seperate);
  }
  for (const int32_t pos : {2, 3, 6, 7}) {
    EXPECT_EQ(item.InItem(pos), pos >= 3 && pos <= 6) << pos;
  }
  // The extreme stored values compute without overflow.
  TMarkedItem& far = items.Add().SetValues(u"b", 2147483647, 2147483647);
  EXPECT_TRUE(far.IsContain(2147483647, 2147483647));
  EXPECT_TRUE(far.IsSeperate(-2147483647 - 1, -2147483647 - 1));
  EXPECT_TRUE(far.IsCrossed(1, 2147483647));
}

TEST(MarkedFieldEdit, RelationsWithAnotherRange) {
  TMarkedItems items;
  TMarkedItem& b = items.Add().SetValues(u"b", 3, 4);  // 3 .. 6
  TMarkedItem& inner = items.Add().SetValues(u"b", 4, 2);
  TMarkedItem& crossing = items.Add().SetValues(u"b", 5, 4);
  TMarkedItem& next = items.Add().SetValues(u"b", 7, 2);
  TMarkedItem& italic = items.Add().SetValues(u"i", 4, 2);
  TMarkedItem& bold = items.Add().SetValues(u"B", 4, 2);
  EXPECT_TRUE(inner.IsIncludedIn(&b));
  EXPECT_FALSE(b.IsIncludedIn(&inner));
  EXPECT_FALSE(italic.IsIncludedIn(&b));
  EXPECT_FALSE(bold.IsIncludedIn(&b));
  EXPECT_TRUE(crossing.IsCrossed(&b));
  EXPECT_TRUE(b.IsCrossed(&crossing));
  EXPECT_FALSE(inner.IsCrossed(&b));
  EXPECT_TRUE(next.IsSeperate(&b));
  EXPECT_FALSE(crossing.IsSeperate(&b));
  EXPECT_TRUE(italic.IsSeperate(&b));
  EXPECT_TRUE(next.IsClosed(&b));
  EXPECT_TRUE(b.IsClosed(&next));
  EXPECT_FALSE(inner.IsClosed(&b));
  TMarkedItem& italicNext = items.Add().SetValues(u"i", 7, 1);
  EXPECT_TRUE(italicNext.IsClosed(&b));

  // The other range must be a valid range of the same collection.
  TMarkedItems others;
  TMarkedItem& stranger = others.Add().SetValues(u"b", 3, 4);
  TMarkedItem& invalid = items.Add().SetValues(u"b", 0, 4);
  TMarkedItem& noCode = items.Add().SetValues(u"", 3, 4);
  for (const TMarkedItem* other :
       {static_cast<const TMarkedItem*>(nullptr), static_cast<const TMarkedItem*>(&stranger),
        static_cast<const TMarkedItem*>(&invalid), static_cast<const TMarkedItem*>(&noCode)}) {
    try {
      b.IsClosed(other);
      ADD_FAILURE() << "no exception";
    } catch (const EMarkedField& e) {
      EXPECT_EQ(e.Message(), u"Item is not valid to operate");
    }
    EXPECT_THROW(b.IsIncludedIn(other), EMarkedField);
    EXPECT_THROW(b.IsCrossed(other), EMarkedField);
    EXPECT_THROW(b.IsSeperate(other), EMarkedField);
  }
}

TEST(MarkedFieldEdit, MergingRanges) {
  TMarkedItems items;
  TMarkedItem& a = items.Add().SetValues(u"b", 1, 3);
  TMarkedItem& touching = items.Add().SetValues(u"b", 4, 2);
  TMarkedItem& apart = items.Add().SetValues(u"b", 8, 2);
  TMarkedItem& italic = items.Add().SetValues(u"i", 2, 2);
  TMarkedItem& invalid = items.Add().SetValues(u"b", 2, 0);
  TMarkedItems others;
  TMarkedItem& stranger = others.Add().SetValues(u"b", 1, 3);

  EXPECT_TRUE(items.IsValidItem(&a));
  EXPECT_FALSE(items.IsValidItem(nullptr));
  EXPECT_FALSE(items.IsValidItem(&invalid));
  EXPECT_FALSE(items.IsValidItem(&stranger));
  EXPECT_TRUE(items.CanMerge(&a, &touching));
  EXPECT_FALSE(items.CanMerge(&a, &apart));
  EXPECT_FALSE(items.CanMerge(&a, &italic));
  EXPECT_FALSE(items.CanMerge(&a, &invalid));
  EXPECT_FALSE(items.CanMerge(&a, &stranger));
  // A range cannot merge with itself: it would be deleted under its caller.
  EXPECT_FALSE(items.CanMerge(&a, &a));
  EXPECT_FALSE(items.MergeItem(&a, &a));
  EXPECT_EQ(items.Count(), 5);

  EXPECT_TRUE(items.MergeItem(&touching, &a));
  EXPECT_EQ(items.Count(), 4);
  EXPECT_EQ(touching.ToWideString(), u"b|1|5");
  EXPECT_FALSE(items.MergeItem(&touching, &apart));
  EXPECT_EQ(items.ToWideString(), u"b|1|5\tb|8|2\ti|2|2\tb|2|0\t");
}

}  // namespace
}  // namespace qz
