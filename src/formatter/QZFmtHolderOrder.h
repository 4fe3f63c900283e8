// The groups that hold one reference (its back links, TFmtReference::Groups) in the orders in
// which the search for a group's earlier twins reads them (MarkMirrorGroup): by Index, and by
// page and then Index. A work cited thousands of times has thousands of holders, and every
// inserted group and every formatting pass asks for the first of them: an order kept as the
// groups change answers that without reading them all.
//
// Each holder stands at the place (page, Index) it had when it took the reference or last moved;
// a group tells its references when its Index or page changes (TFmtRefGroup::SetIndex,
// SetPageNumber). Holders of equal place stand in the order in which they took the reference,
// the later first.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

#include "formatter/QZFmtReferences.h"

namespace qz {

class TFmtHolderOrder {
 public:
  struct TPlace {
    int32_t Page = 0;
    int32_t Index = 0;
    // The order of taking the reference.
    uint64_t Taken = 0;
    TFmtRefGroup* Group = nullptr;
  };

 private:
  struct TByIndex {
    bool operator()(const TPlace& A, const TPlace& B) const noexcept {
      if (A.Index != B.Index) return A.Index < B.Index;
      return A.Taken > B.Taken;
    }
  };
  struct TByPage {
    bool operator()(const TPlace& A, const TPlace& B) const noexcept {
      if (A.Page != B.Page) return A.Page < B.Page;
      if (A.Index != B.Index) return A.Index < B.Index;
      return A.Taken > B.Taken;
    }
  };

 public:
  using TIndexOrder = std::set<TPlace, TByIndex>;
  using TPageOrder = std::set<TPlace, TByPage>;

  // The holders of the list, in its order of taking.
  explicit TFmtHolderOrder(const TFmtRefGroupList& Groups);

  size_t Count() const noexcept { return FPlaces.size(); }
  bool Holds(const TFmtRefGroup* Group) const { return FPlaces.contains(Group); }
  // When the group took the reference, against the other holders; Holds must be true.
  uint64_t Taken(const TFmtRefGroup* Group) const { return FPlaces.at(Group).Taken; }
  // A new holder, the last to take the reference; a holder already held is passed over.
  void Add(TFmtRefGroup* Group);
  void Remove(const TFmtRefGroup* Group) noexcept;
  // The group's Index or page changed; a group not held is passed over. Allocates nothing.
  void Move(const TFmtRefGroup* Group) noexcept;

  const TIndexOrder& ByIndex() const noexcept { return FByIndex; }
  // The holders on one page, by Index.
  std::pair<TPageOrder::const_iterator, TPageOrder::const_iterator> OnPage(int32_t Page) const;

 private:
  std::unordered_map<const TFmtRefGroup*, TPlace> FPlaces;
  TIndexOrder FByIndex;
  TPageOrder FByPage;
  uint64_t FTaken = 0;
};

}  // namespace qz
