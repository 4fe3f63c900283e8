/*
 * Runs InputQueryDlg against a scripted user interface, which takes its answers from DialogScript
 * instead of a person. Each entry holds the dialog kind, a callback that gets the live view model,
 * and a result. A test must queue its answer before it calls InputQueryDlg, because the callback
 * runs inside that call. The cases cover the choice of control, cancelling, acting on the controls
 * by id, and the layout.
 */
#include "addin/wizard/QZDialogs.h"

#include <gtest/gtest.h>

namespace qz::addin {
namespace {

using qz::hosts::IDialogViewModel;
using qz::hosts::mrCancel;
using qz::hosts::mrOk;
using qz::hosts::TScriptedUserInterface;

// Answers the next dialog: checks what it shows, then types text and presses the button.
void Answer(TScriptedUserInterface& ui, std::function<void(TDlgInput&)> check,
            const char16_t* typed, qz::hosts::TModalResult button) {
  // The callback holds a copy of check but only the pointer typed, so the text must live until the
  // dialog has run; the callers pass literals.
  ui.DialogScript.push_back({WideString(TDlgInput::kKind),
                             [check, typed](IDialogViewModel& model) {
                               auto& dialog = dynamic_cast<TDlgInput&>(model);
                               // The check runs before the typing, so it sees the dialog as
                               // InputQueryDlg set it up.
                               check(dialog);
                               // Writing Text directly bypasses SetText and its test of the
                               // control id, so one helper serves all three kinds.
                               if (typed != nullptr) dialog.Text = typed;
                             },
                             button});
}

TEST(InputDialogTest, ChoosesItsControl) {
  struct Case {
    const char* Name;
    std::vector<WideString> Items;
    const char16_t* Mask;
    const char16_t* Value;
    TInputControlKind Control;
    // The text expected at the start, before anything is typed.
    const char16_t* Shown;
  } cases[] = {
      {"plain", {}, u"", u"note", ickEdit, u"note"},
      {"items", {u"a", u"b"}, u"", u"b", ickCombo, u"b"},
      {"items, empty value", {u"a", u"b"}, u"", u"", ickCombo, u"a"},
      {"items win over a mask", {u"a"}, u"999", u"", ickCombo, u"a"},
      {"mask", {}, u"000;1;_", u"12", ickMaskEdit, u""},
  };
  // Each case gets its own user interface, so no answer or log line carries over to the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedUserInterface ui;
    Answer(
        ui,
        [&](TDlgInput& d) {
          EXPECT_EQ(d.Control(), c.Control);
          EXPECT_EQ(d.Text, c.Shown);
          EXPECT_EQ(d.Prompt(), u"Comment:");
          EXPECT_EQ(d.Caption(), u"Input Query");
          EXPECT_EQ(d.OkCaption(), u"OK");
          EXPECT_EQ(d.CancelCaption(), u"Cancel");
          if (c.Control == ickCombo) {
            EXPECT_EQ(d.Items(), c.Items);
          }
          if (c.Control == ickMaskEdit) {
            EXPECT_EQ(d.EditMask(), c.Mask);
          }
          if (c.Control == ickEdit) {
            // The one plain case starts with "note", whose four characters put the caret at 4.
            EXPECT_EQ(d.CaretPos(), 4);
          }
        },
        u"typed", mrOk);
    WideString value = c.Value;
    EXPECT_TRUE(InputQueryDlg(ui, u"Comment:", value, c.Mask, c.Items));
    // The typed text comes back for all three kinds; for the combo it is not among the items, so
    // entries do not limit the result.
    EXPECT_EQ(value, u"typed");
  }
}

TEST(InputDialogTest, CancelLeavesTheValue) {
  TScriptedUserInterface ui;
  // The text is typed and then cancelled, which shows that edits stay in the dialog's own Text.
  Answer(ui, [](TDlgInput&) {}, u"typed", mrCancel);
  WideString value = u"before";
  EXPECT_FALSE(InputQueryDlg(ui, u"Comment:", value));
  EXPECT_EQ(value, u"before");
  // No answer left: the dialog is cancelled.
  EXPECT_FALSE(InputQueryDlg(ui, u"Comment:", value));
  EXPECT_EQ(value, u"before");
  // Both calls leave the same log line, so a cancel by script and one for want of an answer look
  // alike here.
  EXPECT_EQ(ui.Log, (std::vector<WideString>{u"Dialog TDlgInput -> cancel",
                                             u"Dialog TDlgInput -> cancel"}));
}

TEST(InputDialogTest, TheUserActsOnTheControlShown) {
  TScriptedUserInterface ui;
  // The scripted result is mrNone, so the outcome has to come from the button pressed in the
  // callback.
  ui.DialogScript.push_back({WideString(TDlgInput::kKind),
                             [](IDialogViewModel& model) {
                               auto& d = dynamic_cast<TDlgInput&>(model);
                               EXPECT_EQ(d.Caption(), u"Input Query");
                               const auto controls = d.Controls();
                               ASSERT_EQ(controls.size(), 6u);
                               EXPECT_EQ(controls[0].Caption, u"Pick a colour");
                               EXPECT_FALSE(controls[1].Visible);  // the plain edit
                               EXPECT_TRUE(controls[2].Visible);   // the combo
                               // The starting value "green" is the second of three entries, hence
                               // row 1.
                               EXPECT_EQ(controls[2].ItemIndex, 1);
                               EXPECT_FALSE(d.SetText(u"edtInput", u"hidden"));
                               // Rows run from 0 to 2, so 3 is the first one out of range.
                               EXPECT_FALSE(d.SelectRow(u"cbbInput", 3));
                               EXPECT_TRUE(d.SelectRow(u"cbbInput", 2));
                               EXPECT_EQ(d.Controls()[2].Value, u"blue");
                               EXPECT_TRUE(d.Press(u"btnOK"));
                             },
                             qz::hosts::mrNone});
  WideString value = u"green";
  EXPECT_TRUE(InputQueryDlg(ui, u"Pick a colour", value, u"", {u"red", u"green", u"blue"}));
  EXPECT_EQ(value, u"blue");

  // This query has a mask and no items, so the masked edit is shown and now takes the input that
  // the combo took before.
  ui.DialogScript.push_back({WideString(TDlgInput::kKind),
                             [](IDialogViewModel& model) {
                               auto& d = dynamic_cast<TDlgInput&>(model);
                               EXPECT_TRUE(d.SetText(u"medtInput", u"2026"));
                               EXPECT_EQ(d.Controls()[3].Hint, u"0000");
                               EXPECT_TRUE(d.Press(u"btnCancel"));
                             },
                             qz::hosts::mrNone});
  EXPECT_FALSE(InputQueryDlg(ui, u"Year", value, u"0000"));
  // The value still holds "blue" from the first query, as "2026" was dropped on cancel.
  EXPECT_EQ(value, u"blue");
}

TEST(InputDialogTest, LayoutFollowsTheControls) {
  TDlgInput d(u"Prompt");
  // The sums repeat the label, input and button heights as plain numbers, so a change to those
  // private constants must be made here too.
  EXPECT_EQ(d.InputTop(), d.LabelTop() + 13 + 5);
  EXPECT_EQ(d.ButtonTop(), d.InputTop() + 21 + 15);
  EXPECT_EQ(d.ClientHeight(), d.ButtonTop() + 25 + 13);
  EXPECT_EQ(d.DropDownCount(), 12);
}

}  // namespace
}  // namespace qz::addin
