// Registry writers of QZOpen: document types (ProgIDs) and file extensions, written under
// HKEY_LOCAL_MACHINE as the keys' default values.
#pragma once

#include "base/QZXBase.h"
#include "hosts/Registry.h"

namespace qz::tools::open {

// Writes "\SOFTWARE\Classes\" + ProgID = Description, and below it "Shell\Open" = "&Open",
// "Shell\Open\Command" = the quoted program path + " \"%1\"" and "DefaultIcon" = program path +
// "," + IconIndex. The later keys are written only when the ProgID key could be created, each
// only when its own key could. True when every key and value was written.
bool RegisterProgID(qz::hosts::IRegistry& registry, WideStringView progID,
                    WideStringView description, WideStringView programPath, int iconIndex);
// Writes "\SOFTWARE\Classes\." + Extension = ProgID; nothing for an empty ProgID. True when
// written.
bool AssociateExtension(qz::hosts::IRegistry& registry, WideStringView extension,
                        WideStringView progID);

}  // namespace qz::tools::open
