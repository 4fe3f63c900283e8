/*
 * Checks the template wizard at three levels: free functions that classify field codes and clean
 * up prompts, the text runs built for author fields, and the operator working on documents made
 * from a compact markup. The document tests share one fixture, in which Operate builds a document
 * with an operator bound to it, and Found and Text read back what a step left behind. Order
 * matters there: ScanFields comes before the Write calls, and the list filled by FillSectionsList
 * goes back to DeleteUncheckedSections with its Checked flags changed. The last test saves some of
 * the same odd documents and holds them against the fuzz corpus.
 */
#include "addin/wizard/WDTemplateOperator.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/QZXIconv.h"
#include "base/QZXSysPath.h"
#include "hosts/word/WordApplication.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordAutomation.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

// ----- the classification table ---------------------------------------------------------------

std::string Kinds(WideStringView code) {
  // Joins the kinds with commas in the order the function returns them, so a code that carried
  // both title and keyword words would read "1,4". A row expecting "1" therefore also proves that
  // no second kind matched, and "" proves that none did.
  std::string text;
  for (int kind : TemplateKindsOfCode(code)) text += (text.empty() ? "" : ",") + std::to_string(kind);
  return text;
}

// Each row puts one code through two independent tests, the placeholder keywords and the section
// marker. Neither result follows from the other: the row with the dotless letter is both kind 1
// and a marker, and the bare reference code is neither.
TEST(TemplateFieldsTest, ClassificationTable) {
  struct Case {
    const char16_t* Code;
    const char* Kinds;  // the kinds whose keywords it carries
    // The opposite of what IsNotSectionMarkerCode returns, so true means the code counts as a
    // section marker.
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
      // A code saved without its leading blank reads as one with it.
      {u"ADDIN QZ.Tep [Methods]", "", true},
      {u"ADDIN QZ.Tep [Insert Keywords]", "4", false},
      {u" ADDIN  QZ.Tep [Methods]", "", false},
      {u" ADDIN QZ.Ref.{00000000-0000-0000-0000-000000000000}", "", false},
      {u"", "", false},
  };
  // Kinds are compared as text and the marker flag is negated; the trace names the code, since the
  // failing line number is the same for every row.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Code));
    EXPECT_EQ(Kinds(c.Code), c.Kinds);
    EXPECT_EQ(!IsNotSectionMarkerCode(c.Code), c.Marker);
  }
  // Kind 10 is recognised but never written.
  EXPECT_FALSE(IsTextKind(10));
  EXPECT_FALSE(IsAuthorKind(10));
  EXPECT_EQ(std::count(kTemplateWritingOrder.begin(), kTemplateWritingOrder.end(), 10), 0);
  // 0 and 14 lie just outside the kinds 1 to 13. The code does carry the title keyword, so false
  // can only come from the kind number.
  EXPECT_FALSE(CodeHasTemplateKeyword(u" ADDIN QZ.Tep [Insert Title]", 0));
  EXPECT_FALSE(CodeHasTemplateKeyword(u" ADDIN QZ.Tep [Insert Title]", 14));
}

// The prompt is what remains when the field prefix, the brackets and the words "Insert" and "here"
// are gone: " ADDIN QZ.Tep [Insert Title here]" leaves "Title". An angle bracket of either
// direction ends the prompt, so "Results<optional>" gives "Results", and a prompt that starts with
// one gives empty text. Words after "here" are lost as well, as "Conclusions here please" shows.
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
      {u"ADDIN QZ.Tep [Insert Title here]", u"Title"},
      {u"ADDIN QZ.Tep [Results<optional>]", u"Results"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTemplatePlaceholderCode(c.Code), c.Prompt) << WideToUTF8(c.Code);
  }
}

// Only the first "\r\n" turns into a blank; a later one stays and becomes a new paragraph when the
// text is written to a document.
TEST(TemplateFieldsTest, TextValueKeepsLaterLineBreaks) {
  EXPECT_EQ(TemplateTextValue(u"A study\r\nof plants\r\nin winter"),
            u"A study of plants\r\nin winter");
  EXPECT_EQ(TemplateTextValue(u"one line"), u"one line");
  // The reversed pair is no "\r\n" and comes back untouched, which shows that the two characters
  // are matched together and not one by one.
  EXPECT_EQ(TemplateTextValue(u"\n\r"), u"\n\r");
}

