// Orders the items of a reference list view by up to four keys. Every key value of every item is
// taken out once, the value records are sorted with a stable merge sort and one comparison chosen
// before the sort, and the item list's order is rewritten in place. After a grouped sort the
// grouper reads the grouping values, in the new order, from Values (Item, Keys[1]).
//
// The comparisons form a family of 340 members: one per key count n (1 to 4), per choice of text
// or integer for each key and of direction for each key. SortComparisonIndex picks the member:
// base(n) + the 2n-bit number whose bits, most significant first, are t0..t(n-1) then
// d0..d(n-1) (tk set for a text key, dk for a descending one); base is 0, 4, 20, 84.
#pragma once

#include <cstdint>
#include <span>

#include "addin/lists/QZSortParams.h"
#include "foundation/config/QZConsts.h"
#include "foundation/text/kdFixedRecSort.h"

namespace qz {
class TCategorizedItems;
}

namespace qz::addin {

class TQZListHeader;

struct TSortKeyKind {
  bool Text = false;
  bool Descending = false;
};

inline constexpr int SortComparisonCount = 340;

// Text keys are those of string, name, category and multi-value fields; every other type sorts
// as an integer.
constexpr bool IsTextSortType(TFieldType Type) noexcept {
  return Type == ftString || Type == ftName || Type == ftCate || Type == ftMultiple;
}

// The member of the family for these keys (1 to 4 of them); -1 for no key or more than four.
constexpr int SortComparisonIndex(std::span<const TSortKeyKind> Keys) noexcept {
  constexpr int base[] = {0, 0, 4, 20, 84};
  const int n = static_cast<int>(Keys.size());
  if (n < 1 || n > SortKeyCount) return -1;
  int bits = 0;
  for (const TSortKeyKind& key : Keys) bits = (bits << 1) | (key.Text ? 1 : 0);
  for (const TSortKeyKind& key : Keys) bits = (bits << 1) | (key.Descending ? 1 : 0);
  return base[n] + bits;
}

// A member: negative when A goes before B, 0 when they are equal on every key.
using TSortComparison = int32_t (*)(const TQZItemSortValues& A, const TQZItemSortValues& B);
// The member at an index 0..339.
TSortComparison SortComparison(int Index);

class TQZItemListViewsSorter {
 public:
  explicit TQZItemListViewsSorter(TQZListHeader* AListHeader = nullptr);

  // Sorts AItems in place by AParams. With ReorderValues, Values[i] afterwards holds the i-th
  // item of the new order with its key-0 values in Keys[1] (all else in Values is stale).
  void Sort(const TQZItemSortParams& AParams, TCategorizedItems& AItems, bool ReorderValues);

  TQZListHeader* ListHeader() const noexcept { return FListHeader; }
  void SetListHeader(TQZListHeader* Value) noexcept { FListHeader = Value; }
  // The parameters of the last sort, keys packed and types resolved.
  const TQZItemSortParams& Params() const noexcept { return FParams; }
  const TQZItemSortValuesArray& Values() const noexcept { return FValues; }
  int KeyCount() const noexcept { return FKeyCount; }

 private:
  void Prepare(const TQZItemSortParams& AParams);
  void Extract(TCategorizedItems& AItems);

  TQZListHeader* FListHeader;
  TQZItemSortParams FParams;
  TQZItemSortValuesArray FValues;
  int FKeyCount = 0;
  TM3Array FSorter;
};

}  // namespace qz::addin
