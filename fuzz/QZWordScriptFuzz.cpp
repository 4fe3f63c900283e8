// qzword's scripts with the classic Word add-in loaded (see QZWordScriptFuzz.h).
#include <cstddef>
#include <cstdint>

#include "QZWordScriptFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::fuzz::RunQZWordScript(data, size, false);
  return 0;
}
