// The base of the add-in's modal dialogs as a view-model: its owner window, the document it works
// on, its OK, Cancel and Help buttons, Escape, and the order in which settings are loaded, shown
// and applied. ShowForm runs a dialog through the user-interface service:
//
//   form := TForm(context, ...)       creation: InitForm (texts), descendants may load already
//   form.AddinHandle, form.FQZDoc     the owner window and the document
//   UI.ShowDialog(kind, form, owner)  LoadSettings; the user acts; ApplySettings only on OK
//   form released                     on every path, also when something raises
//
// A dialog publishes its controls (TDialogControl) and takes the user's actions by control id
// (the dialog form of the user-interface service); the base adds its three buttons after the
// descendant's controls.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/DialogForm.h"
#include "hosts/UserInterface.h"
#include "hosts/mainapp/QZHostIntf.h"

namespace qz::addin {

class TQZListHeaderManager;
class TNotifier;
class TQZOleEditorInfo;
class TfrmBalloon;

using qz::hosts::IDialogViewModel;
using qz::hosts::IUserInterface;
using qz::hosts::TDialogControl;
using qz::hosts::TModalResult;

// What the dialogs ask of the document session they work on.
class IAddinDocument {
 public:
  virtual ~IAddinDocument() = default;
  // Hides the citations' details behind "{#}" and removes the reference list.
  virtual void OleUnformat() = 0;
  // Removes every field code of the suite from the document.
  virtual void OleRemoveFields() = 0;
  // Binds the main application for the document and exports all its references into a
  // library folder.
  virtual void OleExport() = 0;
  virtual const TQZOleEditorInfo& EditorInfo() const = 0;
};

// What the dialogs stand on.
struct TAddinDialogContext {
  IUserInterface& UI;
  TQZConfigAddinUser& Settings;
  // The main application's internal interface, bound (and started) when asked; nullptr when it
  // cannot be had, the binder having told the user.
  std::function<std::shared_ptr<qz::hosts::mainapp::IQZInternals>()> BindHost{};
  // The name of the help file; by default the system settings' HelpFile.
  std::function<WideString()> HelpFile{};
  // The list views' header manager (none: the add-in's own, "WDListHeaders.dat") and the
  // notification hub that tells them of theme and header changes (none: they hear nothing).
  TQZListHeaderManager* ListHeaders = nullptr;
  TNotifier* Notifier = nullptr;
  // The balloon of the notices; none: the user-interface service's, at the mouse pointer.
  TfrmBalloon* Balloon = nullptr;
};

// The header manager of the dialogs' reference lists, by the rule above.
TQZListHeaderManager* DialogListHeaders(const TAddinDialogContext& AContext);

class TAddinFrmBase : public qz::hosts::TDialogForm {
 public:
  TAddinFrmBase(TAddinDialogContext& AContext, WideString AKind, WideString ACaption);
  TAddinFrmBase(const TAddinFrmBase&) = delete;
  TAddinFrmBase& operator=(const TAddinFrmBase&) = delete;
  ~TAddinFrmBase() override = default;

  // Runs a dialog of class TForm (made from the context and args) over the window AAddinHandle
  // (kNoWindow: no owner) on the document AQZDoc (may be nullptr); true exactly when it closed
  // with OK.
  template <class TForm, class... TArgs>
  static bool ShowForm(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                       IAddinDocument* AQZDoc, TArgs&&... AArgs) {
    TForm form(AContext, std::forward<TArgs>(AArgs)...);
    form.AddinHandle = AAddinHandle;
    form.FQZDoc = AQZDoc;
    return form.Run() == qz::hosts::mrOk;
  }

  // The kind the service shows the dialog by: its form class's name.
  const WideString& Kind() const noexcept { return FKind; }
  WideString Caption() const override { return FCaption; }
  bool Press(WideStringView AId) override;

  // The host's window that owns the dialog (a window handle as wide as a pointer); kNoWindow for
  // none.
  platform::HWND AddinHandle = platform::kNoWindow;
  IAddinDocument* FQZDoc = nullptr;

 protected:
  // Shows the dialog over its owner and answers how it closed.
  TModalResult Run();
  // The texts of the form; descendants call the base first.
  virtual void InitForm() {}
  void AddButtons(std::vector<TDialogControl>& AControls) override;
  // Opens the help file of the system settings for the dialog's window, with no topic.
  void ShowHelp();

  TAddinDialogContext& Context() noexcept { return FContext; }
  IUserInterface& UI() noexcept { return FContext.UI; }
  TQZConfigAddinUser& Settings() noexcept { return FContext.Settings; }
  // The buttons' state: Unformat hides Cancel and moves OK into its place.
  bool FCancelVisible = true;
  bool FOKEnabled = true;

 private:
  TAddinDialogContext& FContext;
  WideString FKind;
  WideString FCaption;
};

}  // namespace qz::addin
