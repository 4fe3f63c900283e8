// Settings and style files are read through the published-property reader. The input is parsed
// as an XML document and read into an object with every kind of property, with and without the
// class element. A read that fails must leave the object as it was; one that succeeds must write
// a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/WideStrings.h"
#include "testsupport/PublishedKinds.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

// The classes of the seed writer, so that the seeds read through.
using namespace test;

// Everything the object holds, in both formats (the attribute form also shows empty lines).
WideString State(const TKinds& k) {
  WideString nodes;
  WideString attrs;
  TNativeXMLWriter::SaveXML(k, nodes, pfNodes);
  TNativeXMLWriter::SaveXML(k, attrs, pfAttributes);
  WideString lines;
  for (int32_t i = 0; i < k.Lines.Count(); ++i) lines += k.Lines.Strings(i) + u'\n';
  return nodes + attrs + lines + k.Hidden;
}

void Prepare(TKinds& k) {
  k.Plain = 3;
  k.Text = u"before";
  k.Hidden = u"hidden";
  k.Lines.Add(u"line");
  k.Items.Add().Title = u"item";
  k.Font->Size = 11;
}

}  // namespace
}  // namespace qz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  TNativeXml doc;
  try {
    doc.ReadFromString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const EXmlParseError&) {
    return 0;
  }
  for (bool readRoot : {true, false}) {
    TKinds k;
    Prepare(k);
    const WideString before = State(k);
    try {
      XmlNodeReadObject(doc.Root(), k, readRoot);
    } catch (const ENativeXMLPersistent&) {
      if (State(k) != before) std::abort();
      continue;
    } catch (const EPropertyConvertError&) {
      if (State(k) != before) std::abort();
      continue;
    }
    // What was read writes a text that reads back to the same object.
    for (TPropsFormat format : {pfNodes, pfAttributes}) {
      WideString first;
      TNativeXMLWriter::SaveXML(k, first, format);
      TKinds again;
      TNativeXMLReader::LoadXML(again, first);
      WideString second;
      TNativeXMLWriter::SaveXML(again, second, format);
      if (first != second) std::abort();
    }
  }
  return 0;
}
