// The Word add-in module: what happens when the host loads and unloads it, its class factory,
// and the COM identity both builds share. Loading chooses the add-in class by the word
// processor's major version (the ribbon class for version 12 and later, the command-bar class
// before and when the version is unknown) and sets up the one factory that makes it. Nothing
// happens before the host loads the module.
#pragma once

#include <memory>

#include "addin/MSOfficeAddIn.h"
#include "addin/QZAddInMainWord.h"
#include "addin/QZNotifier.h"
#include "addin/word/WDOleAddinClasses.h"
#include "hosts/AddinEnvironment.h"

namespace qz::addin {

// ----- COM identity (the same in both builds) -------------------------------------------------
inline constexpr qz::hosts::TIID kWordAddinLibID =
    qz::hosts::GUIDOf(u"{35A17783-59C5-4B66-B0E3-A7BEEC7971D1}");
inline constexpr uint16_t kWordAddinLibMajor = 2;
inline constexpr uint16_t kWordAddinLibMinor = 0;
inline constexpr WideStringView kWordAddinLibHelp = u"Bibrix WordAddIn Library";
inline constexpr qz::hosts::TCLSID CLASS_WordAddIn2 =
    qz::hosts::GUIDOf(u"{811CC9C8-001E-407A-90B4-6B16A017C5BC}");
inline constexpr WideStringView kWordAddinClassName = u"WordAddIn2";
inline constexpr WideStringView kWordAddinClassHelp = u"WordAddIn Object";
// The add-in's dual dispatch interface (its ribbon callbacks).
inline constexpr qz::hosts::TIID IID_IWordAddIn2 =
    qz::hosts::GUIDOf(u"{FA03D569-2213-40CA-B62E-244039FA1259}");

// The library's name: "QZWordAddin2Win64" for the x64 build, "QZWordAddin2" for the x86 one.
WideString WordAddinLibraryName(TBuildProfile profile);
// Library name + "." + class name: "QZWordAddin2Win64.WordAddIn2", "QZWordAddin2.WordAddIn2".
WideString WordAddinProgID(TBuildProfile profile);
// Class id, ProgID, type library (version 2.0, its help string), the class's help string,
// multiple instances, apartment threading.
qz::hosts::TComClassInfo WordAddinClassInfo(TBuildProfile profile);

// The values of the per-user Office add-in key.
inline constexpr WideStringView kWordAddinMSOApp = u"Word";
inline constexpr WideStringView kWordAddinFriendlyName = u"Bibrix3 Word Addin";
inline constexpr WideStringView kWordAddinDescription = u"Bibrix3 Word Addin";
inline constexpr int32_t kWordAddinLoadBehaviour = 3;  // load at start-up, loaded

// The two add-in classes the factory chooses between.
struct TWordAddinClasses {
  TAddinClass Ribbon;      // Word 12 and later
  TAddinClass CommandBar;  // older Word, and a version nobody knows
};
// The classes "TQZAddInMainWordMSRibbon" and "TQZAddInMainWordMSXP" by name; a class without a
// maker gets the module's at the load (the add-in objects of those classes, made with the
// module's environment and parts).
TWordAddinClasses DefaultWordAddinClasses();

// The word processor's major version as the loading module reads it: WPS Office's interface
// version when the x86 build runs in WPS Office, else Word's version (the x86 build falling
// back on the installed Office version).
int ReadWordVersion(qz::hosts::TAddinEnvironment& environment);

// The module. The host makes one per load of the library; every call is a safe call.
class TQZAddinModule : public qz::hosts::IComModule {
 public:
  explicit TQZAddinModule(TWordAddinClasses classes = DefaultWordAddinClasses());
  ~TQZAddinModule() override;

  // Applies the application defaults to the host's application object, reads the version,
  // chooses the class and sets up the factory. A module already loaded stays as it is.
  qz::hosts::TComResult OnLoad(qz::hosts::TAddinEnvironment& environment) noexcept override;
  // Lets go of the factory, the hub and the environment; objects the host still holds stay.
  qz::hosts::TComResult OnUnload() noexcept override;
  qz::hosts::TComResult GetClassObject(
      const qz::hosts::TCLSID& classID,
      std::shared_ptr<qz::hosts::IClassFactory>& factory) noexcept override;
  // The factory's registration and its removal; E_UNEXPECTED while the module is not loaded.
  qz::hosts::TComResult RegisterServer() noexcept override;
  qz::hosts::TComResult UnregisterServer() noexcept override;

  bool Loaded() const noexcept { return FEnvironment != nullptr; }
  // What the add-in objects made after this are made with (the maker of document sessions);
  // without one they manage the documents of the word processor the load found.
  void SetParts(TQZAddinParts parts) { FParts = std::move(parts); }
  // What the load found: the version (kUnknownVersion when none) and the factory with the
  // chosen class; nothing before the load.
  int WordVersion() const noexcept { return FWordVersion; }
  TMSOAddInFactory* Factory() const noexcept { return FFactory.get(); }
  qz::hosts::TAddinEnvironment* Environment() const noexcept { return FEnvironment; }
  // The notification hub of the add-in, made on first use in the calling thread (the host's
  // user-interface thread), whose message loop then pumps its queue.
  TNotifier& Notifier();
  // How this loaded add-in drives Word documents: the environment's sleeper for retries, WPS
  // Office or Word, and Word's version for the paste of RTF, read once per load and kept here.
  // Made at the load (nullptr before).
  const std::shared_ptr<wordstore::TWordStorePolicy>& WordStorePolicy() const noexcept {
    return FWordStorePolicy;
  }
  // Word described to the add-in with that policy; made at the load (nullptr before).
  const std::shared_ptr<TQZWordEditorInfo>& WordEditorInfo() const noexcept {
    return FWordEditorInfo;
  }

 private:
  qz::hosts::TComResult NotLoaded() const;
  void FillAddinClasses(qz::hosts::TAddinEnvironment& environment);

  TWordAddinClasses FClasses;
  TQZAddinParts FParts;
  qz::hosts::TAddinEnvironment* FEnvironment = nullptr;
  int FWordVersion = -1;
  std::unique_ptr<qz::hosts::TComServer> FComServer;
  std::shared_ptr<TMSOAddInFactory> FFactory;
  std::unique_ptr<TNotifier> FNotifier;
  std::shared_ptr<wordstore::TWordStorePolicy> FWordStorePolicy;
  std::shared_ptr<TQZWordEditorInfo> FWordEditorInfo;
};

}  // namespace qz::addin
