#include "foundation/encoding/QZXIOUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/app/Common.h"
#include "base/QZBuildProfile.h"
#include "foundation/encoding/QZXCrypters.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz {

namespace {

// ----- the file system ------------------------------------------------------------------------

// The file-system name, or false for a name that no file can have (empty, or holding U+0000,
// which would cut the name short).
bool SysPathOf(WideStringView name, std::string& path) {
  if (name.empty() || name.find(u'\0') != WideStringView::npos) {
    errno = ENOENT;
    return false;
  }
  path = WideToSysPath(name);
  return true;
}

// A failure answers errno's reason to the caller; closing a handle on the way out must not
// overwrite it.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) noexcept : FFd(fd) {}
  ~FileHandle() {
    const int error = errno;
    Close();
    errno = error;
  }
  FileHandle(FileHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      FFd = std::exchange(other.FFd, -1);
    }
    return *this;
  }

  int Get() const noexcept { return FFd; }
  bool Valid() const noexcept { return FFd >= 0; }
  // Answers whether the close succeeded (a write can still fail here).
  bool Close() noexcept {
    if (FFd < 0) return true;
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

// The reason given for a name that is there but is no regular file.
int NotARegularFileError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EPERM; }

// Opens an existing regular file for reading; a folder, a pipe or a device is refused without
// waiting on it.
FileHandle OpenForReading(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (!file.Valid() || ::fstat(file.Get(), &st) != 0) return FileHandle();
  if (!S_ISREG(st.st_mode)) {
    errno = NotARegularFileError(st.st_mode);
    return FileHandle();
  }
  return file;
}

FileHandle OpenForReading(WideStringView fileName) {
  std::string path;
  return SysPathOf(fileName, path) ? OpenForReading(path) : FileHandle();
}

