#include "formatter/QZFmtUtils.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/QZXClasses.h"
#include "foundation/text/QZXUnicode.h"

namespace qz {

namespace {

constexpr int32_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt32 = std::numeric_limits<int32_t>::min();

int32_t Saturate(int64_t Value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(Value, kMinInt32, kMaxInt32));
}

bool IsDigit(WideChar C) noexcept { return C >= u'0' && C <= u'9'; }

[[noreturn]] void ItemIndexError(int32_t Index) {
  throw EListError(Format(Translate(u"List index out of bounds (%d)"), {Index}));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Page ranges
// ---------------------------------------------------------------------------------------------

namespace {

// The first number in Text, read as ScanInteger reads it but without its sign and in 64 bits:
// a number beyond the 32-bit range counts as the largest one instead of wrapping round.
int32_t ScanMagnitude(WideStringView Text) noexcept {
  std::size_t i = 0;
  while (i < Text.size() && !IsDigit(Text[i])) ++i;
  int64_t value = 0;
  for (; i < Text.size() && IsDigit(Text[i]); ++i) {
    value = value * 10 + (Text[i] - u'0');
    if (value > kMaxInt32) return kMaxInt32;
  }
  return static_cast<int32_t>(value);
}

int32_t DecimalDigits(int32_t Value) noexcept {
  int32_t digits = 1;
  for (int64_t v = Value; v >= 10; v /= 10) ++digits;
  return digits;
}

// A stop below the start: a shorter stop stands for the last digits of the start (123-5 is
// 123 to 125); what is still below the start is exchanged with it (45-12 is 12 to 45).
void ExpandStop(int32_t& Start, int32_t& Stop) noexcept {
  if (Stop >= Start) return;
  const int32_t stopDigits = DecimalDigits(Stop);
  if (stopDigits < DecimalDigits(Start)) {
    int64_t scale = 1;
    for (int32_t i = 0; i < stopDigits; ++i) scale *= 10;
    Stop = Saturate(int64_t{Start} / scale * scale + Stop);
    if (Stop >= Start) return;
  }
  std::swap(Start, Stop);
}

void AddPiece(WideStringView Piece, TFmtPages& Pages) {
  const std::size_t n = Piece.size();
  std::size_t i = 0;
  while (i < n && !IsDigit(Piece[i])) ++i;
  if (i == n) return;  // no digits: nothing to add
  TFmtPageRange range;
  if (i > 0 && IsLetterChar(Piece[i - 1])) range.Prefix = Piece[i - 1];
  std::size_t j = i;
  while (j < n && IsDigit(Piece[j])) ++j;
  range.Start = ScanMagnitude(Piece.substr(i, j - i));
  if (j < n) {
    if (IsLetterChar(Piece[j])) range.Suffix = Piece[j];
    range.Stop = ScanMagnitude(Piece.substr(j + 1));
    if (range.Start <= 0) range.Start = range.Stop;
    if (range.Stop <= 0) range.Stop = range.Start;
  } else {
    range.Stop = range.Start;
  }
  if (range.Start <= 0) return;
  ExpandStop(range.Start, range.Stop);
  Pages.push_back(range);
}

void AddNumber(WideString& Out, WideChar Prefix, int32_t Number, WideChar Suffix) {
  if (Prefix != 0) Out += Prefix;
  Out += IntToStr(Number);
  if (Suffix != 0) Out += Suffix;
}

void AddRange(WideString& Out, const TFmtPageRange& Range, TSCPageNumbering Mode,
              WideStringView Connector) {
  if (Range.Start == Range.Stop || Mode == scpnFirst) {
    AddNumber(Out, Range.Prefix, Range.Start, Range.Suffix);
    return;
  }
  if (Mode != scpnFull && Range.Suffix == 0) {
    const bool twoDigits = Mode == scpnAbbrevLast2;
    for (int32_t divisor : {10, 100, 1000, 10000, 100000}) {
      if (twoDigits && divisor == 10) continue;
      if (Range.Start / divisor != Range.Stop / divisor) continue;
      AddNumber(Out, Range.Prefix, Range.Start, 0);
      Out += Connector;
      WideString last = IntToStr(Range.Stop % divisor);
      if (twoDigits && last.size() < 2) last.insert(0, 1, u'0');
      Out += last;
      return;
    }
  }
  AddNumber(Out, Range.Prefix, Range.Start, Range.Suffix);
  Out += Connector;
  AddNumber(Out, Range.Prefix, Range.Stop, Range.Suffix);
}

}  // namespace

TFmtPages ParsePageRanges(WideStringView Text) {
  TFmtPages pages;
  const std::size_t n = Text.size();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < n) {
    if (Text[i] == u',' || Text[i] == u';') {
      AddPiece(Text.substr(start, i - start), pages);
      start = i + 1;
      i += 2;  // the character after a separator begins the next piece, whatever it is
    } else {
      ++i;
    }
  }
  if (start < n) AddPiece(Text.substr(start), pages);
  return pages;
}

int32_t CountPages(const TFmtPages& Pages) noexcept {
  int64_t count = 0;
  for (const TFmtPageRange& range : Pages) {
    count += int64_t{range.Stop} - range.Start + 1;
    // Each range adds at most 2^32, so a sum kept within these bounds never overflows.
    count = std::clamp<int64_t>(count, kMinInt32, kMaxInt32);
  }
  return static_cast<int32_t>(count);
}

WideString FormatPageRanges(const TFmtPages& Pages, TSCPageNumbering Mode, WideStringView Connector,
                            WideStringView Separator, int32_t* PageCount) {
  QZ_CHECK_MSG(
      Mode == scpnFirst || Mode == scpnAbbrevLast || Mode == scpnAbbrevLast2 || Mode == scpnFull,
      u"Page ranges are written in the first-page, abbreviated or full form only");
  WideString out;
  for (std::size_t k = 0; k < Pages.size(); ++k) {
    if (k > 0) out += Separator;
    AddRange(out, Pages[k], Mode, Connector);
  }
  if (PageCount != nullptr) *PageCount = CountPages(Pages);
  return out;
}

// ---------------------------------------------------------------------------------------------
// TFmtBibNumItems
// ---------------------------------------------------------------------------------------------

TFmtBibNumItems::TFmtBibNumItems() = default;
TFmtBibNumItems::~TFmtBibNumItems() = default;

TFmtBibNumItem& TFmtBibNumItems::AddNew() { return InsertNew(Count()); }

TFmtBibNumItem& TFmtBibNumItems::InsertNew(int32_t Index) {
  if (Index < 0 || Index > Count()) ItemIndexError(Index);
  return **FList.insert(FList.begin() + Index, std::make_unique<TFmtBibNumItem>());
}

void TFmtBibNumItems::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) ItemIndexError(Index);
  FList.erase(FList.begin() + Index);
}

