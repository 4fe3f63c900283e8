#include "tools/export/uExportMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/files/uLoggerVex.h"
#include "tools/export/uNoteConvert.h"

namespace qz::tools::qzexport {

namespace {

namespace fs = std::filesystem;

// Libraries come from Windows: their stored paths separate folders with "\".
WideString WithSlashes(WideStringView path) {
  WideString result(path);
  for (WideChar& c : result) {
    if (c == u'\\') c = u'/';
  }
  return result;
}

WideString ExpandFileName(const WideString& path) {
  std::error_code error;
  const fs::path full = fs::absolute(fs::path(WideToSysPath(path)), error).lexically_normal();
  return error ? path : SysPathToWide(full.string());
}

bool PathEntryExists(const WideString& path) {
  struct stat st {};
  return ::lstat(WideToSysPath(path).c_str(), &st) == 0;
}

// Renames without ever replacing Target: false with EEXIST when it is taken.
bool RenameNoReplace(const std::string& source, const std::string& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link is made only where no name is, so the
  // rename stays as safe.
  if (::link(source.c_str(), target.c_str()) != 0) return false;
  ::unlink(source.c_str());
  return true;
}

// Finds Pattern in Text with a-z folded; npos when absent.
size_t FindText(WideStringView text, WideStringView pattern) {
  if (pattern.size() > text.size()) return WideStringView::npos;
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    if (SameText(text.substr(i, pattern.size()), pattern)) return i;
  }
  return WideStringView::npos;
}

// The file an attachment row names, the placeholder replaced by Folder. Nothing when a path
// inside the attachment folder climbs out of it.
std::optional<WideString> AttachmentSource(const WideString& url, const WideString& folder) {
  const WideString path = WithSlashes(url);
  const size_t at = FindText(path, kAttachFilePath);
  if (at == WideStringView::npos) return path;
  const WideString inside = path.substr(at + std::char_traits<char16_t>::length(kAttachFilePath));
  const fs::path relative = fs::path(WideToSysPath(inside)).relative_path().lexically_normal();
  if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
  return path.substr(0, at) + folder + inside;
}

class TExport {
 public:
  TExport(TdmMain& dataModule, TExportContext& context, TExportNames names)
      : FData(dataModule), FContext(context), FHost(context.Host), FNames(std::move(names)) {}

  void Run();

 private:
  void Step(TExportPhase phase, int64_t done = 0, int64_t total = 0) {
    FHost.StepProgress({phase, done, total});
  }
  void RemoveIntermediates();
  void CopyLibrary(TLibraryStorage storage);
  void CopyAttachments();
  void ConvertNotes();
  void DropTables();
  void Pack();

