#include "addin/QZAppInstanceCommConsts.h"

namespace qz::addin {

uint16_t DefaultAppInstancePort(TBuildProfile profile) noexcept {
  return profile == TBuildProfile::bpWordAddinX86 ? kAppInstancePortX86 : kAppInstancePortX64;
}

RawByteString BuildInstanceRequest(uint16_t command, std::string_view text) {
  const uint32_t value = static_cast<uint32_t>(kAppInstanceRequestTag) << 16 | command;
  RawByteString request;
  request.reserve(4 + text.size());
  for (int shift = 0; shift < 32; shift += 8) {
    request.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  request.append(text);
  return request;
}

}  // namespace qz::addin
