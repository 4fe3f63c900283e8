#include "webhost/ui/QZW.WA.UI.BaseForm.h"

namespace qzw::wa::ui {

bool TfrmBase::ShowForm(IUserInterface& ui, addin::TQZDocument* document) {
  FQZDoc = document;
  Translate();
  LoadData();
  FModalResult = Closed(ui.ShowDialog(Kind(), *this, ::platform::kNoWindow));
  if (FModalResult != ::qz::hosts::mrOk) return false;
  SaveData();
  return true;
}

}  // namespace qzw::wa::ui
