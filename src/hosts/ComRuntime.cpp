/*
 * Serves both ends of the COM seam: a module's server and factories publish classes and their
 * registration, and the runtime turns a ProgID or class id into an object. Creation runs from
 * CLSIDFromProgID through GetClassObject, which prefers a class object registered by running code
 * and otherwise loads the module the registry names, to the factory's CreateInstance. Failures
 * travel as TComResult down to the late-binding functions, which raise them as EOleSysError. The
 * runtime's tables share one recursive lock and one cookie counter. A module must be installed
 * under the exact file name that the registry gives before it can be loaded.
 */
#include "hosts/ComRuntime.h"

#include <algorithm>

#include "foundation/files/QZXFileUtils.h"

namespace qz::hosts {

using qz::WideString;
using qz::WideStringView;

WideStringView ThreadingModelName(TThreadingModel model) noexcept {
  switch (model) {
    case TThreadingModel::tmApartment:
      return u"Apartment";
    case TThreadingModel::tmFree:
      return u"Free";
    case TThreadingModel::tmBoth:
      return u"Both";
    case TThreadingModel::tmNeutral:
      return u"Neutral";
    // Leaves the switch to share the empty result with values outside the enumeration;
    // UpdateRegistry takes an empty name as the sign to write no ThreadingModel value.
    case TThreadingModel::tmSingle:
      break;
  }
  return {};
}

// ----- TComServer -----------------------------------------------------------------------------

TComServer::TComServer(IRegistry& registry, WideString serverFileName, bool win64)
    : FRegistry(registry), FServerFileName(std::move(serverFileName)), FWin64(win64) {}

// The factory must not be null, because GetClassObject and UpdateRegistry dereference the entries
// without a check.
void TComServer::AddFactory(std::shared_ptr<TComObjectFactory> factory) {
  FFactories.push_back(std::move(factory));
}

// Scans in the order of adding, so of two factories with the same class id the first added
// answers. On failure the caller's factory is left null, not at its earlier value.
TComResult TComServer::GetClassObject(const TCLSID& classID,
                                      std::shared_ptr<IClassFactory>& factory) {
  factory = nullptr;
  for (const auto& f : FFactories) {
    if (f->Info().ClassID == classID) {
      factory = f;
      return {};
    }
  }
  return TComResult::Fail(CLASS_E_CLASSNOTAVAILABLE, u"Class not available");
}

void TComServer::UpdateRegistry(bool doRegister) {
  for (const auto& f : FFactories) f->UpdateRegistry(doRegister);
}

// ----- TComObjectFactory ----------------------------------------------------------------------

TComObjectFactory::TComObjectFactory(TComServer& server, TComClassInfo info, TCreateFunction create)
    : FServer(server), FInfo(std::move(info)), FCreate(std::move(create)) {
  AddInterface(IID_IClassFactory);
}

TComResult TComObjectFactory::CreateInstance(std::shared_ptr<IComObject>& object) noexcept {
  object = nullptr;
  return SafeCall([&] {
    // An empty create function is treated like one that returns null: both end as E_FAIL through
    // the throw below, which SafeCall turns into the result. The object is assigned only after
    // that check, so it stays null on failure.
    auto made = FCreate ? FCreate() : nullptr;
    if (!made) throw EOleSysError(u"The class made no object", E_FAIL);
    object = std::move(made);
  });
}

void TComObjectFactory::UpdateRegistry(bool doRegister) {
  const WideString classKey = u"CLSID\\" + qz::GUIDToWideString(FInfo.ClassID);
  const WideString libID = qz::GUIDToWideString(FInfo.LibID);
  // With LibMajor 1 and LibMinor 2 this gives "1.2", so the version's key becomes
  // "TypeLib\{libid}\1.2".
  const WideString version = qz::Format(u"%d.%d", {FInfo.LibMajor, FInfo.LibMinor});
  const WideString libKey = u"TypeLib\\" + libID;
  TRegistry reg(FServer.Registry(), HKEY_CLASSES_ROOT);
  if (!doRegister) {
    reg.DeleteKey(classKey);
    // A class without a ProgID has no such key; the test keeps an empty key name from reaching
    // DeleteKey.
    if (!FInfo.ProgID.empty()) reg.DeleteKey(FInfo.ProgID);
    reg.DeleteKey(libKey + u"\\" + version);
    // The version key has to be gone before this look, or the library would never count as empty.
    // If 1.2 was just removed and 9.0 is still there, GetKeyNames is not empty and the library key
    // stays.
    if (reg.OpenKeyReadOnly(libKey)) {
      const bool empty = reg.GetKeyNames().empty() && reg.GetValueNames().empty();
      reg.CloseKey();
      if (empty) reg.DeleteKey(libKey);
    }
    return;
  }
  // Opens or creates one key, sets one value and closes the key again, so each call starts from no
  // open key. A refusal raises and ends the registration there; keys written by earlier calls are
  // not taken back.
  auto write = [&](const WideString& key, WideStringView name, WideStringView value) {
    if (!reg.OpenKey(u"\\" + key, true)) {
      throw ERegistryExError(qz::Format(u"Failed to create key %s", {key}));
    }
    reg.WriteString(name, value);
    reg.CloseKey();
  };
  const WideString& server = FServer.ServerFileName();
  write(classKey, u"", FInfo.Description);
  write(classKey + u"\\InprocServer32", u"", server);
  if (!ThreadingModelName(FInfo.ThreadingModel).empty()) {
    write(classKey + u"\\InprocServer32", u"ThreadingModel",
          ThreadingModelName(FInfo.ThreadingModel));
  }
  // Both directions are written: the class names its ProgID, and the ProgID's Clsid leads back to
  // the class. That second entry is the one CLSIDFromProgID reads.
  if (!FInfo.ProgID.empty()) {
    write(classKey + u"\\ProgID", u"", FInfo.ProgID);
    write(FInfo.ProgID, u"", FInfo.Description);
    write(FInfo.ProgID + u"\\Clsid", u"", qz::GUIDToWideString(FInfo.ClassID));
  }
  write(classKey + u"\\TypeLib", u"", libID);
  write(classKey + u"\\Version", u"", version);
  write(libKey + u"\\" + version, u"", FInfo.LibHelp);
  // For version 1.2 in a 64-bit server the key is "TypeLib\{libid}\1.2\0\win64", and its default
  // value is the server file.
  write(libKey + u"\\" + version + (FServer.Win64() ? u"\\0\\win64" : u"\\0\\win32"), u"", server);
  write(libKey + u"\\" + version + u"\\FLAGS", u"", u"0");
  write(libKey + u"\\" + version + u"\\HELPDIR", u"", qz::WideExtractFilePath(server));
}

// ----- TComRuntime ----------------------------------------------------------------------------

TComRuntime::~TComRuntime() {
  // Modules still loaded are unloaded, the last loaded first.
  while (!FLoaded.empty()) {
    // The module is still listed while OnUnload runs, and the runtime's other tables still exist.
    // Its result is ignored: pop_back destroys the module either way.
    FLoaded.back().second->OnUnload();
    FLoaded.pop_back();
  }
}

void TComRuntime::InstallModule(const WideString& fileName, TModuleMaker maker) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Installing under a name already present replaces the maker. A module already loaded from that
  // name stays in use, since LoadModule looks in FLoaded first.
  FInstalled[fileName] = std::move(maker);
}

