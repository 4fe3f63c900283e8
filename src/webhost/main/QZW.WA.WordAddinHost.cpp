/*
 * Lets a word processor load the host as a COM module and routes its ribbon calls to one shared
 * add-in. OnLoad builds a core, a COM server and a class factory, then opens the message window;
 * the factory makes automation objects that share ownership of the core. A ribbon call goes
 * through such an object to the core's add-in, made on first need, and on to its command executor
 * or toolbar provider. Unloading drops the module's own hold on the core, which stays until the
 * last automation object has gone.
 */
#include "webhost/main/QZW.WA.WordAddinHost.h"

#include "platform/SocketWindowMessages.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.App.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"
#include "webhost/ui/QZW.WA.UI.h"

namespace qzw::wa {

using hosts::TComResult;
using hosts::TDispArgs;
using hosts::TVariant;

namespace {

// The values are matched by position: library, interface, event interface, class. All come from
// the same GUIDOf call, so a swapped pair would go unnoticed by the compiler.
const TWebHostIdentity kWordIdentity{
    hosts::GUIDOf(u"{45059A1A-0906-46A6-8153-A1614CC8312C}"),
    hosts::GUIDOf(u"{4E9406BF-C83C-45DE-AC15-F66AAF2BC1B2}"),
    hosts::GUIDOf(u"{3F44D89A-884A-45C2-ABE8-B7C277E70517}"),
    hosts::GUIDOf(u"{C1DC2C4A-13EF-4CDB-A312-3EA99D482F3D}"), u"QZWeb"};
const TWebHostIdentity kWPSIdentity{
    hosts::GUIDOf(u"{33F56676-40C2-4670-B288-365C0A0F908D}"),
    hosts::GUIDOf(u"{3A0CE745-1E3E-4EBE-B728-9FC9A8C72314}"),
    hosts::GUIDOf(u"{5CF27CA5-EA54-47F7-ACDB-4E57445C1077}"),
    hosts::GUIDOf(u"{72822B44-44EE-43B1-998E-0EE0FEF17C60}"), u"QZWPS"};

}  // namespace

const TWebHostIdentity& WebHostIdentity(bool wps) { return wps ? kWPSIdentity : kWordIdentity; }

// Only the ids and the names built on LibName differ between the builds; the class name,
// description, version and threading model are common to both.
hosts::TComClassInfo WebHostClassInfo(bool wps) {
  const TWebHostIdentity& id = WebHostIdentity(wps);
  hosts::TComClassInfo info;
  info.ClassID = id.CLSID_WordAddinHost;
  info.ClassName = u"WordAddinHost";
  info.ProgID = id.LibName + u".WordAddinHost";
  info.Description = u"WordAddinHost Object";
  info.LibID = id.LibID;
  info.LibMajor = 1;
  info.LibMinor = 0;
  info.LibName = id.LibName;
  info.LibHelp = id.LibName + u" Library";
  info.Instancing = hosts::TClassInstancing::ciMultiInstance;
  info.ThreadingModel = hosts::TThreadingModel::tmApartment;
  return info;
}

// ----- the add-in -----------------------------------------------------------------------------

TAddin::TAddin(TWebHostCore& core) : FCore(core) { SetWPSBuild(core.Options().WPS); }

// A MakeUI given in the options wins. Otherwise the dialog service gets a function in place of the
// host manager, so the manager is fetched when the service asks for it and not here.
std::unique_ptr<ui::IAddinUI> TAddin::CreateUI() {
  if (FCore.Options().MakeUI) return FCore.Options().MakeUI();
  return std::make_unique<ui::TAddinUI>(FCore.Env().UI,
                                        [this]() -> host::IHostManager& { return HostManager(); });
}

std::unique_ptr<host::IHostManager> TAddin::CreateHostManager() {
  return std::make_unique<host::THostManager>(FCore.Env());
}

TQZOleApplicationFactory TAddin::GetOleFactory() {
  hosts::TAddinEnvironment& env = FCore.Env();
  const bool wps = FCore.Options().WPS;
  // The factory captures the environment by reference and the build flag by value, but not the
  // add-in, so the environment is what has to outlive it.
  return [&env, wps](oleaddin::IQZOleEnvironment* oleEnv) {
    // Raises the word processor's assertion when none runs: the add-in is then not made.
    auto word = oleaddin::GetActiveWordApplication(env.Com, wps);
    return std::make_unique<oleaddin::TWinWordApplication>(
        oleEnv, std::move(word), oleaddin::WebHostPolicy(wps, env.Services.Sleep.get()));
  };
}

// Must run before CommandExecutor() or ToolbarProvider() is used, since both dereference pointers
// that are set only here.
void TAddin::Initialize() {
  // The text-input box of the commands is the environment's dialog service's.
  pub::SystemUIContext.Get().UI = &FCore.Env().UI;
  TBaseAddin::Initialize();
  FCommandExecutor = std::make_unique<TCommandExecutor>(this);
  FToolbarProvider = std::make_unique<TToolbarProvider>();
}

// ----- the core -------------------------------------------------------------------------------

TWebHostCore::TWebHostCore(hosts::TAddinEnvironment& env, TOptions options)
    : FEnv(env), FOptions(std::move(options)) {
  // The order of choice is the caller's window system, then the environment's, then one made and
  // owned here. FOptions.Windows is therefore set once the constructor is done.
  if (!FOptions.Windows) FOptions.Windows = env.Windows;
  if (!FOptions.Windows) {
    FOwnWindows = std::make_unique<::platform::TSocketWindowMessages>();
    FOptions.Windows = FOwnWindows.get();
  }
}

TWebHostCore::~TWebHostCore() {
  // The context is shared beyond this core, so it is cleared only if it still points to this
  // core's dialog service; a pointer set by someone else stays.
  if (FAddin && pub::SystemUIContext.Get().UI == &FEnv.UI) pub::SystemUIContext.Get().UI = nullptr;
  // The add-in and then the window go while the options and the window system they may rely on
  // still exist.
  FAddin.reset();
  FMainForm.reset();
}

TAddin& TWebHostCore::AddinInstance() {
  if (!FAddin) {
    auto addin = std::make_unique<TAddin>(*this);
    addin->Initialize();  // a raise drops the half-made add-in; the next call tries again
    // Stored only after Initialize has succeeded, so HasAddin() and HostManager() never show a
    // half-made add-in.
    FAddin = std::move(addin);
  }
  return *FAddin;
}

void TWebHostCore::CreateMainForm() {
  // An insert message can be the first thing to need the add-in, which is then made here. If that
  // raises, the exception reaches DoCMD and ends in its trace.
  FMainForm = std::make_unique<TfrmMain>(*FOptions.Windows, [this] {
    AddinInstance().CommandExecutor().Execute(u"QZW.InsertCitation");
  });
  // The write happens inside the load, so a file that cannot be written delays the load by all the
  // retries.
  WritePluginPid(FMainForm->Handle(), *FEnv.Services.Sleep);
}

void TWebHostCore::FixFormatSettings() {
  if (FOptions.WPS || FFormatSettings.Fixed) return;
  // The order is thousands, decimal and date separators, then the short and long date formats,
  // which gives 1,234.5 and 2024-3-7. The final true sets Fixed, so later objects change nothing.
  FFormatSettings = {u",", u".", u"-", u"yyyy-M-d", u"yyyy-M-d", true};
}

// ----- the automation object ------------------------------------------------------------------

TWordAddinHost::TWordAddinHost(std::shared_ptr<TWebHostCore> core)
    : TAutoObject(u"WordAddinHost"), FCore(std::move(core)) {
  // Paired with the decrement in the destructor; DllCanUnloadNow reads this count.
  ++FCore->ObjectCount();
  const TWebHostIdentity& id = WebHostIdentity(FCore->Options().WPS);
  AddInterface(id.IID_IWordAddinHost);
  AddInterface(hosts::IID_IDispatch);
  AddInterface(hosts::IID_IConnectionPointContainer);
  Initialize();

  AddMethod(u"OnLoaded", DISPID_OnLoaded, [this](const TDispArgs&) {
    // The library's own application window stays hidden; the add-in is made once.
    Addin();
    return TVariant();
  });
  // The names in braces describe the arguments by position: Id is args.Value(0) and, where there
  // is a second one, Index is args.Value(1).
  AddMethod(u"OnButtonClicked", DISPID_OnButtonClicked, [this](const TDispArgs& args) {
    Addin().CommandExecutor().Execute(args.Value(0).AsString());
    return TVariant();
  }, {u"Id"});
  AddMethod(u"OnGetLabel", DISPID_OnGetLabel, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetCaption(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnGetSupertip", DISPID_OnGetSupertip, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetHint(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnGetEnabled", DISPID_OnGetEnabled, [this](const TDispArgs& args) {
    return TVariant(Addin().CommandExecutor().CanExecute(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnDocumentChanged", DISPID_OnDocumentChanged, [this](const TDispArgs&) {
    Addin().DocumentChanged();
    return TVariant();
  });
  // The id is passed on, but the toolbar provider ignores it for the count, the item index and the
  // menu content, so every control gets the same answer.
  AddMethod(u"OnGetItemCount", DISPID_OnGetItemCount, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetItemCount(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnGetItemLabel", DISPID_OnGetItemLabel, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetItemCaption(args.Value(0).AsString(),
                                                             args.Value(1).AsInteger()));
  }, {u"Id", u"Index"});
  AddMethod(u"OnGetItemIndex", DISPID_OnGetItemIndex, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetItemIndex(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnGetMenuContent", DISPID_OnGetMenuContent, [this](const TDispArgs& args) {
    return TVariant(Addin().ToolbarProvider().GetMenuContent(args.Value(0).AsString()));
  }, {u"Id"});
  AddMethod(u"OnItemClicked", DISPID_OnItemClicked, [this](const TDispArgs& args) {
    Addin().CommandExecutor().ExecuteOnItem(args.Value(0).AsString(), args.Value(1).AsInteger());
    return TVariant();
  }, {u"Id", u"Index"});
}

// The body runs before the members are destroyed, so the core is still there to be counted down
// even if this object is its last owner.
TWordAddinHost::~TWordAddinHost() { --FCore->ObjectCount(); }

void TWordAddinHost::Initialize() {
  FCore->FixFormatSettings();
  hosts::TConnectionPoint& point =
      FConnectionPoints.AddConnectionPoint(WebHostIdentity(FCore->Options().WPS).IID_IWordAddinHostEvents);
  point.SetSingleConnection(true);
  // A plain pointer into FConnectionPoints, which owns the point and lives as long as this object.
  FConnectionPoint = &point;
}

std::shared_ptr<hosts::IComObject> TWordAddinHost::QueryInterface(const hosts::TIID& iid) {
  return TAutoObject::QueryInterface(iid);
}

TComResult TWordAddinHost::FindConnectionPoint(const hosts::TIID& iid,
                                               hosts::TConnectionPoint*& point) noexcept {
  return FConnectionPoints.FindConnectionPoint(iid, point);
}

// ----- the module -----------------------------------------------------------------------------

TWebAddinHostModule::TWebAddinHostModule(TWebHostCore::TOptions options)
    : FOptions(std::move(options)) {}

// Harmless after an explicit OnUnload, because each step there does nothing when its pointer is
// already empty.
TWebAddinHostModule::~TWebAddinHostModule() { OnUnload(); }

TComResult TWebAddinHostModule::OnLoad(hosts::TAddinEnvironment& environment) noexcept {
  // A second load without an unload between succeeds and keeps the existing core; the new
  // environment is not looked at.
  if (FCore) return {};
  return hosts::SafeCall([&] {
    // Everything is built in locals and moved to the members at the end. If a step raises, the
    // locals are dropped, the module still counts as not loaded, and OnLoad can be called again.
    auto core = std::make_shared<TWebHostCore>(environment, FOptions);
    auto server = std::make_unique<hosts::TComServer>(environment.Registry,
                                                      environment.ModuleFileName, true);
    // The host may hold the factory longer than the module stays loaded. A weak pointer keeps the
    // factory from prolonging the core's life, and creating an object fails with E_UNEXPECTED once
    // the core is gone.
    std::weak_ptr<TWebHostCore> weak = core;
    auto factory = std::make_shared<hosts::TComObjectFactory>(
        *server, WebHostClassInfo(FOptions.WPS), [weak]() -> std::shared_ptr<hosts::IComObject> {
          auto alive = weak.lock();
          if (!alive) throw hosts::EOleSysError(u"The module is unloaded", hosts::E_UNEXPECTED);
          return std::make_shared<TWordAddinHost>(std::move(alive));
        });
    server->AddFactory(factory);
    core->CreateMainForm();
    FCore = std::move(core);
    // Moving the unique_ptr leaves the server at its address, so the reference given to the
    // factory above stays valid.
    FComServer = std::move(server);
    FFactory = std::move(factory);
  });
}

TComResult TWebAddinHostModule::OnUnload() noexcept {
  return hosts::SafeCall([&] {
    // Resetting FCore may not destroy the core, because live automation objects share it. The
    // window is therefore closed explicitly, or it would go on taking insert messages after the
    // unload.
    if (FCore) FCore->DestroyMainForm();
    // The factory was built with a reference to the server, so the module lets go of it first.
    FFactory.reset();
    FComServer.reset();
    FCore.reset();
  });
}

TComResult TWebAddinHostModule::GetClassObject(const hosts::TCLSID& classID,
                                               std::shared_ptr<hosts::IClassFactory>& factory) noexcept {
  if (!FComServer) return TComResult::Fail(hosts::E_UNEXPECTED, u"The module is not loaded");
  return hosts::SafeCall([&] { hosts::OleCheck(FComServer->GetClassObject(classID, factory)); });
}

TComResult TWebAddinHostModule::RegisterServer() noexcept {
  if (!FComServer) return TComResult::Fail(hosts::E_UNEXPECTED, u"The module is not loaded");
  return hosts::SafeCall([&] { FComServer->UpdateRegistry(true); });
}

TComResult TWebAddinHostModule::UnregisterServer() noexcept {
  if (!FComServer) return TComResult::Fail(hosts::E_UNEXPECTED, u"The module is not loaded");
  return hosts::SafeCall([&] { FComServer->UpdateRegistry(false); });
}

TComResult TWebAddinHostModule::DllCanUnloadNow() noexcept {
  // Only automation objects count here; an open message window or a finished add-in does not hold
  // the module.
  if (FCore && FCore->ObjectCount() > 0) return {hosts::S_FALSE, {}};
  return {};
}

}  // namespace qzw::wa
