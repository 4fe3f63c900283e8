// Documents pass between the two add-ins: what the classic add-in writes into a document (its
// citation, comment and bibliography fields, their stored data, the document's state
// variables) the web host reads alike after the document went through its file, and the
// reverse.
#include <gtest/gtest.h>

#include <filesystem>

#include "addin/doc/QZAddinDocs.h"
#include "addin/word/WDOleAddinClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/UserInterface.h"
#include "hosts/word/WordApplication.h"
#include "model/QZMetaData.h"
#include "platform/PlatformServices.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"
#include "webhost/addin/QZW.WA.Addin.App.h"
#include "webhost/addin/QZW.WA.Addin.Doc.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.App.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Doc.h"

namespace {

using qz::WideString;
namespace word = qz::hosts::word;

// The prefix ends in a space and shows up in the formatted note as "1 see ", which the footnote
// test looks for.
constexpr const char16_t* kCitationData =
    u"<Citation><Group><Prefix>see </Prefix><References><Item><ID>1</ID>"
    u"<UID>{00000001-0000-4000-8000-000000000000}</UID><Title>Title 1</Title>"
    u"<Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>Berg, Jan</Author>"
    u"<Year>2001</Year><Details/><Extra/></Item></References></Group></Citation>";
// The footnote test takes the References element out of this text by position, leaving off 9
// characters at the front and 10 at the end for the root's opening and closing tags. The root
// therefore has to stay without attributes and without an XML declaration before it.
constexpr const char16_t* kCommentData =
    u"<Comment><References><Item><ID>2</ID><UID>{00000002-0000-4000-8000-000000000000}</UID>"
    u"<Title>Title 2</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag>"
    u"<Author>Lee, Kim</Author><Year>2002</Year><Details/><Extra/></Item></References></Comment>";

// What either add-in sees of a document: its add-in fields by kind with ID, data and result,
// and its state.
struct TSeen {
  // One text per field with its kind, ID, data and result. Their order counts, since the lists are
  // compared entry by entry.
  std::vector<std::string> Fields;
  std::string StyleName;
  bool HasQZ2Flag = false;
  friend bool operator==(const TSeen&, const TSeen&) = default;
};

std::string U8(const WideString& s) { return qz::WideToUTF8(s); }

// A bibliography field has no ID of its own (an object makes one up when asked); only citations
// and comments store theirs.
bool IsCitationKind(qz::TOleFieldType kind) {
  return kind == qz::oftCitation || kind == qz::oftComment;
}

// The surroundings the web host's document object asks for, with no progress display and no data
// from other documents.
class TNoOleEnvironment : public qzw::wa::oleaddin::IQZOleEnvironment {
 public:
  qz::IProgress* GetProgress() override { return nullptr; }
  WideString RequireCrossDocumentFieldData(const qzw::wa::oleaddin::TQZOleFieldDataProvider&,
                                           const WideString&) override {
    return {};
  }
};

// Keeps one Word application and gives each add-in its own document object and policy over it, so
// both work on the same open document and each learns of the other's work from that document.
class AddinRoundTrip : public testing::Test {
 protected:
  AddinRoundTrip() {
    App = word::CreateWordApplication({.Clipboard = Services.Clipboard});
  }

  // Each call makes a new object, which has to find the fields in the document itself.
  std::unique_ptr<qz::addin::TQZOleDoc> Classic(const word::TRef<word::IWordDocument>& doc) {
    return ClassicInfo->DocClass()(doc, ClassicInfo);
  }
  std::unique_ptr<qzw::wa::oleaddin::TWinWordDocument> Web(
      const word::TRef<word::IWordDocument>& doc) {
    return qzw::wa::oleaddin::TQZOleDocument::New<qzw::wa::oleaddin::TWinWordDocument>(
        &WebEnv, doc, App, WebPolicy);
  }
  // The document saved to its file, closed and opened again.
  word::TRef<word::IWordDocument> Reopen(const word::TRef<word::IWordDocument>& doc,
                                         const char* name) {
    // The document was just saved, so closing it without saving loses nothing. The caller goes on
    // with the returned document, as the one passed in is closed.
    const WideString file = qz::UTF8ToWide((Dir.Path() / name).string());
    doc->SaveAs(file);
    doc->Close(word::wdDoNotSaveChanges);
    return App->Documents()->Open(file);
  }

