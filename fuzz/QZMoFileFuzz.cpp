// The reader of translation catalogues: any bytes either read as a catalogue, in which every
// lookup stays inside it, or raise the system's error for a file that is no catalogue.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/app/QZMoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const qz::TMoFile mo(std::vector<uint8_t>(data, data + size), u"fuzz.mo");
    bool found = false;
    for (const char* id : {"", "Warning", "Title", "k16", "zzzz", "\xFF"}) {
      const std::string text = mo.GetText(id, found);
      if (!found && text != id) std::abort();
    }
    mo.GetTranslationProperty(u"Content-Type");
  } catch (const qz::EInOutError&) {
  }
  return 0;
}