void TFmtBibNumItems::Clear() noexcept { FList.clear(); }

TFmtBibNumItem* TFmtBibNumItems::First() const noexcept {
  return FList.empty() ? nullptr : FList.front().get();
}

TFmtBibNumItem* TFmtBibNumItems::Last() const noexcept {
  return FList.empty() ? nullptr : FList.back().get();
}

TFmtBibNumItem& TFmtBibNumItems::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) ItemIndexError(Index);
  return *FList[static_cast<std::size_t>(Index)];
}

// ---------------------------------------------------------------------------------------------
// TFmtBibNumItem
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TFmtBibNumItem);

TFmtBibNumItem::TFmtBibNumItem() = default;
TFmtBibNumItem::~TFmtBibNumItem() = default;

void TFmtBibNumItem::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TFmtBibNumItem*>(&Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  FFields.Assign(source->FFields);
  FGroup = source->FGroup;
  FIsInGroupRef = source->FIsInGroupRef;
  FIsOmitGroupNum = source->FIsOmitGroupNum;
  FNumGroup = source->FNumGroup;
  FNumStart = source->FNumStart;
  FNumStop = source->FNumStop;
  FPosBibNum = source->FPosBibNum;
  FPosBracketStart = source->FPosBracketStart;
  FPosBracketStop = source->FPosBracketStop;
  FRef = source->FRef;
}

void TFmtBibNumItem::DeleteFields(int32_t Index, int32_t Count) {
  for (int32_t k = 0; k < Count; ++k) FFields.Delete(Index);
}

namespace {

// A text field of a new template field's font.
void InsertTextField(TQZStyleTemplateFields& Fields, int32_t Index, const WideString& Text) {
  TQZStyleTemplateField& field = Fields.Insert(Index);
  field.SetFieldType(scftText);
  field.SetText(Text);
}

}  // namespace

void TFmtBibNumItem::SplitBrackets() {
  if (FPosBibNum < 0 || FPosBibNum >= FFields.Count()) return;
  if (FPosBracketStart < 0) {
    for (int32_t k = FPosBibNum - 1; k >= 0; --k) {
      TQZStyleTemplateField& field = FFields.Items(k);
      if (!field.IsTextField()) continue;
      const WideString text = field.Text();
      std::size_t at = text.size();
      while (at > 0 && !IsOpenPunctuation(text[at - 1])) --at;
      if (at == 0) continue;
      --at;
      field.SetText(text.substr(at, 1));
      int32_t bracket = k;
      if (at + 1 < text.size()) {
        InsertTextField(FFields, bracket + 1, text.substr(at + 1));
        ++FPosBibNum;
        if (FPosBracketStop >= 0) FPosBracketStop = Saturate(int64_t{FPosBracketStop} + 1);
      }
      if (at > 0) {
        InsertTextField(FFields, bracket, text.substr(0, at));
        ++bracket;
        ++FPosBibNum;
        if (FPosBracketStop >= 0) FPosBracketStop = Saturate(int64_t{FPosBracketStop} + 1);
      }
      FPosBracketStart = bracket;
      break;
    }
  }
  if (FPosBracketStop < 0) {
    for (int32_t k = FPosBibNum + 1; k < FFields.Count(); ++k) {
      TQZStyleTemplateField& field = FFields.Items(k);
      if (!field.IsTextField()) continue;
      const WideString text = field.Text();
      const auto it = std::find_if(text.begin(), text.end(), IsClosePunctuation);
      if (it == text.end()) continue;
      const std::size_t at = static_cast<std::size_t>(it - text.begin());
      field.SetText(text.substr(at, 1));
      int32_t bracket = k;
      if (at + 1 < text.size()) InsertTextField(FFields, bracket + 1, text.substr(at + 1));
      if (at > 0) {
        InsertTextField(FFields, bracket, text.substr(0, at));
        ++bracket;
      }
      FPosBracketStop = bracket;
      break;
    }
  }
}

void TFmtBibNumItem::RemoveBracketStart() {
  TFmtBibNumItem& item = FChildren.Count() > 0 ? *FChildren.First() : *this;
  if (item.FPosBracketStart < 0) return;
  item.FFields.Delete(item.FPosBracketStart);
  item.FPosBracketStart = -1;
  item.FPosBibNum = Saturate(int64_t{item.FPosBibNum} - 1);
  if (item.FPosBracketStop >= 0) --item.FPosBracketStop;
}

void TFmtBibNumItem::RemoveBracketStop() {
  TFmtBibNumItem& item = FChildren.Count() > 0 ? *FChildren.Last() : *this;
  if (item.FPosBracketStop < 0) return;
  item.FFields.Delete(item.FPosBracketStop);
  item.FPosBracketStop = -1;
}

void TFmtBibNumItem::TruncateAfterNumber() {
  const int64_t keep = std::clamp<int64_t>(int64_t{FPosBibNum} + 1, 0, FFields.Count());
  DeleteFields(static_cast<int32_t>(keep), FFields.Count() - static_cast<int32_t>(keep));
  FPosBracketStop = -1;
}

