#include "tools/export/uExportWork.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::tools::qzexport {

namespace {

constexpr size_t kWorkDigits = 16;

std::atomic<uint64_t> gWorkCounter{0};

std::string NewWorkFolderName() {
  static const uint64_t salt =
      (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  const uint64_t n = (gWorkCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ salt ^
                     (static_cast<uint64_t>(::getpid()) << 40);
  char digits[kWorkDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(n));
  return std::string(kWorkFolderPrefix) + digits;
}

// Takes the lock without waiting: 0, or the error number.
int TryLock(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsWorkFolderName(std::string_view name) {
  if (!name.starts_with(kWorkFolderPrefix)) return false;
  const std::string_view digits = name.substr(kWorkFolderPrefix.size());
  if (digits.size() != kWorkDigits) return false;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TExportWorkFolder::~TExportWorkFolder() { Remove(); }

bool TExportWorkFolder::Create(const WideString& parent) {
  Remove();
  std::string folder = WideToSysPath(parent);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "/" + NewWorkFolderName();
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // taken by another export's sweep before it was opened
      const int error = errno;
      ::rmdir(path.c_str());
      errno = error;
      return false;
    }
    auto close = OnScopeExit([fd] { ::close(fd); });
    // A sweep that holds the lock removes the folder; one that held it and let go has removed
    // it already. Either way the name is no longer this export's.
    if (TryLock(fd) == EWOULDBLOCK) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || !SameFile(held, named)) {
      continue;
    }
    close.Release();
    FLock = fd;
    FPath = SysPathToWide(path);
    return true;
  }
  errno = EEXIST;
  return false;
}

bool TExportWorkFolder::Remove() {
  if (FPath.empty()) return true;
  // Removed while still locked, so that no sweep takes part of it for abandoned.
  const bool removed = WideDeleteFolder(FPath);
  if (FLock >= 0) ::close(FLock);
  FLock = -1;
  FPath.clear();
  return removed;
}

WideString TExportWorkFolder::At(WideStringView name) const {
  return FPath + u"/" + WideString(name);
}

void RemoveAbandonedWorkFolders(const WideString& folder) {
  // A work folder is locked from its making to its removal: one nobody holds was abandoned.
  RemoveUnlockedLeftovers(WideToSysPath(folder.empty() ? WideString(u".") : folder),
                          IsWorkFolderName, true);
}

}  // namespace qz::tools::qzexport
