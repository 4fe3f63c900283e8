#include "formatter/QZCasePrefs.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/config/QZXObservers.h"
#include "model/ModelTestEnv_test.h"
#include "base/QZProcessObject.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// A scratch configuration folder and a fresh list on both ends.
class CasePrefsEnv {
 public:
  CasePrefsEnv() { ResetProcessObjects(); }
  ~CasePrefsEnv() { ResetProcessObjects(); }
  CasePrefsEnv(const CasePrefsEnv&) = delete;
  CasePrefsEnv& operator=(const CasePrefsEnv&) = delete;

  // Writes the word list and drops the loaded one.
  void WriteWords(WideStringView words) {
    FModel.WriteConfigText("CasePref.dat", words);
    ResetProcessObjects();
  }
  test::ModelEnv& Model() { return FModel; }

 private:
  test::ModelEnv FModel;
};

struct CapCase {
  const char16_t* Text;
  const char16_t* Headline;
  const char16_t* Sentence;
};

void CheckBothForms(const CapCase& c) {
  SCOPED_TRACE(U8(c.Text));
  const TCasePreferences& prefs = GetCasePreferences();
  EXPECT_EQ(U8(prefs.HeadlineCapitalize2(c.Text)), U8(c.Headline));
  EXPECT_EQ(U8(prefs.SentenceCapitalize2(c.Text)), U8(c.Sentence));
  WideString inPlace = c.Text;
  prefs.HeadlineCapitalize(inPlace);
  EXPECT_EQ(U8(inPlace), U8(c.Headline));
  inPlace = c.Text;
  prefs.SentenceCapitalize(inPlace);
  EXPECT_EQ(U8(inPlace), U8(c.Sentence));
}

class CasePrefsTest : public testing::Test {
 protected:
  void SetUp() override { FEnv.WriteWords(u"of\r\nthe\r\nDNA"); }
  CasePrefsEnv FEnv;
};

TEST_F(CasePrefsTest, TheFileIsTheUsersWordList) {
  TCasePreferences& prefs = GetCasePreferences();
  EXPECT_EQ(&prefs, &GetCasePreferences());
  EXPECT_EQ(prefs.FileMainName(), u"CasePref.dat");
  EXPECT_EQ(prefs.FileName(), FEnv.Model().ConfigFileW("CasePref.dat"));
  EXPECT_EQ(prefs.Count(), 3);
  EXPECT_EQ(prefs.IndexOf(u"dna"), prefs.IndexOf(u"DNA"));
}

// The examples the two forms are defined by, with the list holding of, the and DNA.
TEST_F(CasePrefsTest, HeadlineAndSentenceForms) {
  const CapCase cases[] = {
      {u"the art of war", u"The Art of War", u"The art of war"},
      {u"war: the art", u"War: The Art", u"War: the art"},
      {u"dna repair", u"DNA Repair", u"DNA repair"},
      {u"state-of-the-art", u"State-of-the-Art", u"State-of-the-art"},
      {u"don't stop", u"Don't Stop", u"Don't stop"},
      {u"3d printing", u"3D Printing", u"3d printing"},
      {u"THE ART OF WAR. A HISTORY", u"The Art of War. A History", u"The art of war. A history"},
      {u"what? no", u"What? No", u"What? No"},
      {u"", u"", u""},
  };
  for (const CapCase& c : cases) CheckBothForms(c);
}

TEST_F(CasePrefsTest, WordsAtTheEdgesOfSentencesAndWords) {
  const CapCase cases[] = {
      // The first word is always capitalised; one the list spells with a capital keeps it.
      {u"the", u"The", u"The"},
      {u"THE DNA OF NASA", u"The DNA of Nasa", u"The DNA of nasa"},
      {u"dna", u"DNA", u"DNA"},
      // A listed word after a headline break with a blank between is capitalised.
      {u"war: of the art", u"War: Of the Art", u"War: of the art"},
      {u"war? of", u"War? Of", u"War? Of"},
      {u"war. of", u"War. Of", u"War. Of"},
      {u"war - of", u"War - Of", u"War - of"},
      {u"war; of", u"War; Of", u"War; Of"},
      {u"war, of", u"War, of", u"War, of"},
      {u"war (of", u"War (of", u"War (of"},
      // A hyphen right after a letter is no break; with a blank before it, the blank ends the
      // look-back.
      {u"war-of", u"War-of", u"War-of"},
      {u"war -of", u"War -of", u"War -of"},
      // A sentence end without a blank after it does not start a sentence.
      {u"end.start", u"End.Start", u"End.start"},
      {u"end. start", u"End. Start", u"End. Start"},
      {u"end.\u00A0start", u"End.\u00A0Start", u"End.\u00A0start"},
      // Runs of delimiters are looked through.
      {u"end.) (the", u"End.) (The", u"End.) (The"},
      // After a digit, a CJK character or a tab a word is finished without the look-back.
      {u"1of 2the", u"1of 2the", u"1of 2the"},
      {u"no. 1the", u"No. 1the", u"No. 1the"},
      {u"中文title", u"中文Title", u"中文title"},
      {u"x\tof", u"X\tof", u"X\tof"},
      {u"x\tnew", u"X\tNew", u"X\tnew"},
      // Apostrophes inside words do not split them; one at the start of a word does.
      {u"o'neill's BOOK", u"O'neill's Book", u"O'neill's book"},
      {u"'tis the season", u"'Tis the Season", u"'tis the season"},
      {u"rock 'n' roll", u"Rock 'N' Roll", u"Rock 'n' roll"},
      // Letters without case and marks split words as other characters do.
      {u"na\u0308ive caf\u00E9", u"Na\u0308Ive Caf\u00E9", u"Na\u0308ive caf\u00E9"},
      {u"ÉCOLE ÉTÉ", u"École Été", u"École été"},
  };
  for (const CapCase& c : cases) CheckBothForms(c);
}

