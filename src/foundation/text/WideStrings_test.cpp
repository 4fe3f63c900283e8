#include "foundation/text/WideStrings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "foundation/text/QZWideStrUtils.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::Lines;

// An object that records its own destruction, to see what an owning list frees.
class TTracked : public TObject {
 public:
  explicit TTracked(int& freed) : FFreed(freed) {}
  ~TTracked() override { ++FFreed; }

 private:
  int& FFreed;
};

TEST(WideStringListTest, AddInsertMoveDeleteKeepObjectsWithTheirLines) {
  TWideStringList list;
  TObject a, b, c;
  EXPECT_EQ(list.AddObject(u"a", &a), 0);
  EXPECT_EQ(list.AddObject(u"b", &b), 1);
  list.InsertObject(0, u"c", &c);
  list.Insert(3, u"d");
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"c", u"a", u"b", u"d"}));

  list.Move(0, 3);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"b", u"d", u"c"}));
  EXPECT_EQ(list.Objects(3), &c);
  list.Move(3, 1);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"c", u"b", u"d"}));
  EXPECT_EQ(list.Objects(1), &c);
  EXPECT_EQ(list.IndexOfObject(&b), 2);

  list.Delete(1);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"b", u"d"}));
  EXPECT_EQ(list.Objects(1), &b);
  EXPECT_EQ(list.Objects(2), nullptr);
}

TEST(WideStringListTest, IndexOutOfBoundsRaisesListError) {
  TWideStringList list;
  list.Add(u"x");
  EXPECT_RAISES_MESSAGE(list.Strings(1), EStringListError, u"List index out of bounds (1)");
  EXPECT_RAISES_MESSAGE(list.Strings(-1), EStringListError, u"List index out of bounds (-1)");
  EXPECT_RAISES_MESSAGE(list.Delete(1), EStringListError, u"List index out of bounds (1)");
  EXPECT_RAISES_MESSAGE(list.Insert(2, u"y"), EStringListError, u"List index out of bounds (2)");
  EXPECT_RAISES_MESSAGE(list.Move(0, 1), EStringListError, u"List index out of bounds (1)");
  EXPECT_EQ(Lines(list), std::vector<WideString>{u"x"});
  EXPECT_RAISES_MESSAGE(list.Objects(5), EStringListError, u"List index out of bounds (5)");
}

TEST(WideStringListTest, NameValueAccessSplitsAtFirstEquals) {
  TWideStringList list;
  list.SetText(u"a=1\r\nplain\r\nb=x=y\r\nA=2\r\n=empty name");
  EXPECT_EQ(list.Names(0), u"a");
  EXPECT_EQ(list.Names(1), u"");
  EXPECT_EQ(list.Names(2), u"b");
  EXPECT_EQ(list.Names(4), u"");
  EXPECT_EQ(list.ValueFromIndex(1), u"");
  EXPECT_EQ(list.ValueFromIndex(2), u"x=y");
  EXPECT_EQ(list.Values(u"b"), u"x=y");
  // Not case-sensitive unless asked: the first of a and A answers.
  EXPECT_EQ(list.IndexOfName(u"A"), 0);
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);
  EXPECT_EQ(list.IndexOfName(u""), 4);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName(u"A"), 3);
  EXPECT_EQ(list.Values(u"missing"), u"");
  // Borrowed values are the same texts, read from the lines themselves.
  EXPECT_EQ(list.ValueView(u"b"), u"x=y");
  EXPECT_EQ(list.ValueView(u"b").data(), list.Strings(2).data() + 2);
  EXPECT_EQ(list.ValueViewFromIndex(1), u"");
  EXPECT_TRUE(list.ValueView(u"missing").empty());
}

TEST(WideStringListTest, SetValuesAddsReplacesAndRemovesLines) {
  TWideStringList list;
  list.SetValues(u"k", u"v");
  list.SetValues(u"other", u"1");
  list.SetValues(u"K", u"w");
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"K=w", u"other=1"}));
  list.SetValues(u"k", u"");
  EXPECT_EQ(Lines(list), std::vector<WideString>{u"other=1"});
  list.SetValues(u"absent", u"");
  EXPECT_EQ(list.Count(), 1);
  list.SetValueFromIndex(0, u"2");
  EXPECT_EQ(list.Strings(0), u"other=2");

  // A sorted list takes a new name at its sorted place.
  TWideStringList sorted;
  sorted.SetSorted(true);
  sorted.SetValues(u"m", u"1");
  sorted.SetValues(u"b", u"2");
  EXPECT_EQ(Lines(sorted), (std::vector<WideString>{u"b=2", u"m=1"}));
}

