#include "formatter/QZFmtPass.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "base/QZScopeGuard.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFmtGroupSort.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZReportFormater.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZXUtils.h"
#include "platform/TextMeasurer.h"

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

// What the citation formatter's whole-document preparation writes on a reference: its
// formatted authors (rebuilt from the parsed names; a list without names is left as it was, and
// the suffix only when the lists shorten or keep the last author), pages, volumes and the four
// ambiguity marks. The same record holds the list's values while the preparation runs and the
// preparation's values while the list is written.
struct TFmtPass::TPreparedValues {
  // The reference had parsed authors before the preparation.
  bool Named = false;
  TFmtNameList NamesFmt;
  int32_t NamesFmtCount = 0;
  WideString Suffix;
  // The preparation gave the suffix another value (else it may have left it as it was).
  bool SuffixWritten = false;
  WideString Pages;
  int32_t PageCount = 0;
  int32_t VolumeCount = 0;
  WideString AmbTitle;
  int32_t AmbYearLetter = 0;
  int32_t AmbAddInitial = 0;
  int32_t AmbAuthors = 0;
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
  if (!FSettings.FootnoteFontName.empty()) {
    FFootnoteProducer->SetDefaultFontName(FSettings.FootnoteFontName);
    FFootnoteProducer->SetDefaultFontSizeRTF(FSettings.FootnoteFontSize);
    FFootnoteProducer->SetUseDefaultFont(true);
  }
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
  const bool yearLetters = (flags & rcbfAmbYearLetter) != 0;
  const bool authors = (flags & rcbfAmbAuthors) != 0;
  // The citation formatter's whole-document preparation works the marks out on the shared
  // references and writes more on them (names, pages) than the list may see: the list's values
  // of what it writes are taken aside first and put back afterwards, with the new marks alone,
  // and what the preparation wrote goes aside for the citations. The formatted names it builds
  // anew are moved, not copied; the other values are small.
  TFmtReferences& pool = FDocument.Pool();
  const auto count = static_cast<size_t>(pool.Count());
  const bool rebuildsNames = TCitationFormater::PreparesAuthorNames(FStyle);
  std::vector<TPreparedValues> kept(count);
  for (size_t i = 0; i < count; ++i) {
    TFmtReference& ref = *pool.GetItems(static_cast<int32_t>(i));
    TFmtPersonNames& names = ref.AuthorNames();
    TPreparedValues& list = kept[i];
    list.Named = names.Names().Count() > 0;
    if (list.Named && rebuildsNames) {
      list.NamesFmt = std::exchange(names.NamesFmt(), {});
    } else {
      list.NamesFmt = names.NamesFmt();
    }
    list.NamesFmtCount = names.NamesFmtCount();
    list.Suffix = names.Suffix();
    list.Pages = ref.Pages();
    list.PageCount = ref.PageCount();
    list.VolumeCount = ref.VolumeCount();
    list.AmbTitle = ref.AmbTitle();
    list.AmbYearLetter = ref.AmbYearLetter();
    list.AmbAddInitial = ref.AmbAddInitial();
    list.AmbAuthors = ref.AmbAuthors();
  }
  // An anonymous work's title that stands as its author while the list's run is open reads
  // otherwise once the run has given the author back, as it has when the citations come.
  bool keep = rebuildsNames && !FBibFormater->RunChangedReferences();
  PrepareCitationFormater();
  keep = keep && FCitationFormater->PrepareForAllExecuted() && FCitationFormater->StyleHasAuthor();
  std::vector<TPreparedValues> prepared(count);
  for (size_t i = 0; i < count; ++i) {
    TFmtReference& ref = *pool.GetItems(static_cast<int32_t>(i));
    TFmtPersonNames& names = ref.AuthorNames();
    TPreparedValues& list = kept[i];
    TPreparedValues& mine = prepared[i];
    mine.Named = list.Named;
    // A list without names that the preparation parsed from the author text goes back empty.
    if (!list.Named && names.Names().Count() > 0) {
      names.Names().Clear();
      keep = false;
    }
    mine.NamesFmt = std::move(names.NamesFmt());
    names.NamesFmt() = std::move(list.NamesFmt);
    mine.NamesFmtCount = names.NamesFmtCount();
    names.SetNamesFmtCount(list.NamesFmtCount);
    mine.Suffix = names.Suffix();
    mine.SuffixWritten = mine.Suffix != list.Suffix;
    names.SetSuffix(list.Suffix);
    mine.Pages = ref.Pages();
    ref.SetPages(list.Pages);
    mine.PageCount = ref.PageCount();
    ref.SetPageCount(list.PageCount);
    mine.VolumeCount = ref.VolumeCount();
    ref.SetVolumeCount(list.VolumeCount);
    mine.AmbTitle = ref.AmbTitle();
    ref.SetAmbTitle(list.AmbTitle);
    mine.AmbYearLetter = ref.AmbYearLetter();
    mine.AmbAddInitial = ref.AmbAddInitial();
    mine.AmbAuthors = ref.AmbAuthors();
    ref.SetAmbYearLetter(yearLetters ? mine.AmbYearLetter : list.AmbYearLetter);
    ref.SetAmbAddInitial(authors ? mine.AmbAddInitial : list.AmbAddInitial);
    ref.SetAmbAuthors(authors ? mine.AmbAuthors : list.AmbAuthors);
  }
  if (keep) {
    FPrepared = std::move(prepared);
    FPreparedKept = true;
  }
}

