// The web host's dialogs as view-models driven by the scripted dialog service: the format and
// preference dialogs on the user settings, the citation editors on a citation of a stand-in
// document, and the reference picker; first through their view-models, then as a host drives
// them: through the controls they publish, by control id.
#include "webhost/ui/QZW.WA.UI.h"

#include <filesystem>
#include <fstream>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/UserInterface.h"
#include "webhost/addin/QZW.WA.Addin.RefCitation.h"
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

// Binary mode keeps the bytes as they are on disk, so two readings can be compared exactly. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The control of that id as the dialog publishes it now.
::qz::hosts::TDialogControl ControlOf(IDialogViewModel& model, ::qz::WideStringView id) {
  for (const auto& control : model.Controls()) {
    if (control.Id == id) return control;
  }
  // This failure does not stop the test: a wrong id is reported and the caller goes on with a
  // default-made control.
  ADD_FAILURE() << "no control " << ::qz::WideToUTF8(id);
  return {};
}

// The rows of a list control as shown: the cells joined by "|", "*" before the selected row.
std::vector<WideString> ListRows(IDialogViewModel& model, ::qz::WideStringView id) {
  const ::qz::hosts::TDialogControl list = ControlOf(model, id);
  std::vector<WideString> rows;
  // A control without a list gives no rows, so the caller's comparison fails instead of a null
  // pointer being followed.
  if (!list.List) return rows;
  for (int row = 0; row < list.List->RowCount(); ++row) {
    WideString text = list.List->RowSelected(row) ? u"*" : u"";
    for (int column = 0; column < list.List->ColumnCount(); ++column) {
      // The bar stands before each column but the first, and empty cells keep theirs: the cells
      // "Group", "  1" and two empty ones become "Group|  1||", while an empty first cell gives a
      // row that starts with a bar.
      text += (column ? u"|" : u"") + list.List->CellText(row, column);
    }
    rows.push_back(text);
  }
  return rows;
}

// Starts each test with two styles that have files, Author-Date being current and first in the
// recent list, Nature second. A test queues steps with Step or Act and then shows a dialog, which
// plays them in order. Step works on the form class, Act on the published controls. A dialog shown
// with no step left counts as cancelled.
class WebDialogs : public WebAddinFixture {
 protected:
  WebDialogs() {
    WriteSystemStyle(u"Author-Date");
    WriteSystemStyle(u"Nature");
    auto& settings = ::qz::AddinUserConfig();
    settings.RecentStyles() = {u"Author-Date", u"Nature"};
    settings.SetStyleName(u"Author-Date");
    // Puts the starting state on disk, so that the cancel tests can tell a change in memory from
    // one in the file.
    pub::SaveAddinUserConfig();
  }
  // The first reference citation of a document with that citation data.
  addin::TCitation& Citation(const WideString& data) {
    // A second call, as in the loops below, makes another document and points Doc at it, so a test
    // should go on with the citation returned last.
    auto word = NewWordDoc(u"A " + CitationField(UID(901), data) + u"¶");
    Doc = Addin->QZApp().GetItems(word);
    // The document has to be enumerated before its first citation is asked for.
    Doc->Enumerate(true);
    return *Doc->RefSys().CitationMgr().Items(0);
  }
  // One string per group with the reference IDs joined by commas. An empty group gives an empty
  // string, so the number of strings is also the number of groups.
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
  // The cast to a reference throws std::bad_cast when the dialog shown is not a TForm, so a step
  // cannot quietly run on the wrong dialog. The edit runs later, inside ShowForm, so whatever it
  // captures by reference must live until then.
  template <class TForm>
  static void Step(TScriptedUserInterface& ui, std::function<void(TForm&)> edit,
                   ::qz::hosts::TModalResult result,
                   ::qz::hosts::TDialogCloseWay way = ::qz::hosts::dcwButton) {
    ui.DialogScript.push_back(
        {{}, [edit](IDialogViewModel& model) { edit(dynamic_cast<TForm&>(model)); }, result, way});
  }

  // A dialog step of any kind that acts through the controls only.
  void Act(WideString kind, std::function<void(IDialogViewModel&)> edit,
           ::qz::hosts::TModalResult result,
           ::qz::hosts::TDialogCloseWay way = ::qz::hosts::dcwButton) {
    UI.DialogScript.push_back({std::move(kind), std::move(edit), result, way});
  }

  // Besides the queued steps it holds the answers for the colour dialog and a log of what was
  // shown and how it ended.
  TScriptedUserInterface UI;
  // Borrowed from the add-in's application object, and null until Citation has been called.
  addin::TQZDocument* Doc = nullptr;
  using Groups = std::vector<WideString>;
  using Rows = std::vector<WideString>;
};

