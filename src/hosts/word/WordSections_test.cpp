// What a paper template asks of the stand-in word processor: sections with headers and footers
// (in the markup, the object model and the RTF on disk), story ranges by type, sentences,
// visible text, characters, paragraph styles, fonts, a typed backspace and the built-in
// document properties.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordRtfWriter.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TestSupport.h"

namespace qz::hosts::word {
namespace {

using qz::WideString;

std::string U8(qz::WideStringView s) { return qz::WideToUTF8(s); }

// The texts of the sentences of the main text, joined by "|".
std::string SentencesOf(qz::WideStringView markup) {
  TWordDocModel model;
  BuildWordMarkup(model, markup);
  std::string joined;
  for (const auto& [start, end] : model.Sentences(model.Main())) {
    if (!joined.empty()) joined += '|';
    joined += U8(model.Main().Text.Read(start, end));
  }
  return joined;
}

TEST(WordSentences, EndAfterTerminatorAndBlanksOrAtParagraphMarks) {
  struct Case {
    const char16_t* Markup;
    const char* Sentences;
  };
  const Case cases[] = {
      {u"One. Two.¶", "One. |Two.\r"},
      {u"Hi!  There? Yes¶", "Hi!  |There? |Yes\r"},
      // A terminator without a blank after it ends nothing.
      {u"Pi is 3.14 and e.g.x too¶", "Pi is 3.14 and e.g.x too\r"},
      {u"Why?No¶", "Why?No\r"},
      {u"Wait...  what?! Now¶", "Wait...  |what?! |Now\r"},
      // Blanks before a paragraph mark stay with the sentence the mark ends.
      {u"End. ¶Next¶", "End. \r|Next\r"},
      {u"¶¶Last¶", "\r|\r|Last\r"},
      // A field is never cut: what its code and result hold ends no sentence.
      {u"See {F| ADDIN QZ.Tep [Insert. Here]|Res. Two.} now. After¶",
       "See \x13 ADDIN QZ.Tep [Insert. Here]\x14Res. Two.\x15 now. |After\r"},
      {u"Field after blank. {F|code|r}x¶", "Field after blank. |\x13" "code\x14r\x15x\r"},
      // A section break goes with the paragraph mark before it.
      {u"Heading¶{S}Body. More¶", "Heading\r\x0c|Body. |More\r"},
      // A line break or tab is no blank; a page break is no section break.
      {u"A.\\vB.\\tC. \\fD¶", "A.\x0b" "B.\tC. |\x0c" "D\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Markup));
    EXPECT_EQ(SentencesOf(c.Markup), c.Sentences);
  }
}

TEST(WordVisibleText, ShowsResultsNotCodes) {
  struct Case {
    const char16_t* Markup;
    int32_t Start, End;  // -1: the whole main text
    const char* Visible;
  };
  const Case cases[] = {
      {u"a{F|code|result}b¶", -1, -1, "aresultb\r"},
      {u"a{F|code without result}b¶", -1, -1, "ab\r"},
      // A field nested in a code is code, its result too; one nested in a result shows.
      {u"{F|out {F|in|x} code|shown {F|c2|nested} end}¶", -1, -1, "shown nested end\r"},
      // A range that starts inside a field knows where it stands.
      {u"a{F|code|result}b¶", 3, 6, ""},  // in the code
      {u"a{F|code|result}b¶", 3, 8, "r"},
      {u"a{F|code|result}b¶", 7, 12, "resul"},  // in the result
      {u"a{F|code|result}b¶", 9, 15, "sultb"},
      {u"note{N|text¶} end¶", -1, -1, "note\x02 end\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Markup));
    TWordDocModel model;
    BuildWordMarkup(model, c.Markup);
    const int32_t end = c.End < 0 ? model.Main().Text.Length() : c.End;
    EXPECT_EQ(U8(model.VisibleText(model.Main(), std::max(c.Start, 0), end)), c.Visible);
  }
}

// ----- markup and RTF -------------------------------------------------------------------------

const char16_t* const kSectionDocuments[] = {
    u"{H|Running {F| ADDIN QZ.Tep [Insert Running Title]|title}¶}{H:f|Page {F|PAGE|1}¶}"
    u"Title¶{S}{H|Second header¶}Body¶{S}Third, linked¶",
    u"First¶{S}{H:f|{A:b|Footer} of two{¶:q=c}}Second{¶:st=Heading 1}Text¶",
    u"{¶:st=Heading 1}Plain¶{P:5|Fill in the title.{U:D}{U:A}Second line}{P:1|A title}",
    u"Only one section¶{H|{B:hb}head{/B:hb}¶}",
};

TEST(WordSectionMarkup, DescribesWhatItBuilt) {
  for (const char16_t* markup : kSectionDocuments) {
    SCOPED_TRACE(U8(markup));
    TWordDocModel model;
    BuildWordMarkup(model, markup);
    const WideString described = DescribeWordMarkup(model);
    TWordDocModel again;
    BuildWordMarkup(again, described);
    EXPECT_EQ(U8(DescribeWordMarkup(again)), U8(described));
  }
  // The markup writes a paragraph mark before a break that has none, and places headers.
  TWordDocModel model;
  BuildWordMarkup(model, u"a{S}{H|h¶}b¶");
  EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(u"a¶{S}{H|h¶}b¶"));
  ASSERT_EQ(model.SectionCount(), 2);
  EXPECT_EQ(model.SectionAt(0).Header, nullptr);
  ASSERT_NE(model.SectionAt(1).Header, nullptr);
  EXPECT_EQ(U8(model.SectionAt(1).Header->Text.Read(0, 2)), "h\r");
  for (const char16_t* bad : {u"{F|code {S}}¶", u"{N|note {S}}¶", u"{T|{H|x}}¶", u"{H:g|x}",
                              u"{P:6|x}", u"{H|{S}}"}) {
    SCOPED_TRACE(U8(bad));
    TWordDocModel m;
    EXPECT_THROW(BuildWordMarkup(m, bad), qz::EArgumentError);
  }
}

TEST(WordSectionRtf, SectionsHeadersAndPropertiesReadBackEqual) {
  for (const char16_t* markup : kSectionDocuments) {
    SCOPED_TRACE(U8(markup));
    TWordDocModel original;
    BuildWordMarkup(original, markup);
    const std::string rtf = WriteWordRtf(original);
    EXPECT_EQ(qz::test::CheckRtfDocument(rtf), "") << rtf;
    TWordDocModel read;
    ReadWordRtfDocument(rtf, read);
    EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(original))) << rtf;
  }
}

// Writes the saved section documents into the document reader's fuzz corpus (run by hand with
// --gtest_also_run_disabled_tests after the writer changes); they are also the files to open in
// other word processors.
TEST(WordSectionRtf, DISABLED_WriteFuzzSeeds) {
  const std::string dir = std::string(QZ_SOURCE_DIR) + "/fuzz/corpus/WordRtfDocumentFuzz/";
  int n = 0;
  for (const char16_t* markup : kSectionDocuments) {
    TWordDocModel model;
    BuildWordMarkup(model, markup);
    qz::test::WriteFileBytes(dir + "saved-sections-" + std::to_string(++n) + ".rtf",
                             WriteWordRtf(model));
  }
}

TEST(WordSectionRtf, ReadsWhatOtherWordProcessorsWrite) {
  struct Case {
    const char* Rtf;
    const char16_t* Markup;
  };
  const Case cases[] = {
      // \sect right after text ends the paragraph too; \headerr is the primary header; the
      // first-page and even-page ones are not kept.
      {R"({\rtf1\ansi{\header\pard Head\par}{\headerf First}{\footerl Even}one\sect)"
       R"(\sectd{\footerr Foot}two})",
       u"{H|Head¶}one¶{S}{H:f|Foot}two"},
      // Pasted RTF has no sections: \sect is a paragraph mark there; in a field it stays one.
      {R"({\rtf1 a{\field{\*\fldinst X}{\fldrslt r\sect s}}b})", u"a{F|X|r¶s}b"},
      // Styles by number; "Normal" is the default, an unknown number none.
      {R"({\rtf1{\stylesheet{\f0 Normal;}{\s1 heading 1;}}\pard\s1 H\par\pard\s0 N\par\s9 U})",
       u"H{¶:st=heading 1}N¶U"},
      {R"({\rtf1{\info{\title T}{\doccomm Line one\par two}{\author A}}x})",
       u"x{P:1|T}{P:3|A}{P:5|Line onetwo}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rtf);
    TWordDocModel read;
    ReadWordRtfDocument(c.Rtf, read);
    TWordDocModel expected;
    BuildWordMarkup(expected, c.Markup);
    EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(expected)));
  }
  // Pasting the same RTF keeps no sections and no headers.
  TWordDocModel model;
  TWordRtfContent pasted = ReadWordRtf(R"({\rtf1{\header H}one\sect two})", model.Formats(),
                                       TWordRtfMode::Paste);
  model.Replace(model.Main(), 0, 0, pasted.Main);
  EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(u"one¶two¶"));
  EXPECT_EQ(model.SectionCount(), 1);
}

