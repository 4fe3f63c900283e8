// The base of the web host's dialogs as view-models on the dialog service: the document the
// dialog works on, its texts translated when it is made, its state loaded when the service shows
// it (LoadSettings) and applied only when it closes with OK (ApplySettings); a closing dialog
// may still change its result (CloseQuery). The service shows it modally in front of the word
// processor (the dialog service brings it forward; no synthetic click is sent).
//
// Like every dialog of the suite it publishes its controls and takes the user's actions by
// control id (the dialog form of the user-interface service); the base adds its OK and Cancel
// buttons after the descendant's controls.
#pragma once

#include "hosts/DialogForm.h"
#include "hosts/UserInterface.h"
#include "webhost/addin/QZW.WA.Addin.Doc.h"

namespace qzw::wa::ui {

using ::qz::WideString;
using ::qz::WideStringView;
using ::qz::hosts::IDialogViewModel;
using ::qz::hosts::IUserInterface;
using ::qz::hosts::TDialogControl;
using ::qz::hosts::TModalResult;

class TfrmBase : public ::qz::hosts::TDialogForm {
 public:
  TfrmBase() : TDialogForm(u"btnOk", u"btnCancel") {}
  ~TfrmBase() override = default;

  // The dialog service's name of the form.
  virtual WideString Kind() const = 0;
  virtual void Translate() {}
  virtual void LoadData() {}
  virtual void SaveData() {}

  // ----- the dialog service's protocol
  void LoadSettings() override { LoadData(); }
  void ApplySettings() override { SaveData(); }
  void CloseQuery(TModalResult& result) override { result = Closed(result); }

  // Stores the document and shows the dialog modally (loaded, and saved on OK); true when OK
  // closed it.
  bool ShowForm(IUserInterface& ui, addin::TQZDocument* document);

 protected:
  // While the dialog closes, before OK is applied; may turn the result into OK.
  virtual TModalResult Closed(TModalResult result) { return result; }
  // "Ok" and "Cancel" along the bottom right of the 640 x 480 form.
  void AddButtons(std::vector<TDialogControl>& controls) override;
  // The service the dialog is shown by, while it is shown (its colour dialog, for one).
  IUserInterface* UI() const noexcept { return FUI; }

  addin::TQZDocument* FQZDoc = nullptr;
  bool FOkEnabled = true;

 private:
  IUserInterface* FUI = nullptr;
};

}  // namespace qzw::wa::ui
