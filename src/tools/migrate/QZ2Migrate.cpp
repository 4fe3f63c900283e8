#include "tools/migrate/QZ2Migrate.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <exception>

#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/WideStrings.h"

namespace qz::tools::migrate {

namespace {

// A failure of the run that the tool finds itself.
QZ_DECLARE_EXCEPTION(EMigrateError, Exception);

constexpr const char16_t* kOldFiles[] = {
    u"QXLibConverter",
    u"Bibrix.exe",
    u"QXAddinReg.exe",
    u"QXAddinReg.exe",
    u"QZWordAddin2.dll",
    u"QZWordAddin.dll",
    u"QZWordAddin2Win64.dll",
    u"QXWordAddinReg.exe",
    u"QZOOAddin.oxt",
    u"QZOOAddin2.dll",
    u"QXOOAddinReg.exe",
    u"qzreport.exe",
    u"QXLauncher.exe",
    u"QXConfigBackup.exe",
    u"QXUpdater.exe",
    u"QXApplier.exe",
    u"QZRecognizerHelper.exe",
    u"QZMonitor.exe",
    u"QZBrowser.exe",
    u"QZExtraFilesInst.exe",
    u"IEContext*.htm",
    u"Bibrix*.chm",
    u"Bibrix*.pdf",
    u"License*.txt",
    u"sqlite3.dll",
    u"sqlite3_extended.dll",
    u"iconv.dll",
    u"libxml2.dll",
    u"libxslt.dll",
    u"MimeTeX.dll",
    u"msvcr71.dll",
    u"yaz.dll",
    u"zlib1.dll",
    u"7z.dll",
    u"libeay32.dll",
    u"ssleay32.dll",
    u"PDFNetC.dll",
    u"libcef.dll",
    u"icudt.dll",
    u"ffmpegsumo.dll",
    u"libEGL.dll",
    u"libGLESv2.dll",
    u"Bibrix_zh.chm",
    u"QZ1Data.dll",
    u"Uninstall.exe",
    u"License.txt",
    u"Bibrix2.url",
    u"sqlite.dll",
    u"QXLibConverter.exe",
};
static_assert(std::size(kOldFiles) == 49);

constexpr TOldDataFolder kOldDataFolders[] = {
    {u"Config", u"dat"},     {u"Styles", u"qzs"},      {u"Connections", u"qzc"},
    {u"Filters", u"qzf"},    {u"FulltextDBs", u"qzu"}, {u"Themes", u"qzm"},
    {u"Templates", u"dot"},  {u"Recognizers", u"dot"}, {u"BrowserExt", u"vbs"},
    {u"BrowserExt", u"htm"},
};

// The folder as the file system resolves it (links followed); empty when it does not exist.
std::string RealFolder(const WideString& folder) {
  char* real = realpath(WideToSysPath(folder).c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

// Whether copying Source onto Target would copy a folder onto itself or into itself.
bool SameOrInside(const WideString& source, const WideString& target) {
  const std::string from = RealFolder(source), to = RealFolder(target);
  if (from.empty() || to.empty()) return false;
  return from == to || to.rfind(from + "/", 0) == 0;
}

// Case-sensitive, as the old installation's folder name is compared.
bool EndsWithOldFolderName(WideStringView folder) {
  return folder.ends_with(u"Bibrix2/") || folder.ends_with(u"Bibrix2\\");
}

WideString Folder(const std::string& folder) {
  return folder.empty() ? WideString() : WideIncludeTrailingPathDelimiter(SysPathToWide(folder));
}

}  // namespace

std::span<const char16_t* const> OldInstallationFiles() { return kOldFiles; }

std::span<const TOldDataFolder> OldDataFolders() { return kOldDataFolders; }

bool IsSafeStyleName(WideStringView name) {
  return name.find_first_of(u"/\\") == WideStringView::npos &&
         name.find(u"..") == WideStringView::npos && name.find(u'\0') == WideStringView::npos;
}

void TQZ2Migrate::Report(const WideString& text) {
  FContext.Err << "QZ2Migrate: " << WideToSysPath(text) << "\n";
  FLog.push_back(u"error: " + text);
}

WideString TQZ2Migrate::OldDocumentsFolder() const { return GetPersonalFolder() + u"Bibrix2/"; }

WideString TQZ2Migrate::OldDataFolder() const {
  return StringReplaceAll(GetProductDataFolder(), u"Bibrix/", u"Bibrix2/");
}

void TQZ2Migrate::MoveUserFiles(WideStringView subFolder, WideStringView extension) {
  const WideString source = OldDocumentsFolder() + WideString(subFolder);
  const WideString target = GetProductDocumentsFolder() + WideString(subFolder);
  if (!WideForceDirectories(target)) {
    Report(u"cannot create " + target);
    return;
  }
  if (!WideDirectoryExists(source)) return;
  // Copied onto themselves, the files would then be deleted as moved.
  if (SameOrInside(source, target)) {
    Report(u"not moving " + source + u" onto itself");
    return;
  }
  TWideStringList names;
  WideListFiles(source, u"*." + WideString(extension), names, false);
  for (int i = 0; i < names.Count(); ++i) {
    const WideString& name = names.Strings(i);
    if (!WideCopyFile(source + name, target + name, true)) {
      Report(u"cannot copy " + source + name + u" to " + target);
    } else if (!WideDeleteFile(source + name)) {
      Report(u"cannot delete " + source + name);
    }
  }
}

WideString TQZ2Migrate::ReadOldInstallFolder() {
  const std::optional<qz::hosts::TRegValue> program =
      FContext.Registry.ReadValue(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey, u"");
  if (!program || program->Type != qz::hosts::REG_SZ) return {};
  return WideExtractFilePath(program->Text);
}

void TQZ2Migrate::CopyDataTree() {
  const WideString source = OldDataFolder();
  const WideString target = GetProductDataFolder();
  if (!WideDirectoryExists(source)) return;
  if (!WideDirectoryExists(target) && !WideForceDirectories(target)) {
    Report(u"cannot create " + target);
    return;
  }
  // A tree copied onto itself (the portable mode, where the names hold no "Bibrix/") or into
  // itself is left as it is.
  if (SameOrInside(source, target)) {
    Report(u"not copying " + source + u" onto itself");
    return;
  }
  if (!WideCopyFolder(source, target)) Report(u"cannot copy all of " + source + u" to " + target);
}

void TQZ2Migrate::CopyRecentStyles(const WideString& oldFolder) {
  TQZConfigAddinUser settings;
  const WideString file = GetConfigFileName(u"WordAddinConfig.dat");
  try {
    settings.LoadFromFile(file);
  } catch (const EAssertionFailed&) {
    // A file that decrypts but holds no settings is the user's file to mend, not an internal
    // error: the user is told which file it is.
    struct stat st {};
    const bool empty = ::stat(WideToSysPath(file).c_str(), &st) == 0 && st.st_size == 0;
    throw EMigrateError(Format(empty ? u"the add-in settings file \"%s\" is empty"
                                     : u"the add-in settings file \"%s\" holds no settings",
                               {file}));
  }
  const std::vector<WideString>& styles = settings.RecentStyles();
  const WideString newStyles = GetProductStylesFolder();
  if (!WideForceDirectories(newStyles)) Report(u"cannot create " + newStyles);
  FLog.push_back(Format(u"%d styles to be mirgate", {static_cast<int64_t>(styles.size())}));
  for (const WideString& name : styles) {
    FLog.push_back(Format(u"mirgating %s style", {name}));
    if (!IsSafeStyleName(name)) {
      Report(u"refused the style name \"" + name + u"\"");
      continue;
    }
    const WideString source = oldFolder + u"Styles/" + name + u".qzs";
    if (WideFileExists(source) && !WideCopyFile(source, newStyles + name + u".qzs", true)) {
      Report(u"cannot copy " + source + u" to " + newStyles);
    }
  }
  FLog.push_back(u"mirgate styles completed!");
}

bool TQZ2Migrate::SaveLog() {
  WideString text;
  for (const WideString& line : FLog) text += line + u"\r\n";
  const WideString file = GetProductStylesFolder() + u"migrage.dat";
  if (!SaveWideFile(file, text, false)) {
    FContext.Err << "QZ2Migrate: cannot write " << WideToSysPath(file) << "\n";
    return false;
  }
  FLogFile = file;
  return true;
}

void TQZ2Migrate::DeleteOldInstallation(const WideString& oldFolder) {
  for (const char16_t* entry : kOldFiles) {
    const WideString name = entry;
    TWideStringList files;
    if (name.find(u'*') == WideString::npos) {
      if (WideFileExists(oldFolder + name)) files.Add(oldFolder + name);
    } else {
      WideListFiles(oldFolder, name, files, true);
    }
    for (int i = 0; i < files.Count(); ++i) {
      if (!WideDeleteFile(files.Strings(i))) Report(u"cannot delete " + files.Strings(i));
    }
  }
  for (const TOldDataFolder& f : kOldDataFolders) {
    DeleteFilesInSubfolder(oldFolder, f.Folder, f.Extension);
  }
}

void TQZ2Migrate::DeleteFilesInSubfolder(const WideString& oldFolder, WideStringView subFolder,
                                         WideStringView extension) {
  const WideString folder = oldFolder + WideString(subFolder) + u"/";
  TWideStringList files;
  WideListFiles(folder, u"*." + WideString(extension), files, true);
  for (int i = 0; i < files.Count(); ++i) {
    if (!WideDeleteFile(files.Strings(i))) Report(u"cannot delete " + files.Strings(i));
  }
}

void TQZ2Migrate::DeleteStartMenuFolder() {
  const WideString menu = Folder(FContext.Folders.Folder(platform::TKnownFolder::kfPrograms));
  if (menu.empty()) return;
  const WideString folder = menu + u"Bibrix2";
  if (!WideDeleteFolder(folder)) Report(u"cannot delete " + folder);
}

void TQZ2Migrate::DeleteDesktopShortcut() {
  const WideString desktop = Folder(FContext.Folders.Folder(platform::TKnownFolder::kfDesktop));
  if (desktop.empty()) return;
  const WideString shortcut = desktop + u"Bibrix2.lnk";
  if (WideFileExists(shortcut) && !WideDeleteFile(shortcut)) Report(u"cannot delete " + shortcut);
}

void TQZ2Migrate::DeleteAppPathsKey() {
  if (!FContext.Registry.DeleteKey(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey)) {
    Report(u"cannot delete the registry key " + WideString(kAppPathsKey));
  }
}

void TQZ2Migrate::MigrateFromPreviousVersion(const std::vector<WideString>& args) {
  // Every failure ends the run where it happened; what was done stays done.
  const bool deleteOld = !args.empty() && args[0] == u"DeleteOld";
  try {
    MoveUserFiles(u"Styles/", u"qzs");
    MoveUserFiles(u"Config/", u"dat");
    MoveUserFiles(u"Filters/", u"qzf");
    const WideString old = ReadOldInstallFolder();
    if (old.empty()) {
      // Not found because the registry could not be read: the user must hear what was left.
      if (const WideString failure = FContext.Registry.ReadFailure(); !failure.empty()) {
        Report(u"cannot read the registry " + failure +
               u"; the old installation cannot be found, so its data folder and recent styles "
               u"are not migrated" +
               (deleteOld ? u" and it is not removed" : u""));
      }
      return;
    }
    CopyDataTree();
    CopyRecentStyles(old);
    if (!SaveLog()) return;
    if (deleteOld && EndsWithOldFolderName(old)) {
      DeleteOldInstallation(old);
      DeleteStartMenuFolder();
      DeleteDesktopShortcut();
      DeleteAppPathsKey();
    }
  } catch (const Exception& e) {
    Report(u"stopped: " + e.Message());
  } catch (const std::exception& e) {
    Report(u"stopped: " + SysPathToWide(e.what()));
  }
  // Failures after the log was saved belong in it too.
  if (!FLogFile.empty()) SaveLog();
}

}  // namespace qz::tools::migrate
