// Settings and style files are read through the published-property reader. The input is parsed
// as an XML document and read into an object with every kind of property, with and without the
// class element. A read that fails must leave the object as it was; one that succeeds must write
// a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/NativeXMLPersistent.h"
#include "foundation/QZXDateTimeUtils.h"
#include "foundation/QZXIconv.h"
#include "foundation/WideStrings.h"

namespace qz {
namespace {

// The classes of the seed writer (NativeXMLPersistent_test.cpp), so that the seeds read through.
QZ_ENUM(TDemoMode, mdA, mdB, mdC);
QZ_ENUM(TKindFlag, kfOne, kfTwo, kfThree);

class TDemoItem : public TCollectionItem {
  QZ_PUBLISHED(TDemoItem, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;
  WideString Title;
};
QZ_PUBLISH(TDemoItem, QZ_PROP(Title, Title));

class TDemoItems : public TCollectionOf<TDemoItem> {
  QZ_PUBLISHED(TDemoItems, TCollectionOf<TDemoItem>);
};
QZ_PUBLISH(TDemoItems);

class TKindFont : public TPersistent {
  QZ_PUBLISHED(TKindFont, TPersistent);

 public:
  bool Bold = false;
  int32_t Size = 20;
};
QZ_PUBLISH(TKindFont, QZ_PROP(Bold, Bold, false), QZ_PROP(Size, Size, 20));

class TKinds : public TPersistent {
  QZ_PUBLISHED(TKinds, TPersistent);

 public:
  int32_t Plain = 0;
  int32_t Counted = 1;
  bool Flag = false;
  bool On = true;
  uint16_t Hotkey = 0;
  TDemoMode Mode = mdA;
  TSet<TKindFlag> Flags;
  double Ratio = 0;
  TDateTime When = 0;
  int64_t Big = 0;
  WideString Text;
  WideString Hidden;
  char Letter = 0;
  TWideStringList Lines;
  std::unique_ptr<TKindFont> Font = std::make_unique<TKindFont>();
  TDemoItems Items;

  bool IsHiddenStored() const { return On; }
};
QZ_PUBLISH(TKinds, QZ_PROP(Plain, Plain), QZ_PROP(Counted, Counted, 1), QZ_PROP(Flag, Flag),
           QZ_PROP(On, On, true), QZ_PROP(Hotkey, Hotkey, 0), QZ_PROP(Mode, Mode, mdC),
           QZ_PROP(Flags, Flags, TSet<TKindFlag>{kfTwo}), QZ_PROP(Ratio, Ratio),
           QZ_PROP(When, When, AsDateTime), QZ_PROP(Big, Big), QZ_PROP(Text, Text),
           QZ_PROP(Hidden, Hidden).StoredIf<&TKinds::IsHiddenStored>(), QZ_PROP(Letter, Letter, 0),
           QZ_PROP(Lines, Lines), QZ_PROP(Font, Font), QZ_PROP(Items, Items));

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
