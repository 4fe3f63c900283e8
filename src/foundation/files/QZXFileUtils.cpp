#include "foundation/files/QZXFileUtils.h"

#include "foundation/encoding/QZXIconv.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/SystemFolders.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz {

namespace {

// The folders the system makes hold per-user data (the system settings carry a mail password),
// so they are the user's alone whatever the file-creation mask lets through.
constexpr mode_t kPrivateFolderMode = 0700;

constexpr WideStringView kSharingViolation =
    u"The process cannot access the file because it is being used by another process";

bool IsPathDelimiter(WideChar c) { return c == u'\\' || c == u'/'; }

// The file-system name, or false for a name no file can have (empty, or holding U+0000).
bool ToSysPath(WideStringView name, std::string& out) {
  if (name.empty() || name.find(u'\0') != WideStringView::npos) return false;
  out = WideToSysPath(name);
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using TDirHandle = std::unique_ptr<DIR, DirCloser>;

// Windows wildcards: "*" any run of units, "?" one unit; "*.*" matches every name.
bool MatchesMask(WideStringView name, WideStringView mask) {
  if (mask == u"*.*") mask = u"*";
  size_t n = 0, m = 0;
  size_t starM = WideStringView::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (starM != WideStringView::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

bool HasWildcards(WideStringView s) { return s.find_first_of(u"*?") != WideStringView::npos; }

TDateTime LocalDateTimeOf(const timespec& ts) {
  return UnixTimeToLocalDateTime(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec));
}

WideString JoinPath(WideStringView folder, WideStringView name) {
  return WideIncludeTrailingPathDelimiter(folder) + WideString(name);
}

// Entries of a folder other than "." and ".."; false when the folder cannot be read.
template <typename F>
bool ForEachEntry(const std::string& folder, F&& visit) {
  TDirHandle dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!visit(std::string(e->d_name))) break;
  }
  return true;
}

std::string SysFolderOf(const WideString& folder) {
  std::string path;
  if (!ToSysPath(folder, path)) return {};
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates a missing folder and its parents with the given mode.
bool ForceSysDirectories(const std::string& path, mode_t mode) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (!ForceSysDirectories(path.substr(0, slash), mode)) return false;
  }
  return mkdir(path.c_str(), mode) == 0 ||
         (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace

// ----- file streams ---------------------------------------------------------------------------

uint32_t NewUserFileMode() {
  // The mask is read where the kernel shows it; setting it to read it would change it for
  // every thread meanwhile.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    const std::unique_ptr<FILE, int (*)(FILE*)> closer(status, &std::fclose);
    char line[256];
    unsigned mask = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) return 0666 & ~mask;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

WideString SysErrorMessage(int error) {
  if (error == EWOULDBLOCK) return WideString(kSharingViolation);
  char buf[256];
  // The GNU strerror_r answers a pointer that may or may not be buf.
  const char* text = strerror_r(error, buf, sizeof buf);
  return SysPathToWide(text ? text : "");
}

WideString FileOpenErrorMessage(WideStringView fileName, int error) {
  return Format(Translate(u"Cannot open file \"%s\". %s"),
                {WideString(fileName), SysErrorMessage(error)});
}

WideString FileCreateErrorMessage(WideStringView fileName, int error) {
  return Format(Translate(u"Cannot create file \"%s\". %s"),
                {WideString(fileName), SysErrorMessage(error)});
}

void RaiseFileCreateError(WideStringView fileName, int error) {
  throw EFCreateError(FileCreateErrorMessage(fileName, error));
}

TFileStream::TFileStream(const WideString& fileName, uint32_t mode, uint32_t rights) {
  int error = Open(fileName, mode, rights);
  if (error == 0) return;
  if ((mode & 0xFF00) == fmCreate) RaiseFileCreateError(fileName, error);
  throw EFOpenError(FileOpenErrorMessage(fileName, error));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) close(FHandle);
}

int TFileStream::Open(const WideString& fileName, uint32_t mode, uint32_t rights) {
  FFileName = fileName;
  std::string path;
  if (!ToSysPath(fileName, path)) return ENOENT;
  const bool create = (mode & 0xFF00) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    // The file is emptied only after the lock is had, so a file in use stays as it was.
    flags |= O_RDWR | O_CREAT;
  } else {
    switch (mode & 3) {
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        flags |= O_RDONLY;
        break;
    }
    if (mode & fmOpenOrCreate) flags |= O_CREAT;
  }
  if (mode & fmNoFollowLinks) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = open(path.c_str(), flags, static_cast<mode_t>(rights & 07777));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return EISDIR;
  }
  int lock = 0;
  switch (mode & 0xF0) {
    case fmShareDenyNone:
      break;
    case fmShareDenyWrite:
      lock = LOCK_SH;
      break;
    default:  // compatible, exclusive, deny read
      lock = LOCK_EX;
      break;
  }
  if (lock != 0 && flock(fd, lock | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? EWOULDBLOCK : error;
  }
  if (create && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  FHandle = fd;
  return 0;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t pos = lseek(FHandle, static_cast<off_t>(offset), whence);
  if (pos < 0) throw EStreamError(Format(u"Stream seek error: %s", {SysErrorMessage(errno)}));
  return pos;
}

void TFileStream::SetSize(int64_t size) {
  // As the platform's stream does: the position moves to the new end.
  Seek(size, TSeekOrigin::soBeginning);
  if (ftruncate(FHandle, static_cast<off_t>(size)) != 0) {
    int error = errno;
    throw EOSError(Format(u"System Error.  Code: %d.\r\n%s", {error, SysErrorMessage(error)}));
  }
}

TSilentWideFileStream::TSilentWideFileStream(const WideString& fileName, uint32_t mode,
                                             uint32_t rights) {
  FHandleValid = Open(fileName, mode, rights) == 0;
}

TSilentWideFileStream::TSilentWideFileStream(const WideString& fileName)
    : TSilentWideFileStream(fileName, fmOpenReadWrite | fmOpenOrCreate) {}

int64_t TSilentWideFileStream::Read(void* buffer, int64_t count) {
  return FHandleValid ? TFileStream::Read(buffer, count) : 0;
}

int64_t TSilentWideFileStream::Write(const void* buffer, int64_t count) {
  return FHandleValid ? TFileStream::Write(buffer, count) : 0;
}

int64_t TSilentWideFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!FHandleValid) return -1;
  off_t pos = lseek(FHandle, static_cast<off_t>(offset),
                    origin == TSeekOrigin::soBeginning ? SEEK_SET
                    : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                       : SEEK_END);
  return pos;
}

