// The application and document model on the stand-in word processor: documents found by their
// editor ID, the list kept in step with the editor, the search of other documents for a copied
// field's data, style loading by name and file time, insertion and formatting through the
// document, and the question about citations that carry no data.
#include "webhost/addin/QZW.WA.Addin.Doc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "platform/MessageBoxes.h"
#include "webhost/addin/QZW.WA.Addin.App.h"
#include "webhost/addin/WebModelHelpers_test.h"

namespace qzw::wa::addin {
namespace {

using namespace test;
using ::qz::hosts::word::IWordDocument;
using ::qz::hosts::word::TRef;

// The Word application of the model, with document IDs a test may choose (or make unreadable).
class TTestWordApplication : public oleaddin::TWinWordApplication {
 public:
  using TWinWordApplication::TWinWordApplication;
  // Answers in a fixed order: a document marked unreadable raises, then an ID chosen by the test
  // counts, and otherwise the Word application's own answer stands.
  WideString GetDocID(const TOleWorker& docWorker) override {
    // The cast to void gives the address of the whole object, so the key is the same whichever
    // interface pointer is held. Tests must use the same cast when they fill IDs and Unreadable.
    const void* key = dynamic_cast<const void*>(docWorker.get());
    // Checked before IDs, so marking a document makes it raise even when the test gave it an ID
    // earlier.
    if (Unreadable.count(key)) ::qz::RaiseInternalError(u"gone");
    if (auto it = IDs.find(key); it != IDs.end()) return it->second;
    return TWinWordApplication::GetDocID(docWorker);
  }
  std::map<const void*, WideString> IDs;
  std::set<const void*> Unreadable;
};

// Each form answers false at once, so no test waits for input; just the progress calls leave a
// trace in Log.
class TRecordingUI : public ui::IAddinUI {
 public:
  void CloseProgress() override { Log.push_back(u"CloseProgress"); }
  bool ShowEditCommentForm(TCitation*) override { return false; }
  bool ShowEditGroupForm(TCitation*, bool) override { return false; }
  bool ShowEditReferenceForm(TCitation*, bool) override { return false; }
  bool ShowFormatForm(TQZDocument*) override { return false; }
  bool ShowPreferenceForm(TQZDocument*) override { return false; }
  bool ShowSelectReferenceForm(::qz::TFmtRefGroups&, ::qz::TGUID&) override { return false; }
  void UpdateProgress(int32_t total, int32_t current) override {
    // The arguments arrive as total, then current, but are logged the other way round: total 10
    // and current 3 give "Update 3/10".
    Log.push_back(::qz::Format(u"Update %d/%d", {current, total}));
  }
  std::vector<WideString> Log;
};

class WebDocModel : public oleaddin::test::WebWordFixture {
 protected:
  // The application gets a factory instead of a finished editor model, because that model needs
  // the environment passed to the lambda. OleApp is a borrowed pointer, taken before ownership
  // moves out with the return.
  WebDocModel() {
    QZApp = std::make_unique<TQZApplication>(&UI, [this](oleaddin::IQZOleEnvironment* env) {
      auto app = std::make_unique<TTestWordApplication>(env, App, Policy);
      OleApp = app.get();
      return app;
    });
  }
  TRef<IWordDocument> NewWordDoc(::qz::WideStringView markup) {
    auto word = App->Documents()->Add();
    ::qz::hosts::word::BuildWordDocument(*word, markup);
    return word;
  }
  // The style file of that name in the system's style folder.
  void WriteSystemStyle(const WideString& name) {
    // The name goes into the file name alone and BuildStyle is not given it, so styles written
    // here have the same content and tests tell them apart by Name().
    const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
    std::filesystem::create_directories(::qz::WideToUTF8(styles.PathSys()));
    ::qz::TStyleConfigFile style;
    BuildStyle(style);
    style.SaveToFile(styles.FileNameSys(name));
  }
  // Hides the fixture's function of the same name, hence the qualified call. The cast to a
  // reference throws if the document is not a Word one.
  WideString Describe(TQZDocument& doc) {
    return oleaddin::test::WebWordFixture::Describe(
        dynamic_cast<oleaddin::TWinWordDocument&>(*doc.OleDoc()));
  }

