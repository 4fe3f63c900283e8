/*
 * Feeds hand-made, already sorted values to the grouper and compares the groups it returns,
 * printed as one line of text. Values builds the input: it owns the items and fills just the
 * grouping value in Keys[1]. Show turns a result into the text that each case states. One table
 * drives the test, and a single grouper serves all its cases, so groups left over from one case
 * would show up in the next.
 */
#include "addin/lists/QZItemListViewsGrouper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/QZItemClasses.h"

namespace qz::addin {
namespace {

// Sorted grouping values as the sorter leaves them; each item's ID is its place in the list.
class Values {
 public:
  Values& Text(std::initializer_list<const char16_t*> values) {
    for (const char16_t* v : values) Add().Keys[1].Str = v;
    return *this;
  }
  Values& Int(std::initializer_list<int32_t> values) {
    for (int32_t v : values) Add().Keys[1].Int = v;
    return *this;
  }
  const TQZItemSortValuesArray& Array() const { return FArray; }

 private:
  // The reference points into FArray and holds only until the next Add, whose push_back may move
  // the records; Text and Int assign through it at once.
  TQZItemSortValues& Add() {
    FItems.push_back(MakeItem<TReference>());
    // The size is read after the push, so the first item gets ID 0.
    FItems.back()->SetID(static_cast<int32_t>(FItems.size()) - 1);
    FArray.push_back({});
    FArray.back().Item = FItems.back().get();
    return FArray.back();
  }
  std::vector<TItemPtr<TReference>> FItems;
  TQZItemSortValuesArray FArray;
};

// "title: id id | title: id".
std::string Show(const TQZGroupResults& r) {
  std::string text;
  for (int32_t g = 0; g < r.GroupCount(); ++g) {
    if (g > 0) text += " | ";
    // A control character prints as '^', which makes the title U+0001 visible; the cast to char
    // suits the ASCII titles used here.
    for (char16_t c : r.GetGroupTitles(g)) text += c < 0x20 ? '^' : static_cast<char>(c);
    text += ":";
    for (const TCategorizedItem* item : r.GetGroups(g)) text += " " + std::to_string(item->ID());
  }
  return text;
}

TEST(Grouper, GroupsByTextValueAndRanges) {
  // A range triple reads as number, low bound, high bound: with 1,0,9 and 2,10,19 the value 12
  // lands in group 2, while 30 fits neither and goes to "<No Group>", which prints last.
  struct {
    const char* Name;
    const char16_t* Params;  // group text form
    Values In;
    TFieldType Type;
    const char* Want;
  } const cases[] = {
      {"text", u"", Values().Text({u"a", u"a", u"b"}), ftString, "a: 0 1 | b: 2"},
      {"empty text is a title", u"", Values().Text({u"", u"", u"x"}), ftName, ": 0 1 | x: 2"},
      {"first text U+0001", u"", Values().Text({u"\x01", u"\x01", u"b"}), ftCate, "^: 0 1 | b: 2"},
      {"values", u"", Values().Int({3, 3, 7}), ftInteger, "3: 0 1 | 7: 2"},
      {"first value 2147483646", u"", Values().Int({2147483646, 2147483646, 2147483647}), ftInteger,
       "2147483646: 0 1 | 2147483647: 2"},
      {"ordered ranges", (u"Iyear;0;1,0,9;2,10,19;"), Values().Int({-5, 4, 12, 30}), ftInteger,
       "1: 1 | 2: 2 | <No Group>: 0 3"},
      {"ordered ranges, all inside", (u"Iyear;0;1,0,9;2,10,19;"), Values().Int({4, 12, 13}),
       ftInteger, "1: 0 | 2: 1 2"},
      {"ordered ranges, a gap", (u"Iyear;0;1,0,9;2,20,29;"), Values().Int({5, 15, 25}), ftInteger,
       "1: 0 | 2: 2 | <No Group>: 1"},
      {"unordered ranges", (u"Iyear;1;2,0,9;1,10,19;2,20,29;"), Values().Int({5, 15, 25}),
       ftInteger, "1: 1 | 2: 0 2"},
      {"unordered ranges, one below", (u"Iyear;1;1,0,9;2,10,19;"), Values().Int({-1, 3, 12}),
       ftInteger, "1: 1 | 2: 2 | <No Group>: 0"},
      {"unordered ranges keep empty groups", (u"Iyear;1;1,0,9;2,10,19;"), Values().Int({3}),
       ftInteger, "1: 0 | 2:"},
      // Numbers outside 1..3 name no group: their values go to "<No Group>".
      {"unordered ranges, numbers out of span", (u"Iyear;1;0,0,9;7,10,19;1,20,29;"),
       Values().Int({5, 15, 25}), ftInteger, "1: 2 | <No Group>: 0 1"},
      {"date", u"", Values().Int({1, 2}), ftDate, ""},
      {"flags", u"", Values().Int({1, 2}), ftFlags, ""},
      {"nothing to group", (u"Iyear;0;1,0,9;"), Values(), ftInteger, ""},
  };
  TQZItemListViewsGrouper grouper;
  for (const auto& c : cases) {
    TQZListGroupParams params;
    params.LoadFromString(c.Params);
    EXPECT_EQ(Show(grouper.GroupBy(params, c.In.Array(), c.Type)), c.Want) << c.Name;
  }
}

}  // namespace
}  // namespace qz::addin