bool TComRuntime::ModuleLoaded(const WideString& fileName) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return std::any_of(FLoaded.begin(), FLoaded.end(),
                     [&](const auto& loaded) { return loaded.first == fileName; });
}

// The lock is held while the maker and OnLoad run, so two threads asking for one file can't load
// it twice. Being recursive, it lets that code call back into the runtime on the same thread.
TComResult TComRuntime::LoadModule(const WideString& fileName, TAddinEnvironment& environment,
                                   IComModule*& module) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  module = nullptr;
  for (const auto& [name, loaded] : FLoaded) {
    if (name == fileName) {
      module = loaded.get();
      return {};
    }
  }
  auto installed = FInstalled.find(fileName);
  if (installed == FInstalled.end()) {
    return TComResult::Fail(REGDB_E_CLASSNOTREG,
                            qz::Format(u"No module is installed as %s", {fileName}));
  }
  std::unique_ptr<IComModule> made;
  // The maker may throw, so it runs inside SafeCall; OnLoad is noexcept and reports through its
  // own result.
  const TComResult creation = SafeCall([&] { made = installed->second(); });
  if (creation.Failed()) return creation;
  if (!made) return TComResult::Fail(E_FAIL, u"The module could not be made");
  const TComResult loaded = made->OnLoad(environment);
  // The module is destroyed here without an OnUnload call and never enters FLoaded, so a later
  // request starts again with the maker.
  if (loaded.Failed()) return loaded;
  // Moving the unique_ptr into FLoaded doesn't move the module itself, so this pointer stays valid
  // until the module is unloaded or the runtime is destroyed.
  module = made.get();
  FLoaded.emplace_back(fileName, std::move(made));
  return {};
}

