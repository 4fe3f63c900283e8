/*
 * Pins down how person names are read from text, composed back into text, copied, hashed and
 * compared, one by one and in lists. Most tests are tables of rows run through a small checking
 * loop, with the row's text put into the failure trace. What counts as a title or particle comes
 * from word lists that the fixture writes before each of its tests, so expectations about "Dr." or
 * "van der" hold only together with that setup. FormatInternal upper-cases given names inside the
 * object it is called on, so several tests depend on calling ComposeAll before it.
 */
#include "model/QZPersonNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/QZBuildProfile.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// Reads only as far as GivenNameCount, so a slot filled beyond the count does not show up here.
// Comparing the whole vector checks number, order and spelling at once.
std::vector<WideString> GivenOf(const TPersonName& name) {
  std::vector<WideString> given;
  for (int32_t i = 0; i < name.GivenNameCount(); ++i) given.push_back(name.GivenNames(i));
  return given;
}

// The title and particle lists of most tests.
class PersonNameTest : public testing::Test {
 protected:
  // One entry per line, and an entry may be of two words. The expectations below lean on what is
  // absent too: "la" is not listed, so "de la cruz" has the particle "de" and the surname "la
  // cruz".
  void SetUp() override {
    FEnv.WriteNameLists(u"Dr.\r\nJr.\r\nProf.", u"van\r\nvan der\r\nde\r\nder");
  }
  test::ModelEnv FEnv;
};

// Text and Force are the input and the other fields the expected outcome. Rows are filled by
// position, so a new field must go at the same place in every row.
struct ParseCase {
  const char16_t* Text;
  // Passed as the second argument of Parse: the first word after title and particle is then the
  // surname even without a comma. "Berg Jan P" gives Berg with Jan and P.
  bool Force;
  // What Parse returns, which is not the same as having a surname: "Dr." alone gives true with an
  // empty surname, while "123 -- 456" gives false.
  bool Result;
  const char16_t* Surname;
  std::vector<WideString> Given;
  const char16_t* Particle;
  const char16_t* Title;
  // Expected true for "Dr." as well, where surname and given names are both empty, but false for a
  // blank text. One CJK part is enough: "张, San" is a CJK name.
  bool CJK;
  bool Reserved;
};

// Uses EXPECT throughout, so one wrong part does not hide the others of the same row.
void CheckParse(const ParseCase& c) {
  SCOPED_TRACE(U8(c.Text) + (c.Force ? " (surname first)" : ""));
  TPersonName name;
  EXPECT_EQ(name.Parse(c.Text, c.Force), c.Result);
  EXPECT_EQ(name.Surname(), c.Surname);
  EXPECT_EQ(GivenOf(name), c.Given);
  EXPECT_EQ(name.Particle(), c.Particle);
  EXPECT_EQ(name.Title(), c.Title);
  EXPECT_EQ(name.IsCJK(), c.CJK);
  EXPECT_EQ(name.IsReserved(), c.Reserved);
}

// The name parser's classes answer as the character table does, for every unit of the plane.
TEST(NameCharacterClassesTest, AnswerAsTheCharacterTable) {
  int differences = 0;
  // The counter is wider than a code unit: a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const auto c = static_cast<WideChar>(u);
    if (IsNameLetter(c) != IsLetterChar(c) || IsNameWordChar(c) != IsWordChar(c) ||
        IsNameBlank(c) != IsWhiteSpaceOrControl(c)) {
      ADD_FAILURE() << "unit " << u;
      // Stops at the eleventh difference, so that a wrong range does not report tens of thousands
      // of units.
      if (++differences > 10) break;
    }
  }
}

