// The web host's in-process COM server: the identities of both builds, the automation object
// "WordAddinHost" with its eleven ribbon members, the add-in singleton, and the module that the
// word processor loads (class factory, registration, the reverse channel's window and
// "plugin.pid").
//
// Type library "QZWeb" 1.0 (locale 0x409), "QZWPS" in the build for WPS Office:
//   library               {45059A1A-0906-46A6-8153-A1614CC8312C}  WPS {33F56676-40C2-4670-B288-365C0A0F908D}
//   IWordAddinHost        {4E9406BF-C83C-45DE-AC15-F66AAF2BC1B2}  WPS {3A0CE745-1E3E-4EBE-B728-9FC9A8C72314}
//   IWordAddinHostEvents  {3F44D89A-884A-45C2-ABE8-B7C277E70517}  WPS {5CF27CA5-EA54-47F7-ACDB-4E57445C1077}
//   WordAddinHost         {C1DC2C4A-13EF-4CDB-A312-3EA99D482F3D}  WPS {72822B44-44EE-43B1-998E-0EE0FEF17C60}
// ProgID "QZWeb.WordAddinHost" ("QZWPS.WordAddinHost"), description "WordAddinHost Object",
// in-process, apartment threading, a new object for every request.
#pragma once

#include <memory>

#include "hosts/AddinEnvironment.h"
#include "hosts/ComConnectionPoints.h"
#include "webhost/main/QZW.WA.CommandExecutor.h"
#include "webhost/main/QZW.WA.MainForm.h"
#include "webhost/main/QZW.WA.ToolbarProvider.h"

namespace qzw::wa {

namespace hosts = ::qz::hosts;

struct TWebHostIdentity {
  hosts::TIID LibID;
  hosts::TIID IID_IWordAddinHost;
  hosts::TIID IID_IWordAddinHostEvents;
  hosts::TCLSID CLSID_WordAddinHost;
  WideString LibName;  // "QZWeb" or "QZWPS"
};
const TWebHostIdentity& WebHostIdentity(bool wps);
hosts::TComClassInfo WebHostClassInfo(bool wps);

// The members of IWordAddinHost.
enum : hosts::DISPID {
  DISPID_OnLoaded = 0xCA,
  DISPID_OnButtonClicked = 0xCB,
  DISPID_OnGetLabel = 0xCC,
  DISPID_OnGetSupertip = 0xCD,
  DISPID_OnGetEnabled = 0xCE,
  DISPID_OnDocumentChanged = 0xCF,
  DISPID_OnGetItemCount = 0xD0,
  DISPID_OnGetItemLabel = 0xD1,
  DISPID_OnGetItemIndex = 0xD2,
  DISPID_OnGetMenuContent = 0xD3,
  DISPID_OnItemClicked = 0xD4,
};

// The number and date formats of the host's own conversions: fixed by the Word build when its
// first object is made, the system's in the build for WPS Office. The process's locale is left
// alone.
struct TWebHostFormatSettings {
  WideString ThousandSeparator;
  WideString DecimalSeparator;
  WideString DateSeparator;
  WideString ShortDateFormat;
  WideString LongDateFormat;
  bool Fixed = false;
};

class TWebHostCore;

// The add-in of the module: the dialog service, the main-application client and the running
// word processor of its environment, with the executor and the toolbar provider.
class TAddin : public TBaseAddin {
 public:
  explicit TAddin(TWebHostCore& core);
  std::unique_ptr<ui::IAddinUI> CreateUI() override;
  std::unique_ptr<host::IHostManager> CreateHostManager() override;
  TQZOleApplicationFactory GetOleFactory() override;
  void Initialize() override;

  TCommandExecutor& CommandExecutor() { return *FCommandExecutor; }
  TToolbarProvider& ToolbarProvider() { return *FToolbarProvider; }

