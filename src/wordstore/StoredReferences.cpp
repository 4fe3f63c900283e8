#include "wordstore/StoredReferences.h"

#include <array>

namespace qz::wordstore {

void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read) {
  if (!refsNode || refsNode.ElementType() != xeNormal || refsNode.Name() != "References") return;
  constexpr int kItemParts = 10;  // ID, UID, ..., details, extra values
  for (TXmlNode child = refsNode.FirstElement(); child; child = child.NextElement()) {
    TItemPtr<TReference> item = read.CreateItem();
    std::array<TXmlNode, kItemParts> parts;
    int count = 0;
    for (TXmlNode c = child.FirstElement(); c && count < kItemParts; c = c.NextElement()) {
      parts[static_cast<size_t>(count++)] = c;
    }
    TGUID uid{};
    if (count == kItemParts) uid = WideStringToGUID(XmlNodeGetValue(parts[1]));
    if (count == kItemParts && pooled(uid)) {
      item->SetUID(uid);
      for (TXmlNode e = parts[9].FirstElement(); e; e = e.NextElement()) {
        item->SetExtraValue(XmlNodeGetName(e), XmlNodeGetValue(e));
      }
    } else {
      item->LoadFromNode(child);
    }
    read.AddItem(item);
  }
}

}  // namespace qz::wordstore