void TFmtBibNumItem::TruncateBeforeNumber() {
  const int32_t deleted = std::clamp(FPosBibNum, 0, FFields.Count());
  DeleteFields(0, deleted);
  FPosBracketStart = -1;
  if (FPosBracketStop >= 0) FPosBracketStop -= deleted;
  FPosBibNum -= deleted;
}

bool TFmtBibNumItem::StartsEnclosed() const noexcept {
  return FPosBracketStart >= 0 ? FPosBracketStart == 0 : FPosBibNum == 0;
}

bool TFmtBibNumItem::EndsEnclosed() const noexcept {
  const int64_t last = FPosBracketStop >= 0 ? FPosBracketStop : FPosBibNum;
  return FFields.Count() == last + 1;
}

bool TFmtBibNumItem::IsEnclosed() const noexcept {
  if (FChildren.Count() > 0) {
    return FChildren.First()->StartsEnclosed() && FChildren.Last()->EndsEnclosed();
  }
  return StartsEnclosed() && EndsEnclosed();
}

void TFmtBibNumItem::JoinRun(const TFmtBibNumItem& Next) {
  const int64_t keep = std::clamp<int64_t>(int64_t{FPosBibNum} + 1, 0, FFields.Count());
  DeleteFields(static_cast<int32_t>(keep), FFields.Count() - static_cast<int32_t>(keep));
  for (int64_t k = std::max<int64_t>(int64_t{Next.FPosBibNum} + 1, 0); k < Next.FFields.Count();
       ++k) {
    FFields.Add().Assign(Next.FFields.Items(static_cast<int32_t>(k)));
  }
  // The closing bracket, if any, is now Next's; without one none is left after the number.
  FPosBracketStop = Next.FPosBracketStop >= 0
                        ? Saturate(int64_t{Next.FPosBracketStop} + FPosBibNum - Next.FPosBibNum)
                        : -1;
  FNumStop = Next.FNumStop;
}

void TFmtBibNumItem::SplitLast(TFmtBibNumItem& Target, bool SetGroup) {
  Target.Assign(*this);
  Target.FNumStart = FNumStop;
  Target.FNumStop = FNumStop;
  if (FNumStop > kMinInt32) --FNumStop;
  TruncateAfterNumber();
  Target.TruncateBeforeNumber();
  if (SetGroup) {
    FNumGroup = FNumStart;
    Target.FNumGroup = Target.FNumStart;
  }
}

// ---------------------------------------------------------------------------------------------
// CompressNumberRuns
// ---------------------------------------------------------------------------------------------

namespace {

// The number field is there, an opening bracket stands before it and a closing one after it.
bool HasFittingPositions(const TFmtBibNumItem& Item) {
  const int32_t count = Item.Fields().Count();
  const int32_t number = Item.PosBibNum();
  if (number < 0 || number >= count) return false;
  const int32_t open = Item.PosBracketStart();
  if (open != -1 && (open < 0 || open >= number)) return false;
  const int32_t close = Item.PosBracketStop();
  if (close != -1 && (close <= number || close >= count)) return false;
  for (int32_t k = 0; k < Item.Children().Count(); ++k) {
    if (!HasFittingPositions(Item.Children().Items(k))) return false;
  }
  return true;
}

bool Consecutive(const TFmtBibNumItem& Left, const TFmtBibNumItem& Right) noexcept {
  return int64_t{Left.NumStop()} + 1 == Right.NumStart();
}

// How many numbers a run holds beyond its first one.
int64_t RunWidth(const TFmtBibNumItem& Item) noexcept {
  return int64_t{Item.NumStop()} - Item.NumStart();
}

// The number of references that a citation of every member of the item's group cites; -1 when
// the group does not say (no group, or a mirror without its main group).
int32_t GroupSize(const TFmtBibNumItem& Item) {
  const TFmtRefGroup* group = Item.Group();
  if (group != nullptr && group->IsMirror()) group = group->MirrorMain();
  return group != nullptr ? group->References().Count() : -1;
}

// Splits every run of List narrower than Interval into its single numbers, each new item
// right after the one it came from.
void SplitShortRuns(TFmtBibNumItems& List, int64_t Interval, bool SetGroup) {
  for (int32_t k = List.Count() - 1; k >= 0; --k) {
    TFmtBibNumItem& item = List.Items(k);
    const int64_t width = RunWidth(item);
    if (width >= Interval) continue;
    for (int64_t split = 0; split < width; ++split) {
      item.SplitLast(List.InsertNew(k + 1), SetGroup);
    }
  }
}

// Joins neighbours of List that continue each other's numbers and both write only brackets and
// their number; with Plain, items with children stay apart.
void JoinRuns(TFmtBibNumItems& List, bool Plain) {
  int32_t k = 0;
  while (k < List.Count() - 1) {
    TFmtBibNumItem& left = List.Items(k);
    const TFmtBibNumItem& right = List.Items(k + 1);
    const bool childless =
        !Plain || (left.Children().Count() == 0 && right.Children().Count() == 0);
    if (Consecutive(left, right) && childless && left.IsEnclosed() && right.IsEnclosed()) {
      left.JoinRun(right);
      List.Delete(k + 1);
    } else {
      ++k;
    }
  }
}

}  // namespace

