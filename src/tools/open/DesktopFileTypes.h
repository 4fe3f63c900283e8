// The Linux file manager's side of the document-type registration: a desktop entry of QZOpen
// (kept out of the menu) that opens the two types, and a shared-mime-info package that names the
// types by their extensions, both in the user's XDG data folder. The desktop's caches learn of
// them when update-mime-database and update-desktop-database have run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/Processes.h"

namespace qz::tools::open {

inline constexpr char kDesktopEntryName[] = "bibrix-qzopen.desktop";
inline constexpr char kMimePackageName[] = "bibrix-qzopen.xml";

// The desktop entry; nothing when the program path cannot stand in an Exec line (a control
// character in it).
std::optional<std::string> DesktopEntryText(const std::string& programPath);
std::string MimePackageText();

// Writes the desktop entry into the application-menu folder and the package into the data
// folder's "mime/packages"; false with Error set when one cannot be written.
bool WriteDesktopFileTypes(platform::IKnownFolders& folders, const std::string& programPath,
                           std::string& error);

// Runs the two cache updaters (each bounded to 30 seconds) and answers a warning per updater
// that could not run or failed; the types still reach the desktop at its next cache rebuild.
std::vector<std::string> UpdateDesktopCaches(platform::IProcesses& processes,
                                             platform::IKnownFolders& folders);

}  // namespace qz::tools::open