// ----- author runs ----------------------------------------------------------------------------

std::shared_ptr<TQZTemplateAuthor> Author(const char16_t* title, const char16_t* first,
                                          const char16_t* mid, const char16_t* last) {
  // Sets the name parts alone. Callers add affiliation and contact details through the returned
  // pointer before the author is handed on as a TTemplateAuthorRef.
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
  // The brackets make run borders and outer blanks visible: a raised " 1*" reads "^[ 1*]", so two
  // runs merged into one, or a blank moved from one run to the next, fails the comparison.
  for (const auto& run : runs.Runs()) text += (run.Raised ? "^[" : "[") + WideToUTF8(run.Text) + "]";
  return text;
}

// Ann has a value for every detail the runs can show, Bo only an affiliation and an e-mail
// address. The same expectations thus cover both the full output and the leaving out of parts that
// are not set.
class AuthorRunsTest : public ::testing::Test {
 protected:
  AuthorRunsTest() {
    auto ann = Author(u"Dr.", u"Ann", u"B.", u"Lee");
    ann->SetDegree(u"PhD");
    ann->SetAffiliation(u"Dept. of Botany");
    // The line break inside the address comes out as one blank: the contact kinds expect "1 Main
    // St Springfield. ".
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
    // Sizes are in half points, so 24 stands for 12 points.
    Font.SetSize(24);
    Font.SetBold(true);
  }
  TTemplateAuthorRef Ann;
  TTemplateAuthorRef Bo;
  TQZStyleFont Font;
};

// A lone author needs no number or asterisks to be told apart, so no run is raised and the title
// "Dr." is left out. Kinds 11, 12 and 13 fall back to the plain name here, although Ann has
// contact details. Kind 10 and the text kind 1 produce no runs.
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

// With two authors the position gives both the number and the count of asterisks: Ann is " 1*", Bo
// " 2**". The contact kinds 11 and 12 repeat those asterisks before the details, skipping unset
// ones, so Bo has only his e-mail. Kind 13 puts the degree in front and writes first, middle and
// last name, where kind 6 uses the title and "Last,First". Kind 9 stays with the first author.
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
  // An empty author list gives no runs instead of an error; the operator test below relies on the
  // same outcome when it writes before any authors are set.
  EXPECT_EQ(Runs(AuthorKindRuns(6, {}, Font)), "");
}

// Two fonts go with the runs: the field's own one and a copy that differs in being superscript.
// Name and bold must survive in the copy, or the markers would stand out from the names they
// follow.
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
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // text begins with the RTF header.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("Dr. Lee,Ann B."), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\super"), std::string::npos) << rtf;
  // Without runs the result is empty text, not an RTF document with nothing in it, so a caller can
  // test for empty before pasting.
  EXPECT_EQ(AuthorKindRuns(10, {Ann}, Font).ToRTF(), u"");
}

// ----- the operator on documents ---------------------------------------------------------------

using qz::hosts::word::IWordDocument;
using qz::hosts::word::IWordField;
using qz::hosts::word::TRef;

// Markers and placeholders of the fixtures.
#define MARK(name) u"{F| ADDIN QZ.Tep [" name u"]|[" name u"]}"
// Works by joining adjacent string literals, so both arguments must be literals with the u prefix.
// The part before "|" is the field code and the part after it the visible result; MARK uses one
// name for both, while here they differ so that tests can tell fields of the same keyword apart by
// what they show.
#define HOLD(keyword, shown) u"{F| ADDIN QZ.Tep [" keyword u"]|" shown u"}"

// Keeps the document next to the operator, so that a test can drive the one and check the text and
// fields of the other.
class TemplateOperatorTest : public wordstore::test::WordFixture {
 protected:
  // Replaces both document and operator, so a table row starts without fields or sections left
  // from the row before. A reference returned earlier refers to the operator destroyed here and
  // must not be used after another call.
  TTemplateOperater& Operate(WideStringView markup) {
    Doc = NewDoc(markup);
    Op = std::make_unique<TTemplateOperater>(
        std::make_shared<wordstore::TWordStorePolicy>(Classic));
    Op->SetDocument(Doc);
    return *Op;
  }
  // The results of the fields of a kind, joined by "|".
  std::string Found(int kind) const {
    // Reads the list left by the last ScanFields, in the order in which the scan met the fields.
    // The results are read from the document at this moment, so the call belongs before a Write
    // that unlinks them.
    std::string text;
    for (const auto& field : Op->Infos(kind).Fields) {
      text += (text.empty() ? "" : "|") + WideToUTF8(field->Result()->VisibleText());
    }
    return text;
  }
  // Covers the main text only; headers need a story range of their own. A "¶" of the markup comes
  // back as "\r" and a section break as "\x0c".
  std::string Text() const { return WideToUTF8(Doc->Content()->VisibleText()); }

