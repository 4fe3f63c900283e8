// Names on the file system: the UTF-8 form of UTF-16 names, below every unit that opens files
// and every operating-system stand-in that passes a name or a text to the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/QZXBase.h"

namespace qz {

// Appends the standard UTF-8 sequence (one to four bytes) of a code point up to U+10FFFF. For
// texts that leave the system's own files: file names, values of foreign XML.
void AppendUTF8CodePoint(std::string& out, uint32_t c);

// UTF-8 file-system name of a UTF-16 name (a surrogate pair becomes one four-byte sequence).
// Bytes that are not UTF-8 come back from SysPathToWide as U+DC80..U+DCFF, and those units turn
// into the same bytes again, so every name read from a folder can be opened.
std::string WideToSysPath(WideStringView name);
WideString SysPathToWide(std::string_view name);

}  // namespace qz
