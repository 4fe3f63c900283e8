#include "tools/fmtroad/QZFmtRoadDocument.h"

#include <algorithm>

namespace qz::tools::fmtroad {

// ---------------------------------------------------------------------------------------------
// TFmtRoadDocument
// ---------------------------------------------------------------------------------------------

TFmtRoadDocument::TFmtRoadDocument()
    : FLibrary(std::make_unique<TFmtReferences>(true, false)),
      FPool(std::make_unique<TFmtReferences>(true, false)) {}

TFmtRoadDocument::~TFmtRoadDocument() {
  // The citations point at the groups, and the groups at the references.
  FCitations.clear();
  FGroups.Clear();
}

void TFmtRoadDocument::LoadLibrary(TXmlNode ANode) {
  QZ_CHECK_MSG(FCitations.empty(), u"The library is read before the citations");
  FLibraryIndex.Clear();
  FLibrary->LoadFromXML(ANode);
  for (int32_t i = 0; i < FLibrary->Count(); ++i) {
    TFmtReference* ref = FLibrary->GetItems(i);
    if (ref != nullptr && !FLibraryIndex.Exists(ref->UID())) FLibraryIndex.Add(ref->UID(), ref);
  }
}

TFmtRoadCitation& TFmtRoadDocument::NewCitation() {
  FCitations.push_back(std::make_unique<TFmtRoadCitation>(CitationCount()));
  return *FCitations.back();
}

TFmtReference* TFmtRoadDocument::PoolReference(TFmtReference* ARef) {
  TFmtReference* pooled = nullptr;
  if (FPoolIndex.Find(ARef->UID(), pooled)) return pooled;
  TFmtReference* source = ARef;
  FLibraryIndex.Find(ARef->UID(), source);
  // The pool holds its own copies, as the add-ins' pool does: the copy also learns whether the
  // work is anonymous, which reading the items XML leaves unset.
  auto copy = MakeItem<TFmtReference>();
  copy->Assign(*source);
  pooled = copy.get();
  FPool->AddItemPtr(pooled);
  pooled->SetIndex(FPool->Count() - 1);
  FPoolIndex.Add(pooled->UID(), pooled);
  return pooled;
}

void TFmtRoadDocument::AddGroup(TFmtRoadCitation& ACitation, std::unique_ptr<TFmtRefGroup> AGroup) {
  AGroup->SetCitation(&ACitation);
  AGroup->SetCitationIndex(ACitation.Index());
  AGroup->SetPageNumber(ACitation.PageNumber());
  AGroup->SetIndex(FGroups.Count());
  TFmtRefGroup* group = FGroups.Add(std::move(AGroup));
  ACitation.Groups().Add(group);
  for (int32_t i = 0; i < group->References().Count(); ++i) {
    const TGUID uid = group->References().GetItems(i)->UID();
    if (!FFirstCitation.Exists(uid)) FFirstCitation.Add(uid, &ACitation);
  }
}

void TFmtRoadDocument::LoadCitations(TXmlNode ANode) {
  if (!ANode || ANode.Name() != "Document") return;
  for (TXmlNode node = ANode.FirstElement(); node; node = node.NextElement()) {
    TFmtRoadCitation& citation = NewCitation();
    citation.SetPageNumber(node.ReadAttributeInteger("Page", 1));
    citation.SetUseSecondTemplates(node.ReadAttributeString("UseSecondaryTemplates") == "1");
    FGroups.LoadXML(node, [&](std::unique_ptr<TFmtRefGroup> Group, TXmlNode GroupNode, TObject*) {
      TFmtReferences read(true, false);
      read.LoadFromXML(GroupNode.NodeByName("References"));
      for (int32_t i = 0; i < read.Count(); ++i) {
        TFmtReference* ref = read.GetItems(i);
        if (ref == nullptr) continue;
        // A reference the citation holds already stays where it is.
        const bool held = std::any_of(citation.Groups().begin(), citation.Groups().end(),
                                      [&](const TFmtRefGroup* g) {
                                        return g->References().FindByUID(ref->UID()) != nullptr;
                                      }) ||
                          Group->References().FindByUID(ref->UID()) != nullptr;
        if (held) continue;
        citation.Extras().push_back({ref->UID(), ref->CitPrefix(), ref->CitSuffix(),
                                     ref->CitPages(), ref->CitOmitAuthors(), ref->CitOmitYear()});
        Group->AddReference(PoolReference(ref));
      }
      if (Group->References().Count() > 0) AddGroup(citation, std::move(Group));
    });
  }
}

void TFmtRoadDocument::CiteLibrary(int32_t K, int32_t APerPage, bool AHandleGroups) {
  K = std::max(K, 1);
  APerPage = std::max(APerPage, 1);
  std::vector<TFmtReference*> cited;
  auto cite = [&] {
    if (cited.empty()) return;
    TFmtRoadCitation& citation = NewCitation();
    citation.SetPageNumber(1 + citation.Index() / APerPage);
    std::unique_ptr<TFmtRefGroup> group;
    for (TFmtReference* ref : cited) {
      // What the library hands over with a reference is what the citation adds to it.
      citation.Extras().push_back({ref->UID(), ref->CitPrefix(), ref->CitSuffix(), ref->CitPages(),
                                   ref->CitOmitAuthors(), ref->CitOmitYear()});
      if (!group) group = TFmtRefGroup::New();
      group->AddReference(PoolReference(ref));
      if (!AHandleGroups) AddGroup(citation, std::move(group));
    }
    if (group) AddGroup(citation, std::move(group));
    cited.clear();
  };
  for (int32_t i = 0; i < FLibrary->Count(); ++i) {
    TFmtReference* ref = FLibrary->GetItems(i);
    if (ref == nullptr) continue;
    // A reference listed twice is cited once.
    TFmtReference* pooled = nullptr;
    if (FPoolIndex.Find(ref->UID(), pooled) ||
        std::any_of(cited.begin(), cited.end(),
                    [ref](const TFmtReference* c) { return c->UID() == ref->UID(); })) {
      continue;
    }
    cited.push_back(ref);
    if (static_cast<int32_t>(cited.size()) == K) cite();
  }
  cite();
}

TFmtRoadCitation* TFmtRoadDocument::FindCitation(const TGUID& AUID) const {
  TFmtRoadCitation* citation = nullptr;
  FFirstCitation.Find(AUID, citation);
  return citation;
}

}  // namespace qz::tools::fmtroad