  ::qz::test::ModelEnv Model;
  TRecordingUI UI;
  TTestWordApplication* OleApp = nullptr;
  // Declared last, so it is destroyed first, while the UI whose address it holds still exists.
  std::unique_ptr<TQZApplication> QZApp;
};

TEST_F(WebDocModel, DocumentsAreOneWhenTheirIDsDifferOnlyInLetterCase) {
  auto first = NewWordDoc(u"A¶");
  auto second = NewWordDoc(u"B¶");
  auto third = NewWordDoc(u"C¶");
  OleApp->IDs[dynamic_cast<const void*>(first.get())] = u"/home/u/Paper.rtf";
  OleApp->IDs[dynamic_cast<const void*>(second.get())] = u"/HOME/U/PAPER.RTF";
  OleApp->IDs[dynamic_cast<const void*>(third.get())] = u"/home/u/Other.rtf";
  TQZDocument* doc = QZApp->GetItems(first);
  EXPECT_EQ(QZApp->GetItems(second), doc);
  EXPECT_NE(QZApp->GetItems(third), doc);
  // The second lookup added no entry: "Paper.rtf" in either case is one document and "Other.rtf"
  // the other.
  EXPECT_EQ(QZApp->Count(), 2);
  // A known document that can no longer tell its ID is passed over, not matched.
  OleApp->Unreadable.insert(dynamic_cast<const void*>(first.get()));
  // The two IDs still match but for letter case, yet the first can't be read, so the second
  // document gets an entry of its own and the count goes from 2 to 3.
  EXPECT_NE(QZApp->GetItems(second), doc);
  EXPECT_EQ(QZApp->Count(), 3);
}

TEST_F(WebDocModel, TheDocumentListFollowsTheEditor) {
  auto first = NewWordDoc(u"A¶");
  auto second = NewWordDoc(u"B¶");
  QZApp->DocumentChanged();
  EXPECT_EQ(QZApp->Count(), 2);
  QZApp->DocumentChanged();  // as many entries as documents: nothing added
  EXPECT_EQ(QZApp->Count(), 2);
  EXPECT_EQ(QZApp->ActiveDocument()->OleDoc()->ID(), second->FullName());
  first->Close(::qz::hosts::word::wdDoNotSaveChanges);
  QZApp->DocumentChanged();
  // Asserted, not just expected, because Items(0) on the next line needs an entry.
  ASSERT_EQ(QZApp->Count(), 1);
  EXPECT_EQ(QZApp->Items(0)->OleDoc()->ID(), second->FullName());
  second->Close(::qz::hosts::word::wdDoNotSaveChanges);
  QZApp->DocumentChanged();
  EXPECT_EQ(QZApp->Count(), 0);
}

TEST_F(WebDocModel, CopiedFieldDataComeFromAnotherDocumentButNeverFromTheAskingOne) {
  // Only the source document has field 901, so whatever the search returns for the copy must have
  // come from there.
  const WideString data = u"<Citation>" + Group({1}) + u"</Citation>";
  auto source = NewWordDoc(u"A " + CitationField(UID(901), data) + u"¶");
  auto copy = NewWordDoc(u"B¶");
  TQZDocument* sourceDoc = QZApp->GetItems(source);
  TQZDocument* copyDoc = QZApp->GetItems(copy);
  const WideString found =
      QZApp->RequireCrossDocumentFieldData(copyDoc->OleDoc()->FieldData(), UID(901));
  EXPECT_NE(found.find(data), WideString::npos) << U8(found);
  // The search must leave the flag as it found it, here false; the end of the test checks the same
  // with the flag set.
  EXPECT_FALSE(QZApp->CitationUpdating());
  // The asking document is skipped, also once it goes by another name.
  source->SaveAs(::qz::SysPathToWide((Model.ConfigDir().parent_path() / "Renamed.rtf").string()));
  EXPECT_EQ(QZApp->RequireCrossDocumentFieldData(sourceDoc->OleDoc()->FieldData(), UID(901)), u"");
  // While a citation is inserted nothing is searched.
  QZApp->SetCitationUpdating(true);
  // The same call found the data above, so the empty answer can only come from the flag.
  EXPECT_EQ(QZApp->RequireCrossDocumentFieldData(copyDoc->OleDoc()->FieldData(), UID(901)), u"");
  EXPECT_TRUE(QZApp->CitationUpdating());
}

// A field without a document that hands out a fixed text as its data. Its code is empty, so a
// match can come from the data alone.
class TDataField final : public oleaddin::TQZOleField {
 public:
  explicit TDataField(WideString data) : TQZOleField(nullptr, ::qz::oftCitation), FText(data) {}
  WideString ReadCode() override { return {}; }
  WideString ReadData() override { return FText; }
  int32_t ReadIndex() override { return 1; }
  void WriteData(const WideString&) override {}
  void ChangeID(const WideString&, const WideString&) override {}
  void GetFieldFont(WideString& name, double& size) override {
    name.clear();
    size = 0;
  }
  void Unlink() override {}

