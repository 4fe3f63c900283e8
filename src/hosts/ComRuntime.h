// Classes across the COM seam. On the server's side: class factories with the identity of their
// class (class id, ProgID, type library, help strings, threading model) held by the module's
// COM server object, which hands them out and writes or removes their registration. On the
// host's side: the runtime that finds a class by ProgID, loads the in-process server the
// registry names for it, registers class objects and running objects, and creates objects.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/ComObjects.h"
#include "hosts/Registry.h"

namespace qz::hosts {

struct TAddinEnvironment;

enum class TThreadingModel : uint8_t { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };
enum class TClassInstancing : uint8_t { ciInternal, ciSingleInstance, ciMultiInstance };

// The registry's name of a threading model ("Apartment", ...); empty for tmSingle, which is
// registered without one.
qz::WideStringView ThreadingModelName(TThreadingModel model) noexcept;

// Everything the registration of a class and its type library states.
struct TComClassInfo {
  TCLSID ClassID;
  qz::WideString ClassName;    // the coclass name
  qz::WideString ProgID;       // library name + "." + class name
  qz::WideString Description;  // the coclass's help string
  TIID LibID;
  uint16_t LibMajor = 1;
  uint16_t LibMinor = 0;
  qz::WideString LibName;
  qz::WideString LibHelp;  // the type library's help string
  TClassInstancing Instancing = TClassInstancing::ciMultiInstance;
  TThreadingModel ThreadingModel = TThreadingModel::tmApartment;
};

// Makes objects of one class (the IClassFactory contract); a safe call.
class IClassFactory : public virtual IComObject {
 public:
  virtual TComResult CreateInstance(std::shared_ptr<IComObject>& object) noexcept = 0;
};

class TComObjectFactory;

// The COM server object of a module: its class factories, the file the registry names as the
// class's server, and the registry its registration goes to.
class TComServer {
 public:
  // win64: the type library is registered for 64-bit processes ("win64"), else "win32".
  TComServer(IRegistry& registry, qz::WideString serverFileName, bool win64);
  TComServer(const TComServer&) = delete;
  TComServer& operator=(const TComServer&) = delete;

  void AddFactory(std::shared_ptr<TComObjectFactory> factory);
  // CLASS_E_CLASSNOTAVAILABLE for a class this module does not serve.
  TComResult GetClassObject(const TCLSID& classID, std::shared_ptr<IClassFactory>& factory);
  // Every factory's UpdateRegistry, in the order they were added; what one raises ends it.
  void UpdateRegistry(bool doRegister);

  IRegistry& Registry() noexcept { return FRegistry; }
  const qz::WideString& ServerFileName() const noexcept { return FServerFileName; }
  bool Win64() const noexcept { return FWin64; }
  const std::vector<std::shared_ptr<TComObjectFactory>>& Factories() const noexcept {
    return FFactories;
  }

 private:
  IRegistry& FRegistry;
  qz::WideString FServerFileName;
  bool FWin64;
  std::vector<std::shared_ptr<TComObjectFactory>> FFactories;
};

// The factory of one automation class.
class TComObjectFactory : public TComObject, public IClassFactory {
 public:
  using TCreateFunction = std::function<std::shared_ptr<IComObject>()>;

  TComObjectFactory(TComServer& server, TComClassInfo info, TCreateFunction create);

  // Every request makes a new object (multiple instances); what the create function raises
  // comes back as the failure result.
  TComResult CreateInstance(std::shared_ptr<IComObject>& object) noexcept override;
  // The standard registration of the class (doRegister) or its removal. Registration writes
  // under HKEY_CLASSES_ROOT "CLSID\{id}" (default value the description) with "InprocServer32"
  // (the server file and "ThreadingModel"), "ProgID", "TypeLib" and "Version"; the ProgID's key
  // with the description and "Clsid"; and the type library under "TypeLib\{libid}\major.minor"
  // (the library's help string, "0\win32" or "0\win64" naming the server file, "FLAGS" "0" and
  // "HELPDIR" the server's folder). Removal deletes the class's and the ProgID's keys and the
  // library's version key (the library's key too when nothing else is left in it). A registry
  // that refuses a write raises ERegistryExError.
  virtual void UpdateRegistry(bool doRegister);

  const TComClassInfo& Info() const noexcept { return FInfo; }

 protected:
  TComServer& ComServer() noexcept { return FServer; }

