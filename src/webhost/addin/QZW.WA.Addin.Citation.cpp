/*
 * Moves a citation between its field's XML, its reference groups and its formatted text. Loading
 * sends the references to the shared pool and hands each group to the container, saving writes the
 * groups back, and formatting adds a footnote when the style makes footnotes. Pooled references
 * are shared between citations, so a citation's own display details are kept apart and put back
 * before they are needed. An editor's changes can be undone through a backup of group pointers and
 * options.
 */
#include "webhost/addin/QZW.WA.Addin.Citation.h"

#include <algorithm>

#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFootnoteFormater.h"
#include "foundation/config/QZConsts.h"
#include "foundation/encoding/QZXIconv.h"
#include "webhost/addin/QZW.WA.Addin.RefCitation.h"
#include "wordstore/StoredReferences.h"

namespace qzw::wa::addin {

bool GenFootnotes(const ::qz::TStyleConfigFile* style) {
  return style && style->Layers().Count() > 0 && style->DefaultLayer().Current().GenFootnotes();
}

TCitation::TCitation(ICitationContainer* container, TQZOleField* field)
    : TBaseCitation(container, field) {}

TCitation::~TCitation() = default;

void TCitation::DoFormatEx() {
  // The active layer format type is set again before each citation's work, since reference and
  // comment citations are formatted from the same style.
  if (Container() && Enabled()) Container()->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoFormatEx();
}

void TCitation::DoOutputEx() {
  if (Container()) Container()->ActivateCorrespondingStyleLayerFormatType();
  TFormatable::DoOutputEx();
}

// The footnote object is made on first need and reused later. The returned value is that of the
// citation text alone; the footnote's outcome does not change it.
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
    // Output relies on an earlier DoFormat under a footnote style, which is where the footnote is
    // made.
    QZ_CHECK_MSG(FFootnote, u"A citation of a footnote style without its footnote");
    FFootnote->DoOutputEx();
  }
}

void TCitation::LoadData() {
  // Groups read before were registered: they leave first, or they would stay registered in
  // the group manager beside the ones read now, naming this citation.
  const auto& listed = Groups().List();
  if (Container() && std::any_of(listed.begin(), listed.end(),
                                 [](const TFmtRefGroup* group) { return group->Index() >= 0; })) {
    Container()->DeleteCitationGroups(this);
  }
  Groups().Clear();
  FNewGroups.clear();
  ExtraInfosClear();
  const WideString data = Field()->Data();
  if (data.empty()) return;
  try {
    auto doc = ::qz::CreateXmlDocument(u"");
    ::qz::XmlLoadFromWideString(*doc, data);
    ::qz::TXmlNode root = doc->Root();
    // Well-formed data with another root name is skipped without an error, so a comment's XML is
    // never read as another kind of citation.
    if (root && ::qz::XmlNodeGetName(root) == GetTypeName()) LoadFromNode(root);
  } catch (const ::qz::Exception&) {
    // Unreadable data: the citation stays without groups and is reported as broken.
  }
}

void TCitation::LoadGroupReferences(std::unique_ptr<TFmtRefGroup> group, ::qz::TXmlNode node) {
  TFmtReferences read(true, false);
  const TAddinReferences& pool = *Container()->GetAddinRefs();
  ::qz::wordstore::ReadStoredReferences(
      ::qz::XmlNodeFindChild(node, u"References"),
      [&pool](const ::qz::TGUID& uid) { return pool.Contains(uid); }, read);
  // The display details are taken from the references just read, before the pool adopts them,
  // because a pooled reference carries one set of details for all the citations that share it.
  ExtraInfosAdd(read);
  // Read for the pool alone: a reference it does not hold yet joins it as read, not copied.
  TFmtReferences& added = Container()->GetAddinRefs()->Adopt(read);
  Container()->CitaionRefsAndGroupLoaded(this, std::move(group), added);
}

void TCitation::SaveData() {
  if (Groups().Count() == 0) return;
  // Puts this citation's own details back into the shared references first; otherwise the XML
  // would store those of whichever citation formatted last.
  ExtraInfosRestore();
  auto doc = ::qz::CreateXmlDocument(GetTypeName());
  ::qz::TXmlNode root = doc->Root();
  SaveToNode(root);
  // When nothing was written below the root, the field keeps its previous data.
  if (root.FirstElement()) Field()->SetData(::qz::XmlSaveToWideString(*doc));
}

TFmtRefGroup* TCitation::AddNewGroup() {
  FNewGroups.push_back(TFmtRefGroup::New());
  // FNewGroups owns the group while Groups() lists the bare pointer, so whoever takes the new
  // groups must keep them alive as long as they are listed here.
  TFmtRefGroup* group = FNewGroups.back().get();
  group->SetCitation(this);
  Groups().Add(group);
  return group;
}

// Each group leaves the list before the vector frees it, so the list never holds a dangling
// pointer. A group that is no longer listed is simply freed.
void TCitation::DropNewGroups() {
  for (const auto& group : FNewGroups) {
    const int32_t at = Groups().IndexOf(group.get());
    if (at >= 0) Groups().Delete(at);
  }
  FNewGroups.clear();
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

// Keeps pointers to the groups, not copies: the groups must stay alive until Restore.
TCitationEditBackup::TCitationEditBackup(TCitation& citation) : FCitation(citation) {
  for (TFmtRefGroup* group : citation.Groups()) {
    FGroups.push_back({group, group->Prefix(), group->Suffix()});
  }
  if (const auto* refCitation = dynamic_cast<const TRefCitation*>(&citation)) {
    FUseSecondaryTemplates = refCitation->UseSecondaryTemplates();
  }
}

void TCitationEditBackup::Restore() {
  ::qz::TFmtRefGroups& groups = FCitation.Groups();
  // Clearing the list frees no group. With A and B kept and C added by the editor, the list is
  // rebuilt as A, B, and DropNewGroups then frees C.
  groups.Clear();
  for (const TGroupOptions& kept : FGroups) {
    kept.Group->SetPrefix(kept.Prefix);
    kept.Group->SetSuffix(kept.Suffix);
    groups.Add(kept.Group);
  }
  FCitation.DropNewGroups();
  if (auto* refCitation = dynamic_cast<TRefCitation*>(&FCitation)) {
    refCitation->SetUseSecondaryTemplates(FUseSecondaryTemplates);
  }
  // The editor wrote display options into the shared references; the citation's own are
  // still those it had.
  FCitation.ExtraInfosRestore();
}

bool TCitation::ContainNonMirrorGroup() const { return ::qz::ContainNonMirrorGroup(Groups()); }

}  // namespace qzw::wa::addin
