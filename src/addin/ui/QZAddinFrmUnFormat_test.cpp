/*
 * Drives the dialogs through a scripted user interface, where each script step acts on the open
 * dialog and may then close it. The tests compare what ShowForm returns with what the fakes
 * recorded: counters in a minimal form, calls on the document, message boxes and the progress log.
 * They cover the base's OK, Cancel and Help paths, the two buttons of the unformat dialog, and the
 * progress window.
 */
#include "addin/ui/QZAddinFrmUnFormat.h"

#include <gtest/gtest.h>

#include "addin/ui/DialogTestEnv_test.h"
#include "addin/ui/QZAddinFrmProgress.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;
using test::TDialogTest;

// A dialog of the base alone that counts what the base does with it.
struct TCountingForm : TAddinFrmBase {
  // The counters are references to the test's own variables, because ShowForm creates and frees
  // the form itself and the counts must be readable afterwards.
  TCountingForm(TAddinDialogContext& c, int& loads, int& applies, int& released,
                bool failApply = false)
      : TAddinFrmBase(c, u"TCountingForm", u"Counting"),
        FLoads(loads),
        FApplies(applies),
        FReleased(released),
        FFailApply(failApply) {}
  ~TCountingForm() override { ++FReleased; }
  void LoadSettings() override { ++FLoads; }
  void ApplySettings() override {
    // Thrown before the count, so a failed apply leaves FApplies unchanged.
    if (FFailApply) throw qz::EWarning(u"Cannot apply.");
    ++FApplies;
  }
  int& FLoads;
  int& FApplies;
  int& FReleased;
  bool FFailApply;
};

class AddinFrmBase : public ::testing::Test, public TDialogTest {};