TEST(WordSectionRtf, StyleNamesOfAnySpellingRoundTrip) {
  // Names that hold what the markup uses (the braces are RTF's: the name is "a, b|cd"), one
  // style named twice in two cases (the later holds),
  // a style no paragraph names, and one named before the style sheet that defines it.
  const char* const cases[] = {
      R"({\rtf1{\stylesheet{\s1 a, b|c{d};}{\s2 Heading;}{\s3 HEADING;}{\s4 unused;}}\s1 x\par)"
      R"(\s2 y\par\s3 z\par\s0 w})",
      R"({\rtf1\s1 before\par{\stylesheet{\s1 Late;}}\s1 after})",
      // A named style with a font of its own after another such style: the markup keeps their
      // order although the paragraph names the later one first.
      R"({\rtf1{\fonttbl{\f1 Arial;}}{\stylesheet{\s1\f1 Other;}{\s2\f1 Heading;}}\s2 h\par x})",
  };
  for (const char* rtf : cases) {
    SCOPED_TRACE(rtf);
    TWordDocModel read;
    ReadWordRtfDocument(rtf, read);
    const WideString described = DescribeWordMarkup(read);
    TWordDocModel rebuilt;
    BuildWordMarkup(rebuilt, described);
    EXPECT_EQ(U8(DescribeWordMarkup(rebuilt)), U8(described));
    TWordDocModel opened;
    ReadWordRtfDocument(WriteWordRtf(read), opened);
    EXPECT_EQ(U8(DescribeWordMarkup(opened)), U8(described));
  }
  TWordDocModel read;
  ReadWordRtfDocument(cases[0], read);
  EXPECT_EQ(U8(DescribeWordMarkup(read)),
            "x{\xC2\xB6:stx=0061002C00200062007C00630064}y{\xC2\xB6:st=HEADING}z"
            "{\xC2\xB6:st=HEADING}w\xC2\xB6{Y:unused|Times New Roman|24}");
}

