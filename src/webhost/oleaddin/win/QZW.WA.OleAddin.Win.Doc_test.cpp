/*
 * Runs the Word document model against an in-memory Word. Documents are written in a small markup:
 * {F|code|result} is a field, ¶ ends a paragraph, {^}{/^} marks the selection and Var adds a
 * stored variable. Most tests open such a document, let EnumerateAllFields sort its fields into
 * the lists, act through the model and then compare the model with what the Word objects hold. Two
 * further tests need no open document to start with: one records a field's writes, the other looks
 * up the running application.
 */
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Doc.h"

#include "foundation/encoding/QZXIconv.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/word/WordMembers.h"
#include "testsupport/ExpectRaises.h"
#include "webhost/oleaddin/win/WebWordFixture_test.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"

namespace qzw::wa::oleaddin::test {
namespace {

using ::qz::WideString;
namespace word = ::qz::hosts::word;

std::string U8(const WideString& s) { return ::qz::WideToUTF8(s); }

class WebWordDocTest : public WebWordFixture {};

TEST_F(WebWordDocTest, ACitationPastedTwiceGetsANewIDWithItsDataCopied) {
  // Both fields carry this same code and so the same ID, as after copying and pasting a citation,
  // while only one variable is stored.
  const WideString code = u" ADDIN QZ.Ref." + WideString(kG1);
  auto doc = Open(u"A {F|" + code + u"|(Smith)} and {F|" + code + u"|(Smith)}¶" +
                  Var(u"QZ.Ref" + WideString(kG1), Complete(u"QZ.Ref", kG1, u"<Citation/>")));
  doc->EnumerateAllFields();
  TQZOleFields& citations = doc->RefFields().CitationFields();
  ASSERT_EQ(citations.Count(), 2);
  EXPECT_EQ(citations.Fields(0)->ID(), kG1);
  const WideString copied = citations.Fields(1)->ID();
  EXPECT_NE(copied, kG1);
  // A GUID in braces: 32 digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(copied.size(), 38u);
  EXPECT_EQ(citations.Fields(1)->Data(), u"<Citation/>");
  // The copy is stored under its own ID in code, variable and cache; the original is untouched.
  auto second = std::dynamic_pointer_cast<word::IWordField>(citations.Fields(1)->Worker());
  EXPECT_EQ(U8(second->Code()->Text()), U8(u" ADDIN QZ.Ref." + copied));
  // The field code has a dot between prefix and ID, the variable's name has none.
  EXPECT_EQ(U8(doc->ReadDocVarible(u"QZ.Ref" + copied)),
            U8(Complete(u"QZ.Ref", copied, u"<Citation/>")));
  EXPECT_EQ(U8(doc->FindFieldData(copied)), U8(Complete(u"QZ.Ref", copied, u"<Citation/>")));
  EXPECT_EQ(U8(doc->ReadDocVarible(u"QZ.Ref" + WideString(kG1))),
            U8(Complete(u"QZ.Ref", kG1, u"<Citation/>")));
}

TEST_F(WebWordDocTest, EnumerationSortsFieldsByKind) {
  auto doc = Open(u"{F| ADDIN QZ.Bib|first}¶{F| ADDIN QZ.Cml|c1}¶{F| PAGE|1}¶"
                  u"{F| ADDIN QZ.Cmt." + WideString(kG2) + u"|note}¶{F| ADDIN QZ.Cml|c2}¶"
                  u"{F| ADDIN QZ.Bib|second}¶{F| ADDIN QZ.Rep|r1}¶{F| ADDIN QZ.Rep|r2}¶");
  doc->EnumerateAllFields();
  // One bibliography object, pointing at the later field; the same for the report.
  ASSERT_EQ(doc->RefFields().BibFields().Count(), 1);
  // The second field took over the object made for the first, so its text is the one read.
  EXPECT_EQ(doc->RefFields().BibFields().Fields(0)->Result(), u"second");
  ASSERT_EQ(doc->RefFields().ReportFields().Count(), 1);
  EXPECT_EQ(doc->RefFields().ReportFields().Fields(0)->Result(), u"r2");
  EXPECT_EQ(doc->CommentFields().BibFields().Count(), 2);  // every comment list is kept
  // The PAGE field belongs to no list, and the only QZ.Cmt field is the single comment citation.
  EXPECT_EQ(doc->CommentFields().CitationFields().Count(), 1);
  EXPECT_EQ(doc->RefFields().CitationFields().Count(), 0);
  EXPECT_EQ(doc->RefFields().ToString(),
            u"Citation Fields: (0)\r\nBib Fields: (1)\r\n  0: TWinWordField\r\n"
            u"Report Fields: (1)\r\n  0: TWinWordField");
}

TEST_F(WebWordDocTest, AFieldWithoutStoredDataTakesItFromAnotherOpenDocument) {
  auto source = Open(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|(Smith)}¶" +
                     Var(u"QZ.Ref" + WideString(kG1), Complete(u"QZ.Ref", kG1, u"<Citation/>")));
  source->EnumerateAllFields();
  // This document has the field but no variable for it, so the data can come only from source,
  // which is still open.
  auto pasted = Open(u"Copied {F| ADDIN QZ.Ref." + WideString(kG1) + u"|(Smith)}¶");
  pasted->EnumerateAllFields();
  ASSERT_EQ(pasted->RefFields().CitationFields().Count(), 1);
  EXPECT_EQ(pasted->RefFields().CitationFields().Fields(0)->Data(), u"<Citation/>");
  // From then on the copy carries its data itself.
  EXPECT_EQ(U8(pasted->ReadDocVarible(u"QZ.Ref" + WideString(kG1))),
            U8(Complete(u"QZ.Ref", kG1, u"<Citation/>")));
}

TEST_F(WebWordDocTest, VariablesByNameAndTheDocumentState) {
  // A variable the classic add-in added is read by name; a missing one is created on write.
  auto word = App->Documents()->Add();
  word->Variables()->Add(u"qz_stylename", u"APA");
  auto doc = TQZOleDocument::New<TWinWordDocument>(&Env, word, App, Policy);
  EXPECT_EQ(doc->StyleName(), u"APA");
  // The flag is off although a style name is stored; it turns on once Touch has written the
  // version and software variables.
  EXPECT_FALSE(doc->HasQZ2Flag());
  doc->Touch();
  EXPECT_EQ(doc->ReadDocVarible(u"qz_docversion"), u"Bibrix 2.0");
  EXPECT_EQ(doc->ReadDocVarible(u"qz_docsoft"), u"MSWord");
  EXPECT_TRUE(doc->HasQZ2Flag());
  // Changes the value behind the model's back. The model still holds "APA" from the read above, so
  // setting "APA" again must write nothing, and this text survives to show it.
  word->Variables()->Item(u"qz_stylename")->SetValue(u"changed elsewhere");
  doc->SetStyleName(u"APA");  // the same as read: nothing written
  EXPECT_EQ(word->Variables()->Item(u"qz_stylename")->Value(), u"changed elsewhere");
  doc->SetStyleName(u"Vancouver");
  EXPECT_EQ(word->Variables()->Item(u"qz_stylename")->Value(), u"Vancouver");
  EXPECT_EQ(doc->ReadDocVarible(u"missing"), u"");
}

TEST_F(WebWordDocTest, APasteRejectedOnceFailsAtOnceAndKeepsTheOldResult) {
  auto doc = Open(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|(old)}¶");
  doc->EnumerateAllFields();
  TQZOleField* field = doc->RefFields().CitationFields().Fields(0);
  Failures->SetCounting(true);
  // Only the first paste fails. A second attempt would succeed and change the result, so the old
  // text and the count of 1 together rule out a retry.
  Failures->Fail(::qz::hosts::wm::kRangePaste, 1);
  field->WriteResult(u"{\\rtf1 (new)}", true);
  EXPECT_EQ(field->Result(), u"(old)");
  EXPECT_EQ(Failures->Calls(::qz::hosts::wm::kRangePaste), 1);  // one attempt, no retry
  EXPECT_TRUE(Services.Sleep.Pauses.empty());
}

TEST_F(WebWordDocTest, OverTheLimitOnlyAFieldMadeNowIsDeleted) {
  const WideString huge(65001, u'x');
  auto doc = Open(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|(old)}¶" +
                  Var(u"QZ.Ref" + WideString(kG1), Complete(u"QZ.Ref", kG1, u"<Citation/>")));
  doc->EnumerateAllFields();
  // Takes the created-in-command mark off the fields in the lists, so the citation opened with the
  // document counts as an existing one.
  auto session = doc->NewSession();
  TQZOleField* existing = doc->RefFields().CitationFields().Fields(0);
  EXPECT_RAISES_MESSAGE(existing->SetData(huge), pub::EWarning,
                        u"Can not insert too many references in one citation");
  // The refused data must leave no trace: the field is still there, with its old text and its old
  // variable.
  EXPECT_TRUE(existing->Validate());
  EXPECT_EQ(existing->Result(), u"(old)");
  EXPECT_EQ(U8(doc->ReadDocVarible(u"QZ.Ref" + WideString(kG1))),
            U8(Complete(u"QZ.Ref", kG1, u"<Citation/>")));