// A comma puts the surname first; without one it is the last word, or everything after a particle,
// as in "Beethoven Sohn". Unspaced CJK text gives its first character as surname, so 欧阳小明 splits
// into 欧 and 阳小明, and only a comma keeps 欧阳 together.
TEST_F(PersonNameTest, ParsesEveryFormOfName) {
  // Titles take the spelling of the list ("dr." becomes "Dr.") and a trailing one is put before a
  // leading one, but particles keep the spelling of the text ("Van Der"). There is room for four
  // given names, so E is dropped from "A B C D E Smith". Quotes keep the whole text as a reserved
  // surname, commas included.
  const ParseCase cases[] = {
      {u"van der Berg, Jan P.",
       false,
       true,
       u"Berg",
       {u"Jan", u"P"},
       u"van der",
       u"",
       false,
       false},
      {u"Jan P. van der Berg", false, true, u"Berg", {u"Jan", u"P"}, u"van der", u"", false, false},
      {u"Van Der Berg, Jan", false, true, u"Berg", {u"Jan"}, u"Van Der", u"", false, false},
      {u"Dr. Jan Berg Jr.", false, true, u"Berg", {u"Jan"}, u"", u"Jr. Dr.", false, false},
      {u"dr. Berg, Jan", false, true, u"Berg", {u"Jan"}, u"", u"Dr.", false, false},
      {u"Berg, Jan, Jr.", false, true, u"Berg", {u"Jan"}, u"", u"Jr.", false, false},
      {u"Ludwig van Beethoven Sohn",
       false,
       true,
       u"Beethoven Sohn",
       {u"Ludwig"},
       u"van",
       u"",
       false,
       false},
      {u"王小明", false, true, u"王", {u"小明"}, u"", u"", true, false},
      {u"欧阳, 小明", false, true, u"欧阳", {u"小明"}, u"", u"", true, false},
      {u"欧阳小明", false, true, u"欧", {u"阳小明"}, u"", u"", true, false},
      {u"欧阳 小明", false, true, u"小明", {u"欧阳"}, u"", u"", true, false},
      {u"欧-阳, 娜", false, true, u"欧-阳", {u"娜"}, u"", u"", true, false},
      {u"张, San", false, true, u"张", {u"San"}, u"", u"", true, false},
      {u"Smith Jan,", false, true, u"Smith Jan", {}, u"", u"", false, false},
      {u", Jan Smith", false, true, u"Jan", {u"Smith"}, u"", u"", false, false},
      {u", Jan", false, true, u"Jan", {}, u"", u"", false, false},
      {u"van", false, true, u"van", {}, u"", u"", false, false},
      {u"A B C D E Smith", false, true, u"Smith", {u"A", u"B", u"C", u"D"}, u"", u"", false, false},
      {u"J.P. Smith", false, true, u"Smith", {u"J", u"P"}, u"", u"", false, false},
      {u"Anne-Marie Berg", false, true, u"Berg", {u"Anne-Marie"}, u"", u"", false, false},
      {u"d'Arvy, Jan", false, true, u"d'Arvy", {u"Jan"}, u"", u"", false, false},
      {u"'Anqi Wang", false, true, u"Wang", {u"Anqi"}, u"", u"", false, false},
      {u"\"Acme Corp, Inc.\"", false, true, u"Acme Corp, Inc.", {}, u"", u"", false, true},
      {u"  \"中国科学院\" ", false, true, u"中国科学院", {}, u"", u"", true, true},
      {u"\"\"", false, false, u"", {}, u"", u"", false, false},
      {u"Dr.", false, true, u"", {}, u"", u"Dr.", true, false},
      {u" \t ", false, false, u"", {}, u"", u"", false, false},
      {u"123 -- 456", false, false, u"", {}, u"", u"", false, false},
      {u"Berg Jan P", true, true, u"Berg", {u"Jan", u"P"}, u"", u"", false, false},
      {u"van der Berg Jan", true, true, u"Berg", {u"Jan"}, u"van der", u"", false, false},
      {u"Prof. Berg Jan Jr.", true, true, u"Berg", {u"Jan"}, u"", u"Jr. Prof.", false, false},
  };
  for (const ParseCase& c : cases) CheckParse(c);
}

// The environment gets no name lists here, so "van" and "der" are plain words. Before a comma they
// stay with the surname; without a comma only the last word is the surname, and they fill the
// third and fourth given name.
TEST(PersonNameParse, WithoutParticlesTheWordsStayInSurnameOrGivenNames) {
  test::ModelEnv env;
  const ParseCase cases[] = {
      {u"van der Berg, Jan P.",
       false,
       true,
       u"van der Berg",
       {u"Jan", u"P"},
       u"",
       u"",
       false,
       false},
      {u"Jan P. van der Berg",
       false,
       true,
       u"Berg",
       {u"Jan", u"P", u"van", u"der"},
       u"",
       u"",
       false,
       false},
  };
  for (const ParseCase& c : cases) CheckParse(c);
}