bool TFmtPass::RestoreCitationPreparation() {
  if (!FPreparedKept) return false;
  FPreparedKept = false;
  std::vector<TPreparedValues> prepared = std::move(FPrepared);
  FPrepared.clear();
  TFmtReferences& pool = FDocument.Pool();
  if (static_cast<size_t>(pool.Count()) != prepared.size()) return false;
  // What a preparation now would read must be what the kept one read: the parsed names, and
  // the formatted form of a list without names (it counts for the marks). A suffix that the
  // preparation may have left as it was must not have changed since.
  for (size_t i = 0; i < prepared.size(); ++i) {
    const TPreparedValues& mine = prepared[i];
    const TFmtPersonNames& names = pool.GetItems(static_cast<int32_t>(i))->AuthorNames();
    if (mine.Named) {
      if (names.Names().Count() == 0) return false;
      if (!mine.SuffixWritten && names.Suffix() != mine.Suffix) return false;
    } else if (names.Names().Count() > 0 || names.NamesFmt() != mine.NamesFmt ||
               names.NamesFmtCount() != mine.NamesFmtCount) {
      return false;
    }
  }
  for (size_t i = 0; i < prepared.size(); ++i) {
    TPreparedValues& mine = prepared[i];
    TFmtReference& ref = *pool.GetItems(static_cast<int32_t>(i));
    if (mine.Named) {
      TFmtPersonNames& names = ref.AuthorNames();
      names.NamesFmt() = std::move(mine.NamesFmt);
      names.SetNamesFmtCount(mine.NamesFmtCount);
      names.SetSuffix(mine.Suffix);
    }
    ref.SetPages(mine.Pages);
    ref.SetPageCount(mine.PageCount);
    ref.SetVolumeCount(mine.VolumeCount);
    ref.SetAmbTitle(mine.AmbTitle);
    ref.SetAmbYearLetter(mine.AmbYearLetter);
    ref.SetAmbAddInitial(mine.AmbAddInitial);
    ref.SetAmbAuthors(mine.AmbAuthors);
  }
  // The citations start with none cited, as the preparation did.
  FCitedRefUIDs.Clear();
  FCitationFormater->SetCitedRefUIDs(&FCitedRefUIDs);
  return true;
}

bool TFmtPass::MeasuresNumberColumn() const {
  // As the list measures it: with a hanging indent, the texts and numbers before the entries.
  const TQZStyleFormat& list = FStyle.DefaultLayer().Current();
  if (!list.Layout().EnableHangingIndent()) return false;
  const TQZStyleTemplateFields& prefix = list.Bibliography().PrefixFields();
  for (int32_t k = 0; k < prefix.Count(); ++k) {
    const TSCFieldType type = prefix.Items(k).FieldType();
    if (type == scftText || type == scftRecNum || type == scftBibNum) return true;
  }
  return false;
}

void TFmtPass::FormatBibliography() {
  FBibliographyWritten = false;
  FPrepared.clear();
  FPreparedKept = false;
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
  // A list that measures its number column asks the process's measurer, whose making starts
  // the font library (its configuration and font caches read): that is made on a thread of its
  // own while the list is prepared, and the measuring waits for it only if it is not done.
  std::thread measurerStart;
  auto joinMeasurerStart = OnScopeExit([&measurerStart] {
    if (measurerStart.joinable()) measurerStart.join();
  });
  if (FSettings.Context.TextMeasurer == nullptr && Format().GenBib() && MeasuresNumberColumn()) {
    // A thread that does not start leaves the making to the measuring; a measurer that cannot
    // be made fails again, and is reported, where it is asked for.
    try {
      measurerStart = std::thread([] {
        try {
          platform::TextMeasurer();
        } catch (...) {
        }
      });
    } catch (const std::system_error&) {
    }
  }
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
  if (!RestoreCitationPreparation()) PrepareCitationFormater();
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
    if (FootnoteStyle() && StandsInNote(c.Groups())) {
      // A note holds no note: the citation writes its note's text where it stands, and the other
      // citations are numbered, shortened and abbreviated as if it were not there.
      FCitationProducers.push_back(nullptr);
      if (wanted) {
        c.RestoreExtras();
        SortGroups(c.Groups(), sortType, sortOrder);
        FFootnoteFormater->SetProducer(FFootnoteProducer.get());
        result.Formatted = FFootnoteFormater->ExecuteInNote(c.Groups(), result.Rtf, result.Text);
        FFootnoteProducer->TakeTexts();
      }
      continue;
    }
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
        FFootnoteFormater->SetOmitLayoutStartBeforeBibNumber(FSettings.FootnoteAutoNumbering);
        FFootnoteFormater->SetProducer(FFootnoteProducer.get());
        FFootnoteProducer->TakeTexts();
        if (FFootnoteFormater->Execute()) {
          result.Footnotes.Assign(FFootnoteFormater->Results());
          result.Footnotes.SetAutoNumbering(FSettings.FootnoteAutoNumbering);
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
