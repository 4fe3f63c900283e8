// qzword's scripts with the web add-in host loaded, qzword playing its ribbon front end (see
// QZWordScriptFuzz.h).
#include <cstddef>
#include <cstdint>

#include "QZWordScriptFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::fuzz::RunQZWordScript(data, size, true);
  return 0;
}
