#include "hosts/DialogForm.h"

#include <algorithm>

#include "foundation/app/Common.h"

namespace qz::hosts {

using qz::WideString;
using qz::WideStringView;

std::vector<TDialogControl> TDialogForm::Controls() {
  std::vector<TDialogControl> controls;
  AddControls(controls);
  AddButtons(controls);
  return controls;
}

const TDialogControl* TDialogForm::Find(const std::vector<TDialogControl>& controls,
                                        WideStringView id) {
  const auto it = std::find_if(controls.begin(), controls.end(),
                               [&](const TDialogControl& c) { return c.Id == id; });
  return it == controls.end() ? nullptr : &*it;
}

bool TDialogForm::CanAct(WideStringView id) {
  const std::vector<TDialogControl> controls = Controls();
  const TDialogControl* control = Find(controls, id);
  return control && control->Visible && control->Enabled;
}

bool TDialogForm::Press(WideStringView id) {
  if (!CanAct(id)) return false;
  if (!FOkId.empty() && id == FOkId) {
    ModalResult = mrOk;
    return true;
  }
  if (!FCancelId.empty() && id == FCancelId) {
    ModalResult = mrCancel;
    return true;
  }
  return DoPress(id);
}

bool TDialogForm::KeyPress(WideStringView key) {
  if (key != u"Escape") return false;
  ModalResult = mrCancel;
  return true;
}

WideString ColorSettingText(int32_t color) {
  const auto value = static_cast<qz::TColor>(color);
  if (qz::IsSystemColor(value)) return u"system " + qz::IntToStr(value & 0xFFFFFF);
  return ColorToHexText(value);
}

bool ChooseSettingColor(IUserInterface& ui, int32_t& color) {
  auto value = static_cast<uint32_t>(color);
  if (qz::IsSystemColor(value)) value = 0;
  if (!ui.ChooseColor(value)) return false;
  color = static_cast<int32_t>(value);
  return true;
}

}  // namespace qz::hosts
