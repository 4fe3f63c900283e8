// One formatting pass over a whole document, as the add-ins run it, from a document's citations
// and references and an output style to the formatted citations, footnotes, bibliography and
// proofread report. The add-ins' format managers, the web host's format system and the demo's
// road all run this pass.
//
// A pass, as callers drive it:
//
//   TFmtPassSettings settings;              // the add-in's settings, the editor's values and
//                                           // the run context (QZFmtRunContext.h)
//   TFmtPass pass(document, style, settings);   // document and style outlive the pass
//   pass.Run();                             // formats, then reads every output
//   pass.CitationResult(i).Rtf;  pass.BibliographyRtf();  pass.ReportRtf();
//
// Run may be called again after the document changed; each run starts from nothing. The order
// is the add-ins' full pass:
//   1. Bibliography: the endnote list formatter prepares the list (translated names, author
//      names for sorting, pages, journals); the ambiguity marks are worked out on the
//      references by the citation formatter's whole-document preparation, and only the marks
//      are carried back; the document's groups are sorted by the style's bibliography sort
//      settings (by appearance in footnote styles) and numbered; a style that makes a list
//      writes it.
//   2. Citations: one citation formatter for the document, prepared once for all references:
//      what its preparation for the list's marks wrote on the references (formatted authors,
//      pages, volumes, marks) was kept aside and is put back, unless the list changed what
//      that preparation read (an anonymous work's title standing as its author while the
//      list ran, a reference without parsed authors formatted otherwise since, a suffix the
//      preparation left alone): then it prepares anew, as it does when the list made no marks;
//      then each citation in document order, its producer its own, its groups sorted by the
//      style's citation sort settings, the references it cited before told to the formatter;
//      in a footnote style each citation's groups then become its footnotes; a citation that
//      stands inside a note of the document's own (its groups InNote) writes its note's text
//      in its place (TFootnoteFormater::ExecuteInNote) and counts for no later citation.
//   3. Report: every group checked, each reference named by the first citation that cites it.
// The outputs are read afterwards, each formatter given its producer again, so that the text it
// held back reaches that producer. A failure of any step passes on; the references then have
// back what the list's preparation changed on them.
//
// Mirrors (groups that repeat an earlier group) are marked as the add-ins mark them when the
// style asks for it: not in footnote styles that shorten repeated footnotes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFmtProgress.h"
#include "formatter/QZFmtRunContext.h"
#include "foundation/addin/QZAddinConsts.h"
#include "foundation/text/WideStrings.h"
#include "model/QZStyleClasses.h"

namespace qz {

class TCitationFormater;
class TEndnoteFormater;
class TFootnoteFormater;
class TQZRtfProducer;
class TReportFormater;
class TFmtPassFootnoteProducer;

// The ambiguity marks that the style's ambiguity setting adds (year letters; added authors or
// initials), which the list takes over from the citations' preparation.
TRefCitToBibFlags AmbiguityFlags(const TStyleConfigFile& AStyle);

// What the add-in's settings and the word processor give a run.
struct TFmtPassSettings {
  // The first bibliography number.
  int32_t StartingNumber = 1;
  // Whether the proofread report is made.
  bool GenerateReport = true;
  // The document text at the citations, for plain fonts: face and size in half points (a
  // citation that knows its own font gives it instead).
  WideString FontName = u"Times New Roman";
  int32_t FontSize = 24;
  // The editor's tab stop in points (the number column of the list).
  double TabStop = 21.0;
  // In a footnote style, the word processor numbers the footnotes: their texts leave the number
  // out and their results ask for automatic numbering. Off, each footnote's mark is the
  // formatter's number, which the add-ins write hidden before the visible citation text.
  bool FootnoteAutoNumbering = false;
  // The footnotes' font where the word processor wants its footnote text font in them: face
  // and size in half points; no face: the style's fonts.
  WideString FootnoteFontName;
  int32_t FootnoteFontSize = 20;
  // The citations to write (by position); empty: all. The others are still counted as cited
  // before the later ones, and their results stay empty.
  std::function<bool(int32_t)> CitationFilter;
  // What every formatter of the pass reads of the process (build profile, text measurer,
  // translated fields, the bibliography's progress display); the producers keep their plain
  // text as its build profile asks.
  TFmtRunContext Context = TFmtRunContext::OfProcess();
};

// What formatting made of one citation.
struct TFmtPassCitationResult {
  // The formatter wrote the citation.
  bool Formatted = false;
  // Its RTF document and plain text.
  WideString Rtf;
  WideString Text;
  // In a footnote style, its footnotes (numbering text and RTF of each; the RTF leaves the
  // number out when the word processor numbers them) and their plain texts.
  TQZFootnoteResults Footnotes;
  std::vector<WideString> FootnoteTexts;
};

// Milliseconds each step took, its output included, and where the first two spent them.
struct TFmtPassTimes {
  double Bibliography = 0;
  double Citations = 0;
  double Report = 0;
  // The list's preparation, the ambiguity marks (the citation formatter's whole-document
  // preparation with what it changes kept and put back), sorting and numbering, the list
  // written and read.
  double ListPreparation = 0;
  double ListAmbiguity = 0;
  double ListSorting = 0;
  double ListOutput = 0;
  // The citation formatter's whole-document preparation, then the citations one by one.
  double CitationPreparation = 0;
  double CitationEach = 0;
};

class TFmtPass {
 public:
  // The document and style are the caller's and must outlive the pass.
  TFmtPass(IFmtPassDocument& ADocument, const TStyleConfigFile& AStyle,
           const TFmtPassSettings& ASettings = {});
  virtual ~TFmtPass();
  TFmtPass(const TFmtPass&) = delete;
  TFmtPass& operator=(const TFmtPass&) = delete;

