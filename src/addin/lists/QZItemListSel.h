// The selection of a list view kept across rebuilds: the selected item IDs in order, a hash
// lookup of them, and the focused item's ID and position.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/HashMapInt.h"
#include "foundation/xml/QZXPublished.h"

namespace qz::addin {

class TQZItemListSelections : public TPersistent {
  QZ_PUBLISHED(TQZItemListSelections, TPersistent);

 public:
  static constexpr uint32_t HashSize = 4093;

  // No IDs, focus 0 and 0: not empty.
  TQZItemListSelections() = default;

  // No IDs, focus -1 and -1.
  void Clear();
  // Whether the ID is saved (through the lookup).
  bool HasID(int32_t AID) const;
  // No IDs and both focus values -1.
  bool IsEmpty() const noexcept;
  // Builds the lookup from the ID list.
  void Rehash();
  // Appends an ID to the list and the lookup.
  void Add(int32_t AID);
  // The IDs and both focus values of another selection; the lookup is rebuilt with them, so
  // HasID answers for the new IDs at once.
  void Assign(const TPersistent& Source) override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  // Resizing keeps the lookup as it was; Rehash brings it up to date.
  void SetCount(int32_t Value);
  int32_t FocusedID() const noexcept { return FFocusedID; }
  void SetFocusedID(int32_t Value) noexcept { FFocusedID = Value; }
  int32_t FocusedIndex() const noexcept { return FFocusedIndex; }
  void SetFocusedIndex(int32_t Value) noexcept { FFocusedIndex = Value; }
  // An index out of range raises EListError.
  int32_t IDs(int32_t Index) const;
  void SetIDs(int32_t Index, int32_t Value);

 private:
  int32_t FFocusedID = 0;
  int32_t FFocusedIndex = 0;
  HashMapInt::TCustomHashMap<bool> FHash{HashSize};
  std::vector<int32_t> FList;
};

}  // namespace qz::addin
