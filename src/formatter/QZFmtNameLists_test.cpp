/*
 * Checks name-list formatting from parsed text to finished entries, first for one name, then for
 * whole lists, twins, invalid counts and the ambiguity marks of a reference. The list tests share
 * one path: a TQZStyleAuthorLists is set up, names are parsed into a TFmtPersonNames, a formatting
 * function is run, and NamesFmt is compared with an expected text next to the count and suffix.
 * Fixtures write the title and particle lists before a test parses its names, so formatting
 * several times on one object is fine, but parsing before SetUp is not.
 */
#include "formatter/QZFmtNameLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "formatter/QZFmtReferences.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// The entries of a formatted list as one text, separators in brackets: "A[, ]B[ & ]C".
WideString Shown(const TFmtNameList& List) {
  // An inserted entry keeps its brackets even when its text is empty, so an empty separator shows
  // as [] and can be told from a missing one: A[]B[]C is five entries, ABC would be three. Entries
  // with another tag than 1 are shown bare.
  WideString text;
  for (const TFmtNameEntry& e : List) text += e.Tag == 1 ? u"[" + e.Text + u"]" : e.Text;
  return text;
}

class NameListTest : public ::testing::Test {
 protected:
  // The expectations rest on these lists: Dr. counts as a title and van der as a particle, which
  // is why "Dr. Jan P. van der Berg" can come out as "van der Berg, J. P., Dr.". A test that needs
  // another title or particle has to have it added here.
  void SetUp() override { FEnv.WriteNameLists(u"Dr.\r\nProf.", u"van der\r\nvan\r\nde"); }

  static std::unique_ptr<TPersonName> Parsed(const WideString& Text) {
    auto name = std::make_unique<TPersonName>();
    name->Parse(Text);
    return name;
  }

  // Lives as long as the fixture object, which googletest makes anew for each test, so one test's
  // name lists do not carry over to the next.
  test::ModelEnv FEnv;
};

// ---------------------------------------------------------------------------------------------
// One name
// ---------------------------------------------------------------------------------------------

