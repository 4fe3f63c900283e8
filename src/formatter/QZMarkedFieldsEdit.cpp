// The editing operations of the marked-field classes: range relations, merging, and marking,
// unmarking, clearing, inserting and deleting. The model itself is in QZMarkedFields.cpp.
//
// Positions are computed in 64 bits and written back saturated to 32 bits: stored ranges may
// hold any 32-bit start and length, so their ends do not always fit.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "formatter/QZMarkedFields.h"
#include "foundation/text/QZWideStrUtils.h"

namespace qz {

namespace {

// The last position of the range A .. A + L - 1.
int64_t LastOf(int64_t AStart, int64_t ALength) { return AStart + ALength - 1; }

int32_t Saturate32(int64_t Value) {
  return static_cast<int32_t>(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Range relations
// ---------------------------------------------------------------------------------------------

bool TMarkedItem::IsEqual(int32_t AStart, int32_t ALength) const {
  return FStart == AStart && FLen == ALength;
}

bool TMarkedItem::IsContain(int32_t AStart, int32_t ALength) const {
  return FStart <= AStart && LastOf(AStart, ALength) <= EndPosition();
}

bool TMarkedItem::IsIncludedIn(int32_t AStart, int32_t ALength) const {
  return AStart <= FStart && EndPosition() <= LastOf(AStart, ALength);
}

bool TMarkedItem::IsCrossed(int32_t AStart, int32_t ALength) const {
  const int64_t last = LastOf(AStart, ALength);
  const int64_t end = EndPosition();
  return (FStart < AStart && end < last && end >= AStart) ||
         (AStart < FStart && last < end && last >= FStart);
}

bool TMarkedItem::IsSeperate(int32_t AStart, int32_t ALength) const {
  return EndPosition() < AStart || LastOf(AStart, ALength) < FStart;
}

void TMarkedItem::CheckOtherItem(const TMarkedItem* AItem) const {
  if (AItem == nullptr || AItem->Collection() != Collection() || !AItem->IsValid()) {
    throw EMarkedField(Translate(u"Item is not valid to operate"));
  }
}

bool TMarkedItem::IsIncludedIn(const TMarkedItem* AOuterItem) const {
  CheckOtherItem(AOuterItem);
  return FUBBCode == AOuterItem->FUBBCode && IsIncludedIn(AOuterItem->FStart, AOuterItem->FLen);
}

bool TMarkedItem::IsCrossed(const TMarkedItem* AOuterItem) const {
  CheckOtherItem(AOuterItem);
  return FUBBCode == AOuterItem->FUBBCode && IsCrossed(AOuterItem->FStart, AOuterItem->FLen);
}

bool TMarkedItem::IsSeperate(const TMarkedItem* AOuterItem) const {
  CheckOtherItem(AOuterItem);
  return FUBBCode != AOuterItem->FUBBCode || IsSeperate(AOuterItem->FStart, AOuterItem->FLen);
}

bool TMarkedItem::IsClosed(const TMarkedItem* AOuterItem) const {
  CheckOtherItem(AOuterItem);
  return EndPosition() + 1 == AOuterItem->FStart || AOuterItem->EndPosition() + 1 == FStart;
}

// ---------------------------------------------------------------------------------------------
// Merging and search
// ---------------------------------------------------------------------------------------------

bool TMarkedItems::IsValidItem(const TMarkedItem* AItem) const {
  return AItem != nullptr && AItem->Collection() == this && AItem->IsValid();
}

bool TMarkedItems::CanMerge(const TMarkedItem* AItem1, const TMarkedItem* AItem2) const {
  // A range merged with itself would be deleted under its caller.
  if (!IsValidItem(AItem1) || !IsValidItem(AItem2) || AItem1 == AItem2) return false;
  if (AItem1->UBBCode() != AItem2->UBBCode()) return false;
  return AItem1->IsCrossed(AItem2) || AItem1->IsClosed(AItem2) || AItem1->IsIncludedIn(AItem2) ||
         AItem2->IsIncludedIn(AItem1);
}

bool TMarkedItems::MergeItem(TMarkedItem* DestItem, TMarkedItem* BeMergedItem) {
  if (!CanMerge(DestItem, BeMergedItem)) return false;
  const int32_t first = std::min(DestItem->Start(), BeMergedItem->Start());
  const int64_t last = std::max(DestItem->EndPosition(), BeMergedItem->EndPosition());
  DestItem->SetStart(first);
  DestItem->SetLen(Saturate32(last - first + 1));
  Delete(BeMergedItem->Index());
  return true;
}

TMarkedItem* TMarkedItems::FindFirst(WideStringView Code, int64_t Pos) {
  FAtPosition = 0;
  return FindNext(Code, Pos);
}

TMarkedItem* TMarkedItems::FindNext(WideStringView Code, int64_t Pos) {
  for (int i = std::max(FAtPosition, 0); i < Count(); ++i) {
    TMarkedItem& item = Items(i);
    if (item.UBBCode() == Code && item.Start() <= Pos && Pos <= item.EndPosition() + 1) {
      FAtPosition = i + 1;
      return &item;
    }
  }
  FAtPosition = Count();
  return nullptr;
}

void TMarkedItems::MergeAll(TMarkedItem* Item) {
  for (int k = Count() - 1; k >= 0; --k) {
    TMarkedItem* other = &Items(k);
    if (other != Item && CanMerge(Item, other)) MergeItem(Item, other);
  }
}

void TMarkedItems::MergeAllItems() {
  for (int k = Count() - 1; k >= 0; --k) {
    // Ranges merged away by a later one leave the collection shorter.
    if (k >= Count()) continue;
    MergeAll(&Items(k));
  }
}

// ---------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------

bool TMarkedField::AdjustRange(int32_t AStart, int32_t& ALength) const {
  const auto n = static_cast<int64_t>(GetPlainText().size());
  if (AStart <= 0 || ALength <= 0 || AStart > n) return false;
  ALength = static_cast<int32_t>(std::min<int64_t>(ALength, n - AStart + 1));
  return true;
}

void TMarkedField::Changed() {
  if (OnChanged) OnChanged();
}

void TMarkedField::FieldValueChanged(const WideString& AValue) {
  if (OnFieldValueChanged) OnFieldValueChanged(FFieldName, AValue);
}

TMarkedItem* TMarkedField::Mark(const WideString& AUBBCode, int32_t AStart, int32_t ALength) {
  if (!AdjustRange(AStart, ALength)) return nullptr;
  TMarkedItem* found = FMarkedItems->FindFirst(AUBBCode, AStart);
  if (found != nullptr && found->EndPosition() >= LastOf(AStart, ALength)) return found;
  TMarkedItem& item = FMarkedItems->Add().SetValues(AUBBCode, AStart, ALength);
  FMarkedItems->MergeAll(&item);
  Changed();
  return &item;
}

void TMarkedField::UnMark(const WideString& AUBBCode, int32_t AStart, int32_t ALength) {
  AdjustRange(AStart, ALength);
  const int64_t last = LastOf(AStart, ALength);
  // The parts that stay marked, when they lie in the text.
  auto markPart = [this, &AUBBCode](int64_t first, int64_t end) {
    if (first < 1 || first > std::numeric_limits<int32_t>::max() || end < first) return;
    Mark(AUBBCode, static_cast<int32_t>(first), Saturate32(end - first + 1));
  };
  // An empty part unmarks nothing (splitting a range at it would only join it again). Marking
  // the parts that stay may merge them with ranges not yet visited, so the search for the next
  // range that overlaps starts again from the last range each time; every round leaves one
  // overlapping range fewer.
  while (ALength > 0) {
    TMarkedItem* hit = nullptr;
    for (int k = FMarkedItems->Count() - 1; k >= 0 && hit == nullptr; --k) {
      TMarkedItem& item = FMarkedItems->Items(k);
      if (item.UBBCode() == AUBBCode && !item.IsSeperate(AStart, ALength)) hit = &item;
    }
    if (hit == nullptr) break;
    const int64_t first = hit->Start();
    const int64_t end = hit->EndPosition();
    const bool within = hit->IsIncludedIn(AStart, ALength);
    FMarkedItems->Delete(hit->Index());
    if (within) continue;
    if (first < AStart) markPart(first, int64_t{AStart} - 1);
    if (end > last) markPart(last + 1, end);
  }
  Changed();
}

bool TMarkedField::IsMarked(WideStringView AUBBCode, int32_t AStart, int32_t ALength) const {
  for (int i = 0; i < FMarkedItems->Count(); ++i) {
    const TMarkedItem& item = FMarkedItems->Items(i);
    if (item.UBBCode() == AUBBCode && item.InItem(AStart)) return true;
  }
  return false;
}

bool TMarkedField::HasStyle(WideStringView AUBBCode, int32_t APos) const {
  for (int i = 0; i < FMarkedItems->Count(); ++i) {
    const TMarkedItem& item = FMarkedItems->Items(i);
    if (item.InItem(APos) && WideSameText(item.UBBCode(), AUBBCode)) return true;
  }
  return false;
}

void TMarkedField::ClearFormat(int32_t AStart, int32_t ALen) {
  // An empty or reversed part would split ranges into overlapping pieces of one code.
  if (ALen <= 0) return;
  const int64_t last = LastOf(AStart, ALen);
  // Pieces are added at the end, beyond the ranges still to visit.
  for (int k = FMarkedItems->Count() - 1; k >= 0; --k) {
    TMarkedItem& item = FMarkedItems->Items(k);
    const int64_t first = item.Start();
    const int64_t end = item.EndPosition();
    if (item.IsIncludedIn(AStart, ALen)) {
      FMarkedItems->Delete(k);
    } else if (item.IsCrossed(AStart, ALen)) {
      if (AStart < first) {
        item.SetStart(Saturate32(last + 1));
        item.SetLen(Saturate32(end - last));
      } else {
        item.SetLen(Saturate32(AStart - first));
      }
    } else if (item.IsContain(AStart, ALen)) {
      const WideString code = item.UBBCode();
      FMarkedItems->Delete(k);
      if (first < AStart) {
        FMarkedItems->Add().SetValues(code, static_cast<int32_t>(first),
                                      Saturate32(AStart - first));
      }
      if (end > last) {
        FMarkedItems->Add().SetValues(code, Saturate32(last + 1), Saturate32(end - last));
      }
    }
  }
  Changed();
}

void TMarkedField::ClearFormat() { FMarkedItems->Clear(); }

void TMarkedField::InsertText(const WideString& AInsText, int32_t AInsStart) {
  const WideString text = GetPlainText();
  // Before the first character is at the start, beyond the end is at the end.
  const int64_t at = std::clamp<int64_t>(AInsStart, 1, static_cast<int64_t>(text.size()) + 1);
  const auto inserted = static_cast<int64_t>(AInsText.size());
  for (int k = FMarkedItems->Count() - 1; k >= 0; --k) {
    TMarkedItem& item = FMarkedItems->Items(k);
    if (item.Start() >= at) {
      item.SetStart(Saturate32(item.Start() + inserted));
    } else if (item.EndPosition() + 1 >= at) {
      // Text typed inside a range or right after it takes the range's code, all of it.
      item.SetLen(Saturate32(item.Len() + inserted));
    }
  }
  Changed();
  if (OnFieldValueChanged) {
    const auto split = static_cast<size_t>(at - 1);
    FieldValueChanged(text.substr(0, split) + AInsText + text.substr(split));
  }
}

void TMarkedField::DeleteText(int32_t AStart, int32_t ALength) {
  // Ranges moved for a deletion that does not take place would no longer fit their text.
  if (!AdjustRange(AStart, ALength)) return;
  const int64_t last = LastOf(AStart, ALength);
  for (int k = FMarkedItems->Count() - 1; k >= 0; --k) {
    TMarkedItem& item = FMarkedItems->Items(k);
    const int64_t first = item.Start();
    const int64_t end = item.EndPosition();
    if (item.IsIncludedIn(AStart, ALength)) {
      FMarkedItems->Delete(k);
    } else if (first > last) {
      item.SetStart(Saturate32(first - ALength));
    } else if (end < AStart) {
      // before the deleted part
    } else if (first >= AStart) {
      item.SetStart(AStart);
      item.SetLen(Saturate32(end - last));
    } else if (end > last) {
      item.SetLen(Saturate32(int64_t{item.Len()} - ALength));
    } else {
      item.SetLen(Saturate32(AStart - first));
    }
  }
  Changed();
  if (OnFieldValueChanged) {
    const WideString text = GetPlainText();
    FieldValueChanged(text.substr(0, static_cast<size_t>(AStart - 1)) +
                      text.substr(static_cast<size_t>(last)));
  }
  FMarkedItems->MergeAllItems();
}

}  // namespace qz
