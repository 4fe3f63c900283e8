#include "formatter/QZFmtPass.h"

#include <chrono>
#include <utility>

#include "base/QZScopeGuard.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFmtGroupSort.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZReportFormater.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZXUtils.h"

namespace qz {

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

std::unique_ptr<TQZRtfProducer> NewProducer(const TFmtRunContext& Context) {
  auto producer = std::make_unique<TQZRtfProducerEx>();
  producer->SetKeepPureText(Context.IsWpsHost());
  return producer;
}

}  // namespace

TRefCitToBibFlags AmbiguityFlags(const TStyleConfigFile& AStyle) {
  const TQZStyleAmbiguousSetting& setting = AStyle.AmbiguousCitationSetting();
  TRefCitToBibFlags flags = 0;
  if (setting.AddLetterForYear() != scaylAsIs) flags |= rcbfAmbYearLetter;
  if (setting.AddAuthors() || setting.IncludeNameInitials() != scniUndefined) {
    flags |= rcbfAmbAuthors;
  }
  return flags;
}

// The footnote formatter writes each footnote into the producer, reads it and clears the
// producer for the next: the plain text of each footnote is taken as the producer is cleared.
class TFmtPassFootnoteProducer : public TQZRtfProducerEx {
 public:
  void Clear() override {
    if (Buffer().Size() > 0) FTexts.push_back(PureText());
    TQZRtfProducerEx::Clear();
  }
  std::vector<WideString> TakeTexts() { return std::exchange(FTexts, {}); }

 private:
  std::vector<WideString> FTexts;
};

TFmtPass::TFmtPass(IFmtPassDocument& ADocument, const TStyleConfigFile& AStyle,
                   const TFmtPassSettings& ASettings)
    : FDocument(ADocument),
      FStyle(AStyle),
      FSettings(ASettings),
      FBibFormater(std::make_unique<TEndnoteFormater>()),
      FCitationFormater(std::make_unique<TCitationFormater>()),
      FFootnoteFormater(std::make_unique<TFootnoteFormater>()),
      FReportFormater(std::make_unique<TReportFormater>()),
      FBibProducer(NewProducer(ASettings.Context)),
      FFootnoteProducer(std::make_unique<TFmtPassFootnoteProducer>()),
      FReportProducer(NewProducer(ASettings.Context)) {
  FFootnoteProducer->SetKeepPureText(FSettings.Context.IsWpsHost());
  for (TQZCustomFormater* formater : {static_cast<TQZCustomFormater*>(FBibFormater.get()),
                                      static_cast<TQZCustomFormater*>(FCitationFormater.get()),
                                      static_cast<TQZCustomFormater*>(FFootnoteFormater.get()),
                                      static_cast<TQZCustomFormater*>(FReportFormater.get())}) {
    formater->SetContext(FSettings.Context);
    formater->OleEditorProp().SetTabStop(FSettings.TabStop);
  }
}

TFmtPass::~TFmtPass() = default;

TQZStyleFormatReferences& TFmtPass::Format() const { return FStyle.DefaultLayer().References(); }

bool TFmtPass::FootnoteStyle() const { return Format().GenFootnotes(); }

bool TFmtPass::HandleMirrorGroups() const {
  return !FootnoteStyle() || Format().Footnotes().Repeated().ConsecutiveRef() == scfcrOmit;
}

void TFmtPass::Run() {
  FResults.clear();
  for (int32_t i = 0; i < FDocument.CitationCount(); ++i) {
    FResults.push_back(std::make_unique<TFmtPassCitationResult>());
  }
  FCitationProducers.clear();
  FBibliographyRtf.clear();
  FBibliographyText.clear();
  FReportRtf.clear();
  FReportText.clear();
  FTimes = {};
  if (HandleMirrorGroups()) {
    MarkMirrorGroups(FDocument.Groups().View(), FootnoteStyle());
  } else {
    ClearMirrorGroups(FDocument.Groups().View());
  }

  TClock::time_point start = TClock::now();
  FormatBibliography();
  FTimes.Bibliography = MillisecondsSince(start);

  start = TClock::now();
  FormatCitations();
  FTimes.Citations = MillisecondsSince(start);

  start = TClock::now();
  FormatReport();
  FTimes.Report = MillisecondsSince(start);

  // The outputs, in the add-ins' order.
  start = TClock::now();
  OutputBibliography();
  const double listRead = MillisecondsSince(start);
  FTimes.Bibliography += listRead;
  FTimes.ListOutput += listRead;
  start = TClock::now();
  OutputCitations();
  const double citationsRead = MillisecondsSince(start);
  FTimes.Citations += citationsRead;
  FTimes.CitationEach += citationsRead;
  start = TClock::now();
  OutputReport();
  FTimes.Report += MillisecondsSince(start);
}