// Swapping twice gives the first value back, which is why loading and saving can share one
// function. The negative case is 0xFF000008: its low byte 08 moves up to give 0xFF080000, which is
// -16252928, with the top byte kept. 0x7F00FF00 has zero in both swapped bytes and stays as it is.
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
  // Text that is empty or no number is saved as 1, while a typed 0 is kept as 0 and not taken for
  // a missing number.
  const struct {
    WideString Number;
    int32_t Saved;
  } numbers[] = {{u"", 1}, {u"abc", 1}, {u"0", 0}, {u"7", 7}};
  for (const auto& n : numbers) {
    // The lambda holds n by reference; that works because ShowForm plays the step within the same
    // pass of the loop.
    Step<TfrmFormat>(UI, [&](TfrmFormat& form) {
      EXPECT_EQ(form.PrimaryColor, 0x00332211);
      EXPECT_EQ(form.StyleRow, 0);
      EXPECT_TRUE(form.OkEnabled());
      form.StartingNumber = n.Number;
      // Row 1 is Nature only while the list has the fixture's order, so the pass ends by restoring
      // both the style and the list.
      form.SelectStyle(1);
    }, ::qz::hosts::mrOk);
    TfrmFormat form(*Addin->Host);
    ::qz::AddinUserConfig().SetIncTextFrames(false);
    ASSERT_TRUE(form.ShowForm(UI, nullptr));
    EXPECT_EQ(::qz::AddinUserConfig().StartingNumber(), n.Saved);
    // The flag was set to false just before the dialog was shown, so true can only come from the
    // OK.
    EXPECT_TRUE(::qz::AddinUserConfig().IncTextFrames());
    EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"Nature");
    // The dialog showed 0x00332211; saving swaps it back, so an untouched colour does not drift
    // from one OK to the next.
    EXPECT_EQ(::qz::AddinUserConfig().TemplateColor(), 0x00112233);
    ::qz::AddinUserConfig().SetStyleName(u"Author-Date");
    ::qz::AddinUserConfig().RecentStyles() = {u"Author-Date", u"Nature"};
  }

  // Cancel after Browse: the adapter moved, the settings file did not.
  pub::SaveAddinUserConfig();
  // Read after the save above, so the comparison is with the settings as the loop left them and
  // not with the fixture's first file.
  const std::string before = ReadFile(file);
  // The name the test's host answers when Browse asks for a style.
  Addin->Host->StyleToSelect = u"Nature";
  Step<TfrmFormat>(UI, [](TfrmFormat& form) {
    form.Browse();
    // Nature moves from the second place to the top instead of being added again: it is row 0 and
    // the list still has two entries.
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
  // The current style is Nature, whose file the fixture wrote. The entry ahead of it in the list
  // does not keep OK from being taken.
  Step<TfrmFormat>(UI, [](TfrmFormat& form) { EXPECT_TRUE(form.OkEnabled()); }, ::qz::hosts::mrOk);
  TfrmFormat format(*Addin->Host);
  EXPECT_TRUE(format.ShowForm(UI, nullptr));
}

// Two dialogs in a row: the first turns instant formatting on and saves it, the second finds that
// change pending and is cancelled, so its switch back must not reach the settings.
TEST_F(WebDialogs, PreferenceShowsThePendingRestartAndSavesOnOk) {
  ::qz::AddinUserConfig().SetLiveFormat(false);
  Step<TfrmPreference>(UI, [](TfrmPreference& form) {
    EXPECT_FALSE(form.RestartPending);
    // The dialog is shown without a document, so the editor's name is empty and the caption ends
    // in a blank.
    EXPECT_EQ(form.AutoStartCaption, u"&Open Bibrix when running ");
    form.LiveFormat = true;
  }, ::qz::hosts::mrOk);
  TfrmPreference first;
  ASSERT_TRUE(first.ShowForm(UI, nullptr));
  EXPECT_TRUE(::qz::AddinUserConfig().LiveFormat());
  Step<TfrmPreference>(UI, [](TfrmPreference& form) {
    // The setting already reads as true while the restart is still due: the value and its pending
    // flag are separate.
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
    // The dialog fills up with empty groups until there are as many groups as references. Here
    // that is group 1 with its three references, then groups 2 and 3, which makes 1 + 3 + 1 + 1 =
    // 6 rows.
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
  Doc->RefSys().GroupMgr().AddNewGroups(citation);
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3"}));

  // Cancelled, the groups the dialog made stay in the citation too; with instant formatting
  // the executor then puts the citation back as it was.
  addin::TCitationEditBackup backup(citation);
  // No step is queued for this dialog, which makes it end as cancelled.
  TfrmEditGroup cancelled(*Addin->Host, citation, false);
  EXPECT_FALSE(cancelled.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3", u"", u""}));
  backup.Restore();
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2,3"}));
}

TEST_F(WebDialogs, MovingTheFirstReferenceOfGroupTwoUpPutsItAtTheEndOfGroupOne) {
  addin::TCitation& citation =
      Citation(u"<Citation>" + Group({1}) + Group({2, 3}) + u"</Citation>");
  // The rows are group 1, reference 1, group 2, references 2 and 3, and the added group 3,
  // numbered from 0. Row 3 is therefore reference 2, the first one of group 2.
  Step<TfrmEditGroup>(UI, [](TfrmEditGroup& form) {
    form.SelectRow(0);
    EXPECT_FALSE(form.MoveUp());  // a group row does not move
    form.SelectRow(3);
    ASSERT_TRUE(form.MoveUp());
    // The move raises the ordering hint, and that is the one message box counted at the end of the
    // test.
    EXPECT_TRUE(form.OrderHintShown());
    // Row 1 is still reference 1, because the move put reference 2 behind it.
    form.SelectRow(1);
    EXPECT_FALSE(form.MoveUp());  // not above the first group
  }, ::qz::hosts::mrOk);
  TfrmEditGroup form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3", u""}));
  Doc->RefSys().GroupMgr().AddNewGroups(citation);  // as the executor does on OK
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3"}));
  // The ordering hint came once.
  EXPECT_EQ(Services.MessageBoxes.Calls.size(), 1u);
}

// Runs the same edit twice, with Yes and with No as the answer. The new order is held back until
// the dialog is accepted, whereas the display options are written into the reference as they are
// set.
TEST_F(WebDialogs, TheCloseBoxAfterChangesAsksSaveChanges) {
  for (const int answer : {::platform::IDYES, ::platform::IDNO}) {
    SCOPED_TRACE(answer);
    addin::TCitation& citation =
        Citation(u"<Citation>" + Group({1}) + Group({2}) + Group({3}) + u"</Citation>");
    Services.MessageBoxes.Calls.clear();
    // Answers are used in the order of asking: the first is for the ordering hint that MoveDown
    // raises, the second for the question on closing.
    Services.MessageBoxes.Answers = {::platform::IDOK, answer};
    Step<TfrmEditReference>(UI, [](TfrmEditReference& form) {
      form.SelectRow(0);
      form.SetCustomInfo({true, false, u"12", u"see ", u""});
      ASSERT_TRUE(form.MoveDown());
    }, ::qz::hosts::mrNone, ::qz::hosts::dcwCloseBox);
    TfrmEditReference form(*Addin->Host, citation, false);
    // Yes turns the close box into an OK, so the caller gets true, just as if the button had been
    // pressed.
    EXPECT_EQ(form.ShowCitationForm(UI), answer == ::platform::IDYES);
    ASSERT_EQ(Services.MessageBoxes.Calls.size(), 2u);
    EXPECT_EQ(Services.MessageBoxes.Calls[1].Text, u"Save changes?");
    // The mask 0xF00 picks out the bits that name the default button. MB_DEFBUTTON1 is zero there,
    // so the first button has to be the default.
    EXPECT_EQ(Services.MessageBoxes.Calls[1].Flags & 0xF00u, ::platform::MB_DEFBUTTON1);
    // Reference 1 was moved down one place: with Yes the groups hold 2, 1, 3, with No the order is
    // the old one.
    const Groups expected =
        answer == ::platform::IDYES ? Groups{u"2", u"1", u"3"} : Groups{u"1", u"2", u"3"};
    EXPECT_EQ(RefsOf(citation), expected);
    // The display options typed are in the reference either way.
    EXPECT_TRUE(citation.Groups().FindReference(::qz::WideStringToGUID(UID(1)))->CitOmitAuthors());
  }
}

// This editor's grid has no group rows, so row 0 is reference 1. The other references close up, 2
// into the first group and 3 into the second, and the group count stays at three.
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
    // The rows are the references of both groups in order, without group rows, so row 2 is
    // reference 3, the second one of the second group.
    ASSERT_EQ(form.Rows.size(), 3u);
    form.SelectedRow = 2;
  }, ::qz::hosts::mrOk);
  ASSERT_TRUE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));
  EXPECT_EQ(::qz::GUIDToWideString(uid), UID(3));
  const ::qz::TGUID before = uid;
  // No step is queued, so this dialog is cancelled and must leave the caller's uid as it was.
  EXPECT_FALSE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));  // cancelled
  EXPECT_EQ(uid, before);
}

