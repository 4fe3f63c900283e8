#include "addin/lists/QZItemListViewsGrouper.h"

#include <map>
#include <vector>

namespace qz::addin {

namespace {

// The walk over the ranges shared by both range procedures: the cursor only moves forward,
// since the values come sorted ascending.
class TRangeCursor {
 public:
  explicit TRangeCursor(const TQZListGroupRangesInt& ARanges) : FRanges(ARanges) {}

  // The index of the range that holds V, or -1 when V lies below the cursor's range, in a gap
  // or beyond the last range. Moves the cursor forward over the ranges that lie below V.
  int32_t Find(int32_t V) {
    while (FIndex < FRanges.size() && V > FRanges[FIndex].H) ++FIndex;
    if (FIndex >= FRanges.size() || V < FRanges[FIndex].L) return -1;
    return static_cast<int32_t>(FIndex);
  }

 private:
  const TQZListGroupRangesInt& FRanges;
  size_t FIndex = 0;
};

// "<No Group>" goes last when it holds items, else away; it stands first while grouping.
void SettleNoGroup(TQZGroupResults& Results) {
  if (Results.GetGroups(0).empty()) {
    Results.DeleteGroup(0);
  } else {
    Results.MoveGroup(0, Results.GroupCount() - 1);
  }
}

}  // namespace

TQZGroupResults& TQZItemListViewsGrouper::GroupBy(const TQZListGroupParams& AParams,
                                                  const TQZItemSortValuesArray& AValues,
                                                  TFieldType AFieldType) {
  FResults.Clear();
  switch (AFieldType) {
    case ftString:
    case ftName:
    case ftCate:
    case ftMultiple:
      GroupByText(AValues);
      break;
    case ftInteger:
      if (!AParams.IntRanged()) {
        GroupByValue(AValues);
      } else if (!AParams.IntRangedBadOrder()) {
        GroupByRanges(AParams, AValues);
      } else {
        GroupByRangesUnordered(AParams, AValues);
      }
      break;
    default:
      break;
  }
  return FResults;
}

void TQZItemListViewsGrouper::GroupByText(const TQZItemSortValuesArray& AValues) {
  TQZGroupItems* group = nullptr;
  const WideString* previous = nullptr;
  for (const TQZItemSortValues& record : AValues) {
    const WideString& value = record.Keys[1].Str;
    if (group == nullptr || value != *previous) {
      group = &FResults.AddGroup(value);
      previous = &value;
    }
    group->push_back(record.Item);
  }
}

void TQZItemListViewsGrouper::GroupByValue(const TQZItemSortValuesArray& AValues) {
  TQZGroupItems* group = nullptr;
  int32_t previous = 0;
  for (const TQZItemSortValues& record : AValues) {
    const int32_t value = record.Keys[1].Int;
    if (group == nullptr || value != previous) {
      group = &FResults.AddGroup(IntToStr(value));
      previous = value;
    }
    group->push_back(record.Item);
  }
}

void TQZItemListViewsGrouper::GroupByRanges(const TQZListGroupParams& AParams,
                                            const TQZItemSortValuesArray& AValues) {
  const TQZListGroupRangesInt& ranges = AParams.IntRanges();
  TQZGroupItems& noGroup = FResults.AddGroup(WideString(NoGroupTitle));
  TRangeCursor cursor(ranges);
  int32_t openRange = -1;  // the range whose group was appended last
  TQZGroupItems* group = nullptr;
  for (const TQZItemSortValues& record : AValues) {
    const int32_t range = cursor.Find(record.Keys[1].Int);
    if (range < 0) {
      noGroup.push_back(record.Item);
      continue;
    }
    if (range != openRange) {
      group = &FResults.AddGroup(IntToStr(ranges[range].N));
      openRange = range;
    }
    group->push_back(record.Item);
  }
  SettleNoGroup(FResults);
}

void TQZItemListViewsGrouper::GroupByRangesUnordered(const TQZListGroupParams& AParams,
                                                     const TQZItemSortValuesArray& AValues) {
  const TQZListGroupRangesInt& ranges = AParams.IntRanges();
  const int32_t count = AParams.IntRangesLength();
  TQZGroupItems& noGroup = FResults.AddGroup(WideString(NoGroupTitle));
  // Every number from 1 to the number of ranges that a range carries has a group, even an
  // empty one. A number outside that span (a file may hold one) has none: its values go to
  // "<No Group>".
  std::map<int32_t, TQZGroupItems*> groups;
  for (const TQZListGroupRangeInt& range : ranges) {
    if (range.N >= 1 && range.N <= count) groups.emplace(range.N, nullptr);
  }
  for (auto& [number, items] : groups) items = &FResults.AddGroup(IntToStr(number));

  TRangeCursor cursor(ranges);
  for (const TQZItemSortValues& record : AValues) {
    const int32_t range = cursor.Find(record.Keys[1].Int);
    const auto found = range < 0 ? groups.end() : groups.find(ranges[range].N);
    (found == groups.end() ? noGroup : *found->second).push_back(record.Item);
  }
  SettleNoGroup(FResults);
}

}  // namespace qz::addin