TEST_F(PersonNameTest, ComposesEveryForm) {
  TPersonName western;
  ASSERT_TRUE(western.Parse(u"Dr. van der Berg, Jan P."));
  TPersonName cjk;
  ASSERT_TRUE(cjk.Parse(u"王小明"));
  // Operation only labels the trace. The expected rows leave it empty and belong to the composed
  // rows by index alone.
  struct Case {
    const char* Operation;
    WideString Western;
    WideString CJK;
  };
  // The texts are composed while this array is built, so changing western afterwards does not
  // alter them.
  const Case cases[] = {
      {"ComposeSurname(false)", western.ComposeSurname(false), cjk.ComposeSurname(false)},
      {"ComposeSurname(true)", western.ComposeSurname(true), cjk.ComposeSurname(true)},
      {"ComposeGivenNames(true)", western.ComposeGivenNames(true), cjk.ComposeGivenNames(true)},
      {"ComposeGivenNames(false)", western.ComposeGivenNames(false), cjk.ComposeGivenNames(false)},
      {"ComposeGivenNames(-)", western.ComposeGivenNames(u"-"), cjk.ComposeGivenNames(u"-")},
      {"Abbrev(. )", western.ComposeGivenNamesAbbrev(u". "), cjk.ComposeGivenNamesAbbrev(u". ")},
      {"Abbrev(.)", western.ComposeGivenNamesAbbrev(u"."), cjk.ComposeGivenNamesAbbrev(u".")},
      {"Abbrev( )", western.ComposeGivenNamesAbbrev(u" "), cjk.ComposeGivenNamesAbbrev(u" ")},
      {"Abbrev()", western.ComposeGivenNamesAbbrev(u""), cjk.ComposeGivenNamesAbbrev(u"")},
      {"Abbrev(.-)", western.ComposeGivenNamesAbbrev(u".-"), cjk.ComposeGivenNamesAbbrev(u".-")},
      {"Abbrev(-)", western.ComposeGivenNamesAbbrev(u"-"), cjk.ComposeGivenNamesAbbrev(u"-")},
      {"ComposeGivenNamePinyin", western.ComposeGivenNamePinyin(), cjk.ComposeGivenNamePinyin()},
      {"ComposeAll", western.ComposeAll(), cjk.ComposeAll()},
      {"FormatInternal", western.FormatInternal(), cjk.FormatInternal()},
  };
  // ComposeGivenNames(true) puts a dot after a one-letter name, so P becomes "P." and Jan stays.
  // An abbreviation separator also closes the text, but only with its dot: ". " gives "J. P."
  // without a blank at the end, and ".-" gives "J.-P." without a hyphen. The CJK given name is the
  // same in all these forms.
  const Case expected[] = {
      {"", u"van der Berg", u"王"},
      {"", u"Dr. van der Berg", u"王"},
      {"", u"Jan P.", u"小明"},
      {"", u"Jan P", u"小明"},
      {"", u"Jan-P", u"小明"},
      {"", u"J. P.", u"小明"},
      {"", u"J.P.", u"小明"},
      {"", u"J P", u"小明"},
      {"", u"JP", u"小明"},
      {"", u"J.-P.", u"小明"},
      {"", u"J-P", u"小明"},
      {"", u"Janp", u"小明"},
      {"", u"Dr. van der Berg, Jan P.", u"王小明"},
      {"", u"Dr. van der Berg, Jan P", u"王小明"},
  };
  // Rows are paired by index, so a row added to one table only must not compile.
  static_assert(std::size(cases) == std::size(expected));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Operation);
    EXPECT_EQ(cases[i].Western, expected[i].Western);
    EXPECT_EQ(cases[i].CJK, expected[i].CJK);
  }
  // Without a title the stored form must begin at the particle, with no blank left in front.
  western.SetTitle(u"");
  EXPECT_EQ(western.FormatInternal(), u"van der Berg, Jan P");
}

