// The base of the web host's dialogs as view-models on the dialog service: the document the
// dialog works on, its texts translated when it is made, its state loaded when the service shows
// it (LoadSettings) and applied only when it closes with OK (ApplySettings); a closing dialog
// may still change its result (CloseQuery). The service shows it modally in front of the word
// processor (the dialog service brings it forward; no synthetic click is sent).
#pragma once

#include "hosts/UserInterface.h"
#include "webhost/addin/QZW.WA.Addin.Doc.h"

namespace qzw::wa::ui {

using ::qz::WideString;
using ::qz::hosts::IDialogViewModel;
using ::qz::hosts::IUserInterface;
using ::qz::hosts::TModalResult;

class TfrmBase : public IDialogViewModel {
 public:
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

  addin::TQZDocument* FQZDoc = nullptr;
};

}  // namespace qzw::wa::ui
