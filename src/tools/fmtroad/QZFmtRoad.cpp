#include "tools/fmtroad/QZFmtRoad.h"

#include <chrono>
#include <utility>

#include "base/QZScopeGuard.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZReportFormater.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZXUtils.h"
#include "tools/fmtroad/QZFmtRoadSort.h"
#include "tools/fmtroad/QZRtfDocumentBuilder.h"

namespace qz::tools::fmtroad {

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

std::unique_ptr<TQZRtfProducer> NewProducer() { return std::make_unique<TQZRtfProducerEx>(); }

}  // namespace

// The footnote formatter writes each footnote into the producer, reads it and clears the
// producer for the next: the plain text of each footnote is taken as the producer is cleared.
class TFootnoteProducer : public TQZRtfProducerEx {
 public:
  void Clear() override {
    if (Buffer().Size() > 0) FTexts.push_back(PureText());
    TQZRtfProducerEx::Clear();
  }
  std::vector<WideString> TakeTexts() { return std::exchange(FTexts, {}); }

 private:
  std::vector<WideString> FTexts;
};

TFmtRoad::TFmtRoad(TFmtRoadDocument& ADocument, const TStyleConfigFile& AStyle,
                   const TFmtRoadSettings& ASettings)
    : FDocument(ADocument),
      FStyle(AStyle),
      FSettings(ASettings),
      FBibFormater(std::make_unique<TEndnoteFormater>()),
      FCitationFormater(std::make_unique<TCitationFormater>()),
      FFootnoteFormater(std::make_unique<TFootnoteFormater>()),
      FReportFormater(std::make_unique<TReportFormater>()),
      FBibProducer(NewProducer()),
      FFootnoteProducer(std::make_unique<TFootnoteProducer>()),
      FReportProducer(NewProducer()) {
  for (TBibFormater* list : {static_cast<TBibFormater*>(FBibFormater.get()),
                             static_cast<TBibFormater*>(FFootnoteFormater.get())}) {
    list->SetTextMeasurer(FSettings.TextMeasurer);
  }
  for (TQZCustomFormater* formater : {static_cast<TQZCustomFormater*>(FBibFormater.get()),
                                      static_cast<TQZCustomFormater*>(FCitationFormater.get()),
                                      static_cast<TQZCustomFormater*>(FFootnoteFormater.get()),
                                      static_cast<TQZCustomFormater*>(FReportFormater.get())}) {
    formater->OleEditorProp().SetTabStop(FSettings.TabStop);
  }
  FBibFormater->SetProgress(FSettings.Progress);
}

TFmtRoad::~TFmtRoad() = default;

TQZStyleFormatReferences& TFmtRoad::Format() const { return FStyle.DefaultLayer().References(); }

bool TFmtRoad::FootnoteStyle() const { return Format().GenFootnotes(); }

bool TFmtRoad::HandleMirrorGroups() const {
  return !FootnoteStyle() || Format().Footnotes().Repeated().ConsecutiveRef() == scfcrOmit;
}

