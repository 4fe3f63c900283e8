#include "formatter/QZEndnoteFormater.h"

#include <algorithm>

#include "formatter/QZRtfProducer.h"

namespace qz {

namespace {

// The list settings: the current format of the default layer.
TQZStyleFormat& ListFormat(const TStyleConfigFile& Style) { return Style.DefaultLayer().Current(); }

}  // namespace

bool TEndnoteFormater::CanExecute() {
  return TBibFormater::CanExecute() && ListFormat(*Style()).Bibliography().Templates().Count() > 0;
}

void TEndnoteFormater::CalculateBibNumberings() {
  if (Style() == nullptr || Groups() == nullptr) return;
  if (!ListFormat(*Style()).IsNumberingPerPage()) NumberGroups();
}

void TEndnoteFormater::TranslateNames() {
  TBibFormater::TranslateNames();
  SetStyleHasBibNum(FindBibNumField(ListFormat(*Style()).Bibliography().PrefixFields()));
  CalculateBibNumberings();
  int32_t highest = 0;
  bool first = true;
  for (const TFmtRefGroup* group : *Groups()) {
    highest = first ? group->BibNum() : std::max(highest, group->BibNum());
    first = false;
  }
  SetMaxBibNumLength(highest == 0 ? 1 : static_cast<int32_t>(IntToStr(highest).size()));
}

void TEndnoteFormater::ApplyAmbiguityMarks(TFmtReference& ARef) {
  // An entry that stands as a repeated author shows its repeated-author form, marks or not.
  if (AuthorsRepeated(ARef) || !ARef.ApplyAmbiguity()) return;
  SelectStyleLayer(&ARef);
  TQZStyleAuthorLists lists;
  lists.Assign(StyleLayer()->Current().Bibliography().AuthorLists());
  ARef.ApplyAmbiguity(&lists, Style()->AmbiguousCitationSetting().IncludeNameInitials());
}

void TEndnoteFormater::DoBeginOutput() {
  // The author names were formatted for this list just before; the marks of the citation
  // formatter's last run now add what tells ambiguous works apart.
  for (TFmtRefGroup* group : *Groups()) {
    if (group->IsMirror()) continue;
    TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) ApplyAmbiguityMarks(*refs.Items(i));
  }
  OutputListTitle();
}

void TEndnoteFormater::OutputListTitle() {
  if (FOmitParaLayout || Groups()->Count() == 0) return;
  const TQZStyleLayout& layout = ListFormat(*Style()).Layout();
  if (auto* rtf = dynamic_cast<TQZRtfProducer*>(Producer())) {
    rtf->SetDefaultFontSizeRTF(layout.Font().Size());
    rtf->SetDefaultFontName(layout.Font().Name());
    rtf->SetDefaultFontNameLocal(layout.LocaleFontName());
    rtf->SetUseDefaultFont(true);
  }
  // The WPS web host writes the title paragraph whatever the title holds.
  const bool always = Context().IsWpsHost();
  auto writeTitle = [&](const WideString& Text, const TQZStyleFont& Font) {
    if (!always && Trim(Text).empty()) return;
    WriteLayoutParagraph(layout.BibTitlePara());
    OutputTextRuns(Text, &Font, false);
  };
  if (IsOutputSecondList()) {
    const TQZStyleText& header = Style()->DualLanguageOptions().SecondListHeader();
    writeTitle(header.Text(), header.Font());
  } else {
    writeTitle(layout.BibTitle(), layout.BibTitleFont());
  }
}

void TEndnoteFormater::DoEndOutput() {
  if (!FOmitParaLayout) WriteLayoutParagraph(ListFormat(*Style()).Layout().Para());
}

void TEndnoteFormater::DoBeginGroup(int32_t AIndex) {
  if (FOmitParaLayout && AIndex == 0) return;
  WriteLayoutParagraph(ListFormat(*Style()).Layout().Para());
}

void TEndnoteFormater::DoProgress(int32_t APosition, int32_t ARange) {
  if (FOnProgress) FOnProgress(APosition, ARange);
  if (Context().Progress != nullptr) Context().Progress->Update(ARange, APosition);
}

void TEndnoteFormater::ApplyLayoutStart(int32_t AWidth) {
  TBibFormater::ApplyLayoutStart(AWidth);
  if (Style() != nullptr) ListFormat(*Style()).Layout().Para().SetLayoutStartLength(AWidth);
}

}  // namespace qz
