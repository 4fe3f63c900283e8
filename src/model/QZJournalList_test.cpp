#include "model/QZJournalList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/config/QZXObservers.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"

namespace qz {
namespace {

std::vector<WideString> Columns(const TJournalItem& j) {
  return {j.FullName(), j.Abbrev1(),      j.Abbrev2(),    j.Abbrev3(), j.Categories(),
          j.Comment(),  j.ImpactFactor(), j.IndexingBy(), j.Issn(),    j.TransName()};
}

TEST(JournalItem, AbbreviationsTakePeriodsWhereTheyShortenAWord) {
  struct Case {
    const char16_t* FullName;
    const char16_t* Abbrev;
    const char16_t* WithPeriod;
  };
  const Case cases[] = {
      {u"Journal of the American Chemical Society", u"J Am Chem Soc", u"J. Am. Chem. Soc."},
      {u"Proceedings of the National Academy of Sciences of the United States of America",
       u"Proc Natl Acad Sci U S A", u"Proc. Natl Acad. Sci. U. S. A."},
      {u"Bio-Medical Engineering", u"Bio-Med Eng", u"Bio-Med. Eng."},
      {u"Science", u"Science", u"Science"},
      {u"Nature", u"  Xy   Zw ", u"  Xy   Zw "},  // nothing matches: kept as it is
      {u"Journal of Chemistry", u"J   Xy  Chem", u"J. Xy Chem."},
      {u"Journal of Chemistry", u"j chem", u"j chem"},  // the prefix test sees case
      {u"Annals-Surgery", u"Ann-Surg-", u"Ann.-Surg.-"},
      {u"Journal", u"J.", u"J."},  // "J." is one word and no prefix of "Journal"
      {u"", u"J Chem", u"J Chem"},
      {u"Journal of Chemistry", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.FullName) + " / " + WideToUTF8(c.Abbrev));
    const TJournalItemPtr j = TJournalItem::Create(nullptr, c.FullName);
    EXPECT_EQ(j->GetAbbrevWithPeriod(c.Abbrev), c.WithPeriod);
  }
}

TEST(JournalList, ReadsTheColumnsOfEachLine) {
  TJournalManager list;
  list.LoadFromText(
      u"  Nature\tNat\t\t\t\t\t\t\t\t\r\n"
      u"\tNo Name\tNN\r\n"
      u"nature\tdropped\n\n\r\r"
      u"Cell\t  C1 \tC2\tC3\tBiology\tsome\tremark\t31.4\tSCI\t0092-8674\tZelle\textra\tmore\n"
      u"Short Journal\tSJ");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(Columns(*list.GetJournalFromIndex(0)),
            (std::vector<WideString>{u"Nature", u"Nat", u"", u"", u"", u"", u"", u"", u"", u""}));
  EXPECT_EQ(Columns(*list.GetJournalFromIndex(1)),
            (std::vector<WideString>{u"Cell", u"C1 ", u"C2", u"C3", u"Biology", u"some", u"remark",
                                     u"31.4", u"SCI", u"0092-8674"}));
  EXPECT_EQ(list.GetJournalFromIndex(1)->TransName(), u"0092-8674");
  EXPECT_EQ(
      Columns(*list.GetJournalFromIndex(2)),
      (std::vector<WideString>{u"Short Journal", u"SJ", u"", u"", u"", u"", u"", u"", u"", u""}));
  EXPECT_EQ(list.GetJournalFromIndex(0)->Owner(), &list);
  EXPECT_TRUE(list.GetJournalFromIndex(-1)->FullName().empty());
  EXPECT_RAISES_MESSAGE(list.GetJournalFromIndex(3), EListError, u"List index out of bounds (3)");
}

TEST(JournalList, FindsJournalsByAnyNameInAnyCase) {
  TJournalManager list;
  list.LoadFromText(u"Journal of the American Chemical Society\tJ Am Chem Soc\tJACS\r\n");
  const TJournalItemPtr byAbbrev = list.GetJournalByAnyName(u"j am chem soc");
  EXPECT_EQ(byAbbrev->FullName(), u"Journal of the American Chemical Society");
  EXPECT_EQ(list.GetJournalByAnyName(u"jacs"), byAbbrev);
  EXPECT_EQ(list.GetJournalByAnyName(u"JOURNAL OF THE AMERICAN CHEMICAL SOCIETY"), byAbbrev);
  EXPECT_EQ(list.GetJournalByFullName(u"JACS"), GetNullJournal());
  EXPECT_EQ(list.GetJournalByAnyName(u"Nature"), GetNullJournal());
  EXPECT_EQ(GetNullJournal()->Owner(), nullptr);
}

TEST(JournalList, EditingKeepsTheNamesUnique) {
  TJournalManager list;
  list.LoadFromText(u"Nature\tNat\r\nScience\tSci\r\n");
  const TJournalItemPtr nature = list.GetJournalByFullName(u"Nature");
  const TJournalItemPtr science = list.GetJournalByFullName(u"Science");

  EXPECT_RAISES_MESSAGE(science->SetFullName(u"NAT"), EJournalDuplicated,
                        u"Journal Full name duplicated: NAT");
  EXPECT_RAISES_MESSAGE(science->SetAbbrev2(u"nature"), EJournalDuplicated,
                        u"Journal Abbreviation 2 duplicated: nature");
  EXPECT_EQ(science->FullName(), u"Science");
  EXPECT_EQ(science->Abbrev2(), u"");
  EXPECT_THROW(science->SetFullName(u""), EAssertionFailed);

  science->SetFullName(u"Science Magazine");
  EXPECT_EQ(list.GetJournalByAnyName(u"science"), GetNullJournal());
  EXPECT_EQ(list.GetJournalByAnyName(u"science magazine"), science);

  // An abbreviation leaves the map only when no other abbreviation of the journal has it.
  nature->SetAbbrev2(u"NAT");
  nature->SetAbbrev1(u"Nat.");
  EXPECT_EQ(list.GetJournalByAnyName(u"nat"), nature);
  nature->SetAbbrev2(u"");
  EXPECT_EQ(list.GetJournalByAnyName(u"nat"), GetNullJournal());
  EXPECT_EQ(list.GetJournalByAnyName(u"nat."), nature);

  nature->SetComment(u"a\tb\r\nc");
  EXPECT_EQ(nature->Comment(), u"a b  c");

  // A journal that is not listed changes freely.
  const TJournalItemPtr loose = TJournalItem::Create(&list, u"Loose");
  loose->SetAbbrev1(u"Nat.");
  EXPECT_EQ(list.GetJournalByAnyName(u"loose"), GetNullJournal());
  EXPECT_THROW(list.AddJournal(TJournalItem::Create(nullptr, u"NATURE")), EAssertionFailed);
}

TEST(JournalList, JournalsMoveBetweenListsWhole) {
  TJournalManager sys;
  TJournalManager user;
  sys.LoadFromText(u"Nature\tNat\r\nCell\tC\r\n");
  user.LoadFromText(u"Science\tC\r\n");
  const TJournalItemPtr nature = sys.GetJournalByFullName(u"Nature");
  nature->SetOwner(&user);
  EXPECT_EQ(nature->Owner(), &user);
  EXPECT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.GetJournalByAnyName(u"Nat"), GetNullJournal());
  EXPECT_EQ(user.GetJournalByAnyName(u"Nat"), nature);