TEST(WideStringListTest, TextJoinsWithCrLfAndSplitsAtAnyLineBreak) {
  TWideStringList list;
  list.SetText(u"one\r\ntwo\rthree\nfour\r\n\r\nsix\r\n");
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"one", u"two", u"three", u"four", u"", u"six"}));
  EXPECT_EQ(list.Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n");
  list.SetText(u"");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
  list.SetText(WideStringView(u"a\0b", 3));
  EXPECT_EQ(list.Strings(0), WideString(u"a\0b", 3));
}

TEST(WideStringListTest, SortedListKeepsOrderAndAppliesDuplicateRule) {
  TWideStringList list;
  list.Add(u"pear");
  list.Add(u"Apple");
  list.Add(u"banana");
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"Apple", u"banana", u"pear"}));

  // dupIgnore (the default) answers the line already there.
  EXPECT_EQ(list.Add(u"APPLE"), 0);
  EXPECT_EQ(list.Count(), 3);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_RAISES_MESSAGE(list.Add(u"Banana"), EStringListError,
                        u"String list does not allow duplicates");
  list.SetDuplicates(TDuplicates::dupAccept);
  list.Add(u"BANANA");
  EXPECT_EQ(list.Count(), 4);
  int32_t index = -1;
  EXPECT_TRUE(list.Find(u"banana", index));
  EXPECT_EQ(index, 1);  // the first of the equal lines
  EXPECT_FALSE(list.Find(u"cherry", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf(u"PEAR"), 3);
  EXPECT_EQ(list.IndexOf(u"cherry"), -1);

  for (const auto& refused : std::vector<std::function<void()>>{
           [&] { list.Insert(0, u"zzz"); }, [&] { list.Put(0, u"zzz"); }, [&] { list.Move(0, 1); },
           [&] { list.Exchange(0, 1); }}) {
    EXPECT_RAISES_MESSAGE(refused(), EStringListError, u"Operation not allowed on sorted list");
  }
  EXPECT_EQ(list.Count(), 4);
}

TEST(WideStringListTest, ComparisonIsLocaleAwareAndSeesAccents) {
  TWideStringList list;
  list.SetSorted(true);
  for (const char16_t* s : {u"zebra", u"\u00E9clair", u"eclair", u"Eclair", u"apple"}) list.Add(s);
  // Case is ignored, accents are not: Eclair is a duplicate of eclair, éclair is not; éclair
  // sorts beside e, not after z as its code unit would.
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"apple", u"eclair", u"\u00E9clair", u"zebra"}));

  list.SetSorted(false);
  list.SetCaseSensitive(true);
  list.Add(u"Eclair");
  EXPECT_EQ(list.IndexOf(u"Eclair"), 4);
  EXPECT_EQ(list.IndexOf(u"ECLAIR"), -1);
}

TEST(WideStringListTest, SwitchingCaseSensitivityResortsASortedList) {
  TWideStringList list;
  list.SetCaseSensitive(true);
  list.SetDuplicates(TDuplicates::dupAccept);
  list.SetSorted(true);
  for (const char16_t* s : {u"b", u"B", u"a", u"A"}) list.Add(s);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"A", u"b", u"B"}));
  list.SetCaseSensitive(false);
  for (const char16_t* s : {u"a", u"A", u"b", u"B"})
    EXPECT_GE(list.IndexOf(s), 0) << static_cast<int>(s[0]);
}

TEST(WideStringListTest, CustomSortIsStableAndComparesByPosition) {
  TWideStringList list;
  for (const char16_t* s : {u"bb", u"a", u"cc", u"d", u"ee"}) list.Add(s);
  list.CustomSort([](TWideStringList& l, int32_t i, int32_t j) {
    return static_cast<int>(l.Strings(i).size()) - static_cast<int>(l.Strings(j).size());
  });
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"d", u"bb", u"cc", u"ee"}));
}

TEST(WideStringListTest, ChangeNotificationIsBatchedByUpdates) {
  TWideStringList list;
  std::vector<std::string> events;
  list.OnChanging = [&] { events.push_back("changing"); };
  list.OnChange = [&] { events.push_back("change"); };
  list.Add(u"x");
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));

  events.clear();
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(u"y");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(events, std::vector<std::string>{"changing"});
  list.EndUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));

  events.clear();
  list.Clear();
  list.Clear();  // nothing to clear: no notification
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
}

TEST(WideStringListTest, OwningListFreesEveryObjectItLetsGo) {
  int freed = 0;
  {
    TWideStringList list(true);
    list.SetSorted(true);
    list.AddObject(u"a", new TTracked(freed));
    list.AddObject(u"b", new TTracked(freed));
    list.AddObject(u"c", new TTracked(freed));
    list.AddObject(u"A", new TTracked(freed));  // ignored duplicate: the list frees it
    EXPECT_EQ(freed, 1);
    list.Delete(0);
    EXPECT_EQ(freed, 2);
    list.PutObject(0, new TTracked(freed));
    EXPECT_EQ(freed, 3);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.AddObject(u"b", new TTracked(freed)), EStringListError);
    EXPECT_EQ(freed, 4);
  }
  EXPECT_EQ(freed, 6);

  int kept = 0;
  TTracked object(kept);
  {
    TWideStringList list;
    list.AddObject(u"a", &object);
    list.Clear();
  }
  EXPECT_EQ(kept, 0);
}

