#include "webhost/addin/QZW.WA.Addin.Citation.h"

#include <array>

#include "formatter/QZFootnoteFormater.h"

namespace qzw::wa::addin {

bool GenFootnotes(const ::qz::TStyleConfigFile* style) {
  return style && style->Layers().Count() > 0 && style->DefaultLayer().Current().GenFootnotes();
}

TCitation::TCitation(ICitationContainer* container, TQZOleField* field)
    : TBaseCitation(container, field) {}

TCitation::~TCitation() = default;

void TCitation::DoFormatEx() {
  if (Container() && Enabled()) Container()->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoFormatEx();
}

void TCitation::DoOutputEx() {
  if (Container()) Container()->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoOutputEx();
}

bool TCitation::DoFormat() {
  const bool result = FormatCitation();
  if (Container() && GenFootnotes(Container()->GetStyle())) {
    if (!FFootnote) FFootnote = std::make_unique<TFootnote>(this);
    Container()->SetFootnoteFormaterRefGroups();
    FFootnote->DoFormatEx();
  }
  return result;
}

void TCitation::DoOutput() {
  OutputCitation();
  if (Container() && GenFootnotes(Container()->GetStyle())) {
    QZ_CHECK_MSG(FFootnote, u"A citation of a footnote style without its footnote");
    FFootnote->DoOutputEx();
  }
}

void TCitation::LoadData() {
  Groups().Clear();
  ExtraInfosClear();
  const WideString data = Field()->Data();
  if (data.empty()) return;
  try {
    auto doc = ::qz::CreateXmlDocument(u"");
    ::qz::XmlLoadFromWideString(*doc, data);
    ::qz::TXmlNode root = doc->Root();
    if (root && ::qz::XmlNodeGetName(root) == GetTypeName()) LoadFromNode(root);
  } catch (const ::qz::Exception&) {
    // Unreadable data: the citation stays without groups and is reported as broken.
  }
}

namespace {

// Reads a citation's stored references. A reference whose UID the pool already holds is read
// only for its UID and what this citation gives it (its extra values): the pool keeps its first
// reading, so the rest of the item would be read and dropped. Items the short reading cannot
// take (too few parts) go through the whole item reader, which refuses them as before.
void ReadStoredReferences(::qz::TXmlNode refsNode, const TAddinReferences& pool,
                          TFmtReferences& read) {
  if (!refsNode || !::qz::XmlNodeIsElement(refsNode, u"References")) return;
  constexpr int kItemParts = 10;  // ID, UID, ..., details, extra values
  for (::qz::TXmlNode child = refsNode.FirstElement(); child; child = child.NextElement()) {
    ::qz::TItemPtr<::qz::TReference> item = read.CreateItem();
    std::array<::qz::TXmlNode, kItemParts> parts;
    int count = 0;
    for (::qz::TXmlNode c = child.FirstElement(); c && count < kItemParts; c = c.NextElement()) {
      parts[static_cast<size_t>(count++)] = c;
    }
    ::qz::TGUID uid{};
    if (count == kItemParts) uid = ::qz::WideStringToGUID(::qz::XmlNodeGetValue(parts[1]));
    if (count == kItemParts && pool.Contains(uid)) {
      item->SetUID(uid);
      for (::qz::TXmlNode e = parts[9].FirstElement(); e; e = e.NextElement()) {
        item->SetExtraValue(::qz::XmlNodeGetName(e), ::qz::XmlNodeGetValue(e));
      }
    } else {
      item->LoadFromNode(child);
    }
    read.AddItem(item);
  }
}

}  // namespace

void TCitation::LoadGroupReferences(std::unique_ptr<TFmtRefGroup> group, ::qz::TXmlNode node) {
  TFmtReferences read(true, false);
  ReadStoredReferences(::qz::XmlNodeFindChild(node, u"References"), *Container()->GetAddinRefs(),
                       read);
  ExtraInfosAdd(read);
  // Read for the pool alone: a reference it does not hold yet joins it as read, not copied.
  TFmtReferences& added = Container()->GetAddinRefs()->Adopt(read);
  Container()->CitaionRefsAndGroupLoaded(this, std::move(group), added);
}

void TCitation::SaveData() {
  if (Groups().Count() == 0) return;
  ExtraInfosRestore();
  auto doc = ::qz::CreateXmlDocument(GetTypeName());
  ::qz::TXmlNode root = doc->Root();
  SaveToNode(root);
  if (root.FirstElement()) Field()->SetData(::qz::XmlSaveToWideString(*doc));
}

bool TCitation::HasAnyReferences() const {
  for (const TFmtRefGroup* group : Groups()) {
    if (group->References().Count() > 0) return true;
  }
  return false;
}

bool TCitation::HasReference(const ::qz::TGUID& uid) const {
  return Groups().FindReference(uid) != nullptr;
}

bool TCitation::ContainNonMirrorGroup() const {
  for (const TFmtRefGroup* group : Groups()) {
    if (!group->IsMirror()) return true;
  }
  return false;
}

}  // namespace qzw::wa::addin
