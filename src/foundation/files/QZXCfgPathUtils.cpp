#include "foundation/files/QZXCfgPathUtils.h"

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz {

namespace {

// Tested once per process.
constinit TProcessObject<bool> gRoamingMode([] {
  return std::make_unique<bool>(WideDirectoryExists(GetRoamingFolder()));
});

}  // namespace

WideString GetRoamingFolder() { return GetThisModuleFolder() + u"Roaming/"; }

bool IsRoamingMode() { return gRoamingMode.Get(); }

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
