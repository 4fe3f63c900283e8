// The class factory of an Office add-in: an automation object factory that also writes and
// removes the per-user Office add-in key through which the Office application finds the add-in.
#pragma once

#include <functional>
#include <memory>

#include "hosts/ComRuntime.h"

namespace qz::addin {

// An add-in class as the factory makes it: its name, how an object is made, and the class
// operations called after registration and unregistration (empty: nothing to do).
struct TAddinClass {
  WideString Name;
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

  // 1. The standard registration (or its removal) of the class; whatever it raises is ignored,
  //    the next steps run in any case.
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

}  // namespace qz::addin
