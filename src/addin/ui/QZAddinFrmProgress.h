// The progress window as a view-model: a message line over a bar, shown without a modal loop
// through the user-interface service while a document is formatted. The caller keeps the
// window, updates it and frees it when the operation ends; freeing closes it.
#pragma once

#include <memory>

#include "hosts/UserInterface.h"

namespace qz::addin {

class TAddinFrmProgress {
 public:
  // Client size of the window; it is centred on the screen.
  static constexpr int kWidth = 340;
  static constexpr int kHeight = 113;

  explicit TAddinFrmProgress(qz::hosts::IUserInterface& AUI);
  ~TAddinFrmProgress();
  TAddinFrmProgress(const TAddinFrmProgress&) = delete;
  TAddinFrmProgress& operator=(const TAddinFrmProgress&) = delete;

  // Opens the window without an owner (AAddinHandle is not used), centred on the screen and
  // brought to the front above every other window.
  static std::unique_ptr<TAddinFrmProgress> ShowForm(qz::hosts::IUserInterface& AUI,
                                                     platform::HWND AAddinHandle);

  const WideString& MessageText() const noexcept { return FMessageText; }
  // Shown at once.
  void SetMessageText(WideString AValue);
  // The bar's maximum first, then its position; a position beyond the range shows a full bar
  // and one below zero an empty bar.
  void UpdateProgress(int AValue, int ARange);
  int Max() const noexcept { return FMax; }
  int Position() const noexcept { return FPosition; }

 private:
  qz::hosts::IUserInterface& FUI;
  WideString FMessageText;
  int FMax = 100;
  int FPosition = 0;
};

}  // namespace qz::addin