// The stored form upper-cases surname and given names but leaves the particle as it is, and writes
// initials without a dot. A name of several words and no given names is put in quotes, since
// "Smith Jan" would otherwise read back as given name Smith and surname Jan. A lone title stores
// as the empty text.
TEST_F(PersonNameTest, FormatInternalWritesTheStoredForm) {
  struct Case {
    const char16_t* Text;
    const char16_t* Stored;
    const char16_t* All;
  };
  const Case cases[] = {
      {u"o'brien, mary ann", u"O'Brien, Mary Ann", u"o'brien, mary ann"},
      {u"de la cruz, j", u"de La Cruz, J", u"de la cruz, j."},  // la is no particle here
      {u"van der berg, jan", u"van der Berg, Jan", u"van der berg, jan"},
      {u"\"Acme, Inc.\"", u"\"Acme, Inc.\"", u"Acme, Inc."},
      {u"Smith Jan,", u"\"Smith Jan\"", u"Smith Jan"},
      {u"van Berg,", u"\"van Berg\"", u"van Berg"},
      {u"Berg", u"Berg", u"Berg"},
      {u"张, San", u"张San", u"张San"},
      {u"Dr.", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TPersonName name;
    name.Parse(c.Text);
    // Must come before FormatInternal, which changes the given names in the object: afterwards
    // "o'brien, mary ann" would compose with "Mary Ann".
    EXPECT_EQ(name.ComposeAll(), c.All);
    EXPECT_EQ(name.FormatInternal(), c.Stored);
  }
  // The upper-casing of given names stays in the object.
  TPersonName name;
  name.Parse(u"berg, jan");
  // Called for its effect on the object; the returned text is not needed.
  name.FormatInternal();
  EXPECT_EQ(name.GivenNames(0), u"Jan");
  EXPECT_EQ(name.Surname(), u"berg");
}

// Covers names that have given names. The fifth given name of "A B C D E Smith" is already lost in
// the first parse, so four are compared.
TEST_F(PersonNameTest, StoredFormReadsBackToTheSameName) {
  const char16_t* texts[] = {
      u"Dr. van der Berg, Jan P.",
      u"o'brien, mary ann",
      u"J.P. Smith",
      u"Anne-Marie Berg",
      u"Jan de Vries",
      u"王小明",
      u"Berg Jr., Jan",
      u"A B C D E Smith",
      u"d'Arvy, Jan",
      u"van Beethoven, L",
      u"Ōno, Yōko",
  };
  for (const char16_t* text : texts) {
    SCOPED_TRACE(U8(text));
    TPersonName name;
    ASSERT_TRUE(name.Parse(text));
    // A name without given names may be stored in quotes and would then read back as a reserved
    // one, which is another case than the one tested here.
    ASSERT_GT(name.GivenNameCount(), 0);
    const WideString stored = name.FormatInternal();
    TPersonName again;
    ASSERT_TRUE(again.Parse(stored));
    // Compared without regard to case because the stored text has "O'Brien" while the object still
    // holds "o'brien". Given names can be compared exactly below, as FormatInternal has
    // upper-cased them in name too.
    EXPECT_TRUE(WideSameText(again.Surname(), name.Surname())) << U8(stored);
    EXPECT_EQ(again.Particle(), name.Particle());
    EXPECT_EQ(GivenOf(again), GivenOf(name));
    EXPECT_TRUE(again.SameTo(name));
  }
}

// Each character stands on one side of a limit: 0x00E9 is an initial in both profiles, 0x0100 only
// in X64, and 0xF8F6 in neither.
TEST(PersonNameInitials, TheLimitFollowsTheBuildProfile) {
  struct Case {
    WideChar C;
    bool X64;
    bool X86;
  };
  const Case cases[] = {
      {u'J', true, true},    {0x00E9, true, true},  {0x0100, true, false},
      {0x4E2D, true, false}, {0xF8F5, true, false}, {0xF8F6, false, false},
  };
  // The profile is global state, so it is kept here and put back after the loop for whatever runs
  // next.
  const TBuildProfile saved = GetBuildProfile();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.C));
    const WideString one(1, c.C);
    TPersonName name;
    name.SetSurname(u"Berg");
    // The name is added once, before either profile is set. The dot must therefore be decided when
    // composing: the same object gives 0x0100 a dot under X64 and none under X86.
    ASSERT_TRUE(name.GivenNameAdd(one));
    SetBuildProfile(TBuildProfile::bpWordAddinX64);
    EXPECT_EQ(IsGivenNameInitial(one), c.X64);
    EXPECT_EQ(name.ComposeAll(), u"Berg, " + one + (c.X64 ? u"." : u""));
    SetBuildProfile(TBuildProfile::bpWordAddinX86);
    EXPECT_EQ(IsGivenNameInitial(one), c.X86);
    EXPECT_EQ(name.ComposeGivenNames(true), one + (c.X86 ? u"." : u""));
  }
  SetBuildProfile(saved);
  // An initial is exactly one character, so two letters and the empty text are refused whatever
  // the profile.
  EXPECT_FALSE(IsGivenNameInitial(u"Jo"));
  EXPECT_FALSE(IsGivenNameInitial(u""));
}

