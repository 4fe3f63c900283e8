#include "tools/browser/BrowserApp.h"

#include <ostream>

#include "base/QZXSysPath.h"

namespace qz::tools::browser {

namespace {

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// The value of "--name=value" among the arguments (the last one counts); nothing without one.
std::optional<std::string> SwitchValue(const std::vector<std::string>& args,
                                       const std::string& name) {
  std::optional<std::string> value;
  const std::string prefix = "--" + name + "=";
  for (const std::string& a : args) {
    if (a.rfind(prefix, 0) == 0) value = a.substr(prefix.size());
  }
  return value;
}

}  // namespace

TBrowserAppSettings MakeBrowserAppSettings(const std::string& programFolder,
                                           const std::string& appDataFolder,
                                           bool allowInsecureContent) {
  TBrowserAppSettings s;
  s.FrameworkDirPath = programFolder;
  s.ResourcesDirPath = programFolder;
  s.LocalesDirPath = programFolder + "/locales";
  const std::string data = appDataFolder + "/Bibrix";
  s.RootCache = data + "/cef/cookies";
  s.Cache = data + "/cef/cache";
  s.UserDataPath = data + "/cef/UserData";
  s.Switches.push_back("--enable-media-stream");
  if (allowInsecureContent) s.Switches.push_back("--allow-running-insecure-content");
  return s;
}

std::string ProcessTypeOf(const std::vector<std::string>& args) {
  return SwitchValue(args, "type").value_or(std::string());
}

TBridgeSettings BridgeSettingsOf(const std::vector<std::string>& args) {
  TBridgeSettings settings;
  if (const auto list = SwitchValue(args, "qz-trusted-origins")) {
    settings.TrustedOrigins.clear();
    size_t start = 0;
    while (start <= list->size()) {
      const size_t comma = list->find(',', start);
      const std::string item =
          list->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) settings.TrustedOrigins.push_back(SysPathToWide(item));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return settings;
}

int RunBrowserProcess(const std::vector<std::string>& args, TBrowserContext& context,
                      std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--print-extension") {
      TMemoryV8Extensions extensions;
      TGlobalHandler(context.Windows, BridgeSettingsOf(args)).OnWebKitInitialized(extensions);
      for (const auto& e : extensions.Extensions) out << WideToSysPath(e.Code) << "\n";
      return 0;
    }
    if (a == "--print-settings") {
      const std::string appData =
          context.Folders ? context.Folders->Folder(platform::TKnownFolder::kfAppData) : "";
      const TBrowserAppSettings s = MakeBrowserAppSettings(FolderOf(context.ProgramFile), appData);
      out << "framework " << s.FrameworkDirPath << "\nresources " << s.ResourcesDirPath
          << "\nlocales " << s.LocalesDirPath << "\nroot cache " << s.RootCache << "\ncache "
          << s.Cache << "\nuser data " << s.UserDataPath << "\n";
      for (const std::string& sw : s.Switches) out << "switch " << sw << "\n";
      return 0;
    }
  }
  const std::string type = ProcessTypeOf(args);
  if (type.empty()) return 0;
  err << "QZBrowser: cannot run the browser runtime's \"" << type
      << "\" process: the runtime is not part of this build\n";
  return 1;
}

}  // namespace qz::tools::browser
