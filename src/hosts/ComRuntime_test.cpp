/*
 * Exercises registration, module loading, failing factories and cookie lookups against an
 * in-memory host, without real library files. A small test module builds its COM server in OnLoad
 * and serves one class, and its create function counts the objects made or throws on request. The
 * fixture gives each test its own registry, runtime and counter, so nothing carries over between
 * tests. Within a test the order matters, since later checks rely on what earlier steps
 * registered, loaded or revoked.
 */
#include "hosts/ComRuntime.h"

#include <gtest/gtest.h>

#include "hosts/AddinEnvironment.h"

namespace qz::hosts {
namespace {

using qz::WideString;

constexpr TCLSID kClass = GUIDOf(u"{11111111-2222-3333-4444-555555555555}");
constexpr TIID kLib = GUIDOf(u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// The threading model is left at its default, tmApartment, which is why the registration test
// expects "Apartment". Version 1 and 2 yield the "1.2" in the expected keys.
TComClassInfo TestClassInfo() {
  TComClassInfo info;
  info.ClassID = kClass;
  info.ClassName = u"Thing";
  info.ProgID = u"TestLib.Thing";
  info.Description = u"Thing Object";
  info.LibID = kLib;
  info.LibMajor = 1;
  info.LibMinor = 2;
  info.LibHelp = u"Test Library";
  return info;
}

// A module of a test: serves TestLib.Thing, whose objects count how many were made.
class TTestModule : public IComModule {
 public:
  // Keeps a reference to the caller's counter, which therefore has to outlive the module and the
  // objects' creation.
  explicit TTestModule(int& made, bool failCreate = false) : FMade(made), FFail(failCreate) {}
  TComResult OnLoad(TAddinEnvironment& env) noexcept override {
    return SafeCall([&] {
      // The server needs the environment's registry and file name, so it can't exist before
      // OnLoad. GetClassObject, RegisterServer and UnregisterServer dereference FServer and must
      // be called only between OnLoad and OnUnload.
      FServer = std::make_unique<TComServer>(env.Registry, env.ModuleFileName, true);
      // The create function captures this module, so a factory may be asked for objects only while
      // the module is alive.
      FServer->AddFactory(std::make_shared<TComObjectFactory>(*FServer, TestClassInfo(), [this] {
        if (FFail) throw qz::EWarning(u"cannot make a thing");
        ++FMade;
        return std::static_pointer_cast<IComObject>(std::make_shared<TAutoObject>(u"Thing"));
      }));
    });
  }
  TComResult OnUnload() noexcept override {
    FServer.reset();
    return {};
  }
  TComResult GetClassObject(const TCLSID& id,
                            std::shared_ptr<IClassFactory>& factory) noexcept override {
    return FServer->GetClassObject(id, factory);
  }
  TComResult RegisterServer() noexcept override {
    return SafeCall([&] { FServer->UpdateRegistry(true); });
  }
  TComResult UnregisterServer() noexcept override {
    return SafeCall([&] { FServer->UpdateRegistry(false); });
  }

 private:
  int& FMade;
  bool FFail;
  std::unique_ptr<TComServer> FServer;
};

class ComRuntimeTest : public ::testing::Test {
 protected:
  TMemoryAddinEnvironment FHost;
  // Bound to FHost, so it has to be declared after it: members are initialised in the order of
  // declaration.
  TAddinEnvironment& FEnv = FHost.Env();
  int FMade = 0;
};

TEST_F(ComRuntimeTest, StandardRegistrationWritesTheClassAndRemovesItAgain) {
  // Set before OnLoad, because the server takes its own copy of the name there; a later change
  // wouldn't reach the registration.
  FEnv.ModuleFileName = u"/opt/test/TestLib.so";
  TTestModule module(FMade);
  ASSERT_TRUE(module.OnLoad(FEnv).Succeeded());
  ASSERT_TRUE(module.RegisterServer().Succeeded());
  const TRegistryStore& s = FHost.Registry.Store;
  const WideString clsid = u"CLSID\\{11111111-2222-3333-4444-555555555555}";
  const WideString lib = u"TypeLib\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\1.2";
  const struct {
    WideString key;
    const char16_t* name;
    const char16_t* value;
  } expected[] = {
      {clsid, u"", u"Thing Object"},
      {clsid + u"\\InprocServer32", u"", u"/opt/test/TestLib.so"},
      {clsid + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
      {clsid + u"\\ProgID", u"", u"TestLib.Thing"},
      {clsid + u"\\TypeLib", u"", u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"},
      {clsid + u"\\Version", u"", u"1.2"},
      {u"TestLib.Thing", u"", u"Thing Object"},
      {u"TestLib.Thing\\Clsid", u"", u"{11111111-2222-3333-4444-555555555555}"},
      {lib, u"", u"Test Library"},
      {lib + u"\\0\\win64", u"", u"/opt/test/TestLib.so"},
      {lib + u"\\FLAGS", u"", u"0"},
      {lib + u"\\HELPDIR", u"", u"/opt/test/"},
  };
  // Compares type and text together, as each expected value is wrapped as a string value. The
  // trace names the key that failed, which the loop would otherwise hide.
  for (const auto& e : expected) {
    SCOPED_TRACE(qz::WideToAscii(e.key) + " " + qz::WideToAscii(e.name));
    EXPECT_EQ(s.ReadValue(HKEY_CLASSES_ROOT, e.key, e.name), TRegValue::String(e.value));
  }
  // Another library version stays when this one goes.
  FHost.Registry.CreateKey(HKEY_CLASSES_ROOT,
                           u"TypeLib\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\9.0");
  ASSERT_TRUE(module.UnregisterServer().Succeeded());
  EXPECT_FALSE(s.KeyExists(HKEY_CLASSES_ROOT, clsid));
  EXPECT_FALSE(s.KeyExists(HKEY_CLASSES_ROOT, u"TestLib.Thing"));
  EXPECT_FALSE(s.KeyExists(HKEY_CLASSES_ROOT, lib));
  // The 9.0 key still sits below the library key, so the removal found it not empty and left it.
  EXPECT_TRUE(s.KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
  FHost.Registry.DeleteKey(HKEY_CLASSES_ROOT,
                           u"TypeLib\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\9.0");
  // With 9.0 gone, a second round leaves 1.2 as the library's only version, so this removal must
  // take the library key too.
  ASSERT_TRUE(module.RegisterServer().Succeeded());
  ASSERT_TRUE(module.UnregisterServer().Succeeded());
  EXPECT_FALSE(s.KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
  // A registry that refuses a write makes the registration fail with the registry's message.
  FHost.Registry.FailingWrites = -1;
  // The exception raised by the refused write leaves the factory's UpdateRegistry, passes through
  // the server's loop and becomes a failure result in the module's SafeCall.
  const TComResult refused = module.RegisterServer();
  EXPECT_TRUE(refused.Failed());
  EXPECT_FALSE(refused.Message.empty());
}

TEST_F(ComRuntimeTest, TheHostFindsTheServerThroughTheRegistryAndLoadsItOnce) {
  FEnv.ModuleFileName = u"/opt/test/TestLib.so";
  FHost.Com.InstallModule(FEnv.ModuleFileName,
                          [this] { return std::make_unique<TTestModule>(FMade); });
  TCLSID id;
  // Installing a module only makes it loadable. No registry entry or class object names the ProgID
  // yet, so it can't be resolved.
  EXPECT_EQ(FHost.Com.CLSIDFromProgID(u"TestLib.Thing", id).Code, CO_E_CLASSSTRING);
  {
    // A separate instance does the registering, so the runtime has still loaded nothing
    // afterwards. The entries outlive it, because they are in the host's registry.
    TTestModule registrar(FMade);
    registrar.OnLoad(FEnv);
    ASSERT_TRUE(registrar.RegisterServer().Succeeded());
  }
  // No class object is registered in this test, so the lower-case spelling is resolved by the
  // registry alone.
  ASSERT_TRUE(FHost.Com.CLSIDFromProgID(u"testlib.thing", id).Succeeded());
  EXPECT_EQ(id, kClass);
  auto first = FHost.Com.CreateOleObject(u"TestLib.Thing", FEnv);
  auto second = FHost.Com.CreateOleObject(u"TestLib.Thing", FEnv);
  EXPECT_NE(first, second);  // a new object per request
  // Two requests give two objects from the one loaded module; the registrar shares the counter but
  // made none.
  EXPECT_EQ(FMade, 2);
  EXPECT_TRUE(FHost.Com.ModuleLoaded(FEnv.ModuleFileName));
  ASSERT_TRUE(FHost.Com.UnloadModule(FEnv.ModuleFileName).Succeeded());
  EXPECT_FALSE(FHost.Com.ModuleLoaded(FEnv.ModuleFileName));
  // The first unload took the module off the list, so the second finds no entry and fails.
  EXPECT_TRUE(FHost.Com.UnloadModule(FEnv.ModuleFileName).Failed());

  // A server file no module is installed under, and a class nobody registered.
  FHost.Registry.WriteValue(HKEY_CLASSES_ROOT,
                            u"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", u"",
                            TRegValue::String(u"/elsewhere.so"));
  std::shared_ptr<IComObject> object;
  // Two routes lead to the same code. kClass has a server entry, but LoadModule finds no module
  // installed as "/elsewhere.so"; kLib has no entry under CLSID, so InprocServerOf returns an
  // empty name.
  EXPECT_EQ(FHost.Com.CreateInstance(kClass, FEnv, object).Code, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(FHost.Com.CreateInstance(kLib, FEnv, object).Code, REGDB_E_CLASSNOTREG);
  try {
    FHost.Com.CreateOleObject(u"No.Such", FEnv);
    // Reached only if nothing was raised, so a missing exception fails the test too.
    FAIL();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), CO_E_CLASSSTRING);
  }
}

TEST_F(ComRuntimeTest, AFactoryThatRaisesAnswersAFailureWithTheMessage) {
  int made = 0;
  TTestModule failing(made, true);
  ASSERT_TRUE(failing.OnLoad(FEnv).Succeeded());
  std::shared_ptr<IClassFactory> factory;
  ASSERT_TRUE(failing.GetClassObject(kClass, factory).Succeeded());
  std::shared_ptr<IComObject> object;
  const TComResult r = factory->CreateInstance(object);
  // What the create function throws is not an EOleSysError with a code of its own; the result
  // carries E_UNEXPECTED and keeps the exception's message.
  EXPECT_EQ(r.Code, E_UNEXPECTED);
  EXPECT_EQ(r.Message, u"cannot make a thing");
  EXPECT_EQ(object, nullptr);
  // A valid id that no factory of the module has, so the server's scan runs to its end.
  EXPECT_EQ(failing.GetClassObject(kLib, factory).Code, CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ComRuntimeTest, ClassObjectsAndRunningObjectsAreFoundUntilRevoked) {
  // This server is never asked to write its registration, so the lookups below can succeed only
  // through the registered class object. Its file name is not loaded either.
  TComServer server(FHost.Registry, u"/x.so", true);
  auto factory = std::make_shared<TComObjectFactory>(server, TestClassInfo(), [] {
    return std::static_pointer_cast<IComObject>(std::make_shared<TAutoObject>(u"Thing"));
  });
  const uint32_t classCookie = FHost.Com.RegisterClassObject(kClass, u"TestLib.Thing", factory);
  EXPECT_NE(classCookie, 0u);
  TCLSID id;
  ASSERT_TRUE(FHost.Com.CLSIDFromProgID(u"TestLib.Thing", id).Succeeded());
  EXPECT_NE(FHost.Com.CreateOleObject(u"TestLib.Thing", FEnv), nullptr);

  std::shared_ptr<IComObject> active;
  // A registered class object doesn't count as a running object; the two tables are separate.
  EXPECT_EQ(FHost.Com.GetActiveObject(kClass, active).Code, MK_E_UNAVAILABLE);
  auto running = std::make_shared<TAutoObject>(u"Running");
  const uint32_t rot = FHost.Com.RegisterActiveObject(running, kClass);
  EXPECT_NE(rot, 0u);
  // Compares addresses, so it proves that the registered object itself comes back and not a new
  // one. The cast gives the address of the IDispatchObject part, which may differ from that of the
  // whole object.
  EXPECT_EQ(FHost.Com.GetActiveOleObject(u"TestLib.Thing").get(),
            static_cast<IDispatchObject*>(running.get()));
  EXPECT_TRUE(FHost.Com.RevokeActiveObject(rot));
  EXPECT_FALSE(FHost.Com.RevokeActiveObject(rot));
  try {
    // The class object is still registered, so the ProgID resolves and the failure comes from the
    // running-object lookup. Revoking the class first would give CO_E_CLASSSTRING instead.
    FHost.Com.GetActiveOleObject(u"TestLib.Thing");
    FAIL();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), MK_E_UNAVAILABLE);
  }
  EXPECT_TRUE(FHost.Com.RevokeClassObject(classCookie));
  EXPECT_EQ(FHost.Com.CLSIDFromProgID(u"TestLib.Thing", id).Code, CO_E_CLASSSTRING);
}

}  // namespace
}  // namespace qz::hosts