  TRef<IWordDocument> Doc;
  std::unique_ptr<TTemplateOperater> Op;
};

// Within one range only the first field of a kind counts, so "T1b" is passed over after "T1". Body
// sections, headers and footers are separate ranges, which is why kind 1 still finds three fields.
TEST_F(TemplateOperatorTest, ScanFindsTheFirstFieldOfEachRangeAndEachFieldOnce) {
  TTemplateOperater& op = Operate(
      HOLD(u"Insert Title here", u"T1") u"¶" HOLD(u"Insert Title", u"T1b") u"¶"
      u"{H|" HOLD(u"Insert Running Title", u"RT") u"}{H:f|" HOLD(u"Insert Title", u"TF") u"}"
      u"{S}Second " HOLD(u"Insert Title", u"T2") u" " HOLD(u"INSERT KEYWORDS", u"K") u"¶"
      u"{S}Third, no header of its own.¶");
  op.ScanFields();
  // The body's first title, the footer's, then the second section's; the header the later
  // sections share is seen once.
  EXPECT_EQ(Found(1), "T1|TF|T2");
  EXPECT_EQ(Found(2), "RT");
  EXPECT_EQ(Found(4), "K");
  // Infos answers for a kind without fields too: Found is false, the list is empty and Kind is
  // still filled in.
  EXPECT_TRUE(op.Infos(1).Found);
  EXPECT_FALSE(op.Infos(5).Found);
  EXPECT_EQ(op.Infos(5).Kind, 5);
  // A second scan starts afresh.
  op.ScanFields();
  // If the lists were not cleared first, this would read "T1|TF|T2|T1|TF|T2".
  EXPECT_EQ(Found(1), "T1|TF|T2");

  // A later section with a header of its own, after one that shares the first's.
  Operate(u"{H|" HOLD(u"Insert Running Title", u"RT1") u"}One.¶{S}Two.¶{S}{H|"
          HOLD(u"Insert Running Title", u"RT3") u"}Three.¶")
      .ScanFields();
  // The second section adds nothing because it shares the first one's header, yet the scan must go
  // on past it to reach "RT3".
  EXPECT_EQ(Found(2), "RT1|RT3");
}

