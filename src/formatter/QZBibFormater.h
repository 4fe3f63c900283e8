// The reference list: for every group, in the order the caller gives, the style's prefix fields
// (the entry number and what surrounds it), the group's prefix, each reference written by the
// template of its type, the group's suffix and the style's suffix fields. Dual-language styles
// write a reference twice (one after the other, or abreast) or a second list of translated
// entries; each reference's entry stands in a bookmark named after the reference, so the add-ins
// can link an entry to its citations; and the width of the number column is measured for a
// hanging indent.
//
// The endnote list (TEndnoteFormater) and the footnotes derive from this class and fill its
// hooks; it is not run alone. A run:
//
//   DoPrepare   the layers' templates prepared, names translated, editor names formatted,
//               every reference prepared (anonymous works, pages, volumes, publisher; author
//               names and journal when a layer sorts by fields, since the caller sorts by them)
//   DoExecute   the list (OutputList), and a second one for a twin-list style
//
// Most data fields are written by field handlers that know how the field stands in a reference
// list (names with their translated twins, repeated authors, journal abbreviations, title
// capitalisation, thesis degrees). Author lists are formatted once at the start of each list,
// not before every reference, so a list of any length takes time linear in its references and
// names, and what a subclass applies to the formatted names afterwards (ApplyAmbiguityMarks)
// stays in force while the list is written.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "formatter/QZCustomFormater.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "model/QZStyleClasses.h"

namespace qz {

class TBibFormater : public TQZCustomFormater {
 public:
  TBibFormater();
  ~TBibFormater() override;

  // Skip the prefix fields up to and including the entry number, and a text field of exactly
  // one space right after it (the word processor writes the footnote number itself).
  bool OmitLayoutStartBeforeBibNumber() const noexcept { return FOmitLayoutStartBeforeBibNumber; }
  void SetOmitLayoutStartBeforeBibNumber(bool Value) noexcept {
    FOmitLayoutStartBeforeBibNumber = Value;
  }
  // The second, translated list of a twin-list style is being written.
  bool IsOutputSecondList() const noexcept { return FIsOutputSecondList; }
  // The layer whose prefix and suffix fields the current group writes: the layer of the group's
  // first reference.
  TQZStyleLayer* LayoutLayer() const noexcept { return FLayoutLayer; }

  // ----- preparation of what the field handlers write -----------------------------------------

  // Formats the author lists of every reference of every group, and their translated twins, by
  // the bibliography's author settings of each reference's layer: CJK works with their twins by
  // the dual-language settings, others plainly; a reference whose single-reference group
  // follows a single-reference group by the same authors gets the layer's repeated-author form
  // (nothing, or its text). Groups that repeat another (mirrors) are not written and take no
  // part. Lists without parsed names are parsed from their fields first.
  void FormatAuthorNames();
  // Formats the editor, subsidiary and tertiary lists and their translated twins of every
  // reference by the editor settings of its layer (the twins by those of the other language's
  // layer); under the mixed-cross dual-language option editors and subsidiaries take their
  // twins.
  void FormatEditorNames();
  // Journal and JournalUseAbbrevFont: the journal name, and that of the translated twin, as the
  // style names journals (as stored, full name or an abbreviation from the journal lists, with
  // full stops, capitalised), composed like every field with a twin. The abbreviation font
  // applies when what is written is an abbreviation chosen from the lists (for a composed text
  // of both names: when both are).
  void PrepareJournal(TFmtReference& ARef);
  // Whether the reference writes its translated form in the list being written: the twice
  // written references with the translated form first, and every reference of the translated
  // list of a twin-list style.
  bool TranslatedOutputOf(TFmtReference& ARef);
  // The repeated-author rule replaced the reference's author names at the last formatting.
  bool AuthorsRepeated(const TFmtReference& ARef) const {
    return FRepeatedAuthors.count(&ARef) != 0;
  }

 protected:
  // The rule of fields with a translated twin: under the mixed dual-language option both, the
  // twin enclosed in the translated prefix and suffix texts (in the order of the style's output
  // order); under the full-English option or for translated output the twin when it has a
  // value; otherwise the value.
  WideString ComposeFieldValue(WideStringView AValue, WideStringView ATranslated) override;
  // Prepares the bibliography's prefix fields, templates and suffix fields of the layer.
  void PrepareLayer(TQZStyleLayer& ALayer) override;
  // The base's handler, then "_date", "year", "author", "_secondary_author",
  // "_translated_author", "_tertiary_author", "_subsidiary_author", "_journal", "title",
  // "_tertiary_title", "_secondary_title", "_publisher", "_volume".
  void RegisterFieldHandlers() override;
  // The title.
  WideString GetAnonymousText(TFmtReference& ARef) override;
  void PrepareRun() override;
  // OutputList, and again for the translated list of a twin-list style when the first wrote a
  // group; the answer of the last list written.
  bool ExecuteRun() override;

  // ----- hooks, in the order a list calls them ------------------------------------------------

