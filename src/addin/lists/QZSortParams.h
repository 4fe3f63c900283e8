// How a reference list view orders its rows: up to four sort keys, and the values the sorter
// takes out of each item for them. Key 0 is the grouping key, filled by the list view before a
// grouped sort and never written; keys 1 to 3 are the user's.
//
// The text form ("SortParams" of a list-header file) holds keys 1 to 3, each as its direction
// ("+" or "-"), its name and ";": "-star;+title;+;". Files written by other programs hold it in
// exactly this grammar.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZConsts.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {
class TCategorizedItem;
class TMetaFieldDefs;
}  // namespace qz

namespace qz::addin {

inline constexpr int SortKeyCount = 4;

// Fld[k], Dsc[k] and Typ[k] are the name, direction and field type of key k (Fld0..Fld3 and so
// on). An empty name means the key is not used; a name that is no defined field (a multi-field
// column's title) has the type ftUnknown.
class TQZItemSortParams : public TPersistent {
  QZ_PUBLISHED(TQZItemSortParams, TPersistent);

 public:
  TQZItemSortParams() = default;

  // All four keys, from another sort-parameter object.
  void Assign(const TPersistent& Source) override;
  // Empties the names of keys 1 to 3, and of key 0 when asked; directions and types stay.
  void Clear(bool ClearFld0);

  // The text form of keys 1 to 3.
  void SaveToString(WideString& Text) const;
  WideString SaveToString() const;
  // Reads the text form into keys 1 to 3, typing each name by FieldDefs (those of the list's
  // item type). Only the names are emptied first; key 0 is left alone.
  void LoadFromString(WideStringView Text, const TMetaFieldDefs& FieldDefs);

  std::array<WideString, SortKeyCount> Fld{};
  std::array<bool, SortKeyCount> Dsc{};
  std::array<TFieldType, SortKeyCount> Typ{ftUnknown, ftUnknown, ftUnknown, ftUnknown};
};

// One key's values of one item: which of the two is filled depends on the key's field type.
struct TQZItemSortKeyValue {
  WideString Str;
  int32_t Int = 0;
};

// The values the sorter takes out of one item, in the order Item, Str0, Int0, Str1, Int1, ...
// (Keys[k].Str is Strk, Keys[k].Int is Intk). The item is not owned.
struct TQZItemSortValues {
  TCategorizedItem* Item = nullptr;
  std::array<TQZItemSortKeyValue, SortKeyCount> Keys{};
};

using TQZItemSortValuesArray = std::vector<TQZItemSortValues>;

}  // namespace qz::addin
