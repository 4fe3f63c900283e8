// XML documents come from files and from the main application. The input is taken as UTF-8
// bytes, read as the layer reads a decrypted file, and parsed; a document that loads is walked
// with the element helpers and must save to a text that loads again and saves to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"

namespace {

void Walk(qz::TXmlNode node, int depth) {
  using namespace qz;
  for (int i = 0; i < node.AttributeCount(); ++i) {
    const WideString name = XmlNodeGetAttributeName(node, i);
    int32_t index = -1;
    if (!XmlNodeFindAttribute(node, name, index) || index > i) std::abort();
    (void)XmlNodeGetAttributeValue(node, i);
  }
  (void)XmlNodeGetValue(node);
  (void)node.BinaryString();
  for (TXmlNode child = node.FirstElement(); child; child = child.NextElement()) {
    const WideString name = XmlNodeGetName(child);
    if (!XmlNodeFindChild(node, name)) std::abort();
    if (!XmlNodeIsElement(child, name)) std::abort();
    // Deep documents are walked only partly; the parser itself does not recurse.
    if (depth < 64) Walk(child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TNativeXml doc;
  try {
    XmlLoadFromWideString(doc, UTF8ToWide(bytes));
  } catch (const EXmlParseError&) {
    // The document must be left as it was: a new one, its root without a name.
    if (!doc.Root() || !doc.Root().Name().empty()) std::abort();
    return 0;
  }
  Walk(doc.Root(), 0);
  // What was read saves to a text that reads back to itself: names are written as they were
  // read, values escaped, and a reference to no character was read as U+FFFD.
  const WideString saved = XmlSaveToWideString(doc);
  TNativeXml again;
  try {
    XmlLoadFromWideString(again, saved);
  } catch (const EXmlParseError&) {
    std::abort();
  }
  if (XmlSaveToWideString(again) != saved) std::abort();
  return 0;
}