  // The list begins (its author names are formatted by then); nothing here.
  virtual void DoBeginOutput() {}
  // The style's suffix fields of the group's layout layer.
  virtual void OutputSuffix(TFmtReference& ARef, TFmtRefGroup& AGroup);
  // The style's prefix fields of the group's first reference's layer, with the padding that
  // lines the entry numbers up.
  virtual void OutputPrefix(TFmtReference& ARef, TFmtRefGroup& AGroup);
  // The list has ended; nothing here.
  virtual void DoEndOutput() {}
  // A group that is not a mirror is about to be written (also one without references);
  // nothing here.
  virtual void DoBeginGroup(int32_t AIndex) {}
  // Before each group, mirrors included: its position and the last position; nothing here.
  virtual void DoProgress(int32_t APosition, int32_t ARange) {}
  // A reference is about to be written by AFields, whose fields know already whether they are
  // written (Status); nothing here.
  virtual void DoBeforeReference(int32_t AGroupIndex, int32_t ARefIndex,
                                 TQZStyleTemplateFields& AFields) {}
  // The translated name lists of every reference (TFmtReference::DoTranslateNames).
  virtual void TranslateNames();
  // The width of the prefix column in points, for a hanging indent (0 without one); measures
  // only, after UseLayoutFontsInPrefix.
  int32_t CalculateLayoutStart() const;
  // Keeps the width where the output reads it; the base sets the list layout's
  // LayoutStartLength to 0.
  virtual void ApplyLayoutStart(int32_t AWidth);
  // A reference's author names have just been formatted for the list; nothing here.
  virtual void ApplyAmbiguityMarks(TFmtReference& ARef) {}

  // One list over the groups; true when a group was written.
  bool OutputList();
  // The measured prefix fields (texts, record and bibliography numbers) in a plain-name or
  // plain-size font take the list layout's name or size, as they are then written; only when
  // the list has a hanging indent.
  void UseLayoutFontsInPrefix();
  // The width of a text in a font, in points.
  double MeasureText(const WideString& AText, const TQZStyleFont& AFont) const;
  // The list has a hanging indent whose prefix column is measured.
  bool MeasuresLayoutStart() const;
  // Writes the number padding for AGroup in AFont: spaces up to MaxBibNumLength digits, as a
  // run of its own.
  void OutputNumberPadding(const TFmtRefGroup& AGroup, const TQZStyleFont& AFont);

 private:
  // Which of a value and its twin ComposeFieldValue writes.
  enum class TComposed { Value, Translated, Both };
  TComposed ComposeChoice(WideStringView AValue, WideStringView ATranslated) const;

  // The reference's two author passes (translated authors, then authors) in one group;
  // APrevious is the written group before it, or nullptr.
  void FormatAuthorNamesOf(TFmtReference& ARef, const TFmtRefGroup& AGroup,
                           const TFmtRefGroup* APrevious);
  void FormatAuthorPass(TFmtReference& ARef, const TFmtRefGroup& AGroup,
                        const TFmtRefGroup* APrevious, bool ATranslatedPass);
  // The journal name of one text, and whether an abbreviation from the lists was chosen.
  WideString JournalName(TFmtReference& ARef, const WideString& AText, bool& AAbbrevFont);
  // Writes one reference of a group (both forms of a twice-written reference), inside its
  // bookmark.
  void OutputReference(TFmtRefGroup& AGroup, int32_t AGroupIndex, int32_t ARefIndex,
                       const TFmtRefGroup* APrevious);
  // The template of the reference's type in the current layer.
  TQZStyleTemplateFields& TemplateFieldsOf(TFmtReference& ARef);
  // Every field of AFields that is not skipped, with OutputTemplateField.
  void OutputFields(TFmtReference& ARef, TFmtRefGroup& AGroup, TQZStyleTemplateFields& AFields);
  // Writes a text in the font of the last run held back.
  void OutputInLastFont(const WideString& AText);
  // Drops a held-back run of exactly "." before a separator that is not empty, then writes it.
  void OutputGroupSeparator();
  // The twin-list style's second list is due.
  bool IsTwinList() const;
  // The formatter runs in the web add-in host built for WPS Office (its context says so).
  bool IsWpsHost() const noexcept { return Context().IsWpsHost(); }
  bool AnyLayerSortsByFields() const;
  // Some layer writes repeated authors other than as they are.
  bool AnyLayerRepeatsAuthors() const;

  // Field handlers.
  struct TNameRole;
  void OutputNameRole(TFmtReference& ARef, TQZStyleTemplateField& AField, const TNameRole& ARole);
  void OutputDate(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputYear(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputSecondaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputTertiaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputSubsidiaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputTranslatedAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputJournal(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputTitle(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputOtherTitle(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputPublisher(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputVolume(TFmtReference& ARef, TQZStyleTemplateField& AField);
  // A title text in the current layer's capitalisation; empty when an anonymous work's title
  // stands in the author position already.
  WideString FormatTitleText(TFmtReference& ARef, const WideString& ATitle);

  TQZStyleLayer* FLayoutLayer = nullptr;
  bool FOmitLayoutStartBeforeBibNumber = false;
  bool FIsOutputSecondList = false;
  // The preparation formatted the author names, and no list has been written since.
  bool FAuthorsFormattedInPreparation = false;
  // References whose author names the repeated-author rule replaced.
  std::unordered_set<const TFmtReference*> FRepeatedAuthors;
};

}  // namespace qz
