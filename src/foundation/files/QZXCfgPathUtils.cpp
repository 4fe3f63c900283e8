#include "foundation/files/QZXCfgPathUtils.h"

#include <atomic>

#include "base/QZBuildProfile.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz {

namespace {

// Two threads asking at once may both make the test; both store the same answer.
std::atomic<bool> gRoamingTested{false};
std::atomic<bool> gRoamingMode{false};

}  // namespace

WideString GetRoamingFolder() { return GetThisModuleFolder() + u"Roaming/"; }

bool IsRoamingMode() {
  if (gRoamingTested.load()) return gRoamingMode.load();
  const bool roaming = WideDirectoryExists(GetRoamingFolder());
  gRoamingMode.store(roaming);
  gRoamingTested.store(true);
  return roaming;
}

void ResetRoamingMode() { gRoamingTested.store(false); }

WideString GetProductDataFolder() {
  if (IsRoamingMode()) return GetRoamingFolder() + u"AppData/";
  const bool sender = GetBuildProfile() == TBuildProfile::bpReportSender;
  return GetAppDataFolder() + (sender ? u"Bibrix2/" : u"Bibrix/");
}

WideString GetProductDocumentsFolder() {
  if (IsRoamingMode()) return GetRoamingFolder() + u"Documents/";
  return GetPersonalFolder() + u"Bibrix/";
}

WideString GetSystemDataFolder() { return GetProductDataFolder(); }

WideString GetConfigFolder() { return GetProductDataFolder() + u"Config/"; }

WideString GetConfigFileName(WideStringView name) { return GetConfigFolder() + WideString(name); }

WideString GetProductStylesFolder() { return GetProductDataFolder() + u"Styles/"; }

}  // namespace qz
