// The add-in behind the web host's COM object: it wires the user settings, the main-application
// client, the dialog service and the application model together. A derived class says which
// dialog service, client and editor binding to use; Initialize then builds the add-in in that
// order, the main application not yet contacted.
#pragma once

#include <memory>

#include "webhost/addin/QZW.WA.Addin.App.h"
#include "webhost/host/QZW.WA.Host.Win.Manager.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"
#include "webhost/ui/QZW.WA.UI.h"

namespace qzw::wa {

using addin::TQZApplication;
using addin::TQZOleApplicationFactory;
using addin::TQZDocument;
using pub::TAddinCommand;

class TBaseAddin {
 public:
  TBaseAddin() = default;
  virtual ~TBaseAddin();
  TBaseAddin(const TBaseAddin&) = delete;
  TBaseAddin& operator=(const TBaseAddin&) = delete;

  virtual std::unique_ptr<ui::IAddinUI> CreateUI() = 0;
  virtual std::unique_ptr<host::IHostManager> CreateHostManager() = 0;
  // Makes the editor's application object; raises when the editor cannot be reached.
  virtual TQZOleApplicationFactory GetOleFactory() = 0;

  // Loads the user settings, then makes the client, the dialog service and the application.
  virtual void Initialize();

  // After every command, failed ones too: the user settings saved, the progress closed.
  void CommandExecuted(const TAddinCommand& command);
  void DocumentChanged();
  // The active document, its style loaded.
  TQZDocument* ObtainActiveDocument();

  ui::IAddinUI& UI() const { return *FUI; }
  TQZApplication& QZApp() const { return *FQZApp; }
  // The main-application client of the executor and the dialogs.
  host::IHostManager& HostManager() const { return *FHostManager; }
  // The build for WPS Office (its own registration, no formatting settings of its own).
  bool WPSBuild() const noexcept { return FWPSBuild; }
  void SetWPSBuild(bool value) noexcept { FWPSBuild = value; }

 protected:
  // The document's stored style becomes the user's when its file exists; then the user's style
  // is loaded (a failure goes to the debug trace only).
  void PrepareDocument(TQZDocument* document);
  void CreateApplication();

 private:
  bool FWPSBuild = false;
  std::unique_ptr<host::IHostManager> FHostManager;
  std::unique_ptr<ui::IAddinUI> FUI;
  // Last, so it goes first: its documents use the client and the dialogs.
  std::unique_ptr<TQZApplication> FQZApp;
};

}  // namespace qzw::wa
