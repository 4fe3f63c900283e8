// QZ2Migrate: carries the user data of a version-2 installation ("Bibrix2") over to the current
// per-user folders and, with the argument "DeleteOld", removes the old installation: its program
// files, its data folders' files, its application-menu folder, its desktop shortcut and its
// registration. It has no window and shows no message; it ends with exit code 0 in every case,
// as the installer that runs it expects, and says what failed on the error stream and in its
// log. A registry that cannot be read is said too, with what is therefore not migrated, since
// the old installation is found through it.
//
// The old installation folder is the folder part of the default value of HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\App Paths\Bibrix2"; the old documents folder is the
// documents folder + "Bibrix2/"; the old data folder is the current one with every "Bibrix/"
// replaced by "Bibrix2/". The log "migrage.dat" in the new "Styles/" folder is UTF-16LE text
// without byte-order mark, each line ended by CR LF.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "hosts/Registry.h"
#include "platform/KnownFolders.h"

namespace qz::tools::migrate {

inline constexpr char16_t kAppPathsKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Bibrix2";

// The files of the old installation folder, in order; entries with "*" are patterns.
std::span<const char16_t* const> OldInstallationFiles();
// The data folders of the old installation cleared by extension, in order.
struct TOldDataFolder {
  const char16_t* Folder;
  const char16_t* Extension;
};
std::span<const TOldDataFolder> OldDataFolders();

// The services the tool runs on, passed in. The current per-user folders come from the
// foundation's folder rules.
struct TMigrateContext {
  qz::hosts::IRegistry& Registry;
  platform::IKnownFolders& Folders;  // desktop and application menu
  std::ostream& Err;
};

class TQZ2Migrate {
 public:
  explicit TQZ2Migrate(TMigrateContext& context) : FContext(context) {}

  // The whole run; Args are the program's arguments (the first may be "DeleteOld").
  void MigrateFromPreviousVersion(const std::vector<WideString>& args);

  // Moves the "*." + Extension files of the old documents folder's SubFolder into the new one.
  void MoveUserFiles(WideStringView subFolder, WideStringView extension);
  // The old installation folder with a trailing separator; empty when not registered.
  WideString ReadOldInstallFolder();
  void DeleteOldInstallation(const WideString& oldFolder);
  void DeleteFilesInSubfolder(const WideString& oldFolder, WideStringView subFolder,
                              WideStringView extension);
  void DeleteStartMenuFolder();
  void DeleteDesktopShortcut();
  void DeleteAppPathsKey();

  // The folders of the run (each with a trailing "/").
  WideString OldDocumentsFolder() const;
  WideString OldDataFolder() const;

  // The log's lines so far.
  const std::vector<WideString>& LogLines() const { return FLog; }

 private:
  // Says a failure on the error stream and in the log.
  void Report(const WideString& text);
  // Copies the old data folder's tree onto the current data folder, unless they are one folder.
  void CopyDataTree();
  void CopyRecentStyles(const WideString& oldFolder);
  bool SaveLog();

  TMigrateContext& FContext;
  std::vector<WideString> FLog;
  WideString FLogFile;  // set once the log was saved
};

// Whether a recent-style name may become a file name: no separator, no "..", no NUL.
bool IsSafeStyleName(WideStringView name);

}  // namespace qz::tools::migrate