  // Lists citations and then bibliographies, first for the references and then for the comments.
  // SeenByWeb has to keep the same order, or equal documents would compare unequal.
  TSeen SeenByClassic(const word::TRef<word::IWordDocument>& doc) {
    auto classic = Classic(doc);
    classic->EnumerateAllFields();
    TSeen seen{{}, U8(classic->StyleName()), classic->HasQZ2Flag()};
    for (auto* set : {&classic->RefFields(), &classic->CommentFields()}) {
      for (auto* list : {&set->CitationFields(), &set->BibFields()}) {
        for (const auto& field : *list) {
          const WideString id = IsCitationKind(field->FieldType()) ? field->ID() : WideString();
          seen.Fields.push_back(std::to_string(field->FieldType()) + " " + U8(id) + " " +
                                U8(field->Data()) + " | " + U8(field->Result()));
        }
      }
    }
    return seen;
  }
  // Writes its entries in the same form as SeenByClassic, from the web host's own types; a change
  // to the text or order of the entries has to be made in both.
  TSeen SeenByWeb(const word::TRef<word::IWordDocument>& doc) {
    auto web = Web(doc);
    web->EnumerateAllFields();
    TSeen seen{{}, U8(web->StyleName()), web->HasQZ2Flag()};
    for (auto* set : {&web->RefFields(), &web->CommentFields()}) {
      for (auto* list : {&set->CitationFields(), &set->BibFields()}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
          qzw::wa::oleaddin::TQZOleField* field = list->Fields(i);
          const WideString id = IsCitationKind(field->FieldType()) ? field->ID() : WideString();
          seen.Fields.push_back(std::to_string(field->FieldType()) + " " + U8(id) + " " +
                                U8(field->Data()) + " | " + U8(field->Result()));
        }
      }
    }
    return seen;
  }

  // Members are destroyed in reverse order, so the services come first: the application and both
  // policies were given parts of them.
  platform::TScopedMemoryServices Services;
  qz::test::TempDir Dir;
  std::shared_ptr<word::IWordApplication> App;
  std::shared_ptr<qz::wordstore::TWordStorePolicy> ClassicPolicy =
      qz::addin::WordAddinPolicy(&Services.Sleep, false);
  std::shared_ptr<qz::addin::TQZWordEditorInfo> ClassicInfo =
      std::make_shared<qz::addin::TQZWordEditorInfo>(ClassicPolicy);
  std::shared_ptr<qz::wordstore::TWordStorePolicy> WebPolicy =
      qzw::wa::oleaddin::WebHostPolicy(false, &Services.Sleep);
  TNoOleEnvironment WebEnv;
};

TEST_F(AddinRoundTrip, WhatTheClassicAddinWritesTheWebHostReads) {
  auto doc = App->Documents()->Add();
  doc->Content()->SetText(u"Text");
  {
    // The writing object is gone before the document is saved and read, so the readers can learn
    // of the fields from the document only.
    auto classic = Classic(doc);
    classic->SetStyleName(u"APA");
    classic->Touch();
    classic->RefFields().NewCitationField()->SetData(kCitationData);
    classic->CommentFields().NewCitationField()->SetData(kCommentData);
    classic->RefFields().NewBibField();
  }
  auto reopened = Reopen(doc, "classic.rtf");
  const TSeen classic = SeenByClassic(reopened);
  // Two empty readings would also be equal; the count shows that the citation, the comment and the
  // bibliography were found.
  ASSERT_EQ(classic.Fields.size(), 3u);
  EXPECT_EQ(classic.StyleName, "APA");
  EXPECT_EQ(SeenByWeb(reopened), classic);
}

TEST_F(AddinRoundTrip, WhatTheWebHostWritesTheClassicAddinReads) {
  auto doc = App->Documents()->Add();
  doc->Content()->SetText(u"Text");
  {
    auto web = Web(doc);
    web->SetStyleName(u"Vancouver");
    web->Touch();
    web->RefFields().NewCitationField()->SetData(kCitationData);
    web->CommentFields().NewCitationField()->SetData(kCommentData);
    web->RefFields().NewBibField();
  }
  auto reopened = Reopen(doc, "web.rtf");
  const TSeen web = SeenByWeb(reopened);
  ASSERT_EQ(web.Fields.size(), 3u);
  EXPECT_EQ(web.StyleName, "Vancouver");
  EXPECT_TRUE(web.HasQZ2Flag);
  EXPECT_EQ(SeenByClassic(reopened), web);
  // Read straight from the document, as this variable is not part of what TSeen compares.
  EXPECT_EQ(U8(reopened->Variables()->Item(u"qz_docsoft")->Value()), "MSWord");
}

// The web host's dialogs, none of which a formatting opens.
class TNoDialogs : public qzw::wa::ui::IAddinUI {
 public:
  void CloseProgress() override {}
  bool ShowEditCommentForm(qzw::wa::addin::TCitation*) override { return false; }
  bool ShowEditGroupForm(qzw::wa::addin::TCitation*, bool) override { return false; }
  bool ShowEditReferenceForm(qzw::wa::addin::TCitation*, bool) override { return false; }
  bool ShowFormatForm(qzw::wa::addin::TQZDocument*) override { return false; }
  bool ShowPreferenceForm(qzw::wa::addin::TQZDocument*) override { return false; }
  bool ShowSelectReferenceForm(qz::TFmtRefGroups&, qz::TGUID&) override { return false; }
  void UpdateProgress(int32_t, int32_t) override {}
};