// A character outside the 16-bit plane ends the word before it and starts a new one; the pair
// itself stays as it is.
TEST_F(CasePrefsTest, SurrogatePairsSplitWordsAndStay) {
  // U+1D400 has no case; U+10400 has a lower case, which the unit-wise mapping cannot reach.
  const CapCase cases[] = {
      {u"ab\U0001D400cd", u"Ab\U0001D400Cd", u"Ab\U0001D400cd"},
      {u"\U00010400bc of", u"\U00010400Bc of", u"\U00010400bc of"},
      {u"x \U00010400", u"X \U00010400", u"X \U00010400"},
  };
  for (const CapCase& c : cases) CheckBothForms(c);
  // Lone halves do no harm either.
  for (const WideString& text : {WideString(u"ab\xD835"),
                                 WideString(u"\xDC00"
                                            u"ab"),
                                 WideString(u"a\xDC00\xD835"
                                            u"b")}) {
    SCOPED_TRACE(U8(text));
    EXPECT_EQ(GetCasePreferences().HeadlineCapitalize2(text).size(), text.size());
    EXPECT_EQ(GetCasePreferences().SentenceCapitalize2(text).size(), text.size());
  }
}

// Each code unit is lower-cased on its own by the root locale's simple mapping: the dotted
// capital I becomes a plain i and nothing moves, whatever the process's locale.
TEST_F(CasePrefsTest, LowerCasingKeepsEveryPositionUnderEveryLocale) {
  const CapCase cases[] = {
      {u"İSTANBUL IS BIG", u"Istanbul Is Big", u"Istanbul is big"},
      {u"DİYARBAKIR. ILIK", u"Diyarbakir. Ilik", u"Diyarbakir. Ilik"},
      {u"ΣΟΦΊΑ OF", u"Σοφία of", u"Σοφία of"},
      {u"STRASSE \u01C5UNGLA", u"Strasse \u01C4ungla", u"Strasse \u01C6ungla"},
  };
  const std::string saved = uloc_getDefault();
  for (const char* locale : {"en_US", "tr_TR", "az", "lt"}) {
    SCOPED_TRACE(locale);
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (const CapCase& c : cases) {
      CheckBothForms(c);
      EXPECT_EQ(WideString(c.Headline).size(), WideString(c.Text).size());
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(saved.c_str(), &status);
}

// The lookup ignores case and the differences of compatibility forms by the locale's collation,
// and passes over control characters, so a listed spelling may be longer than the word it
// matched (the ligature "\uFB01" is one unit): it then replaces the word whole, and the text
// around it stays intact.
TEST(CasePrefs, AListedSpellingOfAnotherLengthReplacesTheWordWhole) {
  CasePrefsEnv env;
  env.WriteWords(u"FISH\r\nof\r\nD\u0007NA");
  const TCasePreferences& prefs = GetCasePreferences();
  ASSERT_GE(prefs.IndexOf(u"\uFB01sh"), 0);
  ASSERT_GE(prefs.IndexOf(u"dna"), 0);
  EXPECT_EQ(U8(prefs.HeadlineCapitalize2(u"map of \uFB01sh: of")), U8(u"Map of FISH: Of"));
  EXPECT_EQ(U8(prefs.SentenceCapitalize2(u"\uFB01sh of. of")), U8(u"FISH of. Of"));
  EXPECT_EQ(U8(prefs.HeadlineCapitalize2(u"dna: dna-dna")), U8(u"D\u0007NA: D\u0007NA-D\u0007NA"));
}

TEST(CasePrefs, WithoutAFileNoWordIsExcepted) {
  CasePrefsEnv env;
  const TCasePreferences& prefs = GetCasePreferences();
  EXPECT_EQ(prefs.Count(), 0);
  EXPECT_EQ(prefs.HeadlineCapitalize2(u"the art of DNA"), u"The Art Of Dna");
  EXPECT_EQ(prefs.SentenceCapitalize2(u"THE ART. OF DNA"), u"The art. Of dna");
}

TEST(CasePrefs, AChangedFileIsReadAgain) {
  CasePrefsEnv env;
  env.WriteWords(u"of");
  const TCasePreferences& prefs = GetCasePreferences();
  EXPECT_EQ(prefs.HeadlineCapitalize2(u"art of ibm"), u"Art of Ibm");
  env.Model().WriteConfigText("CasePref.dat", u"of\r\nIBM");
  env.Model().TouchLater("CasePref.dat", 5);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(&prefs, &GetCasePreferences());
  EXPECT_EQ(prefs.HeadlineCapitalize2(u"art of ibm"), u"Art of IBM");
}

}  // namespace
}  // namespace qz
