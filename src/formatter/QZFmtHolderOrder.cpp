/*
 * Files each holder three times: in a map from group to place, and in two sets sorted by that
 * place. The map's copy is the key for finding the group in both sets, so the three must change
 * together.
 */
#include "formatter/QZFmtHolderOrder.h"

#include <limits>

#include "formatter/QZFmtRefGroups.h"

namespace qz {

TFmtHolderOrder::TFmtHolderOrder(const TFmtRefGroupList& Groups) {
  FPlaces.reserve(Groups.size());
  for (TFmtRefGroup* group : Groups) Add(group);
}

void TFmtHolderOrder::Add(TFmtRefGroup* Group) {
  const TPlace place{Group->PageNumber(), Group->Index(), FTaken, Group};
  if (!FPlaces.emplace(Group, place).second) return;
  ++FTaken;
  try {
    FByIndex.insert(place);
    FByPage.insert(place);
  } catch (...) {
    // If the first insert threw, this erase finds nothing. FTaken stays raised, which leaves a gap
    // but no duplicate.
    FByIndex.erase(place);
    FPlaces.erase(Group);
    throw;
  }
}

void TFmtHolderOrder::Remove(const TFmtRefGroup* Group) noexcept {
  const auto it = FPlaces.find(Group);
  if (it == FPlaces.end()) return;
  FByIndex.erase(it->second);
  FByPage.erase(it->second);
  FPlaces.erase(it);
}

void TFmtHolderOrder::Move(const TFmtRefGroup* Group) noexcept {
  const auto it = FPlaces.find(Group);
  if (it == FPlaces.end()) return;
  TPlace& place = it->second;
  if (place.Page == Group->PageNumber() && place.Index == Group->Index()) return;
  // The nodes move to their new places as they are: nothing is allocated.
  auto byIndex = FByIndex.extract(place);
  auto byPage = FByPage.extract(place);
  // Changed only after both extracts, which need the old place to find the nodes.
  place.Page = Group->PageNumber();
  place.Index = Group->Index();
  byIndex.value() = place;
  byPage.value() = place;
  FByIndex.insert(std::move(byIndex));
  FByPage.insert(std::move(byPage));
}

std::pair<TFmtHolderOrder::TPageOrder::const_iterator, TFmtHolderOrder::TPageOrder::const_iterator>
TFmtHolderOrder::OnPage(int32_t Page) const {
  auto start = [this](int32_t P) {
    // A higher Taken sorts first, so this key is the lowest on page P. The page after the highest
    // would overflow, hence end().
    return FByPage.lower_bound(TPlace{P, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<uint64_t>::max(), nullptr});
  };
  return {start(Page),
          Page == std::numeric_limits<int32_t>::max() ? FByPage.end() : start(Page + 1)};
}

}  // namespace qz