void TSilentWideFileStream::SetSize(int64_t size) {
  if (!FHandleValid || size < 0) return;
  if (ftruncate(FHandle, static_cast<off_t>(size)) == 0) {
    lseek(FHandle, static_cast<off_t>(size), SEEK_SET);
  }
}

// ----- names on the file system ---------------------------------------------------------------


// ----- folders of the module and of the user --------------------------------------------------

WideString GetThisModuleFileName() {
  return SysPathToWide(platform::SystemFolders().ModuleFileName());
}

WideString GetThisModuleFolder() { return WideExtractFilePath(GetThisModuleFileName()); }

bool ThisModuleIsLibrary() { return platform::SystemFolders().ModuleIsLibrary(); }

WideString GetTempFolder() {
  std::string folder = platform::SystemFolders().PrivateTempFolder();
  return folder.empty() ? WideString() : WideIncludeTrailingPathDelimiter(SysPathToWide(folder));
}

WideString GetSpecialFolderPath(int csidl) {
  platform::TSpecialFolder which;
  switch (csidl) {
    case CSIDL_APPDATA:
      which = platform::TSpecialFolder::sfAppData;
      break;
    case CSIDL_PERSONAL:
      which = platform::TSpecialFolder::sfDocuments;
      break;
    default:
      return {};
  }
  std::string folder = platform::SystemFolders().SpecialFolder(which);
  if (folder.empty()) return {};
  // The user's own folders are created private, as the desktop's rules ask.
  ForceSysDirectories(folder, kPrivateFolderMode);
  return WideIncludeTrailingPathDelimiter(SysPathToWide(folder));
}

WideString GetAppDataFolder() { return GetSpecialFolderPath(CSIDL_APPDATA); }

WideString GetPersonalFolder() { return GetSpecialFolderPath(CSIDL_PERSONAL); }

// ----- parts of a path ------------------------------------------------------------------------

namespace {

size_t LastDelimiter(WideStringView s) {
  for (size_t i = s.size(); i > 0; --i) {
    if (IsPathDelimiter(s[i - 1])) return i - 1;
  }
  return WideStringView::npos;
}

// Index of the extension's "." or npos.
size_t ExtensionStart(WideStringView s) {
  for (size_t i = s.size(); i > 0; --i) {
    if (IsPathDelimiter(s[i - 1])) return WideStringView::npos;
    if (s[i - 1] == u'.') return i - 1;
  }
  return WideStringView::npos;
}

}  // namespace

WideString WideExtractFilePath(WideStringView s) {
  size_t i = LastDelimiter(s);
  return i == WideStringView::npos ? WideString() : WideString(s.substr(0, i + 1));
}

WideString WideExtractFileName(WideStringView s) {
  size_t i = LastDelimiter(s);
  return WideString(i == WideStringView::npos ? s : s.substr(i + 1));
}

WideString WideExtractFileExt(WideStringView s) {
  size_t i = ExtensionStart(s);
  return i == WideStringView::npos ? WideString() : WideString(s.substr(i));
}