TEST(WideStringListTest, AssignCopiesLinesAndObjects) {
  TWideStringList source;
  TObject o;
  source.AddObject(u"one", &o);
  source.Add(u"two");
  TWideStringList target;
  target.Add(u"old");
  int changes = 0;
  target.OnChange = [&] { ++changes; };
  target.Assign(source);
  EXPECT_EQ(Lines(target), (std::vector<WideString>{u"one", u"two"}));
  EXPECT_EQ(target.Objects(0), &o);
  EXPECT_EQ(changes, 1);
}

// A list with its own comparison: the hook every lookup and sort goes through.
class TLengthList : public TWideStringList {
 public:
  int CompareStrings(const WideString& S1, const WideString& S2) override {
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
  }
};

TEST(WideStringListTest, DerivedComparisonDrivesLookupAndSort) {
  TLengthList list;
  list.Add(u"ccc");
  list.Add(u"a");
  list.Add(u"bb=1");
  EXPECT_EQ(list.IndexOf(u"x"), 1);
  EXPECT_EQ(list.IndexOfName(u"zz"), 2);
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"ccc", u"bb=1"}));
}

// A list that compares as a plain list does, through its own CompareStrings: every lookup by
// name goes through the collation.
class TCollatingList : public TWideStringList {
 public:
  int CompareStrings(const WideString& S1, const WideString& S2) override {
    return TWideStringList::CompareStrings(S1, S2);
  }
};

// A plain list answers some names without the collation (identical texts, printable ASCII
// folded, ideographs against ASCII): always as the collation does. Names sharing starts,
// differing in case, holding characters the collation ignores or weighs like ASCII (control
// characters, a zero-width space, full-width letters, sharp s), accents, ideographs, keys
// holding "=", empty names.
TEST(WideStringListTest, PlainListFindsNamesAsTheCollation) {
  // clang-format off
  const std::vector<WideString> lines = {
      u"Arial=0", u"arial=1", u"Ari=2", u"=3", u"plain", u"a=b=5", u"a\x01b=6", u"\u5B8B\u4F53=7",
      u"SimSun=8", u"\uFF21rial=9", u"ss=10", u"\u00DF=11", u"ab\u200B=12", u"\u00E9t\u00E9=13",
      u"e\u0301t=14", u"Times New Roman=15", u"Sim\u5B8B=16", u"\x01=17", u"tab\there=18",
      u"~!@#$%^&*()_+-=19", u"[\\]{|}=20", u"Z=21", u"z=22"};
  const std::vector<WideString> keys = {
      u"arial", u"ARIAL", u"Arial", u"Ari", u"ar", u"", u"=", u"a=b", u"a=", u"b==", u"a", u"ab",
      u"AB", u"\u5B8B\u4F53", u"simsun", u"SIMSUN", u"Sim", u"\uFF41rial", u"SS", u"\u00DF", u"ss",
      u"ab\u200B", u"\u00C9T\u00C9", u"ET", u"et", u"e\u0301t", u"times new roman",
      u"TIMES NEW ROMAN ", u"\x01", u"TAB\tHERE", u"~!@#$%^&*()_+-", u"[\\]{|}", u"z", u"Z",
      u"Sim\u5B8B", u"nothere"};
  // clang-format on
  for (const bool caseSensitive : {false, true}) {
    TWideStringList plain;
    TCollatingList collating;
    for (const WideString& line : lines) {
      plain.Add(line);
      collating.Add(line);
    }
    plain.SetCaseSensitive(caseSensitive);
    collating.SetCaseSensitive(caseSensitive);
    for (const WideString& key : keys) {
      SCOPED_TRACE(testing::Message() << test::U8(key) << (caseSensitive ? " case-sensitive" : ""));
      EXPECT_EQ(plain.IndexOfName(key), collating.IndexOfName(key));
    }
  }
  // Printable ASCII texts of one unit compare equal exactly when they are the same letter or
  // unit: the rule the plain list's shortcut stands on.
  for (WideChar a = 0x20; a <= 0x7E; ++a) {
    for (WideChar b = 0x20; b <= 0x7E; ++b) {
      const bool same = a == b || (std::isalpha(a) != 0 && (a | 0x20) == (b | 0x20));
      EXPECT_EQ(WideCompareText(WideString(1, a), WideString(1, b)) == 0, same)
          << static_cast<int>(a) << " " << static_cast<int>(b);
    }
  }
}

}  // namespace
}  // namespace qz
