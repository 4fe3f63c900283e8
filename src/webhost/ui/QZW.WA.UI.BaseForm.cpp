#include "webhost/ui/QZW.WA.UI.BaseForm.h"

namespace qzw::wa::ui {

bool TfrmBase::ShowForm(IUserInterface& ui, addin::TQZDocument* document) {
  FQZDoc = document;
  Translate();
  return ui.ShowDialog(Kind(), *this, ::platform::kNoWindow) == ::qz::hosts::mrOk;
}

}  // namespace qzw::wa::ui