 private:
  TWebHostCore& FCore;
  std::unique_ptr<TCommandExecutor> FCommandExecutor;
  std::unique_ptr<TToolbarProvider> FToolbarProvider;
};

// What the module's objects share, living as long as the last of them.
class TWebHostCore {
 public:
  struct TOptions {
    bool WPS = false;
    // The window system of the reverse channel; nullptr: the environment's, else the module
    // makes the desktop's.
    ::platform::IWindowMessages* Windows = nullptr;
    // The dialog service; empty: the host's own.
    std::function<std::unique_ptr<ui::IAddinUI>()> MakeUI = {};
  };
  TWebHostCore(hosts::TAddinEnvironment& env, TOptions options);
  ~TWebHostCore();

  // The add-in, made on the first call; a failed making leaves none behind and raises.
  TAddin& AddinInstance();
  bool HasAddin() const noexcept { return FAddin != nullptr; }
  host::IHostManager* HostManager() const { return FAddin ? &FAddin->HostManager() : nullptr; }
  // Creates the hidden window and writes "plugin.pid".
  void CreateMainForm();
  TfrmMain* MainForm() const { return FMainForm.get(); }
  void DestroyMainForm() { FMainForm.reset(); }

  void FixFormatSettings();
  const TWebHostFormatSettings& FormatSettings() const noexcept { return FFormatSettings; }
  hosts::TAddinEnvironment& Env() const noexcept { return FEnv; }
  const TOptions& Options() const noexcept { return FOptions; }
  // The automation objects alive now.
  int& ObjectCount() noexcept { return FObjectCount; }

 private:
  hosts::TAddinEnvironment& FEnv;
  TOptions FOptions;
  std::unique_ptr<::platform::IWindowMessages> FOwnWindows;
  std::unique_ptr<TfrmMain> FMainForm;
  std::unique_ptr<TAddin> FAddin;
  TWebHostFormatSettings FFormatSettings;
  int FObjectCount = 0;
};

// The automation object "WordAddinHost": every member reaches the add-in first (whichever member
// comes first makes it) and answers under the safe-call rule. Its event point takes one sink.
class TWordAddinHost final : public hosts::TAutoObject, public hosts::IConnectionPointContainer {
 public:
  explicit TWordAddinHost(std::shared_ptr<TWebHostCore> core);
  ~TWordAddinHost() override;
  hosts::TComResult FindConnectionPoint(const hosts::TIID& iid,
                                        hosts::TConnectionPoint*& point) noexcept override;
  std::shared_ptr<IComObject> QueryInterface(const hosts::TIID& iid) override;

 private:
  void Initialize();
  TAddin& Addin() { return FCore->AddinInstance(); }

  std::shared_ptr<TWebHostCore> FCore;
  hosts::TConnectionPointContainer FConnectionPoints;
  hosts::TConnectionPoint* FConnectionPoint = nullptr;
};

// The module the word processor loads.
class TWebAddinHostModule final : public hosts::IComModule {
 public:
  explicit TWebAddinHostModule(TWebHostCore::TOptions options = {});
  ~TWebAddinHostModule() override;

  // The class factory registered, the hidden window made and "plugin.pid" written.
  hosts::TComResult OnLoad(hosts::TAddinEnvironment& environment) noexcept override;
  // The window goes ("plugin.pid" stays); objects the host still holds keep the add-in.
  hosts::TComResult OnUnload() noexcept override;
  hosts::TComResult GetClassObject(const hosts::TCLSID& classID,
                                   std::shared_ptr<hosts::IClassFactory>& factory) noexcept override;
  hosts::TComResult RegisterServer() noexcept override;
  hosts::TComResult UnregisterServer() noexcept override;
  // S_OK while no object of the module is alive, else S_FALSE.
  hosts::TComResult DllCanUnloadNow() noexcept override;

  const std::shared_ptr<TWebHostCore>& Core() const noexcept { return FCore; }

 private:
  TWebHostCore::TOptions FOptions;
  std::shared_ptr<TWebHostCore> FCore;
  std::unique_ptr<hosts::TComServer> FComServer;
  std::shared_ptr<hosts::TComObjectFactory> FFactory;
};

}  // namespace qzw::wa