void CompressNumberRuns(TFmtBibNumItems& Items, int32_t Interval) {
  for (int32_t k = 0; k < Items.Count(); ++k) {
    QZ_CHECK_MSG(HasFittingPositions(Items.Items(k)),
                 u"A citation number item whose positions do not fit its fields");
  }
  const int64_t interval = std::max(Interval, 1);

  // Members of one group become the children of one item.
  int32_t k = 0;
  while (k < Items.Count() - 1) {
    TFmtBibNumItem& item = Items.Items(k);
    TFmtBibNumItem& next = Items.Items(k + 1);
    if (item.NumGroup() == next.NumGroup()) {
      if (item.Children().Count() == 0) item.Children().AddNew().Assign(item);
      item.Children().AddNew().Assign(next);
      Items.Delete(k + 1);
    } else {
      ++k;
    }
  }
  for (k = 0; k < Items.Count(); ++k) {
    TFmtBibNumItem& item = Items.Items(k);
    if (item.Children().Count() > 0) continue;
    if (item.IsInGroupRef()) {
      item.Children().AddNew().Assign(item);
    } else {
      item.SetNumStart(item.NumGroup());
      item.SetNumStop(item.NumGroup());
    }
  }

  // Brackets between the members of a group, then member runs.
  for (k = 0; k < Items.Count(); ++k) {
    TFmtBibNumItem& item = Items.Items(k);
    TFmtBibNumItems& children = item.Children();
    for (int32_t c = 0; c + 1 < children.Count(); ++c) {
      TFmtBibNumItem& left = children.Items(c);
      TFmtBibNumItem& right = children.Items(c + 1);
      if (left.IsEnclosed() && right.IsEnclosed()) {
        left.RemoveBracketStop();
        right.RemoveBracketStart();
      } else {
        item.SetIsGroupDirty(true);
      }
    }
  }
  for (k = 0; k < Items.Count(); ++k) JoinRuns(Items.Items(k).Children(), false);

  // A citation of every member writes the group number alone; short member runs are split.
  for (k = 0; k < Items.Count(); ++k) {
    TFmtBibNumItem& item = Items.Items(k);
    TFmtBibNumItems& children = item.Children();
    if (children.Count() == 1) {
      const TFmtBibNumItem& child = *children.First();
      if (child.NumStart() == 1 && child.NumStop() == GroupSize(item)) {
        item.Assign(child);
        item.SetIsInGroupRef(false);
        item.SetNumStart(item.NumGroup());
        item.SetNumStop(item.NumGroup());
        children.Clear();
        continue;
      }
    }
    SplitShortRuns(children, interval, false);
  }

  // Brackets between items, then runs of plain items, then short runs.
  for (k = 0; k + 1 < Items.Count(); ++k) {
    TFmtBibNumItem& left = Items.Items(k);
    TFmtBibNumItem& right = Items.Items(k + 1);
    if (!left.IsGroupDirty() && !right.IsGroupDirty() && left.IsEnclosed() && right.IsEnclosed()) {
      left.RemoveBracketStop();
      right.RemoveBracketStart();
    }
  }
  JoinRuns(Items, true);
  SplitShortRuns(Items, interval, true);

  // Members after the first that lost their opening bracket write only their member number.
  for (k = 0; k < Items.Count(); ++k) {
    TFmtBibNumItems& children = Items.Items(k).Children();
    for (int32_t c = 1; c < children.Count(); ++c) {
      TFmtBibNumItem& child = children.Items(c);
      if (child.HasNoBracketStart()) child.SetIsOmitGroupNum(true);
    }
  }

  // Every member becomes an item of its own, in place of the item that held it.
  for (k = Items.Count() - 1; k >= 0; --k) {
    TFmtBibNumItem& item = Items.Items(k);
    TFmtBibNumItems& children = item.Children();
    if (children.Count() == 0) continue;
    item.Assign(*children.First());
    item.SetIsInGroupRef(true);
    for (int32_t c = 1; c < children.Count(); ++c) {
      TFmtBibNumItem& member = Items.InsertNew(k + c);
      member.Assign(children.Items(c));
      member.SetIsInGroupRef(true);
    }
    children.Clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Field conditions
// ---------------------------------------------------------------------------------------------

namespace {

bool IsDataField(const TQZStyleTemplateField& Field) noexcept {
  return Field.FieldType() == scftField || Field.FieldType() == scftCitedPages;
}

// Works out the statuses of one field list for one reference.
class TFieldEvaluator {
 public:
  TFieldEvaluator(TFmtReference& Ref, TQZStyleTemplateFields& Fields, bool IsCitation)
      : FRef(Ref),
        FFields(Fields),
        FIsCitation(IsCitation),
        FState(static_cast<std::size_t>(Fields.Count()), 0) {}

  void Run() {
    for (int32_t k = 0; k < FFields.Count(); ++k) FFields.Items(k).SetStatus(scfsUnknown);
    for (int32_t k = 0; k < FFields.Count(); ++k) Evaluate(k);
  }

 private:
  void Evaluate(int32_t Index) {
    TQZStyleTemplateField& field = FFields.Items(Index);
    FState[static_cast<std::size_t>(Index)] |= kBusy;
    field.SetStatus(IsVisible(Index, field) ? scfsNormal : scfsSkip);
    FState[static_cast<std::size_t>(Index)] &= static_cast<uint8_t>(~kBusy);
  }

  bool IsVisible(int32_t Index, TQZStyleTemplateField& Field) {
    if (IsDataField(Field) && IsEmptyField(Index, Field)) return false;
    TQZStyleDependences& dependences = Field.Dependences();
    bool visible = true;
    for (int32_t k = 0; k < dependences.Count(); ++k) {
      TQZStyleDependence& dependence = dependences.GetItems(k);
      if (k > 0) {
        // Strictly left to right: a decided result is kept without asking further.
        if (dependence.Relation() == scdrAnd && !visible) continue;
        if (dependence.Relation() == scdrOr && visible) continue;
      }
      visible = Holds(dependence);
    }
    if (visible && !Field.PluralText().empty()) {
      bool plural = false;
      if (dependences.Count() == 1) {
        const TQZStyleTemplateField* target = Target(dependences.GetItems(0));
        if (target != nullptr && IsDataField(*target)) {
          plural = FRef.GetPluralCount(target->Text()) > 1;
        }
      }
      Field.SetUsePlural(plural);
    }
    return visible;
  }

  // The position of the field a dependence names; outside the list when it names none. A name
  // is looked up among the reference fields of the list and its position kept in DependedItem.
  int32_t TargetIndex(TQZStyleDependence& Dependence) {
    if (!Dependence.DependedField().empty()) {
      Dependence.SetDependedItem(FFields.IndexOfField(Dependence.DependedField(), scftField));
    }
    return Dependence.DependedItem();
  }
  TQZStyleTemplateField* Target(TQZStyleDependence& Dependence) {
    return FFields.GetItem(TargetIndex(Dependence));
  }

  bool Holds(TQZStyleDependence& Dependence) {
    const int32_t index = TargetIndex(Dependence);
    TQZStyleTemplateField* target = FFields.GetItem(index);
    switch (Dependence.Condition()) {
      case scdcVisible:
        return target != nullptr && !IsSkipped(index);
      case scdcInvisible:
        return target == nullptr || IsSkipped(index);
      case scdcNotEmpty:
        if (target == nullptr) return false;
        return !IsDataField(*target) || !IsEmptyField(index, *target);
      case scdcEmpty:
        if (target == nullptr) return true;
        return IsDataField(*target) && IsEmptyField(index, *target);
      case scdcSingle:
        if (target == nullptr) return false;
        return !IsDataField(*target) || FRef.GetPluralCount(target->Text()) <= 1;
      case scdcPlural:
        if (target == nullptr) return true;
        return IsDataField(*target) && FRef.GetPluralCount(target->Text()) > 1;
    }
    return false;
  }

  // Whether the field is skipped, evaluating it first when nobody has yet. A field whose own
  // evaluation is under way (fields that depend on each other in a circle) is not skipped.
  bool IsSkipped(int32_t Index) {
    TQZStyleTemplateField& field = FFields.Items(Index);
    if (field.Status() == scfsUnknown && (FState[static_cast<std::size_t>(Index)] & kBusy) == 0) {
      Evaluate(Index);
    }
    return field.Status() == scfsSkip;
  }

  // Whether the value of the field at Index is empty, asked of the reference once per run:
  // a field's own visibility and the conditions that name it ask the same.
  bool IsEmptyField(int32_t Index, const TQZStyleTemplateField& Field) {
    uint8_t& state = FState[static_cast<std::size_t>(Index)];
    if ((state & kEmptyKnown) == 0) {
      state |= IsEmptyValue(Field.Text()) ? kEmptyKnown | kEmpty : kEmptyKnown;
    }
    return (state & kEmpty) != 0;
  }

  bool IsEmptyValue(const WideString& Name) {
    if (Name == u"author") {
      return (FIsCitation && FRef.CitOmitAuthors()) || FRef.OmitAuthors() ||
             (FRef.Author().empty() && FRef.AuthorNames().AnonymousText().empty());
    }
    if (Name == u"year") return (FIsCitation && FRef.CitOmitYear()) || FRef.Year() == 0;
    if (Name.empty()) return FRef.CitPages().empty();  // the cited pages
    WideString buffer;
    return FRef.ValueView(Name, buffer).empty();
  }

  TFmtReference& FRef;
  TQZStyleTemplateFields& FFields;
  bool FIsCitation;
  // Per field: its evaluation under way, and its value's emptiness once asked.
  static constexpr uint8_t kBusy = 1;
  static constexpr uint8_t kEmptyKnown = 2;
  static constexpr uint8_t kEmpty = 4;
  std::vector<uint8_t> FState;
};

}  // namespace

void EvaluateTemplateFields(TFmtReference& Ref, TQZStyleTemplateFields& Fields, bool IsCitation) {
  TFieldEvaluator(Ref, Fields, IsCitation).Run();
}

// ---------------------------------------------------------------------------------------------
// Automatic dependences
// ---------------------------------------------------------------------------------------------

namespace {

constexpr WideChar kPlaceholder = 0x0001;  // stands for a kept conditional field in the text
constexpr WideChar kGrave = 0x0060;

bool IsLiteralField(const TQZStyleTemplateField& Field) noexcept {
  return Field.IsTextOrSpecialTextField();
}

bool IsBreakChar(WideChar C) noexcept {
  return C == kPlaceholder || C == u'|' || C == u'\t' || C == u'\n' || C == u' ';
}

bool IsAsciiLetter(WideChar C) noexcept {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Two runs of text in the same font join.
bool SameRunFont(const TQZStyleFont& A, const TQZStyleFont& B) {
  return A.SameFont(B) && A.Color() == B.Color();
}

// The fonts of the stretch text: each run ends at End (exclusive); Font nullptr for a run of
// tabs, paragraphs and kept fields only.
struct TFontRun {
  const TQZStyleFont* Font;
  std::size_t End;
};

enum class TDependOn { None, Previous, Next };

// One field of a prepared stretch, in order: a kept conditional field, or a new automatic
// field cut from the stretch text at [Start, End).
struct TPiece {
  TQZStyleTemplateField* Kept = nullptr;
  std::size_t Start = 0;
  std::size_t End = 0;
  TDependOn DependOn = TDependOn::None;
  const TQZStyleFont* Font = nullptr;
  WideString Text;
  WideString PluralText;
  bool Removed = false;
};

// The first break of the text outside quoted parts. A placeholder always breaks: it stands for
// a field, never for text, so it may not end up inside the text of a new field.
std::size_t FindFirstBreak(WideStringView Text) {
  bool quoted = false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const WideChar c = Text[i];
    if (c == kGrave) {
      quoted = !quoted;
    } else if (c == kPlaceholder || (!quoted && IsBreakChar(c))) {
      return i;
    }
  }
  return WideStringView::npos;
}

// The last break of Text[From..] outside quoted parts, the quotes counted from the end.
std::size_t FindLastBreak(WideStringView Text, std::size_t From) {
  bool quoted = false;
  for (std::size_t i = Text.size(); i > From; --i) {
    const WideChar c = Text[i - 1];
    if (c == kGrave) {
      quoted = !quoted;
    } else if (c == kPlaceholder || (!quoted && IsBreakChar(c))) {
      return i - 1;
    }
  }
  return WideStringView::npos;
}

// The markup of one field's text, from its end to its start, with the quoting state carried
// in from the field after it and out to the field before it. Answers whether the text has a
// singular/plural division; Plural then receives the plural text.
bool ApplyMarkup(WideString& Text, bool& Quoted, WideString& Plural) {
  // Outside quotes "*" becomes a blank, "|" goes and the leftmost "^" divides.
  WideString marked;
  marked.reserve(Text.size());
  std::size_t division = WideString::npos;  // counted from the end of marked
  for (std::size_t i = Text.size(); i-- > 0;) {
    const WideChar c = Text[i];
    if (c == kGrave) {
      Quoted = !Quoted;
    } else if (!Quoted && c == u'*') {
      marked += u' ';
      continue;
    } else if (!Quoted && c == u'|') {
      continue;
    } else if (!Quoted && c == u'^') {
      division = marked.size();
    }
    marked += c;
  }
  // Quote marks go; of two in a row one stays as a character. marked is still reversed.
  WideString plain;
  plain.reserve(marked.size());
  std::size_t plainDivision = WideString::npos;  // from the start of plain
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const WideChar c = marked[i];
    if (c == kGrave) {
      if (i + 1 < marked.size() && marked[i + 1] == kGrave) {
        plain += kGrave;
        ++i;
      }
      continue;
    }
    if (i == division) plainDivision = plain.size();
    plain += c;
  }
  std::reverse(plain.begin(), plain.end());
  if (plainDivision == WideString::npos) {
    Text = std::move(plain);
    return false;
  }
  const std::size_t at = plain.size() - 1 - plainDivision;
  WideString singular = plain.substr(0, at);
  std::size_t lead = 0;
  while (lead < singular.size() && singular[lead] != u'(' && !IsAsciiLetter(singular[lead])) {
    ++lead;
  }
  Plural = singular.substr(0, lead) + plain.substr(at + 1);
  if (!Plural.empty() && Plural.back() == u' ') singular += u' ';
  Text = std::move(singular);
  return true;
}

// A new automatic field of a prepared list.
struct TNewField {
  WideString Text;
  WideString PluralText;
  const TQZStyleFont* Font = nullptr;
  int32_t DependedItem = -1;  // the data field it goes with; -1: always written
};

// What preparation makes of a list, gathered in one pass over it and put in place at once:
// deleting and inserting field by field, and moving every positional dependence after each
// stretch, would take the square of the list's length.
struct TPreparedList {
  // The fields in their new order: a field that stays by its old position, -1 for a new one.
  std::vector<int> Layout;
  std::vector<TNewField> Added;
  std::vector<std::unique_ptr<TQZStyleFont>> Fonts;  // of the new fields

  // A positional dependence on a field after a stretch moves by the stretch's change of
  // length, stretch after stretch, as long as it points after the next stretch's start; one
  // that leaves the list names no field (-1) from then on. A stretch s starting at new position
  // F(s) moves a value v when v + D(s-1) > F(s), D being the sum of the moves before; so the
  // moves that apply to v are those of the stretches whose Bound, F(s) - D(s-1), lies below v,
  // which are the first ones, since Bound grows from stretch to stretch.
  std::vector<int64_t> Bound;
  std::vector<int64_t> Sum;   // D(s), the moves up to and including stretch s
  std::vector<int64_t> Low;   // the least D up to s
  std::vector<int64_t> High;  // the greatest D up to s

  void AddMove(int32_t Start, int64_t Delta) {
    const int64_t before = Sum.empty() ? 0 : Sum.back();
    Bound.push_back(Start - before);
    Sum.push_back(before + Delta);
    Low.push_back(Low.empty() ? Sum.back() : std::min(Low.back(), Sum.back()));
    High.push_back(High.empty() ? Sum.back() : std::max(High.back(), Sum.back()));
  }

  int32_t Moved(int32_t Item) const {
    const auto moves = static_cast<std::size_t>(
        std::lower_bound(Bound.begin(), Bound.end(), int64_t{Item}) - Bound.begin());
    if (moves == 0) return Item;
    if (Item + Low[moves - 1] < 0 || Item + High[moves - 1] > kMaxInt32) return -1;
    return static_cast<int32_t>(Item + Sum[moves - 1]);
  }
};

// Prepares the stretch of literal fields that begins at old position Start into List; answers
// the old position after it. The list itself is not changed here but for the texts of fields.
class TStretchPreparer {
 public:
  TStretchPreparer(TQZStyleTemplateFields& Fields, int32_t Start, TPreparedList& List)
      : FFields(Fields),
        FList(List),
        FOldStart(Start),
        FStart(static_cast<int32_t>(List.Layout.size())) {}

  int32_t Run() {
    BalanceQuotes(FFields.Items(FOldStart));
    Collect();
    Cut();
    ApplyFonts();
    ApplyMarkupToPieces();
    Place();
    return FOldEnd;
  }

 private:
  // A first field with an odd number of quote marks loses its last one or gets one more.
  static void BalanceQuotes(TQZStyleTemplateField& Field) {
    WideString text = Field.Text();
    if (std::count(text.begin(), text.end(), kGrave) % 2 == 0) return;
    if (text.back() == kGrave) {
      text.pop_back();
    } else {
      text += kGrave;
    }
    Field.SetText(text);
  }

  // Takes the literal fields of the stretch into the text; conditional ones stay in the list.
  void Collect() {
    int32_t pos = FOldStart;
    for (; pos < FFields.Count() && IsLiteralField(FFields.Items(pos)); ++pos) {
      TQZStyleTemplateField& field = FFields.Items(pos);
      ++FOldCount;
      if (field.Dependences().Count() > 0 || field.Dependences().Auto()) {
        FKept.push_back(&field);
        FKeptAt.push_back(pos);
        FText += kPlaceholder;
        LengthenRun();
        continue;
      }
      if (field.FieldType() == scftText) {
        FText += field.Text();
        AddTextRun(field.Font());
      } else {
        FText += field.FieldType() == scftTab ? u"\t" : u"\r\n";
        LengthenRun();
      }
    }
    FOldEnd = pos;
  }

  void AddTextRun(const TQZStyleFont& Font) {
    if (!FRuns.empty() && FRuns.back().Font == nullptr) {
      FRuns.back() = {CopyFont(Font), FText.size()};
    } else if (!FRuns.empty() && SameRunFont(*FRuns.back().Font, Font)) {
      FRuns.back().End = FText.size();
    } else {
      FRuns.push_back({CopyFont(Font), FText.size()});
    }
  }

  void LengthenRun() {
    if (FRuns.empty()) {
      FRuns.push_back({nullptr, FText.size()});
    } else {
      FRuns.back().End = FText.size();
    }
  }

  const TQZStyleFont* CopyFont(const TQZStyleFont& Font) {
    FFonts.push_back(std::make_unique<TQZStyleFont>());
    FFonts.back()->Assign(Font);
    return FFonts.back().get();
  }

  void AddNew(std::size_t Start, std::size_t End, TDependOn DependOn) {
    if (Start >= End) return;
    TPiece piece;
    piece.Start = Start;
    piece.End = End;
    piece.DependOn = DependOn;
    FPieces.push_back(std::move(piece));
  }

  void AddKept(std::size_t At) {
    if (FNextKept >= FKept.size()) return;
    TPiece piece;
    piece.Kept = FKept[FNextKept++];
    piece.Start = At;
    piece.End = At;
    FPieces.push_back(std::move(piece));
  }

  // The middle text: always written, cut at every placeholder, where the kept fields stand.
  void AddMiddle(std::size_t Start, std::size_t End) {
    std::size_t from = Start;
    for (std::size_t i = Start; i < End; ++i) {
      if (FText[i] != kPlaceholder) continue;
      AddNew(from, i, TDependOn::None);
      AddKept(i);
      from = i + 1;
    }
    AddNew(from, End, TDependOn::None);
  }

  // Text before the first break goes with the data field before the stretch, text after the
  // last break with the data field after it, the rest is always written.
  void Cut() {
    const std::size_t n = FText.size();
    std::size_t middleStart = 0;
    std::size_t restStart = 0;
    WideChar leadBreak = 0;
    if (FStart > 0) {
      const std::size_t b = FindFirstBreak(FText);
      if (b == WideString::npos) {
        AddNew(0, n, TDependOn::Previous);
        return;
      }
      leadBreak = FText[b];
      const bool inclusive = leadBreak == u'\t' || leadBreak == u'\n' || leadBreak == u' ';
      middleStart = inclusive ? b + 1 : b;
      restStart = b + 1;
      AddNew(0, middleStart, TDependOn::Previous);
    }
    const std::size_t p = FindLastBreak(FText, restStart);
    std::size_t trailStart;
    if (p != WideString::npos) {
      const WideChar c = FText[p];
      trailStart = (c == u' ' || c == u'|') ? p : p + 1;
      if (FStart == 0 && c == u' ') trailStart = p + 1;
      AddMiddle(middleStart, trailStart);
    } else {
      // No middle: the trailing piece is the rest, after a leading placeholder, or from a
      // leading "|" on.
      trailStart = leadBreak == kPlaceholder ? restStart : middleStart;
    }
    while (FNextKept < FKept.size()) AddKept(trailStart);
    AddNew(trailStart, n, TDependOn::Next);
  }

  // Each new field takes the font of the text it came from, cut where that font changes.
  void ApplyFonts() {
    std::vector<TPiece> pieces;
    pieces.reserve(FPieces.size());
    for (TPiece& piece : FPieces) {
      if (piece.Kept != nullptr) {
        pieces.push_back(std::move(piece));
        continue;
      }
      std::size_t from = piece.Start;
      std::size_t run = 0;
      while (from < piece.End) {
        while (run + 1 < FRuns.size() && FRuns[run].End <= from) ++run;
        const std::size_t to = std::min(piece.End, std::max(FRuns[run].End, from + 1));
        TPiece part = piece;
        part.Start = from;
        part.End = to;
        part.Font = FRuns[run].Font;
        part.Text = FText.substr(from, to - from);
        pieces.push_back(std::move(part));
        from = to;
      }
    }
    FPieces = std::move(pieces);
  }

  void ApplyMarkupToPieces() {
    bool quoted = false;
    for (std::size_t k = FPieces.size(); k-- > 0;) {
      TPiece& piece = FPieces[k];
      if (piece.Kept != nullptr) {
        // Tabs and paragraphs are not written from their text: they keep it and stay.
        if (!piece.Kept->IsTextField()) continue;
        WideString text = piece.Kept->Text();
        WideString plural;
        if (ApplyMarkup(text, quoted, plural)) piece.Kept->SetPluralText(plural);
        piece.Kept->SetText(text);
        piece.Removed = text.empty();
      } else {
        ApplyMarkup(piece.Text, quoted, piece.PluralText);
        piece.Removed = piece.Text.empty();
      }
    }
  }

  // Lays out the new fields around the kept ones and gives them their dependences; positions
  // up to the stretch's end are final here, since only later stretches are still to come.
  void Place() {
    std::vector<std::pair<std::size_t, TDependOn>> automatic;
    int32_t pos = FStart;
    std::size_t kept = 0;
    for (TPiece& piece : FPieces) {
      if (piece.Kept != nullptr) {
        const int32_t at = FKeptAt[kept++];
        QZ_CHECK(&FFields.Items(at) == piece.Kept);
        if (!piece.Removed) {
          FList.Layout.push_back(at);
          ++pos;
        }
        continue;
      }
      if (piece.Removed) continue;
      FList.Layout.push_back(-1);
      FList.Added.push_back({std::move(piece.Text), std::move(piece.PluralText), piece.Font, -1});
      automatic.emplace_back(FList.Added.size() - 1, piece.DependOn);
      ++pos;
    }
    const int32_t end = pos;
    // The field before the stretch stays at FStart - 1, the one after it comes at End.
    const int32_t previous =
        FOldStart > 0 && IsDataField(FFields.Items(FOldStart - 1)) ? FStart - 1 : -1;
    const int32_t next =
        FOldEnd < FFields.Count() && IsDataField(FFields.Items(FOldEnd)) ? end : -1;
    for (const auto& [added, dependOn] : automatic) {
      FList.Added[added].DependedItem = dependOn == TDependOn::Previous ? previous
                                        : dependOn == TDependOn::Next   ? next
                                                                        : -1;
    }
    for (auto& font : FFonts) FList.Fonts.push_back(std::move(font));
    const int64_t delta = int64_t{end} - FStart - FOldCount;
    if (delta != 0) FList.AddMove(FStart, delta);
  }

  TQZStyleTemplateFields& FFields;
  TPreparedList& FList;
  const int32_t FOldStart;
  const int32_t FStart;  // where the stretch begins in the prepared list
  int32_t FOldEnd = 0;
  int32_t FOldCount = 0;
  WideString FText;
  std::vector<TQZStyleTemplateField*> FKept;
  std::vector<int32_t> FKeptAt;  // their old positions
  std::size_t FNextKept = 0;
  std::vector<std::unique_ptr<TQZStyleFont>> FFonts;
  std::vector<TFontRun> FRuns;
  std::vector<TPiece> FPieces;
};

}  // namespace

void PrepareTemplateFields(TQZStyleTemplateFields& Fields) {
  // Automatic fields mark a prepared list, with or without a dependence of their own: a second
  // preparation would take their markup once more.
  for (int32_t k = 0; k < Fields.Count(); ++k) {
    if (Fields.Items(k).Dependences().Auto()) return;
  }
  TPreparedList list;
  list.Layout.reserve(static_cast<std::size_t>(Fields.Count()));
  int32_t pos = 0;
  while (pos < Fields.Count()) {
    if (IsLiteralField(Fields.Items(pos))) {
      pos = TStretchPreparer(Fields, pos, list).Run();
    } else {
      list.Layout.push_back(pos++);
    }
  }
  if (!list.Bound.empty()) {
    for (const int at : list.Layout) {
      if (at < 0) continue;
      TQZStyleDependences& dependences = Fields.Items(at).Dependences();
      for (int32_t d = 0; d < dependences.Count(); ++d) {
        TQZStyleDependence& dependence = dependences.GetItems(d);
        dependence.SetDependedItem(list.Moved(dependence.DependedItem()));
      }
    }
  }
  const std::vector<TCollectionItem*> added = Fields.Rearrange(list.Layout);
  for (std::size_t k = 0; k < added.size(); ++k) {
    auto& field = static_cast<TQZStyleTemplateField&>(*added[k]);
    TNewField& made = list.Added[k];
    field.SetFieldType(scftText);
    field.SetText(made.Text);
    field.SetPluralText(made.PluralText);
    if (made.Font != nullptr) field.Font().Assign(*made.Font);
    field.Dependences().SetAuto(true);
    if (made.DependedItem < 0) continue;
    TQZStyleDependence& dependence = field.Dependences().Add();
    dependence.SetCondition(scdcVisible);
    dependence.SetRelation(scdrAnd);
    dependence.SetDependedItem(made.DependedItem);
  }
}

void PrepareTemplates(TQZStyleTemplates& Templates) {
  for (int32_t k = 0; k < Templates.Count(); ++k)
    PrepareTemplateFields(Templates.GetItem(k).Fields());
}

std::unique_ptr<TStyleConfigFile> CopyStyleForRun(const TStyleConfigFile& Style) {
  auto copy = std::make_unique<TStyleConfigFile>();
  copy->Assign(Style);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Run merging
// ---------------------------------------------------------------------------------------------

namespace {

constexpr WideStringView kAfterOpenParenthesis = u" .,?!:";
constexpr WideStringView kAfterQuestionMark = u".,?!:";
constexpr WideStringView kClosingStarts = u").,:;";
constexpr WideStringView kGivingWay = u" ,:;";

bool IsIn(WideStringView Set, WideChar C) noexcept {
  return C != 0 && Set.find(C) != WideStringView::npos;
}

}  // namespace

int32_t MergeBufferedRun(WideString& Buffer, WideStringView NewText) {
  std::size_t kept = Buffer.size();  // Buffer[kept - 1] is the last character still kept
  std::size_t dropped = 0;           // NewText[dropped] is the first character still taken
  while (kept > 0 && Buffer[kept - 1] != 0) {
    const WideChar s = Buffer[kept - 1];
    const WideChar r = dropped < NewText.size() ? NewText[dropped] : WideChar{0};
    if ((s == u' ' || s == u'.' || s == u',') && r == s) {
      ++dropped;
    } else if ((s == u'(' && IsIn(kAfterOpenParenthesis, r)) ||
               (s == u'?' && IsIn(kAfterQuestionMark, r))) {
      ++dropped;
    } else if (IsIn(kClosingStarts, r) && IsIn(kGivingWay, s)) {
      --kept;
    } else if (s == u'(' && r == u')') {
      --kept;
      ++dropped;
    } else {
      break;
    }
  }
  Buffer.resize(kept);
  return static_cast<int32_t>(std::min<std::size_t>(dropped, kMaxInt32));
}

RawByteString ReferenceBookmarkName(const TGUID& G) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char name[40] = {'_', 'q', 'z', 'b'};
  size_t at = 4;
  const auto hex = [&name, &at](uint32_t Value, int Digits) {
    for (int shift = 4 * (Digits - 1); shift >= 0; shift -= 4)
      name[at++] = kDigits[(Value >> shift) & 0xF];
  };
  hex(G.D1, 8);
  name[at++] = '_';
  hex(G.D2, 4);
  name[at++] = '_';
  hex(G.D3, 4);
  name[at++] = '_';
  hex(G.D4[0], 2);
  hex(G.D4[1], 2);
  name[at++] = '_';
  for (int i = 2; i < 8; ++i) hex(G.D4[i], 2);
  return RawByteString(name, at);
}

}  // namespace qz
