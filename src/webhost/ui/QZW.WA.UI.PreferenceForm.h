// The preference dialog: instant formatting (taking effect after a restart), starting and
// closing the main application with the word processor (hidden, kept as they are), and the
// About texts.
#pragma once

#include "webhost/ui/QZW.WA.UI.BaseForm.h"

namespace qzw::wa::ui {

class TfrmPreference : public TfrmBase {
 public:
  WideString Kind() const override { return u"TfrmPreference"; }
  WideString Caption() const override { return ::qz::Translate(u"Preference"); }
  void LoadData() override;
  void SaveData() override;
  bool Toggle(WideStringView id) override;

  // The state the dialog shows and edits.
  bool LiveFormat = false;
  bool AutoStart = false;
  bool AutoClose = false;
  WideString AutoStartCaption;
  WideString AutoCloseCaption;
  // The restart hint, or the notice that a restart is pending (then shown in red, bold).
  WideString RestartText;
  bool RestartPending = false;
  WideString SoftwareName;
  WideString Version;
  // The maker's notice, its years running to the current one.
  WideString Notice;

 protected:
  void AddControls(std::vector<TDialogControl>& controls) override;
};

}  // namespace qzw::wa::ui
