// The browser sub-process program: the settings it gives the embedded runtime, the bridge
// settings it reads from its command line, and its run. The runtime itself is not part of this
// build, so a start as one of the runtime's sub-processes fails with a message.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/WindowMessages.h"
#include "tools/browser/uBrowserExt.h"

namespace qz::tools::browser {

// What the runtime uses when a process starts as a browser process; paths are UTF-8.
struct TBrowserAppSettings {
  std::string FrameworkDirPath;
  std::string ResourcesDirPath;
  std::string LocalesDirPath;
  std::string RootCache;
  std::string Cache;
  std::string UserDataPath;
  // Switches added to the runtime's command line; none switches the GPU off.
  std::vector<std::string> Switches;
};

// The runtime folders lie in the program's folder, the caches under the application-data
// folder + "/Bibrix/cef". Pages may use media streams. Insecure content inside secure pages
// stays blocked unless AllowInsecureContent: such content could reach the bridge with the
// page's trusted origin.
TBrowserAppSettings MakeBrowserAppSettings(const std::string& programFolder,
                                           const std::string& appDataFolder,
                                           bool allowInsecureContent = false);

// The value of "--type=" on a runtime command line; empty without one.
std::string ProcessTypeOf(const std::vector<std::string>& args);
// The bridge settings: the trusted origins are replaced by the comma-separated list of
// "--qz-trusted-origins=", which the main application adds to its sub-processes' command line.
TBridgeSettings BridgeSettingsOf(const std::vector<std::string>& args);

// What the program works with, passed in.
struct TBrowserContext {
  std::shared_ptr<platform::IWindowMessages> Windows;
  platform::IKnownFolders* Folders = nullptr;
  std::string ProgramFile;
};

// The program's run over its arguments (without the program name): "--print-extension" prints
// the extension text and "--print-settings" the runtime settings, both with exit code 0; a start
// without a process type ends at once with 0; a start as a runtime sub-process ends with 1 and
// says why on Err.
int RunBrowserProcess(const std::vector<std::string>& args, TBrowserContext& context,
                      std::ostream& out, std::ostream& err);

}  // namespace qz::tools::browser