TEST_F(AddinFrmBase, OnlyOkAppliesAndTheFormIsReleasedOnEveryPath) {
  struct TCase {
    const char* Name;
    TScriptedUserInterface::TDialogStep Step;
    bool Expected;
  };
  const auto press = [](const char16_t* id) {
    return [id](IDialogViewModel& m) { EXPECT_TRUE(m.Press(id)); };
  };
  // Two ways of ending by a button and two by the window itself; the latter have no action and
  // name the way of closing instead.
  const TCase cases[] = {
      {"OK", {u"TCountingForm", press(u"btnOK"), mrNone}, true},
      {"Cancel", {u"TCountingForm", press(u"btnCancel"), mrNone}, false},
      {"Escape", {u"TCountingForm", {}, mrNone, dcwEscape}, false},
      {"close box", {u"TCountingForm", {}, mrNone, dcwCloseBox}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int loads = 0, applies = 0, released = 0;
    UI.DialogScript = {c.Step};
    EXPECT_EQ(TAddinFrmBase::ShowForm<TCountingForm>(Context, 0x55, &Doc, loads, applies, released),
              c.Expected);
    EXPECT_EQ(loads, 1);
    // The settings are loaded on every path but applied just for OK.
    EXPECT_EQ(applies, c.Expected ? 1 : 0);
    EXPECT_EQ(released, 1);
  }
  // The owner is the window given; none for 0.
  int loads = 0, applies = 0, released = 0;
  // The script is used up by now, so this dialog ends without OK; only its owner matters here.
  TAddinFrmBase::ShowForm<TCountingForm>(Context, kNoWindow, nullptr, loads, applies, released);
  // Four entries come from the loop's cases and the fifth from the call without an owner.
  EXPECT_EQ(UI.DialogOwners, (std::vector<HWND>{0x55, 0x55, 0x55, 0x55, kNoWindow}));

  // A failure while applying travels to the caller, and the form is released all the same.
  UI.DialogScript = {{u"", {}, mrOk}};
  // The call above has already released one form, so the count starts again from zero.
  released = 0;
  EXPECT_THROW(TAddinFrmBase::ShowForm<TCountingForm>(Context, kNoWindow, nullptr, loads, applies,
                                                      released, true),
               qz::EWarning);
  EXPECT_EQ(released, 1);
}

TEST_F(AddinFrmBase, HelpOpensTheHelpFileForTheOwnerAndLeavesTheDialogOpen) {
  int loads = 0, applies = 0, released = 0;
  // The second step is needed because Help does not end the dialog: it is the Cancel result that
  // closes it and makes ShowForm return false.
  UI.DialogScript = {{u"", [](IDialogViewModel& m) { EXPECT_TRUE(m.Press(u"btnHelp")); }, mrNone},
                     {u"", {}, mrCancel}};
  EXPECT_FALSE(
      TAddinFrmBase::ShowForm<TCountingForm>(Context, 0x66, nullptr, loads, applies, released));
  ASSERT_EQ(Services.HelpViewer.Displays.size(), 1u);
  EXPECT_EQ(Services.HelpViewer.Displays[0].Owner, 0x66);
  // Only the end of the path is compared, so the folder in front of the file can differ.
  EXPECT_TRUE(Services.HelpViewer.Displays[0].FileName.ends_with(u"/Bibrix.chm"));
}

class AddinFrmUnFormat : public ::testing::Test, public TDialogTest {};

TEST_F(AddinFrmUnFormat, ItsButtonsWorkAtOnceAndOnlyOkAndHelpAreOffered) {
  struct TCase {
    const char* Name;
    std::vector<TScriptedUserInterface::TDialogStep> Steps;
    std::vector<int> Answers;  // of the message boxes
    bool Failure;              // the document's next operation fails
    bool Expected;
    std::vector<WideString> Calls;
    std::vector<WideString> Boxes;
  };
  // The result of Press is dropped here, unlike in the base's test, since one case presses a
  // button whose work fails.
  const auto press = [](const char16_t* id) { return [id](IDialogViewModel& m) { m.Press(id); }; };
  const WideString question =
      u"Warning: After removing field codes, you can not do any formating for this document and "
      u"is NOT recoverable! Continue anyway?";
  // A case has a second step where the first press leaves the dialog open, as after the answer No
  // or a failed operation. With no scripted answer the question counts as refused, so the document
  // is not called.
  const TCase cases[] = {
      {"unformat",
       {{u"TAddinFrmUnFormat", press(u"btnUnFormat"), mrNone}},
       {},
       false,
       true,
       {u"unformat"},
       {u"Information: Unformat successful"}},
      {"remove, yes",
       {{u"", press(u"btnUnLink"), mrNone}},
       {platform::IDYES},
       false,
       true,
       {u"remove fields"},
       {question, u"Information: Field codes removed"}},
      {"remove, no, then the close box",
       {{u"", press(u"btnUnLink"), mrNone}, {u"", {}, mrNone, dcwCloseBox}},
       {platform::IDNO},
       false,
       false,
       {},
       {question}},
      {"remove, default answer No",
       {{u"", press(u"btnUnLink"), mrNone}},
       {},
       false,
       false,
       {},
       {question}},
      {"unformat fails, then Escape",
       {{u"", press(u"btnUnFormat"), mrNone}, {u"", {}, mrNone, dcwEscape}},
       {},
       true,
       false,
       {},
       {u"Error: The document is locked."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fakes live through the whole test, so the records and answers of the previous case are
    // cleared first.
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers.assign(c.Answers.begin(), c.Answers.end());
    Doc.Calls.clear();
    // Set for the last case alone, so the cases before it run with a working document.
    if (c.Failure) Doc.Failure = [] { throw qz::EInOutError(u"The document is locked."); };
    UI.DialogScript.assign(c.Steps.begin(), c.Steps.end());
    EXPECT_EQ(TAddinFrmBase::ShowForm<TAddinFrmUnFormat>(Context, 0x10, &Doc), c.Expected);
    EXPECT_EQ(Doc.Calls, c.Calls);
    EXPECT_EQ(Boxes(), c.Boxes);
  }
}

TEST_F(AddinFrmUnFormat, CancelIsHiddenAndOkTakesItsPlace) {
  TAddinFrmUnFormat form(Context);
  // Called by hand because the form is built without ShowForm; the hidden Cancel button and the
  // label texts both come from it.
  form.LoadSettings();
  const auto controls = form.Controls();
  // Returns a copy of the control. An unknown id records a failure and yields an empty control, so
  // the remaining checks still run.
  const auto find = [&](WideStringView id) {
    for (const auto& c : controls) {
      if (c.Id == id) return c;
    }
    ADD_FAILURE() << "no control";
    return TDialogControl{};
  };
  EXPECT_FALSE(find(u"btnCancel").Visible);
  EXPECT_EQ(find(u"btnOK").Bounds.Left, 290);
  // A hidden button cannot be pressed by its id either.
  EXPECT_FALSE(form.Press(u"btnCancel"));
  EXPECT_EQ(find(u"lblUnformat").Caption,
            u"Hide detail informations of citations, replace with \"{#}\", and remove the "
            u"reference list.");
  EXPECT_EQ(form.Caption(), u"Unformat");
}

TEST(AddinFrmProgress, OpensCentredOnTopAndShowsAFullBarForAPositionBeyondTheRange) {
  TScriptedUserInterface ui;
  {
    // The inner block ends the window's life before the log is compared; its destructor writes the
    // last entry, the close.
    auto progress = TAddinFrmProgress::ShowForm(ui, 0x99);
    progress->SetMessageText(u"Formatting citations...");
    progress->UpdateProgress(3, 10);
    progress->UpdateProgress(12, 10);
    EXPECT_EQ(progress->Position(), 10);
    // The position is clamped to 0 while the message set earlier stays.
    progress->UpdateProgress(-1, 10);
    EXPECT_EQ(progress->MessageText(), u"Formatting citations...");
  }
  // The rectangle follows from the window's size of 340 by 113: on a screen of 1920 by 1080, left
  // is (1920 - 340) / 2 = 790 and top is (1080 - 113) / 2 = 483 with the half dropped, which puts
  // the right edge at 1130 and the bottom at 596. The updates 12 of 10 and -1 of 10 are logged as
  // 10/10 and 0/10.
  EXPECT_EQ(ui.Log, (std::vector<WideString>{
                        u"Progress open ",
                        u"Place 28673 at 790,483,1130,596 topmost shown",
                        u"Progress message Formatting citations...",
                        u"Progress 3/10",
                        u"Progress 10/10",
                        u"Progress 0/10",
                        u"Progress close",
                    }));
}

}  // namespace
}  // namespace qz::addin
