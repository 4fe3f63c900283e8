// The environment of a loaded add-in: everything the host and the operating system give it. The
// host hands one to the module when it loads it, and the add-in's code takes its services from
// it rather than from process-wide objects, so a test builds one of its own and replaces any
// part.
#pragma once

#include <memory>

#include "base/QZBuildProfile.h"
#include "hosts/ComRuntime.h"
#include "hosts/FileRegistry.h"
#include "hosts/Registry.h"
#include "hosts/UserInterface.h"
#include "platform/Keyboard.h"
#include "platform/PlatformServices.h"
#include "platform/WindowMessages.h"

namespace qz::hosts {

using namespace ::platform;

struct TAddinEnvironment {
  IRegistry& Registry;
  // Message boxes, cursor, foreground window, clipboard, processes and the rest.
  TPlatformServices& Services;
  IUserInterface& UI;
  IKeyboard& Keyboard;
  TComRuntime& Com;
  // The file name of the host program ("WINWORD.EXE", or "WPS.EXE" for WPS Office).
  qz::WideString HostProgram;
  // The full file name of the add-in module.
  qz::WideString ModuleFileName;
  // The user's private temporary folder, ending with "/".
  qz::WideString TempFolder;
  qz::TBuildProfile Profile = qz::TBuildProfile::bpWordAddinX64;
  // The add-in's data folder: the read-only files installed with it (pictures and the like).
  // Whoever starts the add-in sets it; empty, the add-in goes without them.
  qz::WideString DataFolder = {};
  // The word processor's window-message system, which pumps the windows an add-in makes; null:
  // an add-in that needs windows makes its own.
  IWindowMessages* Windows = nullptr;

  // The module's file name without its folder.
  qz::WideString ModuleName() const;
  // True for the x86 add-in loaded by WPS Office (the host program's name, upper-cased, is
  // "WPS.EXE").
  bool IsWPSHost() const;
  bool IsX86() const noexcept { return Profile == qz::TBuildProfile::bpWordAddinX86; }
};

// A complete environment in memory for tests: the in-memory registry and platform services, the
// scripted user interface, the test keyboard, a COM runtime over that registry, and a host
// program named "WINWORD.EXE". Every part can be reached typed and changed.
class TMemoryAddinEnvironment {
  // First, so it goes last: the runtime unloads the modules still loaded, which may use it.
  std::unique_ptr<TAddinEnvironment> FEnv;

 public:
  explicit TMemoryAddinEnvironment(qz::TBuildProfile profile = qz::TBuildProfile::bpWordAddinX64);
  TMemoryAddinEnvironment(const TMemoryAddinEnvironment&) = delete;
  TMemoryAddinEnvironment& operator=(const TMemoryAddinEnvironment&) = delete;
  ~TMemoryAddinEnvironment();

  TAddinEnvironment& Env() noexcept { return *FEnv; }

  TMemoryRegistry Registry;
  TMemoryServiceSet Platform;
  TScriptedUserInterface UI;
  TMemoryKeyboard Keyboard;
  TComRuntime Com{Registry};
};

// The environment of a Linux run: the file-backed registry in the user's configuration folder,
// the platform services in force, the terminal user interface and a keyboard without key
// events.
class TLinuxAddinEnvironment {
 public:
  TLinuxAddinEnvironment(qz::TBuildProfile profile, qz::WideString hostProgram,
                         qz::WideString moduleFileName,
                         qz::WideString registryFile = DefaultRegistryFileName());
  TLinuxAddinEnvironment(const TLinuxAddinEnvironment&) = delete;
  TLinuxAddinEnvironment& operator=(const TLinuxAddinEnvironment&) = delete;
  ~TLinuxAddinEnvironment();

  TAddinEnvironment& Env() noexcept { return *FEnv; }
  IRegistry& Registry() noexcept { return *FRegistry; }

 private:
  std::unique_ptr<IRegistry> FRegistry;
  TTerminalUserInterface FUI;
  THeadlessKeyboard FKeyboard;
  std::unique_ptr<TAddinEnvironment> FEnv;
  std::unique_ptr<TComRuntime> FCom;  // after the environment, so it goes first
};

}  // namespace qz::hosts