  // Cell's abbreviation stands for Science in the user list: nothing moves.
  const TJournalItemPtr cell = sys.GetJournalByFullName(u"Cell");
  EXPECT_THROW(cell->SetOwner(&user), EJournalDuplicated);
  EXPECT_EQ(cell->Owner(), &sys);
  EXPECT_EQ(sys.GetJournalByAnyName(u"C"), cell);

  // Adding a journal of one list to another moves it as well.
  sys.AddJournal(nature);
  EXPECT_EQ(user.Count(), 1);
  EXPECT_EQ(nature->Owner(), &sys);

  nature->SetOwner(nullptr);
  EXPECT_EQ(sys.Count(), 1);
  EXPECT_EQ(nature->Owner(), nullptr);
  EXPECT_EQ(nature->FullName(), u"Nature");
}

TEST(JournalList, AnAbbreviationReadTwiceBelongsToTheLaterJournal) {
  TJournalManager list;
  list.LoadFromText(u"First\tJX\r\nSecond\tJX\r\n");
  const TJournalItemPtr first = list.GetJournalByFullName(u"First");
  const TJournalItemPtr second = list.GetJournalByFullName(u"Second");
  EXPECT_EQ(list.GetJournalByAnyName(u"JX"), second);
  list.DeleteJournal(first.get());
  EXPECT_EQ(list.GetJournalByAnyName(u"JX"), second);
  list.Delete(5);  // outside: nothing
  list.Delete(-1);
  EXPECT_EQ(list.Count(), 1);
  list.DeleteJournal(second.get());
  EXPECT_EQ(list.GetJournalByAnyName(u"JX"), GetNullJournal());
  // The callers' journals outlive the list's hold.
  EXPECT_EQ(second->FullName(), u"Second");
  EXPECT_EQ(second->Owner(), nullptr);
}

