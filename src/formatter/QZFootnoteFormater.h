// Footnotes: in a footnote style every reference group of a citation becomes a footnote of its
// own. The footnote formatter is the bibliography formatter run over the groups of one citation;
// instead of one continuous output it collects, per group, the footnote's number text and its
// RTF text in Results. A footnote that repeats the one before it on the same page is shortened
// by the style's texts for consecutive citations: the same reference again becomes the
// consecutive-reference text (an "Ibid." form), followed by its cited pages when they are not
// those of the footnote before ("Ibid., 20."); the same source with other cited pages keeps
// the pages and replaces what the two footnotes share by the consecutive-source text.
//
// One formatter serves every citation of a document, one Execute per citation:
//
//   footnotes.SetStyle(&style);
//   footnotes.SetGroups(&citationGroups);     // each group's BibNum is its footnote number
//   footnotes.SetPrevGroups(previousCitation ? &previousCitation->Groups : nullptr);
//   footnotes.SetOmitLayoutStartBeforeBibNumber(wordNumbersFootnotes);
//   footnotes.SetProducer(&producer);
//   if (footnotes.Execute()) copy.Assign(footnotes.Results());
//
// The formatter does not number the groups, and writes no paragraphs of its own. A citation
// that stands inside a note of the document's own makes no footnote: ExecuteInNote gives the
// text it writes where it stands.
#pragma once

#include <cstdint>
#include <memory>

#include "formatter/QZBibFormater.h"
#include "formatter/QZFmtRefGroups.h"
#include "foundation/addin/QZAddinConsts.h"

namespace qz {

class TFootnoteFormater : public TBibFormater {
 public:
  TFootnoteFormater();
  ~TFootnoteFormater() override;

  // Style, groups and producer are set (the footnote settings need no template of their own).
  bool CanExecute() override;

  // The groups of the citation before this one, for shortening a repeated footnote; not owned.
  // From the second group of a citation on, the footnote before is the previous group of the
  // same citation, and the property then holds this citation's groups.
  const TFmtRefGroups* PrevGroups() const noexcept { return FPrevGroups; }
  void SetPrevGroups(const TFmtRefGroups* Value) noexcept { FPrevGroups = Value; }
  // The footnotes of the last run, in group order, with the hanging indent of their paragraphs.
  TQZFootnoteResults& Results() noexcept { return *FResults; }
  const TQZFootnoteResults& Results() const noexcept { return *FResults; }

  // The text that a citation standing inside a note of the document's own writes where it
  // stands (a note holds no note): the footnotes of AGroups one after another, a blank between
  // them, without their numbers and never shortened against a note before them. ARtf and AText
  // take its RTF document and plain text; false, and both empty, when the formatter cannot run
  // or writes nothing. AGroups stay the formatter's groups; the previous groups, the omitted
  // numbers and an empty producer are as before.
  bool ExecuteInNote(const TFmtRefGroups& AGroups, WideString& ARtf, WideString& AText);

  // The reference the footnote of (AGroupIndex, ARefIndex) follows: in a group of one
  // reference the first reference of the group before, or for the first group the last
  // reference of the previous citation (when its first and last groups hold references); in a
  // group of several the reference before it in the group. nullptr when there is none.
  TFmtReference* PreviousReference(int32_t AGroupIndex, int32_t ARefIndex) const;
  // The same library item: equal item ID from the same library (database ID).
  static bool SameReference(const TFmtReference& ARef, const TFmtReference& APrevious);
  // Whether ARef repeats the source of APrevious: the data fields of AFields that are written
  // agree, from the first, in at least one value. Marks every field up to the last agreeing
  // data field as skipped when they do.
  static bool RepeatsSource(TFmtReference& ARef, TFmtReference& APrevious,
                            TQZStyleTemplateFields& AFields);

 protected:
  // Results emptied.
  void DoBeginOutput() override;
  // In a note: a blank after the group written before.
  void DoBeginGroup(int32_t AIndex) override;
  // In a note: the one result, the text of every group.
  void DoEndOutput() override;
  // The suffix fields, then the group's footnote: its number in the citation number type and
  // the RTF written for it; the producer starts afresh for the next group.
  void OutputSuffix(TFmtReference& ARef, TFmtRefGroup& AGroup) override;
  // Shortens a footnote that repeats the one before it on the same page.
  void DoBeforeReference(int32_t AGroupIndex, int32_t ARefIndex,
                         TQZStyleTemplateFields& AFields) override;
  // The bibliography's; the template's number field is the footnote number, always written.
  void TranslateNames() override;
  // The width kept as Results' hanging indent (and the list layout's LayoutStartLength 0).
  void ApplyLayoutStart(int32_t AWidth) override;

 private:
  // The footnote settings: the current format of the style's default layer.
  TQZStyleFormat& FootnoteFormat() const;
  // Writes the number field at the start of AFields and the text fields right after it, and
  // marks them skipped, so that they stand before any replacement text.
  void OutputLeadingNumber(TFmtReference& ARef, TFmtRefGroup& AGroup,
                           TQZStyleTemplateFields& AFields);
  // The shortening of DoBeforeReference for the reference ARef of AGroup.
  void ShortenRepeat(int32_t AGroupIndex, int32_t ARefIndex, TFmtRefGroup& AGroup,
                     TFmtReference& ARef, TQZStyleTemplateFields& AFields);
  // The cited pages of the footnote before, written for APrevious: a reference cited again is
  // the same object as in the footnote before, and its citation has put its own pages on it
  // since.
  const WideString& PreviousCitedPages(const TFmtReference& APrevious) const;

  const TFmtRefGroups* FPrevGroups = nullptr;
  // The reference last written, and its cited pages as they were then.
  const TFmtReference* FLastReference = nullptr;
  WideString FLastCitedPages;
  std::unique_ptr<TQZFootnoteResults> FResults;
  // ExecuteInNote runs, and a group of it was written.
  bool FInNote = false;
  bool FInNoteWritten = false;
};

}  // namespace qz