// Reads up to Count bytes, retrying interrupted and partial reads; answers the bytes read, or -1.
int64_t ReadFully(int fd, void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// ----- temporary files of a save ---------------------------------------------------------------

// A save writes ".qzsave-" + 16 lowercase hexadecimal digits + ".tmp" beside its target: a name
// of fixed length, so that every target name the file system allows can be saved, and one that
// nothing else in a folder is likely to bear, since leftovers of that exact form are removed.
constexpr std::string_view kTempPrefix = ".qzsave-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 16;

bool IsSaveTempName(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size() ||
      !name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) {
    return false;
  }
  const std::string_view digits = name.substr(kTempPrefix.size(), kTempDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::atomic<uint64_t> gTempCounter{0};

std::string NewSaveTempName() {
  static const uint64_t salt =
      (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  // The process id keeps two processes forked from one apart.
  const uint64_t n = (gTempCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ salt ^
                     (static_cast<uint64_t>(::getpid()) << 40);
  char digits[kTempDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(n));
  return std::string(kTempPrefix) + digits + std::string(kTempSuffix);
}

// The folder of a file-system name, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Loading every file of a large folder (a folder of styles) must not search that folder once
// per file: each folder is searched for leftovers at most once in this interval.
constexpr std::chrono::seconds kSweepInterval{60};

struct TSweepLog {
  std::mutex Lock;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> Last;
};

// Never freed, so that a save made while the process ends still finds it.
TSweepLog& SweepLog() {
  static TSweepLog* const log = new TSweepLog;
  return *log;
}

bool SweepDue(const std::string& folder) {
  TSweepLog& log = SweepLog();
  const std::lock_guard<std::mutex> guard(log.Lock);
  const auto now = std::chrono::steady_clock::now();
  const auto [last, first] = log.Last.try_emplace(folder, now);
  if (first) return true;
  if (now - last->second < kSweepInterval) return false;
  last->second = now;
  return true;
}

struct TempDirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The temporary files of saves that ended without finishing (a killed process). A writer takes
// its lock before it writes a byte and keeps it until the file has its final name.
void RemoveLeftoverTemps(const std::string& folder) {
  RemoveUnlockedLeftovers(folder, IsSaveTempName, false);
}

}  // namespace

void RemoveUnlockedLeftovers(const std::string& folder, bool (*matches)(std::string_view name),
                             bool folders) {
  const std::unique_ptr<DIR, TempDirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  const uid_t me = ::geteuid();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (matches(entry->d_name)) names.emplace_back(entry->d_name);
  }
  const int kind = folders ? O_DIRECTORY : O_NONBLOCK | O_NOCTTY;
  for (const std::string& name : names) {
    FileHandle held(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | kind));
    struct stat found {};
    if (!held.Valid() || ::fstat(held.Get(), &found) != 0 ||
        !(folders ? S_ISDIR(found.st_mode) : S_ISREG(found.st_mode)) || found.st_uid != me ||
        ::flock(held.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    // Removed only while the name still is the entry that was found free.
    struct stat named {};
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != found.st_dev || named.st_ino != found.st_ino) {
      continue;
    }
    if (folders) {
      WideDeleteFolder(SysPathToWide(folder + "/" + name));
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
}

namespace {

void SweepLeftoverTemps(const std::string& folder) {
  const int error = errno;
  if (SweepDue(folder)) RemoveLeftoverTemps(folder);
  errno = error;
}

// Creates a new temporary file in Folder and takes its lock before a byte is written: private
// from the start, or, for a new document, as the file-creation mask (and a default ACL of the
// folder) makes a new file of the user's. A sweep may remove the file between its creation and
// the lock; the writer then starts over under a new name.
bool CreateLockedTemp(const std::string& folder, bool privateFile, FileHandle& file,
                      std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "/" + NewSaveTempName();
    FileHandle temp(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           privateFile ? 0600 : 0666));
    if (!temp.Valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    // Exactly 0600 whatever the file-creation mask; a file system without modes (a FAT stick
    // in portable mode) refuses the change, and the save goes on.
    if (privateFile) static_cast<void>(::fchmod(temp.Get(), 0600));
    int locked;
    do {
      locked = ::flock(temp.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // Held by a sweep, which removes it. Where the file system has no locks at all, no sweep
    // can take the file either.
    if (locked != 0 && errno == EWOULDBLOCK) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(temp.Get(), &held) != 0 || ::lstat(name.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
      continue;  // swept before the lock was had
    }
    file = std::move(temp);
    return true;
  }
  errno = EEXIST;
  return false;
}

// The kernel gives up on a longer chain of links.
constexpr int kMaxLinkHops = 40;

// The name a save replaces: the name itself, or where the links at that name lead. Since the
// new file is renamed over the name, the kernel never follows these links itself; so they are
// followed as the kernel follows links in shared folders (sticky and writable by all, as /tmp):
// a link there is taken only when the saver or the folder's owner owns it. Otherwise another
// user could plant a link there and turn the save onto a file of the saver's. EACCES for such a
// link, as the kernel answers, ELOOP for a chain too long.
bool ResolveSaveTarget(std::string path, std::string& target) {
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      target = std::move(path);  // what is not there, or cannot be looked at, fails later
      return true;
    }
    if (hops == kMaxLinkHops) {
      errno = ELOOP;
      return false;
    }
    const std::string folder = FolderOf(path);
    if (link.st_uid != ::geteuid()) {
      struct stat shared {};
      if (::stat(folder.c_str(), &shared) != 0) return false;
      constexpr mode_t kSharedFolder = S_ISVTX | S_IWOTH;
      if ((shared.st_mode & kSharedFolder) == kSharedFolder && shared.st_uid != link.st_uid) {
        errno = EACCES;
        return false;
      }
    }
    std::string destination(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), destination.data(), destination.size());
    if (n <= 0) {
      if (n == 0) errno = ENOENT;
      return false;
    }
    if (static_cast<size_t>(n) >= destination.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    destination.resize(static_cast<size_t>(n));
    if (destination.front() == '/') {
      path = std::move(destination);
    } else {
      path = (folder == "/" ? std::string() : folder) + "/" + destination;
    }
  }
}

enum class TSavedFileKind {
  sfkData,      // private to the user (0600), an older file of wider mode included
  sfkDocument,  // an older file's mode and group, else what the file-creation mask gives
};

// Writes the file whole or not at all: a new file beside the target is written, flushed to disk
// and renamed over the target. A symbolic link in place of the target is written through, as an
// in-place write would, unless another user planted it in a shared folder (ResolveSaveTarget).
// A target that exists but may not be written is left alone. The saved file's mode follows Kind.
// False with errno telling why.
bool WriteWholeFile(WideStringView fileName, const void* data, size_t size,
                    TSavedFileKind kind = TSavedFileKind::sfkData) {
  std::string sysPath;
  if (!SysPathOf(fileName, sysPath)) return false;
  std::string resolved;
  if (std::filesystem::path(sysPath).has_filename() && !ResolveSaveTarget(sysPath, resolved)) {
    return false;
  }
  // A name ending in "/", given or where a link leads, names a folder.
  const std::filesystem::path target = resolved;
  if (!target.has_filename()) {
    errno = EISDIR;
    return false;
  }
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  SweepLeftoverTemps(folder);
  struct stat st {};
  bool exists = false;
  if (::stat(target.c_str(), &st) == 0) {
    exists = true;
    if (!S_ISREG(st.st_mode)) {
      errno = NotARegularFileError(st.st_mode);
      return false;
    }
    // A read-only file stays read-only, whoever the caller is.
    if ((st.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  const bool document = kind == TSavedFileKind::sfkDocument;
  FileHandle temp;
  std::string tempName;
  if (!CreateLockedTemp(folder, !document || exists, temp, tempName)) return false;
  bool ok = true;
  const auto* p = static_cast<const char*>(data);
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(temp.Get(), p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (ok && document && exists) {
    // The document stays shared as it was: its group first (a change of group may clear
    // permission bits), then its mode, without the bits that a write clears anyway. Either
    // may be refused (a group the user is no member of, a file system without modes); the
    // document is saved all the same.
    static_cast<void>(::fchown(temp.Get(), static_cast<uid_t>(-1), st.st_gid));
    static_cast<void>(::fchmod(temp.Get(), st.st_mode & 0777));
  }
  // Renamed while still locked: until it has its final name, no sweep may take it.
  ok = ok && ::fsync(temp.Get()) == 0;
  ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(tempName.c_str());
    errno = error;
    return false;
  }
  temp.Close();
  // Make the rename itself durable; a failure here no longer endangers the old or new content.
  FileHandle folderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderHandle.Valid()) ::fsync(folderHandle.Get());
  return true;
}

// The whole content of a regular file. A file is read whole or not at all: one of 2 GiB or more
// is refused (EFBIG), since its size does not fit the 32-bit count that every reader here works
// with. A load, like a save, clears the folder of the leftovers of killed saves.
bool ReadWholeFile(WideStringView fileName, std::string& content) {
  std::string path;
  if (!SysPathOf(fileName, path)) return false;
  SweepLeftoverTemps(FolderOf(path));
  FileHandle file = OpenForReading(path);
  struct stat st {};
  if (!file.Valid() || ::fstat(file.Get(), &st) != 0) return false;
  if (st.st_size > INT32_MAX) {
    errno = EFBIG;
    return false;
  }
  std::string data(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), '\0');
  const int64_t n = ReadFully(file.Get(), data.data(), static_cast<int64_t>(data.size()));
  if (n < 0) return false;
  data.resize(static_cast<size_t>(n));  // the file may have shrunk since fstat
  content = std::move(data);
  return true;
}

// A read-only stream over a file that OpenForReading opened, for the encoding test: unlike a
// file stream, it never waits on a pipe or device put in place of a text file.
class TReadOnlyFileStream : public TStream {
 public:
  explicit TReadOnlyFileStream(FileHandle file) : FFile(std::move(file)) {}

  int64_t Read(void* buffer, int64_t count) override {
    return count <= 0 ? 0 : std::max<int64_t>(ReadFully(FFile.Get(), buffer, count), 0);
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t pos = ::lseek(FFile.Get(), offset, whence);
    if (pos < 0) throw EStreamError(u"Stream seek error");
    return pos;
  }

 private:
  FileHandle FFile;
};

// ----- decoding -------------------------------------------------------------------------------

// The strict UTF-8 reading of the x86 add-in and the report sender: a two-byte lead takes one
// continuation byte, every lead from 0xE0 up takes two (so a four-byte sequence leaves a stray
// continuation byte behind); anything out of place empties the whole text.
WideString StrictUtf8ToWide(const uint8_t* p, size_t size) {
  WideString out;
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    const uint8_t lead = p[i++];
    if (lead < 0x80) {
      out += static_cast<WideChar>(lead);
      continue;
    }
    if (lead < 0xC0) return {};
    const size_t trail = lead < 0xE0 ? 1 : 2;
    if (trail > size - i) return {};
    uint32_t v = lead & (lead < 0xE0 ? 0x1F : 0x0F);
    for (size_t k = 0; k < trail; ++k) {
      const uint8_t c = p[i++];
      if ((c & 0xC0) != 0x80) return {};
      v = (v << 6) | (c & 0x3F);
    }
    out += static_cast<WideChar>(v);
  }
  return out;
}

bool StrictUtf8Profile() {
  const TBuildProfile profile = GetBuildProfile();
  return profile == TBuildProfile::bpWordAddinX86 || profile == TBuildProfile::bpReportSender;
}

// The builds that show the broken-file message in a box before raising it.
bool ShowsDecodeErrorBox() {
  const TBuildProfile profile = GetBuildProfile();
  return profile == TBuildProfile::bpWordAddinX64 || profile == TBuildProfile::bpExportTool;
}

}  // namespace

WideString ConfigFileBrokenMessage(WideStringView fileName) {
  return Format(Translate(u"Config file broken:\r\n\r\n%s\r\n\r\nyou need to reinstall"),
                {fileName});
}

// ----- encoding detection ---------------------------------------------------------------------

namespace {

constexpr int64_t kDetectWindow = 65536;

// Reads up to Count bytes from the stream; answers how many arrived.
int64_t ReadUpTo(TStream& stream, uint8_t* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const int64_t n = stream.Read(buffer + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// Bytes that may follow a lead byte: the range of the first and of every later one.
struct SequenceRule {
  int Trail;  // -1: not a lead byte
  uint8_t FirstLow, FirstHigh;
};

SequenceRule RuleOf(uint8_t lead) {
  if (lead < 0x80) return {0, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

}  // namespace

bool IsUTF8Stream(TStream& stream) {
  const int64_t size = stream.GetSize();
  if (size < 3) return false;
  stream.SetPosition(0);
  uint8_t head[3];
  if (ReadUpTo(stream, head, 3) != 3) return false;
  if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return true;
  stream.SetPosition(0);
  const int64_t window = std::min(size, kDetectWindow);
  std::vector<uint8_t> bytes(static_cast<size_t>(window));
  // Bytes beyond those that arrived count as a short read.
  const int64_t got = ReadUpTo(stream, bytes.data(), window);
  int64_t i = 0;
  while (i < got && bytes[i] < 0x80) ++i;
  if (i == got) return false;  // pure ASCII (or the stream ended early)
  while (i < window) {
    if (i >= got) return false;
    const SequenceRule rule = RuleOf(bytes[i]);
    if (rule.Trail < 0) return false;
    if (i + 1 + rule.Trail > window) {
      // Cut by the end of the window, the rest of the sequence is not read; cut by the end of
      // the stream, the sequence is incomplete.
      return window < size;
    }
    if (i + 1 + rule.Trail > got) return false;
    for (int k = 1; k <= rule.Trail; ++k) {
      const uint8_t c = bytes[i + k];
      const uint8_t low = k == 1 ? rule.FirstLow : 0x80;
      const uint8_t high = k == 1 ? rule.FirstHigh : 0xBF;
      if (c < low || c > high) return false;
    }
    i += 1 + rule.Trail;
  }
  return true;
}

TTextFileEncoding DetectStreamEncoding(TStream& stream) {
  const int64_t size = stream.GetSize();
  if (size < 1) return TTextFileEncoding::tfeAnsi;
  if (size % 2 == 0) {
    stream.SetPosition(0);
    uint8_t head[2] = {0, 0};
    ReadUpTo(stream, head, 2);
    if (head[0] == 0xFF && head[1] == 0xFE) return TTextFileEncoding::tfeUtf16LE;
    if (head[0] == 0xFE && head[1] == 0xFF) return TTextFileEncoding::tfeUtf16BE;
    std::vector<uint8_t> rest(static_cast<size_t>(std::min(size - 2, kDetectWindow)));
    const int64_t got = ReadUpTo(stream, rest.data(), static_cast<int64_t>(rest.size()));
    if (std::find(rest.begin(), rest.begin() + got, 0) != rest.begin() + got) {
      return TTextFileEncoding::tfeUtf16LE;
    }
  }
  stream.SetPosition(0);
  return IsUTF8Stream(stream) ? TTextFileEncoding::tfeUtf8 : TTextFileEncoding::tfeAnsi;
}

TTextFileEncoding DetectFileEncoding(WideStringView fileName) {
  try {
    FileHandle file = OpenForReading(fileName);
    if (!file.Valid()) return TTextFileEncoding::tfeAnsi;
    TReadOnlyFileStream stream(std::move(file));
    return DetectStreamEncoding(stream);
  } catch (...) {
    return TTextFileEncoding::tfeAnsi;
  }
}

// ----- text files -----------------------------------------------------------------------------

WideString UTF16LEToWide(const void* units, int32_t count) {
  if (units == nullptr || count <= 0) return {};
  WideString text(static_cast<size_t>(count), u'\0');
  std::memcpy(text.data(), units, text.size() * sizeof(WideChar));
  if (text.size() >= 2 && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

WideString UTF16BEToWide(const void* units, int32_t count) {
  if (units == nullptr || count <= 0) return {};
  WideString text(static_cast<size_t>(count), u'\0');
  std::memcpy(text.data(), units, text.size() * sizeof(WideChar));
  if (text.size() >= 2 && text[0] == 0xFFFE) text.erase(0, 1);
  return SwapWideByteOrder(text);
}

WideString UTF8BOMToWide(const void* bytes, int32_t count) {
  if (bytes == nullptr || count <= 0) return {};
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (count > 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    p += 3;
    count -= 3;
  }
  if (StrictUtf8Profile()) return StrictUtf8ToWide(p, static_cast<size_t>(count));
  // Never more units than bytes.
  WideString text(static_cast<size_t>(count), u'\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), count, &length, reinterpret_cast<const char*>(p), count, 0xFFFD,
                       nullptr, &err);
  if (U_FAILURE(err)) return {};
  text.resize(static_cast<size_t>(length));
  return text;
}

bool LoadTextFileAs(WideStringView fileName, TTextFileEncoding encoding, WideString& text) {
  text.clear();
  std::string data;
  if (!ReadWholeFile(fileName, data)) return false;
  const auto size = static_cast<int32_t>(data.size());
  switch (encoding) {
    case TTextFileEncoding::tfeAnsi:
      text = CodePageToWide(data.data(), size, GetSystemAnsiCodePage());
      break;
    case TTextFileEncoding::tfeUtf16LE:
      text = UTF16LEToWide(data.data(), size / 2);
      break;
    case TTextFileEncoding::tfeUtf16BE:
      text = UTF16BEToWide(data.data(), size / 2);
      break;
    case TTextFileEncoding::tfeUtf8:
      text = UTF8BOMToWide(data.data(), size);
      break;
  }
  return true;
}

bool LoadTextFile(WideStringView fileName, WideString& text) {
  return LoadTextFileAs(fileName, DetectFileEncoding(fileName), text);
}

// ----- data files -----------------------------------------------------------------------------

bool LoadFileBytes(WideStringView fileName, RawByteString& bytes, bool decrypt) {
  std::string data;
  if (!ReadWholeFile(fileName, data)) return false;
  if (decrypt) {
    try {
      data = DecryptBytes(data);
    } catch (...) {
      if (ShowsDecodeErrorBox()) ShowError(ConfigFileBrokenMessage(fileName));
      RaiseConfigFileBroken(fileName);
    }
  }
  bytes = std::move(data);
  return true;
}

bool LoadWideFile(WideStringView fileName, WideString& text, bool decrypt) {
  std::string data;
  if (!ReadWholeFile(fileName, data)) {
    text.clear();
    return false;
  }
  const size_t units = data.size() / sizeof(WideChar);
  WideString result;
  if (decrypt) {
    try {
      result = DecryptWideBuffer(data.data(), units);
    } catch (...) {
      RaiseConfigFileBroken(fileName);
    }
  } else {
    result.assign(units, u'\0');
    std::memcpy(result.data(), data.data(), units * sizeof(WideChar));
  }
  text = std::move(result);
  return true;
}

bool LoadUTF8File(WideStringView fileName, WideString& text, bool decrypt) {
  RawByteString bytes;
  if (!LoadFileBytes(fileName, bytes, decrypt)) return false;
  text = UTF8ToWide(bytes);
  return true;
}

bool SaveFileBytes(WideStringView fileName, std::string_view bytes, bool encrypt) {
  if (encrypt) {
    const RawByteString cipher = EncryptBytes(bytes);
    return WriteWholeFile(fileName, cipher.data(), cipher.size());
  }
  return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

bool SaveWideFile(WideStringView fileName, WideStringView text, bool encrypt) {
  if (encrypt) {
    const WideString cipher = EncryptWide(text);
    return WriteWholeFile(fileName, cipher.data(), cipher.size() * sizeof(WideChar));
  }
  return WriteWholeFile(fileName, text.data(), text.size() * sizeof(WideChar));
}

bool SaveUTF8File(WideStringView fileName, WideStringView text, bool encrypt) {
  return SaveFileBytes(fileName, WideToUTF8(text), encrypt);
}

bool SaveDocumentFile(WideStringView fileName, std::string_view bytes) {
  return WriteWholeFile(fileName, bytes.data(), bytes.size(), TSavedFileKind::sfkDocument);
}

TFileChangeLock::TFileChangeLock(WideStringView fileName) {
  std::string path;
  if (!SysPathOf(WideString(fileName) + u".lock", path)) return;
  FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (FHandle < 0) return;
  while (::flock(FHandle, LOCK_EX) != 0 && errno == EINTR) {
  }
}

TFileChangeLock::~TFileChangeLock() {
  if (FHandle >= 0) ::close(FHandle);
}

void ResetSaveTempSweeps() {
  TSweepLog& log = SweepLog();
  const std::lock_guard<std::mutex> guard(log.Lock);
  log.Last.clear();
}

}  // namespace qz