WideString WideExtractFileBaseName(WideStringView s) {
  WideString name = WideExtractFileName(s);
  size_t i = ExtensionStart(name);
  if (i != WideStringView::npos) name.resize(i);
  return name;
}

WideString WideChangeFileExt(WideStringView s, WideStringView ext) {
  size_t i = ExtensionStart(s);
  WideString result(i == WideStringView::npos ? s : s.substr(0, i));
  result += ext;
  return result;
}

WideString WideExcludeTrailingPathDelimiter(WideStringView s) {
  if (!s.empty() && IsPathDelimiter(s.back())) s.remove_suffix(1);
  return WideString(s);
}

WideString WideIncludeTrailingPathDelimiter(WideStringView s) {
  WideString result(s);
  if (!result.empty() && !IsPathDelimiter(result.back())) result += u'/';
  return result;
}

// ----- existence, deletion, creation, times ---------------------------------------------------

bool WideFileExists(const WideString& s) {
  std::string path;
  if (!ToSysPath(s, path)) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return false;
    default:
      return WideFileExistsByFind(s);
  }
}

bool WideFileExistsByFind(const WideString& s) {
  TWideFindData data;
  return GetWideFindData(s, data) && !data.Directory;
}

bool GetWideFindData(const WideString& s, TWideFindData& data) {
  const WideString folder = WideExtractFilePath(s);
  const WideString mask = WideExtractFileName(s);
  if (mask.empty()) return false;
  auto fill = [&](const std::string& full, const WideString& name) {
    struct stat st {};
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return false;
    data.FileName = name;
    data.Directory = S_ISDIR(st.st_mode);
    data.Hidden = !name.empty() && name[0] == u'.';
    data.Size = static_cast<int64_t>(st.st_size);
    data.LastWriteTime = LocalDateTimeOf(st.st_mtim);
    return true;
  };
  if (!HasWildcards(mask)) {
    std::string path;
    return ToSysPath(s, path) && fill(path, mask);
  }
  const std::string dir = folder.empty() ? std::string(".") : SysFolderOf(folder);
  if (dir.empty()) return false;
  bool found = false;
  ForEachEntry(dir, [&](const std::string& entry) {
    WideString name = SysPathToWide(entry);
    if (MatchesMask(name, mask) && fill(dir + "/" + entry, name)) found = true;
    return !found;
  });
  return found;
}

bool WideDirectoryExists(const WideString& s) {
  std::string path;
  struct stat st {};
  return ToSysPath(s, path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WideDeleteFile(const WideString& s) {
  std::string path;
  return ToSysPath(s, path) && unlink(path.c_str()) == 0;
}

bool WideCreateDir(const WideString& s) {
  std::string path;
  return ToSysPath(s, path) && mkdir(path.c_str(), kPrivateFolderMode) == 0;
}

bool WideForceDirectories(const WideString& s) {
  if (s.empty()) throw EInOutError(Translate(u"Unable to create directory"));
  // The parent is split at "/" only: on this system "\" is a character of a name.
  WideString dir = s;
  if (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
  if (WideDirectoryExists(dir)) return true;
  size_t slash = dir.find_last_of(u'/');
  if (slash != WideString::npos && slash > 0) {
    if (!WideForceDirectories(dir.substr(0, slash))) return false;
  }
  return WideCreateDir(dir) || WideDirectoryExists(dir);
}

TDateTime GetFileWriteTime(const WideString& s) {
  std::string path;
  struct stat st {};
  if (!ToSysPath(s, path) || stat(path.c_str(), &st) != 0) return 0;
  return LocalDateTimeOf(st.st_mtim);
}

// ----- functions of the tools' builds ---------------------------------------------------------

WideString WideTrimRightChar(WideStringView s, WideChar ch) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] <= u' ' || s[e - 1] == ch)) --e;
  return WideString(s.substr(0, e));
}

WideString SanitizeFileName(WideStringView s, WideChar replacement) {
  constexpr WideStringView kUnsafe = u"\n\r\"*./:<>?\\|";
  WideString out(s);
  for (auto& c : out) {
    if (c <= 0xFF && kUnsafe.find(c) != WideStringView::npos) c = replacement;
  }
  return WideTrimRightChar(out, replacement);
}

namespace {

// Copies one regular file through a temporary file beside Dest, renamed over it at the end.
bool CopySysFile(const std::string& source, const std::string& dest, bool overwrite) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return false;
  }
  std::string temp = dest + ".XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  while (ok) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        ok = false;
      else
        done += w;
    }
  }
  close(in);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0 && fsync(out) == 0;
  ok = close(out) == 0 && ok;
  if (ok) {
    if (overwrite) {
      ok = rename(temp.c_str(), dest.c_str()) == 0;
    } else {
      // link() fails when Dest exists, so nothing is replaced behind the caller's back.
      ok = link(temp.c_str(), dest.c_str()) == 0;
    }
  }
  unlink(temp.c_str());
  return ok;
}