  // Made after the session began, so it carries the mark that InsertFieldAt sets, and the same
  // oversized data now deletes it.
  TQZOleField* made = doc->RefFields().NewCitationField();
  ASSERT_TRUE(made->Validate());
  EXPECT_THROW(made->SetData(huge), pub::EWarning);
  // The object itself stays in the list after its editor field is deleted, so made can still be
  // asked.
  EXPECT_FALSE(made->Validate());
  // One field is left in Word, the existing citation.
  EXPECT_EQ(doc->WordDocument()->Fields()->Count(), 1);
}

TEST_F(WebWordDocTest, NewFieldsGetTheirCodeAndBlocksStartOnAParagraphOfTheirOwn) {
  auto doc = Open(u"Text{^}{/^} end¶");
  TQZOleField* citation = doc->RefFields().NewCitationField();
  citation->SetData(u"<Citation/>");
  const WideString id = citation->ID();
  EXPECT_EQ(U8(doc->ReadDocVarible(u"QZ.Ref" + id)), U8(Complete(u"QZ.Ref", id, u"<Citation/>")));
  TQZOleField* bib = doc->RefFields().NewBibField();
  // The break that AfterFieldCreated writes as "\r\n" reads back as a single "\r".
  EXPECT_EQ(U8(bib->Result()), U8(u"\r"));
  EXPECT_EQ(doc->GetEditorName(), u"MSWord");
  EXPECT_EQ(doc->GetEditorCaption(), u"MS Word");
}

