// The request of the main application's instance port, a TCP port on 127.0.0.1:
//
//   offset  size  content
//   0       4     32-bit little-endian value: the tag 0x2EA6 in the high 16 bits, the command
//                 in the low 16 bits
//   4       n     an optional text, one byte per character, without terminator
//
// Command 1 asks the main application to bring itself to the front (no reply); command 256 asks
// for its process integrity level, which comes back as a 4-byte little-endian integer.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/QZBuildProfile.h"
#include "base/QZXBase.h"

namespace qz::addin {

inline constexpr uint16_t kAppInstanceRequestTag = 0x2EA6;
inline constexpr uint16_t aicActivate = 1;
inline constexpr uint16_t aicIntegrityLevel = 256;

// The ports the main application listens on for the x64 and the x86 add-in.
inline constexpr uint16_t kAppInstancePortX64 = 3821;
inline constexpr uint16_t kAppInstancePortX86 = 49530;
// The default of the instance port setting: the x86 build's port for the x86 profile, else the
// x64 build's.
uint16_t DefaultAppInstancePort(TBuildProfile profile) noexcept;

// The request bytes of a command with an optional text (taken byte by byte).
RawByteString BuildInstanceRequest(uint16_t command, std::string_view text = {});

}  // namespace qz::addin
