/*
 * Tests the add-in module from load to unload against in-memory hosts, so that no real registry or
 * Word is touched. A test fills the host's registry and environment first and then calls OnLoad,
 * because the load reads them to settle Word's version and with it the add-in class. Registration,
 * the class factory and the paste policy are then checked through what they leave behind: registry
 * keys, result codes and messages, and the objects made. Other tests cover the calls before a load
 * and after an unload, and exceptions, which must come back as failure results.
 */
#include "addin/QZAddinFactoryWord.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "addin/OleUtilsMSO.h"
#include "addin/lists/QZDmImg.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"

namespace qz::addin {
namespace {

using qz::hosts::HKEY_CLASSES_ROOT;
using qz::hosts::HKEY_CURRENT_USER;
using qz::hosts::HKEY_LOCAL_MACHINE;
using qz::hosts::TComResult;
using qz::hosts::TRegValue;

constexpr TBuildProfile kX64 = TBuildProfile::bpWordAddinX64;
constexpr TBuildProfile kX86 = TBuildProfile::bpWordAddinX86;

const char16_t kCurVer[] = u"Word.Application\\CurVer";
const char16_t kWPSKey[] = u"Software\\Kingsoft\\Office\\6.0\\wps";

// What the word processor's installation left in the registry for one case.
struct TInstalled {
  // Without a value here the CurVer key is not created at all, which differs from a key whose text
  // cannot be used.
  std::optional<TRegValue> CurVer{};
  std::vector<const char16_t*>
      OfficeKeys{};  // below HKEY_LOCAL_MACHINE "Software\Microsoft\Office"
  // Every case that gives a UIFile sets this too, as the value lives in this key. The key alone
  // stands for WPS Office without an interface setting.
  bool WPSKey = false;
  std::optional<TRegValue> UIFile{};
};

// Has to run before the module's OnLoad, since the version is read once there and later registry
// changes would not alter the chosen class.
void Install(qz::hosts::TMemoryRegistry& r, const TInstalled& installed) {
  if (installed.CurVer) {
    r.CreateKey(HKEY_CLASSES_ROOT, kCurVer);
    r.WriteValue(HKEY_CLASSES_ROOT, kCurVer, u"", *installed.CurVer);
  }
  // These keys stay without values: the x86 fallback is tested on their presence alone, so {14.0,
  // 15.0} gives 15.
  for (const char16_t* key : installed.OfficeKeys) {
    r.CreateKey(HKEY_LOCAL_MACHINE, WideString(u"Software\\Microsoft\\Office\\") + key);
  }
  if (installed.WPSKey) r.CreateKey(HKEY_CURRENT_USER, kWPSKey);
  if (installed.UIFile) r.WriteValue(HKEY_CURRENT_USER, kWPSKey, u"uifile", *installed.UIFile);
}

TRegValue Text(const char16_t* s) { return TRegValue::String(s); }

// Each case gets its own host and module, so nothing carries over. The version is followed through
// to the object: 11 must end in the command-bar class, while 11.5 rounds to 12 and must end in the
// ribbon class.
TEST(WordVersion, TheVersionChoosesTheAddinClassInEveryBuild) {
  struct Case {
    const char* what;
    TBuildProfile profile;
    const char16_t* host;
    TInstalled installed;
    int version;
  };
  // The braces follow the member order of TInstalled: CurVer, Office keys, WPS key, uifile. The
  // x64 build looks at CurVer alone. The x86 build in Word tries CurVer and then the Office keys;
  // in WPS Office it looks at uifile alone, giving 11 when the text contains "classic" in lower
  // case, 12 otherwise, and -1 without the key. The 17 characters of "Word.Application." are
  // skipped by count, which is why "Xxxx.Xxxxxxxxxxx.15" gives 15 and the shorter "Word.App" gives
  // no version.
  const Case cases[] = {
      {"x64 Word 16", kX64, u"WINWORD.EXE", {Text(u"Word.Application.16")}, 16},
      {"x64 Word 12 is the first ribbon Word",
       kX64,
       u"WINWORD.EXE",
       {Text(u"Word.Application.12")},
       12},
      {"x64 Word 11", kX64, u"WINWORD.EXE", {Text(u"Word.Application.11")}, 11},
      {"x64 Word 8", kX64, u"WINWORD.EXE", {Text(u"Word.Application.8")}, 8},
      {"x64 halves round to even, down",
       kX64,
       u"WINWORD.EXE",
       {Text(u"Word.Application.16.5")},
       16},
      {"x64 halves round to even, up", kX64, u"WINWORD.EXE", {Text(u"Word.Application.11.5")}, 12},
      {"x64 remainder no number", kX64, u"WINWORD.EXE", {Text(u"Word.Application.x16")}, -1},
      {"x64 remainder too big", kX64, u"WINWORD.EXE", {Text(u"Word.Application.1e99")}, -1},
      {"x64 only the prefix", kX64, u"WINWORD.EXE", {Text(u"Word.Application.")}, -1},
      {"x64 prefix not checked", kX64, u"WINWORD.EXE", {Text(u"Xxxx.Xxxxxxxxxxx.15")}, 15},
      {"x64 value no text", kX64, u"WINWORD.EXE", {TRegValue::DWord(16)}, -1},
      {"x64 no CurVer, Office keys not asked", kX64, u"WINWORD.EXE", {{}, {u"16.0"}}, -1},
      {"x64 in WPS.EXE still reads Word",
       kX64,
       u"WPS.EXE",
       {Text(u"Word.Application.16"), {}, true, Text(u"classic")},
       16},
      {"x86 Word 16", kX86, u"WINWORD.EXE", {Text(u"Word.Application.16")}, 16},
      {"x86 no CurVer: newest Office key", kX86, u"WINWORD.EXE", {{}, {u"14.0", u"15.0"}}, 15},
      {"x86 no CurVer: Office 11", kX86, u"WINWORD.EXE", {{}, {u"11.0"}}, 11},
      {"x86 no CurVer: Office 12", kX86, u"WINWORD.EXE", {{}, {u"12.0", u"11.0"}}, 12},
      {"x86 no known Office key", kX86, u"WINWORD.EXE", {{}, {u"10.0"}}, -1},
      {"x86 nothing installed", kX86, u"WINWORD.EXE", {}, -1},
      {"x86 remainder no number falls back",
       kX86,
       u"WINWORD.EXE",
       {Text(u"Word.Application.abc"), {u"16.0"}},
       16},
      {"x86 short CurVer falls back", kX86, u"WINWORD.EXE", {Text(u"Word.App"), {u"12.0"}}, 12},
      {"WPS classic interface", kX86, u"WPS.EXE", {{}, {}, true, Text(u"2013classic")}, 11},
      {"WPS other interface", kX86, u"WPS.EXE", {{}, {}, true, Text(u"ribbon")}, 12},
      {"WPS capital Classic is no match", kX86, u"wps.exe", {{}, {}, true, Text(u"Classic")}, 12},
      {"WPS empty uifile", kX86, u"WPS.EXE", {{}, {}, true, Text(u"")}, 12},
      {"WPS no uifile", kX86, u"WPS.EXE", {{}, {}, true}, 12},
      {"WPS uifile no text", kX86, u"WPS.EXE", {{}, {}, true, TRegValue::DWord(1)}, 12},
      {"WPS key missing, Word ignored",
       kX86,
       u"C:\\WPS Office\\WPS.EXE",
       {Text(u"Word.Application.16"), {u"16.0"}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qz::hosts::TMemoryAddinEnvironment host(c.profile);
    // Must be set before the load, which decides by it between WPS Office and Word. The cases show
    // that neither a leading path nor lower case hides WPS.EXE.
    host.Env().HostProgram = c.host;
    Install(host.Registry, c.installed);
    TQZAddinModule module;
    ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
    EXPECT_EQ(module.WordVersion(), c.version);
    // The unknown version, -1, is also below 12 and so needs no case of its own: it gets the
    // command-bar class.
    EXPECT_EQ(module.Factory()->AutoClass().Name,
              c.version >= 12 ? u"TQZAddInMainWordMSRibbon" : u"TQZAddInMainWordMSXP");
    // The object the host gets is of the chosen class.
    std::shared_ptr<qz::hosts::IClassFactory> factory;
    ASSERT_TRUE(module.GetClassObject(CLASS_WordAddIn2, factory).Succeeded());
    std::shared_ptr<qz::hosts::IComObject> object;
    ASSERT_TRUE(factory->CreateInstance(object).Succeeded());
    EXPECT_EQ(std::dynamic_pointer_cast<qz::hosts::TAutoObject>(object)->AutoClassName(),
              module.Factory()->AutoClass().Name);
  }
}

// Runs every test below once per build. The host takes its profile from the test parameter, so
// ProgID and keys match the build under test.
class Registration : public ::testing::TestWithParam<TBuildProfile> {
 protected:
  WideString ProgID() const { return WordAddinProgID(GetParam()); }
  WideString AddinKey() const { return u"Software\\Microsoft\\Office\\Word\\Addins\\" + ProgID(); }
  // The key the opposite build would use; unregistering this build must not touch it.
  WideString OtherAddinKey() const {
    return u"Software\\Microsoft\\Office\\Word\\Addins\\" +
           WordAddinProgID(GetParam() == kX86 ? kX64 : kX86);
  }

  qz::hosts::TMemoryAddinEnvironment FHost{GetParam()};
  // A reference into FHost, which therefore has to be declared first. It shows the live store, so
  // each check sees what the module has written up to then.
  const qz::hosts::TRegistryStore& FStore = FHost.Registry.Store;
};

TEST_P(Registration, WritesTheClassAndTheOfficeAddinKeyAndRemovesThem) {
  const bool x86 = GetParam() == kX86;
  EXPECT_EQ(ProgID(), x86 ? u"QZWordAddin2.WordAddIn2" : u"QZWordAddin2Win64.WordAddIn2");
  // Set ahead of loading and registering, because this path is expected below as the in-process
  // server and as the type library's file.
  FHost.Env().ModuleFileName = u"/opt/bibrix/" + WordAddinLibraryName(GetParam()) + u".so";
  int registered = 0, unregistered = 0;
  TWordAddinClasses classes = DefaultWordAddinClasses();
  // The hooks go on the command-bar class because this host has no Word installed: the version is
  // -1, so that class is the one registered. Hooks on the ribbon class would not be called.
  classes.CommandBar.DoOnRegister = [&] { ++registered; };
  classes.CommandBar.DoOnUnregister = [&] { ++unregistered; };
  TQZAddinModule module(classes);
  ASSERT_TRUE(module.OnLoad(FHost.Env()).Succeeded());
  ASSERT_TRUE(module.RegisterServer().Succeeded());
  EXPECT_EQ(registered, 1);

  // The ids are spelled out here instead of being taken from the header's constants, so an
  // accidental change of the COM identity makes the test fail.
  const WideString clsid = u"CLSID\\{811CC9C8-001E-407A-90B4-6B16A017C5BC}";
  const WideString lib = u"TypeLib\\{35A17783-59C5-4B66-B0E3-A7BEEC7971D1}\\2.0";
  const struct {
    qz::hosts::THKey root;
    WideString key;
    const char16_t* name;
    TRegValue value;
  } expected[] = {
      {HKEY_CURRENT_USER, AddinKey(), u"FriendlyName", Text(u"Bibrix3 Word Addin")},
      {HKEY_CURRENT_USER, AddinKey(), u"Description", Text(u"Bibrix3 Word Addin")},
      {HKEY_CURRENT_USER, AddinKey(), u"LoadBehavior", TRegValue::DWord(3)},
      {HKEY_CLASSES_ROOT, clsid, u"", Text(u"WordAddIn Object")},
      {HKEY_CLASSES_ROOT, clsid + u"\\InprocServer32", u"",
       TRegValue::String(FHost.Env().ModuleFileName)},
      {HKEY_CLASSES_ROOT, clsid + u"\\InprocServer32", u"ThreadingModel", Text(u"Apartment")},
      {HKEY_CLASSES_ROOT, clsid + u"\\ProgID", u"", TRegValue::String(ProgID())},
      {HKEY_CLASSES_ROOT, ProgID() + u"\\Clsid", u"",
       Text(u"{811CC9C8-001E-407A-90B4-6B16A017C5BC}")},
      {HKEY_CLASSES_ROOT, lib, u"", Text(u"Bibrix WordAddIn Library")},
      {HKEY_CLASSES_ROOT, lib + (x86 ? u"\\0\\win32" : u"\\0\\win64"), u"",
       TRegValue::String(FHost.Env().ModuleFileName)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(WideToAscii(e.key) + " " + WideToAscii(e.name));
    EXPECT_EQ(FStore.ReadValue(e.root, e.key, e.name), e.value);
  }
  // Compares the complete list of names, so a fourth value written to the add-in key would fail
  // the test as well.
  EXPECT_EQ(FStore.ValueNames(HKEY_CURRENT_USER, AddinKey()),
            (std::vector<WideString>{u"Description", u"FriendlyName", u"LoadBehavior"}));
  // The dual interface of the ribbon callbacks, marshalled through the type library.
  const WideString intf = u"Interface\\{FA03D569-2213-40CA-B62E-244039FA1259}";
  // The proxy id in both stub keys is COM's standard type-library marshaller. It needs the TypeLib
  // subkey with its version to find the interface's description.
  const struct {
    WideString key;
    const char16_t* name;
    WideString value;
  } interfaceValues[] = {
      {intf, u"", u"IWordAddIn2"},
      {intf + u"\\ProxyStubClsid", u"", u"{00020424-0000-0000-C000-000000000046}"},
      {intf + u"\\ProxyStubClsid32", u"", u"{00020424-0000-0000-C000-000000000046}"},
      {intf + u"\\TypeLib", u"", u"{35A17783-59C5-4B66-B0E3-A7BEEC7971D1}"},
      {intf + u"\\TypeLib", u"Version", u"2.0"},
  };
  for (const auto& e : interfaceValues) {
    SCOPED_TRACE(WideToAscii(e.key) + " " + WideToAscii(e.name));
    EXPECT_EQ(FStore.ReadValue(HKEY_CLASSES_ROOT, e.key, e.name), TRegValue::String(e.value));
  }

  // The add-in marks itself active in its key, and the x86 build also in the other build's;
  // unregistration takes this build's key with everything in it and leaves the other's.
  for (const WideString& key : {AddinKey(), OtherAddinKey()}) {
    // This build's key already exists from RegisterServer; the other build's key comes into being
    // here. The extra value proves that removal does not depend on the key holding only the
    // registered values.
    FHost.Registry.CreateKey(HKEY_CURRENT_USER, key);
    FHost.Registry.WriteValue(HKEY_CURRENT_USER, key, u"Active", TRegValue::DWord(1));
  }
  ASSERT_TRUE(module.UnregisterServer().Succeeded());
  EXPECT_EQ(unregistered, 1);
  EXPECT_FALSE(FStore.KeyExists(HKEY_CURRENT_USER, AddinKey()));
  EXPECT_TRUE(FStore.KeyExists(HKEY_CURRENT_USER, OtherAddinKey()));
  EXPECT_FALSE(FStore.KeyExists(HKEY_CLASSES_ROOT, clsid));
  EXPECT_FALSE(FStore.KeyExists(HKEY_CLASSES_ROOT, ProgID()));
  // Asks for the library's key without "\2.0", so removing only the version below it would not be
  // enough.
  EXPECT_FALSE(
      FStore.KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{35A17783-59C5-4B66-B0E3-A7BEEC7971D1}"));
  EXPECT_FALSE(FStore.KeyExists(HKEY_CLASSES_ROOT, intf));
}

// Registration treats its steps differently. A refused class registration or a refused creation of
// the add-in key is passed over and the call still succeeds, whereas a refused value in an add-in
// key that opens makes the call fail.
TEST_P(Registration, RegistryFailuresFollowTheRulesOfEachStep) {
  struct Case {
    const char* what;
    bool keyExists;     // the Office add-in key is there before
    // With 1 only the first change is refused and the later ones go through; -1 refuses them all.
    int failingWrites;  // changes the registry refuses, from the first
    bool succeeds;
    bool officeValues;  // the add-in key holds its three values afterwards
    bool classKey;      // the class's registration is there afterwards
    const char16_t* message;
  };
  // The last two cases refuse the same writes and differ only in whether the add-in key existed
  // before. That alone turns a silent success into a failure with a message.
  const Case cases[] = {
      // The class registration fails at its first key and is ignored; the add-in key is
      // still written.
      {"class registration refused", false, 1, true, true, false, u""},
      // Neither the class nor the add-in key can be made: nothing written, no message.
      {"add-in key cannot be made", false, -1, true, false, false, u""},
      // The key opens, the value is refused: the registration fails with the registry's word.
      {"value refused", true, -1, false, false, false, u"Failed to set data for 'FriendlyName'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qz::hosts::TMemoryAddinEnvironment host(GetParam());
    // Has to come before FailingWrites is set, or this creation would itself be refused.
    if (c.keyExists) host.Registry.CreateKey(HKEY_CURRENT_USER, AddinKey());
    TQZAddinModule module;
    ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
    // Set only after the load, so that the refusals are spent on the writes of RegisterServer and
    // the count of 1 meets the class's first key.
    host.Registry.FailingWrites = c.failingWrites;
    const TComResult r = module.RegisterServer();
    EXPECT_EQ(r.Succeeded(), c.succeeds);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(
        host.Registry.Store.ReadValue(HKEY_CURRENT_USER, AddinKey(), u"LoadBehavior").has_value(),
        c.officeValues);
    EXPECT_EQ(host.Registry.Store.KeyExists(HKEY_CLASSES_ROOT, ProgID()), c.classKey);
  }
}

// The generator gives the runs readable names, x64 and x86, in place of index numbers; GoogleTest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Builds, Registration, ::testing::Values(kX64, kX86), [](const auto& info) {
  return std::string(info.param == kX86 ? "x86" : "x64");
});

TEST(AddinModule, NothingHappensBeforeTheHostLoadsIt) {
  qz::hosts::TMemoryAddinEnvironment host;
  host.Registry.CreateKey(HKEY_CLASSES_ROOT, kCurVer);
  // A copy, not a reference: it is compared with the store after the refused calls to prove that
  // they wrote nothing.
  const auto before = host.Registry.Store;
  const auto props = host.Platform.Application->Props;
  TQZAddinModule module;
  EXPECT_FALSE(module.Loaded());
  EXPECT_EQ(module.Factory(), nullptr);
  const TComResult r = module.RegisterServer();
  EXPECT_EQ(r.Code, qz::hosts::E_UNEXPECTED);
  EXPECT_EQ(r.Message, u"The add-in module is not loaded");
  std::shared_ptr<qz::hosts::IClassFactory> factory;
  EXPECT_EQ(module.GetClassObject(CLASS_WordAddIn2, factory).Code, qz::hosts::E_UNEXPECTED);
  EXPECT_TRUE(host.Registry.Store == before);
  EXPECT_EQ(host.Platform.Application->Props.HintPause, props.HintPause);

  // Loading applies the application defaults to the host's application object; the task-bar
  // setting stays the host's. The data module will read its pictures from the host's data folder.
  host.Env().DataFolder = u"/opt/qz/data/";
  ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
  EXPECT_EQ(AddinDataFolder(), u"/opt/qz/data/");
  EXPECT_EQ(host.Platform.Application->Props.HintPause, 200);
  EXPECT_EQ(host.Platform.Application->Props.HintHidePause, 10000);
  EXPECT_EQ(host.Platform.Application->Props.ModalPopupMode, platform::TPopupMode::pmAuto);
  EXPECT_EQ(host.Platform.Application->Props.MainFormOnTaskBar, props.MainFormOnTaskBar);
  EXPECT_EQ(module.Environment(), &host.Env());
  // The library's id is a valid GUID but not the class's. A loaded module answers this with "class
  // not available", while an unloaded one answers every class id asked for here with E_UNEXPECTED.
  EXPECT_EQ(module.GetClassObject(WordAddinClassInfo(kX64).LibID, factory).Code,
            qz::hosts::CLASS_E_CLASSNOTAVAILABLE);

  ASSERT_TRUE(module.OnUnload().Succeeded());
  EXPECT_FALSE(module.Loaded());
  EXPECT_EQ(module.GetClassObject(CLASS_WordAddIn2, factory).Code, qz::hosts::E_UNEXPECTED);
}

// A registry whose reads fail the way a broken store does: with an exception of its own.
class TThrowingRegistry : public qz::hosts::TMemoryRegistry {
 public:
  std::optional<TRegValue> ReadValue(qz::hosts::THKey, WideStringView, WideStringView) override {
    throw std::runtime_error("registry hive unreadable");
  }
};

// Covers loading, object creation and registration. In each the exception's text must arrive as
// the result's message, whether it is one of the program's own exceptions or a standard one.
TEST(AddinModule, HostCallsThatRaiseComeBackAsFailureResults) {
  // The module's load.
  {
    qz::hosts::TMemoryAddinEnvironment host;
    TThrowingRegistry broken;
    qz::hosts::TAddinEnvironment env = host.Env();
    // Built anew with the broken registry in first place; the other members given here come from
    // the working host, so the registry read is the only thing that can fail.
    qz::hosts::TAddinEnvironment brokenEnv{
        broken,          env.Services,       env.UI,         env.Keyboard, env.Com,
        env.HostProgram, env.ModuleFileName, env.TempFolder, env.Profile};
    TQZAddinModule module;
    TComResult r;
    EXPECT_NO_THROW(r = module.OnLoad(brokenEnv));
    EXPECT_EQ(r.Code, qz::hosts::E_UNEXPECTED);
    EXPECT_EQ(r.Message, u"registry hive unreadable");
    // A load that fails halfway must not leave the module half set up: Loaded goes by the
    // environment pointer, which has to be null again or still.
    EXPECT_FALSE(module.Loaded());
  }
  // Making the add-in object.
  {
    qz::hosts::TMemoryAddinEnvironment host;
    TWordAddinClasses classes = DefaultWordAddinClasses();
    // Replaces the maker of the command-bar class, the one chosen here because the host's registry
    // holds no version. A class that brings its own maker keeps it at the load.
    classes.CommandBar.Create = []() -> std::shared_ptr<qz::hosts::IComObject> {
      throw EWarning(u"Failed to bind to MS Office application command bars!");
    };
    TQZAddinModule module(classes);
    ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
    std::shared_ptr<qz::hosts::IClassFactory> factory;
    ASSERT_TRUE(module.GetClassObject(CLASS_WordAddIn2, factory).Succeeded());
    std::shared_ptr<qz::hosts::IComObject> object;
    TComResult r;
    EXPECT_NO_THROW(r = factory->CreateInstance(object));
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Message, u"Failed to bind to MS Office application command bars!");
    EXPECT_EQ(object, nullptr);
  }
  // Registering, when the class operation after registration raises.
  {
    qz::hosts::TMemoryAddinEnvironment host;
    TWordAddinClasses classes = DefaultWordAddinClasses();
    // This operation runs after the class has been registered, so the test shows that a late
    // exception is still turned into a result.
    classes.CommandBar.DoOnRegister = [] { throw std::logic_error("no type information"); };
    TQZAddinModule module(classes);
    ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
    TComResult r;
    EXPECT_NO_THROW(r = module.RegisterServer());
    EXPECT_EQ(r.Message, u"no type information");
  }
}

// Follows the whole path of a real host: the ProgID leads through the registry to the class id and
// the module file, and the file to a module that makes the object. Office key 14.0 without a
// CurVer gives version 14 in the x86 build, hence the ribbon class.
TEST(AddinModule, TheHostLoadsTheModuleThroughItsRegistration) {
  qz::hosts::TMemoryAddinEnvironment host(kX86);
  qz::hosts::TAddinEnvironment& env = host.Env();
  host.Registry.CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\14.0");
  // Ties the file name to a maker of modules, in place of a library on disk. The registration must
  // name the same file, or the object could not be created.
  env.Com.InstallModule(env.ModuleFileName, [] { return std::make_unique<TQZAddinModule>(); });
  {
    // A separate module that only registers. It is unloaded and destroyed before the object is
    // requested, which shows that the registration alone is enough for the host.
    TQZAddinModule registrar;
    ASSERT_TRUE(registrar.OnLoad(env).Succeeded());
    ASSERT_TRUE(registrar.RegisterServer().Succeeded());
    registrar.OnUnload();
  }
  auto addin = env.Com.CreateOleObject(u"QZWordAddin2.WordAddIn2", env);
  ASSERT_NE(addin, nullptr);
  qz::hosts::IComModule* loaded = nullptr;
  // The module is already loaded for the object above, so this hands back that same instance. The
  // comparison of the policies at the end relies on it.
  ASSERT_TRUE(env.Com.LoadModule(env.ModuleFileName, env, loaded).Succeeded());
  EXPECT_EQ(static_cast<TQZAddinModule*>(loaded)->WordVersion(), 14);
  EXPECT_EQ(std::dynamic_pointer_cast<qz::hosts::TAutoObject>(addin)->AutoClassName(),
            u"TQZAddInMainWordMSRibbon");
  // The object pastes as the module does, and so does its paper-template wizard.
  auto word = std::dynamic_pointer_cast<TQZAddInMainWord>(addin);
  ASSERT_NE(word, nullptr);
  // Checked on its own because two null pointers would pass the comparison that follows.
  EXPECT_NE(word->Parts().StorePolicy, nullptr);
  EXPECT_EQ(word->Parts().StorePolicy, static_cast<TQZAddinModule*>(loaded)->WordStorePolicy());
}

}  // namespace
}  // namespace qz::addin

namespace qz::addin {
namespace {

// Each loaded add-in reads Word's version once, for the paste of RTF, and waits between failed
// pastes through its own environment's sleeper.
TEST(AddinModule, EachLoadedModuleKeepsItsWordVersionForPasting) {
  platform::TScopedMemoryServices services;
  // A new module per version shows that the version is kept per load and not for the whole
  // process; otherwise the second round would still see 14.0.
  for (const WideString version : {u"14.0", u"16.0"}) {
    SCOPED_TRACE(WideToUTF8(version));
    qz::hosts::TMemoryAddinEnvironment host;
    TQZAddinModule module;
    EXPECT_EQ(module.WordStorePolicy(), nullptr);
    ASSERT_TRUE(module.OnLoad(host.Env()).Succeeded());
    auto failures = std::make_shared<qz::hosts::word::TWordFailures>();
    auto app = qz::hosts::word::CreateWordApplication(
        {.Clipboard = services.Clipboard, .Failures = failures, .Version = version});
    auto word = app->Documents()->Add();
    qz::hosts::word::BuildWordDocument(
        *word, u"a {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}|OLD} b¶");
    auto doc = module.WordEditorInfo()->DocClass()(word, module.WordEditorInfo());
    doc->EnumerateAllFields();
    TQZOleField* field = doc->RefFields().CitationFields().Fields(0);
    // Counting starts only once the document is set up, so the calls counted are those of the two
    // writes.
    failures->SetCounting(true);
    // The next two pastes fail. They show up below as two pauses of 50, both in this host's own
    // sleeper and none in the process-wide services.
    failures->Fail(u"Range.Paste", 2);
    field->WriteResult(u"{\\rtf1 NEW}", true);
    field->WriteResult(u"{\\rtf1 NEWER}", true);
    EXPECT_EQ(WideToUTF8(field->Result()), "NEWER");
    // Two writes but one reading: the second write takes the version from the policy.
    EXPECT_EQ(failures->Calls(u"Application.Version"), 1);
    EXPECT_EQ(module.WordStorePolicy()->Version->NewWord, version == u"16.0");
    EXPECT_EQ(host.Platform.Sleep->Pauses, (std::vector<unsigned>{50, 50}));
    EXPECT_TRUE(services.Sleep.Pauses.empty());
    ASSERT_TRUE(module.OnUnload().Succeeded());
    EXPECT_EQ(module.WordEditorInfo(), nullptr);
  }
}

}  // namespace
}  // namespace qz::addin
