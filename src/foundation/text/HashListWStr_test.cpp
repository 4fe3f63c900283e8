#include "foundation/text/HashListWStr.h"
#include "foundation/text/QZWideStrUtils.h"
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

// Every lookup by name, by the line-by-line walk (and its first-unit shortcut) and by the maps,
// answers as the rule itself: the last line whose name equals the key (exactly when
// case-sensitive, else by the upper-case forms of both, whose lengths may differ from theirs).
// Names that share starts, differ in case, go beyond ASCII (some upper-casing to ASCII or to
// other lengths), keys holding the separator, empty names and lines without one.
TEST(HashedWideStringListTest, LookupsByNameAnswerAsTheUpperCaseRule) {
  // clang-format off
  const std::vector<WideString> lines = {
      u"Author=1", u"author2=2", u"AUTHOR=3", u"Au=4", u"=5", u"plain", u"a=b=7",
      u"\u00E9t\u00E9=8", u"\u017F=9", u"Stra\u00DFe=10", u"\u0131d=11", u"x\u00E9=12",
      u"\u5B8B\u4F53=13", u"\uFF21=14", u"", u"\u212A=16", u"k=17", u"=", u"au\u00DF=19",
      u"zz\u00E9zz=20", u"Au==21", u"b==22"};
  const std::vector<WideString> keys = {
      u"author", u"AUTHOR", u"Author", u"Au", u"au", u"aU", u"", u"=", u"a=b", u"Au=", u"b=",
      u"b==", u"a", u"A", u"s", u"S", u"ST", u"strasse", u"STRASSE", u"Stra\u00DFe", u"id", u"ID",
      u"\u0131d", u"\u00C9T\u00C9", u"\u00E9t\u00E9", u"x\u00C9", u"X\u00E9", u"\u5B8B\u4F53",
      u"\uFF41", u"\uFF21", u"k", u"K", u"\u212A", u"x", u"plain", u"nothere", u"Authors",
      u"author2", u"AUSS", u"au\u00DF", u"Au\u00DF", u"ZZ\u00C9ZZ", u"zz", u"zz\u00E9"};
  // clang-format on
  const auto expected = [](const std::vector<WideString>& in, const WideString& key,
                           bool caseSensitive) {
    for (int32_t i = static_cast<int32_t>(in.size()) - 1; i >= 0; --i) {
      const WideString& line = in[static_cast<size_t>(i)];
      const size_t sep = line.find(u'=');
      if (sep == WideString::npos) continue;
      const WideString name = line.substr(0, sep);
      if (caseSensitive ? name == key : WideUpperCase(name) == WideUpperCase(key)) return i;
    }
    return -1;
  };
  // The whole table (searched through its maps), its first 16 and 8 lines (line by line), its
  // first 7 (ASCII names only), each also with fillers (the maps); and lists whose lines change
  // between ASCII and other names: a name beyond ASCII put over an ASCII line, every line
  // deleted and the table's ASCII lines added again, the table cleared and the same added.
  enum class TEdit { None, PutBeyondAscii, DeleteAllAndRefill, ClearAndRefill };
  std::vector<WideString> ascii(lines.begin(), lines.begin() + 7);
  ascii.insert(ascii.end(), lines.end() - 2, lines.end());
  for (const size_t count : {lines.size(), size_t{16}, size_t{8}, size_t{7}}) {
    for (const int32_t fillers : {0, 30}) {
      for (const TEdit edit :
           {TEdit::None, TEdit::PutBeyondAscii, TEdit::DeleteAllAndRefill, TEdit::ClearAndRefill}) {
        for (const bool caseSensitive : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << count << " lines, " << fillers << " fillers, edit "
                       << static_cast<int>(edit) << (caseSensitive ? ", case-sensitive" : ""));
          THashedWideStringList list(7);
          std::vector<WideString> in(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(count));
          for (int32_t i = 0; i < fillers; ++i) in.push_back(u"filler" + IntToStr(i) + u"=f");
          for (const WideString& line : in) list.Add(line);
          list.SetCaseSensitive(caseSensitive);
          if (edit == TEdit::PutBeyondAscii) {
            in[1] = u"\u0131d=P";
            list.Put(1, in[1]);
          } else if (edit != TEdit::None) {
            if (edit == TEdit::ClearAndRefill) {
              list.Clear();
            } else {
              while (list.Count() > 0) list.Delete(list.Count() - 1);
            }
            in = ascii;
            for (const WideString& line : in) list.Add(line);
          }
          for (const WideString& key : keys) {
            SCOPED_TRACE(test::U8(key));
            EXPECT_EQ(list.IndexOfName(key), expected(in, key, caseSensitive));
          }
        }
      }
    }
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
