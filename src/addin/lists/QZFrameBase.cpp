/*
 * Keeps a frame registered for theme changes from construction to destruction, so a notifier
 * passed in has to outlive the frame.
 */
#include "addin/lists/QZFrameBase.h"

namespace qz::addin {

TFrameBase::TFrameBase(TNotifier* ANotifier) : FNotifier(ANotifier) {
  if (FNotifier != nullptr) {
    FNotifier->RegisterNotifier(
        niThemeChanged, TNotifyEvent::Of<TFrameBase, &TFrameBase::ThemeChanged>(this), false);
  }
}

TFrameBase::~TFrameBase() {
  // Freed by hand, since member order would destroy it only after FControls.
  FShortcutKeyHacker.reset();
  if (FNotifier != nullptr) {
    FNotifier->UnregisterNotifier(
        niThemeChanged, TNotifyEvent::Of<TFrameBase, &TFrameBase::ThemeChanged>(this), false);
  }
}

void TFrameBase::ApplyTheme() { ApplyThemeToFrame(FControls); }

}  // namespace qz::addin
