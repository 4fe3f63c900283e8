// "TermLists.dat" is a data file of the main application. The input is taken as the file's XML
// text (UTF-8); the lists it names are made through the class registry, looked up and narrowed,
// and the manager written back must read back to the same document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/xml/QZXXml.h"
#include "foundation/text/znRegGroup.h"
#include "model/QZTermLists.h"

namespace {

using namespace qz;

using fuzz::Check;

// A list whose terms stand in its element ("Terms", separated by "|"), under the class name that
// the seeds' writer uses.
class TFuzzTermList : public TQZTermList {
 public:
  using TQZTermList::TQZTermList;
  static const TQZTermListClass& Class() {
    static const TQZTermListClass cls(
        u"TTestTermList", &TQZTermList::Class(),
        MakeZnFactory<TFuzzTermList, TQZTermList, TQZCateItemType, WideString>());
    return cls;
  }
  const TQZTermListClass& GetClass() const override { return Class(); }
  void DoLoadItems() override {
    size_t start = 0;
    while (!FTerms.empty() && start <= FTerms.size()) {
      const size_t bar = std::min(FTerms.find(u'|', start), FTerms.size());
      AddTerm(FTerms.substr(start, bar - start), static_cast<int32_t>(start % 7) - 1);
      start = bar + 1;
    }
  }
  void LoadOptionsFromXML(TXmlNode ANode) override {
    FTerms = XmlNodeGetAttribute(ANode, u"Terms");
  }
  void SaveOptionsToXML(TXmlNode ANode) override {
    TQZTermList::SaveOptionsToXML(ANode);
    XmlNodeAddAttribute(ANode, u"Terms", FTerms);
  }

 private:
  WideString FTerms;
};

void Exercise(TQZTermList& list, const WideString& key) {
  const int32_t count = list.TotalCount();
  for (int32_t i = -1; i <= count; ++i) {
    (void)list.GetItems(i);
    (void)list.GetImages(i);
  }
  for (const bool inFront : {true, false}) {
    for (size_t n = 0; n <= std::min<size_t>(key.size(), 4); ++n) {
      list.Lookup(key.substr(0, n), inFront);
      Check(list.LookupedCount() <= count);
      for (int32_t i = 0; i < list.LookupedCount(); ++i) (void)list.GetLookupedItems(i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (TQZTermListManager::RegisterTermListClass(TFuzzTermList::Class()),
       TQZTermListManager::RegisterTermListClass(TQZTermList::Class()), true);
  (void)registered;
  TNativeXml doc;
  try {
    doc.ReadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EXmlParseError&) {
    return 0;
  }
  TQZTermListManager manager;
  manager.LoadFromXML(doc.Root());
  for (const TQZCateItemType type : {itNote, itRef}) {
    const TXmlNode group = XmlNodeFindChild(doc.Root(), type == itNote ? u"Note" : u"Ref");
    for (TXmlNode element = group.FirstElement(); element; element = element.NextElement()) {
      Exercise(*manager.GetTermLists(type, XmlNodeGetName(element)),
               XmlNodeGetAttribute(element, u"Terms"));
    }
  }

  TNativeXml saved("TermLists");
  manager.SaveToXML(saved.Root());
  const std::string text = saved.WriteToString();
  TNativeXml again;
  again.ReadFromString(text);
  TQZTermListManager reread;
  reread.LoadFromXML(again.Root());
  Check(reread.GetCount(itNote) == manager.GetCount(itNote));
  Check(reread.GetCount(itRef) == manager.GetCount(itRef));
  TNativeXml resaved("TermLists");
  reread.SaveToXML(resaved.Root());
  Check(resaved.WriteToString() == text);
  return 0;
}
