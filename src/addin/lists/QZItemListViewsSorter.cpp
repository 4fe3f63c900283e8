/*
 * Sorts an item list by up to four keys with a comparison picked from a table built at compile
 * time. Sort runs the steps in a fixed order: Prepare drops unusable keys and packs the rest to
 * the front, Extract reads the key values into FValues and settles column types, and only then can
 * the comparison be chosen. The merge sort moves pointers to the records, not the records
 * themselves. The new order then goes to the item list and, for a grouped sort, back into FValues.
 */
#include "addin/lists/QZItemListViewsSorter.h"

#include <array>
#include <utility>
#include <vector>

#include "addin/lists/QZLstHdrMgr.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZItemClasses.h"
#include "model/QZItemDetailStrings.h"
#include "model/QZMetaData.h"

namespace qz::addin {

namespace {

// ----- The family of comparisons -------------------------------------------------------------

// Key K of a member with N keys, whose text bits are Text and direction bits Desc (key 0 the
// most significant bit).
template <int N, unsigned Text, unsigned Desc, int K>
int32_t CompareKey(const TQZItemSortValues& A, const TQZItemSortValues& B) {
  // Key 0 owns the highest of the N bits, hence the shift by N - 1 - K: with N = 2 and Text =
  // 0b10, key 0 is text and key 1 an integer.
  constexpr bool text = ((Text >> (N - 1 - K)) & 1u) != 0;
  constexpr bool descending = ((Desc >> (N - 1 - K)) & 1u) != 0;
  // A descending key swaps the operands instead of negating the result, so equal values still give
  // 0 and the code below serves both directions.
  const TQZItemSortKeyValue& x = (descending ? B : A).Keys[K];
  const TQZItemSortKeyValue& y = (descending ? A : B).Keys[K];
  if constexpr (text) {
    const int r = WideCompareStr(x.Str, y.Str);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  } else {
    // Compared rather than subtracted: the difference between the lowest and highest int32_t would
    // overflow.
    return x.Int < y.Int ? -1 : (y.Int < x.Int ? 1 : 0);
  }
}

template <int N, unsigned Text, unsigned Desc, int... K>
int32_t CompareKeys(const TQZItemSortValues& A, const TQZItemSortValues& B,
                    std::integer_sequence<int, K...>) {
  int32_t result = 0;
  // The fold over || stops at the first key that differs, leaving its sign in result; later keys
  // are not compared. When no key differs, result stays 0 and the stable sort keeps the items'
  // order.
  static_cast<void>((((result = CompareKey<N, Text, Desc, K>(A, B)) != 0) || ...));
  return result;
}

template <int N, unsigned Bits>
int32_t Member(const TQZItemSortValues& A, const TQZItemSortValues& B) {
  // The upper N bits choose text, the lower N direction. For N = 2 and Bits = 9 (0b1001), Text is
  // 0b10 and Desc 0b01: text ascending, then integer descending.
  return CompareKeys<N, (Bits >> N), (Bits & ((1u << N) - 1u))>(
      A, B, std::make_integer_sequence<int, N>());
}

template <int N, size_t... Bits>
constexpr std::array<TSortComparison, sizeof...(Bits)> Members(std::index_sequence<Bits...>) {
  return {&Member<N, static_cast<unsigned>(Bits)>...};
}

template <size_t A, size_t B, size_t C, size_t D>
constexpr std::array<TSortComparison, A + B + C + D> Join(const std::array<TSortComparison, A>& a,
                                                          const std::array<TSortComparison, B>& b,
                                                          const std::array<TSortComparison, C>& c,
                                                          const std::array<TSortComparison, D>& d) {
  std::array<TSortComparison, A + B + C + D> all{};
  size_t i = 0;
  for (auto f : a) all[i++] = f;
  for (auto f : b) all[i++] = f;
  for (auto f : c) all[i++] = f;
  for (auto f : d) all[i++] = f;
  return all;
}

// The blocks must stay in order of key count, since their sizes 4, 16, 64 and 256 produce the
// bases 0, 4, 20 and 84 that SortComparisonIndex adds.
constexpr auto kComparisons =
    Join(Members<1>(std::make_index_sequence<4>()), Members<2>(std::make_index_sequence<16>()),
         Members<3>(std::make_index_sequence<64>()), Members<4>(std::make_index_sequence<256>()));
static_assert(kComparisons.size() == SortComparisonCount);

}  // namespace

TSortComparison SortComparison(int Index) {
  // This also stops the -1 that SortComparisonIndex returns for an unusable key count, before the
  // cast would turn it into a huge index.
  QZ_CHECK(Index >= 0 && Index < SortComparisonCount);
  return kComparisons[static_cast<size_t>(Index)];
}

// ----- The sorter ------------------------------------------------------------------------------

TQZItemListViewsSorter::TQZItemListViewsSorter(TQZListHeader* AListHeader)
    : FListHeader(AListHeader) {}

void TQZItemListViewsSorter::Prepare(const TQZItemSortParams& AParams) {
  FParams.Assign(AParams);
  const TQZListHeader* header = FListHeader != nullptr ? FListHeader : EmptyListHeader();
  for (int k = 1; k < SortKeyCount; ++k) {
    if (FParams.Fld[k].empty()) continue;
    // A key of unknown type survives only as a column title; Extract finds its real type through
    // that column.
    if (FParams.Typ[k] == ftImage ||
        (FParams.Typ[k] == ftUnknown && header->IndexOfMultiFieldTitle(FParams.Fld[k]) < 0)) {
      FParams.Fld[k].clear();
    }
  }
  int used = 0;
  for (int k = 0; k < SortKeyCount; ++k) {
    if (FParams.Fld[k].empty()) continue;
    // A key already in place must be skipped, or the clear below would wipe its name. Keys 1 and 3
    // in use move to 0 and 1, and FKeyCount becomes 2.
    if (used != k) {
      FParams.Fld[used] = FParams.Fld[k];
      FParams.Dsc[used] = FParams.Dsc[k];
      FParams.Typ[used] = FParams.Typ[k];
      FParams.Fld[k].clear();
    }
    ++used;
  }
  FKeyCount = used;
}

void TQZItemListViewsSorter::Extract(TCategorizedItems& AItems) {
  const int32_t count = AItems.Count();
  FValues.assign(static_cast<size_t>(count), TQZItemSortValues{});
  for (int32_t i = 0; i < count; ++i) FValues[i].Item = AItems.GetItems(i);

  TQZItemType itemType = AItems.ItemType();
  if (itemType == itUnknown && FListHeader != nullptr) itemType = FListHeader->ItemType();
  const TMetaFieldDefs& defs = *GetItemMetaDataManager()->GetFieldDefs(itemType);
  const TQZListHeader* header = FListHeader != nullptr ? FListHeader : EmptyListHeader();

  for (int k = 0; k < FKeyCount; ++k) {
    const WideString& name = FParams.Fld[k];
    const TQZListColumn* column = nullptr;
    if (FParams.Typ[k] == ftUnknown) {
      const int32_t index = header->IndexOfMultiFieldTitle(name);
      if (index >= 0) {
        column = header->GetColumns(index);
        const TMetaFieldDef* def = defs.GetFields(column->Field(WideString()));
        // The type comes from the column's default field and is written back to FParams, because
        // Sort chooses the one comparison for all items from it.
        FParams.Typ[k] = def->IsNull() ? ftUnknown : def->FieldType();
      }
    }
    const TFieldType type = FParams.Typ[k];
    for (TQZItemSortValues& record : FValues) {
      TCategorizedItem& item = *record.Item;
      // The field may differ from item to item: a column can map each template to a field of its
      // own.
      const WideString field = column != nullptr ? column->Field(item.MetaTemplateName()) : name;
      TQZItemSortKeyValue& value = record.Keys[k];
      switch (type) {
        case ftInteger:
        case ftFlags:
        case ftBoolean:
          value.Int = ScanInteger(item.GetValues(field).c_str());
          break;
        case ftDate:
        case ftDateTime:
          // The stored minute count, so that dates order to the minute.
          value.Int = ScanInteger(item.Details().Values(field).c_str());
          break;
        default:
          value.Str = item.GetValues(field);
          break;
      }
    }
  }
}

void TQZItemListViewsSorter::Sort(const TQZItemSortParams& AParams, TCategorizedItems& AItems,
                                  bool ReorderValues) {
  Prepare(AParams);
  // Leaves before Extract, so the list and the values of the previous sort stay as they were,
  // though FParams and FKeyCount are already new.
  if (FKeyCount == 0 || AItems.Count() == 0) return;
  Extract(AItems);

  // Must follow Extract, which may have replaced an unknown type.
  std::array<TSortKeyKind, SortKeyCount> kinds{};
  for (int k = 0; k < FKeyCount; ++k) {
    kinds[k] = {IsTextSortType(FParams.Typ[k]), FParams.Dsc[k]};
  }
  const TSortComparison compare =
      SortComparison(SortComparisonIndex(std::span(kinds.data(), FKeyCount)));

  const int32_t count = static_cast<int32_t>(FValues.size());
  FSorter.Clear();
  FSorter.SetCapacity(count);
  FSorter.SetCount(count);
  // The sorter holds addresses inside FValues, so FValues must not be resized until the sorted
  // order has been read.
  for (int32_t i = 0; i < count; ++i) FSorter.Put(i, &FValues[i]);
  FSorter.MergeSort([compare](void* a, void* b) {
    return compare(*static_cast<const TQZItemSortValues*>(a),
                   *static_cast<const TQZItemSortValues*>(b));
  });

  // The result is gathered in separate arrays first: the sorted pointers still lead into FValues,
  // and writing there now would overwrite records not yet read.
  std::vector<TCategorizedItem*> order(static_cast<size_t>(count));
  std::vector<TQZItemSortKeyValue> key0;
  if (ReorderValues) key0.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto* record = static_cast<TQZItemSortValues*>(FSorter.Get(i));
    order[i] = record->Item;
    if (ReorderValues) key0[i] = std::move(record->Keys[0]);
  }
  AItems.Reorder(order);
  if (ReorderValues) {
    for (int32_t i = 0; i < count; ++i) {
      FValues[i].Item = order[i];
      // The grouping value moves from key 0 to Keys[1], where the grouper looks for it.
      FValues[i].Keys[1] = std::move(key0[i]);
    }
  }
}

}  // namespace qz::addin
