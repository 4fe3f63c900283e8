// What the add-ins' dialogs share as view-models that publish their controls: the descendant
// lists its controls and does the work of its own buttons; the form adds its buttons after
// them, refuses a press on a control that is hidden or disabled, closes with OK or Cancel from
// the buttons that stand for them, and cancels on Escape. The user's other actions (typing,
// toggling, picking a row) stay the descendant's, which asks CanAct first where a control can
// be hidden or disabled.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/UserInterface.h"

namespace qz::hosts {

class TDialogForm : public IDialogViewModel {
 public:
  std::vector<TDialogControl> Controls() override;
  bool Press(qz::WideStringView id) override;
  bool KeyPress(qz::WideStringView key) override;

  // A control of a list, found by id; nullptr when there is none.
  static const TDialogControl* Find(const std::vector<TDialogControl>& controls,
                                    qz::WideStringView id);

 protected:
  // okId and cancelId: the buttons that close the dialog with OK and with Cancel (empty: none).
  TDialogForm(qz::WideString okId, qz::WideString cancelId)
      : FOkId(std::move(okId)), FCancelId(std::move(cancelId)) {}

  // The descendant's controls, then the form's buttons.
  virtual void AddControls(std::vector<TDialogControl>&) {}
  virtual void AddButtons(std::vector<TDialogControl>&) {}
  // A button of the descendant; false when it has none of that id.
  virtual bool DoPress(qz::WideStringView) { return false; }
  // Whether the control of that id is shown and enabled, so that the user can act on it.
  bool CanAct(qz::WideStringView id);

 private:
  qz::WideString FOkId;
  qz::WideString FCancelId;
};

// The text a colour box shows for a colour setting (0x00BBGGRR, or a system colour): "#RRGGBB",
// or "system N" with the system colour's number.
qz::WideString ColorSettingText(int32_t color);
// The colour dialog for a colour setting; it starts on black for a system colour. True with the
// chosen colour in color; false leaves it.
bool ChooseSettingColor(IUserInterface& ui, int32_t& color);

}  // namespace qz::hosts