// Replaces Dest (a file or a link, never followed) with a link reading as Source's.
bool CopySysLink(const std::string& source, const std::string& dest) {
  std::string target(4096, '\0');
  ssize_t n = readlink(source.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
  target.resize(static_cast<size_t>(n));
  struct stat st {};
  if (lstat(dest.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || unlink(dest.c_str()) != 0) return false;
  }
  return symlink(target.c_str(), dest.c_str()) == 0;
}

// Copies the entries of Source into the existing folder Dest: sub-folders first, then files.
bool CopySysFolderContents(const std::string& source, const std::string& dest) {
  std::vector<std::string> folders, files;
  if (!ForEachEntry(source, [&](const std::string& name) {
        struct stat e {};
        if (lstat((source + "/" + name).c_str(), &e) == 0) {
          (S_ISDIR(e.st_mode) ? folders : files).push_back(name);
        }
        return true;
      })) {
    return false;
  }
  for (const auto& name : folders) {
    const std::string to = dest + "/" + name;
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      // A link or file where the folder belongs is replaced, so nothing lands outside Dest.
      if (unlink(to.c_str()) != 0) return false;
    }
    if (mkdir(to.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    if (!CopySysFolderContents(source + "/" + name, to)) return false;
  }
  for (const auto& name : files) {
    const std::string from = source + "/" + name, to = dest + "/" + name;
    struct stat e {};
    if (lstat(from.c_str(), &e) != 0) return false;
    if (S_ISLNK(e.st_mode)) {
      if (!CopySysLink(from, to)) return false;
    } else if (S_ISREG(e.st_mode)) {
      if (!CopySysFile(from, to, true)) return false;
    }
    // Devices, pipes and sockets are not files one copies.
  }
  return true;
}

bool DeleteSysFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  std::vector<std::string> folders, files;
  if (!ForEachEntry(path, [&](const std::string& name) {
        struct stat e {};
        if (lstat((path + "/" + name).c_str(), &e) == 0 && S_ISDIR(e.st_mode)) {
          folders.push_back(name);
        } else {
          files.push_back(name);
        }
        return true;
      })) {
    return false;
  }
  for (const auto& name : folders) {
    if (!DeleteSysFolder(path + "/" + name)) return false;
  }
  for (const auto& name : files) {
    if (unlink((path + "/" + name).c_str()) != 0 && errno != ENOENT) return false;
  }
  return rmdir(path.c_str()) == 0;
}

}  // namespace

bool WideCopyFile(const WideString& source, const WideString& dest, bool overwrite) {
  std::string from, to;
  return ToSysPath(source, from) && ToSysPath(dest, to) && CopySysFile(from, to, overwrite);
}

bool WideRemoveDir(const WideString& s) {
  std::string path;
  return ToSysPath(s, path) && rmdir(path.c_str()) == 0;
}

bool WideListSubFolders(const WideString& folder, TWideStringList& list, bool fullPath) {
  const std::string dir = SysFolderOf(folder);
  if (dir.empty()) return false;
  return ForEachEntry(dir, [&](const std::string& entry) {
    struct stat st {};
    if (entry[0] != '.' && stat((dir + "/" + entry).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      WideString name = SysPathToWide(entry);
      list.Add(fullPath ? JoinPath(folder, name) : name);
    }
    return true;
  });
}

bool WideListFiles(const WideString& folder, const WideString& mask, TWideStringList& list,
                   bool fullPath) {
  const std::string dir = SysFolderOf(folder);
  if (dir.empty()) return false;
  bool added = false;
  ForEachEntry(dir, [&](const std::string& entry) {
    struct stat st {};
    if (entry[0] == '.' || stat((dir + "/" + entry).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
      return true;
    }
    WideString name = SysPathToWide(entry);
    if (MatchesMask(name, mask)) {
      list.Add(fullPath ? JoinPath(folder, name) : name);
      added = true;
    }
    return true;
  });
  return added;
}

bool WideCopyFolder(const WideString& source, const WideString& dest) {
  // Source itself may be reached through a link; nothing below it is.
  if (!WideDirectoryExists(source)) return false;
  if (!WideDirectoryExists(dest) && !WideForceDirectories(dest)) return false;
  const std::string from = SysFolderOf(source), to = SysFolderOf(dest);
  return !from.empty() && !to.empty() && CopySysFolderContents(from, to);
}

bool WideDeleteFolder(const WideString& s) {
  std::string path = SysFolderOf(s);
  return !path.empty() && DeleteSysFolder(path);
}

}  // namespace qz