void TFmtPass::PrepareCitationFormater() {
  FCitationFormater->SetStyle(&FStyle);
  FCitationFormater->SetReferences(&FDocument.Pool());
  FCitedRefUIDs.Clear();
  FCitationFormater->SetCitedRefUIDs(&FCitedRefUIDs);
  FCitationFormater->DoPrepareForAll();
  FCitationFormater->SetAllRefGroups(&FDocument.Groups().View());
}

void TFmtPass::ApplyAmbiguityToBibliography() {
  const TRefCitToBibFlags flags = AmbiguityFlags(FStyle);
  if (flags == 0) return;
  TFmtRefItemCitToBib kept(FDocument.Pool());
  PrepareCitationFormater();
  kept.Restore(flags);
}

void TFmtPass::FormatBibliography() {
  FBibliographyWritten = false;
  TFmtReferences& pool = FDocument.Pool();
  for (int32_t i = 0; i < pool.Count(); ++i) {
    pool.GetItems(i)->ClearExtraInfo();
    pool.GetItems(i)->SetOmitAuthors(false);
  }
  if (FDocument.Groups().Count() == 0) return;
  FBibFormater->SetStyle(&FStyle);
  FBibFormater->SetGroups(&FDocument.Groups().View());
  FBibFormater->SetProducer(FBibProducer.get());
  if (!FBibFormater->CanExecute()) return;
  TClock::time_point start = TClock::now();
  FBibFormater->DoPrepare();
  FTimes.ListPreparation = MillisecondsSince(start);
  // A failure between the preparation and the list still gives the references back what the
  // preparation changed.
  auto clearup = OnScopeExit([this] { FBibFormater->DoClearup(); });
  start = TClock::now();
  ApplyAmbiguityToBibliography();
  FTimes.ListAmbiguity = MillisecondsSince(start);
  start = TClock::now();
  const TQZStyleBibliography& list = Format().Bibliography();
  SortGroups(FDocument.Groups(), FootnoteStyle() ? scstByAppearance : list.SortType(),
             list.SortOrder());
  FBibFormater->SetStartingNumber(FSettings.StartingNumber);
  FBibFormater->CalculateBibNumberings();
  FTimes.ListSorting = MillisecondsSince(start);
  start = TClock::now();
  if (Format().GenBib()) FBibliographyWritten = FBibFormater->DoExecute();
  FTimes.ListOutput = MillisecondsSince(start);
}