TEST_F(NameListTest, PersonNameTakesInitialsCapitalisationOrderAndTitle) {
  // One row is a name and the four settings of FormatPersonName. The rows of one group mostly hold
  // the name fixed and vary one setting, so a failing row points at the setting that broke.
  struct Case {
    const char16_t* Name;
    TSCNameCapitalization Cap;
    TSCNameInitial Initials;
    TSCNameOrder Order;
    TSCNameTitlePos Title;
    const char16_t* Expected;
  };
  const Case cases[] = {
      // The two worked examples.
      {u"Dr. Jan P. van der Berg", scncAsIs, scniAbbrevDotSpace, scnoSurnameCommaFirst,
       scntpAfterDot, u"van der Berg, J. P., Dr."},
      {u"Dr. Jan P. van der Berg", scncAllUpper, scniFullName, scnoGivennameFirst, scntpBefore,
       u"Dr. JAN P. van der BERG"},
      // Every initials form of the given names Jan and P.
      {u"Jan P. Berg", scncAsIs, scniUndefined, scnoGivennameFirst, scntpBefore, u"Berg"},
      {u"Jan P. Berg", scncAsIs, scniFullName, scnoGivennameFirst, scntpBefore, u"Jan P. Berg"},
      {u"Jan P. Berg", scncAsIs, scniLastName, scnoGivennameFirst, scntpBefore, u"Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrevDotSpace, scnoGivennameFirst, scntpBefore,
       u"J. P. Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrevDot, scnoGivennameFirst, scntpBefore, u"J.P. Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrevSpace, scnoGivennameFirst, scntpBefore, u"J P Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrev, scnoGivennameFirst, scntpBefore, u"JP Berg"},
      {u"Jan P. Berg", scncAsIs, scniFullNameMinus, scnoGivennameFirst, scntpBefore, u"Jan-P Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrevDotMinus, scnoGivennameFirst, scntpBefore,
       u"J.-P. Berg"},
      {u"Jan P. Berg", scncAsIs, scniAbbrevMinus, scnoGivennameFirst, scntpBefore, u"J-P Berg"},
      {u"Jan P. Berg", scncAsIs, scniLastNamePinyin, scnoGivennameFirst, scntpBefore, u"Janp Berg"},
      {u"Jan P. Berg", scncAsIs, scniLastNameAsian, scnoGivennameFirst, scntpBefore, u"Berg"},
      // Orders.
      {u"Jan P. Berg", scncAsIs, scniAbbrev, scnoSurnameCommaFirst, scntpBefore, u"Berg, JP"},
      {u"Jan P. Berg", scncAsIs, scniAbbrev, scnoSurnameFirst, scntpBefore, u"Berg JP"},
      {u"Berg", scncAsIs, scniFullName, scnoSurnameCommaFirst, scntpBefore, u"Berg"},
      // Capitalisation: the particle keeps its spelling; an apostrophe starts a capital.
      {u"mary ann o'brien", scncNormal, scniFullName, scnoGivennameFirst, scntpBefore,
       u"Mary Ann O'Brien"},
      {u"mary ann o'brien", scncNormal, scniAbbrevDotSpace, scnoSurnameCommaFirst, scntpBefore,
       u"O'Brien, M. A."},
      {u"BERG, JAN-PIETER", scncNormal, scniFullNameMinus, scnoGivennameFirst, scntpBefore,
       u"Jan-Pieter Berg"},
      {u"jan van der berg", scncNormal, scniFullName, scnoGivennameFirst, scntpBefore,
       u"Jan van der Berg"},
      {u"wang, xiao ming", scncNormal, scniLastNamePinyin, scnoSurnameFirst, scntpBefore,
       u"Wang Xiaoming"},
      {u"Berg, émile", scncNormal, scniAbbrevDotSpace, scnoGivennameFirst, scntpBefore, u"É. Berg"},
      {u"Berg, émile", scncAsIs, scniAbbrevDotSpace, scnoGivennameFirst, scntpBefore, u"é. Berg"},
      {u"Jan Berg", scncSurnameUpper, scniFullName, scnoGivennameFirst, scntpBefore, u"Jan BERG"},
      {u"jan berg", scncSmallCaps, scniFullName, scnoGivennameFirst, scntpBefore, u"jan berg"},
      // Title positions.
      {u"Dr. Jan Berg", scncAsIs, scniFullName, scnoGivennameFirst, scntpAfter, u"Jan Berg Dr."},
      {u"Dr. Jan Berg", scncAsIs, scniFullName, scnoGivennameFirst, scntpAfterDot,
       u"Jan Berg, Dr."},
      {u"Dr. Jan Berg", scncAsIs, scniFullName, scnoGivennameFirst, scntpNone, u"Jan Berg"},
      {u"Dr. Jan Berg", scncAsIs, scniLastName, scnoGivennameFirst, scntpBefore, u"Dr. Berg"},
      // Literal names under every setting; CJK names ignore case, order and title.
      {u"\"World Health Organization\"", scncAllUpper, scniAbbrev, scnoSurnameCommaFirst,
       scntpBefore, u"World Health Organization"},
      {u"王小明", scncAllUpper, scniFullName, scnoSurnameCommaFirst, scntpAfterDot, u"王小明"},
      {u"王小明", scncNormal, scniAbbrevDotSpace, scnoGivennameFirst, scntpBefore, u"王小明"},
      {u"王小明", scncAsIs, scniLastNameAsian, scnoGivennameFirst, scntpBefore, u"王"},
      {u"欧阳, 小明", scncAsIs, scniLastName, scnoGivennameFirst, scntpBefore, u"欧阳小明"},
  };
  // The name is parsed afresh for each row, and EXPECT with the trace lets the remaining rows run
  // after a failure and names the row by its input and expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Name) + " -> " + U8(c.Expected));
    EXPECT_EQ(FormatPersonName(*Parsed(c.Name), c.Cap, c.Initials, c.Order, c.Title), c.Expected);
  }
}

