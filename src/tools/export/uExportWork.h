// The folder an export works in: a new folder beside the library, private to its user (0700),
// named ".qzexport-" + 16 hexadecimal digits, and held locked (flock) by its export from the
// moment it is made until it is removed. Everything an export writes before its package is
// complete lies in there, so a killed export leaves nothing under the names of the outputs, and
// no file of one run ever sits beside a file of another.
//
// A killed export cannot remove its folder; the lock dies with it. Every export first removes
// the folders beside its library that are its user's and that nobody holds locked.
#pragma once

#include <string_view>

#include "base/QZXBase.h"

namespace qz::tools::qzexport {

// The start of a work folder's name; 16 lower-case hexadecimal digits follow.
inline constexpr std::string_view kWorkFolderPrefix = ".qzexport-";

// True for the name of a work folder (no path).
bool IsWorkFolderName(std::string_view name);

class TExportWorkFolder {
 public:
  TExportWorkFolder() = default;
  // Removes the folder with everything in it.
  ~TExportWorkFolder();
  TExportWorkFolder(const TExportWorkFolder&) = delete;
  TExportWorkFolder& operator=(const TExportWorkFolder&) = delete;

  // Makes a new work folder in Parent and locks it; false with errno telling why. Where the file
  // system has no locks the folder is made all the same (no other export can take it either).
  bool Create(const WideString& parent);
  // Removes the folder with everything in it, then lets go of its lock; true when it is gone.
  bool Remove();

  // The folder, without a trailing "/"; empty before Create.
  const WideString& Path() const noexcept { return FPath; }
  // Name inside the folder.
  WideString At(WideStringView name) const;

 private:
  WideString FPath;
  int FLock = -1;
};

// Removes the work folders in Folder that belong to this user and that no export holds: the
// leftovers of exports that were killed. Links are never followed; what cannot be removed stays.
void RemoveAbandonedWorkFolders(const WideString& folder);

}  // namespace qz::tools::qzexport
