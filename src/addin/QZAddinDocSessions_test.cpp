// The add-in object on the real document sessions: citations inserted and formatted through the
// ribbon, the reference picker of the locate commands, and the Edit Citation dialog's OK and
// cancel.
#include "addin/QZAddinDocSessions.h"

#include <gtest/gtest.h>

#include "addin/AddinTestEnv_test.h"
#include "addin/doc/QZAddinCitations.h"
#include "addin/ui/QZAddinFrmEditField.h"
#include "addin/ui/QZAddinPopupFrmBase.h"
#include "testsupport/TestSupport.h"

namespace qz::addin {
namespace {

using namespace qz::addin::test;

class DocSessionTest : public testing::Test, public AddinFixture {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", Model.ConfigFile("UnicodeMap.dat"));
    const fs::path styles = Model.ConfigDir().parent_path() / "Styles";
    fs::create_directories(styles);
    for (const char* name : {"Author-Date.qzs", "Numbered.qzs"}) {
      fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / name, styles / name);
    }
    MainApp->LoadDatabase(u"db1", AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml");
    MainApp->Library().Open(u"db1");
    MainApp->Start();
    Module.SetParts({});  // the word processor's documents
    Connect();
    Doc = NewDoc(u"Text ¶");
    App->Selection()->SetRange(5, 5);
  }
  void Insert(std::vector<int32_t> ids) {
    MainApp->Library().SelectedReferenceIDs = std::move(ids);
    Ribbon.Click(u"QZ2InsertCitation");
  }
  // The document's text with field results, as a reader sees it.
  WideString Visible() {
    WideString out;
    bool code = false;
    for (char16_t c : Doc->Content()->Text()) {
      if (c == u'\x13') code = true;
      else if (c == u'\x14' || c == u'\x15') code = false;
      else if (!code) out += c;
    }
    return out;
  }
  // The cursor into the first citation's result.
  void IntoFirstCitation() {
    auto field = Doc->Fields()->Item(1);
    const int32_t at = field->Result()->Start() + 1;
    App->Selection()->SetRange(at, at);
  }

  TRef<IWordDocument> Doc;
};

TEST_F(DocSessionTest, CitationsAreInsertedAndFormatted) {
  Insert({101});
  const WideString text = Visible();
  EXPECT_NE(text.find(u"(Smith & van der Berg, 2019)"), WideString::npos) << WideToAscii(text);
  EXPECT_NE(text.find(u"References:"), WideString::npos);
  EXPECT_TRUE(Balloons().empty());
  // The command reported progress; its window closed at the command's end.
  EXPECT_FALSE(Addin->ProgressShown());
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress close"), 1);
  // One window for the command, titled by its message line and brought to the front at the
  // centre of the screen.
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress open "), 1);
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress message Bibrix"), 1);
  const auto placed = std::find_if(Host.UI.Log.begin(), Host.UI.Log.end(), [](const auto& line) {
    return line.rfind(u"Place ", 0) == 0 && line.find(u"at 790,483,1130,596 topmost shown") !=
                                                WideString::npos;
  });
  EXPECT_NE(placed, Host.UI.Log.end());
}

TEST_F(DocSessionTest, LocatingACitationOfTwoReferencesAsksThePicker) {
  Insert({101, 102});
  IntoFirstCitation();
  // The user clicks the second reference's row of the picker.
  Host.UI.DialogScript.push_back({u"TAddinPopupFrmBase",
                                  [](IDialogViewModel& m) {
                                    auto& pick = static_cast<TAddinPopupFrmBase&>(m);
                                    EXPECT_EQ(pick.Refs().Count(), 2);
                                    EXPECT_TRUE(m.SelectRow(u"lstRef", 1, false));
                                  },
                                  mrNone});
  Ribbon.Click(u"QZ2LocateBib");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  // The bibliography entry of the chosen reference holds the selection.
  auto bookmark = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
  EXPECT_EQ(App->Selection()->Start(), bookmark->Start());
  EXPECT_TRUE(Balloons().empty());
}

TEST_F(DocSessionTest, EditingACitationAwayDeletesItAndTheBibliography) {
  Insert({101});
  IntoFirstCitation();
  Host.UI.DialogScript.push_back({u"TAddinFrmEditField", [](IDialogViewModel&) {}, mrCancel});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_EQ(Doc->Fields()->Count(), 2);  // cancelled: citation and bibliography stay
  IntoFirstCitation();
  // The user deletes the citation's only reference and confirms.
  Host.UI.DialogScript.push_back({u"TAddinFrmEditField",
                                  [](IDialogViewModel& m) {
                                    auto& edit = static_cast<TAddinFrmEditField&>(m);
                                    EXPECT_EQ(edit.Page(), ecpReferences);
                                    EXPECT_TRUE(m.SelectRow(u"lstReferences", 0, false));
                                    EXPECT_TRUE(m.Press(u"btnDelete"));
                                    EXPECT_EQ(edit.References().Count(), 0);
                                  },
                                  mrOk});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_EQ(Doc->Fields()->Count(), 0);
  EXPECT_EQ(Visible(), u"Text \r");
}

// The word processor answers a paragraph inside a field's result with that field, so the field
// under the cursor is the bibliography on any of its entries, not only on its first paragraph.
TEST_F(DocSessionTest, TheCursorOnABibliographyEntryIsInTheBibliography) {
  Insert({101, 102});
  auto entry = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
  auto intoEntry = [&] {
    const int32_t at = entry->Start() + 3;
    App->Selection()->SetRange(at, at);
  };
  auto bibliography = Doc->Fields()->Item(Doc->Fields()->Count())->Result();
  ASSERT_NE(bibliography->Text().find(u"References:"), WideString::npos);
  intoEntry();
  auto paragraph = App->Selection()->Range();
  paragraph->Expand(wdParagraph);
  ASSERT_GT(paragraph->Start(), bibliography->Start());  // an entry after the first paragraph

  // Format comes back onto the entry, not to the bibliography's start.
  Host.UI.DialogScript.push_back({u"TAddinFrmFormat", [](IDialogViewModel&) {}, mrOk});
  Ribbon.Click(u"QZ2FormatBibliography");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  entry = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
  EXPECT_EQ(App->Selection()->Start(), entry->Start());

  // A citation is not written into the bibliography.
  const WideString before = Visible();
  intoEntry();
  Insert({101});
  EXPECT_EQ(Balloons(),
            (std::vector<WideString>{u"Please move the insert point out of any other field."}));
  EXPECT_EQ(Visible(), before);
  EXPECT_EQ(Doc->Fields()->Count(), 2);
}

}  // namespace
}  // namespace qz::addin