// Both add-ins' document models on the sample styles, field definitions and name lists.
class FormattedRoundTrip : public AddinRoundTrip {
 protected:
  // Folders is a member and so exists before this body asks for the configuration and style
  // folders. Overwriting lets the copy succeed when a file is already there, which copy_file
  // otherwise reports as an error.
  FormattedRoundTrip() {
    namespace fs = std::filesystem;
    const fs::path samples = fs::path(QZ_SOURCE_DIR) / "samples";
    const fs::path config(qz::WideToUTF8(qz::GetConfigFolder()));
    fs::create_directories(config);
    for (const char* name : {"FieldDefsSys.dat", "NameTitleList.dat", "NameParticleList.dat"}) {
      fs::copy_file(samples / name, config / name, fs::copy_options::overwrite_existing);
    }
    // Footnote is the one style copied; a test on another sample style has to copy it here as
    // well.
    const fs::path styles(qz::WideToUTF8(qz::TCfgFileInfoMatrixStyle::Class().PathSys()));
    fs::create_directories(styles);
    fs::copy_file(samples / "styles" / "Footnote.qzs", styles / "Footnote.qzs",
                  fs::copy_options::overwrite_existing);
    qz::GetItemMetaDataManager();
  }

  void FormatByClassic(const word::TRef<word::IWordDocument>& doc, const WideString& style) {
    // A new manager for each call carries over no model from an earlier formatting, so a repeated
    // one has to work from what the document holds.
    qz::addin::TQZDocManager manager(ClassicInfo, {ClassicSettings, UI});
    qz::addin::TQZDoc& model = manager.GetItems(doc);
    model.NewSession();
    model.LoadStyle(style, false);
    model.OleFormat();
    manager.Clear();
  }
  void FormatByWeb(const word::TRef<word::IWordDocument>& doc, const WideString& style) {
    // The factory hands the web host the fixture's own Word application, so it works on the
    // document the classic add-in formatted.
    qzw::wa::addin::TQZApplication app(&Dialogs, [this](qzw::wa::oleaddin::IQZOleEnvironment* env) {
      return std::make_unique<qzw::wa::oleaddin::TWinWordApplication>(env, App, WebPolicy);
    });
    qzw::wa::addin::TQZDocument* model = app.GetItems(doc);
    // Kept in a variable so that the returned session object lasts until the function ends, past
    // the formatting.
    auto session = model->NewSession();
    model->LoadStyle(style, false);
    model->OleFormat();
  }

  qz::test::TScratchFolders Folders;
  qz::TQZConfigAddinUser ClassicSettings;
  qz::hosts::TScriptedUserInterface UI;
  TNoDialogs Dialogs;
};

// A document in a footnote style formatted by one add-in and then by the other keeps its form:
// each footnote's mark is the formatter's number, hidden before the visible citation text, and
// the note's text begins with that number.
TEST_F(FormattedRoundTrip, AFootnoteStyleKeepsItsFormFromOneAddinToTheOther) {
  auto doc = App->Documents()->Add();
  const WideString id1 = u"{00000011-0000-4000-8000-000000000000}";
  const WideString id2 = u"{00000012-0000-4000-8000-000000000000}";
  // Each field in the text has only its code and result; the data lies in a document variable
  // named QZ.Ref plus the ID, whose value repeats the field code before the XML.
  word::BuildWordDocument(
      *doc, u"Text {F| ADDIN QZ.Ref." + id1 + u"|(1)} more {F| ADDIN QZ.Ref." + id2 +
                u"|(2)} end.¶{V:QZ.Ref" + id1 + u"| ADDIN QZ.Ref." + id1 + kCitationData +
                u"}{V:QZ.Ref" + id2 + u"| ADDIN QZ.Ref." + id2 + kCommentData + u"}");
  // The second citation holds the comment's reference as a citation of its own.
  doc->Variables()->Item(u"QZ.Ref" + id2)->SetValue(
      u" ADDIN QZ.Ref." + id2 + u"<Citation><Group>" +
      WideString(kCommentData).substr(9, WideString(kCommentData).size() - 19) +
      u"</Group></Citation>");
  // Turns the citations in the text into footnotes and sets the form that the two later
  // formattings are held to.
  FormatByClassic(doc, u"Footnote");
  const WideString classic = word::DescribeWordDocument(*doc);
  // These two searches keep the comparisons below from passing on a document left unformatted. The
  // first note has its prefix after the number; the second citation has none.
  EXPECT_NE(classic.find(u"{A:super,v|{N:1||{A:fs=20,cf=000000|1 see }"), WideString::npos)
      << U8(classic);
  EXPECT_NE(classic.find(u"{A:super,v|{N:2||{A:fs=20,cf=000000|2 }"), WideString::npos)
      << U8(classic);
  FormatByWeb(doc, u"Footnote");
  EXPECT_EQ(U8(word::DescribeWordDocument(*doc)), U8(classic));
  // Going back to the classic add-in shows that the web host also left nothing behind that changes
  // the next formatting.
  FormatByClassic(doc, u"Footnote");
  EXPECT_EQ(U8(word::DescribeWordDocument(*doc)), U8(classic));
}

}  // namespace
