#include "platform/KnownFolders.h"

#include <cstdlib>

namespace platform {

namespace {

std::string Below(const std::string& base, const char* name) {
  return base.empty() ? std::string() : base + "/" + name;
}

}  // namespace

TLinuxKnownFolders::TLinuxKnownFolders()
    : TLinuxKnownFolders([](const char* n) { return std::getenv(n); }) {}

TLinuxKnownFolders::TLinuxKnownFolders(TLinuxSystemFolders::TEnvLookup env)
    : FEnv(env), FFolders(env) {}

std::string TLinuxKnownFolders::Folder(TKnownFolder which) {
  switch (which) {
    case TKnownFolder::kfDocuments:
      return FFolders.SpecialFolder(TSpecialFolder::sfDocuments);
    case TKnownFolder::kfAppData:
      return FFolders.SpecialFolder(TSpecialFolder::sfAppData);
    case TKnownFolder::kfTemp:
      return FFolders.PrivateTempFolder();
    case TKnownFolder::kfDesktop: {
      std::string desktop = FFolders.UserDir("XDG_DESKTOP_DIR");
      return desktop.empty() ? Below(FFolders.Home(), "Desktop") : desktop;
    }
    case TKnownFolder::kfDataHome:
    case TKnownFolder::kfPrograms: {
      const char* value = FEnv ? FEnv("XDG_DATA_HOME") : nullptr;
      std::string data = value ? value : "";
      // The XDG rules ignore a relative value.
      if (data.empty() || data[0] != '/') data = Below(FFolders.Home(), ".local/share");
      while (data.size() > 1 && data.back() == '/') data.pop_back();
      return which == TKnownFolder::kfDataHome ? data : Below(data, "applications");
    }
  }
  return {};
}

}  // namespace platform