class JournalFilesTest : public testing::Test {
 protected:
  test::ModelEnv FEnv;
};

TEST_F(JournalFilesTest, SavedListsReadBackTheSame) {
  TJournalManager list;
  list.LoadFromText(
      u"Nature\tNat\t\t\tScience\tweekly\t49.9\tSCI\t0028-0836\t自然\r\n"
      u"Cell\tC1\tC2\tC3\t\t\t\t\t\t\r\n"
      u"Journal of Chemistry\tJ Chem\r\n");
  const WideString file = FEnv.ConfigFileW("exported.dat");
  list.SaveToFile(file);
  EXPECT_EQ(list.FileName(), file);
  WideString text;
  ASSERT_TRUE(LoadUTF8File(file, text, true));
  EXPECT_EQ(text.substr(0, text.find(u'\n') + 1),
            u"Nature\tNat\t\t\tScience\tweekly\t49.9\tSCI\t0028-0836\t自然\t\r\n");

  TJournalManager again;
  again.LoadFromFile(file);
  ASSERT_EQ(again.Count(), list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(Columns(*again.GetJournalFromIndex(i)), Columns(*list.GetJournalFromIndex(i)));
  }

  const WideString copy = FEnv.ConfigFileW("copy.dat");
  list.ExportToFile(copy);
  EXPECT_EQ(list.FileName(), file);
  EXPECT_EQ(test::ReadFileBytes(FEnv.ConfigFile("copy.dat")),
            test::ReadFileBytes(FEnv.ConfigFile("exported.dat")));
}

TEST_F(JournalFilesTest, AListLeftUnencryptedIsReadAsText) {
  // UTF-16 with its mark, as an editor saves it.
  std::string bytes = "\xFF\xFE";
  for (WideChar c : WideString(u"Nature\tNat\r\nZeitschrift für Physik\tZ Phys\r\n")) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  FEnv.WriteConfigBytes("JournalListNew.dat", bytes);
  TJournalManagerCombined& journals = GetJournalManager();
  EXPECT_EQ(journals.JournalManagerSys().Count(), 2);
  EXPECT_EQ(journals.GetJournalByAnyName(u"z phys")->FullName(), u"Zeitschrift für Physik");
}

TEST_F(JournalFilesTest, TheUserListWinsOverTheSystemList) {
  ASSERT_TRUE(
      SaveUTF8File(FEnv.ConfigFileW("JournalListNew.dat"), u"Nature\tNat\r\nCell\tC\r\n", true));
  ASSERT_TRUE(SaveUTF8File(FEnv.ConfigFileW("JournalListUser.dat"), u"Nature\tNature J\r\n", true));
  TJournalManagerCombined& journals = GetJournalManager();
  EXPECT_EQ(journals.GetJournalByAnyName(u"nature")->Abbrev1(), u"Nature J");
  EXPECT_EQ(journals.GetJournalByAnyName(u"Nature")->Owner(), &journals.JournalManagerUser());
  EXPECT_EQ(journals.GetJournalByAnyName(u"C")->FullName(), u"Cell");
  EXPECT_EQ(journals.GetJournalByAnyName(u"Science"), GetNullJournal());
  EXPECT_TRUE(journals.GetUserJournal(u"NATURE J"));
  EXPECT_FALSE(journals.GetUserJournal(u"Cell"));

  journals.AddJournal(TJournalItem::Create(nullptr, u"Science"));
  journals.Save();
  ResetProcessObjects();
  EXPECT_EQ(GetJournalManager().JournalManagerUser().Count(), 2);
  GetJournalManager().DeleteJournal(
      GetJournalManager().JournalManagerUser().GetJournalByFullName(u"Science").get());
  EXPECT_EQ(GetJournalManager().JournalManagerUser().Count(), 1);
}

