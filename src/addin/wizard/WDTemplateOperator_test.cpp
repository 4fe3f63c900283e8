#include "addin/wizard/WDTemplateOperator.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

// ----- the classification table ---------------------------------------------------------------

std::string Kinds(WideStringView code) {
  std::string text;
  for (int kind : TemplateKindsOfCode(code)) text += (text.empty() ? "" : ",") + std::to_string(kind);
  return text;
}

TEST(TemplateFieldsTest, ClassificationTable) {
  struct Case {
    const char16_t* Code;
    const char* Kinds;  // the kinds whose keywords it carries
    bool Marker;
  } cases[] = {
      {u" ADDIN QZ.Tep [Insert Title here]", "1", false},
      {u" ADDIN QZ.Tep [insert title HERE]", "1", false},
      {u" ADDIN QZ.Tep [INSERT RUNNING TITLE]", "2", false},
      {u" ADDIN QZ.Tep [Insert Page Header]", "3", false},
      {u" ADDIN QZ.Tep [Insert Keywords]", "4", false},
      {u" ADDIN QZ.Tep [Insert MeSH Keywords]", "5", false},
      {u" ADDIN QZ.Tep [Insert Names of Author(s)]", "6", false},
      {u" ADDIN QZ.Tep [Insert Affiliation information]", "7", false},
      {u" ADDIN QZ.Tep [Insert Institution Information]", "8", false},
      {u" ADDIN QZ.Tep [First Authors Last Name]", "9", false},
      {u" ADDIN QZ.Tep [Insert Corresponding Author e-mail, phone & fax]", "10", false},
      {u" ADDIN QZ.Tep [Insert Corresponding Author information]", "11", false},
      {u" ADDIN QZ.Tep [Insert Author Address information]", "12", false},
      {u" ADDIN QZ.Tep [Insert Names of Corresponding Authors]", "13", false},
      // Trimmed first: blanks, line breaks and field marks around the code do not matter.
      {u"\r\n\x13 ADDIN QZ.Tep [Insert Title]\x14 \t", "1", false},
      // Full Unicode case mapping for placeholders, ASCII letters only for markers: a dotless
      // capital from "ı" counts for the placeholder test and not for the marker test.
      {u" ADDIN QZ.Tep [\u0131nsert Title]", "1", true},
      // A non-ADDIN field with a keyword is a placeholder all the same.
      {u" MACROBUTTON NoMacro [Insert Keywords]", "4", false},
      // Markers: the kind word exactly so, with its leading blank.
      {u" ADDIN QZ.Tep [Methods]", "", true},
      {u" ADDIN QZ.Tep", "", true},
      {u" ADDIN QZ.TEP [Methods]", "", false},
      {u"ADDIN QZ.Tep [Methods]", "", false},
      {u" ADDIN  QZ.Tep [Methods]", "", false},
      {u" ADDIN QZ.Ref.{00000000-0000-0000-0000-000000000000}", "", false},
      {u"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Code));
    EXPECT_EQ(Kinds(c.Code), c.Kinds);
    EXPECT_EQ(!IsNotSectionMarkerCode(c.Code), c.Marker);
  }
  // Kind 10 is recognised but never written.
  EXPECT_FALSE(IsTextKind(10));
  EXPECT_FALSE(IsAuthorKind(10));
  EXPECT_EQ(std::count(kTemplateWritingOrder.begin(), kTemplateWritingOrder.end(), 10), 0);
  EXPECT_FALSE(CodeHasTemplateKeyword(u" ADDIN QZ.Tep [Insert Title]", 0));
  EXPECT_FALSE(CodeHasTemplateKeyword(u" ADDIN QZ.Tep [Insert Title]", 14));
}

TEST(TemplateFieldsTest, PlaceholderPrompt) {
  struct Case {
    const char16_t* Code;
    const char16_t* Prompt;
  } cases[] = {
      {u" ADDIN QZ.Tep [Insert Title here]", u"Title"},
      {u" ADDIN QZ.Tep [Methods]", u"Methods"},
      {u" ADDIN QZ.Tep [Insert <Acknowledgements> here]", u""},
      {u" ADDIN QZ.Tep [Results<optional>]", u"Results"},
      {u" ADDIN QZ.Tep [Discussion > notes]", u"Discussion"},
      {u" ADDIN QZ.Tep [Conclusions here please]", u"Conclusions"},
      // Case counts: " ADDIN QZ.TEP [" and "insert" stay, and so does "Here".
      {u" ADDIN QZ.TEP [insert Methods Here]", u"ADDIN QZ.TEP insert Methods Here"},
      // One occurrence of each is removed.
      {u" ADDIN QZ.Tep [[Insert Insert Notes]]", u"Insert Notes]"},
      {u" ADDIN QZ.Tep", u"ADDIN QZ.Tep"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTemplatePlaceholderCode(c.Code), c.Prompt) << WideToUTF8(c.Code);
  }
}

TEST(TemplateFieldsTest, TextValueKeepsLaterLineBreaks) {
  EXPECT_EQ(TemplateTextValue(u"A study\r\nof plants\r\nin winter"),
            u"A study of plants\r\nin winter");
  EXPECT_EQ(TemplateTextValue(u"one line"), u"one line");
  EXPECT_EQ(TemplateTextValue(u"\n\r"), u"\n\r");
}

// ----- author runs ----------------------------------------------------------------------------

std::shared_ptr<TQZTemplateAuthor> Author(const char16_t* title, const char16_t* first,
                                          const char16_t* mid, const char16_t* last) {
  auto a = std::make_shared<TQZTemplateAuthor>();
  a->SetTitle(title);
  a->SetFirstName(first);
  a->SetMidName(mid);
  a->SetLastName(last);
  return a;
}

// The runs as text: each run in brackets, a raised one marked with "^".
std::string Runs(const TAuthorRuns& runs) {
  std::string text;
  for (const auto& run : runs.Runs()) text += (run.Raised ? "^[" : "[") + WideToUTF8(run.Text) + "]";
  return text;
}

class AuthorRunsTest : public ::testing::Test {
 protected:
  AuthorRunsTest() {
    auto ann = Author(u"Dr.", u"Ann", u"B.", u"Lee");
    ann->SetDegree(u"PhD");
    ann->SetAffiliation(u"Dept. of Botany");
    ann->SetAddress(u"1 Main St\r\nSpringfield");
    ann->SetEMail(u"ann@example.org");
    ann->SetTeleNumber(u"555-1");
    ann->SetFax(u"555-2");
    auto bo = Author(u"", u"Bo", u"", u"Wu");
    bo->SetAffiliation(u"Institute of Soils");
    bo->SetEMail(u"bo@example.org");
    Ann = ann;
    Bo = bo;
    Font.SetName(u"Arial");
    Font.SetSize(24);
    Font.SetBold(true);
  }
  TTemplateAuthorRef Ann;
  TTemplateAuthorRef Bo;
  TQZStyleFont Font;
};

TEST_F(AuthorRunsTest, OneAuthor) {
  struct Case {
    int Kind;
    const char* Runs;
  } cases[] = {
      {6, "[Lee,Ann B.]"},  {7, "[Dept. of Botany]"}, {8, "[Dept. of Botany]"},
      {9, "[Lee]"},         {11, "[Lee,Ann B.]"},      {12, "[Lee,Ann B.]"},
      {13, "[Lee,Ann B.]"}, {10, ""},                  {1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Runs(AuthorKindRuns(c.Kind, {Ann}, Font)), c.Runs) << c.Kind;
  }
}

TEST_F(AuthorRunsTest, TwoAuthorsWithEveryContactLine) {
  struct Case {
    int Kind;
    const char* Runs;
  } cases[] = {
      {6, "[Dr. Lee,Ann B.]^[ 1*][, ][Wu,Bo]^[ 2**]"},
      {7, "^[1][Dept. of Botany][, ]^[2][Institute of Soils]"},
      {8, "^[1][Dept. of Botany][, ]^[2][Institute of Soils]"},
      {9, "[Lee]"},
      {11,
       "[ *][1 Main St Springfield. ][E-mail: ann@example.org. ][Telephone: 555-1. ]"
       "[Fax: 555-2. ][ **][E-mail: bo@example.org. ]"},
      {12,
       "[ *][1 Main St Springfield. ][E-mail: ann@example.org. ][Telephone: 555-1. ]"
       "[Fax: 555-2. ][ **][E-mail: bo@example.org. ]"},
      {13, "[PhD Ann B. Lee ]^[ 1*][, ][Bo Wu ]^[ 2**]"},
      {10, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Runs(AuthorKindRuns(c.Kind, {Ann, Bo}, Font)), c.Runs) << c.Kind;
  }
  EXPECT_EQ(Runs(AuthorKindRuns(6, {}, Font)), "");
}

TEST_F(AuthorRunsTest, RunsKeepTheFieldsFontAndRaiseOnlyTheMarkers) {
  const TAuthorRuns runs = AuthorKindRuns(6, {Ann, Bo}, Font);
  EXPECT_EQ(runs.Font().Name(), u"Arial");
  EXPECT_EQ(runs.Font().Size(), 24);
  EXPECT_TRUE(runs.Font().Bold());
  EXPECT_FALSE(runs.Font().Superscript());
  EXPECT_EQ(runs.RaisedFont().Name(), u"Arial");
  EXPECT_TRUE(runs.RaisedFont().Bold());
  EXPECT_TRUE(runs.RaisedFont().Superscript());

  const std::string rtf = WideToUTF8(runs.ToRTF());
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("Dr. Lee,Ann B."), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\super"), std::string::npos) << rtf;
  EXPECT_EQ(AuthorKindRuns(10, {Ann}, Font).ToRTF(), u"");
}

}  // namespace
}  // namespace qz::addin
