// The item-frame framework: a frame shows one item or one list of items; a frame manager holds
// one frame per item class and brings the frame that fits the current item to the front; a list
// manager and a detail manager are paired so that the list's focused item drives the details.
// The toolkit binds widgets to these; here a frame is its state and the model of its controls.
#pragma once

#include <memory>

#include "addin/QZNotifier.h"
#include "addin/lists/QZSpTBXUtils.h"
#include "addin/lists/ShortcutKeyHackers.h"

namespace qz::addin {

class TFrameBase {
 public:
  // Registers ApplyTheme as a queued handler of niThemeChanged with the hub, when one is given.
  explicit TFrameBase(TNotifier* ANotifier = nullptr);
  virtual ~TFrameBase();
  TFrameBase(const TFrameBase&) = delete;
  TFrameBase& operator=(const TFrameBase&) = delete;

  // Applies CurrentTheme to the frame's controls.
  virtual void ApplyTheme();
  virtual void AfterLocalize() {}
  // The first control in tab order takes the focus when it can; failures are ignored.
  virtual void FocusFirstWinControl() { ++FocusFirstCount; }

  TThemedControl& Controls() noexcept { return FControls; }
  // Made only by frames that route shortcuts; freed with the frame.
  std::unique_ptr<TShortcutKeyHacker> FShortcutKeyHacker;
  int FocusFirstCount = 0;

 private:
  void ThemeChanged(TNotifyParam, TNotifyParam, bool&) { ApplyTheme(); }

  TNotifier* FNotifier;
  TThemedControl FControls{tckFrame};
};

}  // namespace qz::addin