// ----- the object model -----------------------------------------------------------------------

class WordPaperTest : public testing::Test {
 protected:
  TRef<IWordDocument> NewDoc(qz::WideStringView markup) {
    auto doc = App->Documents()->Add();
    BuildWordDocument(*doc, markup);
    return doc;
  }
  qz::test::TempDir Temp;
  TMemoryClipboard Clipboard;
  std::shared_ptr<TWordFailures> Failures = std::make_shared<TWordFailures>();
  std::shared_ptr<IWordApplication> App =
      CreateWordApplication({.Clipboard = Clipboard, .Failures = Failures});
};

TEST_F(WordPaperTest, SectionsShowTheirOwnOrThePreviousHeaders) {
  auto doc = NewDoc(
      u"{H|Head one¶}{H:f|Foot one¶}One¶{S}Two¶{S}{H|Head three¶}Three¶");
  auto sections = doc->Sections();
  ASSERT_EQ(sections->Count(), 3);
  const char* const texts[] = {"One\r\x0c", "Two\r\x0c", "Three\r"};
  const char* const headers[] = {"Head one\r", "Head one\r", "Head three\r"};
  const bool linked[] = {false, true, false};
  for (int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    auto section = sections->Item(i);
    EXPECT_EQ(section->Index(), i);
    EXPECT_EQ(U8(section->Range()->Text()), texts[i - 1]);
    auto header = section->Headers()->Item(wdHeaderFooterPrimary);
    EXPECT_EQ(U8(header->Range()->Text()), headers[i - 1]);
    EXPECT_EQ(header->Range()->StoryType(), wdPrimaryHeaderStory);
    EXPECT_EQ(header->LinkToPrevious(), linked[i - 1]);
    EXPECT_EQ(U8(section->Footers()->Item(1)->Range()->Text()), "Foot one\r");
  }
  EXPECT_RAISES_MESSAGE(sections->Item(4), EOleException,
                        u"The requested member of the collection does not exist.");
  EXPECT_THROW(sections->Item(1)->Headers()->Item(wdHeaderFooterFirstPage), EOleException);

  // Story ranges: the first of each type; the rest through NextStoryRange.
  auto stories = doc->StoryRanges();
  EXPECT_EQ(stories->Count(), 3);
  auto header = stories->Item(wdPrimaryHeaderStory);
  EXPECT_EQ(U8(header->Text()), "Head one\r");
  auto next = header->NextStoryRange();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(U8(next->Text()), "Head three\r");
  EXPECT_EQ(next->NextStoryRange(), nullptr);
  EXPECT_EQ(U8(stories->Item(wdPrimaryFooterStory)->Text()), "Foot one\r");
  for (const int32_t type : {wdEndnotesStory, wdEvenPagesHeaderStory, wdEvenPagesFooterStory,
                             wdFirstPageHeaderStory, wdFirstPageFooterStory}) {
    SCOPED_TRACE(type);
    EXPECT_THROW(stories->Item(type), EOleException);
  }
  // A field in a header is a field of that story.
  auto plain = NewDoc(u"Body¶");
  EXPECT_THROW(plain->StoryRanges()->Item(wdPrimaryHeaderStory), EOleException);
  // Asking a section without any header for it makes the first section's.
  auto made = plain->Sections()->Item(1)->Headers()->Item(1)->Range();
  EXPECT_EQ(U8(made->Text()), "\r");
  made->SetText(u"Now there is one");
  EXPECT_EQ(U8(plain->StoryRanges()->Item(wdPrimaryHeaderStory)->Text()), "Now there is one\r");
}