 private:
  WideString FText;
};

TEST(WebDocFieldCitesReference, ThePatternMustEndTheTitleElementName) {
  const WideString id = UID(7);
  const ::qz::TGUID uid = ::qz::WideStringToGUID(id);
  // The item must start with its ID and UID and be followed by a title element. "<Title>" and
  // "<Title/>" both end the name and match; "<TitleShort>" goes on with other letters, and data
  // that stop right after "<Title" leave the name open, so neither does. Another UID, or a UID
  // without the item's start before it, fails too.
  const struct {
    WideString Data;
    bool Cites;
  } cases[] = {
      {u"<Item><ID>7</ID><UID>" + id + u"</UID><Title>T</Title></Item>", true},
      {u"<Item><ID>7</ID><UID>" + id + u"</UID><Title/></Item>", true},
      {u"<Item><ID>7</ID><UID>" + id + u"</UID><TitleShort>T</TitleShort>", false},
      {u"<Item><ID>7</ID><UID>" + id + u"</UID><Title", false},
      {u"<Item><ID>7</ID><UID>" + UID(8) + u"</UID><Title>T</Title>", false},
      {u"<UID>" + id + u"</UID><Title>T</Title>", false},
  };
  for (const auto& c : cases) {
    TDataField field(c.Data);
    EXPECT_EQ(TQZDocument::FieldCitesReference(field, uid), c.Cites) << U8(c.Data);
  }
}

TEST_F(WebDocModel, StylesLoadByNameAndFileTimeAndFallBackToAuthorDate) {
  TQZDocument* doc = QZApp->GetItems(NewWordDoc(u"A¶"));
  // No style file anywhere: the document keeps its (empty) style and still stores the name.
  doc->LoadStyle(u"Nature", true);
  EXPECT_EQ(doc->Style().Name(), u"");
  EXPECT_EQ(doc->OleDoc()->StyleName(), u"Nature");
  EXPECT_NE(Describe(*doc).find(u"{V:qz_stylename|Nature}"), WideString::npos);

  WriteSystemStyle(u"Author-Date");
  // There is still no file for "Nature", but the fallback now exists, so the same request that
  // kept the empty style before loads "Author-Date".
  doc->LoadStyle(u"Nature", false);
  EXPECT_EQ(doc->Style().Name(), u"Author-Date");
  // A style loaded later must be of the same class as the first, or it would start to watch its
  // file.
  EXPECT_TRUE(dynamic_cast<TFmtStyleConfigFile*>(&doc->Style()));
  EXPECT_FALSE(doc->Style().WatchForReload());

  WriteSystemStyle(u"Nature");
  doc->LoadStyle(u"Nature", false);
  ASSERT_EQ(doc->Style().Name(), u"Nature");
  // Kept for comparing addresses only: the document owns its style, so this pointer dangles once
  // the style is replaced.
  const ::qz::TStyleConfigFile* loaded = &doc->Style();
  doc->LoadStyle(u"", false);  // same style, same file time: kept
  EXPECT_EQ(&doc->Style(), loaded);
  const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
  const auto file = std::filesystem::path(::qz::WideToUTF8(styles.FileNameSys(u"Nature")));
  // Moving the time five seconds on makes a file with unchanged content count as changed, without
  // the test having to wait for the clock.
  std::filesystem::last_write_time(file,
                                   std::filesystem::last_write_time(file) + std::chrono::seconds(5));
  doc->LoadStyle(u"Nature", false);  // changed on disk: replaced
  EXPECT_NE(&doc->Style(), loaded);
  EXPECT_EQ(doc->Style().Name(), u"Nature");
  // A name that would leave the style folder is no style file.
  doc->LoadStyle(u"../Nature", false);
  // "Nature" was the current style until here, so this shows that a refused name leads to the
  // fallback and does not keep the current style.
  EXPECT_EQ(doc->Style().Name(), u"Author-Date");
}

TEST_F(WebDocModel, InsertAndFormatThroughTheDocument) {
  WriteSystemStyle(u"Author-Date");
  TQZDocument* doc = QZApp->GetItems(NewWordDoc(u"Text {^}{/^}¶"));
  // Held in a local until the test ends, since a session lasts only as long as its holder keeps
  // it.
  auto session = doc->NewSession();
  doc->LoadStyle(u"Author-Date", false);
  // An empty set of references must leave the document without any citation field, though the
  // insertion is called as usual.
  TFmtReferences none(true, false);
  doc->OleInsertCitation(none);
  EXPECT_EQ(doc->OleDoc()->RefFields().CitationFields().Count(), 0);

  TFmtReferences refs(true, false);
  refs.LoadFromXML(u"<References>" + Item(1, u"Smith", 2001) + u"</References>", false);
  doc->OleInsertCitation(refs);
  ASSERT_EQ(doc->RefSys().CitationMgr().Count(), 1);
  doc->OleFormat();
  const WideString text = Describe(*doc);
  EXPECT_NE(text.find(u"Smith, 2001"), WideString::npos) << U8(text);
  EXPECT_NE(text.find(u"QZ.Bib"), WideString::npos) << U8(text);
  // LoadStyle was told above not to store the name, so finding it in the document shows that a
  // later step did.
  EXPECT_NE(text.find(u"{V:qz_stylename|Author-Date}"), WideString::npos) << U8(text);
}

TEST_F(WebDocModel, CitationsWithoutDataAskOnceAndYesListsThem) {
  // A reference field holding comment data loads no group: it is reported broken.
  const WideString markup = u"A " + CitationField(UID(901), u"<Comment>" + Group({1}) + u"</Comment>") +
                            u" B " + CitationField(UID(902), u"<Citation>" + Group({2}) + u"</Citation>") +
                            u"¶";
  // Each answer gets a new document. All three end the command with EAbort, so even Yes lists the
  // citations and then stops instead of formatting.
  for (const int answer : {::platform::IDYES, ::platform::IDNO, ::platform::IDCANCEL}) {
    SCOPED_TRACE(answer);
    // The recorded calls outlive a round, so they are cleared to keep the counts below per answer.
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers = {answer};
    TQZDocument* doc = QZApp->GetItems(NewWordDoc(markup));
    auto session = doc->NewSession();
    EXPECT_THROW(doc->OleFormat(), ::qz::EAbort);
    // The question is always the first box; Yes adds a second one with the list.
    ASSERT_EQ(Services.MessageBoxes.Calls.size(), answer == ::platform::IDYES ? 2u : 1u);
    EXPECT_EQ(Services.MessageBoxes.Calls[0].Text.substr(0, 5), u"Oops!");
    if (answer == ::platform::IDYES) {
      // One entry for two fields: 902 holds citation data and loads its group, so only 901 is
      // listed, with its present text "(old)" and its page.
      EXPECT_EQ(Services.MessageBoxes.Calls[1].Text,
                u"Problem Citations:\r\n\r\n  \"(old)\", p.1\r\n");
    }
    // The format's bracket was closed again.
    EXPECT_EQ(doc->OleDoc()->UpdateCount(), 0);
  }
}

}  // namespace
}  // namespace qzw::wa::addin
