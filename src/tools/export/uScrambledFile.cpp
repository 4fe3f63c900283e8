#include "tools/export/uScrambledFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "tools/export/udmBase.h"

#ifndef QZ_LIBRARY_TABLE_HEX
#define QZ_LIBRARY_TABLE_HEX ""
#endif

namespace qz::tools::qzexport {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file's first bytes, as many as it has up to Count.
std::string ReadHead(const WideString& path, size_t count) {
  const int fd = ::open(WideToSysPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw ELibraryFileError(u"Cannot open the library: " + SysPathToWide(std::strerror(errno)));
  }
  auto close = OnScopeExit([fd] { ::close(fd); });
  std::string head(count, '\0');
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, head.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw ELibraryFileError(u"Cannot read the library: " + SysPathToWide(std::strerror(errno)));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

bool StartsWithSignature(std::string_view bytes) {
  return bytes.substr(0, kSQLiteSignature.size()) == kSQLiteSignature;
}

}  // namespace

std::optional<TByteTable> ParseByteTable(std::string_view hex) {
  if (hex.size() != 512) return std::nullopt;
  TByteTable table{};
  std::array<bool, 256> seen{};
  for (size_t i = 0; i < 256; ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto value = static_cast<uint8_t>(high * 16 + low);
    if (seen[value]) return std::nullopt;
    seen[value] = true;
    table[i] = value;
  }
  return table;
}

const std::optional<TByteTable>& LibrarySubstitutionTable() {
  static const std::optional<TByteTable> table = ParseByteTable(QZ_LIBRARY_TABLE_HEX);
  return table;
}

TLibraryStorage ClassifyLibraryFile(const WideString& path, const TByteTable* table) {
  // The SQLite header's signature with its NUL.
  constexpr size_t kHead = kSQLiteSignature.size() + 1;
  const std::string head = ReadHead(path, kHead);
  if (StartsWithSignature(head)) return TLibraryStorage::lsPlain;
  if (table != nullptr && head.size() == kHead) {
    std::string plain = head;
    for (char& c : plain) c = static_cast<char>((*table)[static_cast<uint8_t>(c)]);
    if (StartsWithSignature(plain) && plain.back() == '\0') return TLibraryStorage::lsSubstituted;
  }
  if (table == nullptr) {
    throw ELibraryFileError(
        u"Not a library file: it is no SQLite database, and this build has no byte-substitution "
        u"table for substituted libraries");
  }
  throw ELibraryFileError(u"Not a library file");
}

bool IsScrambledFile(const WideString& path) {
  std::string head;
  try {
    head = ReadHead(path, kSQLiteSignature.size());
  } catch (const ELibraryFileError&) {
    throw ELibraryFileError(u"文件打开失败！");
  }
  return !StartsWithSignature(head);
}

void UnscrambleFileInPlace(const WideString& path, const TByteTable& table) {
  const int fd = ::open(WideToSysPath(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw ELibraryFileError(u"文件打开失败！");
  auto close = OnScopeExit([fd] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ELibraryFileError(u"创建镜像文件失败！");
  if (st.st_size <= 0) throw ELibraryFileError(u"数据文件有问题！");
  const auto size = static_cast<size_t>(st.st_size);
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) throw ELibraryFileError(u"创建镜像文件失败！");
  auto unmap = OnScopeExit([view, size] { ::munmap(view, size); });
  auto* bytes = static_cast<uint8_t*>(view);
  if (StartsWithSignature(std::string_view(reinterpret_cast<const char*>(bytes),
                                           std::min(size, kSQLiteSignature.size())))) {
    return;
  }
  for (size_t i = 0; i < size; ++i) bytes[i] = table[bytes[i]];
  if (::msync(view, size, MS_SYNC) != 0) throw ELibraryFileError(u"数据文件有问题！");
}

}  // namespace qz::tools::qzexport