 private:
  TComServer& FServer;
  TComClassInfo FInfo;
  TCreateFunction FCreate;
};

// An in-process server as its host sees it: the module is loaded (OnLoad with the host's
// environment), hands out class objects and writes or removes its registration, and is unloaded
// (OnUnload). Every call is a safe call.
class IComModule {
 public:
  virtual ~IComModule() = default;
  virtual TComResult OnLoad(TAddinEnvironment& environment) noexcept = 0;
  virtual TComResult OnUnload() noexcept = 0;
  virtual TComResult GetClassObject(const TCLSID& classID,
                                    std::shared_ptr<IClassFactory>& factory) noexcept = 0;
  virtual TComResult RegisterServer() noexcept = 0;
  virtual TComResult UnregisterServer() noexcept = 0;
  // S_OK when no object of the module is in use any more; a module that does not count its
  // objects answers S_FALSE.
  virtual TComResult DllCanUnloadNow() noexcept { return {S_FALSE, {}}; }
  // The registration (install) or its removal; the command line is not looked at.
  virtual TComResult DllInstall(bool install, qz::WideStringView commandLine) noexcept {
    static_cast<void>(commandLine);
    return install ? RegisterServer() : UnregisterServer();
  }
};

// The COM runtime of a host process.
class TComRuntime {
 public:
  explicit TComRuntime(IRegistry& registry) : FRegistry(registry) {}
  TComRuntime(const TComRuntime&) = delete;
  TComRuntime& operator=(const TComRuntime&) = delete;
  ~TComRuntime();

  // ----- in-process servers: the modules that can be loaded, by the file name the registry
  // gives as a class's server (the stand-in of a library file on disk).
  using TModuleMaker = std::function<std::unique_ptr<IComModule>()>;
  void InstallModule(const qz::WideString& fileName, TModuleMaker maker);
  // Loads the module of that file once (makes it and calls OnLoad); later calls answer the
  // loaded module. REGDB_E_CLASSNOTREG for a file no module is installed under, OnLoad's failure
  // when it fails (the module is then dropped).
  TComResult LoadModule(const qz::WideString& fileName, TAddinEnvironment& environment,
                        IComModule*& module);
  // OnUnload and drop; false when the module is not loaded. The module's objects that callers
  // still hold stay alive.
  TComResult UnloadModule(const qz::WideString& fileName);
  bool ModuleLoaded(const qz::WideString& fileName) const;

  // ----- classes
  // The class of a ProgID: the registry's "<ProgID>\Clsid", else a registered class object's
  // ProgID; CO_E_CLASSSTRING when neither knows it.
  TComResult CLSIDFromProgID(qz::WideStringView progID, TCLSID& classID);
  // The server file the registry names for the class ("CLSID\{id}\InprocServer32"); empty when
  // none.
  qz::WideString InprocServerOf(const TCLSID& classID);
  // Class objects that running code registers; the cookie is above 0.
  uint32_t RegisterClassObject(const TCLSID& classID, const qz::WideString& progID,
                               std::shared_ptr<IClassFactory> factory);
  bool RevokeClassObject(uint32_t cookie);
  // A registered class object, else the class object of the in-process server the registry
  // names for the class (loaded with environment when it is not yet); REGDB_E_CLASSNOTREG when
  // neither serves the class.
  TComResult GetClassObject(const TCLSID& classID, TAddinEnvironment& environment,
                            std::shared_ptr<IClassFactory>& factory);
  TComResult CreateInstance(const TCLSID& classID, TAddinEnvironment& environment,
                            std::shared_ptr<IComObject>& object);

  // ----- the running-object table
  uint32_t RegisterActiveObject(std::shared_ptr<IComObject> object, const TCLSID& classID);
  bool RevokeActiveObject(uint32_t cookie);
  // The object registered last for the class; MK_E_UNAVAILABLE when none runs.
  TComResult GetActiveObject(const TCLSID& classID, std::shared_ptr<IComObject>& object);

  // ----- late binding by ProgID: raise EOleSysError with the failure's code and message.
  std::shared_ptr<IDispatchObject> CreateOleObject(qz::WideStringView progID,
                                                   TAddinEnvironment& environment);
  std::shared_ptr<IDispatchObject> GetActiveOleObject(qz::WideStringView progID);

 private:
  struct TClassObject {
    TCLSID ClassID;
    qz::WideString ProgID;
    std::shared_ptr<IClassFactory> Factory;
  };
  struct TActiveObject {
    TCLSID ClassID;
    std::shared_ptr<IComObject> Object;
  };

  IRegistry& FRegistry;
  mutable std::recursive_mutex FLock;
  std::map<qz::WideString, TModuleMaker> FInstalled;                            // by file name
  std::vector<std::pair<qz::WideString, std::unique_ptr<IComModule>>> FLoaded;  // load order
  std::map<uint32_t, TClassObject> FClassObjects;
  std::map<uint32_t, TActiveObject> FActiveObjects;
  uint32_t FNextCookie = 1;
};

}  // namespace qz::hosts
