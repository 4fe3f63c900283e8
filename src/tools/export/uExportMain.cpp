#include "tools/export/uExportMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/files/uLoggerVex.h"
#include "tools/export/uExportWork.h"
#include "tools/export/uNoteConvert.h"

namespace qz::tools::qzexport {

namespace {

namespace fs = std::filesystem;

// The extensions of the outputs beside the library, which their rotation names keep.
constexpr char16_t kCopyExt[] = u".wvdt";
constexpr char16_t kAttachmentsExt[] = u".files";
constexpr char16_t kPackageExt[] = u".wvpk";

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
// inside the attachment folder climbs out of it by its name.
struct TAttachmentSource {
  WideString Path;
  bool InFolder = false;  // named through the attachment folder's placeholder
};
std::optional<TAttachmentSource> AttachmentSource(const WideString& url, const WideString& folder) {
  const WideString path = WithSlashes(url);
  const size_t at = FindText(path, kAttachFilePath);
  if (at == WideStringView::npos) return TAttachmentSource{path, false};
  const WideString inside = path.substr(at + std::char_traits<char16_t>::length(kAttachFilePath));
  const fs::path relative = fs::path(WideToSysPath(inside)).relative_path().lexically_normal();
  if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
  return TAttachmentSource{path.substr(0, at) + folder + inside, true};
}

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd = -1) noexcept : FFd(fd) {}
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const noexcept { return FFd; }
  bool Valid() const noexcept { return FFd >= 0; }

 private:
  int FFd;
};

