// The pool of the references one format system's citations cite: one shared object per
// reference UID, each counting its holders (every Add that hands it out adds one) and knowing
// its position in the pool (Index).
#pragma once

#include <unordered_map>

#include "formatter/QZFmtRefGroups.h"

namespace qzw::wa::addin {

using ::qz::TFmtRefGroup;
using ::qz::TFmtReference;
using ::qz::TFmtReferences;
using ::qz::WideString;

struct TGUIDHash {
  size_t operator()(const ::qz::TGUID& g) const noexcept;
};

class TAddinReferences {
 public:
  TAddinReferences();
  ~TAddinReferences();
  TAddinReferences(const TAddinReferences&) = delete;
  TAddinReferences& operator=(const TAddinReferences&) = delete;

  // For each item in order: the pooled reference of its UID, or a new copy appended (Index its
  // position, not anonymously output yet, anonymous when its author text is blank); either
  // way one more holder. Answers the list of those pooled references (NewlyAddedRefs).
  TFmtReferences& Add(const ::qz::TReferences& items);
  // As Add, for references read for this pool alone (a citation's stored data): a reference whose
  // UID is not pooled becomes the pooled reference itself, shared with the caller's list rather
  // than copied.
  TFmtReferences& Adopt(const TFmtReferences& items);
  // A reference of this UID is pooled.
  bool Contains(const ::qz::TGUID& uid) const { return Find(uid) != nullptr; }
  // For each item, from the last, that the pool holds: one holder less; the last holder takes
  // it out of the pool, and every later reference moves one position down.
  void Delete(const TFmtReferences& items);
  // True with its position when the pool holds a reference of the item's UID.
  bool FindItem(const TFmtReference& item, int32_t& index) const;
  TFmtReference* Find(const ::qz::TGUID& uid) const;
  void Clear();
  // The group leaves the group list of every pooled reference.
  void RemoveGroupFromRefs(const TFmtRefGroup* group);
  // How many holders the pooled reference has; 0 when the pool does not hold it.
  int32_t Holders(const TFmtReference* ref) const;

  int32_t Count() const noexcept { return FReferences.Count(); }
  TFmtReference* Items(int32_t index) const { return FReferences.Items(index); }
  TFmtReferences& References() noexcept { return FReferences; }
  TFmtReferences& NewlyAddedRefs() noexcept { return FNewlyAddedRefs; }

 private:
  std::unordered_map<::qz::TGUID, TFmtReference*, TGUIDHash> FHashes;
  // The item given becomes the pooled reference of its UID (Index, not output, anonymous).
  void Pool(TFmtReference* item);

  std::unordered_map<const TFmtReference*, int32_t> FHolders;
  TFmtReferences FReferences{true, false};
  TFmtReferences FNewlyAddedRefs{false, false};
};

}  // namespace qzw::wa::addin