// ----- through the controls, by id ------------------------------------------------------------

TEST_F(WebDialogs, EveryDialogPublishesItsControlsWithTheirTexts) {
  // The dialogs are built but not shown here, so the table describes what they publish before any
  // row has been selected.
  addin::TCitation& citation = Citation(u"<Citation>" + Group({1}) + Group({2}) + u"</Citation>");
  TfrmFormat format(*Addin->Host);
  TfrmPreference preference;
  // The last argument offers the secondary templates. It is true here and false for the group
  // editor, and the table expects the box visible in the one and hidden in the other.
  TfrmEditReference references(*Addin->Host, citation, true);
  TfrmEditGroup groups(*Addin->Host, citation, false);
  TfrmSelectReference picker;
  const struct {
    IDialogViewModel* Dialog;
    const char16_t* Id;
    ::qz::hosts::TDialogControlKind Kind;
    // An empty text means that the caption is not compared, as for the list, the edit without a
    // label of its own and the two hidden boxes.
    const char16_t* Caption;
    bool Visible;
  } cases[] = {
      {&format, u"lblRefStyle", ::qz::hosts::dckLabel, u"Select an output style", true},
      {&format, u"cbbStyles", ::qz::hosts::dckComboBox, u"", true},
      {&format, u"btnBrowse", ::qz::hosts::dckButton, u"Browse", true},
      {&format, u"chkGenReport", ::qz::hosts::dckCheckBox, u"Generate proofread report", true},
      {&format, u"chkUpdateFields", ::qz::hosts::dckCheckBox,
       u"Synchronize records from active Bibrix library", true},
      {&format, u"lblStartingNum", ::qz::hosts::dckLabel, u"Starting number:", true},
      {&format, u"edtStartingNum", ::qz::hosts::dckEdit, u"", true},
      {&format, u"lblPrimaryColor", ::qz::hosts::dckLabel, u"Primary Template Color", true},
      {&format, u"btnPrimaryColor", ::qz::hosts::dckColor, u"", true},
      {&format, u"lblSecondaryColor", ::qz::hosts::dckLabel, u"Secondary Template Color", true},
      {&format, u"btnSecondaryColor", ::qz::hosts::dckColor, u"", true},
      {&format, u"btnOk", ::qz::hosts::dckButton, u"Ok", true},
      {&format, u"btnCancel", ::qz::hosts::dckButton, u"Cancel", true},
      {&preference, u"tabOptions", ::qz::hosts::dckPage, u"Options", true},
      {&preference, u"chkLiveFormat", ::qz::hosts::dckCheckBox, u"&Enable instant formatting",
       true},
      {&preference, u"chkAutoStartQZ", ::qz::hosts::dckCheckBox, u"", false},
      {&preference, u"chkAutoCloseQZ", ::qz::hosts::dckCheckBox, u"", false},
      {&preference, u"tabAbout", ::qz::hosts::dckPage, u"About", true},
      {&preference, u"btnOk", ::qz::hosts::dckButton, u"Ok", true},
      {&references, u"grdReferences", ::qz::hosts::dckList, u"", true},
      {&references, u"btnEdit", ::qz::hosts::dckButton, u"&Edit", true},
      {&references, u"btnDelete", ::qz::hosts::dckButton, u"&Delete", true},
      {&references, u"btnUpdate", ::qz::hosts::dckButton, u"&Update", true},
      {&references, u"chkUseSecondTmpl", ::qz::hosts::dckCheckBox, u"Use secondary templates",
       true},
      {&references, u"grpSettings", ::qz::hosts::dckGroup, u"Formatted Settings", true},
      {&references, u"chkOmitAuthor", ::qz::hosts::dckCheckBox, u"Don't display &author name",
       true},
      {&references, u"chkOmitYear", ::qz::hosts::dckCheckBox, u"Don't display &year", true},
      {&references, u"edtPages", ::qz::hosts::dckEdit, u"Cited Pages:", true},
      {&references, u"edtPrefix", ::qz::hosts::dckEdit, u"Citation Prefix:", true},
      {&references, u"edtSuffix", ::qz::hosts::dckEdit, u"Citation Suffix:", true},
      {&groups, u"chkUseSecondTmpl", ::qz::hosts::dckCheckBox, u"Use secondary templates", false},
      {&groups, u"edtGrpPrefix", ::qz::hosts::dckEdit, u"Group Prefix:", false},
      {&groups, u"edtGrpSuffix", ::qz::hosts::dckEdit, u"Group Suffix:", false},
      {&picker, u"grdReferences", ::qz::hosts::dckList, u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::qz::WideToUTF8(c.Id));
    const ::qz::hosts::TDialogControl control = ControlOf(*c.Dialog, c.Id);
    EXPECT_EQ(control.Kind, c.Kind);
    if (*c.Caption) {
      EXPECT_EQ(control.Caption, c.Caption);
    }
    EXPECT_EQ(control.Visible, c.Visible);
  }
  // The grid's columns, and no buttons on the picker.
  const auto grid = ControlOf(references, u"grdReferences");
  // Fatal on purpose: the lines below follow the pointer.
  ASSERT_NE(grid.List, nullptr);
  EXPECT_EQ(grid.List->ColumnCount(), 4);
  // The first column has no title, hence the leading bar in the expected text.
  EXPECT_EQ(grid.List->ColumnText(0) + u"|" + grid.List->ColumnText(1) + u"|" +
                grid.List->ColumnText(2) + u"|" + grid.List->ColumnText(3),
            u"|Year|Author|Title");
  EXPECT_EQ(picker.Controls().size(), 1u);
}

