// Decrypted style-file XML through the upgrade chain and the property reader: bad input must
// end in the system's exceptions, never in a crash, a hang or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/QZXBase.h"
#include "foundation/QZXXml.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleUpgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  try {
    TNativeXml doc;
    doc.ReadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
    TXmlNode root = doc.Root();
    if (!root) return 0;
    int32_t version = StyleVersionBase;
    if (TXmlNode desc = XmlNodeFindChild(root, u"Desc"); desc) {
      TryStrToInt(XmlNodeGetAttribute(desc, u"Version"), version);
    }
    TXmlNode def = XmlNodeFindChild(root, u"Def");
    if (!def) return 0;
    UpgradeStyleDef(def, version);
    TStyleConfigFile style;
    style.ReadDef(def);
    TNativeXml out("Style");
    style.WriteDef(out.Root().NodeNew("Def"));
    style.DefaultLayer().Current().Bibliography().SortType();
  } catch (const Exception&) {
  }
  return 0;
}