TEST(PersonNameParts, PropertiesAndCopiesStayInsideTheirBounds) {
  TPersonName name;
  for (const char16_t* g : {u"A", u"B", u"C", u"D"}) EXPECT_TRUE(name.GivenNameAdd(g));
  // Four slots are all there are: the fifth name is refused and the count stays at 4.
  EXPECT_FALSE(name.GivenNameAdd(u"E"));
  EXPECT_EQ(name.GivenNameCount(), 4);
  EXPECT_EQ(name.GivenNames(4), u"");
  EXPECT_EQ(name.GivenNames(-1), u"");
  // An index outside the four slots must pass without an exception, as reading one gives the empty
  // text.
  name.SetGivenNames(7, u"X");
  // Empties a slot in the middle, between A and C, which is what makes the abbreviation below
  // raise.
  name.SetGivenNames(1, u"");
  EXPECT_THROW(name.ComposeGivenNamesAbbrev(u"."), ERangeError);

  TPersonName copy;
  copy.Assign(name);
  EXPECT_EQ(GivenOf(copy), GivenOf(name));
  TPersonNames names;
  // Assign accepts another kind of object at compile time and refuses it at run time, naming the
  // source class first and the target class second.
  EXPECT_RAISES_MESSAGE(copy.Assign(names), EConvertError,
                        u"Cannot assign a TPersonNames to a TPersonName");
  EXPECT_RAISES_MESSAGE(names.Assign(copy), EConvertError,
                        u"Cannot assign a TPersonName to a TPersonNames");
  // The list is still empty, so index 0 is already out of bounds. Lists raise here, while the
  // given name slots of a name answer with the empty text.
  EXPECT_RAISES_MESSAGE(names.Names(0), EListError, u"List index out of bounds (0)");
  EXPECT_RAISES_MESSAGE(names.Delete(0), EListError, u"List index out of bounds (0)");
}

TEST_F(PersonNameTest, CopiesAndReparsesLeaveNoPartBehind) {
  // A name with every part (four given names, particle, title) and a plain one.
  TPersonName rich;
  rich.Parse(u"Dr. van der Berg, Jan Piet Klaas Wim");
  ASSERT_EQ(GivenOf(rich), (std::vector<WideString>{u"Jan", u"Piet", u"Klaas", u"Wim"}));
  ASSERT_EQ(rich.Particle(), u"van der");
  ASSERT_EQ(rich.Title(), u"Dr.");
  TPersonName plain;
  plain.Parse(u"Smith, Ann");

  TPersonName target;
  target.Assign(rich);
  EXPECT_TRUE(target.SameTo(rich));
  EXPECT_EQ(target.ComposeAll(), rich.ComposeAll());
  // The target holds the rich name at this point, so a part that Assign failed to clear would
  // still be seen in the checks below.
  target.Assign(plain);
  EXPECT_EQ(target.ComposeAll(), u"Smith, Ann");
  EXPECT_EQ(target.Particle(), u"");
  EXPECT_EQ(target.Title(), u"");
  // Reads the slots directly, because a name left behind the count would not show in composed
  // text.
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(target.GivenNames(i), u"");

  // Parsing again clears what the earlier name had; a copy keeps its own parts.
  TPersonName reparsed;
  reparsed.Assign(rich);
  reparsed.Parse(u"Ann Smith");
  EXPECT_EQ(reparsed.ComposeAll(), u"Smith, Ann");
  EXPECT_EQ(reparsed.GivenNames(3), u"");
  // The copy was parsed anew above, so this shows that the source does not change with it.
  EXPECT_EQ(rich.ComposeAll(), u"Dr. van der Berg, Jan Piet Klaas Wim");

  // Moving takes every part.
  TPersonName moved(std::move(reparsed));
  moved = std::move(target);
  EXPECT_EQ(moved.ComposeAll(), u"Smith, Ann");
  TPersonName movedRich(std::move(rich));
  EXPECT_EQ(movedRich.ComposeAll(), u"Dr. van der Berg, Jan Piet Klaas Wim");

  // A slot set beyond the count is held; setting an empty one on a plain name holds nothing.
  TPersonName slots;
  slots.SetGivenNames(3, u"D");
  slots.SetParticle(u"");
  EXPECT_EQ(slots.GivenNames(3), u"D");
  // SetGivenNames fills a slot without counting it, so GivenOf would return an empty vector for
  // this name.
  EXPECT_EQ(slots.GivenNameCount(), 0);
  EXPECT_EQ(slots.Particle(), u"");
}