void TFmtRoad::Run() {
  FResults.clear();
  for (int32_t i = 0; i < FDocument.CitationCount(); ++i) {
    FResults.push_back(std::make_unique<TFmtRoadCitationResult>());
  }
  FCitationProducers.clear();
  FBibliographyRtf.clear();
  FBibliographyText.clear();
  FReportRtf.clear();
  FReportText.clear();
  FTimes = {};
  if (HandleMirrorGroups()) {
    FDocument.MarkMirrorGroups(FootnoteStyle());
  } else {
    FDocument.ClearMirrorGroups();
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

void TFmtRoad::PrepareCitationFormater() {
  FCitationFormater->SetStyle(&FStyle);
  FCitationFormater->SetReferences(&FDocument.Pool());
  FCitedRefUIDs.Clear();
  FCitationFormater->SetCitedRefUIDs(&FCitedRefUIDs);
  FCitationFormater->DoPrepareForAll();
  FCitationFormater->SetAllRefGroups(&FDocument.Groups());
}

namespace {

// A name list as the list prepared it: its formatted entries, or all of it when the list left
// it unparsed (the citations then parse it, and the list's own run must find it as it was).
struct TKeptNames {
  bool Whole = false;
  TFmtPersonNames All;
  TFmtNameList NamesFmt;
  int32_t NamesFmtCount = 0;
  WideString Suffix;
  WideString AnonymousText;

  void Keep(const TFmtPersonNames& Names) {
    Whole = Names.Names().Count() == 0;
    if (Whole) {
      All.Assign(Names);
      return;
    }
    NamesFmt = Names.NamesFmt();
    NamesFmtCount = Names.NamesFmtCount();
    Suffix = Names.Suffix();
    AnonymousText = Names.AnonymousText();
  }
  void PutBack(TFmtPersonNames& Names) const {
    if (Whole) {
      Names.Assign(All);
      return;
    }
    Names.NamesFmt() = NamesFmt;
    Names.SetNamesFmtCount(NamesFmtCount);
    Names.SetSuffix(Suffix);
    Names.SetAnonymousText(AnonymousText);
  }
};

// What the citation formatter's whole-document preparation may change on a reference that the
// list has prepared: the values of the formatting pass that a copy of the reference carries
// and that a citation writes (the author names as formatted, not the editors', which citations
// never show; the parsed names it only adds where there were none; the library data it only
// reads). Kept and put back instead of whole copies of the references, which cost as much as
// the list's own preparation.
struct TPreparedState {
  TKeptNames AuthorNames;
  TKeptNames TranslatedNames;
  WideString AmbTitle;
  WideString Pages;
  WideString Journal;
  WideString PublisherText;
  int32_t AmbYearLetter = 0;
  int32_t AmbAddInitial = 0;
  int32_t AmbAuthors = 0;
  int32_t PageCount = 0;
  int32_t VolumeCount = 0;
  bool OmitAuthors = false;
  bool JournalUseAbbrevFont = false;
  bool AnonymousOutputed = false;
  bool IsAnonymous = false;

  void Keep(TFmtReference& Ref) {
    AuthorNames.Keep(Ref.AuthorNames());
    TranslatedNames.Keep(Ref.TranslatedNames());
    AmbTitle = Ref.AmbTitle();
    AmbYearLetter = Ref.AmbYearLetter();
    AmbAddInitial = Ref.AmbAddInitial();
    AmbAuthors = Ref.AmbAuthors();
    Pages = Ref.Pages();
    Journal = Ref.Journal();
    PublisherText = Ref.PublisherText();
    PageCount = Ref.PageCount();
    VolumeCount = Ref.VolumeCount();
    OmitAuthors = Ref.OmitAuthors();
    JournalUseAbbrevFont = Ref.JournalUseAbbrevFont();
    AnonymousOutputed = Ref.AnonymousOutputed();
    IsAnonymous = Ref.IsAnonymous();
  }

  void PutBack(TFmtReference& Ref) const {
    AuthorNames.PutBack(Ref.AuthorNames());
    TranslatedNames.PutBack(Ref.TranslatedNames());
    Ref.SetAmbTitle(AmbTitle);
    Ref.SetAmbYearLetter(AmbYearLetter);
    Ref.SetAmbAddInitial(AmbAddInitial);
    Ref.SetAmbAuthors(AmbAuthors);
    Ref.SetPages(Pages);
    Ref.SetJournal(Journal);
    Ref.SetPublisherText(PublisherText);
    Ref.SetPageCount(PageCount);
    Ref.SetVolumeCount(VolumeCount);
    Ref.SetOmitAuthors(OmitAuthors);
    Ref.SetJournalUseAbbrevFont(JournalUseAbbrevFont);
    Ref.SetAnonymousOutputed(AnonymousOutputed);
    Ref.SetIsAnonymous(IsAnonymous);
  }
};

}  // namespace

void TFmtRoad::ApplyAmbiguityToBibliography() {
  const TQZStyleAmbiguousSetting& setting = FStyle.AmbiguousCitationSetting();
  const bool yearLetters = setting.AddLetterForYear() != scaylAsIs;
  const bool authors = setting.AddAuthors() || setting.IncludeNameInitials() != scniUndefined;
  if (!yearLetters && !authors) return;
  // The citation formatter's whole-document preparation works the marks out on the shared
  // references and changes more of them (names, pages) than the list may see: what it may
  // change is kept first and put back afterwards, with the new marks alone.
  TFmtReferences& pool = FDocument.Pool();
  std::vector<TPreparedState> kept(static_cast<size_t>(pool.Count()));
  for (int32_t i = 0; i < pool.Count(); ++i) kept[static_cast<size_t>(i)].Keep(*pool.GetItems(i));
  PrepareCitationFormater();
  for (int32_t i = 0; i < pool.Count(); ++i) {
    TFmtReference& ref = *pool.GetItems(i);
    const int32_t yearLetter = ref.AmbYearLetter();
    const int32_t initial = ref.AmbAddInitial();
    const int32_t added = ref.AmbAuthors();
    kept[static_cast<size_t>(i)].PutBack(ref);
    if (yearLetters) ref.SetAmbYearLetter(yearLetter);
    if (authors) {
      ref.SetAmbAddInitial(initial);
      ref.SetAmbAuthors(added);
    }
  }
}

void TFmtRoad::FormatBibliography() {
  FBibliographyWritten = false;
  TFmtReferences& pool = FDocument.Pool();
  for (int32_t i = 0; i < pool.Count(); ++i) {
    pool.GetItems(i)->ClearExtraInfo();
    pool.GetItems(i)->SetOmitAuthors(false);
  }
  if (FDocument.Groups().Count() == 0) return;
  FBibFormater->SetStyle(&FStyle);
  FBibFormater->SetGroups(&FDocument.Groups());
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

void TFmtRoad::FormatCitations() {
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
    FFootnoteFormater->SetAllRefGroups(&FDocument.Groups());
  }
  TFmtRoadCitation* previous = nullptr;
  for (int32_t i = 0; i < FDocument.CitationCount(); ++i) {
    TFmtRoadCitation& c = FDocument.Citations(i);
    TFmtRoadCitationResult& result = *FResults[static_cast<size_t>(i)];
    FCitationProducers.push_back(NewProducer());
    c.RestoreExtras();
    FCitationFormater->SetGroups(&c.Groups());
    FCitationFormater->SetUseSecondTemplates(c.UseSecondTemplates());
    FCitationFormater->SetProducer(FCitationProducers.back().get());
    if (FCitationFormater->CanExecute()) {
      SortGroups(c.Groups(), sortType, sortOrder);
      FCitationFormater->DoPrepare();
      FCitationFormater->SetCurrentPositionFontName(FSettings.FontName);
      FCitationFormater->SetCurrentPositionFontSize(FSettings.FontSize);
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
    if (c.ContainNonMirrorGroup()) previous = &c;
    // The references cited so far, for the abbreviation of later citations.
    for (TFmtRefGroup* group : c.Groups()) {
      for (int32_t k = 0; k < group->References().Count(); ++k) {
        FCitedRefUIDs.Add(GUIDToWideString(group->References().GetItems(k)->UID()));
      }
    }
  }
  FTimes.CitationEach = MillisecondsSince(start);
}

void TFmtRoad::FormatReport() {
  FReportDone = false;
  if (!FSettings.GenerateReport || FDocument.Groups().Count() == 0) return;
  FReportFormater->SetGroups(&FDocument.Groups());
  FReportFormater->SetStyle(&FStyle);
  FReportFormater->SetProducer(FReportProducer.get());
  FReportDone = FReportFormater->Execute();
}

void TFmtRoad::OutputBibliography() {
  if (!FBibliographyWritten) return;
  FBibFormater->SetProducer(FBibProducer.get());
  FBibliographyRtf = FBibFormater->GetResult();
  FBibliographyText = FBibProducer->PureText();
}

void TFmtRoad::OutputCitations() {
  for (int32_t i = 0; i < CitationCount(); ++i) {
    TFmtRoadCitationResult& result = *FResults[static_cast<size_t>(i)];
    TQZRtfProducer& producer = *FCitationProducers[static_cast<size_t>(i)];
    FCitationFormater->SetProducer(&producer);
    if (!result.Formatted) continue;
    result.Rtf = FCitationFormater->GetResult();
    result.Text = producer.PureText();
  }
  FCitationFormater->SetProducer(nullptr);
  FCitationProducers.clear();
}

void TFmtRoad::OutputReport() {
  if (!FReportDone) return;
  TCitationReportMap map(4093);
  for (TFmtRefGroup* group : FDocument.Groups()) {
    for (int32_t k = 0; k < group->References().Count(); ++k) {
      const TGUID uid = group->References().GetItems(k)->UID();
      if (map.Exists(uid)) continue;
      const TFmtRoadCitation* citation = FDocument.FindCitation(uid);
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

std::string TFmtRoad::DocumentRtf() const {
  TRtfDocumentBuilder doc;
  TQZRtfProducer text;
  // A paragraph of one text in one font.
  auto paragraph = [&](const WideString& AText, const TQZStyleFont& AFont, bool AFirst) {
    text.Clear();
    if (!AFirst) text.WriteParagraph(TQZStyleLayoutParagraph());
    text.WriteText(AText, &AFont);
    doc.AppendDocument(text.GetResult());
  };
  TQZStyleFont title;
  title.SetPlainName(false);
  title.SetName(FSettings.FontName);
  title.SetPlainSize(false);
  title.SetSize(32);
  title.SetBold(true);
  TQZStyleFont heading;
  heading.Assign(title);
  heading.SetSize(28);
  TQZStyleFont body;
  body.Assign(title);
  body.SetSize(FSettings.FontSize);
  body.SetBold(false);

  paragraph(u"Formatted with the style " + FStyle.Title(), title, true);
  paragraph(u"Citations", heading, false);
  for (int32_t i = 0; i < CitationCount(); ++i) {
    const TFmtRoadCitationResult& result = CitationResult(i);
    paragraph(IntToStr(i + 1) + u". ", body, false);
    if (!FootnoteStyle()) {
      if (!result.Rtf.empty()) doc.AppendDocument(result.Rtf);
      continue;
    }
    // A footnote style's citation is its footnotes: each a numbered mark with its note.
    for (int k = 0; k < result.Footnotes.Count(); ++k) {
      doc.AppendRaw("{\\super\\chftn}");
      doc.AppendDocument(result.Footnotes.Items(k).Output(),
                         "\\footnote\\pard\\plain{\\super\\chftn}");
    }
  }
  if (!FBibliographyRtf.empty()) {
    paragraph(u"Bibliography", heading, false);
    doc.AppendDocument(FBibliographyRtf);
  }
  if (!FReportRtf.empty()) {
    paragraph(u"Proofread report", heading, false);
    doc.AppendDocument(FReportRtf);
  }
  return doc.Result();
}

}  // namespace qz::tools::fmtroad
