// The web host's dialogs as view-models driven by the scripted dialog service: the format and
// preference dialogs on the user settings, the citation editors on a citation of a stand-in
// document, and the reference picker.
#include "webhost/ui/QZW.WA.UI.h"

#include <filesystem>
#include <fstream>

#include "hosts/UserInterface.h"
#include "webhost/main/WebAddinFixture_test.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"
#include "webhost/ui/QZW.WA.UI.EditCitationForm.h"
#include "webhost/ui/QZW.WA.UI.FormatForm.h"
#include "webhost/ui/QZW.WA.UI.PreferenceForm.h"

namespace qzw::wa::ui {
namespace {

using namespace test;
using ::qz::hosts::IDialogViewModel;
using ::qz::hosts::TScriptedUserInterface;
using addin::test::CitationField;
using addin::test::Group;
using addin::test::UID;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WebDialogs : public WebAddinFixture {
 protected:
  WebDialogs() {
    WriteSystemStyle(u"Author-Date");
    WriteSystemStyle(u"Nature");
    auto& settings = ::qz::AddinUserConfig();
    settings.RecentStyles() = {u"Author-Date", u"Nature"};
    settings.SetStyleName(u"Author-Date");
    pub::SaveAddinUserConfig();
  }
  // The first reference citation of a document with that citation data.
  addin::TCitation& Citation(const WideString& data) {
    auto word = NewWordDoc(u"A " + CitationField(UID(901), data) + u"¶");
    Doc = Addin->QZApp().GetItems(word);
    Doc->Enumerate(true);
    return *Doc->RefSys().CitationMgr().Items(0);
  }
  static std::vector<WideString> RefsOf(addin::TCitation& citation) {
    std::vector<WideString> groups;
    for (TFmtRefGroup* group : citation.Groups()) {
      WideString text;
      for (int32_t i = 0; i < group->References().Count(); ++i) {
        text += (i ? u"," : u"") + ::qz::IntToStr(group->References().Items(i)->ID());
      }
      groups.push_back(text);
    }
    return groups;
  }
  template <class TForm>
  static void Step(TScriptedUserInterface& ui, std::function<void(TForm&)> edit,
                   ::qz::hosts::TModalResult result,
                   ::qz::hosts::TDialogCloseWay way = ::qz::hosts::dcwButton) {
    ui.DialogScript.push_back(
        {{}, [edit](IDialogViewModel& model) { edit(dynamic_cast<TForm&>(model)); }, result, way});
  }

  TScriptedUserInterface UI;
  addin::TQZDocument* Doc = nullptr;
  using Groups = std::vector<WideString>;
};

TEST(WebDialogColours, RedAndBlueTradePlaces) {
  const struct {
    int32_t Stored;
    int32_t Shown;
  } cases[] = {{0x00112233, 0x00332211}, {0x000000FF, 0x00FF0000}, {-16777208, -16252928},
               {0x7F00FF00, 0x7F00FF00}};
  for (const auto& c : cases) {
    EXPECT_EQ(SwapRedBlue(c.Stored), c.Shown);
    EXPECT_EQ(SwapRedBlue(c.Shown), c.Stored);
  }
}

TEST_F(WebDialogs, FormatOkSavesTheSettingsAndCancelLeavesTheFile) {
  ::qz::AddinUserConfig().SetTemplateColor(0x00112233);
  const std::filesystem::path file = Model.ConfigFile("WordAddinConfig.dat");
  const struct {
    WideString Number;
    int32_t Saved;
  } numbers[] = {{u"", 1}, {u"abc", 1}, {u"0", 0}, {u"7", 7}};
  for (const auto& n : numbers) {
    Step<TfrmFormat>(UI, [&](TfrmFormat& form) {
      EXPECT_EQ(form.PrimaryColor, 0x00332211);
      EXPECT_EQ(form.StyleRow, 0);
      EXPECT_TRUE(form.OkEnabled());
      form.StartingNumber = n.Number;
      form.SelectStyle(1);
    }, ::qz::hosts::mrOk);
    TfrmFormat form(*Addin->Host);
    ::qz::AddinUserConfig().SetIncTextFrames(false);
    ASSERT_TRUE(form.ShowForm(UI, nullptr));
    EXPECT_EQ(::qz::AddinUserConfig().StartingNumber(), n.Saved);
    EXPECT_TRUE(::qz::AddinUserConfig().IncTextFrames());
    EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"Nature");
    EXPECT_EQ(::qz::AddinUserConfig().TemplateColor(), 0x00112233);
    ::qz::AddinUserConfig().SetStyleName(u"Author-Date");
    ::qz::AddinUserConfig().RecentStyles() = {u"Author-Date", u"Nature"};
  }