// Each change to a list or to its copy, made through every way a list changes.
TEST_F(PersonNameTest, AListAndItsCopyChangeApart) {
  struct Case {
    const char* What;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*Change)(TPersonNames&);
  };
  // FormatInternal belongs among the changes because it upper-cases given names: "berg, jan|"
  // turns into "berg, Jan|" in the list it is called on.
  const Case cases[] = {
      {"Add", [](TPersonNames& N) { N.Add()->Parse(u"New, Name"); }},
      {"Clear", [](TPersonNames& N) { N.Clear(); }},
      {"Delete", [](TPersonNames& N) { N.Delete(0); }},
      {"Parse", [](TPersonNames& N) { N.Parse(u"Other, One"); }},
      {"writable name", [](TPersonNames& N) { N.Names(1).SetSurname(u"Changed"); }},
      {"FormatInternal", [](TPersonNames& N) { N.FormatInternal(); }},
  };
  // Takes the list as const, so that looking at it does not use the writable access that is itself
  // one of the tested changes. The "|" after each name makes the number of names visible as well.
  const auto all = [](const TPersonNames& N) {
    WideString text;
    for (int32_t i = 0; i < N.Count(); ++i) text += N.Names(i).ComposeAll() + u"|";
    return text;
  };
  // The lower-case "jan" matters: were it "Jan" already, FormatInternal would leave the text equal
  // and the last check would fail.
  const WideString original = u"berg, jan|Li, Hong|";
  // Runs both ways, since a change to the source must not reach the copy any more than the
  // reverse.
  for (const bool changeCopy : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (changeCopy ? " on the copy" : " on the source"));
      TPersonNames source;
      source.Parse(u"berg, jan; Li, Hong");
      TPersonNames copy;
      copy.Assign(source);
      EXPECT_TRUE(copy.SameTo(source));
      TPersonNames& changed = changeCopy ? copy : source;
      const TPersonNames& kept = changeCopy ? source : copy;
      c.Change(changed);
      EXPECT_EQ(all(kept), original);
      EXPECT_NE(all(changed), original);
    }
  }
}

TEST_F(PersonNameTest, HashesIgnoreLetterCaseAndSameToIgnoresTitles) {
  TPersonName a;
  TPersonName b;
  a.Parse(u"Dr. Jan Berg");
  b.Parse(u"JAN BERG");
  EXPECT_EQ(a.HashSurname(), b.HashSurname());
  EXPECT_EQ(a.HashGivenNames(), b.HashGivenNames());
  // Rules out that the hashes above agree merely because both are 0.
  EXPECT_NE(a.HashSurname(), 0u);
  EXPECT_TRUE(a.SameTo(b));
  // From here b differs from a in one part at a time: the surname, then one more given name, then
  // a particle. Each alone must make the names different.
  b.Parse(u"Jan Bergh");
  EXPECT_FALSE(a.SameTo(b));
  b.Parse(u"Jan P. Berg");
  EXPECT_FALSE(a.SameTo(b));
  b.Parse(u"Jan van Berg");
  EXPECT_FALSE(a.SameTo(b));
}

