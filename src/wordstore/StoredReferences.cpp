#include "wordstore/StoredReferences.h"

#include <array>

namespace qz::wordstore {

namespace {

// The GUID of an item's "UID" element. A GUID's text is short and plain ASCII: it is widened on
// the stack rather than converted into a new string; any other text takes the general way.
TGUID ReadUID(TXmlNode node) {
  const std::string_view text = node.ValueAsString();
  std::array<WideChar, 64> units;
  if (text.size() > units.size()) return WideStringToGUID(XmlNodeGetValue(node));
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) return WideStringToGUID(XmlNodeGetValue(node));
    units[i] = byte;
  }
  return WideStringToGUID(WideStringView(units.data(), text.size()));
}

}  // namespace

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
    if (count == kItemParts) uid = ReadUID(parts[1]);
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