TEST_F(WebDialogs, FormatThroughItsControlsSwapsTheColourBytesAndSetsTextFramesOnOk) {
  auto& settings = ::qz::AddinUserConfig();
  settings.SetTemplateColor(0x00112233);       // stored blue-green-red
  // As an unsigned value this is 0xFF000008, and the colour box shows it as "system 8" instead of
  // three colour bytes.
  settings.SetSecondTemplateColor(-16777208);  // the window-text system colour
  settings.SetGenerateReport(false);
  settings.SetSynchronizedFormat(false);
  const struct {
    const char16_t* Number;
    int32_t Saved;
  } numbers[] = {{u"", 1}, {u"x1", 1}, {u"0", 0}, {u"12", 12}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(::qz::WideToUTF8(n.Number));
    // The OK of the pass before has changed the flag and the colour, so both go back before the
    // next dialog loads them.
    settings.SetIncTextFrames(false);
    settings.SetTemplateColor(0x00112233);
    // One answer for one press of a colour button. It is in stored order, so 0x00445566 must
    // appear in the box as #665544.
    UI.ColorAnswers = {0x00445566};
    Act(
        u"TfrmFormat",
        [&](IDialogViewModel& form) {
          // The colour box shows red first: the stored bytes trade places.
          EXPECT_EQ(ControlOf(form, u"btnPrimaryColor").Value, u"#332211");
          EXPECT_EQ(ControlOf(form, u"btnSecondaryColor").Value, u"system 8");
          EXPECT_EQ(ControlOf(form, u"cbbStyles").ItemIndex, 0);
          EXPECT_TRUE(form.Press(u"btnPrimaryColor"));
          EXPECT_EQ(ControlOf(form, u"btnPrimaryColor").Value, u"#665544");
          EXPECT_TRUE(form.SetText(u"edtStartingNum", n.Number));
          EXPECT_TRUE(form.Toggle(u"chkGenReport"));
          EXPECT_TRUE(form.Toggle(u"chkUpdateFields"));
          EXPECT_TRUE(form.SelectRow(u"cbbStyles", 1));
          // The list has two styles, rows 0 and 1, so row 2 is refused and the selection stays on
          // Nature.
          EXPECT_FALSE(form.SelectRow(u"cbbStyles", 2));
          EXPECT_FALSE(form.Toggle(u"chkTextFrameStory"));  // not in this dialog
          // The button itself closes the dialog, so the step carries mrNone as its result.
          EXPECT_TRUE(form.Press(u"btnOk"));
        },
        ::qz::hosts::mrNone);
    TfrmFormat form(*Addin->Host);
    ASSERT_TRUE(form.ShowForm(UI, nullptr));
    EXPECT_EQ(UI.Log.back(), u"Dialog TfrmFormat -> ok");
    EXPECT_EQ(settings.StartingNumber(), n.Saved);
    EXPECT_TRUE(settings.IncTextFrames());
    EXPECT_TRUE(settings.GenerateReport());
    EXPECT_TRUE(settings.SynchronizedFormat());
    EXPECT_EQ(settings.StyleName(), u"Nature");
    // The colour chosen (the dialog's answer is in stored order) and the untouched system one.
    EXPECT_EQ(settings.TemplateColor(), 0x00445566);
    // The system colour has gone through the swap on loading and again on saving, and must come
    // out unchanged.
    EXPECT_EQ(settings.SecondTemplateColor(), -16777208);
    // Toggle flips whatever it finds, so a box left on would be turned off in the next pass. The
    // style and the list go back so that row 1 means Nature again.
    settings.SetGenerateReport(false);
    settings.SetSynchronizedFormat(false);
    settings.SetStyleName(u"Author-Date");
    settings.RecentStyles() = {u"Author-Date", u"Nature"};
  }
  // The first entry of the first pass. Both the colour offered and the colour chosen are logged in
  // red-green-blue order.
  EXPECT_EQ(UI.Log[0], u"Color #332211 -> #665544");
}