TEST_F(JournalFilesTest, MissingFilesLeaveTheListsAsTheyWere) {
  TJournalManager list;
  list.LoadFromText(u"Nature\tNat\r\n");
  const WideString file = FEnv.ConfigFileW("none.dat");
  list.LoadFromFile(file);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.FileName(), file);

  TJournalManager unnamed;
  EXPECT_THROW(unnamed.Save(), EJournalFileNoAssigned);
  TJournalManagerCombined& journals = GetJournalManager();
  EXPECT_EQ(journals.JournalManagerSys().Count(), 0);
  EXPECT_EQ(journals.GetJournalByAnyName(u"Nature"), GetNullJournal());
}

TEST_F(JournalFilesTest, AReloadNeverFreesAJournalACallerHolds) {
  const WideString file = FEnv.ConfigFileW("JournalListNew.dat");
  ASSERT_TRUE(SaveUTF8File(file, u"Nature\tNat\r\n", true));
  TJournalManagerCombined& journals = GetJournalManager();
  const TJournalItemPtr held = journals.GetJournalByAnyName(u"Nat");
  ASSERT_EQ(held->FullName(), u"Nature");

  ASSERT_TRUE(SaveUTF8File(file, u"Nature\tNat.\r\nCell\tC\r\n", true));
  FEnv.TouchLater("JournalListNew.dat", 5);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(journals.JournalManagerSys().Count(), 2);
  EXPECT_EQ(journals.GetJournalByAnyName(u"Nat."), journals.GetJournalByAnyName(u"nature"));
  EXPECT_NE(journals.GetJournalByAnyName(u"nature"), held);
  // The old journal is out of the list but whole.
  EXPECT_EQ(held->Owner(), nullptr);
  EXPECT_EQ(held->Abbrev1(), u"Nat");
  EXPECT_EQ(held->GetAbbrevWithPeriod(u"Nat"), u"Nat.");
  held->SetAbbrev1(u"Cell");  // no list to clash with any more
  EXPECT_EQ(journals.GetJournalByAnyName(u"C")->FullName(), u"Cell");

  // The list's own save is no reason to reload.
  const TJournalItemPtr cell = journals.GetJournalByAnyName(u"Cell");
  journals.JournalManagerSys().Save();
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(journals.GetJournalByAnyName(u"Cell"), cell);
  ResetProcessObjects();
  EXPECT_EQ(cell->FullName(), u"Cell");
}

// The seeds of fuzz/corpus/JournalListFuzz are lists as SaveToText writes them, as UTF-16LE.
// With QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed
// corpus still holds what the writer writes.
TEST(JournalList, FuzzSeedsAreWhatTheWriterWrites) {
  const char16_t* lists[] = {
      u"Nature\tNat\t\t\tScience\tweekly\t49.9\tSCI\t0028-0836\t自然\r\n"
      u"Cell\tC1\tC2\tC3\r\nJournal of Chemistry\tJ Chem\r\n",
      u"Journal of the American Chemical Society\tJ Am Chem Soc\tJACS\r\n"
      u"Proceedings of the National Academy of Sciences of the United States of America\t"
      u"Proc Natl Acad Sci U S A\r\nBio-Medical Engineering\tBio-Med Eng\r\n",
      u"First\tJX\r\nSecond\tJX\r\n  nature\tNat\r\n",
  };
  std::vector<test::FuzzSeed> seeds;
  for (size_t i = 0; i < std::size(lists); ++i) {
    TJournalManager list;
    list.LoadFromText(lists[i]);
    seeds.emplace_back("list-" + std::to_string(i) + ".bin", test::Utf16LEBytes(list.SaveToText()));
  }
  test::CheckFuzzCorpus("JournalListFuzz", seeds);
}

}  // namespace
}  // namespace qz