TEST_F(WordPaperTest, DeletingABreakJoinsTheSectionToTheNext) {
  auto doc = NewDoc(u"{H|H1¶}One¶{S}{H|H2¶}Two¶{S}Three¶");
  auto first = doc->Sections()->Item(1);
  auto second = doc->Sections()->Item(2);
  auto oldHeader = first->Headers()->Item(1)->Range();
  // The section's whole range, its break included, goes.
  EXPECT_EQ(first->Range()->Delete(), 5);
  EXPECT_EQ(doc->Sections()->Count(), 2);
  EXPECT_RAISES_MESSAGE(first->Index(), EOleException, u"Object has been deleted.");
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(U8(second->Headers()->Item(1)->Range()->Text()), "H2\r");
  // What refers to the story of a section that went stays usable.
  EXPECT_EQ(U8(oldHeader->Text()), "H1\r");
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"{H|H2¶}Two¶{S}Three¶"));
  // A backspace after a break takes it: the two sections join, the later one's headers hold.
  auto three = NewDoc(u"{H|A¶}a¶{S}{H|B¶}b¶{S}c¶");
  three->Range(3, 3)->Select();
  App->Selection()->TypeBackspace();
  EXPECT_EQ(U8(DescribeWordDocument(*three)), U8(u"{H|B¶}a¶b¶{S}c¶"));
  EXPECT_EQ(three->Sections()->Count(), 2);
  // A break in the middle of a range that is deleted goes with it: the text joins the last.
  doc->Range(0, 5)->Delete();
  EXPECT_EQ(doc->Sections()->Count(), 1);
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"Three¶"));
}

