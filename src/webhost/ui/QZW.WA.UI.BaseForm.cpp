/*
 * Shows a form modally through the dialog service and gives it its OK and Cancel buttons.
 */
#include "webhost/ui/QZW.WA.UI.BaseForm.h"

#include "base/QZXBase.h"

namespace qzw::wa::ui {

bool TfrmBase::ShowForm(IUserInterface& ui, addin::TQZDocument* document) {
  FQZDoc = document;
  FUI = &ui;
  Translate();
  const bool ok = ui.ShowDialog(Kind(), *this, ::platform::kNoWindow) == ::qz::hosts::mrOk;
  // Cleared so that UI() is null again once the dialog has closed.
  FUI = nullptr;
  return ok;
}

void TfrmBase::AddButtons(std::vector<TDialogControl>& controls) {
  // Ok spans 472 to 552 and Cancel 560 to 632, leaving 8 units between them and 8 to the right
  // edge.
  controls.push_back({.Id = u"btnOk",
                      .Kind = ::qz::hosts::dckButton,
                      .Caption = ::qz::Translate(u"Ok"),
                      .Enabled = FOkEnabled,
                      .Bounds = {472, 445, 552, 467}});
  controls.push_back({.Id = u"btnCancel",
                      .Kind = ::qz::hosts::dckButton,
                      .Caption = ::qz::Translate(u"Cancel"),
                      .Bounds = {560, 445, 632, 467}});
}

}  // namespace qzw::wa::ui
