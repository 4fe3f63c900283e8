/*
 * Keeps an ordered ID list and a hash of its IDs side by side. Add, Clear and Assign update both,
 * while SetCount and SetIDs touch the list alone, so Rehash has to follow them before HasID
 * answers for the changed IDs.
 */
#include "addin/lists/QZItemListSel.h"

#include "base/QZXClasses.h"

namespace qz::addin {

QZ_PUBLISH(TQZItemListSelections);

void TQZItemListSelections::Clear() {
  FList.clear();
  FHash.Clear();
  FFocusedID = -1;
  FFocusedIndex = -1;
}

bool TQZItemListSelections::HasID(int32_t AID) const { return FHash.Exists(AID); }

bool TQZItemListSelections::IsEmpty() const noexcept {
  // A focus saved without selected IDs still counts as content, so it can be restored.
  return FList.empty() && FFocusedID == -1 && FFocusedIndex == -1;
}

void TQZItemListSelections::Rehash() {
  FHash.Clear();
  for (int32_t id : FList) FHash.Add(id, true);
}

void TQZItemListSelections::Add(int32_t AID) {
  FList.push_back(AID);
  FHash.Add(AID, true);
}

void TQZItemListSelections::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZItemListSelections*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  if (source == this) return;
  FList = source->FList;
  FFocusedID = source->FFocusedID;
  FFocusedIndex = source->FFocusedIndex;
  Rehash();
}

void TQZItemListSelections::SetCount(int32_t Value) {
  // A negative count empties the list; growing it appends zeros as IDs.
  FList.resize(static_cast<size_t>(Value < 0 ? 0 : Value));
}

int32_t TQZItemListSelections::IDs(int32_t Index) const {
  CheckListIndex(Index, Count());
  return FList[Index];
}

void TQZItemListSelections::SetIDs(int32_t Index, int32_t Value) {
  CheckListIndex(Index, Count());
  FList[Index] = Value;
}

}  // namespace qz::addin