  TdmMain& FData;
  TExportContext& FContext;
  IExportHost& FHost;
  TExportNames FNames;
};

void TExport::Run() {
  // Nothing is touched before the library is known to be one.
  const TLibraryStorage storage = ClassifyLibraryFile(FNames.Library, FContext.SubstitutionTable);

  if (WideDirectoryExists(FNames.Attachments) && !DeleteDirTree(FNames.Attachments)) {
    throw EExportError(
        Format(u"Cannot remove the old attachment folder \"%s\"", {FNames.Attachments}));
  }
  if (PathEntryExists(FNames.Copy)) MoveToFreeRotationName(FNames.Copy, FNames.Library, u".wvdt");
  if (PathEntryExists(FNames.Package)) {
    MoveToFreeRotationName(FNames.Package, FNames.Library, u".wvpk");
  }
  if (PathEntryExists(FNames.Copy)) {
    throw EExportError(
        Format(u"\"%s\" is in the way: every rotation name up to %s is taken",
               {FNames.Copy, RotationName(FNames.Library, kLastRotation, u".wvdt")}));
  }

  auto intermediates = OnScopeExit([this] { RemoveIntermediates(); });
  if (!WideForceDirectories(FNames.Attachments)) {
    throw EExportError(Format(u"Cannot create the attachment folder \"%s\": %s",
                              {FNames.Attachments, SysErrorMessage(errno)}));
  }
  CopyLibrary(storage);
  FData.OpenDatabase(FNames.Copy);
  Step(TExportPhase::epOpen);
  CopyAttachments();
  ConvertNotes();
  DropTables();
  FData.Close();
  Pack();
  intermediates.Release();
  RemoveIntermediates();
  if (!WideFileExists(FNames.Package)) {
    throw EExportError(
        Format(u"The packer \"%s\" left no package \"%s\"", {FContext.Packer, FNames.Package}));
  }
  Step(TExportPhase::epDone);
  FHost.ShowPackage(FNames.Package);
}

void TExport::RemoveIntermediates() {
  FData.RollbackTransaction();
  try {
    FData.Close();
  } catch (const Exception& e) {
    FData.LogError(&e, u"Close");
  }
  if (WideDirectoryExists(FNames.Attachments)) DeleteDirTree(FNames.Attachments);
  // With the copy go the files SQLite may have left beside it.
  for (const char16_t* suffix : {u"", u"-journal", u"-wal", u"-shm"}) {
    if (PathEntryExists(FNames.Copy + suffix)) WideDeleteFile(FNames.Copy + suffix);
  }
}

void TExport::CopyLibrary(TLibraryStorage storage) {
  if (!WideCopyFile(FNames.Library, FNames.Copy, false)) {
    throw EExportError(
        Format(u"Cannot copy the library to \"%s\": %s", {FNames.Copy, SysErrorMessage(errno)}));
  }
  // A read-only library makes a read-only copy, which the conversion must write.
  struct stat st {};
  const std::string copy = WideToSysPath(FNames.Copy);
  if (::stat(copy.c_str(), &st) == 0) ::chmod(copy.c_str(), (st.st_mode & 07777) | S_IWUSR);
  Step(TExportPhase::epCopy);
  if (storage == TLibraryStorage::lsSubstituted && IsScrambledFile(FNames.Copy)) {
    UnscrambleFileInPlace(FNames.Copy, *FContext.SubstitutionTable);
  }
}

void TExport::CopyAttachments() {
  std::vector<TAttachmentRow> rows;
  WideString folder;
  try {
    rows = FData.LoadAllFiles();
    folder = WithSlashes(FData.GetDbString(u"attach_dir"));
  } catch (const ESQLiteError& e) {
    throw ELibraryFileError(u"The attachments cannot be read: " + e.Message());
  }
  // A relative folder is the library's, never the tool's current folder.
  if (!folder.starts_with(u'/') || !WideDirectoryExists(folder)) {
    folder = ExpandFileName(WideExtractFilePath(FNames.Copy) + folder);
  }
  const bool folderExists = WideDirectoryExists(folder);
  const auto total = static_cast<int64_t>(rows.size());
  for (int64_t i = 0; i < total; ++i) {
    const TAttachmentRow& row = rows[static_cast<size_t>(i)];
    if (folderExists) {
      const std::optional<WideString> source = AttachmentSource(row.Url, folder);
      const WideString target =
          WideIncludeTrailingPathDelimiter(FNames.Attachments) + IntToStr(row.Id) + u".dat";
      if (!source) {
        WriteDebugLog(
            Format(u"Attachment %d is not copied: its path \"%s\" leaves the "
                   u"attachment folder",
                   {static_cast<long long>(row.Id), row.Url}));
      } else if (WideFileExists(*source) && !WideCopyFile(*source, target, true)) {
        WriteDebugLog(Format(u"Attachment %d is not copied: %s",
                             {static_cast<long long>(row.Id), SysErrorMessage(errno)}));
      }
    }
    Step(TExportPhase::epAttachments, i + 1, total);
  }
}

void TExport::ConvertNotes() {
  std::vector<TNoteRow> notes;
  try {
    notes = FData.NotesWithContent();
  } catch (const ESQLiteError& e) {
    throw ELibraryFileError(u"The notes cannot be read: " + e.Message());
  }
  const auto total = static_cast<int64_t>(notes.size());
  // One transaction for the whole loop: a journal write per note would make large libraries
  // take hours.
  try {
    FData.StartTransaction();
  } catch (const ESQLiteError& e) {
    throw EExportError(u"The copy cannot be written: " + e.Message());
  }
  auto rollback = OnScopeExit([this] { FData.RollbackTransaction(); });
  for (int64_t i = 0; i < total; ++i) {
    const TNoteRow& note = notes[static_cast<size_t>(i)];
    RawByteString content;
    try {
      content = FData.ReadNote(note);
    } catch (const ESQLiteError& e) {
      throw ELibraryFileError(u"The notes cannot be read: " + e.Message());
    }
    if (!content.empty()) {
      RawByteString rtf;
      if (!FHost.ConvertNote(content, rtf)) {
        WriteDebugLog(
            Format(u"The note of item %d is stored as %s, not RTF, and is left "
                   u"unchanged (%d bytes)",
                   {static_cast<long long>(note.ItemId), NoteFormName(DetectNoteForm(content)),
                    static_cast<unsigned long long>(content.size())}));
      } else if (rtf != content) {
        FData.UpdateNote(note, rtf);
      }
    }
    Step(TExportPhase::epNotes, i + 1, total);
  }
  try {
    FData.CommitTransaction();
  } catch (const ESQLiteError& e) {
    throw EExportError(u"The converted notes cannot be written: " + e.Message());
  }
  rollback.Release();
}

void TExport::DropTables() {
  const auto total = static_cast<int64_t>(std::size(kDroppedTables));
  for (int64_t i = 0; i < total; ++i) {
    FData.ExecDropTable(kDroppedTables[i]);
    Step(TExportPhase::epDropTables, i + 1, total);
  }
  // Until it is compacted the copy still holds the dropped tables' pages, deleted notes among
  // them: a copy that cannot be compacted is not packed.
  if (!FData.ExecSQL("VACUUM;")) {
    throw EExportError(u"The copy cannot be compacted: " + FData.Connection().LastErrorMessage());
  }
  Step(TExportPhase::epVacuum);
}

void TExport::Pack() {
  const int code = RunAndWait(FContext.Processes, {FContext.Packer, FNames.Base});
  Step(TExportPhase::epPack);
  if (code == -1) {
    throw EExportError(Format(u"The packer \"%s\" cannot be started", {FContext.Packer}));
  }
  if (code != 0) {
    throw EExportError(
        Format(u"The packer \"%s\" failed with exit code %d", {FContext.Packer, code}));
  }
}

}  // namespace