TEST(WordSectionModel, BreaksGoOnlyWhereTheyMayStand) {
  // Content read from a document with a section break, put into a field's result, into a
  // header and into the main text: only the main text outside fields takes the break.
  const std::string rtf = R"({\rtf1{\header H}a\sect{\header I}b})";
  struct Case {
    const char16_t* Markup;
    bool InHeader;
    int32_t At;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {u"x{F|code|res}y¶", false, 8, u"x{F|code|ra¶bes}y¶"},
      {u"x¶{H|head¶}", true, 2, u"{H|hea¶bad¶}x¶"},
      {u"xy¶", false, 1, u"{H|H¶}xa¶{S}by¶"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Markup));
    TWordDocModel model;
    BuildWordMarkup(model, c.Markup);
    TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Document);
    TWordStory& story = c.InHeader ? *model.SectionAt(0).Header : model.Main();
    model.Replace(story, c.At, c.At, content.Main);
    EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(c.Expected));
  }
}

TEST_F(WordPaperTest, SentencesAreLiveRangesOfTheMainText) {
  auto doc = NewDoc(u"Heading{¶:st=Heading 1}Intro: {F| ADDIN QZ.Tep|Methods} here. "
                    u"{A:b|Bold} start.¶");
  auto sentences = doc->Sentences();
  ASSERT_EQ(sentences->Count(), 3);
  auto heading = sentences->Item(1);
  auto marker = sentences->Item(2);
  EXPECT_EQ(U8(heading->Text()), "Heading\r");
  EXPECT_EQ(U8(marker->VisibleText()), "Intro: Methods here. ");
  EXPECT_EQ(marker->Fields()->Count(), 1);
  // Style and the first character's weight, as the caption of a marker reads them.
  EXPECT_EQ(U8(heading->Style()->NameLocal()), "Heading 1");
  EXPECT_EQ(U8(marker->Style()->NameLocal()), "Normal");
  EXPECT_EQ(doc->Range(0, 20)->Style(), nullptr);  // two styles
  EXPECT_EQ(sentences->Item(3)->Characters()->Item(1)->Font()->Bold(), -1);
  EXPECT_EQ(marker->Characters()->Item(1)->Font()->Bold(), 0);
  EXPECT_EQ(marker->Characters()->Count(), marker->End() - marker->Start());
  EXPECT_THROW(marker->Characters()->Item(0), EOleException);
  // Late-bound, as the template tool reads the style: a range whose paragraphs differ has none,
  // and its first character's is read instead.
  auto late = [](const TRef<IWordRange>& range) {
    return TVariant(std::dynamic_pointer_cast<IDispatchObject>(range));
  };
  EXPECT_EQ(U8(OleGetProperty(OleGetProperty(late(heading), u"Style"), u"NameLocal").AsString()),
            "Heading 1");
  const TVariant mixed = late(doc->Range(0, 20));
  EXPECT_THROW(OleGetProperty(OleGetProperty(mixed, u"Style"), u"NameLocal"), EOleError);
  const TVariant first = OleInvoke(OleGetProperty(mixed, u"Characters"), u"Item", {TVariant(1)});
  EXPECT_EQ(U8(OleGetProperty(OleGetProperty(first, u"Style"), u"NameLocal").AsString()),
            "Heading 1");
  // The ranges are live: deleting the heading moves the others.
  heading->Delete();
  EXPECT_EQ(marker->Start(), 0);
  EXPECT_EQ(U8(marker->VisibleText()), "Intro: Methods here. ");
  EXPECT_EQ(doc->Sentences()->Count(), 2);
  EXPECT_THROW(doc->Sentences()->Item(3), EOleException);
}

