/*
 * Makes the word processor add-in available as a COM class and manages what its objects share
 * while the module is loaded. Loading reads the host's version, picks the ribbon or the command
 * bar class by it, and builds a COM server with a factory for that class. Class object requests
 * and registration then go through that server and are refused while the module is not loaded. The
 * created objects get their environment, store policy, editor info and notifier from the module,
 * so unloading releases these together.
 */
#include "addin/QZAddinFactoryWord.h"

#include "addin/OleUtilsMSO.h"
#include "addin/QZAddInMainWordMSRibbon.h"
#include "addin/QZAddinDocSessions.h"
#include "addin/QZAddinMainWordMSXP.h"
#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "foundation/app/QZInitAppProp.h"

namespace qz::addin {

using qz::hosts::TComResult;

// Every profile other than bpWordAddinX86 gets the Win64 name. The name also starts the ProgID, so
// a change here changes what is registered.
WideString WordAddinLibraryName(TBuildProfile profile) {
  return profile == TBuildProfile::bpWordAddinX86 ? u"QZWordAddin2" : u"QZWordAddin2Win64";
}

WideString WordAddinProgID(TBuildProfile profile) {
  return WordAddinLibraryName(profile) + u"." + WideString(kWordAddinClassName);
}

// ClassID and LibID are the same in both profiles; only ProgID and LibName differ.
qz::hosts::TComClassInfo WordAddinClassInfo(TBuildProfile profile) {
  qz::hosts::TComClassInfo info;
  info.ClassID = CLASS_WordAddIn2;
  info.ClassName = kWordAddinClassName;
  info.ProgID = WordAddinProgID(profile);
  info.Description = kWordAddinClassHelp;
  info.LibID = kWordAddinLibID;
  info.LibMajor = kWordAddinLibMajor;
  info.LibMinor = kWordAddinLibMinor;
  info.LibName = WordAddinLibraryName(profile);
  info.LibHelp = kWordAddinLibHelp;
  info.Instancing = qz::hosts::TClassInstancing::ciMultiInstance;
  info.ThreadingModel = qz::hosts::TThreadingModel::tmApartment;
  return info;
}

// Create stays empty in both classes; FillAddinClasses supplies it at load and keeps one that a
// caller has already set.
TWordAddinClasses DefaultWordAddinClasses() {
  // The module makes the objects: they need its environment and its parts.
  TWordAddinClasses classes;
  classes.Ribbon.Name = u"TQZAddInMainWordMSRibbon";
  classes.CommandBar.Name = u"TQZAddInMainWordMSXP";
  // Word calls the ribbon callbacks through the dual interface.
  classes.Ribbon.Interfaces = {{IID_IWordAddIn2, u"IWordAddIn2"}};
  classes.CommandBar.Interfaces = classes.Ribbon.Interfaces;
  return classes;
}

int ReadWordVersion(qz::hosts::TAddinEnvironment& environment) {
  if (environment.IsWPSHost()) return GetWPSUIVersion(environment.Registry);
  return GetWordMajorVersion(environment.Registry, environment.Profile);
}

TQZAddinModule::TQZAddinModule(TWordAddinClasses classes) : FClasses(std::move(classes)) {}

TQZAddinModule::~TQZAddinModule() = default;

TComResult TQZAddinModule::NotLoaded() const {
  return TComResult::Fail(qz::hosts::E_UNEXPECTED, u"The add-in module is not loaded");
}

// A second call while loaded returns at once and keeps the first environment.
TComResult TQZAddinModule::OnLoad(qz::hosts::TAddinEnvironment& environment) noexcept {
  if (Loaded()) return {};
  return qz::hosts::SafeCall([&] {
    InitApplicationProperties(*environment.Services.Application, true);
    // Field definitions made from now on carry their images.
    InstallItemMetaDataManagerGraphic();
    // The data module reads its pictures from there when first used.
    SetAddinDataFolder(environment.DataFolder);
    const int version = ReadWordVersion(environment);
    FillAddinClasses(environment);
    auto server = std::make_unique<qz::hosts::TComServer>(
        environment.Registry, environment.ModuleFileName, !environment.IsX86());
    // Version 11 gets the command bar class, 12 and above the ribbon class; a WPS version goes
    // through the same test. The factory refers to the server, whose address stays the same when
    // the pointer moves into FComServer below.
    auto factory =
        TMSOAddInFactory::Create(WideString(kWordAddinMSOApp), WideString(kWordAddinFriendlyName),
                                 WideString(kWordAddinDescription), kWordAddinLoadBehaviour,
                                 *server, version >= 12 ? FClasses.Ribbon : FClasses.CommandBar,
                                 WordAddinClassInfo(environment.Profile));
    auto policy = WordAddinPolicy(environment.Services.Sleep.get(), environment.IsWPSHost());
    FWordVersion = version;
    // Copied before the move on the next line empties the local.
    FWordStorePolicy = policy;
    FWordEditorInfo = std::make_shared<TQZWordEditorInfo>(std::move(policy));
    FComServer = std::move(server);
    FFactory = std::move(factory);
    FEnvironment = &environment;
  });
}

TComResult TQZAddinModule::OnUnload() noexcept {
  return qz::hosts::SafeCall([&] {
    FNotifier.reset();
    FWordEditorInfo.reset();
    FWordStorePolicy.reset();
    // The factory goes before the server it was built on.
    FFactory.reset();
    FComServer.reset();
    FEnvironment = nullptr;
    FWordVersion = kUnknownVersion;
  });
}

TComResult TQZAddinModule::GetClassObject(
    const qz::hosts::TCLSID& classID, std::shared_ptr<qz::hosts::IClassFactory>& factory) noexcept {
  // Cleared first, so a caller refused below doesn't keep an old pointer.
  factory = nullptr;
  if (!Loaded()) return NotLoaded();
  return qz::hosts::SafeCall(
      [&] { qz::hosts::OleCheck(FComServer->GetClassObject(classID, factory)); });
}

TComResult TQZAddinModule::RegisterServer() noexcept {
  if (!Loaded()) return NotLoaded();
  return qz::hosts::SafeCall([&] { FComServer->UpdateRegistry(true); });
}

TComResult TQZAddinModule::UnregisterServer() noexcept {
  if (!Loaded()) return NotLoaded();
  return qz::hosts::SafeCall([&] { FComServer->UpdateRegistry(false); });
}

void TQZAddinModule::FillAddinClasses(qz::hosts::TAddinEnvironment& environment) {
  // Without parts of its own the objects manage the word processor's documents.
  auto parts = [this] {
    TQZAddinParts made = FParts;
    if (!made.MakeSessions) {
      // Replaces the whole copy, so other parts set in FParts count only together with
      // MakeSessions.
      made = WordDocSessionParts(FWordEditorInfo);
      made.StorePolicy = FWordStorePolicy;
    }
    if (!made.Notifier) made.Notifier = &Notifier();
    return made;
  };
  if (!FClasses.Ribbon.Create) {
    FClasses.Ribbon.Create = [&environment, parts]() -> std::shared_ptr<qz::hosts::IComObject> {
      return std::make_shared<TQZAddInMainWordMSRibbon>(environment, parts());
    };
  }
  if (!FClasses.CommandBar.Create) {
    FClasses.CommandBar.Create = [&environment, parts]() -> std::shared_ptr<qz::hosts::IComObject> {
      return std::make_shared<TQZAddInMainWordMSXP>(environment, parts());
    };
  }
}

// Made on first use; the module owns it, and the address handed to the objects is valid until
// OnUnload.
TNotifier& TQZAddinModule::Notifier() {
  if (!FNotifier) FNotifier = std::make_unique<TNotifier>();
  return *FNotifier;
}

}  // namespace qz::addin
