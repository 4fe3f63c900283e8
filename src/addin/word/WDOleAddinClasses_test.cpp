#include "addin/word/WDOleAddinClasses.h"

#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using wordstore::test::kG1;
using wordstore::test::kG2;
using wordstore::test::U8;

WideString Var(WideStringView name, WideStringView value) {
  return u"{V:" + WideString(name) + u"|" + WideString(value) + u"}";
}
WideString Stored(WideStringView kind, WideStringView id, WideStringView data) {
  return u" ADDIN " + WideString(kind) + u"." + WideString(id) + WideString(data);
}

class WordDocTest : public wordstore::test::WordFixture {
 protected:
  std::unique_ptr<TQZOleDoc> Open(const TRef<IWordDocument>& doc) {
    return Info->DocClass()(doc, Info);
  }
  std::shared_ptr<wordstore::TWordStorePolicy> Policy = WordAddinPolicy(&Services.Sleep, false);
  std::shared_ptr<TQZWordEditorInfo> Info = std::make_shared<TQZWordEditorInfo>(Policy);
};

TEST_F(WordDocTest, TheEditorDescribesWordOrWPSOffice) {
  EXPECT_EQ(U8(Info->Name()), "MSWord");
  EXPECT_EQ(U8(Info->Caption()), "MS Word");
  EXPECT_TRUE(Info->DocNeedUpgrade());
  EXPECT_TRUE(Info->FootnoteRequireDefaultFont());
  TQZWordEditorInfo wps(WordAddinPolicy(nullptr, true));
  EXPECT_EQ(U8(wps.Caption()), "WPS Word");
  // The document reads its state from its variables when it is made.
  auto word = NewDoc(u"Text¶{V:qz_stylename|APA}{V:qz_docversion|Bibrix 1.x}{D:tab=720}");
  auto doc = Open(word);
  EXPECT_NE(dynamic_cast<TQZWordDoc*>(doc.get()), nullptr);
  EXPECT_EQ(U8(doc->StyleName()), "APA");
  EXPECT_TRUE(doc->HasQZ2Flag());
  EXPECT_EQ(doc->OleEditorProp().TabStop(), 36.0);
  EXPECT_EQ(doc->OleEditorProp().CharSpace(), 0.25);
  EXPECT_TRUE(doc->IsValid());
  EXPECT_EQ(doc->ID(), word->FullName());
  word->Close(wdDoNotSaveChanges);
  EXPECT_FALSE(doc->IsValid());
}

TEST_F(WordDocTest, ADocumentRoundTripsThroughAFile) {
  const WideString id1(kG1), id2(kG2);
  auto word = NewDoc(u"See {F| ADDIN QZ.Ref." + id1 + u"|(Smith)} and{N|{F| ADDIN QZ.Cmt." + id2 +
                     u"|note}¶}.¶{F| ADDIN QZ.Bib|{B:_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}"
                     u"Smith{/B:_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}}¶" +
                     Var(u"QZ.Ref" + id1, Stored(u"QZ.Ref", id1, u"<r/>")) +
                     Var(u"QZ.Cmt" + id2, Stored(u"QZ.Cmt", id2, u"<c/>")));
  auto doc = Open(word);
  doc->EnumerateAllFields();
  ASSERT_EQ(doc->RefFields().CitationFields().Count(), 1);
  ASSERT_EQ(doc->CommentFields().CitationFields().Count(), 1);
  ASSERT_EQ(doc->RefFields().BibFields().Count(), 1);
  TQZOleField* citation = doc->RefFields().CitationFields().Fields(0);
  TQZOleField* comment = doc->CommentFields().CitationFields().Fields(0);
  EXPECT_EQ(U8(citation->Data()), "<r/>");
  EXPECT_EQ(comment->FieldStory(), ofsFootNote);
  citation->SetData(u"<r2/>");
  comment->SetData(u"<c2/>");
  const WideString before = Describe(*word);

  qz::test::TempDir temp;
  const WideString file = UTF8ToWide(temp.Dir() + "round.rtf");
  word->SaveAs(file);
  word->Close(wdDoNotSaveChanges);
  auto reopened = App->Documents()->Open(file);
  EXPECT_EQ(U8(Describe(*reopened)), U8(before));
  auto again = Open(reopened);
  again->EnumerateAllFields();
  ASSERT_EQ(again->RefFields().CitationFields().Count(), 1);
  EXPECT_EQ(again->RefFields().CitationFields().Fields(0)->ID(), id1);
  EXPECT_EQ(U8(again->RefFields().CitationFields().Fields(0)->Data()), "<r2/>");
  EXPECT_EQ(U8(again->CommentFields().CitationFields().Fields(0)->Data()), "<c2/>");
  EXPECT_EQ(U8(again->FindFieldData(id2)), U8(Stored(u"QZ.Cmt", id2, u"<c2/>")));
  again->RefFields().BibFields().Fields(0)->Locate();
  EXPECT_EQ(U8(again->CurrentBibUID()), U8(kG1));
}