// Needs no fixture, as no name is parsed. Note the row o'brien: it gives O'brien here, while
// FormatPersonName under scncNormal gives O'Brien, so capitals after an apostrophe do not come
// from this function's rule.
TEST(CapitalizeWordsTest, CapitalisesAfterBlanksAndHyphensOnlyTheLettersAToZ) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"anne-MARIE DE LA berg", u"Anne-Marie De La Berg"},
      {u"ÉMILE", u"émile"},
      {u"o'brien", u"O'brien"},
      {u"  two  blanks", u"  Two  Blanks"},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(U8(text));
    EXPECT_EQ(CapitalizeWords(text), expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Lists: shortening and separators
// ---------------------------------------------------------------------------------------------

struct ListCase {
  const char* What;
  const char16_t* Names;
  std::function<void(TQZStyleAuthorLists&)> Set;
  bool First;
  const char16_t* Expected;  // entries, separators in brackets
  // The answer counts names, not entries: A[, ]B[ & ]C is five entries and answers 3.
  int32_t Result;
  // 0 where no shortening rule is enabled. The test presets 99, so a 0 here also proves that
  // formatting resets the count.
  int32_t FmtCount;
  // Compared only when a rule that applies to the row is enabled. Otherwise the preset "stale"
  // must survive, and the empty text in the row is not looked at.
  const char16_t* Suffix;
};

// Separators ", " between and " & " before the last, last names only.
void Plain(TQZStyleAuthorLists& L) {
  // Showing surnames alone keeps the expected lists short. NumEnd and the second separator set
  // stay at their defaults, so short lists use the texts set here.
  L.SetNameFormat_Initials(scniLastName);
  L.Separator1().SetSepBetween(u", ");
  L.Separator1().SetSepBeforeLast(u" & ");
}

// More is the length that starts the shortening and List the number of names then kept: EtAl(A, 3,
// 1) on five names leaves one, since 5 >= 3. The function sets no bounds itself, which lets the
// invalid-count test pass in bad pairs.
void EtAl(TQZStyleAuthorAbbrev& A, int32_t More, int32_t List) {
  A.SetEnabled(true);
  A.SetNumMore(More);
  A.SetNumList(List);
  A.SetText(u" et al.");
}

TEST_F(NameListTest, ListsAreShortenedAndSeparated) {
  // Long enough to reach the keep-last threshold that the rows leave at its default. Two rows hold
  // pointers into this string, so it must outlive the table.
  const WideString nine = u"A, a; B, b; C, c; D, d; E, e; F, f; G, g; H, h; I, i";
  const ListCase cases[] = {
      {"one name, no separator", u"A, a", Plain, true, u"A", 1, 0, u""},
      {"two names: the before-last separator only", u"A, a; B, b", Plain, true, u"A[ & ]B", 2, 0,
       u""},
      {"three names", u"A, a; B, b; C, c", Plain, true, u"A[, ]B[ & ]C", 3, 0, u""},
      {"empty separators are inserted too", u"A, a; B, b; C, c",
       [](TQZStyleAuthorLists& L) { L.SetNameFormat_Initials(scniLastName); }, true, u"A[]B[]C", 3,
       0, u""},
      {"the second separator set serves longer lists", u"A, a; B, b; C, c",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // Three names exceed the 2 that the first set serves, so both separators must come from
         // the second set.
         L.Separator1().SetNumEnd(2);
         L.Separator2().SetSepBetween(u"; ");
         L.Separator2().SetSepBeforeLast(u"; and ");
       },
       true, u"A[; ]B[; and ]C", 3, 0, u""},
      {"abbreviation at the first citation", u"A, a; B, b; C, c; D, d; E, e",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         EtAl(L.AbbrevFirst(), 3, 1);
       },
       true, u"A", 1, 1, u" et al."},
      {"later citations take AbbrevThereAfter", u"A, a; B, b; C, c; D, d; E, e",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // The first-citation rule is enabled as well, with other counts, so that picking the
         // wrong rule shows: it would leave A alone, whereas the later rule (5 >= 5, keep 2)
         // leaves A and B.
         EtAl(L.AbbrevFirst(), 3, 1);
         EtAl(L.AbbrevThereAfter(), 5, 2);
       },
       false, u"A[, ]B", 2, 2, u" et al."},
      {"cut for the abbreviation: the names kept go on with the between separator",
       u"A, a; B, b; C, c; D, d",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // Four names reach 4 and three are kept. As D was dropped and the suffix follows, C is
         // not the end of the list, and the separator before it is the comma instead of the
         // ampersand.
         EtAl(L.AbbrevFirst(), 4, 3);
       },
       true, u"A[, ]B[, ]C", 3, 3, u" et al."},
      {"exactly NumMore names, NumList equal: all kept, no suffix", u"A, a; B, b; C, c",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // The rule is reached (3 >= 3) but drops nothing, so the suffix is cleared and the last
         // name keeps its own separator.
         EtAl(L.AbbrevFirst(), 3, 3);
       },
       true, u"A[, ]B[ & ]C", 3, 3, u""},
      {"shorter than NumMore: count set, suffix cleared", u"A, a; B, b",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         EtAl(L.AbbrevFirst(), 3, 1);
       },
       true, u"A[ & ]B", 2, 2, u""},
      {"NumList 0 keeps no name", u"A, a; B, b; C, c",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         EtAl(L.AbbrevFirst(), 1, 0);
       },
       true, u"", 0, 0, u" et al."},
      {"keep-last: six names, the inserted text and the last", nine.c_str(),
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // The kept number, the threshold and the inserted text are the model's defaults. Nine
         // names leave the first six and the last, so G and H go and 7 is answered. A change of
         // those defaults changes this row.
         L.KeepLastAuthor().SetEnabled(true);
       },
       true, u"A[, ]B[, ]C[, ]D[, ]E[, ]F[,... ]I", 7, 7, u""},
      {"keep-last below its threshold", u"A, a; B, b; C, c",
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         L.KeepLastAuthor().SetEnabled(true);
       },
       true, u"A[, ]B[ & ]C", 3, 3, u""},
      {"both rules: abbreviation cuts, the inserted text still stands before the last kept",
       nine.c_str(),
       [](TQZStyleAuthorLists& L) {
         Plain(L);
         // Nine names reach 8 and six are kept. Keep-last does not cut any further, but its text
         // depends on the nine parsed names and not on the six left, so it still stands before F.
         EtAl(L.AbbrevFirst(), 8, 6);
         L.KeepLastAuthor().SetEnabled(true);
       },
       true, u"A[, ]B[, ]C[, ]D[, ]E[,... ]F", 6, 6, u" et al."},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQZStyleAuthorLists lists;
    c.Set(lists);
    TFmtPersonNames names;
    names.Names().Parse(c.Names);
    // Values left from an earlier run: the suffix and the count below are preset so that the
    // checks can tell a cleared or rewritten value from an untouched one.
    names.SetSuffix(u"stale");
    names.SetNamesFmtCount(99);
    EXPECT_EQ(FormatNameListSimple(&names, nullptr, lists, c.First, false), c.Result);
    EXPECT_EQ(Shown(names.NamesFmt()), c.Expected);
    EXPECT_EQ(names.NamesFmtCount(), c.FmtCount);
    // Neither rule enabled: the suffix is left as it was.
    const bool ruled = (c.First ? lists.AbbrevFirst() : lists.AbbrevThereAfter()).Enabled() ||
                       lists.KeepLastAuthor().Enabled();
    EXPECT_EQ(names.Suffix(), ruled ? c.Suffix : u"stale");
  }
}