// Takes the module off the list under the lock, then calls OnUnload after releasing it, when
// ModuleLoaded already answers false. The module is destroyed on return even if OnUnload reports a
// failure, and pointers obtained from LoadModule end with it.
TComResult TComRuntime::UnloadModule(const WideString& fileName) {
  std::unique_ptr<IComModule> module;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    auto it = std::find_if(FLoaded.begin(), FLoaded.end(),
                           [&](const auto& loaded) { return loaded.first == fileName; });
    if (it == FLoaded.end()) return TComResult::Fail(E_INVALIDARG, u"The module is not loaded");
    module = std::move(it->second);
    FLoaded.erase(it);
  }
  return module->OnUnload();
}

TComResult TComRuntime::CLSIDFromProgID(WideStringView progID, TCLSID& classID) {
  const auto value = FRegistry.ReadValue(HKEY_CLASSES_ROOT, WideString(progID) + u"\\Clsid", u"");
  if (value && value->Type == REG_SZ) {
    try {
      // The conversion throws before the assignment, so a malformed entry leaves classID as it was
      // and the search goes on below.
      classID = qz::WideStringToGUID(value->Text);
      return {};
    } catch (const qz::EConvertError&) {
      // A broken entry names no class; registered class objects may still know the ProgID.
    }
  }
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (const auto& [cookie, registered] : FClassObjects) {
    // Without the test for empty, an empty progID could match a class object registered without
    // one. The map runs by ascending cookie, so the earliest matching registration wins here,
    // whereas GetClassObject takes the latest.
    if (!progID.empty() && qz::SameText(registered.ProgID, progID)) {
      classID = registered.ClassID;
      return {};
    }
  }
  return TComResult::Fail(CO_E_CLASSSTRING,
                          qz::Format(u"Invalid class string %s", {WideString(progID)}));
}

WideString TComRuntime::InprocServerOf(const TCLSID& classID) {
  const auto value = FRegistry.ReadValue(
      HKEY_CLASSES_ROOT, u"CLSID\\" + qz::GUIDToWideString(classID) + u"\\InprocServer32", u"");
  // A value of another type than REG_SZ counts as no server, which GetClassObject reports as
  // REGDB_E_CLASSNOTREG.
  return value && value->Type == REG_SZ ? value->Text : WideString();
}

uint32_t TComRuntime::RegisterClassObject(const TCLSID& classID, const WideString& progID,
                                          std::shared_ptr<IClassFactory> factory) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // The counter also serves RegisterActiveObject. If a class object gets 1 and a running object
  // then gets 2, RevokeActiveObject(1) finds nothing and returns false.
  const uint32_t cookie = FNextCookie++;
  FClassObjects.emplace(cookie, TClassObject{classID, progID, std::move(factory)});
  return cookie;
}

bool TComRuntime::RevokeClassObject(uint32_t cookie) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FClassObjects.erase(cookie) != 0;
}