void TFmtPass::FormatCitations() {
  TClock::time_point start = TClock::now();
  PrepareCitationFormater();
  FTimes.CitationPreparation = MillisecondsSince(start);
  start = TClock::now();
  const TQZStyleCitation& citation = Format().Citation();
  const TSCSortType sortType = FootnoteStyle() ? scstByAppearance : citation.SortType();
  const TQZStyleTemplateFields& sortOrder =
      FootnoteStyle() ? Format().Bibliography().SortOrder() : citation.SortOrder();
  if (FootnoteStyle()) {
    // One style for every footnote of the document (the formatter works on its own copy).
    FFootnoteFormater->SetStyle(&FStyle);
    FFootnoteFormater->SetAllRefGroups(&FDocument.Groups().View());
  }
  IFmtPassCitation* previous = nullptr;
  for (int32_t i = 0; i < FDocument.CitationCount(); ++i) {
    IFmtPassCitation& c = FDocument.Citations(i);
    TFmtPassCitationResult& result = *FResults[static_cast<size_t>(i)];
    // A citation the caller does not ask for is not written, but still counts as cited before
    // the later ones.
    const bool wanted = !FSettings.CitationFilter || FSettings.CitationFilter(i);
    FCitationProducers.push_back(wanted ? NewProducer(FSettings.Context) : nullptr);
    if (wanted) {
      c.RestoreExtras();
      FCitationFormater->SetGroups(&c.Groups());
      FCitationFormater->SetUseSecondTemplates(c.UseSecondTemplates());
      FCitationFormater->SetProducer(FCitationProducers.back().get());
      if (FCitationFormater->CanExecute()) {
        SortGroups(c.Groups(), sortType, sortOrder);
        FCitationFormater->DoPrepare();
        WideString fontName = FSettings.FontName;
        int32_t fontSize = FSettings.FontSize;
        c.Font(fontName, fontSize);
        FCitationFormater->SetCurrentPositionFontName(fontName);
        FCitationFormater->SetCurrentPositionFontSize(fontSize);
        result.Formatted = FCitationFormater->DoExecute();
      }
      if (FootnoteStyle()) {
        FFootnoteFormater->SetGroups(&c.Groups());
        FFootnoteFormater->SetPrevGroups(previous != nullptr ? &previous->Groups() : nullptr);
        // The word processor numbers the footnotes (the document's footnotes are numbered
        // automatically), so their texts leave the number out.
        FFootnoteFormater->SetOmitLayoutStartBeforeBibNumber(true);
        FFootnoteFormater->SetProducer(FFootnoteProducer.get());
        FFootnoteProducer->TakeTexts();
        if (FFootnoteFormater->Execute()) {
          result.Footnotes.Assign(FFootnoteFormater->Results());
          result.Footnotes.SetAutoNumbering(true);
          result.FootnoteTexts = FFootnoteProducer->TakeTexts();
          // Texts that do not pair with the footnotes are not given.
          if (static_cast<int>(result.FootnoteTexts.size()) != result.Footnotes.Count()) {
            result.FootnoteTexts.clear();
          }
        }
      }
    }
    if (ContainNonMirrorGroup(c.Groups())) previous = &c;
    // The references cited so far, for the abbreviation of later citations.
    for (TFmtRefGroup* group : c.Groups()) {
      for (int32_t k = 0; k < group->References().Count(); ++k) {
        FCitedRefUIDs.Add(GUIDToWideString(group->References().GetItems(k)->UID()));
      }
    }
  }
  FTimes.CitationEach = MillisecondsSince(start);
}

void TFmtPass::FormatReport() {
  FReportDone = false;
  if (!FSettings.GenerateReport || FDocument.Groups().Count() == 0) return;
  FReportFormater->SetGroups(&FDocument.Groups().View());
  FReportFormater->SetStyle(&FStyle);
  FReportFormater->SetProducer(FReportProducer.get());
  FReportDone = FReportFormater->Execute();
}

void TFmtPass::OutputBibliography() {
  if (!FBibliographyWritten) return;
  FBibFormater->SetProducer(FBibProducer.get());
  FBibliographyRtf = FBibFormater->GetResult();
  FBibliographyText = FBibProducer->PureText();
}

void TFmtPass::OutputCitations() {
  for (int32_t i = 0; i < CitationCount(); ++i) {
    TFmtPassCitationResult& result = *FResults[static_cast<size_t>(i)];
    TQZRtfProducer* producer = FCitationProducers[static_cast<size_t>(i)].get();
    if (producer == nullptr) continue;
    FCitationFormater->SetProducer(producer);
    if (!result.Formatted) continue;
    result.Rtf = FCitationFormater->GetResult();
    result.Text = producer->PureText();
  }
  FCitationFormater->SetProducer(nullptr);
  FCitationProducers.clear();
}

void TFmtPass::OutputReport() {
  if (!FReportDone) return;
  TCitationReportMap map(4093);
  for (TFmtRefGroup* group : FDocument.Groups()) {
    for (int32_t k = 0; k < group->References().Count(); ++k) {
      const TGUID uid = group->References().GetItems(k)->UID();
      if (map.Exists(uid)) continue;
      IFmtPassCitation* citation = FDocument.FindCitation(uid);
      if (citation == nullptr) continue;
      TCitationReportInfo info;
      info.CitationText = FResults[static_cast<size_t>(citation->Index())]->Text;
      info.BibNum = group->BibNum();
      info.CitationGroupCount = citation->Groups().Count();
      if (FootnoteStyle()) info.CitationPage = citation->PageNumber();
      map.Add(uid, info);
    }
  }
  FReportFormater->FillCitationResult(map);
  FReportFormater->SetProducer(FReportProducer.get());
  FReportRtf = FReportFormater->GetResult();
  FReportText = FReportProducer->PureText();
}

}  // namespace qz
