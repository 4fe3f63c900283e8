#include "addin/ui/QZAddinFrmProgress.h"

#include <algorithm>

namespace qz::addin {

TAddinFrmProgress::TAddinFrmProgress(qz::hosts::IUserInterface& AUI) : FUI(AUI) {
  FUI.ProgressOpen(platform::kNoWindow, {});
}

TAddinFrmProgress::~TAddinFrmProgress() { FUI.ProgressClose(); }

std::unique_ptr<TAddinFrmProgress> TAddinFrmProgress::ShowForm(qz::hosts::IUserInterface& AUI,
                                                               platform::HWND) {
  auto form = std::make_unique<TAddinFrmProgress>(AUI);
  // The window stays on top and comes to the front, so that it shows over the word processor
  // while the document is formatted.
  const platform::HWND window = AUI.ProgressWindow();
  if (window != platform::kNoWindow) {
    const qz::hosts::TRect screen = AUI.ScreenRect();
    const int left = screen.Left + (screen.Width() - kWidth) / 2;
    const int top = screen.Top + (screen.Height() - kHeight) / 2;
    AUI.SetWindowPlacement(window, {left, top, left + kWidth, top + kHeight}, true, true);
  }
  return form;
}

void TAddinFrmProgress::SetMessageText(WideString AValue) {
  FMessageText = std::move(AValue);
  FUI.ProgressMessage(FMessageText);
}

void TAddinFrmProgress::UpdateProgress(int AValue, int ARange) {
  FMax = std::max(ARange, 0);
  FPosition = std::clamp(AValue, 0, FMax);
  FUI.ProgressUpdate(FMax, FPosition);
}

}  // namespace qz::addin
