/*
 * Tests of the scripted and the terminal user interface through small dialog view-models defined
 * here. A test fills a host's scripted answers or its Input stream, calls ShowDialog or one of the
 * question methods, and compares the returned result, the view-model's state and the lines the
 * host wrote. The dialog tests also pin the order of calls on a view-model: load first, then the
 * user's actions, validation of an OK, the close hook, and apply only when the final result is
 * mrOk.
 */
#include "hosts/UserInterface.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz::hosts {
namespace {

using qz::WideString;

// A dialog's state of a test: a style name that must not be empty.
struct TStyleChoice : IDialogViewModel {
  WideString Style;
  // The empty string means valid, so a fresh TStyleChoice refuses OK until a step or a user sets
  // Style.
  WideString Validate() override { return Style.empty() ? u"Please choose a style." : u""; }
};

// The first two steps act on one dialog: OK with no style is refused and recorded, then the second
// step sets the style and its OK closes. The third step names another kind than the dialog shown
// next, which raises.
TEST(ScriptedUserInterface, DialogsAnswerFromTheScriptAndStayOpenWhileInvalid) {
  TScriptedUserInterface ui;
  ui.DialogScript.push_back({u"TAddinFrmFormat", {}, mrOk});  // OK on an empty choice
  // The empty kind matches whichever dialog is open. The downcast holds because the only dialog
  // this step can reach is choice, which is a TStyleChoice.
  ui.DialogScript.push_back(
      {u"", [](IDialogViewModel& m) { static_cast<TStyleChoice&>(m).Style = u"APA"; }, mrOk});
  ui.DialogScript.push_back({u"TAddinFrmPref", {}, mrCancel});
  TStyleChoice choice;
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmFormat", choice, kNoWindow), mrOk);
  EXPECT_EQ(choice.Style, u"APA");
  TStyleChoice other;
  // The raising call still uses up the mismatched step, which is why the same call on the next
  // line finds an empty script and is cancelled.
  EXPECT_THROW(ui.ShowDialog(u"TAddinFrmUnformat", other, kNoWindow), qz::EAssertionFailed);
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmUnformat", other, kNoWindow), mrCancel);  // script used up
  // The call that raised leaves no line here; only the refused OK and the two dialogs that ended
  // are recorded.
  EXPECT_EQ(ui.Log, (std::vector<WideString>{
                        u"Invalid TAddinFrmFormat: Please choose a style.",
                        u"Dialog TAddinFrmFormat -> ok",
                        u"Dialog TAddinFrmUnformat -> cancel",
                    }));
}

TEST(ScriptedUserInterface, RecordsWhatIsShownAndAnswersQuestionsInOrder) {
  TScriptedUserInterface ui;
  // An empty optional is an explicit cancel. It holds a place in the queue, unlike running out of
  // answers, which the second file-save prompt below exercises.
  ui.InputAnswers = {WideString(u"my note"), std::nullopt};
  ui.SaveFileAnswers = {WideString(u"/tmp/x Updated.doc")};
  // GetWindowRect finds only windows listed here, so 7 gets an answer and 8 does not. Placing
  // window 7 below overwrites these bounds.
  ui.Windows = {{7, {0, 0, 800, 600}}};

  ui.ShowBalloon(u"Bibrix", u"Please select a citation.", {110, 120}, 5000);
  ui.ProgressOpen(kNoWindow, u"Formatting");
  ui.ProgressUpdate(10, 3);
  ui.ProgressClose();
  WideString value = u"start";
  EXPECT_TRUE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"my note");
  EXPECT_FALSE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"my note");  // a cancelled box leaves the value
  WideString file;
  EXPECT_TRUE(ui.PromptSaveFile(
      {u"Please input a file name for update document", u"*.doc|*.doc", u"doc", u"", u"x Updated"},
      file));
  EXPECT_EQ(file, u"/tmp/x Updated.doc");
  // The single file answer is already consumed, so this prompt is cancelled.
  EXPECT_FALSE(ui.PromptSaveFile({u"Again"}, file));
  ui.Beep();
  ui.SetWindowPlacement(7, {0, 0, 1344, 1080}, false, true);
  TRect placed;
  ASSERT_TRUE(ui.GetWindowRect(7, placed));
  EXPECT_EQ(placed, (TRect{0, 0, 1344, 1080}));
  EXPECT_FALSE(ui.GetWindowRect(8, placed));
  EXPECT_EQ(ui.Log,
            (std::vector<WideString>{
                u"Balloon Bibrix: Please select a citation. at 110,120 for 5000 ms",
                u"Progress open Formatting",
                u"Progress 3/10",
                u"Progress close",
                u"Input Input Query: Comment: -> my note",
                u"Input Input Query: Comment: -> cancel",
                u"SaveFile Please input a file name for update document -> /tmp/x Updated.doc",
                u"SaveFile Again -> cancel",
                u"Beep",
                u"Place 7 at 0,0,1344,1080 shown",
            }));
}