  // Formats the document; may run again (after the document changed).
  void Run();

  // The style makes footnotes (its default layer's references format).
  bool FootnoteStyle() const;
  int32_t CitationCount() const noexcept { return static_cast<int32_t>(FResults.size()); }
  const TFmtPassCitationResult& CitationResult(int32_t Index) const { return *FResults.at(Index); }
  // The reference list; empty when the style makes none or there is nothing to list.
  const WideString& BibliographyRtf() const noexcept { return FBibliographyRtf; }
  const WideString& BibliographyText() const noexcept { return FBibliographyText; }
  // The proofread report; empty when not made.
  const WideString& ReportRtf() const noexcept { return FReportRtf; }
  const WideString& ReportText() const noexcept { return FReportText; }
  const TFmtPassTimes& Times() const noexcept { return FTimes; }

 protected:
  const TStyleConfigFile& Style() const noexcept { return FStyle; }
  const TFmtPassSettings& Settings() const noexcept { return FSettings; }

 private:
  // The references format of the style's default layer.
  TQZStyleFormatReferences& Format() const;
  bool HandleMirrorGroups() const;
  void PrepareCitationFormater();
  // Puts back what the preparation for the list's marks wrote, when it still holds; false
  // when the citation formatter is to be prepared anew.
  bool RestoreCitationPreparation();
  // Whether the list measures its number column by the text measurer.
  bool MeasuresNumberColumn() const;
  void FormatBibliography();
  void ApplyAmbiguityToBibliography();
  void FormatCitations();
  void FormatReport();
  void OutputBibliography();
  void OutputCitations();
  void OutputReport();

  IFmtPassDocument& FDocument;
  const TStyleConfigFile& FStyle;
  TFmtPassSettings FSettings;
  std::unique_ptr<TEndnoteFormater> FBibFormater;
  std::unique_ptr<TCitationFormater> FCitationFormater;
  std::unique_ptr<TFootnoteFormater> FFootnoteFormater;
  std::unique_ptr<TReportFormater> FReportFormater;
  std::unique_ptr<TQZRtfProducer> FBibProducer;
  std::unique_ptr<TFmtPassFootnoteProducer> FFootnoteProducer;
  std::unique_ptr<TQZRtfProducer> FReportProducer;
  std::vector<std::unique_ptr<TQZRtfProducer>> FCitationProducers;
  TWideStringList FCitedRefUIDs;
  // What the citation formatter's preparation wrote on each reference of the pool, kept while
  // the list is written (QZFmtPass.cpp); FPreparedKept when the citations may take it back.
  struct TPreparedValues;
  std::vector<TPreparedValues> FPrepared;
  bool FPreparedKept = false;
  bool FBibliographyWritten = false;
  bool FReportDone = false;
  std::vector<std::unique_ptr<TFmtPassCitationResult>> FResults;
  WideString FBibliographyRtf;
  WideString FBibliographyText;
  WideString FReportRtf;
  WideString FReportText;
  TFmtPassTimes FTimes;
};

}  // namespace qz