TEST_F(WordDocTest, ANewCitationTooLargeGoesAnExistingOneStays) {
  const WideString id(kG1);
  const WideString markup = u"See {F| ADDIN QZ.Ref." + id + u"|(Smith)}{^}.¶" +
                            Var(u"QZ.Ref" + id, Stored(u"QZ.Ref", id, u"<r/>"));
  auto word = NewDoc(markup);
  const WideString canon = Describe(*word);
  auto doc = Open(word);
  doc->EnumerateAllFields();
  TQZOleField* existing = doc->RefFields().CitationFields().Fields(0);
  const WideString huge(65001, u'x');
  EXPECT_RAISES_MESSAGE(existing->SetData(huge), EQZWordFieldExpcetion,
                        u"Can not insert too many references in one citation");
  EXPECT_TRUE(existing->Validate());
  EXPECT_EQ(U8(Describe(*word)), U8(canon));

  TQZOleField* added = doc->RefFields().NewCitationField();
  EXPECT_EQ(doc->RefFields().CitationFields().Count(), 2);
  EXPECT_RAISES_MESSAGE(added->SetData(huge), EQZWordFieldExpcetion,
                        u"Can not insert too many references in one citation");
  EXPECT_FALSE(added->Validate());
  EXPECT_EQ(U8(Describe(*word)), U8(canon));

  // In the next command the field is an existing one.
  TQZOleField* kept = doc->RefFields().NewCitationField();
  kept->SetData(u"<small/>");
  doc->NewSession();
  EXPECT_THROW(kept->SetData(huge), EQZWordFieldExpcetion);
  EXPECT_TRUE(kept->Validate());
  EXPECT_EQ(U8(kept->Data()), "<small/>");
}

TEST_F(WordDocTest, AnotherDocumentsCopyIsStoredOnceAsItWas) {
  const WideString id(kG1);
  // The other document's stored text is large but within the limit; stored inside itself it
  // would not be.
  const WideString other = Stored(u"QZ.Ref", id, WideString(40000, u'g'));
  auto word = NewDoc(u"See {F| ADDIN QZ.Ref." + id + u"|(Smith)}.¶");
  auto doc = Open(word);
  int asked = 0;
  doc->SetOnRequireCrossDocFieldData([&](TQZOleDoc&, const WideString& fieldID) {
    ++asked;
    return fieldID == id ? other : WideString();
  });
  doc->EnumerateAllFields();
  TQZOleField* citation = doc->RefFields().CitationFields().Fields(0);
  EXPECT_EQ(citation->Data(), WideString(40000, u'g'));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(citation->Validate());
  EXPECT_EQ(doc->ReadDocVarible(u"QZ.Ref" + id), other);
  EXPECT_EQ(doc->FindFieldData(id), other);
}

TEST_F(WordDocTest, TheUpdateBracketIsRestoredWhenItsBodyFails) {
  auto word = NewDoc(u"Text¶");
  App->Options()->SetSmartCutPaste(true);
  auto doc = Open(word);
  EXPECT_THROW(
      {
        doc->BeginUpdate();
        auto end = OnScopeExit([&] { doc->EndUpdate(); });
        EXPECT_FALSE(App->ScreenUpdating());
        EXPECT_FALSE(App->Options()->SmartCutPaste());
        throw EWarning(u"failed");
      },
      EWarning);
  EXPECT_TRUE(App->ScreenUpdating());
  EXPECT_TRUE(App->Options()->SmartCutPaste());
  EXPECT_EQ(doc->UpdateCount(), 0);
}

TEST_F(WordDocTest, TextFrameCitationsOnlyWithTheSetting) {
  auto word = NewDoc(u"See {F| ADDIN QZ.Ref." + WideString(kG1) + u"|(1)}.¶{T|{F| ADDIN QZ.Ref." +
                     WideString(kG2) + u"|(2)}¶}");
  auto doc = Open(word);
  TQZConfigAddinUser& settings = AddinUserConfig();
  const bool was = settings.IncTextFrames();
  auto restore = OnScopeExit([&] { settings.SetIncTextFrames(was); });
  for (const bool on : {false, true}) {
    settings.SetIncTextFrames(on);
    doc->EnumerateAllFields();
    EXPECT_EQ(doc->RefFields().CitationFields().Count(), on ? 2 : 1);
  }
  EXPECT_EQ(doc->RefFields().CitationFields().Fields(1)->FieldStory(), ofsTextFrame);
}

