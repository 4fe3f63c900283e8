#include "addin/wizard/QZDialogs.h"

namespace qz::addin {

TDlgInput::TDlgInput(WideString prompt)
    : FPrompt(std::move(prompt)),
      FCaption(Translate(u"Input Query")),
      FOkCaption(Translate(u"OK")),
      FCancelCaption(Translate(u"Cancel")) {}

void TDlgInput::ShowCombo(const std::vector<WideString>& items, const WideString& value) {
  FControl = ickCombo;
  FItems = items;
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

bool InputQueryDlg(qz::hosts::IUserInterface& ui, WideStringView prompt, WideString& value,
                   WideStringView editMask, const std::vector<WideString>& items) {
  TDlgInput dialog{WideString(prompt)};
  if (!items.empty()) {
    dialog.ShowCombo(items, value);
  } else if (!editMask.empty()) {
    dialog.ShowMaskEdit(WideString(editMask));
  } else {
    dialog.ShowEdit(value);
  }
  if (ui.ShowDialog(TDlgInput::kKind, dialog, kNoWindow) != qz::hosts::mrOk) return false;
  value = dialog.Text;
  return true;
}

}  // namespace qz::addin
