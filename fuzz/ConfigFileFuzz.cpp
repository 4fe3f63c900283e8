// The readers of a configuration file, as decrypted: the whole document, and the quick read of
// its description that the configuration lists make. Any text loads or raises the system's
// error; a loaded file saves again, and the quick read finds the saved file's description.
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/config/QZXConfigFile.h"
#include "foundation/config/QZXConfigList.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace {

class TFuzzFile : public qz::TIndependentConfigFile {
 public:
  int32_t CurrentVersion() const override { return 213; }
  bool CheckRoot(qz::TXmlNode root) override { return qz::XmlNodeGetName(root) == u"Style"; }
  void PrepareRoot(qz::TXmlNode root) override { qz::XmlNodeSetName(root, u"Style"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qz::WideString text =
      qz::UTF8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  qz::TIndependentConfigList list;
  const std::unique_ptr<qz::TNativeXml> document = qz::CreateXmlDocument(u"");
  TFuzzFile file;
  try {
    file.LoadFromString(text, u"fuzz");
    qz::WideString saved;
    file.SaveToString(saved, u"fuzz");
    const qz::TIndependentConfigItemPtr item = list.LoadFileDescText(saved, u"fuzz", *document);
    qz::fuzz::Check(item != nullptr && item->Title() == file.Title());
  } catch (const qz::EQZConfigFile&) {
  } catch (const qz::EXmlParseError&) {
  }
  list.LoadFileDescText(text, u"fuzz", *document);
  return 0;
}
