// Documents pass between the two add-ins: what the classic add-in writes into a document (its
// citation, comment and bibliography fields, their stored data, the document's state
// variables) the web host reads alike after the document went through its file, and the
// reverse.
#include <gtest/gtest.h>

#include "addin/word/WDOleAddinClasses.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "testsupport/TestSupport.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Doc.h"

namespace {

using qz::WideString;
namespace word = qz::hosts::word;

constexpr const char16_t* kCitationData =
    u"<Citation><Group><Prefix>see </Prefix><References><Item><ID>1</ID>"
    u"<UID>{00000001-0000-4000-8000-000000000000}</UID><Title>Title 1</Title>"
    u"<Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>Berg, Jan</Author>"
    u"<Year>2001</Year><Details/><Extra/></Item></References></Group></Citation>";
constexpr const char16_t* kCommentData =
    u"<Comment><References><Item><ID>2</ID><UID>{00000002-0000-4000-8000-000000000000}</UID>"
    u"<Title>Title 2</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag>"
    u"<Author>Lee, Kim</Author><Year>2002</Year><Details/><Extra/></Item></References></Comment>";

// What either add-in sees of a document: its add-in fields by kind with ID, data and result,
// and its state.
struct TSeen {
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

class TNoOleEnvironment : public qzw::wa::oleaddin::IQZOleEnvironment {
 public:
  qz::IProgress* GetProgress() override { return nullptr; }
  WideString RequireCrossDocumentFieldData(const qzw::wa::oleaddin::TQZOleFieldDataProvider&,
                                           const WideString&) override {
    return {};
  }
};

class AddinRoundTrip : public testing::Test {
 protected:
  AddinRoundTrip() {
    App = word::CreateWordApplication({.Clipboard = Services.Clipboard});
  }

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
    const WideString file = qz::UTF8ToWide((Dir.Path() / name).string());
    doc->SaveAs(file);
    doc->Close(word::wdDoNotSaveChanges);
    return App->Documents()->Open(file);
  }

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
    auto classic = Classic(doc);
    classic->SetStyleName(u"APA");
    classic->Touch();
    classic->RefFields().NewCitationField()->SetData(kCitationData);
    classic->CommentFields().NewCitationField()->SetData(kCommentData);
    classic->RefFields().NewBibField();
  }
  auto reopened = Reopen(doc, "classic.rtf");
  const TSeen classic = SeenByClassic(reopened);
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
  EXPECT_EQ(U8(reopened->Variables()->Item(u"qz_docsoft")->Value()), "MSWord");
}

}  // namespace
