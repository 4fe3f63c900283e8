// The class factory of an Office add-in: an automation object factory that also writes and
// removes the per-user Office add-in key through which the Office application finds the add-in;
// and the base of the add-in object, which the Office application connects and disconnects.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "hosts/AddinEnvironment.h"
#include "hosts/ComRuntime.h"
#include "hosts/word/WordRibbon.h"

namespace qz::addin {

// An add-in class as the factory makes it: its name, how an object is made, and the class
// operations called after registration and unregistration (empty: nothing to do).
struct TAddinClass {
  WideString Name;
  // The dual interfaces of the class, registered with the class's type library as interfaces
  // that the type library marshaler serves: identifier and name.
  std::vector<std::pair<qz::hosts::TIID, WideString>> Interfaces{};
  std::function<std::shared_ptr<qz::hosts::IComObject>()> Create;
  std::function<void()> DoOnRegister;
  std::function<void()> DoOnUnregister;
};

class TMSOAddInFactory : public qz::hosts::TComObjectFactory {
 public:
  // Stores the four values of the add-in key, then sets up the automation factory for the
  // class with its identity and adds it to the module's COM server object, which hands it out.
  static std::shared_ptr<TMSOAddInFactory> Create(WideString msoApp, WideString friendlyName,
                                                  WideString description, int32_t loadBehaviour,
                                                  qz::hosts::TComServer& comServer,
                                                  TAddinClass autoClass,
                                                  qz::hosts::TComClassInfo classInfo);

  // 1. The standard registration (or its removal) of the class with its interfaces
  //    (HKEY_CLASSES_ROOT "Interface\{iid}": the name, "ProxyStubClsid" and "ProxyStubClsid32"
  //    the type library marshaler, "TypeLib" the library with its "Version"); whatever it raises
  //    is ignored, the next steps run in any case.
  // 2. Register: opens, creating it when missing, HKEY_CURRENT_USER
  //    "Software\Microsoft\Office\<application>\Addins\<ProgID>" and writes the texts
  //    "FriendlyName" and "Description" and the number (REG_DWORD) "LoadBehavior"; a key that
  //    does not open gets nothing. Then the class's DoOnRegister.
  // 3. Unregister: deletes that key with everything in it, then the class's DoOnUnregister.
  // A value the registry refuses raises ERegistryExError.
  void UpdateRegistry(bool doRegister) override;

  // "Software\Microsoft\Office\<application>\Addins\<ProgID>".
  WideString AddinKey() const;
  const TAddinClass& AutoClass() const noexcept { return FAutoClass; }
  const WideString& MSOApp() const noexcept { return FMSOApp; }
  const WideString& FriendlyName() const noexcept { return FFriendlyName; }
  const WideString& Description() const noexcept { return FDescription; }
  int32_t LoadBehaviour() const noexcept { return FLoadBehaviour; }

  TMSOAddInFactory(WideString msoApp, WideString friendlyName, WideString description,
                   int32_t loadBehaviour, qz::hosts::TComServer& comServer, TAddinClass autoClass,
                   qz::hosts::TComClassInfo classInfo);

 private:
  WideString FMSOApp;
  WideString FFriendlyName;
  WideString FDescription;
  int32_t FLoadBehaviour;
  TAddinClass FAutoClass;
};

// The add-in object of an Office application: the add-in contract, whose calls reach the
// virtual DoOn* slots (all doing nothing here). Every call is a safe call: what escapes becomes a
// failure result carrying its message. The class operations after registration and
// unregistration are those of the add-in class (TAddinClass).
class TMSOfficeAddIn : public qz::hosts::TAutoObject, public qz::hosts::word::IDTExtensibility2 {
 public:
  using TCustom = std::vector<qz::hosts::TVariant>;

  // environment: what the host gave the loaded module; it outlives the object.
  TMSOfficeAddIn(WideString className, qz::hosts::TAddinEnvironment& environment);

  // 1. keeps the host application; 2. reads its "Name" late-bound (a failure or an empty name
  // gives "Unknown MS Office host application"); 3. unless the host is "Outlook", binds its
  // "CommandBars"; a failed binding shows "Failed to bind to MS Office application command
  // bars!" (not in WPS Office, where the x86 build reads the bars through the application's own
  // interface) and the connection goes on; 4. DoOnConnection.
  qz::hosts::TComResult OnConnection(const std::shared_ptr<qz::hosts::IDispatchObject>& Application,
                                     int32_t ConnectMode,
                                     const std::shared_ptr<qz::hosts::IDispatchObject>& AddInInst,
                                     TCustom& custom) noexcept override;
  qz::hosts::TComResult OnDisconnection(int32_t RemoveMode, TCustom& custom) noexcept override;
  qz::hosts::TComResult OnAddInsUpdate(TCustom& custom) noexcept override;
  qz::hosts::TComResult OnStartupComplete(TCustom& custom) noexcept override;
  qz::hosts::TComResult OnBeginShutdown(TCustom& custom) noexcept override;

  const std::shared_ptr<qz::hosts::IDispatchObject>& HostDispatch() const noexcept {
    return FHostApp;
  }
  const std::shared_ptr<qz::hosts::word::ICommandBars>& CommandBars() const noexcept {
    return FCommandBars;
  }
  const WideString& HostAppName() const noexcept { return FHostAppName; }
  qz::hosts::TAddinEnvironment& Environment() const noexcept { return FEnvironment; }

 protected:
  virtual void DoOnConnection(int32_t ConnectMode,
                              const std::shared_ptr<qz::hosts::IDispatchObject>& AddInInst,
                              TCustom& custom) {}
  virtual void DoOnDisconnection(int32_t RemoveMode, TCustom& custom) {}
  virtual void DoOnAddInsUpdate(TCustom& custom) {}
  virtual void DoOnStartupComplete(TCustom& custom) {}
  virtual void DoOnBeginShutdown(TCustom& custom) {}

  std::shared_ptr<qz::hosts::IDispatchObject> FHostApp;
  std::shared_ptr<qz::hosts::word::ICommandBars> FCommandBars;
  WideString FHostAppName;

 private:
  qz::hosts::TAddinEnvironment& FEnvironment;
};

}  // namespace qz::addin