  // Cancel after Browse: the adapter moved, the settings file did not.
  pub::SaveAddinUserConfig();
  const std::string before = ReadFile(file);
  Addin->Host->StyleToSelect = u"Nature";
  Step<TfrmFormat>(UI, [](TfrmFormat& form) {
    form.Browse();
    EXPECT_EQ(form.StyleRow, 0);
    EXPECT_EQ(form.StyleTitles.Count(), 2);
  }, ::qz::hosts::mrCancel);
  TfrmFormat cancelled(*Addin->Host);
  EXPECT_FALSE(cancelled.ShowForm(UI, nullptr));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(pub::RecentStyleAdapter().Current(), u"Nature");

  // A style whose file went cannot be taken.
  ::qz::AddinUserConfig().RecentStyles() = {u"Gone", u"Nature"};
  ::qz::AddinUserConfig().SetStyleName(u"Nature");
  Step<TfrmFormat>(UI, [](TfrmFormat& form) { EXPECT_TRUE(form.OkEnabled()); }, ::qz::hosts::mrOk);
  TfrmFormat format(*Addin->Host);
  EXPECT_TRUE(format.ShowForm(UI, nullptr));
}

TEST_F(WebDialogs, PreferenceShowsThePendingRestartAndSavesOnOk) {
  ::qz::AddinUserConfig().SetLiveFormat(false);
  Step<TfrmPreference>(UI, [](TfrmPreference& form) {
    EXPECT_FALSE(form.RestartPending);
    EXPECT_EQ(form.AutoStartCaption, u"&Open Bibrix when running ");
    form.LiveFormat = true;
  }, ::qz::hosts::mrOk);
  TfrmPreference first;
  ASSERT_TRUE(first.ShowForm(UI, nullptr));
  EXPECT_TRUE(::qz::AddinUserConfig().LiveFormat());
  Step<TfrmPreference>(UI, [](TfrmPreference& form) {
    EXPECT_TRUE(form.RestartPending);
    EXPECT_EQ(form.RestartText, u"* You have set this property and a restart is required.");
    form.LiveFormat = false;
  }, ::qz::hosts::mrCancel);
  TfrmPreference second;
  EXPECT_FALSE(second.ShowForm(UI, nullptr));
  EXPECT_TRUE(::qz::AddinUserConfig().LiveFormat());
}

TEST_F(WebDialogs, ThreeReferencesInOneGroupOpenThreeGroups) {
  addin::TCitation& citation = Citation(u"<Citation>" + Group({1, 2, 3}) + u"</Citation>");
  Step<TfrmEditGroup>(UI, [](TfrmEditGroup& form) {
    ASSERT_EQ(form.RowCount(), 6);
    EXPECT_EQ(form.RowText(0), u"Group|  1||");
    EXPECT_EQ(form.RowText(1), u"|2001|Author1|Title 1");
    EXPECT_EQ(form.RowText(4), u"Group|  2||");
    EXPECT_EQ(form.RowText(5), u"Group|  3||");
  }, ::qz::hosts::mrOk);
  TfrmEditGroup form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3", u"", u""}));
  // The executor hands the new groups to the group manager, which drops the empty ones.
  Doc->RefSys().GroupMgr().AddNewGroups(citation.Groups());
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3"}));

  // Cancelled, the groups the dialog made leave the citation again.
  TfrmEditGroup cancelled(*Addin->Host, citation, false);
  EXPECT_FALSE(cancelled.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3"}));
}

TEST_F(WebDialogs, MovingTheFirstReferenceOfGroupTwoUpPutsItAtTheEndOfGroupOne) {
  addin::TCitation& citation =
      Citation(u"<Citation>" + Group({1}) + Group({2, 3}) + u"</Citation>");
  Step<TfrmEditGroup>(UI, [](TfrmEditGroup& form) {
    form.SelectRow(0);
    EXPECT_FALSE(form.MoveUp());  // a group row does not move
    form.SelectRow(3);
    ASSERT_TRUE(form.MoveUp());
    EXPECT_TRUE(form.OrderHintShown());
    form.SelectRow(1);
    EXPECT_FALSE(form.MoveUp());  // not above the first group
  }, ::qz::hosts::mrOk);
  TfrmEditGroup form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3", u""}));
  Doc->RefSys().GroupMgr().AddNewGroups(citation.Groups());  // as the executor does on OK
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3"}));
  // The ordering hint came once.
  EXPECT_EQ(Services.MessageBoxes.Calls.size(), 1u);
}

TEST_F(WebDialogs, TheCloseBoxAfterChangesAsksSaveChanges) {
  for (const int answer : {::platform::IDYES, ::platform::IDNO}) {
    SCOPED_TRACE(answer);
    addin::TCitation& citation =
        Citation(u"<Citation>" + Group({1}) + Group({2}) + Group({3}) + u"</Citation>");
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers = {::platform::IDOK, answer};
    Step<TfrmEditReference>(UI, [](TfrmEditReference& form) {
      form.SelectRow(0);
      form.SetCustomInfo({true, false, u"12", u"see ", u""});
      ASSERT_TRUE(form.MoveDown());
    }, ::qz::hosts::mrNone, ::qz::hosts::dcwCloseBox);
    TfrmEditReference form(*Addin->Host, citation, false);
    EXPECT_EQ(form.ShowCitationForm(UI), answer == ::platform::IDYES);
    ASSERT_EQ(Services.MessageBoxes.Calls.size(), 2u);
    EXPECT_EQ(Services.MessageBoxes.Calls[1].Text, u"Save changes?");
    EXPECT_EQ(Services.MessageBoxes.Calls[1].Flags & 0xF00u, ::platform::MB_DEFBUTTON1);
    const Groups expected =
        answer == ::platform::IDYES ? Groups{u"2", u"1", u"3"} : Groups{u"1", u"2", u"3"};
    EXPECT_EQ(RefsOf(citation), expected);
    // The display options typed are in the reference either way.
    EXPECT_TRUE(citation.Groups().FindReference(::qz::WideStringToGUID(UID(1)))->CitOmitAuthors());
  }
}

TEST_F(WebDialogs, DeletingOneOfThreeReferencesLeavesTheThirdGroupEmpty) {
  addin::TCitation& citation =
      Citation(u"<Citation>" + Group({1}) + Group({2}) + Group({3}) + u"</Citation>");
  Step<TfrmEditReference>(UI, [](TfrmEditReference& form) {
    form.SelectRow(0);
    form.Delete();
    EXPECT_EQ(form.RowCount(), 2);
  }, ::qz::hosts::mrOk);
  TfrmEditReference form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"2", u"3", u""}));
}

TEST_F(WebDialogs, ThePickerAnswersTheSelectedReference) {
  addin::TCitation& citation = Citation(u"<Citation>" + Group({1}) + Group({2, 3}) + u"</Citation>");
  ::qz::TGUID uid;
  Step<TfrmSelectReference>(UI, [](TfrmSelectReference& form) {
    ASSERT_EQ(form.Rows.size(), 3u);
    form.SelectedRow = 2;
  }, ::qz::hosts::mrOk);
  ASSERT_TRUE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));
  EXPECT_EQ(::qz::GUIDToWideString(uid), UID(3));
  const ::qz::TGUID before = uid;
  EXPECT_FALSE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));  // cancelled
  EXPECT_EQ(uid, before);
}

}  // namespace
}  // namespace qzw::wa::ui