TComResult TComRuntime::GetClassObject(const TCLSID& classID, TAddinEnvironment& environment,
                                       std::shared_ptr<IClassFactory>& factory) {
  factory = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Cookies grow with each registration, so walking the map backwards meets the newest class
    // object first. The inner block releases this lock before the registry is read and a module is
    // loaded.
    for (auto it = FClassObjects.rbegin(); it != FClassObjects.rend(); ++it) {
      if (it->second.ClassID == classID) {
        factory = it->second.Factory;
        return {};
      }
    }
  }
  const WideString server = InprocServerOf(classID);
  if (server.empty()) return TComResult::Fail(REGDB_E_CLASSNOTREG, u"Class not registered");
  IComModule* module = nullptr;
  const TComResult loaded = LoadModule(server, environment, module);
  if (loaded.Failed()) return loaded;
  return module->GetClassObject(classID, factory);
}

TComResult TComRuntime::CreateInstance(const TCLSID& classID, TAddinEnvironment& environment,
                                       std::shared_ptr<IComObject>& object) {
  object = nullptr;
  std::shared_ptr<IClassFactory> factory;
  const TComResult found = GetClassObject(classID, environment, factory);
  if (found.Failed()) return found;
  // Success alone doesn't prove there is a factory: a module may answer success without setting
  // one, and a class object may have been registered as null.
  if (!factory) return TComResult::Fail(E_FAIL, u"The module gave no class object");
  return factory->CreateInstance(object);
}

uint32_t TComRuntime::RegisterActiveObject(std::shared_ptr<IComObject> object,
                                           const TCLSID& classID) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const uint32_t cookie = FNextCookie++;
  FActiveObjects.emplace(cookie, TActiveObject{classID, std::move(object)});
  return cookie;
}

bool TComRuntime::RevokeActiveObject(uint32_t cookie) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FActiveObjects.erase(cookie) != 0;
}

TComResult TComRuntime::GetActiveObject(const TCLSID& classID,
                                        std::shared_ptr<IComObject>& object) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  object = nullptr;
  for (auto it = FActiveObjects.rbegin(); it != FActiveObjects.rend(); ++it) {
    if (it->second.ClassID == classID) {
      // The caller gets a share in the object, so revoking the registration later doesn't destroy
      // it under the caller.
      object = it->second.Object;
      return {};
    }
  }
  return TComResult::Fail(MK_E_UNAVAILABLE, u"Operation unavailable");
}

namespace {

// Turns an object without IDispatch into an E_NOINTERFACE exception, so the late-binding functions
// don't return null.
std::shared_ptr<IDispatchObject> AsDispatch(const std::shared_ptr<IComObject>& object) {
  auto dispatch = ComQuery<IDispatchObject>(object, IID_IDispatch);
  if (!dispatch) throw EOleSysError(u"Interface not supported", E_NOINTERFACE);
  return dispatch;
}

}  // namespace

std::shared_ptr<IDispatchObject> TComRuntime::CreateOleObject(WideStringView progID,
                                                              TAddinEnvironment& environment) {
  TCLSID classID;
  TComResult r = CLSIDFromProgID(progID, classID);
  std::shared_ptr<IComObject> object;
  // Runs only when the ProgID was resolved, so r keeps the first failure of the chain. When that
  // has no message, the text for its code is used in the exception.
  if (r.Succeeded()) r = CreateInstance(classID, environment, object);
  if (r.Failed()) throw EOleSysError(r.Message.empty() ? ComErrorText(r.Code) : r.Message, r.Code);
  return AsDispatch(object);
}

std::shared_ptr<IDispatchObject> TComRuntime::GetActiveOleObject(WideStringView progID) {
  TCLSID classID;
  TComResult r = CLSIDFromProgID(progID, classID);
  std::shared_ptr<IComObject> object;
  // Looks only among running objects; unlike CreateOleObject it neither loads a module nor creates
  // anything.
  if (r.Succeeded()) r = GetActiveObject(classID, object);
  if (r.Failed()) throw EOleSysError(r.Message.empty() ? ComErrorText(r.Code) : r.Message, r.Code);
  return AsDispatch(object);
}

}  // namespace qz::hosts