TEST_F(NameListTest, NamesCarryTagZeroAndInsertedTextsTagOne) {
  TQZStyleAuthorLists lists;
  Plain(lists);
  TFmtPersonNames names;
  names.Names().Parse(u"A, a; B, b; C, c");
  FormatNameListSimple(&names, nullptr, lists, true, false);
  const TFmtNameList expected = {{u"A", 0}, {u", ", 1}, {u"B", 0}, {u" & ", 1}, {u"C", 0}};
  EXPECT_EQ(names.NamesFmt(), expected);
}

TEST_F(NameListTest, MissingOrEmptyNamesLeaveTheListAlone) {
  TQZStyleAuthorLists lists;
  EXPECT_EQ(FormatNameListSimple(nullptr, nullptr, lists, true, false), 0);
  TFmtPersonNames names;
  // The object holds a formatted entry but no parsed names. The parsed names decide whether there
  // is work, so this entry has to survive along with the count and the suffix.
  names.NamesFmt() = {{u"kept", 0}};
  names.SetNamesFmtCount(4);
  names.SetSuffix(u" et al.");
  EXPECT_EQ(FormatNameListSimple(&names, nullptr, lists, true, false), 0);
  EXPECT_EQ(names.NamesFmt(), (TFmtNameList{{u"kept", 0}}));
  EXPECT_EQ(names.NamesFmtCount(), 4);
  EXPECT_EQ(names.Suffix(), u" et al.");
}