TEST_F(WebDialogs, FormatCancelAfterBrowseLeavesTheSettingsFile) {
  const std::filesystem::path file = Model.ConfigFile("WordAddinConfig.dat");
  const std::string before = ReadFile(file);
  Addin->Host->StyleToSelect = u"Nature";
  // The button, Escape and the close box must all end as a cancel. The recent list is not restored
  // between passes, so from the second one on Nature is already on top when it is browsed again.
  for (const auto way :
       {::qz::hosts::dcwButton, ::qz::hosts::dcwEscape, ::qz::hosts::dcwCloseBox}) {
    SCOPED_TRACE(static_cast<int>(way));
    Act(
        u"TfrmFormat",
        [&](IDialogViewModel& form) {
          EXPECT_TRUE(form.Press(u"btnBrowse"));
          EXPECT_EQ(ControlOf(form, u"cbbStyles").ItemIndex, 0);
          EXPECT_EQ(ControlOf(form, u"cbbStyles").Items.size(), 2u);
          EXPECT_TRUE(form.SetText(u"edtStartingNum", u"9"));
          // For Escape and the close box the closing comes from the step's last argument, so there
          // is nothing to press.
          if (way == ::qz::hosts::dcwButton) {
            EXPECT_TRUE(form.Press(u"btnCancel"));
          }
        },
        ::qz::hosts::mrNone, way);
    TfrmFormat form(*Addin->Host);
    EXPECT_FALSE(form.ShowForm(UI, nullptr));
    EXPECT_EQ(ReadFile(file), before);
    // The 9 typed above stays in the dialog's own state and never reaches the settings, not even
    // those in memory.
    EXPECT_EQ(::qz::AddinUserConfig().StartingNumber(), 1);
  }
}

