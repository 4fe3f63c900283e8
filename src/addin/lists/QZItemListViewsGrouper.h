// Cuts the rows of a grouped sort into titled groups. It walks the sorter's values once (the
// item and its grouping value in Keys[1], in the sorted order) and never compares by locale or
// sorts: text values open a group at every change of their characters, integer values at every
// change of value or, with numbered ranges, by the range they fall in.
#pragma once

#include "addin/lists/QZGrpParams.h"
#include "addin/lists/QZSortParams.h"

namespace qz::addin {

// The group of values outside every range.
inline constexpr WideStringView NoGroupTitle = u"<No Group>";

class TQZItemListViewsGrouper {
 public:
  // Groups AValues by the grouping key's resolved type: text types by text, ftInteger by value
  // or by ranges, anything else into no groups at all. The result lives until the next call.
  TQZGroupResults& GroupBy(const TQZListGroupParams& AParams, const TQZItemSortValuesArray& AValues,
                           TFieldType AFieldType);

  TQZGroupResults& Results() noexcept { return FResults; }

 private:
  void GroupByText(const TQZItemSortValuesArray& AValues);
  void GroupByValue(const TQZItemSortValuesArray& AValues);
  void GroupByRanges(const TQZListGroupParams& AParams, const TQZItemSortValuesArray& AValues);
  void GroupByRangesUnordered(const TQZListGroupParams& AParams,
                              const TQZItemSortValuesArray& AValues);

  TQZGroupResults FResults;
};

}  // namespace qz::addin
