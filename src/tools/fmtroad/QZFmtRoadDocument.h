// The demo's document of a formatting pass (QZFmtPassDocument.h), held as the add-ins hold it: the
// citation fields in document order, each with its groups and the per-citation values of its
// references (prefix, suffix, cited pages, omitted authors or year); one pool of the document's
// references, shared by every group that cites them; and the document's groups, owned here, in
// the order the citations were read (their Index), with the groups that repeat an earlier group
// marked as its mirrors. The pool holds copies: formatting changes what it prepares on the
// pool's references, never the library's.
//
// The references come from a library (the items XML that the main application hands over); the
// citations either from a stored document or made up: every library reference cited once, in
// library order, in citations of K groups.
//
// A stored document is XML: the root "Document" with one child "Citation" per citation field,
// in document order, each holding the citation's groups in the groups XML (QZFmtRefGroups.h).
// A "Citation" may carry the attributes "Page" (the page it stands on, 1 when absent) and
// "UseSecondaryTemplates" ("1": the citation uses the style's secondary templates). An item of
// a group is taken from the library by its UID when the library holds it; the item's own
// fields are used only for a reference that the library lacks. The per-citation values come
// from the item's "Extra" element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/HashMapGUID.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz::tools::fmtroad {

// One citation field.
class TFmtRoadCitation : public TObject, public IFmtPassCitation {
 public:
  explicit TFmtRoadCitation(int32_t AIndex) : FIndex(AIndex) {}

  // The position of the citation in the document.
  int32_t Index() const noexcept override { return FIndex; }
  // Its groups in the order the citation shows them; the document owns them.
  TFmtRefGroups& Groups() noexcept override { return FGroups; }
  const TFmtRefGroups& Groups() const noexcept { return FGroups; }
  int32_t PageNumber() const noexcept override { return FPageNumber; }
  void SetPageNumber(int32_t Value) noexcept { FPageNumber = Value; }
  bool UseSecondTemplates() const noexcept override { return FUseSecondTemplates; }
  void SetUseSecondTemplates(bool Value) noexcept { FUseSecondTemplates = Value; }
  // Whether a group of the citation is not a mirror.
  bool ContainNonMirrorGroup() const { return qz::ContainNonMirrorGroup(FGroups); }

  // The citation's values of its references, one per reference of every group.
  std::vector<TFmtCitationExtra>& Extras() noexcept { return FExtras; }
  // Puts the citation's values on its (shared) references: every reference of its groups
  // loses what another citation gave it, then takes this citation's values.
  void RestoreExtras() override { RestoreCitationExtras(FGroups, FExtras); }

 private:
  int32_t FIndex;
  TFmtRefGroups FGroups;
  int32_t FPageNumber = 1;
  bool FUseSecondTemplates = false;
  std::vector<TFmtCitationExtra> FExtras;
};

class TFmtRoadDocument : public IFmtPassDocument {
 public:
  TFmtRoadDocument();
  ~TFmtRoadDocument() override;
  TFmtRoadDocument(const TFmtRoadDocument&) = delete;
  TFmtRoadDocument& operator=(const TFmtRoadDocument&) = delete;

  // Reads the library, a "References" element of the items XML; replaces the one read before.
  // Only before citations are added.
  void LoadLibrary(TXmlNode ANode);
  // Appends the citations of a stored document ("Document" element; other roots read
  // nothing). A group whose references do not read raises the items XML's error; what was
  // read before stays.
  void LoadCitations(TXmlNode ANode);
  // Appends citations that cite every library reference once, in library order, K references
  // per citation (K below 1 counts as 1), APerPage citations to a page: each reference in a
  // group of its own, or with AHandleGroups (a style with group options) one group per
  // citation, as the add-ins form groups when references are inserted. The citation additions
  // that the library's items carry (prefix, suffix, cited pages) become the citations' own.
  void CiteLibrary(int32_t K, int32_t APerPage = 4, bool AHandleGroups = false);
  // Marks the groups that repeat an earlier group as its mirrors, as the add-ins do when a
  // group is added: in footnote mode only groups on the same page count. Marks set before are
  // cleared first.
  void MarkMirrorGroups(bool AFootnoteMode) { qz::MarkMirrorGroups(FGroups.View(), AFootnoteMode); }
  // No group is a mirror.
  void ClearMirrorGroups() { qz::ClearMirrorGroups(FGroups.View()); }

  TFmtReferences& Library() noexcept { return *FLibrary; }
  // The document's references, in the order of their first citation.
  TFmtReferences& Pool() noexcept override { return *FPool; }
  // Every group of the document; Index is the position.
  TFmtRefGroupStore& Groups() noexcept override { return FGroups; }
  int32_t CitationCount() const noexcept override {
    return static_cast<int32_t>(FCitations.size());
  }
  TFmtRoadCitation& Citations(int32_t Index) const override { return *FCitations.at(Index); }
  // The first citation that holds a reference of this UID; nullptr when none.
  TFmtRoadCitation* FindCitation(const TGUID& AUID) const override;

 private:
  TFmtRoadCitation& NewCitation();
  // The pooled reference for a cited one: the pool's, else a copy of the library's, else a copy
  // of ARef, entered in the pool.
  TFmtReference* PoolReference(TFmtReference* ARef);
  // A new group of the citation holding the reference (shared), appended to the document.
  void AddGroup(TFmtRoadCitation& ACitation, std::unique_ptr<TFmtRefGroup> AGroup);

  std::unique_ptr<TFmtReferences> FLibrary;
  HashMapGUID::TCustomHashMap<TFmtReference*> FLibraryIndex{16381};
  std::unique_ptr<TFmtReferences> FPool;
  HashMapGUID::TCustomHashMap<TFmtReference*> FPoolIndex{16381};
  HashMapGUID::TCustomHashMap<TFmtRoadCitation*> FFirstCitation{16381};
  TFmtRefGroupStore FGroups;
  std::vector<std::unique_ptr<TFmtRoadCitation>> FCitations;
};

}  // namespace qz::tools::fmtroad
