// "FieldDefsImg.dat" is written by another program. The input is taken as the file's XML text
// (UTF-8); the image strips it holds are read into field definitions of every type, every list
// read has square images of one size, a flags field has its combinations, and what is written
// back reads back to the same images.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "foundation/xml/QZXXml.h"

namespace {

using namespace qz;
using namespace qz::addin;

using fuzz::Check;

void CheckList(const TMetaFieldDef& def) {
  const TFieldImageList* list = FieldImages(def);
  if (list == nullptr) return;
  for (const TFieldImage& image : list->Images) {
    Check(image.size() == static_cast<size_t>(list->Size) * static_cast<size_t>(list->Size));
  }
  if (def.FieldType() == ftFlags && !list->Sources.empty()) {
    Check(list->Count() == (1 << list->Sources.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNativeXml doc;
  try {
    doc.ReadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EXmlParseError&) {
    return 0;
  }
  TItemMetaDataManager manager;
  TMetaFieldDefs& defs = *manager.GetFieldDefs(itRef);
  defs.Add(u"template")->SetFieldType(ftImage);
  defs.Add(u"rel_flags")->SetFieldType(ftFlags);
  defs.Add(u"star")->SetFieldType(ftInteger);
  const TXmlNode refs = XmlNodeFindChild(doc.Root(), u"ImagesRef");
  try {
    LoadFieldImages(defs, refs);
  } catch (const EFieldImagesError&) {
    return 0;  // a flags field of more than eight images
  }
  for (int32_t i = 0; i < defs.Count(); ++i) CheckList(*defs.GetFieldByIndex(i));

  TNativeXml saved("Images");
  const TXmlNode out = XmlNodeAddChild(saved.Root(), u"ImagesRef");
  SaveFieldImages(defs, out);
  TItemMetaDataManager again;
  TMetaFieldDefs& reread = *again.GetFieldDefs(itRef);
  reread.Add(u"template")->SetFieldType(ftImage);
  reread.Add(u"rel_flags")->SetFieldType(ftFlags);
  reread.Add(u"star")->SetFieldType(ftInteger);
  LoadFieldImages(reread, out);
  for (int32_t i = 0; i < defs.Count(); ++i) {
    const TFieldImageList* a = FieldImages(*defs.GetFieldByIndex(i));
    const TFieldImageList* b = FieldImages(*reread.GetFieldByIndex(i));
    if (a == nullptr || a->Count() == 0) continue;
    Check(b != nullptr && b->Images == a->Images);
  }
  return 0;
}
