// How a reference list view groups its rows, and the groups the grouper makes.
//
// The text form ("GroupParams" of a list-header file): the type character ("S" or "I"), the
// field and ";"; for integer grouping then the ordering flag ("1" when the range numbers do not
// follow the ranges, else "0") and ";", and each range as "N,L,H;": "Istar;0;1,0,2;2,3,5;".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZConsts.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {
class TCategorizedItem;
}

namespace qz::addin {

enum TQZListGroupType : uint8_t { lgtString, lgtInteger };

// Values L..H (both inclusive) go to the group numbered N.
struct TQZListGroupRangeInt {
  int32_t N = 0;
  int32_t L = 0;
  int32_t H = 0;
  friend bool operator==(const TQZListGroupRangeInt&, const TQZListGroupRangeInt&) = default;
};
using TQZListGroupRangesInt = std::vector<TQZListGroupRangeInt>;

// What a piece of a range that is no integer stands for.
inline constexpr int32_t GroupRangeDefaultN = 1;
inline constexpr int32_t GroupRangeDefaultL = -2147483647;
inline constexpr int32_t GroupRangeDefaultH = 2147483647;

class TQZListGroupParams : public TPersistent {
  QZ_PUBLISHED(TQZListGroupParams, TPersistent);

 public:
  TQZListGroupParams() = default;

  // Field, FieldType and GroupType; from an integer grouping also the ranges and their flags.
  // Another class raises the cannot-assign error.
  void Assign(const TPersistent& Source) override;

  void SaveToString(WideString& Text) const;
  WideString SaveToString() const;
  // Reads the text form into this object without resetting it first: ranges read are appended,
  // and Field stays when the text has no field part.
  void LoadFromString(WideStringView Text);

  const WideString& Field() const noexcept { return FField; }
  void SetField(const WideString& Value) { FField = Value; }
  // Not part of the text form.
  TFieldType FieldType() const noexcept { return FFieldType; }
  void SetFieldType(TFieldType Value) noexcept { FFieldType = Value; }
  TQZListGroupType GroupType() const noexcept { return FGroupType; }
  void SetGroupType(TQZListGroupType Value) noexcept { FGroupType = Value; }
  // True while at least one range is held.
  bool IntRanged() const noexcept { return FIntRanged; }
  bool IntRangedBadOrder() const noexcept { return FIntRangedBadOrder; }
  void SetIntRangedBadOrder(bool Value) noexcept { FIntRangedBadOrder = Value; }
  const TQZListGroupRangesInt& IntRanges() const noexcept { return FIntRanges; }
  TQZListGroupRangesInt& IntRanges() noexcept { return FIntRanges; }
  int32_t IntRangesLength() const noexcept { return static_cast<int32_t>(FIntRanges.size()); }
  // Resizes the ranges (new ones are zero) and sets IntRanged to (Value > 0).
  void SetIntRangesLength(int32_t Value);

 private:
  WideString FField;
  TFieldType FFieldType = ftUnknown;
  TQZListGroupType FGroupType = lgtString;
  bool FIntRanged = false;
  bool FIntRangedBadOrder = false;
  TQZListGroupRangesInt FIntRanges;
};

// The items of one group, in list order; the items are not owned.
using TQZGroupItems = std::vector<TCategorizedItem*>;

// The groups of one grouping, in order. Titles may repeat and are not sorted.
class TQZGroupResults {
 public:
  // Appends a group with a new empty item list and answers that list.
  TQZGroupItems& AddGroup(const WideString& Title);
  void Clear() noexcept { FGroups.clear(); }
  // Nothing for an index out of range.
  void DeleteGroup(int32_t Index);
  // Moves a group, title and items together; nothing unless both indexes are valid.
  void MoveGroup(int32_t OldIndex, int32_t NewIndex);

  int32_t GroupCount() const noexcept { return static_cast<int32_t>(FGroups.size()); }
  // An index out of range raises EListError.
  TQZGroupItems& GetGroups(int32_t Index) const;
  const WideString& GetGroupTitles(int32_t Index) const;

 private:
  struct TGroup {
    WideString Title;
    std::unique_ptr<TQZGroupItems> Items;
  };
  const TGroup& At(int32_t Index) const;

  std::vector<TGroup> FGroups;
};

}  // namespace qz::addin