TEST_F(PersonNameTest, ListsSplitAtSemicolonsAndLineEnds) {
  TPersonNames names;
  // Semicolon, full-width semicolon and line end all split, but the comma inside the curly quotes
  // does not. The five are Smith, 王小明, Acme, the name from "123" and Doe; the nothing between the
  // two semicolons is not counted.
  EXPECT_EQ(names.Parse(u"Smith, John; 王小明\r\n\u201CAcme, Inc.\u201D\uFF1B 123 ;; Doe, J."), 5);
  EXPECT_EQ(names.Names(0).Surname(), u"Smith");
  EXPECT_TRUE(names.Names(1).IsCJK());
  EXPECT_TRUE(names.Names(2).IsReserved());
  EXPECT_EQ(names.Names(2).Surname(), u"Acme, Inc.");
  EXPECT_EQ(names.Names(3).Surname(), u"");  // no letters: an empty name, still counted
  // The nameless fourth entry keeps its place as "; ;", and curly quotes are written as straight
  // ones.
  EXPECT_EQ(names.FormatInternal(), u"Smith, John; 王小明; \"Acme, Inc.\"; ; Doe, J");

  TPersonNames copy;
  copy.Assign(names);
  EXPECT_TRUE(copy.SameTo(names));
  // Removes the empty name. The lists now have four and five entries, which is enough to make them
  // differ.
  copy.Delete(3);
  EXPECT_FALSE(copy.SameTo(names));
  EXPECT_EQ(names.Parse(u""), 0);
}

struct LikeCase {
  const char16_t* A;
  const char16_t* B;
  // How many names from the front are compared. With 0 nothing is compared, so Berg and Miller are
  // alike.
  int32_t NameCnt;
  // The depth of the comparison: 1 takes the initials of the given names, 2 leaves given names
  // out, 3 takes them in full without regard to case. With 0 Western names compare by surname, but
  // CJK names still by the whole name.
  int32_t InitialLen;
  bool Like;
};

// A reserved name was never split into parts, so it has to match the other name written in either
// order: "J. P. Berg" and "Berg, J. P." both fit, and a doubled blank does no harm. A missing or
// extra letter does, as in "XJ. P. Berg".
TEST_F(PersonNameTest, LikeComparesTheFirstNamesAtTheChosenDepth) {
  const LikeCase cases[] = {
      {u"Berg, J.", u"Miller, K.", 0, 1, true},
      {u"Berg, J.", u"Berg, John", 1, 1, true},
      {u"Berg, J.", u"berg, john", 1, 1, true},
      {u"Berg, J.", u"Berg, J. K.", 1, 1, false},
      {u"Berg, J.", u"Berg, K.", 1, 1, false},
      {u"Berg, J.", u"Berg, K.", 1, 2, true},
      {u"Berg, J.", u"Berg, K.", 1, 7, true},  // other values act as 2
      {u"Berg, J.", u"Bergh, J.", 1, 2, false},
      {u"Berg, Jan", u"Berg, Jon", 1, 0, true},  // surname only for Western names
      {u"Berg, Jan", u"Berg, Jon", 1, 3, false},
      {u"Berg, Jan", u"BERG, JAN", 1, 3, true},
      {u"van Berg, Jan", u"Berg, Jan", 1, 2, false},
      {u"王小明", u"王小明", 1, 0, true},
      {u"王小明", u"王小红", 1, 0, false},
      {u"王小明", u"王", 1, 0, false},
      {u"Berg, J.; Smith, A.", u"Berg, J.; Jones, A.", 1, 1, true},
      {u"Berg, J.; Smith, A.", u"Berg, J.; Jones, A.", 2, 1, false},
      // Fewer names than asked for: the whole lists, so the counts must agree.
      {u"Berg, J.; Smith, A.", u"Berg, J.; Smith, A.", 3, 1, true},
      {u"Berg, J.", u"Berg, J.; Smith, A.", 3, 1, false},
      // Reserved names against parsed ones.
      {u"\"Berg, J. P.\"", u"Berg, J. P.", 1, 1, true},
      {u"\"J. P. Berg\"", u"Berg, J. P.", 1, 1, true},
      {u"Berg, J. P.", u"\"J. P. Berg\"", 1, 1, true},
      {u"\"J. P.  Berg\"", u"Berg, J. P.", 1, 1, true},
      {u"\"J. Berg\"", u"Berg, J. P.", 1, 1, false},
      {u"\"XJ. P. Berg\"", u"Berg, J. P.", 1, 1, false},
      {u"\"Berg,Jan P.\"", u"Berg, Jan P.", 1, 3, true},
      {u"\"Berg, Jan\"", u"Berg, Jan P.", 1, 3, false},
      {u"\"Berg\"", u"Berg, Jan", 1, 1, false},
      {u"\"Jan Berg\"", u"Berg", 1, 1, true},
      {u"\"van der Berg\"", u"Jan van der Berg", 1, 0, true},
      {u"\"王小明\"", u"王小明", 1, 0, true},
      {u"\"王\"", u"王", 1, 0, true},
      {u"\"王\"", u"王明", 1, 0, false},
      {u"\"Acme\"", u"Acme", 1, 2, true},
      {u"\"Acme\"", u"\"ACME\"", 1, 1, true},
      {u"\"Acme\"", u"Acme", 1, 5, false},
  };
  for (const LikeCase& c : cases) {
    SCOPED_TRACE(U8(c.A) + " ~ " + U8(c.B) + " " + std::to_string(c.NameCnt) + "/" +
                 std::to_string(c.InitialLen));
    TPersonNames a;
    TPersonNames b;
    // The list a is the one asked and b the argument. The table holds reserved names on either
    // side because Like has to answer for both.
    a.Parse(c.A);
    b.Parse(c.B);
    EXPECT_EQ(a.Like(b, c.NameCnt, c.InitialLen), c.Like);
  }
}