TEST_F(NameListTest, NameOrderFirstOtherAndTranslated) {
  TQZStyleAuthorLists lists;
  lists.SetNameFormat_Initials(scniAbbrev);
  lists.SetNameFormat_NameOrderFirst(scnoSurnameCommaFirst);
  lists.SetNameFormat_NameOrderOther(scnoGivennameFirst);
  // Differs from both other orders, so the second half of the test shows that the translated order
  // replaces the first-name and other-name orders alike: Berg J, Lee A, Kim B.
  lists.SetNameFormat_NameOrderTranslated(scnoSurnameFirst);
  lists.Separator1().SetSepBetween(u"; ");
  lists.Separator1().SetSepBeforeLast(u"; ");
  TFmtPersonNames names;
  names.Names().Parse(u"Berg, Jan; Lee, Ann; Kim, Bo");
  ApplyNameFormat(names, lists, true, false);
  EXPECT_EQ(Shown(names.NamesFmt()), u"Berg, J[; ]A Lee[; ]B Kim");
  // Runs on the object just formatted. The entries are rebuilt from the parsed names, so nothing
  // of the first result stays in the list.
  ApplyNameFormat(names, lists, true, true);
  EXPECT_EQ(Shown(names.NamesFmt()), u"Berg J[; ]Lee A[; ]Kim B");
}

// ---------------------------------------------------------------------------------------------
// Bilingual lists
// ---------------------------------------------------------------------------------------------

class BilingualTest : public NameListTest {
 protected:
  void SetUp() override {
    // Must come before the Parse calls below, so that the title and particle lists are in place
    // when the names are read.
    NameListTest::SetUp();
    FNames.Names().Parse(u"王, 小明; 李, 红; 张, 三");
    FTwins.Names().Parse(u"Wang, Xiaoming; Li, Hong");  // no twin for the third name
    FLists.SetNameFormat_Initials(scniFullName);
    FLists.SetNameFormat_NameOrderTranslated(scnoSurnameFirst);
    FLists.Separator1().SetSepBetween(u", ");
    FLists.Separator1().SetSepBeforeLast(u", ");
  }
  TFmtPersonNames FNames;
  TFmtPersonNames FTwins;
  TQZStyleAuthorLists FLists;
};