TEST_F(WebDialogs, FormatRefusesOkWhileTheSelectedStyleIsGone) {
  const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
  // Two steps for one dialog. The first ends with an OK that validation refuses, which leaves the
  // dialog open, so the second step goes on with the same form.
  Act(
      u"TfrmFormat",
      [&](IDialogViewModel& form) {
        EXPECT_TRUE(ControlOf(form, u"btnOk").Enabled);
        // The second style's file goes while the dialog is open.
        std::filesystem::remove(::qz::WideToUTF8(styles.FileNameSys(u"Nature")));
        // The row is accepted even though its file is gone; choosing it checks the file again and
        // makes OK unavailable.
        EXPECT_TRUE(form.SelectRow(u"cbbStyles", 1));
        EXPECT_FALSE(ControlOf(form, u"btnOk").Enabled);
        // A press on a disabled button does nothing and answers false. The step's own mrOk then
        // tries to close the dialog past the button, and that is the attempt logged as invalid.
        EXPECT_FALSE(form.Press(u"btnOk"));
      },
      ::qz::hosts::mrOk);
  Act(
      {},
      [](IDialogViewModel& form) {
        // Going back to a style that still has its file makes OK available again, without
        // reopening the dialog.
        EXPECT_TRUE(form.SelectRow(u"cbbStyles", 0));
        EXPECT_TRUE(ControlOf(form, u"btnOk").Enabled);
      },
      ::qz::hosts::mrOk);
  TfrmFormat form(*Addin->Host);
  EXPECT_TRUE(form.ShowForm(UI, nullptr));
  // The first OK was not taken: the style is gone.
  EXPECT_EQ(UI.Log[0], u"Invalid TfrmFormat: The selected style does not exist.");
  // The style saved is the one from the second step; the refused OK left nothing behind.
  EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"Author-Date");
}

TEST_F(WebDialogs, PreferenceThroughItsControls) {
  ::qz::AddinUserConfig().SetLiveFormat(false);
  ::qz::AddinUserConfig().SetAutoStart(true);
  Act(
      u"TfrmPreference",
      [](IDialogViewModel& form) {
        EXPECT_FALSE(ControlOf(form, u"chkLiveFormat").Checked);
        EXPECT_TRUE(ControlOf(form, u"lblRestartLF").ColorRole.empty());
        EXPECT_FALSE(form.Toggle(u"chkAutoStartQZ"));  // hidden: not the user's
        EXPECT_TRUE(form.Toggle(u"chkLiveFormat"));
        EXPECT_TRUE(form.Press(u"btnOk"));
      },
      ::qz::hosts::mrNone);
  TfrmPreference first;
  ASSERT_TRUE(first.ShowForm(UI, nullptr));
  EXPECT_TRUE(::qz::AddinUserConfig().LiveFormat());
  // The hidden box cannot be switched, but its value is loaded and written back with the others,
  // so the true set before the dialog survives the OK.
  EXPECT_TRUE(::qz::AddinUserConfig().AutoStart());
  Act(
      u"TfrmPreference",
      [](IDialogViewModel& form) {
        const auto note = ControlOf(form, u"lblRestartLF");
        EXPECT_EQ(note.Caption, u"* You have set this property and a restart is required.");
        EXPECT_EQ(note.ColorRole, u"pending note");
        // Switches the setting off in the dialog; Escape drops the change, so the setting must
        // still be true below.
        EXPECT_TRUE(form.Toggle(u"chkLiveFormat"));
      },
      ::qz::hosts::mrNone, ::qz::hosts::dcwEscape);
  TfrmPreference second;
  EXPECT_FALSE(second.ShowForm(UI, nullptr));
  EXPECT_TRUE(::qz::AddinUserConfig().LiveFormat());
}