// The seeds of fuzz/corpus/PersonNameFuzz are the composed forms of these names, as UTF-16LE.
// With QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed
// corpus still holds what the composer writes.
TEST_F(PersonNameTest, FuzzSeedsAreWhatTheComposerWrites) {
  const char16_t* texts[] = {
      u"Dr. van der Berg, Jan P.",
      u"o'brien, mary ann",
      u"J.P. Smith",
      u"Anne-Marie Berg",
      u"王小明",
      u"欧阳, 小明",
      u"张, San",
      u"\"Acme Corp, Inc.\"",
      u"Dr. Jan Berg Jr.",
      u"Smith Jan,",
      u"A B C D E Smith",
  };
  std::vector<test::FuzzSeed> seeds;
  // Collects the seeds under their file names; nothing is written or compared until the call at
  // the end.
  auto seed = [&seeds](std::string name, WideStringView text) {
    seeds.emplace_back(std::move(name) + ".bin", test::Utf16LEBytes(text));
  };
  TPersonNames all;
  WideString list;
  for (size_t i = 0; i < std::size(texts); ++i) {
    TPersonName name;
    name.Parse(texts[i]);
    // Composed before FormatInternal, so that the "all" seed of "o'brien, mary ann" keeps its
    // lower-case given names.
    seed("all-" + std::to_string(i), name.ComposeAll());
    // The index is part of the file name, so a text inserted in the middle renames the seeds after
    // it. New texts at the end leave the committed names alone.
    seed("stored-" + std::to_string(i), name.FormatInternal());
    if (i > 0) list += u"; ";
    // The list is joined from the source texts, not from their composed forms, so the list parser
    // has to split them itself.
    list += texts[i];
  }
  all.Parse(list);
  seed("list-stored", all.FormatInternal());
  // Written by hand, not composed: it brings a line break, curly quotes and a full-width semicolon
  // into the corpus, which the composer does not write.
  seed("list-mixed", u"Smith, J; 李红\r\n\u201C中国科学\u201D\uFF1B Berg, J. P.");
  // Receives 24 seeds: two for each of the eleven texts and the two lists.
  test::CheckFuzzCorpus("PersonNameFuzz", seeds);
}

}  // namespace
}  // namespace qz