// Neither Input nor Output is set, so questions are cancelled at once and the lines go to the
// standard error stream, which the test captures.
TEST(TerminalUserInterface, AnswersEveryQuestionWithItsDefault) {
  TTerminalUserInterface ui;
  TStyleChoice choice;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmFormat", choice, kNoWindow), mrCancel);
  WideString value = u"kept";
  EXPECT_FALSE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"kept");
  WideString file;
  EXPECT_FALSE(ui.PromptSaveFile({u"Save"}, file));
  ui.ProgressOpen(kNoWindow, u"Formatting");
  // 201 updates over a range of 200 move half a percent each, so about every second update repeats
  // the percentage before it and must print nothing.
  for (int i = 0; i <= 200; ++i) ui.ProgressUpdate(200, i);
  ui.ProgressClose();
  ui.ShowBalloon(u"Bibrix", u"Done.", {}, 5000);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Dialog TAddinFrmFormat: cancelled"), std::string::npos);
  EXPECT_NE(out.find("Formatting: 50%\n"), std::string::npos);
  EXPECT_NE(out.find("Bibrix: Done.\n"), std::string::npos);
  // One line per percent, not one per update.
  size_t lines = 0;
  for (size_t at = out.find("Formatting: "); at != std::string::npos;
       at = out.find("Formatting: ", at + 1)) {
    ++lines;
  }
  // 0% to 100% inclusive makes 101 lines. The count also shows that opening and closing the
  // progress print no line starting with the caption.
  EXPECT_EQ(lines, 101u);
}

}  // namespace
}  // namespace qz::hosts

namespace qz::hosts {
namespace {

using qz::WideString;
using qz::WideStringView;

// Rows of a small list for the dialogs of these tests.
struct TNameList : IDialogList {
  std::vector<WideString> Rows{u"Alpha", u"Beta", u"Gamma"};
  // Counted from 0, with -1 for no row, while the terminal user counts from 1: typing "2" makes
  // this 1.
  int Current = -1;
  int ColumnCount() const override { return 1; }
  WideString ColumnText(int) const override { return u"Name"; }
  int RowCount() const override { return static_cast<int>(Rows.size()); }
  WideString CellText(int row, int) override { return Rows.at(static_cast<size_t>(row)); }
  // The current row is also the only selected one, so this list never has a multiple selection.
  bool RowSelected(int row) const override { return row == Current; }
  int CurrentRow() const override { return Current; }
};

// A dialog that records the protocol's calls: an edit, a check box, a list, a button that does
// its work and closes the dialog, one that fails, and a close hook that can turn a close into OK.
struct TRecordingDialog : IDialogViewModel {
  WideString Name;
  bool Flag = false;
  TNameList List;
  bool CloseIntoOk = false;
  bool EscapeTaken = false;
  // The calls of LoadSettings, CloseQuery and ApplySettings in order. Edits and validation are not
  // recorded, so a refused OK leaves no trace here.
  std::vector<WideString> Calls;

