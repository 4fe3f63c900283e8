// Shows the Word add-in module's life on Linux: registration into the file-backed registry,
// the keys written, a load by the host through the registry with the version and the add-in
// class chosen, the unload and the unregistration.
//
//   qzaddindemo [--x86] [--wps] [--registry FILE]
//
// --x86 runs the x86 build's rules, --wps (with --x86) as loaded by WPS Office. Without
// --registry the registry file is the one in the user's configuration folder.
#include <cstdio>
#include <string>
#include <vector>

#include "addin/QZAddinFactoryWord.h"
#include "foundation/encoding/QZXIconv.h"

using namespace qz;
using namespace qz::addin;
using namespace platform;
using namespace qz::hosts;

namespace {

void Print(WideStringView text) {
  const std::string line = WideToUTF8(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
}

bool Check(const TComResult& result, const char16_t* what) {
  if (result.Succeeded()) return true;
  Print(WideString(what) + u" failed: " + result.Message + u"\n");
  return false;
}

// What an installed word processor leaves in the registry, when the registry has none: the
// version key that Word writes, or the interface setting of WPS Office. Answers the keys
// written, for removal at the end.
std::vector<std::pair<THKey, WideString>> SeedWordProcessor(IRegistry& registry, bool wps) {
  std::vector<std::pair<THKey, WideString>> seeded;
  auto seed = [&](THKey root, const WideString& key, const WideString& name,
                  const WideString& text) {
    if (registry.KeyExists(root, key)) return;
    // The outermost key that is missing goes again at the end, with what is below it.
    WideString first = key;
    for (size_t sep = key.find(u'\\'); sep != WideString::npos; sep = key.find(u'\\', sep + 1)) {
      if (!registry.KeyExists(root, key.substr(0, sep))) {
        first = key.substr(0, sep);
        break;
      }
    }
    if (registry.CreateKey(root, key) &&
        registry.WriteValue(root, key, name, TRegValue::String(text))) {
      seeded.emplace_back(root, first);
    }
  };
  if (wps) {
    seed(HKEY_CURRENT_USER, u"Software\\Kingsoft\\Office\\6.0\\wps", u"uifile", u"ribbon");
  } else {
    seed(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", u"", u"Word.Application.16");
  }
  return seeded;
}

}  // namespace

int main(int argc, char** argv) {
  TBuildProfile profile = TBuildProfile::bpWordAddinX64;
  bool wps = false;
  WideString registryFile = DefaultRegistryFileName();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--x86") {
      profile = TBuildProfile::bpWordAddinX86;
    } else if (arg == "--wps") {
      wps = true;
    } else if (arg == "--registry" && i + 1 < argc) {
      registryFile = UTF8ToWide(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: qzaddindemo [--x86] [--wps] [--registry FILE]\n");
      return 2;
    }
  }
  if (wps) profile = TBuildProfile::bpWordAddinX86;
  // The build profile is the deliverable's own: the entry point sets it.
  SetBuildProfile(profile);

  const WideString library = WordAddinLibraryName(profile);
  const WideString moduleFile = u"/opt/bibrix/" + library + u".so";
  TLinuxAddinEnvironment host(profile, wps ? u"WPS.EXE" : u"WINWORD.EXE", moduleFile, registryFile);
  TAddinEnvironment& env = host.Env();
  env.Com.InstallModule(moduleFile, [] { return std::make_unique<TQZAddinModule>(); });
  Print(u"Registry file: " + registryFile + u"\n");
  const auto seeded = SeedWordProcessor(env.Registry, wps);

  // 1. Registration, as a registration tool does it: load, register, unload.
  {
    TQZAddinModule module;
    if (!Check(module.OnLoad(env), u"Loading for registration") ||
        !Check(module.RegisterServer(), u"Registration")) {
      return 1;
    }
    module.OnUnload();
  }
  const TRegistryStore written = static_cast<TFileRegistry&>(host.Registry()).Snapshot();
  const WideString progID = WordAddinProgID(profile);
  Print(u"\nKeys written:\n");
  Print(written.ExportText(HKEY_CLASSES_ROOT, u"CLSID\\" + GUIDToWideString(CLASS_WordAddIn2)));
  Print(written.ExportText(HKEY_CLASSES_ROOT, progID));
  Print(written.ExportText(HKEY_CLASSES_ROOT, u"TypeLib\\" + GUIDToWideString(kWordAddinLibID)));
  Print(written.ExportText(HKEY_CURRENT_USER,
                           u"Software\\Microsoft\\Office\\Word\\Addins\\" + progID));

  // 2. The host loads the add-in the way the word processor does: ProgID, class, server file,
  //    module, class object, object.
  TCLSID classID;
  if (!Check(env.Com.CLSIDFromProgID(progID, classID), u"Finding the class")) return 1;
  std::shared_ptr<IComObject> addin;
  if (!Check(env.Com.CreateInstance(classID, env, addin), u"Creating the add-in")) return 1;
  IComModule* loaded = nullptr;
  env.Com.LoadModule(moduleFile, env, loaded);
  const auto& module = static_cast<TQZAddinModule&>(*loaded);
  Print(u"Loaded " + env.ModuleName() + u" in " + env.HostProgram + u"\n");
  Print(u"Word processor version: " + IntToStr(module.WordVersion()) + u"\n");
  Print(u"Add-in class: " + module.Factory()->AutoClass().Name + u"\n");
  if (auto object = std::dynamic_pointer_cast<TAutoObject>(addin)) {
    Print(u"Object made: " + object->AutoClassName() + u"\n");
  }

  // 3. Unload, then unregister the way a registration tool does it.
  addin.reset();
  Check(env.Com.UnloadModule(moduleFile), u"Unloading");
  {
    TQZAddinModule module2;
    if (Check(module2.OnLoad(env), u"Loading for unregistration")) {
      Check(module2.UnregisterServer(), u"Unregistration");
      module2.OnUnload();
    }
  }
  for (const auto& [root, key] : seeded) env.Registry.DeleteKey(root, key);
  const bool gone =
      !env.Registry.KeyExists(HKEY_CURRENT_USER,
                              u"Software\\Microsoft\\Office\\Word\\Addins\\" + progID) &&
      !env.Registry.KeyExists(HKEY_CLASSES_ROOT, progID);
  Print(gone ? u"\nUnregistered: the add-in's keys are gone.\n"
             : u"\nUnregistration left keys behind.\n");
  return gone ? 0 : 1;
}