TEST_F(WordPaperTest, UnlinkDeleteAndABackspaceRemoveAMarkerAndItsParagraphMark) {
  auto doc = NewDoc(u"Title {F| ADDIN QZ.Tep [Insert Title]|Insert Title here}¶"
                    u"{F| ADDIN QZ.Tep|Optional}¶Rest¶");
  auto fields = doc->Fields();
  // Writing a title: the result takes the text, then the field goes and the text stays.
  auto title = fields->Item(1);
  title->Result()->SetText(u"My paper");
  title->Unlink();
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"Title My paper¶{F| ADDIN QZ.Tep|Optional}¶Rest¶"));
  // Deleting a section: the insertion point two units after the result's end, the field
  // deleted, one backspace for the paragraph mark that followed it.
  auto marker = doc->Fields()->Item(1);
  const int32_t at = marker->Result()->End() + 2;
  doc->Range(at, at)->Select();
  marker->Delete();
  auto selection = App->Selection();
  EXPECT_EQ(selection->Type(), wdSelectionIP);
  selection->TypeBackspace();
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"Title My paper¶Rest¶"));
  EXPECT_EQ(selection->Start(), 15);
  // At the start of the story a backspace does nothing; over a selection it deletes it.
  doc->Range(0, 0)->Select();
  selection->TypeBackspace();
  doc->Range(0, 6)->Select();
  selection->TypeBackspace();
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"My paper¶Rest¶"));
  // A backspace after a field takes the whole field.
  auto other = NewDoc(u"a{F|code|r}b¶");
  other->Range(9, 9)->Select();
  App->Selection()->TypeBackspace();
  EXPECT_EQ(U8(DescribeWordDocument(*other)), U8(u"ab¶"));
}

TEST_F(WordPaperTest, FontReadsEveryAttributeAndTellsMixedOnes) {
  auto doc = NewDoc(u"{A:f=Arial,fs=21,cf=FF0000,b,i,ul,scaps,super|styled}{A:sub|down}plain¶");
  auto font = doc->Range(0, 6)->Font();
  EXPECT_EQ(font->Bold(), -1);
  EXPECT_EQ(font->Italic(), -1);
  EXPECT_EQ(font->SmallCaps(), -1);
  EXPECT_EQ(font->Superscript(), -1);
  EXPECT_EQ(font->Subscript(), 0);
  EXPECT_EQ(font->Underline(), wdUnderlineSingle);
  EXPECT_EQ(font->Color(), 0x0000FF);  // red in the low byte
  EXPECT_EQ(U8(font->Name()), "Arial");
  EXPECT_EQ(font->Size(), 10.5);
  auto plain = doc->Range(10, 15)->Font();
  EXPECT_EQ(plain->Color(), wdColorAutomatic);
  EXPECT_EQ(plain->Underline(), wdUnderlineNone);
  EXPECT_EQ(doc->Range(6, 10)->Font()->Subscript(), -1);
  auto mixed = doc->Range(0, 15)->Font();
  for (const int32_t value : {mixed->Bold(), mixed->Italic(), mixed->SmallCaps(),
                              mixed->Superscript(), mixed->Subscript(), mixed->Underline(),
                              mixed->Color()}) {
    EXPECT_EQ(value, wdUndefined);
  }
  // Setting: superscript and subscript exclude each other.
  auto range = doc->Range(10, 15);
  range->Font()->SetSuperscript(true);
  range->Font()->SetSubscript(true);
  range->Font()->SetBold(true);
  range->Font()->SetColor(0x00FF00);
  EXPECT_EQ(range->Font()->Superscript(), 0);
  EXPECT_EQ(range->Font()->Subscript(), -1);
  EXPECT_EQ(range->Font()->Color(), 0x00FF00);
  range->Font()->SetColor(wdColorAutomatic);
  EXPECT_EQ(range->Font()->Color(), wdColorAutomatic);
}

