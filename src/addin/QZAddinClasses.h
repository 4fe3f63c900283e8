// What the add-in's document model rests on:
// - the two-phase formattable object: whatever formats part of a document (a citation, a
//   footnote, a bibliography, a report, one kind of formatting, the whole document) first
//   computes its output, then writes it; a failed first phase suppresses the second;
// - the reference pool of one kind of formatting of a document: one formatted reference per
//   reference UID, shared by every citation that cites it, with the number of its users;
// - the extra information of a citation: what belongs to one citation of a reference rather than
//   to the reference (cited pages, prefix, suffix, omitted author or year), kept on the citation
//   and written into the shared reference just before that citation is formatted or saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "addin/QZGUIDIndex.h"
#include "addin/QZOleAddinClasses.h"
#include "formatter/QZFmtFormatable.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/HashMapGUID.h"
#include "foundation/xml/QZXPublished.h"

namespace qz::addin {

// The two-phase run of every formattable object, shared with the web host.
using TFormatableQZAddinObject = TFmtFormatable;

// What the managers of one kind of formatting (references or comments) need of the format
// manager that owns them: its document, and the switch of the style's current format to its
// kind.
class IFormatManagerOwner {
 public:
  virtual ~IFormatManagerOwner() = default;
  virtual TQZOleDoc* OleDoc() const = 0;
  virtual void ActivateCorrespondingStyleLayerFormatType() = 0;
};

// A manager of one kind of formatting (citations, bibliography, report): formats with the
// style's current format set to its owner's kind.
class TManagedFormatableManager : public TFormatableQZAddinObject {
 public:
  explicit TManagedFormatableManager(IFormatManagerOwner& owner)
      : FOleDoc(owner.OleDoc()), FOwner(owner) {}

  // The owner's switch (when enabled), then the inherited work.
  void DoFormatEx() override;
  // The owner's switch (always), then the inherited work.
  void DoOutputEx() override;

  TQZOleDoc* OleDoc() const noexcept { return FOleDoc; }
  IFormatManagerOwner& Owner() const noexcept { return FOwner; }

 private:
  TQZOleDoc* FOleDoc;
  IFormatManagerOwner& FOwner;
};

// An element of a manager (a citation, a bibliography, a report): switches through its
// manager's owner as the manager does.
class TManagedFormatableElement : public TFormatableQZAddinObject {
 public:
  explicit TManagedFormatableElement(TManagedFormatableManager& owner) : FOwner(owner) {}

  void DoFormatEx() override;
  void DoOutputEx() override;

  TManagedFormatableManager& Owner() const noexcept { return FOwner; }

 private:
  TManagedFormatableManager& FOwner;
};

// The reference pool of one kind of formatting of a document. Each pooled reference is one
// formatted reference per UID, in the order of first appearance; its Index is its position
// in the pool, and its use count the number of users that took it from the pool (Add) and did
// not give it back (Delete). Pooled references are shared: a group or list that holds one keeps
// it alive after the pool lets it go, so no holder is left with a freed reference.
class TAddinReferences {
 public:
  static constexpr uint32_t kHashSize = 1021;

  TAddinReferences();
  ~TAddinReferences();
  TAddinReferences(const TAddinReferences&) = delete;
  TAddinReferences& operator=(const TAddinReferences&) = delete;

  int32_t Count() const noexcept { return FReferences.Count(); }
  const TFmtReferences& References() const noexcept { return FReferences; }
  // The pooled references themselves, for a formatting pass that prepares them.
  TFmtReferences& References() noexcept { return FReferences; }
  // The pooled references of the references given to the last Add, in that order (one entry
  // per reference given, so a UID given twice is there twice).
  const TFmtReferences& NewlyAddedRefs() const noexcept { return FNewlyAddedRefs; }
  // A position outside the pool raises EListError.
  TFmtReference* Items(int32_t index) const;
  int32_t UseCount(int32_t index) const;

  // For each reference given, in order: its UID's pooled reference, made now as a copy of it
  // when the UID is not pooled (the first copy of a UID wins: later ones, read from other
  // citations, leave the pooled reference as it is), is added to NewlyAddedRefs and gains a
  // user. Answers NewlyAddedRefs.
  const TFmtReferences& Add(const TReferences& references);
  // As Add, for formatted references read for this pool alone (a citation's stored data): a
  // reference whose UID is not pooled becomes the pooled reference itself, shared with the
  // caller's list rather than copied.
  const TFmtReferences& Adopt(const TFmtReferences& references);
  // For each reference given, from the last to the first: its UID's pooled reference loses a
  // user; the last user gone, it leaves the pool and the Index of every later one moves down.
  // References whose UID is not pooled are passed over.
  void Delete(const TReferences& references);
  // A reference of this UID is pooled.
  bool Contains(const TGUID& uid) const { return Find(uid) != nullptr; }
  // True and the pooled position when the reference's UID is pooled.
  bool FindItem(const TReference& reference, int32_t& position) const;
  // Takes the group out of the Groups of every pooled reference.
  void RemoveGroup(const TFmtRefGroup* group);
  // Empties the pool, its index and NewlyAddedRefs.
  void Clear();
  // Clear, handing over the pooled references that nothing else holds, in a list that owns
  // them, to be freed elsewhere; the others are let go here.
  std::unique_ptr<TFmtReferences> TakeAll();

 private:
  TFmtReference* Find(const TGUID& uid) const;

  TFmtReferences FReferences{true, false};
  std::vector<int32_t> FUseCounts;  // by position
  TFmtReferences FNewlyAddedRefs{true, false};
  // Starts with room for kHashSize references and grows with the pool.
  TGUIDIndex<TFmtReference> FHashes{kHashSize};
};

// The values of one citation of a reference.
class TCitationExtraInfo : public TCollectionItem {
  QZ_PUBLISHED(TCitationExtraInfo, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;

  // From another extra information copies all six values; any other source is the persistent
  // base's error.
  void Assign(const TPersistent& source) override;
  // Takes the reference's UID and its five citation values.
  void LoadFromItem(const TFmtReference& reference);
  // Writes the five values into the reference's citation values, only when it has this UID.
  void SaveToItem(TFmtReference& reference) const;

  bool OmitAuthor() const noexcept { return FOmitAuthor; }
  void SetOmitAuthor(bool value) noexcept { FOmitAuthor = value; }
  bool OmitYear() const noexcept { return FOmitYear; }
  void SetOmitYear(bool value) noexcept { FOmitYear = value; }
  const WideString& Pages() const noexcept { return FPages; }
  void SetPages(const WideString& value) { FPages = value; }
  const WideString& Prefix() const noexcept { return FPrefix; }
  void SetPrefix(const WideString& value) { FPrefix = value; }
  const WideString& Suffix() const noexcept { return FSuffix; }
  void SetSuffix(const WideString& value) { FSuffix = value; }
  const TGUID& UID() const noexcept { return FUID; }
  void SetUID(const TGUID& value) noexcept { FUID = value; }

 private:
  bool FOmitAuthor = false;
  bool FOmitYear = false;
  WideString FPages;
  WideString FPrefix;
  WideString FSuffix;
  TGUID FUID;
};

class TCitationExtraInfos : public TCollectionOf<TCitationExtraInfo> {
  QZ_PUBLISHED(TCitationExtraInfos, TCollectionOf<TCitationExtraInfo>);

 public:
  // A position outside the collection raises EListError.
  TCitationExtraInfo& GetItem(int index) const { return Items(index); }
  // Replaces the values at index by a copy of value.
  void SetItem(int index, const TCitationExtraInfo& value) { Items(index).Assign(value); }
};

}  // namespace qz::addin
