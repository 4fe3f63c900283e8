#include "formatter/QZFootnoteFormater.h"

#include "formatter/QZCustomProducer.h"

namespace qz {

namespace {

bool HoldsGroups(const TFmtRefGroups* AGroups) {
  return AGroups != nullptr && AGroups->Count() > 0;
}

bool HoldsReferences(const TFmtRefGroup* AGroup) {
  return AGroup != nullptr && AGroup->References().Count() > 0;
}

}  // namespace

TFootnoteFormater::TFootnoteFormater() : FResults(std::make_unique<TQZFootnoteResults>()) {}

TFootnoteFormater::~TFootnoteFormater() = default;

bool TFootnoteFormater::CanExecute() { return TQZCustomFormater::CanExecute(); }

TQZStyleFormat& TFootnoteFormater::FootnoteFormat() const {
  return Style()->DefaultLayer().Current();
}

void TFootnoteFormater::DoBeginOutput() { FResults->Clear(); }

void TFootnoteFormater::OutputSuffix(TFmtReference& ARef, TFmtRefGroup& AGroup) {
  TBibFormater::OutputSuffix(ARef, AGroup);
  TQZFootnoteResult& result = FResults->Add();
  result.SetNumbering(FormatNumberByType(
      Style()->DefaultLayer().References().Citation().NumberType(), AGroup.BibNum()));
  result.SetOutput(GetResult());
  Producer()->Clear();
}

void TFootnoteFormater::TranslateNames() {
  TBibFormater::TranslateNames();
  SetStyleHasBibNum(true);
}

void TFootnoteFormater::ApplyLayoutStart(int32_t AWidth) {
  TBibFormater::ApplyLayoutStart(AWidth);
  FResults->SetHangingIndent(AWidth);
}

TFmtReference* TFootnoteFormater::PreviousReference(int32_t AGroupIndex, int32_t ARefIndex) const {
  const TFmtRefGroups* groups = Groups();
  if (groups == nullptr || AGroupIndex < 0 || AGroupIndex >= groups->Count()) return nullptr;
  const TFmtRefGroup& group = *groups->Items(AGroupIndex);
  if (group.References().Count() == 1) {
    if (AGroupIndex > 0) {
      const TFmtRefGroup* before = groups->Items(AGroupIndex - 1);
      return HoldsReferences(before) ? before->References().GetItems(0) : nullptr;
    }
    if (!HoldsGroups(FPrevGroups)) return nullptr;
    const TFmtRefGroup* first = FPrevGroups->Items(0);
    const TFmtRefGroup* last = FPrevGroups->Items(FPrevGroups->Count() - 1);
    if (!HoldsReferences(first) || !HoldsReferences(last)) return nullptr;
    return last->References().GetItems(last->References().Count() - 1);
  }
  if (ARefIndex <= 0 || ARefIndex >= group.References().Count()) return nullptr;
  return group.References().GetItems(ARefIndex - 1);
}

bool TFootnoteFormater::SameReference(const TFmtReference& ARef, const TFmtReference& APrevious) {
  // Item IDs count within one library; a document may cite from several.
  return ARef.ID() == APrevious.ID() && ARef.DBUID() == APrevious.DBUID();
}

bool TFootnoteFormater::RepeatsSource(TFmtReference& ARef, TFmtReference& APrevious,
                                      TQZStyleTemplateFields& AFields) {
  int32_t lastMatch = -1;
  WideString buffer;
  WideString previousBuffer;
  for (int32_t k = 0; k < AFields.Count(); ++k) {
    const TQZStyleTemplateField& field = AFields.Items(k);
    if (field.FieldType() != scftField || field.Status() == scfsSkip) continue;
    if (ARef.ValueView(field.Text(), buffer) != APrevious.ValueView(field.Text(), previousBuffer)) {
      break;
    }
    lastMatch = k;
  }
  if (lastMatch < 0) return false;
  for (int32_t k = 0; k <= lastMatch; ++k) AFields.Items(k).SetStatus(scfsSkip);
  return true;
}

void TFootnoteFormater::OutputLeadingNumber(TFmtReference& ARef, TFmtRefGroup& AGroup,
                                            TQZStyleTemplateFields& AFields) {
  if (AFields.Count() == 0 || AFields.Items(0).FieldType() != scftBibNum) return;
  for (int32_t k = 0; k < AFields.Count(); ++k) {
    TQZStyleTemplateField& field = AFields.Items(k);
    if (k > 0 && field.FieldType() != scftText) break;
    // A text that the template leaves out for this reference stays out.
    if (field.Status() != scfsSkip) OutputTemplateField(ARef, &AGroup, field);
    field.SetStatus(scfsSkip);
  }
}

void TFootnoteFormater::DoBeforeReference(int32_t AGroupIndex, int32_t ARefIndex,
                                          TQZStyleTemplateFields& AFields) {
  if (AGroupIndex > 0) FPrevGroups = Groups();
  // Repeats are shortened only on the same page.
  if (!FootnoteFormat().GenFootnotes() || !HoldsGroups(Groups()) || !HoldsGroups(FPrevGroups) ||
      Groups()->Items(0)->PageNumber() != FPrevGroups->Items(0)->PageNumber()) {
    return;
  }
  TFmtRefGroup& group = *Groups()->Items(AGroupIndex);
  TFmtReference& ref = *group.References().GetItems(ARefIndex);
  OutputLeadingNumber(ref, group, AFields);
  const TQZStyleFootnoteRepeated& repeated = FootnoteFormat().Footnotes().Repeated();
  TFmtReference* previous = PreviousReference(AGroupIndex, ARefIndex);
  if (previous == nullptr) return;
  if (repeated.ConsecutiveRef() == scfcrReplace && SameReference(ref, *previous)) {
    for (int32_t k = 0; k < AFields.Count(); ++k) AFields.Items(k).SetStatus(scfsSkip);
    OutputTextRuns(repeated.ConsecutiveRefText().Text(), &repeated.ConsecutiveRefText().Font(),
                   false);
  } else if (repeated.ConsecutiveSource() == scfcsReplace &&
             RepeatsSource(ref, *previous, AFields)) {
    OutputTextRuns(repeated.ConsecutiveSourceText().Text(),
                   &repeated.ConsecutiveSourceText().Font(), false);
  }
}

}  // namespace qz
