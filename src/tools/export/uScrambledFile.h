// Library files are stored plain (an SQLite 3 database) or byte-substituted: every byte of the
// database passed through a fixed table of the product's own. The table that undoes it is a
// build value (QZ_LIBRARY_TABLE, 512 hexadecimal digits: entry b is the plain byte of stored
// byte b), never written in the source; a build without it refuses substituted files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/QZXBase.h"

namespace qz::tools::qzexport {

// Entry b: the plain byte of stored byte b.
using TByteTable = std::array<uint8_t, 256>;

// The first 15 bytes of a plain library.
inline constexpr std::string_view kSQLiteSignature = "SQLite format 3";

// The table given to the build; nothing when none was given, or when the value given is not a
// table that can be undone (every byte value once).
const std::optional<TByteTable>& LibrarySubstitutionTable();
// The table of 512 hexadecimal digits; nothing for any other text or a table that maps two
// bytes onto one.
std::optional<TByteTable> ParseByteTable(std::string_view hex);

// How a library file is stored, told by its first bytes.
enum class TLibraryStorage { lsPlain, lsSubstituted };

// Plain when the file begins with the signature; substituted when Table turns its first 16
// bytes into the signature and its NUL. Anything else, a file shorter than that, or a file that
// cannot be read raises ELibraryFileError saying why; the file is only read.
TLibraryStorage ClassifyLibraryFile(const WideString& path, const TByteTable* table);

// True when the file does not begin with the signature. A file that cannot be opened raises
// ELibraryFileError "文件打开失败！".
bool IsScrambledFile(const WideString& path);
// Undoes the substitution in place through a mapping of the whole file, one table look-up per
// byte; a file that begins with the signature is left alone. Raises ELibraryFileError when the
// file cannot be opened ("文件打开失败！"), mapped ("创建镜像文件失败！") or is empty
// ("数据文件有问题！").
void UnscrambleFileInPlace(const WideString& path, const TByteTable& table);

}  // namespace qz::tools::qzexport