TEST_F(WordDocTest, NeighboursAreCitationsAndComments) {
  auto word =
      NewDoc(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|1} {F| PAGE |2} {F| ADDIN QZ.Bib|b}" +
             u" {F| ADDIN QZ.Cmt." + WideString(kG2) + u"|3}¶");
  auto doc = Open(word);
  doc->EnumerateAllFields();
  TQZOleField* first = doc->RefFields().CitationFields().Fields(0);
  auto next = first->Next();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->FieldType(), oftComment);
  EXPECT_EQ(next->ID(), WideString(kG2));
  EXPECT_EQ(next->Next(), nullptr);
  auto back = next->Prev();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ID(), WideString(kG1));
  EXPECT_EQ(first->Prev(), nullptr);
  EXPECT_EQ(doc->RefFields().BibFields().Fields(0)->Next(), nullptr);  // not a citation
}

TEST_F(WordDocTest, NewBlocksBeginOnAParagraphOfTheirOwn) {
  auto word = NewDoc(u"Text{^}¶");
  auto doc = Open(word);
  TQZOleField* bib = doc->RefFields().NewBibField();
  EXPECT_EQ(U8(bib->Result()), "\r");
  TQZOleField* citation = doc->RefFields().NewCitationField();
  citation->WriteResult(u"(Smith)", false);
  citation->SetData(u"<g/>");
  bib->WriteResult(u"Smith, J.", false);
  const WideString id = citation->ID();
  EXPECT_EQ(U8(Describe(*word)),
            U8(Canon(u"Text{F| ADDIN QZ.Ref." + id + u"|(Smith)}{F| ADDIN QZ.Bib|Smith, J.}¶" +
                     Var(u"QZ.Ref" + id, Stored(u"QZ.Ref", id, u"<g/>")))));
  EXPECT_THROW(doc->InsertRTF({}), EAssertionFailed);
  auto other = Open(NewDoc(u"Text¶"));
  EXPECT_THROW(other->CreateField(oftFigure, ofpSelection), EAssertionFailed);
  EXPECT_THROW(other->CreateField(oftField, ofpSelection), EAssertionFailed);
}

TEST_F(WordDocTest, FieldsThatWordLostAreInvalid) {
  auto word = NewDoc(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|(1)}¶");
  auto doc = Open(word);
  doc->EnumerateAllFields();
  TQZOleField* field = doc->RefFields().CitationFields().Fields(0);
  dynamic_cast<TQZWordField&>(*field).WordFieldWorker()->Delete();
  EXPECT_FALSE(field->Validate());
  EXPECT_EQ(field->Result(), u"");
  field->WriteResult(u"ignored", false);
  field->Unlink();
}

// The field keeps its last cast to the Word field: whatever the worker becomes, the Word field it
// answers is the one a cast of the present worker gives.
TEST_F(WordDocTest, TheWordFieldFollowsTheWorker) {
  auto word = NewDoc(u"{F| ADDIN QZ.Ref." + WideString(kG1) + u"|(1)} {F| ADDIN QZ.Ref." +
                     WideString(kG2) + u"|(2)}¶");
  auto doc = Open(word);
  doc->EnumerateAllFields();
  auto& first = dynamic_cast<TQZWordField&>(*doc->RefFields().CitationFields().Fields(0));
  auto& second = dynamic_cast<TQZWordField&>(*doc->RefFields().CitationFields().Fields(1));
  const TOleWorker one = first.FieldWorker();
  const TOleWorker two = second.FieldWorker();
  const TOleWorker notAField = word;
  struct TStep {
    const char* Name;
    TOleWorker Worker;
  };
  const TStep steps[] = {{"the first field", one},   {"again", one},
                         {"the second field", two},  {"no worker", nullptr},
                         {"a document", notAField},  {"the first field once more", one}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    first.SetFieldWorker(step.Worker);
    EXPECT_EQ(first.WordFieldWorker(), std::dynamic_pointer_cast<IWordField>(step.Worker));
    EXPECT_EQ(first.Validate(), step.Worker == one || step.Worker == two);
  }
  EXPECT_EQ(U8(first.Result()), "(1)");
}

}  // namespace
}  // namespace qz::addin