WideString DequotePath(WideStringView path) {
  if (path.empty() || path.front() != u'"') return WideString(path);
  WideString result;
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != u'"') {
      result += path[i];
    } else if (i + 1 < path.size() && path[i + 1] == u'"') {
      result += u'"';
      ++i;
    } else {
      return result;
    }
  }
  // No closing quote: the path is taken as it was given.
  return WideString(path);
}

TExportNames DeriveExportNames(WideStringView path) {
  TExportNames names;
  names.Library = DequotePath(path);
  names.Copy = WideChangeFileExt(names.Library, u".wvdt");
  names.Package = WideChangeFileExt(names.Library, u".wvpk");
  names.Attachments = WideChangeFileExt(names.Library, u".files");
  names.Base = WideChangeFileExt(names.Library, u"");
  return names;
}

WideString RotationName(WideStringView path, int n, WideStringView ext) {
  return WideChangeFileExt(path, u"_" + IntToStr(n) + WideString(ext));
}

bool MoveToFreeRotationName(const WideString& file, WideStringView path, WideStringView ext) {
  const std::string source = WideToSysPath(file);
  for (int n = 0; n <= kLastRotation; ++n) {
    const WideString target = RotationName(path, n, ext);
    if (PathEntryExists(target)) continue;
    if (RenameNoReplace(source, WideToSysPath(target))) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool DeleteDirTree(const WideString& folder) { return WideDeleteFolder(folder); }

int RunAndWait(platform::IProcesses& processes, const std::vector<WideString>& argv) {
  const platform::TProcessHandle process = processes.Start(argv, 0);
  if (process == 0) return -1;
  auto close = OnScopeExit([&processes, process] { processes.Close(process); });
  const std::optional<int> code = processes.Wait(process, platform::INFINITE);
  return code.value_or(-1);
}

void ExportLibrary(TdmMain& dataModule, WideStringView path, TExportContext& context) {
  TExport(dataModule, context, DeriveExportNames(path)).Run();
}

}  // namespace qz::tools::qzexport