TEST_F(BilingualTest, NamesTakeTheirTwinsInTheSettingsOrder) {
  struct Case {
    const char* What;
    // The rows fill this by position, and the text after the twin comes before the text in front
    // of it: the closing bracket is written first. WpsHost is left out and stays false.
    TAuthorBilingualSetting Setting;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {"mixed and crossed, name first",
       {true, u")", u"(", scdloAuthorFirst, true, false},
       u"王小明(Wang Xiaoming)[, ]李红(Li Hong)[, ]张三"},
      {"mixed and crossed, twin first",
       {true, u")", u"(", scdloTranslatedFirst, true, false},
       u"(Wang Xiaoming)王小明[, ](Li Hong)李红[, ]张三"},
      {"not crossed: no twins",
       {true, u")", u"(", scdloAuthorFirst, false, false},
       u"王小明[, ]李红[, ]张三"},
      {"not translated: no twins",
       {false, u")", u"(", scdloAuthorFirst, true, false},
       u"王小明[, ]李红[, ]张三"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A twin is joined into the entry of its name, so three names answer 3 with or without twins,
    // and separators stand between the pairs, not inside them.
    EXPECT_EQ(FormatNameList(&FNames, &FTwins, FLists, nullptr, true, c.Setting), 3);
    EXPECT_EQ(Shown(FNames.NamesFmt()), c.Expected);
  }
}

TEST_F(BilingualTest, OtherListsWriteTheNamesListsShortenAndSeparate) {
  TQZStyleAuthorLists other;
  // Gives the surname alone for a CJK name, unlike the full name of FLists. So 王 proves that these
  // lists wrote the names, while the cut from three to two and the comma prove that FLists did the
  // rest.
  other.SetNameFormat_Initials(scniLastNameAsian);
  EtAl(FLists.AbbrevFirst(), 3, 2);
  TAuthorBilingualSetting setting;
  EXPECT_EQ(FormatNameList(&FNames, nullptr, FLists, &other, true, setting), 2);
  EXPECT_EQ(Shown(FNames.NamesFmt()), u"王[, ]李");
  EXPECT_EQ(FNames.Suffix(), u" et al.");
}

TEST_F(BilingualTest, DualLanguageSettingsChooseTheTwins) {
  TQZStyleDualLanguageSetting dual;
  dual.SetEnabled(true);
  dual.SetOutputType(scdltSingle);
  dual.SetSingleOption(scdlsMixedAuthorCross);
  dual.TranslatedPrefix().SetText(u" (");
  dual.TranslatedSuffix().SetText(u")");
  FormatNameListBilingual(&FNames, &FTwins, FLists, nullptr, true, dual, false);
  EXPECT_EQ(FNames.NamesFmt()[0].Text, u"王小明 (Wang Xiaoming)");
  // Index 4 is the third name, as separators take the odd places. It has no twin, so neither the
  // prefix nor the suffix text is written.
  EXPECT_EQ(FNames.NamesFmt()[4].Text, u"张三");

  dual.SetSingleOption(scdlsMixedAuthorTied);
  FormatNameListBilingual(&FNames, &FTwins, FLists, nullptr, true, dual, false);
  EXPECT_EQ(FNames.NamesFmt()[0].Text, u"王小明");
}

TEST_F(BilingualTest, SimpleFormattingNeverTakesTwins) {
  // Asks for the twin in front, and both a twin list and the translated mode are passed below. The
  // simple form still leaves the twins out.
  FLists.SetTranslatedCombinePosition(cpTranslatedNameFirst);
  FormatNameListSimple(&FNames, &FTwins, FLists, true, true);
  EXPECT_EQ(FNames.NamesFmt()[0].Text, u"王小明");
}

// The WPS web host: one set of lists, and a twin joins even when it formats to nothing.
TEST_F(BilingualTest, WpsHostJoinsEveryTwinAndIgnoresOtherLists) {
  TFmtPersonNames twins;
  twins.Names().Parse(u"Wang, Xiaoming; 123");  // the second twin holds no name
  TQZStyleAuthorLists other;
  other.SetNameFormat_Initials(scniLastNameAsian);
  TAuthorBilingualSetting setting{true, u")", u"(", scdloAuthorFirst, false, false, true};
  FormatNameList(&FNames, &twins, FLists, &other, true, setting);
  EXPECT_EQ(FNames.NamesFmt()[0].Text, u"王小明(Wang Xiaoming)");
  // An empty twin still brings its brackets, whereas the third name, beyond the end of the twin
  // list, gets none.
  EXPECT_EQ(FNames.NamesFmt()[2].Text, u"李红()");
  EXPECT_EQ(FNames.NamesFmt()[4].Text, u"张三");

  setting.TransAuthorTied = true;
  FormatNameList(&FNames, &twins, FLists, &other, true, setting);
  EXPECT_EQ(FNames.NamesFmt()[0].Text, u"王小明");
}

// ---------------------------------------------------------------------------------------------
// Settings that cannot be applied
// ---------------------------------------------------------------------------------------------

TEST_F(NameListTest, InvalidShorteningCountsRaiseAndLeaveEveryName) {
  struct Case {
    const char* What;
    std::function<void(TQZStyleAuthorLists&)> Set;
  };
  const Case cases[] = {
      {"NumList above NumMore", [](TQZStyleAuthorLists& L) { EtAl(L.AbbrevFirst(), 2, 3); }},
      {"negative NumList", [](TQZStyleAuthorLists& L) { EtAl(L.AbbrevFirst(), 2, -1); }},
      {"NumberListAuthors above NumberGEAuthors",
       [](TQZStyleAuthorLists& L) {
         L.KeepLastAuthor().SetEnabled(true);
         L.KeepLastAuthor().SetNumberGEAuthors(3);
         L.KeepLastAuthor().SetNumberListAuthors(4);
       }},
      {"negative NumberListAuthors",
       [](TQZStyleAuthorLists& L) {
         L.KeepLastAuthor().SetEnabled(true);
         L.KeepLastAuthor().SetNumberGEAuthors(3);
         L.KeepLastAuthor().SetNumberListAuthors(-2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TQZStyleAuthorLists lists;
    Plain(lists);
    c.Set(lists);
    TFmtPersonNames names;
    names.Names().Parse(u"A, a; B, b; C, c; D, d");
    // The error comes after the names are formatted and before separators go in, which is why the
    // list reads ABCD without brackets.
    EXPECT_THROW(FormatNameListSimple(&names, nullptr, lists, true, false), ENameListSettings);
    EXPECT_EQ(Shown(names.NamesFmt()), u"ABCD");
  }
  // Below the threshold the counts are not looked at.
  TQZStyleAuthorLists lists;
  Plain(lists);
  // 9 above 5 would be invalid, but two names do not reach 5.
  EtAl(lists.AbbrevFirst(), 5, 9);
  TFmtPersonNames names;
  names.Names().Parse(u"A, a; B, b");
  EXPECT_EQ(FormatNameListSimple(&names, nullptr, lists, true, false), 2);
}

TEST_F(NameListTest, ApplyEtAlWithoutRulesAnswersTheCount) {
  TFmtPersonNames names;
  names.NamesFmt() = {{u"A", 0}, {u"B", 0}};
  EXPECT_EQ(ApplyEtAl(names, nullptr, nullptr), 2);
  TQZStyleAuthorAbbrev off;
  EXPECT_EQ(ApplyEtAl(names, &off, nullptr), 2);
  EXPECT_EQ(names.NamesFmtCount(), 0);
  // An empty list under an enabled rule removes nothing past its end.
  names.NamesFmt().clear();
  TQZStyleAuthorAbbrev on;
  // With 0 as the threshold even an empty list is shortened.
  EtAl(on, 0, 0);
  EXPECT_EQ(ApplyEtAl(names, &on, nullptr), 0);
}

// A consortium paper: hundreds of authors, separators between all of them, or the first
// three and the last under the keep-last rule.
TEST_F(NameListTest, LongListsKeepEveryNameInOrder) {
  // Surnames of letters only (digits would end the word): Aaa, Aab, ..., Ari for 447.
  const auto surname = [](int i) {
    // Two base-26 digits as letters: 27 gives Abb and 447 gives Arf (17 and 5). It holds up to
    // 675, after which the first digit leaves a to z.
    return WideString{u'A', static_cast<WideChar>(u'a' + i / 26),
                      static_cast<WideChar>(u'a' + i % 26)};
  };
  WideString text;
  for (int i = 0; i < 448; ++i) text += surname(i) + u", A; ";
  TQZStyleAuthorLists lists;
  Plain(lists);  // up to 100 names
  lists.Separator2().SetSepBetween(u"; ");
  lists.Separator2().SetSepBeforeLast(u" and ");
  TFmtPersonNames names;
  names.Names().Parse(text);
  ASSERT_EQ(ApplyNameFormat(names, lists, true, false), 448);
  // 448 names and 447 separators. The text's trailing semicolon adds no name.
  ASSERT_EQ(names.NamesFmt().size(), 895u);
  for (size_t k = 0; k < names.NamesFmt().size(); ++k) {
    EXPECT_EQ(names.NamesFmt()[k].Tag, static_cast<int32_t>(k % 2));
  }
  EXPECT_EQ(names.NamesFmt()[0].Text, u"Aaa");
  EXPECT_EQ(names.NamesFmt()[894].Text, surname(447));
  EXPECT_EQ(names.NamesFmt()[1].Text, u"; ");
  EXPECT_EQ(names.NamesFmt()[893].Text, u" and ");

  lists.KeepLastAuthor().SetEnabled(true);
  // Three names and the last make 4. The commas are those of the first set: it is chosen by the
  // names left, not by the 448 parsed.
  lists.KeepLastAuthor().SetNumberListAuthors(3);
  EXPECT_EQ(ApplyNameFormat(names, lists, true, false), 4);
  EXPECT_EQ(Shown(names.NamesFmt()), u"Aaa[, ]Aab[, ]Aac[,... ]" + surname(447));
}

// ---------------------------------------------------------------------------------------------
// Ambiguity marks applied to the names
// ---------------------------------------------------------------------------------------------

TEST_F(NameListTest, ApplyAmbiguityFormatsAgainWithTheMarks) {
  auto ref = MakeItem<TFmtReference>();
  ref->AuthorNames().Names().Parse(u"Lee, Ann; Kim, Bo; Park, Chan; Choi, Dae");
  TQZStyleAuthorLists lists;
  Plain(lists);
  EtAl(lists.AbbrevFirst(), 3, 1);

  EXPECT_FALSE(ref->ApplyAmbiguity());
  // Without marks the call formats nothing and leaves the lists alone.
  EXPECT_FALSE(ref->ApplyAmbiguity(&lists, scniAbbrevDot));
  EXPECT_TRUE(ref->AuthorNames().NamesFmt().empty());

  ref->SetAmbAuthors(3);
  ref->SetAmbAddInitial(1);
  EXPECT_TRUE(ref->ApplyAmbiguity());
  TQZStyleAuthorLists copy;
  // ApplyAmbiguity writes the marks into the lists it is given: NumList goes from 1 to 3 and the
  // initials change. A copy keeps the style's lists unchanged for other references.
  copy.Assign(lists);
  EXPECT_TRUE(ref->ApplyAmbiguity(&copy, scniAbbrevDot));
  EXPECT_EQ(Shown(ref->AuthorNames().NamesFmt()), u"A. Lee[, ]B. Kim[, ]C. Park");
  EXPECT_EQ(ref->AuthorNames().Suffix(), u" et al.");
  EXPECT_EQ(copy.AbbrevFirst().NumMore(), 3);
  EXPECT_EQ(copy.AbbrevFirst().NumList(), 3);
  EXPECT_EQ(copy.NameFormat_Initials(), scniAbbrevDot);
  // The style's own lists are left as they were.
  EXPECT_EQ(lists.AbbrevFirst().NumList(), 1);
  EXPECT_EQ(lists.NameFormat_Initials(), scniLastName);
}

}  // namespace
}  // namespace qz