TEST_F(WebDialogs, GroupEditorThroughItsControlsOpensThreeGroupsAndMovesAcrossAGroupRow) {
  addin::TCitation& citation = Citation(u"<Citation>" + Group({1, 2, 3}) + u"</Citation>");
  Act(
      u"TfrmEditGroup",
      [](IDialogViewModel& form) {
        // None of the rows has a star: the dialog opens with nothing selected.
        EXPECT_EQ(ListRows(form, u"grdReferences"),
                  (Rows{u"Group|  1||", u"|2001|Author1|Title 1", u"|2002|Author2|Title 2",
                        u"|2003|Author3|Title 3", u"Group|  2||", u"Group|  3||"}));
        // What each row allows: Edit and the moves on reference rows only, never above group 1.
        const struct {
          // Edit also stands for Delete, as the two are available together. GroupSettings says
          // which edits show: those of the group on a group row, those of the reference otherwise.
          int Row;
          bool Edit, Up, Down, GroupSettings;
        } rows[] = {{0, false, false, false, true},
                    {1, true, false, true, false},
                    {2, true, true, true, false},
                    {4, false, false, false, true},
                    {5, false, false, false, true}};
        for (const auto& r : rows) {
          SCOPED_TRACE(r.Row);
          ASSERT_TRUE(form.SelectRow(u"grdReferences", r.Row));
          EXPECT_EQ(ControlOf(form, u"btnEdit").Enabled, r.Edit);
          EXPECT_EQ(ControlOf(form, u"btnDelete").Enabled, r.Edit);
          EXPECT_EQ(ControlOf(form, u"btnMoveUp").Enabled, r.Up);
          EXPECT_EQ(ControlOf(form, u"btnMoveDown").Enabled, r.Down);
          EXPECT_EQ(ControlOf(form, u"edtGrpPrefix").Visible, r.GroupSettings);
          EXPECT_EQ(ControlOf(form, u"edtPages").Visible, !r.GroupSettings);
          EXPECT_TRUE(ControlOf(form, u"grpSettings").Enabled);
        }
        // The loop above ended on row 5, the row of group 3.
        EXPECT_FALSE(form.Press(u"btnMoveUp"));  // on a group row
        // The group's prefix goes into the group at once.
        ASSERT_TRUE(form.SelectRow(u"grdReferences", 4));
        EXPECT_TRUE(form.SetText(u"edtGrpPrefix", u"see "));
        EXPECT_FALSE(form.SetText(u"edtPages", u"5"));  // hidden on a group row
        // The last reference of group 1 down, across the row of group 2: into group 2.
        ASSERT_TRUE(form.SelectRow(u"grdReferences", 3));
        EXPECT_TRUE(form.Press(u"btnMoveDown"));
        // The row of group 2 moves up to row 3 and the reference takes row 4 below it. The star
        // shows that the selection went along with the reference.
        EXPECT_EQ(ListRows(form, u"grdReferences")[3], u"Group|  2||");
        EXPECT_EQ(ListRows(form, u"grdReferences")[4], u"*|2003|Author3|Title 3");
        // The pages go to the reference that has just moved, and are looked up below as those of
        // the first reference in group 2.
        EXPECT_TRUE(form.SetText(u"edtPages", u"17"));
      },
      ::qz::hosts::mrOk);
  TfrmEditGroup form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3", u""}));
  // Row 4 was the row of group 2 when the prefix was typed, so it belongs to item 1, counted from
  // 0.
  EXPECT_EQ(citation.Groups().Items(1)->Prefix(), u"see ");
  EXPECT_EQ(citation.Groups().Items(1)->References().Items(0)->CitPages(), u"17");
  Doc->RefSys().GroupMgr().AddNewGroups(citation);  // as the executor does on OK
}

TEST_F(WebDialogs, GroupEditorMovesTheFirstReferenceOfGroupTwoUpThroughItsControls) {
  addin::TCitation& citation =
      Citation(u"<Citation>" + Group({1}) + Group({2, 3}) + u"</Citation>");
  Act(
      u"TfrmEditGroup",
      [](IDialogViewModel& form) {
        // Row 3 is reference 2, behind group 1, reference 1 and the row of group 2.
        ASSERT_TRUE(form.SelectRow(u"grdReferences", 3));
        EXPECT_TRUE(form.Press(u"btnMoveUp"));
        // The reference and the row of group 2 change places: reference 2 is now on row 2 as the
        // last of group 1, and reference 3 stays in group 2.
        EXPECT_EQ(ListRows(form, u"grdReferences"),
                  (Rows{u"Group|  1||", u"|2001|Author1|Title 1", u"*|2002|Author2|Title 2",
                        u"Group|  2||", u"|2003|Author3|Title 3", u"Group|  3||"}));
        EXPECT_TRUE(form.Press(u"btnOk"));
      },
      ::qz::hosts::mrNone);
  TfrmEditGroup form(*Addin->Host, citation, false);
  ASSERT_TRUE(form.ShowCitationForm(UI));
  // Drops the third group, which the dialog added and nothing was moved into.
  Doc->RefSys().GroupMgr().AddNewGroups(citation);
  EXPECT_EQ(RefsOf(citation), (Groups{u"1,2", u"3"}));
}

