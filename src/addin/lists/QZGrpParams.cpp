/*
 * Turns grouping settings into their text form and back, and keeps the ordered groups that a
 * grouping yields. Reading works from left to right and stops at the first part that is absent or
 * cut off, keeping what was read up to there. The group list checks indexes in two ways: editing
 * calls ignore a bad one, while the getters go through At, which raises.
 */
#include "addin/lists/QZGrpParams.h"

#include "base/QZXClasses.h"

namespace qz::addin {

QZ_PUBLISH(TQZListGroupParams);

void TQZListGroupParams::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZListGroupParams*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  FField = source->FField;
  FFieldType = source->FFieldType;
  FGroupType = source->FGroupType;
  if (source->FGroupType == lgtInteger) {
    FIntRanged = source->FIntRanged;
    FIntRangedBadOrder = source->FIntRangedBadOrder;
    FIntRanges = source->FIntRanges;
  }
}

void TQZListGroupParams::SetIntRangesLength(int32_t Value) {
  FIntRanges.resize(static_cast<size_t>(Value < 0 ? 0 : Value));
  FIntRanged = Value > 0;
}

void TQZListGroupParams::SaveToString(WideString& Text) const {
  Text.clear();
  Text += FGroupType == lgtInteger ? u'I' : u'S';
  Text += FField;
  Text += u';';
  if (FGroupType != lgtInteger) return;
  Text += FIntRangedBadOrder ? u"1;" : u"0;";
  for (const TQZListGroupRangeInt& r : FIntRanges) {
    // The closing ";" is needed after the last range too, since the reader drops a number with no
    // separator behind it.
    Text += IntToStr(r.N) + u',' + IntToStr(r.L) + u',' + IntToStr(r.H) + u';';
  }
}

WideString TQZListGroupParams::SaveToString() const {
  WideString text;
  SaveToString(text);
  return text;
}

void TQZListGroupParams::LoadFromString(WideStringView Text) {
  if (Text.empty()) return;
  FGroupType = Text[0] == u'I' ? lgtInteger : lgtString;
  const size_t semi = Text.find(u';');
  // The group type is already set at this point, so ";title" makes a text grouping and leaves the
  // field alone.
  if (semi == WideStringView::npos || semi == 0) return;
  FField = WideString(Text.substr(1, semi - 1));
  if (FGroupType != lgtInteger) return;
  const WideStringView ranges = Text.substr(semi + 1);
  if (ranges.empty()) return;
  FIntRangedBadOrder = ranges[0] != u'0';

  size_t pos = 2;  // past the flag and its separator
  // The next piece up to "," or ";"; false when the text ends before a separator.
  const auto piece = [&](int32_t def, int32_t& value) {
    if (pos >= ranges.size()) return false;
    // Both separators count the same, so the numbers are grouped by threes alone: "1;0;2," reads
    // as the range 1, 0, 2.
    const size_t end = ranges.find_first_of(u",;", pos);
    if (end == WideStringView::npos) return false;
    value = StrToIntDef(ranges.substr(pos, end - pos), def);
    pos = end + 1;
    return true;
  };
  while (pos < ranges.size()) {
    TQZListGroupRangeInt range;
    // The pieces are read in the order N, L, H, and a range is stored when all three are there. A
    // cut-off "2,3" at the end adds nothing, but earlier ranges stay.
    if (!piece(GroupRangeDefaultN, range.N) || !piece(GroupRangeDefaultL, range.L) ||
        !piece(GroupRangeDefaultH, range.H)) {
      return;
    }
    FIntRanges.push_back(range);
    FIntRanged = true;
  }
}

// ----- TQZGroupResults -------------------------------------------------------------------------

TQZGroupItems& TQZGroupResults::AddGroup(const WideString& Title) {
  // The list lives on the heap, so the reference answered here stays valid when FGroups grows or
  // its groups move, until that group is deleted.
  FGroups.push_back({Title, std::make_unique<TQZGroupItems>()});
  return *FGroups.back().Items;
}

void TQZGroupResults::DeleteGroup(int32_t Index) {
  if (Index < 0 || Index >= GroupCount()) return;
  FGroups.erase(FGroups.begin() + Index);
}

void TQZGroupResults::MoveGroup(int32_t OldIndex, int32_t NewIndex) {
  const int32_t count = GroupCount();
  if (OldIndex < 0 || OldIndex >= count || NewIndex < 0 || NewIndex >= count) return;
  TGroup group = std::move(FGroups[OldIndex]);
  FGroups.erase(FGroups.begin() + OldIndex);
  // NewIndex is the place in the finished list, after the removal: moving 0 to 2 in a, b, c gives
  // b, c, a.
  FGroups.insert(FGroups.begin() + NewIndex, std::move(group));
}

const TQZGroupResults::TGroup& TQZGroupResults::At(int32_t Index) const {
  CheckListIndex(Index, GroupCount());
  return FGroups[Index];
}

TQZGroupItems& TQZGroupResults::GetGroups(int32_t Index) const { return *At(Index).Items; }

const WideString& TQZGroupResults::GetGroupTitles(int32_t Index) const { return At(Index).Title; }

}  // namespace qz::addin