TEST_F(WebWordDocTest, LocationAfterFormattingIsBehindTheCitation) {
  // The cursor stands inside the citation's result, so the field's ID is enough to find the place
  // again and no bookmark is needed.
  auto doc = Open(u"A {F| ADDIN QZ.Ref." + WideString(kG1) + u"|(Sm{^}{/^}ith)} b¶");
  doc->EnumerateAllFields();
  TQZOleLocation location = doc->LocationSave(u"_qzTemp");
  EXPECT_EQ(location.LocType, oltFieldUID);
  EXPECT_EQ(location.Location, kG1);
  // Moves the cursor away, so that the check below can't pass unless LocationLoad moves it back.
  App->Selection()->SetRange(0, 0);
  EXPECT_TRUE(doc->LocationLoad(location));
  auto field = doc->WordDocument()->Fields()->Item(1);
  // The added 1 steps over the field's end mark, which follows the result: with the result ending
  // at 30, the cursor stands at 31, outside the field.
  EXPECT_EQ(App->Selection()->Start(), field->Result()->End() + 1);
}

TEST_F(WebWordDocTest, ElsewhereTheCursorIsKeptInATemporaryBookmark) {
  // The cursor is in plain text here, with no field whose ID could name the place.
  auto doc = Open(u"Some te{^}{/^}xt {F| ADDIN QZ.Ref." + WideString(kG1) + u"|(Smith)}¶");
  doc->EnumerateAllFields();
  const int32_t at = App->Selection()->Start();
  TQZOleLocation location = doc->LocationSave(u"_qzTempPos");
  EXPECT_EQ(location.LocType, oltTempBookmark);
  EXPECT_TRUE(doc->WordDocument()->Bookmarks()->Exists(u"_qzTempPos"));
  App->Selection()->SetRange(0, 0);
  EXPECT_TRUE(doc->LocationLoad(location));
  EXPECT_EQ(App->Selection()->Start(), at);
  // The bookmark is gone once the place has been restored, so none is left in the user's document.
  EXPECT_FALSE(doc->WordDocument()->Bookmarks()->Exists(u"_qzTempPos"));
}

TEST_F(WebWordDocTest, RemovingTheFieldsLeavesTheirTextFromTheLastToTheFirst) {
  auto doc = Open(u"A {F| ADDIN QZ.Ref." + WideString(kG1) + u"|(Smith)} B {F| ADDIN QZ.Cmt." +
                  WideString(kG2) + u"|note}¶{F| ADDIN QZ.Bib|Smith 2001}¶{F| PAGE|3}¶");
  doc->EnumerateAllFields();
  doc->RemoveFields();
  // The flag is on only while the removal runs and must be off again afterwards.
  EXPECT_FALSE(doc->RemovingFields());
  EXPECT_EQ(doc->RefFields().CitationFields().Count(), 0);
  // The three add-in fields have become plain text, while Word's own PAGE field is still a field.
  EXPECT_EQ(U8(Describe(*doc)), "A (Smith) B note¶Smith 2001¶{F| PAGE|3}¶");
}

