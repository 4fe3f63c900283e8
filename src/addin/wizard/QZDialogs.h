// The dialog that asks for one line of text: a prompt over one input control, which is a plain
// edit, a drop-down list of given entries or an edit with an input mask, and OK and Cancel. The
// add-in's insert-comment command asks with it. Its controls: the label "lblPrompt", the inputs
// "edtInput", "cbbInput" and "medtInput" (one of them shown), and the buttons "btnOK" and
// "btnCancel".
#pragma once

#include <vector>

#include "base/QZXBase.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

using platform::HWND;
using platform::kNoWindow;

enum TInputControlKind { ickEdit, ickCombo, ickMaskEdit };

class TDlgInput : public qz::hosts::IDialogViewModel {
 public:
  // The kind under which the user-interface service shows it.
  static constexpr WideStringView kKind = u"TDlgInput";

  // The caption and buttons take their translated texts, the label the prompt; the plain edit
  // is the control shown until another is chosen.
  explicit TDlgInput(WideString prompt);

  const WideString& Prompt() const noexcept { return FPrompt; }
  WideString Caption() const override { return FCaption; }
  const WideString& OkCaption() const noexcept { return FOkCaption; }
  const WideString& CancelCaption() const noexcept { return FCancelCaption; }

  // The layout the texts give, in pixels: the input 5 below the label, OK 15 below the input,
  // Cancel level with OK, and the client area ending 13 below OK.
  int LabelTop() const noexcept { return kLabelTop; }
  int InputTop() const noexcept { return kLabelTop + kLabelHeight + 5; }
  int ButtonTop() const noexcept { return InputTop() + kInputHeight + 15; }
  int ClientHeight() const noexcept { return ButtonTop() + kButtonHeight + 13; }

  // The control shown, and what each holds.
  TInputControlKind Control() const noexcept { return FControl; }
  // The combo shows items (at most 12 at once when dropped down) and starts at value, or at the
  // first item when value is empty.
  void ShowCombo(const std::vector<WideString>& items, const WideString& value);
  // The masked edit with that mask, starting empty.
  void ShowMaskEdit(WideString editMask);
  // The plain edit with value and the caret after its last character.
  void ShowEdit(const WideString& value);

  const std::vector<WideString>& Items() const noexcept { return FItems; }
  const WideString& EditMask() const noexcept { return FEditMask; }
  int DropDownCount() const noexcept { return 12; }
  int CaretPos() const noexcept { return FCaretPos; }
  // The text of the control shown; the user edits it.
  WideString Text;

  std::vector<qz::hosts::TDialogControl> Controls() override;
  // Typing into the input shown; a combo entry picked by its row.
  bool SetText(WideStringView id, WideStringView text) override;
  bool SelectRow(WideStringView id, int row, bool extend = false) override;
  bool Press(WideStringView id) override;

 private:
  static constexpr int kLabelTop = 8;
  static constexpr int kLabelHeight = 13;
  static constexpr int kInputHeight = 21;
  static constexpr int kButtonHeight = 25;

  WideString FPrompt;
  WideString FCaption;
  WideString FOkCaption;
  WideString FCancelCaption;
  TInputControlKind FControl = ickEdit;
  std::vector<WideString> FItems;
  WideString FEditMask;
  int FCaretPos = 0;
};

// Asks for a text: with items the combo, else with a mask the masked edit, else the plain edit
// with value. True on OK, value then the text of the control shown; otherwise false and value
// as it was.
bool InputQueryDlg(qz::hosts::IUserInterface& ui, WideStringView prompt, WideString& value,
                   WideStringView editMask = {}, const std::vector<WideString>& items = {});

}  // namespace qz::addin
