#include "formatter/QZFootnoteFormater.h"

#include <algorithm>

#include "base/QZScopeGuard.h"
#include "formatter/QZCustomProducer.h"
#include "formatter/QZRtfProducer.h"

namespace qz {

namespace {

bool HoldsGroups(const TFmtRefGroups* AGroups) {
  return AGroups != nullptr && AGroups->Count() > 0;
}

bool HoldsReferences(const TFmtRefGroup* AGroup) {
  return AGroup != nullptr && AGroup->References().Count() > 0;
}

// Where a repeated reference's footnote goes on after the short text: at its cited-pages field,
// or before the literals right in front of it that stand with it alone (its leading comma);
// when none of those literals does, before all of them (the punctuation of a template that
// leaves the cutting of its literals to the automatic dependences). -1 without such a field.
int32_t CitedPagesFrom(const TQZStyleTemplateFields& AFields) {
  int32_t pages = -1;
  for (int32_t k = 0; k < AFields.Count() && pages < 0; ++k) {
    if (AFields.Items(k).FieldType() == scftCitedPages) pages = k;
  }
  if (pages < 0) return -1;
  const auto standsWithPages = [pages](const TQZStyleTemplateField& AField) {
    const TQZStyleDependences& deps = AField.Dependences();
    if (deps.Count() == 0) return false;
    for (int32_t d = 0; d < deps.Count(); ++d) {
      if (deps.Items(d).DependedItem() != pages || !deps.Items(d).DependedField().empty()) {
        return false;
      }
    }
    return true;
  };
  int32_t literals = pages;
  while (literals > 0 && AFields.Items(literals - 1).IsTextOrSpecialTextField()) --literals;
  int32_t from = pages;
  while (from > literals && standsWithPages(AFields.Items(from - 1))) --from;
  return from < pages ? from : literals;
}

}  // namespace

TFootnoteFormater::TFootnoteFormater() : FResults(std::make_unique<TQZFootnoteResults>()) {}

TFootnoteFormater::~TFootnoteFormater() = default;

bool TFootnoteFormater::CanExecute() { return TQZCustomFormater::CanExecute(); }

TQZStyleFormat& TFootnoteFormater::FootnoteFormat() const {
  return Style()->DefaultLayer().Current();
}

void TFootnoteFormater::DoBeginOutput() {
  FResults->Clear();
  FInNoteWritten = false;
}

void TFootnoteFormater::DoBeginGroup(int32_t AIndex) {
  if (!FInNote || !FInNoteWritten) return;
  TQZStyleFont font;
  font.Assign(BufferedFont());
  OutputText(u" ", &font, false);
}

void TFootnoteFormater::DoEndOutput() {
  if (FInNote && FInNoteWritten) FResults->Add().SetOutput(GetResult());
}

bool TFootnoteFormater::ExecuteInNote(const TFmtRefGroups& AGroups, WideString& ARtf,
                                      WideString& AText) {
  ARtf.clear();
  AText.clear();
  const TFmtRefGroups* previous = FPrevGroups;
  const bool omitNumbers = OmitLayoutStartBeforeBibNumber();
  const auto* rtf = dynamic_cast<const TQZRtfProducer*>(Producer());
  // A producer that keeps its plain text across runs holds the runs before this one too.
  const size_t textBefore = rtf != nullptr ? rtf->PureText().size() : 0;
  auto restore = OnScopeExit([this, previous, omitNumbers] {
    FInNote = false;
    FPrevGroups = previous;
    SetOmitLayoutStartBeforeBibNumber(omitNumbers);
    if (Producer() != nullptr) Producer()->Clear();
  });
  FInNote = true;
  FPrevGroups = nullptr;
  SetOmitLayoutStartBeforeBibNumber(true);
  SetGroups(&AGroups);
  if (!Execute() || FResults->Count() == 0) return false;
  ARtf = FResults->Items(0).Output();
  if (rtf != nullptr) AText = rtf->PureText().substr(std::min(textBefore, rtf->PureText().size()));
  return true;
}

void TFootnoteFormater::OutputSuffix(TFmtReference& ARef, TFmtRefGroup& AGroup) {
  TBibFormater::OutputSuffix(ARef, AGroup);
  if (FInNote) {
    FInNoteWritten = true;
    return;
  }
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

const WideString& TFootnoteFormater::PreviousCitedPages(const TFmtReference& APrevious) const {
  return &APrevious == FLastReference ? FLastCitedPages : APrevious.CitPages();
}

void TFootnoteFormater::DoBeforeReference(int32_t AGroupIndex, int32_t ARefIndex,
                                          TQZStyleTemplateFields& AFields) {
  // The text in a note repeats nothing: no note before it is its own.
  if (FInNote) return;
  if (AGroupIndex > 0) FPrevGroups = Groups();
  TFmtRefGroup& group = *Groups()->Items(AGroupIndex);
  TFmtReference& ref = *group.References().GetItems(ARefIndex);
  ShortenRepeat(AGroupIndex, ARefIndex, group, ref, AFields);
  FLastReference = &ref;
  FLastCitedPages = ref.CitPages();
}

void TFootnoteFormater::ShortenRepeat(int32_t AGroupIndex, int32_t ARefIndex, TFmtRefGroup& AGroup,
                                      TFmtReference& ARef, TQZStyleTemplateFields& AFields) {
  // Repeats are shortened only on the same page.
  if (!FootnoteFormat().GenFootnotes() || !HoldsGroups(Groups()) || !HoldsGroups(FPrevGroups) ||
      Groups()->Items(0)->PageNumber() != FPrevGroups->Items(0)->PageNumber()) {
    return;
  }
  OutputLeadingNumber(ARef, AGroup, AFields);
  const TQZStyleFootnoteRepeated& repeated = FootnoteFormat().Footnotes().Repeated();
  TFmtReference* previous = PreviousReference(AGroupIndex, ARefIndex);
  if (previous == nullptr) return;
  if (repeated.ConsecutiveRef() == scfcrReplace && SameReference(ARef, *previous)) {
    // Other pages of the same work send the reader elsewhere: they follow the short text.
    const bool otherPages =
        !ARef.CitPages().empty() && ARef.CitPages() != PreviousCitedPages(*previous);
    const int32_t from = otherPages ? CitedPagesFrom(AFields) : -1;
    for (int32_t k = 0; k < AFields.Count(); ++k) {
      if (from < 0 || k < from) AFields.Items(k).SetStatus(scfsSkip);
    }
    OutputTextRuns(repeated.ConsecutiveRefText().Text(), &repeated.ConsecutiveRefText().Font(),
                   false);
  } else if (repeated.ConsecutiveSource() == scfcsReplace &&
             RepeatsSource(ARef, *previous, AFields)) {
    OutputTextRuns(repeated.ConsecutiveSourceText().Text(),
                   &repeated.ConsecutiveSourceText().Font(), false);
  }
}

}  // namespace qz