// ----- write only what changed --------------------------------------------------------------------

class TRecordingField final : public TQZOleField {
 public:
  // A field with no document behind it: it has no data provider, its reads answer empty, and the
  // two DoWrite methods log what gets past the base class's comparison.
  TRecordingField() : TQZOleField(nullptr, ::qz::oftCitation) {}
  WideString ReadCode() override { return {}; }
  WideString ReadData() override { return {}; }
  int32_t ReadIndex() override { return 0; }
  void WriteData(const WideString&) override {}
  void ChangeID(const WideString&, const WideString&) override {}
  void GetFieldFont(WideString&, double&) override {}
  void Unlink() override {}
  void DoWriteResult(const WideString& text, bool isRTF) override {
    Log.push_back((isRTF ? u"rtf " : u"text ") + text);
  }
  void DoWriteFootnotes(const TQZFootnoteResults& results) override {
    Log.push_back(u"footnotes " + results.ToString());
  }
  std::vector<WideString> Log;
};

TEST(WebOleField, ResultsAndFootnotesAreWrittenOnlyWhenTheyChange) {
  TRecordingField field;
  field.WriteResult(u"(Smith)", true);
  // The same text in the same format again; the log has no second entry for it.
  field.WriteResult(u"(Smith)", true);
  field.WriteResult(u"(Jones)", false);
  TQZFootnoteResults notes;
  notes.Add().SetOutput(u"one");
  field.WriteFootnotes(notes);
  field.WriteFootnotes(notes);
  // The note's text stays the same and only the indent goes from 0 to 10, which is enough for the
  // notes to be written again.
  notes.SetHangingIndent(10);
  field.WriteFootnotes(notes);
  EXPECT_EQ(field.Log, (std::vector<WideString>{u"rtf (Smith)", u"text (Jones)",
                                                u"footnotes 0,1\r\n one", u"footnotes 10,1\r\n one"}));
  // An ID is made when the code carries none, and kept.
  const WideString id = field.ID();
  EXPECT_EQ(id.size(), 38u);
  EXPECT_EQ(field.ID(), id);
  auto null = TQZOleField::CreateNull();
  EXPECT_FALSE(null->Validate());
  EXPECT_EQ(null->FieldType(), ::qz::oftNone);
}

}  // namespace
}  // namespace qzw::wa::oleaddin::test

namespace qzw::wa::oleaddin::test {
namespace {

TEST(WebWordApplication, EachBuildAttachesToItsOwnWordProcessorOnly) {
  ::platform::TScopedMemoryServices services;
  ::qz::hosts::TMemoryAddinEnvironment env;
  // The only application in this COM runtime is WPS Writer, so a lookup for Word has nothing to
  // find.
  auto wps = ::qz::hosts::word::CreateWordApplication(
      {.Clipboard = services.Clipboard, .Flavour = ::qz::hosts::word::TWordFlavour::WPS});
  const auto registration = ::qz::hosts::word::RegisterWordApplication(env.Com, wps);
  // Only WPS Writer runs: the Word build finds nothing, the WPS build finds it.
  EXPECT_THROW(GetActiveWordApplication(env.Com, false), ::qz::EAssertionFailed);
  EXPECT_EQ(GetActiveWordApplication(env.Com, true), wps);
  TTestOleEnvironment oleEnv;
  auto app = CreateWinWordApplication(&oleEnv, env.Com, WebHostPolicy(true));
  EXPECT_EQ(app->Worker(), wps);
  wps->Documents()->Add();
  EXPECT_EQ(app->GetDocumentCount(), 1);
  // Index 0 is the document just added, which Word's own collection counts as item 1.
  auto doc = app->DocumentClass()(&oleEnv, app->GetDocumentWorker(0), app->Worker());
  EXPECT_TRUE(doc->IsValid());
  // The failed lookup that raises above is caught inside the factory, which gives an application
  // without a worker instead.
  EXPECT_FALSE(CreateWinWordApplication(&oleEnv, env.Com, WebHostPolicy(false))->Worker());
  ::qz::hosts::word::RevokeWordApplication(env.Com, registration);
}

}  // namespace
}  // namespace qzw::wa::oleaddin::test