// The same edit is ended in four ways. The new order depends on how the dialog ends, while the
// options typed for the reference and the secondary-template choice are kept in all four.
TEST_F(WebDialogs, ReferenceEditorThroughItsControls) {
  const struct {
    const char16_t* Name;
    ::qz::hosts::TDialogCloseWay Way;
    int Answer;  // to "Save changes?"; 0: not asked
    bool Ok;
    Groups Saved;
  } cases[] = {
      {u"OK", ::qz::hosts::dcwButton, 0, true, {u"2", u"1", u"3"}},
      {u"close box, Yes", ::qz::hosts::dcwCloseBox, ::platform::IDYES, true, {u"2", u"1", u"3"}},
      {u"close box, No", ::qz::hosts::dcwCloseBox, ::platform::IDNO, false, {u"1", u"2", u"3"}},
      {u"Escape, Yes", ::qz::hosts::dcwEscape, ::platform::IDYES, true, {u"2", u"1", u"3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::qz::WideToUTF8(c.Name));
    addin::TCitation& citation =
        Citation(u"<Citation>" + Group({1}) + Group({2}) + Group({3}) + u"</Citation>");
    Services.MessageBoxes.Calls.clear();
    // The first answer is for the ordering hint raised by the move; a second one is added when the
    // way of closing leads to the question.
    Services.MessageBoxes.Answers = {::platform::IDOK};
    if (c.Answer) Services.MessageBoxes.Answers.push_back(c.Answer);
    Act(
        u"TfrmEditReference",
        [&](IDialogViewModel& form) {
          // Nothing selected: only the grid and the buttons of the form.
          EXPECT_FALSE(ControlOf(form, u"btnEdit").Enabled);
          EXPECT_FALSE(form.Toggle(u"chkOmitAuthor"));
          ASSERT_TRUE(form.SelectRow(u"grdReferences", 0));
          // The first reference has nothing above it to change places with. After the move down it
          // is the second one, and the button becomes available.
          EXPECT_FALSE(ControlOf(form, u"btnMoveUp").Enabled);
          EXPECT_TRUE(form.Toggle(u"chkOmitAuthor"));
          EXPECT_TRUE(form.SetText(u"edtPages", u"12"));
          EXPECT_TRUE(form.SetText(u"edtPrefix", u"see "));
          EXPECT_TRUE(ControlOf(form, u"chkOmitAuthor").Checked);
          EXPECT_TRUE(form.Press(u"btnMoveDown"));
          EXPECT_TRUE(ControlOf(form, u"btnMoveUp").Enabled);
          // Secondary templates are on: the box writes into the citation at once.
          EXPECT_TRUE(form.Toggle(u"chkUseSecondTmpl"));
          if (c.Way == ::qz::hosts::dcwButton) {
            EXPECT_TRUE(form.Press(u"btnOk"));
          }
        },
        ::qz::hosts::mrNone, c.Way);
    TfrmEditReference form(*Addin->Host, citation, true);
    EXPECT_EQ(form.ShowCitationForm(UI), c.Ok);
    // The ordering hint, then the question when the dialog was not closed by OK.
    ASSERT_EQ(Services.MessageBoxes.Calls.size(), c.Answer ? 2u : 1u);
    if (c.Answer) {
      EXPECT_EQ(Services.MessageBoxes.Calls[1].Text, u"Save changes?");
    }
    EXPECT_EQ(RefsOf(citation), c.Saved);
    // Looked up by its uid and not by position, because the order differs from case to case.
    const ::qz::TFmtReference* first =
        citation.Groups().FindReference(::qz::WideStringToGUID(UID(1)));
    EXPECT_TRUE(first->CitOmitAuthors());
    EXPECT_EQ(first->CitPages(), u"12");
    // Holds for the No case too: the box wrote into the citation when it was toggled, and refusing
    // to save does not take that back.
    EXPECT_TRUE(dynamic_cast<addin::TRefCitation&>(citation).UseSecondaryTemplates());
  }
}

TEST_F(WebDialogs, ThePickerClosesOnAClickOrEnterAndCancelsOnEscape) {
  addin::TCitation& citation =
      Citation(u"<Citation>" + Group({1}) + Group({2, 3}) + u"</Citation>");
  ::qz::TGUID uid;
  // A click on a row picks it and closes the picker.
  Act(
      u"TfrmSelectReference",
      [](IDialogViewModel& form) {
        EXPECT_EQ(
            ListRows(form, u"grdReferences"),
            (Rows{u"|2001|Author1|Title 1", u"|2002|Author2|Title 2", u"|2003|Author3|Title 3"}));
        // Enter picks the selected row, so without a selection it is refused and the picker stays
        // open.
        EXPECT_FALSE(form.KeyPress(u"Enter"));  // no row yet
        // Selecting the row already closes the picker with OK, which is why the step carries
        // mrNone and no button is pressed. Row 1 is reference 2.
        EXPECT_TRUE(form.SelectRow(u"grdReferences", 1));
      },
      ::qz::hosts::mrNone);
  ASSERT_TRUE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));
  EXPECT_EQ(::qz::GUIDToWideString(uid), UID(2));
  // Escape cancels and leaves the answer.
  Act(u"TfrmSelectReference", {}, ::qz::hosts::mrNone, ::qz::hosts::dcwEscape);
  // The uid still holds reference 2 from the first pick, so a cancelled picker that wrote into it
  // would show up in the next check.
  EXPECT_FALSE(TfrmSelectReference::ShowForm(UI, citation.Groups(), uid));
  EXPECT_EQ(::qz::GUIDToWideString(uid), UID(2));
}

}  // namespace
}  // namespace qzw::wa::ui