TEST_F(WordPaperTest, BuiltInPropertiesTypedAndLateBound) {
  auto doc = NewDoc(u"x¶{P:5|Read me first{U:D}{U:A}then this}");
  auto properties = doc->BuiltInDocumentProperties();
  EXPECT_EQ(properties->Count(), 5);
  EXPECT_EQ(U8(properties->Item(wdPropertyComments)->Name()), "Comments");
  EXPECT_EQ(U8(properties->Item(wdPropertyComments)->Value()), "Read me first\r\nthen this");
  properties->Item(wdPropertyComments)->SetValue(u"Line one\r\nline two");
  EXPECT_THROW(properties->Item(6), EOleException);
  // Late-bound, as the template tool reads it.
  auto dispatch = std::dynamic_pointer_cast<IDispatchObject>(doc);
  ASSERT_NE(dispatch, nullptr);
  const TVariant comments = OleGetProperty(*dispatch, u"BuiltInDocumentProperties", {TVariant(5)});
  EXPECT_EQ(U8(OleGetProperty(comments, u"Value").AsString()), "Line one\r\nline two");
  EXPECT_THROW(OleGetProperty(*dispatch, u"BuiltInDocumentProperties", {TVariant(0)}),
               EOleException);
  // They go to the file and come back.
  const std::string file = Temp.Dir() + "props.rtf";
  doc->SaveAs(qz::UTF8ToWide(file));
  doc->Close(wdDoNotSaveChanges);
  auto again = App->Documents()->Open(qz::UTF8ToWide(file));
  EXPECT_EQ(U8(again->BuiltInDocumentProperties()->Item(5)->Value()), "Line one\r\nline two");
}

TEST_F(WordPaperTest, CloseWithoutSavingLeavesTheFileAndAsksNobody) {
  const std::string file = Temp.Dir() + "paper.rtf";
  auto doc = NewDoc(u"{H|Header¶}Saved¶{S}Second¶");
  doc->SaveAs(qz::UTF8ToWide(file));
  doc->Content()->SetText(u"Changed");
  const int32_t before = App->Documents()->Count();
  doc->Close(wdDoNotSaveChanges);
  EXPECT_EQ(App->Documents()->Count(), before - 1);
  EXPECT_THROW(doc->Sections(), EOleException);
  auto again = App->Documents()->Open(qz::UTF8ToWide(file));
  EXPECT_EQ(U8(DescribeWordDocument(*again)), U8(u"{H|Header¶}Saved¶{S}Second¶"));
}

// A sink that notes the documents made new.
class TNewDocumentSink final : public TComObject, public IWordApplicationEvents2 {
 public:
  TNewDocumentSink() { AddInterface(DIID_ApplicationEvents2); }
  void NewDocument(const TRef<IWordDocument>& doc) override {
    Made.push_back(U8(DescribeWordDocument(*doc)));
  }
  std::vector<std::string> Made;
};