// Where an open file really is, links resolved: what the kernel opened, so that no link
// changed between a check and the open can move it.
std::optional<std::string> OpenedFilePath(int fd, const std::string& openedAs) {
  std::string target(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
  if (n > 0 && static_cast<size_t>(n) < target.size()) {
    target.resize(static_cast<size_t>(n));
    return target;
  }
  std::error_code error;
  const fs::path resolved = fs::canonical(openedAs, error);
  if (error) return std::nullopt;
  return resolved.string();
}

// True when Path lies inside Folder (both resolved).
bool IsInsideFolder(const std::string& path, const std::string& folder) {
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  return path.size() > prefix.size() && path.starts_with(prefix);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the rest of Source into Out: in the kernel where it can, else through a buffer.
bool CopyContents(int source, int out) {
  bool first = true;
  for (;;) {
    const ssize_t n = ::copy_file_range(source, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      first = false;
      continue;
    }
    if (n == 0 && !first) return true;
    // Not between these files (another file system, an old kernel), or a file whose size says
    // nothing of its content (those of /proc): read and written.
    if (n < 0 && !first) return false;
    break;
  }
  std::string buffer(size_t{1} << 17, '\0');
  for (;;) {
    const ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// Copies the open regular file Source to Target, a file of this export's own, with Source's mode
// and times; false with errno telling why, and no Target then. Nothing is flushed: the copies
// live only until the package is made, and a crash throws them away.
bool CopyOpenFile(int source, const struct stat& st, const std::string& target) {
  TFileDescriptor out(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.Valid()) return false;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  const bool ok = CopyContents(source, out.Get()) && ::fchmod(out.Get(), st.st_mode & 07777) == 0 &&
                  ::futimens(out.Get(), times) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(target.c_str());
    errno = error;
  }
  return ok;
}

// Moves File, and the files SQLite keeps beside a database under its name, to the first
// rotation name of the copy of Path at which none of them is; true when it moved.
bool MoveCopyToFreeRotationName(const WideString& file, WideStringView path) {
  static constexpr const char16_t* kSideFiles[] = {u"-journal", u"-wal", u"-shm"};
  for (int n = 0; n <= kLastRotation; ++n) {
    const WideString target = RotationName(path, n, kCopyExt);
    bool taken = PathEntryExists(target);
    for (const char16_t* side : kSideFiles) taken = taken || PathEntryExists(target + side);
    if (taken) continue;
    if (!RenameNoReplace(WideToSysPath(file), WideToSysPath(target))) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A journal belongs to its database: left behind, it would be rolled into whatever next
    // takes the name, and the moved copy would lose it.
    for (const char16_t* side : kSideFiles) {
      if (PathEntryExists(file + side)) {
        RenameNoReplace(WideToSysPath(file + side), WideToSysPath(target + side));
      }
    }
    return true;
  }
  errno = EEXIST;
  return false;
}

bool HasFreeRotationName(WideStringView path, WideStringView ext) {
  for (int n = 0; n <= kLastRotation; ++n) {
    if (!PathEntryExists(RotationName(path, n, ext))) return true;
  }
  return false;
}

[[noreturn]] void RaiseNoRotationName(const WideString& output, const WideString& library,
                                      WideStringView ext) {
  throw EExportError(Format(u"\"%s\" is in the way: every rotation name up to %s is taken",
                            {output, RotationName(library, kLastRotation, ext)}));
}

// After a move aside failed: every rotation name taken (EEXIST), or the reason errno tells.
[[noreturn]] void RaiseNotMovedAside(const WideString& output, const WideString& library,
                                     WideStringView ext) {
  const int error = errno;
  if (error == EEXIST) RaiseNoRotationName(output, library, ext);
  throw EExportError(Format(u"Cannot move \"%s\" aside: %s", {output, SysErrorMessage(error)}));
}

// Gives the file the mode a new file of the user's takes: what another program made private
// is to be handed on. A file system without modes keeps what it has.
void ShareWithTheUsersMode(const WideString& file) {
  const TFileDescriptor fd(
      ::open(WideToSysPath(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Valid()) static_cast<void>(::fchmod(fd.Get(), NewUserFileMode()));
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
  void PrepareWork();
  void RemoveIntermediates();
  void CopyLibrary(TLibraryStorage storage);
  void CopyStoredLibrary();
  void CopyAttachments();
  void CopyAttachment(const TAttachmentRow& row, const WideString& folder,
                      const std::optional<std::string>& realFolder);
  void ConvertNotes();
  void DropTables();
  void WriteCopy();
  void Pack();
  void Publish();

  TdmMain& FData;
  TExportContext& FContext;
  IExportHost& FHost;
  TExportNames FNames;
  // Where the export works until its package is complete, and the names in there: the library
  // copy it changes, the copy and the attachment folder it packs, and the package.
  TExportWorkFolder FWork;
  WideString FWorkLibrary;
  TExportNames FWorkNames;
};

void TExport::Run() {
  // Nothing is touched before the library is known to be one.
  const TLibraryStorage storage = ClassifyLibraryFile(FNames.Library, FContext.SubstitutionTable);
  PrepareWork();
  auto intermediates = OnScopeExit([this] { RemoveIntermediates(); });
  CopyLibrary(storage);
  FData.OpenDatabase(FWorkLibrary);
  Step(TExportPhase::epOpen);
  // The working copy is thrown away whatever happens to the process, so its writes need not
  // reach the disk.
  FData.ExecSQL("PRAGMA synchronous = OFF;");
  CopyAttachments();
  // Every change to the working copy in one transaction: one journal and no sync per statement.
  try {
    FData.StartTransaction();
  } catch (const ESQLiteError& e) {
    throw EExportError(u"The copy cannot be written: " + e.Message());
  }
  ConvertNotes();
  DropTables();
  // SQLite undoes a whole transaction after some failures; then nothing above has been kept.
  if (FData.Connection().AutoCommit()) {
    throw EExportError(u"The copy's changes were undone: " + FData.Connection().LastErrorMessage());
  }
  try {
    FData.CommitTransaction();
  } catch (const ESQLiteError& e) {
    throw EExportError(u"The copy's changes cannot be written: " + e.Message());
  }
  WriteCopy();
  FData.Close();
  // The working copy is no part of the package; its room is freed before the packer needs room.
  WideDeleteFile(FWorkLibrary);
  Pack();
  if (!WideFileExists(FWorkNames.Package)) {
    throw EExportError(
        Format(u"The packer \"%s\" left no package \"%s\"", {FContext.Packer, FNames.Package}));
  }
  ShareWithTheUsersMode(FWorkNames.Package);
  Publish();
  intermediates.Release();
  RemoveIntermediates();
  Step(TExportPhase::epDone);
  FHost.ShowPackage(FNames.Package);
}

void TExport::PrepareWork() {
  const WideString folder = ExpandFileName(WideExtractFilePath(FNames.Library) + u".");
  RemoveAbandonedWorkFolders(folder);
  // The earlier outputs are moved aside when the package is complete; with no name to move one
  // to, the export would end with nothing, so it does not start.
  for (const auto& [output, ext] :
       {std::pair{&FNames.Copy, kCopyExt}, std::pair{&FNames.Attachments, kAttachmentsExt},
        std::pair{&FNames.Package, kPackageExt}}) {
    if (PathEntryExists(*output) && !HasFreeRotationName(FNames.Library, ext)) {
      RaiseNoRotationName(*output, FNames.Library, ext);
    }
  }
  if (!FWork.Create(folder)) {
    throw EExportError(
        Format(u"Cannot create a work folder in \"%s\": %s", {folder, SysErrorMessage(errno)}));
  }
  // The copy and the attachment folder that are packed have the library's own names, as the
  // package's entries do.
  const WideString name = WideExtractFileName(FNames.Library);
  FWorkNames = DeriveExportNames(FWork.At(name));
  FWorkLibrary = FWork.At(kWorkLibraryName);
  // Made as any folder of the user's, since the package carries its mode; inside the private
  // work folder nobody else reaches it meanwhile.
  if (::mkdir(WideToSysPath(FWorkNames.Attachments).c_str(), 0777) != 0) {
    throw EExportError(Format(u"Cannot create the attachment folder \"%s\": %s",
                              {FWorkNames.Attachments, SysErrorMessage(errno)}));
  }
}

void TExport::RemoveIntermediates() {
  FData.RollbackTransaction();
  try {
    FData.Close();
  } catch (const Exception& e) {
    FData.LogError(&e, u"Close");
  }
  // The copies, the packer's files and SQLite's files beside the working copy all go with it.
  FWork.Remove();
}

void TExport::CopyLibrary(TLibraryStorage storage) {
  struct stat st {};
  const int error = ::stat(WideToSysPath(FNames.Library).c_str(), &st) != 0 ? errno
                    : S_ISREG(st.st_mode)                                   ? 0
                                                                            : EINVAL;
  if (error != 0) {
    throw EExportError(
        Format(u"Cannot copy the library to \"%s\": %s", {FWorkLibrary, SysErrorMessage(error)}));
  }
  if (storage == TLibraryStorage::lsSubstituted) {
    CopyStoredLibrary();
  } else {
    // What SQLite reads, not the file's bytes: a writer's log and journal beside the library
    // decide what it holds, and a writer at work may have half its commit in the file.
    try {
      CopyDatabase(FNames.Library, FWorkLibrary, FData.BusyTimeoutMs());
    } catch (const ESQLiteError& e) {
      throw ELibraryFileError(u"Cannot read the library: " + e.Message());
    }
  }
  Step(TExportPhase::epCopy);
  if (storage == TLibraryStorage::lsSubstituted && IsScrambledFile(FWorkLibrary)) {
    UnscrambleFileInPlace(FWorkLibrary, *FContext.SubstitutionTable);
  }
}

void TExport::CopyStoredLibrary() {
  // SQLite cannot read a substituted library before its bytes are undone: they are copied as
  // they are stored.
  const std::string copy = WideToSysPath(FWorkLibrary);
  TFileDescriptor library(
      ::open(WideToSysPath(FNames.Library).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  bool ok = library.Valid() && ::fstat(library.Get(), &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  ok = ok && CopyOpenFile(library.Get(), st, copy);
  if (!ok) {
    throw EExportError(
        Format(u"Cannot copy the library to \"%s\": %s", {FWorkLibrary, SysErrorMessage(errno)}));
  }
  // A read-only library makes a read-only copy, which the conversion must write.
  ::chmod(copy.c_str(), (st.st_mode & 07777) | S_IWUSR);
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
    folder = ExpandFileName(WideExtractFilePath(FNames.Library) + folder);
  }
  const bool folderExists = WideDirectoryExists(folder);
  // Where the attachment folder really is: files named through it must stay in there.
  std::optional<std::string> realFolder;
  if (folderExists) {
    std::error_code error;
    const fs::path resolved = fs::canonical(WideToSysPath(folder), error);
    if (!error) realFolder = resolved.string();
  }
  const auto total = static_cast<int64_t>(rows.size());
  for (int64_t i = 0; i < total; ++i) {
    if (folderExists) CopyAttachment(rows[static_cast<size_t>(i)], folder, realFolder);
    Step(TExportPhase::epAttachments, i + 1, total);
  }
}

void TExport::CopyAttachment(const TAttachmentRow& row, const WideString& folder,
                             const std::optional<std::string>& realFolder) {
  const auto id = static_cast<long long>(row.Id);
  const std::optional<TAttachmentSource> source = AttachmentSource(row.Url, folder);
  auto leaves = [&] {
    WriteDebugLog(
        Format(u"Attachment %d is not copied: its path \"%s\" leaves the attachment folder",
               {id, row.Url}));
  };
  if (!source) return leaves();
  const std::string path = WideToSysPath(source->Path);
  // Opened without waiting: a named pipe must not hold the export up before it is found to be
  // one.
  TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) {
    // A missing file is skipped without a word.
    if (errno != ENOENT && errno != ENOTDIR) {
      WriteDebugLog(Format(u"Attachment %d is not copied: %s", {id, SysErrorMessage(errno)}));
    }
    return;
  }
  if (source->InFolder) {
    const std::optional<std::string> real = OpenedFilePath(file.Get(), path);
    if (!realFolder || !real || !IsInsideFolder(*real, *realFolder)) return leaves();
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) {
    WriteDebugLog(Format(u"Attachment %d is not copied: %s", {id, SysErrorMessage(errno)}));
    return;
  }
  // Devices, pipes, sockets and folders are no files one copies: a device may never end.
  if (!S_ISREG(st.st_mode)) {
    WriteDebugLog(
        Format(u"Attachment %d is not copied: \"%s\" is not a regular file", {id, source->Path}));
    return;
  }
  ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  const WideString target =
      WideIncludeTrailingPathDelimiter(FWorkNames.Attachments) + IntToStr(row.Id) + u".dat";
  if (!CopyOpenFile(file.Get(), st, WideToSysPath(target))) {
    WriteDebugLog(Format(u"Attachment %d is not copied: %s", {id, SysErrorMessage(errno)}));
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
  if (total == 0) return;
  std::optional<TdmMain::TNotes> statements;
  try {
    statements.emplace(FData);
  } catch (const ESQLiteError& e) {
    throw ELibraryFileError(u"The notes cannot be read: " + e.Message());
  }
  for (int64_t i = 0; i < total; ++i) {
    const TNoteRow& note = notes[static_cast<size_t>(i)];
    RawByteString content;
    try {
      content = statements->Read(note);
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
        statements->Update(note, rtf);
      }
    }
    Step(TExportPhase::epNotes, i + 1, total);
  }
}

void TExport::DropTables() {
  const auto total = static_cast<int64_t>(std::size(kDroppedTables));
  for (int64_t i = 0; i < total; ++i) {
    FData.ExecDropTable(kDroppedTables[i]);
    Step(TExportPhase::epDropTables, i + 1, total);
  }
}

void TExport::WriteCopy() {
  // Written afresh from the changed working copy, the copy holds no page of a dropped table or
  // of an earlier note: deleted notes never reach the package.
  try {
    TSQLiteStatement vacuum(FData.Connection(), "VACUUM INTO ?1");
    vacuum.BindText(1, FWorkNames.Copy);
    vacuum.Step();
  } catch (const ESQLiteError& e) {
    throw EExportError(u"The copy cannot be written: " + e.Message());
  }
  Step(TExportPhase::epVacuum);
}

void TExport::Pack() {
  Step(TExportPhase::epPacking);
  const int code = RunAndWait(FContext.Processes, {FContext.Packer, FWorkNames.Base});
  Step(TExportPhase::epPack);
  if (code == -1) {
    throw EExportError(Format(u"The packer \"%s\" cannot be started", {FContext.Packer}));
  }
  if (code != 0) {
    throw EExportError(
        Format(u"The packer \"%s\" failed with exit code %d", {FContext.Packer, code}));
  }
}

void TExport::Publish() {
  // Only now do the earlier outputs move aside: a failed or killed export leaves them as they
  // were. A folder under the attachment folder's name is no leftover of this export, which
  // works in a folder of its own: it is the user's, and moves aside as an earlier copy does.
  if (PathEntryExists(FNames.Copy) && !MoveCopyToFreeRotationName(FNames.Copy, FNames.Library)) {
    RaiseNotMovedAside(FNames.Copy, FNames.Library, kCopyExt);
  }
  if (PathEntryExists(FNames.Attachments) &&
      !MoveToFreeRotationName(FNames.Attachments, FNames.Library, kAttachmentsExt)) {
    RaiseNotMovedAside(FNames.Attachments, FNames.Library, kAttachmentsExt);
  }
  // The package takes its name only where there is none, so that a package another export put
  // there meanwhile is never replaced: that one moves aside too, and the name is tried again.
  const std::string package = WideToSysPath(FWorkNames.Package);
  for (int attempt = 0; attempt <= kLastRotation + 1; ++attempt) {
    if (RenameNoReplace(package, WideToSysPath(FNames.Package))) return;
    if (errno != EEXIST) {
      throw EExportError(
          Format(u"Cannot name the package \"%s\": %s", {FNames.Package, SysErrorMessage(errno)}));
    }
    // Gone meanwhile (another export moved it aside): the name may be free again.
    if (!MoveToFreeRotationName(FNames.Package, FNames.Library, kPackageExt) && errno != ENOENT) {
      RaiseNotMovedAside(FNames.Package, FNames.Library, kPackageExt);
    }
  }
  RaiseNoRotationName(FNames.Package, FNames.Library, kPackageExt);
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
  names.Copy = WideChangeFileExt(names.Library, kCopyExt);
  names.Package = WideChangeFileExt(names.Library, kPackageExt);
  names.Attachments = WideChangeFileExt(names.Library, kAttachmentsExt);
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
  errno = EEXIST;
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
