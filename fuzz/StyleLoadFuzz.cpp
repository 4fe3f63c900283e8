// Decrypted style-file XML through the style file's loading (description, upgrade chain,
// property reader) and back through its writer: bad input must
// end in the system's exceptions, never in a crash, a hang or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  try {
    TNativeXml doc;
    doc.ReadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
    TXmlNode root = doc.Root();
    if (!root) return 0;
    TStyleConfigFile style;
    style.LoadFromXML(root, u"fuzz");
    WideString text;
    style.SaveToString(text, u"fuzz");
    style.DefaultLayer().Current().Bibliography().SortType();
  } catch (const Exception&) {
  }
  return 0;
}
