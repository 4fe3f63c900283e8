#include "model/QZCfgTermList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/WideStrings.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

std::string Utf16LE(WideStringView s, bool bom) {
  std::string bytes = bom ? "\xFF\xFE" : "";
  for (WideChar c : s) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string Utf16BE(WideStringView s) {
  std::string bytes = "\xFE\xFF";
  for (WideChar c : s) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

std::vector<WideString> Terms(const TCfgTermList& list) {
  std::vector<WideString> terms;
  for (int32_t i = 0; i < list.Count(); ++i) terms.push_back(list.GetItems(i));
  return terms;
}

TEST(CfgTermList, WithoutAFileEverythingAnswersNothing) {
  test::ModelEnv env;
  TNameParticles& particles = GetNameParticles();
  EXPECT_EQ(particles.Count(), 0);
  EXPECT_EQ(particles.MaxLen(), 0);
  EXPECT_FALSE(particles.Sorted());
  EXPECT_EQ(particles.IndexOf(u"van"), -1);
  const std::vector<WideString> words = {u"van", u"der", u"Berg"};
  int32_t len = 77;
  EXPECT_EQ(particles.GreedyIndexOf(words, 0, len), -1);
  EXPECT_EQ(len, 77);
  EXPECT_EQ(GetNameTitles().IndexOf(u"Dr."), -1);
}

// Every encoding the text reader recognises, every kind of line break; an empty line is a term,
// a break after the last line adds none, and the terms come out sorted by the locale.
TEST(CfgTermList, LoadsEveryEncodingAndSortsTheLines) {
  const WideString text = u"Prof.\r\nDr.\n\rÉcole\rab\r\n";
  const std::vector<WideString> sorted = {u"", u"ab", u"Dr.", u"École", u"Prof."};
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  const Case cases[] = {
      {"utf16le", Utf16LE(text, true)},
      {"utf16be", Utf16BE(text)},
      {"utf8", WideToUTF8(text)},
      {"ansi", WideToCodePage(text, 1252)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ModelEnv env;
    SetSystemAnsiCodePage(1252);
    env.WriteConfigBytes("NameTitleList.dat", c.Bytes);
    TNameTitles& titles = GetNameTitles();
    EXPECT_TRUE(titles.Sorted());
    EXPECT_EQ(Terms(titles), sorted);
    EXPECT_EQ(titles.MaxLen(), 5);
    ResetProcessObjects();
  }
}

TEST(CfgTermList, CaseDuplicatesSurviveLoadingButAddRefusesThem) {
  test::ModelEnv env;
  env.WriteConfigText("NameTitleList.dat", u"Dr.\r\nDR.\r\ndr.\r\nMr.");
  TNameTitles& titles = GetNameTitles();
  EXPECT_EQ(titles.Count(), 4);
  EXPECT_FALSE(titles.Add(u"dR."));
  EXPECT_EQ(titles.Count(), 4);
  EXPECT_GE(titles.IndexOf(u"DR."), 0);

  // A sorted list inserts at the sorted place and reports that place to the hook.
  EXPECT_TRUE(titles.Add(u"Esq."));
  EXPECT_EQ(titles.GetItems(3), u"Esq.");
  EXPECT_EQ(titles.GetItems(4), u"Mr.");
  EXPECT_TRUE(titles.Add(u"Professor"));
  EXPECT_EQ(titles.MaxLen(), 9);
  EXPECT_EQ(titles.IndexOf(u"professor"), 5);
  titles.Delete(5);
  EXPECT_EQ(titles.MaxLen(), 4);
  // Longer than every term: refused before any comparison.
  EXPECT_EQ(titles.IndexOf(u"Professor"), -1);

  EXPECT_EQ(titles.GetItems(-1), u"");
  ASSERT_EQ(titles.Count(), 5);
  EXPECT_RAISES_MESSAGE(titles.GetItems(5), EStringListError, u"List index out of bounds (5)");
  EXPECT_RAISES_MESSAGE(titles.Delete(5), EStringListError, u"List index out of bounds (5)");
}

TEST(CfgTermList, AnUnloadedListAppendsAndSearchesInOrder) {
  test::ModelEnv env;
  TNameParticles& particles = GetNameParticles();
  EXPECT_TRUE(particles.Add(u"von"));
  EXPECT_TRUE(particles.Add(u"van der"));
  EXPECT_TRUE(particles.Add(u"de la"));
  EXPECT_FALSE(particles.Add(u"VON"));
  EXPECT_EQ(Terms(particles), (std::vector<WideString>{u"von", u"van der", u"de la"}));
  EXPECT_EQ(particles.IndexOf(u"De La"), 2);
  // The multi-word tag follows each added term.
  EXPECT_TRUE(particles.IsParticleStart(u"van"));
  EXPECT_TRUE(particles.IsParticleStart(u"de"));
  EXPECT_FALSE(particles.IsParticleStart(u"vo"));
}

TEST(NameParticles, LookupsFoldLettersTheWayEachOperationSays) {
  test::ModelEnv env;
  env.WriteNameLists(u"", u"van\r\nvan der\r\nde\r\nder");
  const TNameParticles& particles = GetNameParticles();
  // IndexOf is the locale's comparison.
  EXPECT_EQ(particles.GetItems(particles.IndexOf(u"Van Der")), u"van der");
  // IsParticleStart folds a-z only and works on characters, not words.
  EXPECT_TRUE(particles.IsParticleStart(u"VAN"));
  EXPECT_TRUE(particles.IsParticleStart(u"van de"));
  EXPECT_FALSE(particles.IsParticleStart(u"Ván"));
  EXPECT_FALSE(particles.IsParticleStart(u"van der"));  // not shorter than the longest term
  EXPECT_FALSE(particles.IsParticleStart(u"de"));       // de is no multi-word particle
}

TEST(NameParticles, GreedyIndexOfTakesTheLongestParticle) {
  test::ModelEnv env;
  env.WriteNameLists(u"", u"van\r\nvan der\r\nde");
  const TNameParticles& particles = GetNameParticles();
  struct Case {
    std::vector<WideString> Words;
    int32_t Start;
    const char16_t* Found;  // nullptr: no particle
    int32_t Len;
  };
  const Case cases[] = {
      {{u"van", u"der", u"Berg"}, 0, u"van der", 2},
      {{u"van", u"Berg"}, 0, u"van", 1},
      {{u"Berg", u"van"}, 0, nullptr, 0},
      {{u"Jan", u"Van", u"Der", u"Berg"}, 1, u"van der", 2},
      {{u"van", u"de"}, 0, u"van", 1},    // van de begins van der but is none
      {{u"Berg", u"van"}, 1, u"van", 1},  // the last word alone
      {{u"van", u"der"}, 2, nullptr, 0},  // start beyond the words
      {{u"van", u"der"}, -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Words) + " from " + std::to_string(c.Start));
    int32_t len = -5;
    const int32_t index = particles.GreedyIndexOf(c.Words, c.Start, len);
    if (c.Found == nullptr) {
      EXPECT_EQ(index, -1);
      EXPECT_EQ(len, -5);
    } else {
      ASSERT_GE(index, 0);
      EXPECT_EQ(particles.GetItems(index), c.Found);
      EXPECT_EQ(len, c.Len);
    }
  }
}

TEST(CfgTermList, SaveWritesUtf16WithMarkAndReadsBackTheSameTerms) {
  test::ModelEnv env;
  env.WriteConfigText("NameTitleList.dat", u"Prof.\r\nDr.\r\n王");
  TNameTitles& titles = GetNameTitles();
  ASSERT_TRUE(titles.Add(u"Sir"));
  titles.Save();
  EXPECT_EQ(test::ReadFileBytes(env.ConfigFile("NameTitleList.dat")),
            Utf16LE(u"Dr.\r\nProf.\r\nSir\r\n王\r\n", true));
  const std::vector<WideString> before = Terms(titles);
  ResetProcessObjects();
  EXPECT_EQ(Terms(GetNameTitles()), before);
}

TEST(CfgTermList, SaveIntoAFolderThatCannotBeWrittenRaises) {
  test::ModelEnv env;
  // The configuration folder's place is taken by a file.
  const std::filesystem::path config = env.ConfigDir();
  std::filesystem::remove(config);
  test::WriteFileBytes(config, "x");
  TNameTitles& titles = GetNameTitles();
  ASSERT_TRUE(titles.Add(u"Dr."));
  EXPECT_THROW(titles.Save(), EFCreateError);
  EXPECT_EQ(titles.Count(), 1);
}

TEST(CfgTermList, ReloadsWhenTheFileChangesAndOnlyThen) {
  test::ModelEnv env;
  env.WriteConfigText("NameTitleList.dat", u"Dr.");
  TNameTitles& titles = GetNameTitles();
  ASSERT_EQ(titles.Count(), 1);

  // Same write time: the change goes unnoticed.
  const auto file = env.ConfigFile("NameTitleList.dat");
  const auto stamp = std::filesystem::last_write_time(file);
  env.WriteConfigText("NameTitleList.dat", u"Dr.\r\nProf.");
  std::filesystem::last_write_time(file, stamp);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(titles.Count(), 1);

  env.TouchLater("NameTitleList.dat", 5);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(titles.Count(), 2);
  EXPECT_GE(titles.IndexOf(u"prof."), 0);

  // A vanished file keeps the list as it was.
  std::filesystem::remove(file);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(titles.Count(), 2);
}

TEST(CfgTermList, ItsOwnSaveIsNoReason) {
  test::ModelEnv env;
  env.WriteConfigText("NameTitleList.dat", u"Dr.");
  TNameTitles& titles = GetNameTitles();
  ASSERT_TRUE(titles.Add(u"Prof."));
  titles.Save();
  // Added in memory after the save; a reload would lose it.
  ASSERT_TRUE(titles.Add(u"Sir"));
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(titles.Count(), 3);
}

}  // namespace
}  // namespace qz
