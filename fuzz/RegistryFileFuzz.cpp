// The registry file of a Linux run lies in the user's folder, where people mend it by hand. Any
// text either is refused or reads as a registry that writes back to a text reading the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "hosts/FileRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz::hosts;
  TRegistryStore store;
  if (!TFileRegistry::StoreFromXml(std::string_view(reinterpret_cast<const char*>(data), size),
                                   store)) {
    qz::fuzz::Check(store == TRegistryStore());  // a refused text leaves the store as it was
    return 0;
  }
  (void)store.ExportText();
  TRegistryStore again;
  qz::fuzz::Check(TFileRegistry::StoreFromXml(TFileRegistry::StoreToXml(store), again));
  qz::fuzz::Check(again == store);
  return 0;
}
