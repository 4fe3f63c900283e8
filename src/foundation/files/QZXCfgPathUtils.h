// The product's per-user folders: a data folder (settings, configuration files and every other
// data file) and a documents folder (the user's own configuration files). Normally they lie
// under the user's application-data and documents folders; in portable mode, chosen by a folder
// named "Roaming" beside the running module, both lie inside that folder. Nothing here creates
// a folder; every folder returned ends with "/".
#pragma once

#include "base/QZXBase.h"

namespace qz {

// The module folder + "Roaming/".
WideString GetRoamingFolder();
// Whether the roaming folder exists as a folder (a link to one counts). Asked once per process,
// on the first request; later changes have no effect until the next start.
bool IsRoamingMode();
// The data folder: roaming folder + "AppData/", or application-data folder + "Bibrix/"
// ("Bibrix2/" in the report sender). Without an application-data folder it is the bare relative
// name.
WideString GetProductDataFolder();
// The documents folder: roaming folder + "Documents/", or documents folder + "Bibrix/".
WideString GetProductDocumentsFolder();
// The data folder again: the base of the system paths of the configuration-file kinds.
WideString GetSystemDataFolder();
// The data folder + "Config/".
WideString GetConfigFolder();
// The configuration folder + Name; Name is not checked.
WideString GetConfigFileName(WideStringView name);
// The migration tool's styles folder: the data folder + "Styles/".
WideString GetProductStylesFolder();

}  // namespace qz