// The rows go through the places a caption can come from: a label before the marker in its own
// sentence, without the colon; a heading or bold sentence before it; and otherwise the prompt in
// the code. Plain text before the marker does not count in the "Plain." row, which therefore gets
// "Data". A marker in a header gets no caption but is still listed.
TEST_F(TemplateOperatorTest, Captions) {
  struct Case {
    const char* Name;
    const char16_t* Markup;
    const char16_t* Caption;
  } cases[] = {
      {"after a label and a colon", u"Intro.¶Funding: " MARK(u"Funding") u" here.¶", u"Funding"},
      {"a heading sentence before the marker",
       u"Intro.¶Methods{¶:st=Heading 1}" MARK(u"Insert Methods here") u"¶",
       u"Methods"},
      {"a bold sentence before the marker", u"Intro.¶{A:b|Results}¶" MARK(u"Results") u"¶",
       u"Results"},
      {"D = 1 after plain text: the prompt", u"Intro.¶Plain.¶" MARK(u"Insert Data here") u"¶",
       u"Data"},
      {"D = 0: the sentence before", u"Intro.¶Acknowledgements¶{F| ADDIN QZ.Tep [Ack]|}¶",
       u"Acknowledgements"},
      {"first sentence: the prompt", MARK(u"Insert Appendix here") u"¶", u"Appendix"},
      {"a marker in a header", u"Body.¶{H|" MARK(u"Header part") u"}", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTemplateOperater& op = Operate(c.Markup);
    std::vector<TSectionCheckItem> list;
    op.FillSectionsList(list);
    ASSERT_EQ(list.size(), 1u);
    // Besides the caption, the item holds its position, counted from 1, and the Checked flag,
    // which starts as true so that nothing is deleted unless a box is cleared.
    EXPECT_EQ(list[0], (TSectionCheckItem{c.Caption, 1, true}));
  }
}

// Of the six fields three are left: the title and the corresponding author codes are placeholders,
// and the upper-case "QZ.TEP" is no marker. The main text comes first although the markup opens
// with the header, so the header's marker gets position 3.
TEST_F(TemplateOperatorTest, SectionsListVisitsTheStoriesAndSkipsPlaceholders) {
  TTemplateOperater& op =
      Operate(u"{H|" MARK(u"In header") u"}" u"Title " HOLD(u"Insert Title", u"T") u"¶"
              MARK(u"Insert One here") u"¶{F| ADDIN QZ.Tep [Insert Corresponding Author e-mail,"
              u" phone & fax]|C}¶{F| ADDIN QZ.TEP [Upper]|U}¶Text.¶" MARK(u"Insert Two here") u"¶");
  std::vector<TSectionCheckItem> list;
  op.FillSectionsList(list);
  EXPECT_EQ(list, (std::vector<TSectionCheckItem>{{u"One", 1, true}, {u"Two", 2, true},
                                                  {u"", 3, true}}));
  // As many fields are kept as the list has items; an unchecked item is later matched to its
  // field, so the two have to stay in step.
  EXPECT_EQ(op.SectionFields().size(), 3u);
}

// The title placeholder stands in the body and in the header, so one call has to fill two fields.
// Both texts are checked, since the main text does not include the header.
TEST_F(TemplateOperatorTest, TextKindsTakeTheFirstLineBreakAsABlankAndUnlink) {
  TTemplateOperater& op = Operate(u"{H|" HOLD(u"Insert Title", u"[title]") u"}"
                                  HOLD(u"Insert Title", u"[title]") u"¶"
                                  HOLD(u"Insert Keywords", u"[kw]") u"¶");
  op.ScanFields();
  // The first break becomes a blank and the second a paragraph mark, which gives "A study of
  // plants\rin winter" in both places.
  op.WriteTextKind(1, u"A study\r\nof plants\r\nin winter");
  op.WriteTextKind(4, u"  \r\n ");  // blank: the placeholder stays
  op.WriteTextKind(10, u"never");
  EXPECT_EQ(Text(), "A study of plants\rin winter\r[kw]\r");
  // The body's title field was unlinked into plain text, and the one field left is the keywords
  // placeholder that the blank value did not touch.
  EXPECT_EQ(Doc->Fields()->Count(), 1);
  TRef<qz::hosts::word::IWordRange> header;
  // Fetches the header as a range of its own; its text ends with the header's own paragraph mark.
  ASSERT_TRUE(wordstore::GetStoryRange(*Doc, header, qz::hosts::word::wdPrimaryHeaderStory));
  EXPECT_EQ(header->Fields()->Count(), 0);
  EXPECT_EQ(WideToUTF8(header->VisibleText()), "A study of plants\rin winter\r");
}

// Covers the path from the scan to the pasted runs, including authors that arrive only after the
// scan: the fields already found remain usable.
TEST_F(TemplateOperatorTest, AuthorKindsPasteTheirRunsInTheFieldsFont) {
  TTemplateOperater& op = Operate(u"By {A:i,f=Arial,fs=28|" HOLD(u"Insert Names of Author(s)", u"[names]")
                                  u"}.¶" HOLD(u"Insert Affiliation information", u"[aff]") u"¶");
  op.ScanFields();
  op.WriteAuthorKind(6);  // no authors yet: nothing
  EXPECT_EQ(Text(), "By [names].\r[aff]\r");
  auto ann = std::make_shared<TQZTemplateAuthor>();
  ann->SetFirstName(u"Ann");
  ann->SetLastName(u"Lee");
  ann->SetAffiliation(u"Botany");
  auto bo = std::make_shared<TQZTemplateAuthor>();
  bo->SetFirstName(u"Bo");
  bo->SetLastName(u"Wu");
  bo->SetAffiliation(u"Soils");
  op.SetPaperAuthors({ann, bo});
  op.WriteAuthorKind(6);
  op.WriteAuthorKind(7);
  // Without a title the names read "Lee,Ann" and "Wu,Bo", each followed by its raised number and
  // asterisks. Affiliations have the number in front instead, hence "1Botany, 2Soils". The full
  // stop after the first field shows that text around it is left alone.
  EXPECT_EQ(Text(), "By Lee,Ann 1*, Wu,Bo 2**.\r1Botany, 2Soils\r");
  // The names keep the field's font; the markers are raised.
  const WideString described = Describe(*Doc);
  EXPECT_NE(described.find(u"Lee,Ann"), WideString::npos);
  EXPECT_NE(described.find(u"super"), WideString::npos) << WideToUTF8(described);
  EXPECT_NE(described.find(u"f=Arial"), WideString::npos) << WideToUTF8(described);
}

TEST_F(TemplateOperatorTest, ReadRangeFontTakesHalfPointsOfWholePoints) {
  Operate(u"{A:b,i,scaps,ul,super,cf=FF0000,f=Arial,fs=25|x}¶");
  TQZStyleFont font;
  ReadRangeFont(*Doc->Range(0, 1)->Font(), &font);
  EXPECT_TRUE(font.Bold());
  EXPECT_TRUE(font.Italic());
  EXPECT_TRUE(font.SmallCaps());
  EXPECT_TRUE(font.Underlined());
  EXPECT_TRUE(font.Superscript());
  EXPECT_FALSE(font.Subscript());
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Size(), 24);  // 12.5 points cut to 12, in half points
  // The markup writes red as FF0000, while the font holds it with red in the lowest byte, so it
  // reads back as 0x0000FF.
  EXPECT_EQ(font.Color(), 0x0000FF);
  EXPECT_TRUE(font.PlainName());
  EXPECT_TRUE(font.PlainSize());
  // A null target is allowed: the call must simply return.
  ReadRangeFont(*Doc->Range(0, 1)->Font(), nullptr);
}

