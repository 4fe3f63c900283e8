#include "tools/fmtroad/QZFmtRoadDocument.h"

#include <algorithm>

namespace qz::tools::fmtroad {

// ---------------------------------------------------------------------------------------------
// TFmtRoadCitation
// ---------------------------------------------------------------------------------------------

bool TFmtRoadCitation::ContainNonMirrorGroup() const {
  return std::any_of(FGroups.begin(), FGroups.end(),
                     [](const TFmtRefGroup* g) { return !g->IsMirror(); });
}

void TFmtRoadCitation::RestoreExtras() {
  for (TFmtRefGroup* group : FGroups) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      group->References().GetItems(i)->ClearExtraInfo();
    }
  }
  for (const TRoadCitationExtra& extra : FExtras) {
    for (TFmtRefGroup* group : FGroups) {
      TFmtReferences& refs = group->References();
      for (int32_t i = 0; i < refs.Count(); ++i) {
        TFmtReference* ref = refs.GetItems(i);
        if (ref->UID() != extra.UID) continue;
        ref->SetCitPrefix(extra.Prefix);
        ref->SetCitSuffix(extra.Suffix);
        ref->SetCitPages(extra.Pages);
        ref->SetCitOmitAuthors(extra.OmitAuthors);
        ref->SetCitOmitYear(extra.OmitYear);
      }
    }
  }
}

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

void TFmtRoadDocument::ClearMirrorGroups() {
  for (TFmtRefGroup* group : FGroups) {
    group->SetIsMirror(false);
    group->SetMirrorMain(nullptr);
  }
}

void TFmtRoadDocument::MarkMirrorGroups(bool AFootnoteMode) {
  ClearMirrorGroups();
  std::vector<TFmtRefGroup*> others;
  for (TFmtRefGroup* group : FGroups) {
    if (group->References().Count() == 0) continue;
    const TFmtRefGroupList& holders = group->GroupsOfRefs();
    if (holders.size() < 2) continue;
    others.clear();
    TFmtRefGroup* main = nullptr;
    for (size_t j = holders.size(); j-- > 0;) {
      TFmtRefGroup* other = holders[j];
      if (other == group) continue;
      if (AFootnoteMode && other->PageNumber() != group->PageNumber()) continue;
      others.push_back(other);
      if (other->Index() < group->Index() && (main == nullptr || other->Index() < main->Index())) {
        main = other;
      }
    }
    if (main != nullptr) {
      group->SetIsMirror(true);
      group->SetMirrorMain(main);
      continue;
    }
    for (TFmtRefGroup* other : others) {
      if (other->References().Count() == group->References().Count()) {
        other->SetIsMirror(true);
        other->SetMirrorMain(group);
      }
    }
  }
}

TFmtRoadCitation* TFmtRoadDocument::FindCitation(const TGUID& AUID) const {
  TFmtRoadCitation* citation = nullptr;
  FFirstCitation.Find(AUID, citation);
  return citation;
}

}  // namespace qz::tools::fmtroad