TEST_F(WordPaperTest, ANewDocumentFromATemplateIsNewWithTheTemplatesContent) {
  const std::string file = Temp.Dir() + "template.rtf";
  auto made = NewDoc(u"{H|Running {F| ADDIN QZ.Tep [Insert Running Title]|title}¶}Title¶{S}"
                     u"Body¶{V:QZTag|Bibrix Template}{P:5|How to fill it}");
  made->SaveAs(qz::UTF8ToWide(file));
  made->Close(wdDoNotSaveChanges);
  const WideString content = u"{H|Running {F| ADDIN QZ.Tep [Insert Running Title]|title}¶}Title¶"
                             u"{S}Body¶{V:QZTag|Bibrix Template}{P:5|How to fill it}";

  auto sink = std::make_shared<TNewDocumentSink>();
  auto container = ComQuery<IConnectionPointContainer>(App, IID_IConnectionPointContainer);
  TConnectionPoint* point = nullptr;
  OleCheck(container->FindConnectionPoint(DIID_ApplicationEvents2, point));
  uint32_t cookie = 0;
  ASSERT_TRUE(point->Advise(sink, cookie).Succeeded());
  auto doc = App->Documents()->Add(qz::UTF8ToWide(file));
  // The event sees the template's content; the document has no file and is the active one.
  ASSERT_EQ(sink->Made.size(), 1u);
  EXPECT_EQ(sink->Made[0], U8(content));
  EXPECT_EQ(U8(doc->Name()).rfind("Document", 0), 0u);
  EXPECT_EQ(App->ActiveDocument(), doc);
  EXPECT_THROW(doc->Save(), EOleException);
  // Closing it unsaved leaves the template as it was.
  doc->Content()->SetText(u"changed");
  doc->Close(wdDoNotSaveChanges);
  auto again = App->Documents()->Open(qz::UTF8ToWide(file));
  EXPECT_EQ(U8(DescribeWordDocument(*again)), U8(content));
  EXPECT_RAISES_MESSAGE(App->Documents()->Add(u"/no/such/template.rtf"), EOleException,
                        u"This file could not be found.\r(/no/such/template.rtf)");
  point->Unadvise(cookie);
}

TEST_F(WordPaperTest, NewMembersCanBeMadeToFail) {
  auto doc = NewDoc(u"{H|h¶}One. Two¶{S}x¶{P:5|c}");
  const std::vector<std::pair<const char16_t*, std::function<void()>>> members = {
      {u"Document.Sections", [&] { doc->Sections(); }},
      {u"Sections.Item", [&] { doc->Sections()->Item(1); }},
      {u"Section.Range", [&] { doc->Sections()->Item(1)->Range(); }},
      {u"Section.Headers", [&] { doc->Sections()->Item(1)->Headers(); }},
      {u"HeadersFooters.Item", [&] { doc->Sections()->Item(1)->Footers()->Item(1); }},
      {u"HeaderFooter.Range", [&] { doc->Sections()->Item(1)->Headers()->Item(1)->Range(); }},
      {u"Document.Sentences", [&] { doc->Sentences(); }},
      {u"Sentences.Item", [&] { doc->Sentences()->Item(1); }},
      {u"Range.VisibleText", [&] { doc->Content()->VisibleText(); }},
      {u"Range.Characters", [&] { doc->Content()->Characters(); }},
      {u"Range.Style", [&] { doc->Content()->Style(); }},
      {u"Font.Bold", [&] { doc->Content()->Font()->Bold(); }},
      {u"Font.Color", [&] { doc->Content()->Font()->Color(); }},
      {u"Selection.TypeBackspace", [&] { App->Selection()->TypeBackspace(); }},
      {u"DocumentProperty.Value",
       [&] { doc->BuiltInDocumentProperties()->Item(5)->Value(); }},
  };
  for (const auto& [member, call] : members) {
    SCOPED_TRACE(U8(member));
    Failures->Fail(member, 1, 0, WideString(u"injected in ") + member, 4605);
    EXPECT_RAISES_MESSAGE(call(), EOleException, WideString(u"injected in ") + member);
    call();  // works again afterwards
  }
}

}  // namespace
}  // namespace qz::hosts::word