  WideString Caption() const override { return u"Recording"; }
  // Built afresh from the current state at each call, so a host can find what changed by comparing
  // two results. The Done button is enabled only while Name is not empty, so typing a name changes
  // two controls. List points into this object and is valid only while the dialog lives.
  std::vector<TDialogControl> Controls() override {
    return {
        {.Id = u"edtName", .Kind = dckEdit, .Caption = u"&Name:", .Value = Name},
        {.Id = u"chkFlag", .Kind = dckCheckBox, .Caption = u"&Flag", .Checked = Flag},
        {.Id = u"lstNames", .Kind = dckList, .List = &List},
        {.Id = u"btnDone", .Kind = dckButton, .Caption = u"Done", .Enabled = !Name.empty()},
        {.Id = u"btnFail", .Kind = dckButton, .Caption = u"Fail"},
        {.Id = u"lblHidden", .Kind = dckLabel, .Caption = u"Hidden", .Visible = false},
    };
  }
  void LoadSettings() override { Calls.push_back(u"load"); }
  void ApplySettings() override { Calls.push_back(u"apply " + Name); }
  // Records the result as it came in, before changing it: a cancel turned into OK is logged as
  // "close 2" and is then followed by an apply.
  void CloseQuery(TModalResult& result) override {
    Calls.push_back(u"close " + IntToStr(result));
    if (CloseIntoOk && result != mrOk) result = mrOk;
  }
  WideString Validate() override { return Name == u"bad" ? u"Bad name." : u""; }
  bool SetText(WideStringView id, WideStringView text) override {
    if (id != u"edtName") return false;
    Name = text;
    return true;
  }
  bool Toggle(WideStringView id) override {
    if (id != u"chkFlag") return false;
    Flag = !Flag;
    return true;
  }
  // Answers false for a row past the end, which leaves the current row as it was. The extend flag
  // is ignored.
  bool SelectRow(WideStringView id, int row, bool) override {
    if (id != u"lstNames" || row >= List.RowCount()) return false;
    List.Current = row;
    return true;
  }
  bool Press(WideStringView id) override {
    // Refuses while Name is empty, matching the disabled state that Controls publishes. Setting
    // ModalResult is what asks the host to close.
    if (id == u"btnDone" && !Name.empty()) {
      ModalResult = mrOk;
      return true;
    }
    if (id == u"btnFail") {
      ModalResult = mrYes;  // a failure after this must not leave it
      throw qz::EWarning(u"It failed.");
    }
    return false;
  }
  // True tells the host that the key is handled, so Escape then does not cancel the dialog.
  bool KeyPress(WideStringView key) override { return key == u"Escape" && EscapeTaken; }
};

// One way of closing: the single scripted step, whether the close hook turns the result into OK,
// and the result and recorded calls expected.
struct TCloseCase {
  const char* Name;
  TScriptedUserInterface::TDialogStep Step;
  bool CloseIntoOk;
  TModalResult Expected;
  std::vector<WideString> Calls;
};

TEST(DialogProtocol, EveryWayOfClosingLoadsOnceAndAppliesOnlyOnOk) {
  const auto typeAda = [](IDialogViewModel& m) { m.SetText(u"edtName", u"Ada"); };
  // In the expected calls "close 1" is mrOk and "close 2" is mrCancel. In the close hook case the
  // box closes with 2, the hook makes it 1, and so the settings are applied. In the last case the
  // step leaves the dialog open with no step after it: it is cancelled without the close hook
  // being called.
  const TCloseCase cases[] = {
      {"ok", {u"", typeAda, mrOk}, false, mrOk, {u"load", u"close 1", u"apply Ada"}},
      {"cancel", {u"", typeAda, mrCancel}, false, mrCancel, {u"load", u"close 2"}},
      {"escape", {u"", typeAda, mrNone, dcwEscape}, false, mrCancel, {u"load", u"close 2"}},
      {"close box", {u"", typeAda, mrNone, dcwCloseBox}, false, mrCancel, {u"load", u"close 2"}},
      {"a button closes",
       {u"",
        [](IDialogViewModel& m) {
          // The name must come first: Press refuses btnDone while Name is empty, and the dialog
          // would then stay open.
          m.SetText(u"edtName", u"Bo");
          m.Press(u"btnDone");
        },
        mrNone},
       false,
       mrOk,
       {u"load", u"close 1", u"apply Bo"}},
      {"close hook saves",
       {u"", typeAda, mrNone, dcwCloseBox},
       true,
       mrOk,
       {u"load", u"close 2", u"apply Ada"}},
      {"script used up", {u"", typeAda, mrNone}, false, mrCancel, {u"load"}},
  };
  for (const TCloseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedUserInterface ui;
    ui.DialogScript.push_back(c.Step);
    TRecordingDialog dialog;
    dialog.CloseIntoOk = c.CloseIntoOk;
    EXPECT_EQ(ui.ShowDialog(u"TRecording", dialog, 42), c.Expected);
    // The model's own ModalResult must end equal to the returned value, also when the close hook
    // changed it.
    EXPECT_EQ(dialog.ModalResult, c.Expected);
    EXPECT_EQ(dialog.Calls, c.Calls);
    EXPECT_EQ(ui.DialogOwners, std::vector<HWND>{42});
  }
}

TEST(DialogProtocol, InvalidOkAndFailingActionsLeaveTheDialogOpen) {
  // Puts in-memory platform services in place for this test, so that the message box for the
  // failing action is recorded and can be checked below.
  platform::TScopedMemoryServices services;
  TScriptedUserInterface ui;
  // Result is left at its default mrOk, so this step presses OK on a name that Validate refuses.
  // The close hook is not reached, which is why only one "close 1" is expected.
  ui.DialogScript.push_back(
      {u"TRecording", [](IDialogViewModel& m) { m.SetText(u"edtName", u"bad"); }});
  // Press sets mrYes and then raises. Had the host kept that value, the dialog would close here
  // with 6 instead of going on to the next step.
  ui.DialogScript.push_back({u"", [](IDialogViewModel& m) { m.Press(u"btnFail"); }, mrNone});
  ui.DialogScript.push_back({u"", {}, mrNone, dcwEscape});  // the dialog takes Escape itself
  ui.DialogScript.push_back({u"", [](IDialogViewModel& m) { m.SetText(u"edtName", u"good"); }});
  TRecordingDialog dialog;
  dialog.EscapeTaken = true;
  EXPECT_EQ(ui.ShowDialog(u"TRecording", dialog, kNoWindow), mrOk);
  EXPECT_EQ(dialog.Calls, (std::vector<WideString>{u"load", u"close 1", u"apply good"}));
  EXPECT_EQ(ui.Log, (std::vector<WideString>{
                        u"Invalid TRecording: Bad name.",
                        u"Error TRecording: It failed.",
                        u"Dialog TRecording -> ok",
                    }));
  // Only the raised failure opens a message box. The refused OK appears in the log alone.
  ASSERT_EQ(services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(services.MessageBoxes.Calls[0].Text, u"It failed.");
  EXPECT_EQ(services.MessageBoxes.Calls[0].Caption, u"Warning");
}

TEST(DialogProtocol, TheTerminalShowsAFormAndTakesOneActionPerLine) {
  // The text of "set" runs to the end of the line, blanks included. A bare "2" picks the second
  // row of the first list, index 1. The fourth line names an unknown control: it counts as a
  // mistake, and the dialog goes on.
  std::istringstream input(
      "set edtName Ada Lovelace\n"
      "toggle chkFlag\n"
      "2\n"
      "press nothing\n"
      "press btnDone\n");
  std::ostringstream output;
  TTerminalUserInterface ui;
  ui.Input = &input;
  ui.Output = &output;
  int idle = 0;
  ui.OnIdle = [&] { ++idle; };
  TRecordingDialog dialog;
  EXPECT_EQ(ui.ShowDialog(u"TRecording", dialog, kNoWindow), mrOk);
  EXPECT_EQ(dialog.Calls, (std::vector<WideString>{u"load", u"close 1", u"apply Ada Lovelace"}));
  EXPECT_TRUE(dialog.Flag);
  EXPECT_EQ(dialog.List.Current, 1);
  // One call before each of the five lines. The last line closes the dialog, so no sixth read is
  // tried.
  EXPECT_EQ(idle, 5);
  EXPECT_EQ(ui.Mistakes, 1);
  // The whole form comes first, then after each action only the changed controls, marked with "*"
  // at the line start. Typing the name reprints btnDone too, because it became enabled. The hidden
  // label appears neither in the form nor in the list of controls of the mistake.
  EXPECT_EQ(output.str(),
            "== Recording ==\n"
            "  edtName  Name: []\n"
            "  chkFlag  [ ] Flag\n"
            "  lstNames  \n"
            "        Name\n"
            "       1 Alpha\n"
            "       2 Beta\n"
            "       3 Gamma\n"
            "  btnDone  <Done> (disabled)\n"
            "  btnFail  <Fail>\n"
            "* edtName  Name: [Ada Lovelace]\n"
            "* btnDone  <Done>\n"
            "* chkFlag  [x] Flag\n"
            "* lstNames  \n"
            "*       Name\n"
            "*      1 Alpha\n"
            "*   > *2 Beta\n"
            "*      3 Gamma\n"
            "line 4: \"press nothing\": the dialog has no control nothing (its controls: "
            "edtName, chkFlag, lstNames, btnDone, btnFail)\n"
            "Dialog Recording -> ok\n");
}

TEST(DialogProtocol, TheTerminalCancelsWhenTheInputEndsWithoutAskingAnything) {
  // The "ok" is refused because of the bad name. The third line makes the name valid, but the
  // input ends before another "ok", so nothing is applied.
  std::istringstream input("set edtName bad\nok\nset edtName x\n");
  std::ostringstream output;
  TTerminalUserInterface ui;
  ui.Input = &input;
  ui.Output = &output;
  TRecordingDialog dialog;
  dialog.CloseIntoOk = true;  // a question on closing would save: the end of input must not
  EXPECT_EQ(ui.ShowDialog(u"TRecording", dialog, kNoWindow), mrCancel);
  // The close hook is not called at the end of input. If it were, CloseIntoOk would turn the
  // cancel into an OK and apply the settings.
  EXPECT_EQ(dialog.Calls, std::vector<WideString>{u"load"});
  EXPECT_NE(output.str().find("! Bad name.\n"), std::string::npos);
  EXPECT_NE(output.str().find("Dialog Recording -> cancel\n"), std::string::npos);
}

TEST(ColorChooser, ColoursAreTypedAsHexadecimalRedFirst) {
  uint32_t color = 0;
  // The red byte ends up lowest: FF, 80, 00 as typed becomes 0x0080FF.
  EXPECT_TRUE(HexTextToColor(u" #FF8000 ", color));
  EXPECT_EQ(color, 0x0080FFu);  // 0x00BBGGRR
  EXPECT_EQ(ColorToHexText(color), u"#FF8000");
  // "-12345" has six characters and would pass a number parser that accepts a sign; here each
  // character must be a hexadecimal digit. A refused text leaves the colour untouched.
  for (const WideStringView bad : {u"", u"#", u"12345", u"1234567", u"GG0000", u"-12345"}) {
    uint32_t kept = 7;
    EXPECT_FALSE(HexTextToColor(bad, kept)) << qz::WideToUTF8(bad);
    EXPECT_EQ(kept, 7u);
  }

  TScriptedUserInterface scripted;
  scripted.ColorAnswers = {0x0000FFu, std::nullopt};
  color = 0;
  EXPECT_TRUE(scripted.ChooseColor(color));
  EXPECT_EQ(color, 0x0000FFu);
  EXPECT_FALSE(scripted.ChooseColor(color));
  EXPECT_EQ(color, 0x0000FFu);
  EXPECT_EQ(scripted.Log,
            (std::vector<WideString>{u"Color #000000 -> #FF0000", u"Color #FF0000 -> cancel"}));

  // "blue" is no colour, so the first call goes on to the next line and takes 00ff00. Green reads
  // the same in both byte orders, so the order itself is checked only by the conversions above.
  std::istringstream input("blue\n00ff00\n\n");
  std::ostringstream output;
  TTerminalUserInterface terminal;
  terminal.Input = &input;
  terminal.Output = &output;
  EXPECT_TRUE(terminal.ChooseColor(color));
  EXPECT_EQ(color, 0x00FF00u);
  EXPECT_FALSE(terminal.ChooseColor(color));  // the empty line
  EXPECT_FALSE(terminal.ChooseColor(color));  // the end of input
  EXPECT_EQ(color, 0x00FF00u);
}

}  // namespace
}  // namespace qz::hosts

namespace qz::hosts {
namespace {

TEST(TerminalUserInterface, QuestionsReadTheirAnswerFromTheInput) {
  // The middle line is empty and cancels the first file prompt; the second prompt then takes the
  // path.
  std::istringstream input("my note\n\n/tmp/out.doc\n");
  std::ostringstream output;
  TTerminalUserInterface ui;
  ui.Input = &input;
  ui.Output = &output;
  qz::WideString value = u"start";
  EXPECT_TRUE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"my note");
  qz::WideString file = u"kept";
  EXPECT_FALSE(ui.PromptSaveFile({u"Save as"}, file));  // an empty line cancels
  EXPECT_EQ(file, u"kept");
  EXPECT_TRUE(ui.PromptSaveFile({u"Save as"}, file));
  EXPECT_EQ(file, u"/tmp/out.doc");
  EXPECT_FALSE(ui.InputQuery(u"Input Query", u"Comment:", value));  // the input has ended
  EXPECT_EQ(value, u"my note");
  // Each question prints its prompt with the current or proposed value in brackets, even the last
  // one, which finds the input at its end.
  EXPECT_EQ(output.str(),
            "Input Query: Comment: [start]\nSave as []\nSave as []\nInput Query: Comment: [my "
            "note]\n");
}

// On a terminal the progress is one line rewritten in place; a line shown meanwhile takes its
// place until the next update shows it again, and the progress's close clears it, so that no
// percentage stays behind.
TEST(TerminalUserInterface, ProgressOnATerminalIsOneLineRewrittenInPlace) {
  std::ostringstream output;
  TTerminalUserInterface ui;
  ui.Output = &output;
  ui.ProgressInPlace = true;
  ui.ProgressOpen(kNoWindow, u"Formatting");
  for (int i = 0; i <= 4; ++i) ui.ProgressUpdate(4, i);
  ui.ShowBalloon(u"Bibrix", u"Half way.", {}, 5000);
  // The percentage is the same as before the balloon, yet it must be drawn again because the
  // balloon's line cleared it.
  ui.ProgressUpdate(4, 4);
  ui.ProgressClose();
  // A second close finds no progress line standing and writes nothing.
  ui.ProgressClose();
  // The carriage return goes back to the line start and ESC [K erases to the line end, so no rest
  // of a longer text stays. The balloon first clears the progress line, then ends its own line
  // with a line feed.
  EXPECT_EQ(output.str(),
            "\rFormatting: 0%\x1b[K\rFormatting: 25%\x1b[K\rFormatting: 50%\x1b[K"
            "\rFormatting: 75%\x1b[K\rFormatting: 100%\x1b[K\r\x1b[KBibrix: Half way.\n"
            "\rFormatting: 100%\x1b[K\r\x1b[K");
}

}  // namespace
}  // namespace qz::hosts
