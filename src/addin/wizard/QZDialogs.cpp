/*
 * Asks the user for one line of text and hands it back through a view model that a user-interface
 * service shows. InputQueryDlg picks one of three inputs, runs the dialog and copies the text out
 * on OK. The inputs share Text, so a Show method must run first to set the kind and the starting
 * text. Controls then describes the current state afresh at each call, while SetText, SelectRow
 * and Press change it.
 */
#include "addin/wizard/QZDialogs.h"

namespace qz::addin {

using namespace qz::hosts;

namespace {

// The id of the input control of each kind.
WideStringView InputId(TInputControlKind kind) {
  switch (kind) {
    case ickCombo:
      return u"cbbInput";
    case ickMaskEdit:
      return u"medtInput";
    default:
      return u"edtInput";
  }
}

}  // namespace

TDlgInput::TDlgInput(WideString prompt)
    : FPrompt(std::move(prompt)),
      FCaption(Translate(u"Input Query")),
      FOkCaption(Translate(u"OK")),
      FCancelCaption(Translate(u"Cancel")) {}

void TDlgInput::ShowCombo(const std::vector<WideString>& items, const WideString& value) {
  FControl = ickCombo;
  FItems = items;
  // A non-empty value that is not among the items is kept as the text; Controls then reports row
  // -1.
  Text = value.empty() && !items.empty() ? items.front() : value;
}

void TDlgInput::ShowMaskEdit(WideString editMask) {
  FControl = ickMaskEdit;
  FEditMask = std::move(editMask);
  Text.clear();
}

void TDlgInput::ShowEdit(const WideString& value) {
  FControl = ickEdit;
  Text = value;
  FCaretPos = static_cast<int>(value.size());
}

std::vector<TDialogControl> TDlgInput::Controls() {
  const int width = 260;
  const TRect input{8, InputTop(), 8 + width, InputTop() + kInputHeight};
  const auto index = [&]() -> int {
    // The first match wins, so with duplicate entries the row reported can differ from the one
    // picked.
    for (size_t i = 0; i < FItems.size(); ++i) {
      if (FItems[i] == Text) return static_cast<int>(i);
    }
    return -1;
  };
  // The order is fixed, as the tests read the controls by position. All three inputs share one
  // rectangle, so exactly one may be visible. The buttons are set from the right edge at 268: OK
  // spans 112 to 187 and Cancel 193 to 268, each 75 wide with 6 between.
  return {
      {.Id = u"lblPrompt",
       .Kind = dckLabel,
       .Caption = FPrompt,
       .Bounds = {8, kLabelTop, 8 + width, kLabelTop + kLabelHeight}},
      {.Id = u"edtInput",
       .Kind = dckEdit,
       .Value = FControl == ickEdit ? Text : WideString(),
       .Visible = FControl == ickEdit,
       .Bounds = input},
      {.Id = u"cbbInput",
       .Kind = dckComboBox,
       .Value = FControl == ickCombo ? Text : WideString(),
       .Visible = FControl == ickCombo,
       .Items = FItems,
       .ItemIndex = FControl == ickCombo ? index() : -1,
       .Bounds = input},
      {.Id = u"medtInput",
       .Kind = dckEdit,
       .Value = FControl == ickMaskEdit ? Text : WideString(),
       .Visible = FControl == ickMaskEdit,
       .Hint = FEditMask,
       .Bounds = input},
      {.Id = u"btnOK",
       .Kind = dckButton,
       .Caption = FOkCaption,
       .Bounds = {8 + width - 156, ButtonTop(), 8 + width - 81, ButtonTop() + kButtonHeight}},
      {.Id = u"btnCancel",
       .Kind = dckButton,
       .Caption = FCancelCaption,
       .Bounds = {8 + width - 75, ButtonTop(), 8 + width, ButtonTop() + kButtonHeight}},
  };
}

bool TDlgInput::SetText(WideStringView id, WideStringView text) {
  // Input for a hidden control is refused and leaves Text alone.
  if (id != InputId(FControl)) return false;
  Text = WideString(text);
  FCaretPos = static_cast<int>(Text.size());
  return true;
}

bool TDlgInput::SelectRow(WideStringView id, int row, bool) {
  if (FControl != ickCombo || id != InputId(FControl)) return false;
  // The check comes before the cast, since a negative row would turn into a huge index.
  if (row < 0 || row >= static_cast<int>(FItems.size())) return false;
  Text = FItems[static_cast<size_t>(row)];
  return true;
}

bool TDlgInput::Press(WideStringView id) {
  if (id == u"btnOK") {
    ModalResult = mrOk;
    return true;
  }
  if (id == u"btnCancel") {
    ModalResult = mrCancel;
    return true;
  }
  return false;
}

bool InputQueryDlg(qz::hosts::IUserInterface& ui, WideStringView prompt, WideString& value,
                   WideStringView editMask, const std::vector<WideString>& items) {
  TDlgInput dialog{WideString(prompt)};
  // Items win over a mask, and the masked edit does not take over value.
  if (!items.empty()) {
    dialog.ShowCombo(items, value);
  } else if (!editMask.empty()) {
    dialog.ShowMaskEdit(WideString(editMask));
  } else {
    dialog.ShowEdit(value);
  }
  // Any result but OK leaves value untouched, whatever was typed.
  if (ui.ShowDialog(TDlgInput::kKind, dialog, kNoWindow) != qz::hosts::mrOk) return false;
  value = dialog.Text;
  return true;
}

}  // namespace qz::addin