// "Head" takes positions 0 to 3 and its paragraph mark 4, so "Body" begins at 5. Range 0 to 7
// therefore crosses from one style into the other.
TEST_F(TemplateOperatorTest, StyleNames) {
  Operate(u"Head{¶:st=Heading 2}Body¶");
  EXPECT_EQ(GetRangeStyleName(*Doc->Range(0, 2)), u"Heading 2");
  EXPECT_EQ(GetRangeStyleName(*Doc->Range(5, 7)), u"Normal");
  // Two styles: the first character's.
  EXPECT_EQ(GetRangeStyleName(*Doc->Range(0, 7)), u"Heading 2");
}

TEST_F(TemplateOperatorTest, DocumentComments) {
  EXPECT_EQ(Operate(u"Body.¶{P:5|Journal template\r\nFill it in.}").GetDocumentComments(),
            u"Journal template\r\nFill it in.");
  // An operator that was never given a document answers with empty text instead of raising an
  // error.
  TTemplateOperater none;
  EXPECT_EQ(none.GetDocumentComments(), u"");
}

// Clears items in the sections list and checks what is deleted. The text that follows a marker's
// paragraph stays: with the second of two equal markers unchecked, "B" and its marker go but "Text
// B." remains. In the row with the empty result one empty paragraph is left between "Intro." and
// "End.".
TEST_F(TemplateOperatorTest, UncheckedSections) {
  struct Case {
    const char* Name;
    const char16_t* Markup;
    // Counted from 1, like the positions in the list itself.
    std::vector<int> Unchecked;  // positions in the sections list
    const char* Text;            // the main text's visible text afterwards
  } cases[] = {
      // A heading before a marker at the start of its sentence: heading, marker and the
      // paragraph mark after it go.
      {"heading case", u"Intro.¶Methods{¶:st=Heading 1}" MARK(u"Methods") u"¶Next.¶", {1},
       "Intro.\rNext.\r"},
      // The caption stood in the marker's own sentence: that sentence goes, and the sentence
      // before (which ends another part) stays.
      {"label case keeps the sentence before", u"Results are good.¶Funding: " MARK(u"Funding")
       u"¶End.¶", {1}, "Results are good.\rEnd.\r"},
      // Two markers with equal codes: each deletes its own section.
      {"equal markers, second unchecked",
       u"A{¶:st=Heading 1}" MARK(u"Part") u"¶Text A.¶B{¶:st=Heading 1}" MARK(u"Part")
       u"¶Text B.¶", {2}, "A\r[Part]\rText A.\rText B.\r"},
      {"equal markers, first unchecked",
       u"A{¶:st=Heading 1}" MARK(u"Part") u"¶Text A.¶B{¶:st=Heading 1}" MARK(u"Part")
       u"¶Text B.¶", {1}, "Text A.\rB\r[Part]\rText B.\r"},
      // A marker in a header deletes nothing.
      {"marker in a header", u"Body.¶{H|" MARK(u"Header part") u"}", {1}, "Body.\r"},
      // D = 0 with an empty result: no paragraph mark is taken for one at position 0.
      {"empty result", u"Intro.¶Notes¶{F| ADDIN QZ.Tep [Notes]|}¶End.¶", {1}, "Intro.\r\rEnd.\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTemplateOperater& op = Operate(c.Markup);
    std::vector<TSectionCheckItem> list;
    op.FillSectionsList(list);
    // Turns the position into an index from 0; at() throws on a position the list does not have,
    // so a wrong row fails instead of writing out of bounds.
    for (int unchecked : c.Unchecked) list.at(static_cast<size_t>(unchecked - 1)).Checked = false;
    op.DeleteUncheckedSections(list);
    EXPECT_EQ(Text(), c.Text);
  }
}

// Five sections go in and three come out: the one with two bare paragraph marks and the one with a
// blank and a tab count as empty, the one that holds only a marker does not. Deleting a section
// renumbers those after it, so working from the last keeps the numbers still to be visited valid.
TEST_F(TemplateOperatorTest, EmptySectionsGoFromTheLast) {
  TTemplateOperater& op =
      Operate(u"First.¶{S}¶¶{S}" MARK(u"Kept") u"¶{S} \t¶{S}Last.¶");
  op.DeleteEmptySections();
  EXPECT_EQ(Doc->Sections()->Count(), 3);
  EXPECT_EQ(Text(), "First.\r\x0c[Kept]\r\x0cLast.\r");
}

// The fuzz target's seeds: the sample template and the odd templates above, as the word
// processor saves them.
TEST_F(TemplateOperatorTest, FuzzCorpusMatchesTheWriters) {
  const struct {
    const char* Name;
    const char16_t* Markup;
  } docs[] = {
      {"equal-markers.rtf", u"A{¶:st=Heading 1}" MARK(u"Part") u"¶Text A.¶B{¶:st=Heading 1}"
                            MARK(u"Part") u"¶Text B.¶"},
      {"marker-in-header.rtf", u"Body.¶{H|" MARK(u"Header part") u"}"},
      {"linked-headers.rtf", HOLD(u"Insert Title", u"T1") u"¶{H|" HOLD(u"Insert Running Title", u"RT")
                             u"}{S}" HOLD(u"Insert Names of Author(s)", u"A") u"¶{S}¶"},
      {"empty-sections.rtf", u"First.¶{S}¶¶{S}" MARK(u"Kept") u"¶{S} \t¶{S}Last.¶"},
      {"label-and-empty-result.rtf",
       u"Funding: " MARK(u"Funding") u"¶Notes¶{F| ADDIN QZ.Tep [Notes]|}¶End.¶"},
  };
  qz::test::TempDir dir;
  std::vector<qz::test::FuzzSeed> seeds;
  for (const auto& d : docs) {
    auto doc = NewDoc(d.Markup);
    const std::string file = dir.Dir() + d.Name;
    doc->SaveAs(SysPathToWide(file));
    // The bytes are copied into the seed here, so the comparison does not depend on the file in
    // the temporary directory any more.
    seeds.emplace_back(d.Name, qz::test::ReadFileBytes(file));
  }
  seeds.emplace_back("paper-template.rtf",
                     qz::test::ReadFileBytes(std::string(QZ_SOURCE_DIR) + "/samples/PaperTemplate.rtf"));
  // A change to a markup above, to the sample template or to the way documents are saved changes
  // these bytes, and the stored corpus has to follow.
  qz::test::CheckFuzzCorpus("TemplateOperatorFuzz", seeds);
}

}  // namespace
}  // namespace qz::addin
