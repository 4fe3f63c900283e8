// The in-text citation formatter: writes one citation, the style's citation prefix, one part
// per reference group separated by the style's separator, and the citation suffix, as runs
// handed to the producer. It serves both kinds of citation styles:
//
// - numbered styles (the template holds a bibliography-number field and the style asks for
//   number ranges): the numbers of the citation become number items that are compressed into
//   ranges with shared brackets, "[1-3,5]";
// - author-year and every other style: each group's first reference goes through the citation
//   template, with author abbreviation that differs between a reference's first citation and
//   the later ones, the author of a part left out when the part before had the same one, the
//   ambiguity marks (title, year letter, more authors, initials), and the citation's own
//   prefix, suffix and cited pages: "(Smith, 2001a, b; Jones et al., 1999)".
//
// A formatting of a whole document uses one formatter for all citations:
//
//   formatter.SetStyle(&style);              // citation colours already set on it, or set
//   formatter.SetReferences(&allReferences); //   through Style() now
//   formatter.SetCitedRefUIDs(&cited);       // empty at the start of the document
//   formatter.DoPrepareForAll();             // names, pages and ambiguity marks of all
//   formatter.SetAllRefGroups(&allGroups);
//   for each citation, in document order:
//     formatter.SetGroups(&citationGroups);
//     formatter.SetUseSecondTemplates(citationUsesSecondTemplates);
//     formatter.SetProducer(&citationProducer); // the last run of the citation before goes
//                                               // into that citation's producer here
//     if (!formatter.CanExecute()) continue;
//     formatter.DoPrepare();
//     formatter.SetCurrentPositionFontName(...); formatter.SetCurrentPositionFontSize(...);
//     formatter.DoExecute();
//     append the UIDs of the citation's references to cited (GUIDToWideString)
//   a citation's RTF: formatter.SetProducer(&citationProducer); formatter.GetResult()
//
// What the preparation works out per reference (formatted names, pages, ambiguity marks,
// OmitAuthors) lives on the shared TFmtReference objects, where later citations and the
// bibliography of the same formatting read it. DoPrepareForAll numbers nothing: the groups
// keep the numbers their caller gave them, unless the style numbers per page.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "base/QZXBase.h"
#include "formatter/QZCustomFormater.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"
#include "model/QZStyleClasses.h"

namespace qz {

class TFmtBibNumItem;

class TCitationFormater : public TQZCustomFormater {
 public:
  TCitationFormater();
  ~TCitationFormater() override;

  // Also forgets that DoPrepareForAll has run: the new copy of the style is not prepared.
  void SetStyle(const TStyleConfigFile* Value) override;

  // Style, groups, producer and References are set, the default layer has a citation template,
  // Groups holds a group, and the secondary templates are not empty when they are to be used.
  bool CanExecute() override;
  // Once per document: prepares the layers' templates, every reference's pages and volumes,
  // formats every reference's author names (parsed from the author text when not parsed yet)
  // under the first-citation abbreviation, and finds the ambiguity marks of all references.
  // Nothing without a style, without References, or when the default layer has no citation
  // template. It runs by itself at the first DoPrepare when it has not run.
  void DoPrepareForAll();
  // Whether DoPrepareForAll, with AStyle set and References given, formats the author names of
  // every reference: the style has layers and its default layer a citation template. It then
  // builds the formatted names of each reference with parsed names anew (their formatted form
  // before does not count) before it finds the marks.
  static bool PreparesAuthorNames(const TStyleConfigFile& AStyle);
  // The style numbers per page (footnote styles): every group gets its number on its page;
  // otherwise the groups keep their numbers.
  void CalculateBibNumberings() override;
  // Substitutes the document font at the citation for the plain parts of a font: a plain face
  // takes CurrentPositionFontName, a plain size CurrentPositionFontSize.
  void OutputText(const WideString& AText, const TQZStyleFont* AFont, bool AFlush) override;

  // Text forms (GUIDToWideString) of the references cited by earlier citations of the
  // document; not owned. nullptr: every reference counts as cited for the first time. The
  // formatter indexes the list as it grows (the add-in appends after each citation); a list
  // that shrinks is read again, and lines changed in place are seen once the list is set again
  // or DoPrepareForAll runs.
  TWideStringList* CitedRefUIDs() const noexcept { return FCitedRefUIDs; }
  void SetCitedRefUIDs(TWideStringList* Value);
  // Whether the reference's UID is in CitedRefUIDs.
  bool IsCitedBefore(const TFmtReference& ARef);
  // All references cited in the document, in the caller's order (the order of year letters);
  // not owned.
  TFmtReferences* References() const noexcept { return FReferences; }
  void SetReferences(TFmtReferences* Value) noexcept { FReferences = Value; }
  // This citation uses the style's secondary templates, prefix, separator, suffix, year
  // format and colour: Value when the default layer enables secondary templates and has some.
  bool UseSecondTemplates() const noexcept { return FUseSecondTemplates; }
  void SetUseSecondTemplates(bool Value);
  // The face and size (half points) of the document text at the citation.
  const WideString& CurrentPositionFontName() const noexcept { return FCurrentPositionFontName; }
  void SetCurrentPositionFontName(const WideString& Value) { FCurrentPositionFontName = Value; }
  int32_t CurrentPositionFontSize() const noexcept { return FCurrentPositionFontSize; }
  void SetCurrentPositionFontSize(int32_t Value) noexcept { FCurrentPositionFontSize = Value; }

  bool PrepareForAllExecuted() const noexcept { return FPrepareForAllExecuted; }
  bool StyleHasAuthor() const noexcept { return FStyleHasAuthor; }
  bool StyleHasTranslatedName() const noexcept { return FStyleHasTranslatedName; }
  bool StyleHasYear() const noexcept { return FStyleHasYear; }
  bool StyleHas2ndTmpls() const noexcept { return FStyleHas2ndTmpls; }
  bool StyleHasBibNum2ndTmpls() const noexcept { return FStyleHasBibNum2ndTmpls; }
  // The reference of the part written last in the current citation.
  TFmtReference* PrevRef() const noexcept { return FPrevRef; }

 protected:
  // PrepareTemplates of the layer's citation templates, first and secondary.
  void PrepareLayer(TQZStyleLayer& ALayer) override;
  // The base's handlers, then "year", "author", "_translated_author" and "title".
  void RegisterFieldHandlers() override;
  // The short title, else the title.
  WideString GetAnonymousText(TFmtReference& ARef) override;
  // Per citation: the base's preparation, DoPrepareForAll when it has not run, the anonymous
  // works of the citation, the authors of each part (abbreviation for references cited
  // before, which parts leave a repeated author out), the translated authors, the numbering.
  void PrepareRun() override;
  // Writes the citation; false when the current first template has no fields.
  bool ExecuteRun() override;

 private:
  TQZStyleCitation& DefaultCitation() const;
  // The citation settings of the layer chosen for the current reference (the default layer's
  // before any is chosen).
  TQZStyleCitation& SelectedCitation() const;
  // The first template of the current set of a layer's citation; nullptr when it has none.
  TQZStyleTemplateFields* CurrentFields(TQZStyleLayer& ALayer) const;
  void FindAmbiguitiesForAll();
  // Formats the names again for references cited before, and with AOmission decides which
  // parts leave their author out.
  void PrepareAuthors(bool ATranslated, bool AOmission);
  void OutputGeneral();
  void OutputNumberRanges();
  void FillNumberItem(TFmtBibNumItem& AItem, TFmtReference& ARef, TFmtRefGroup& AGroup,
                      int32_t ANumber, int32_t AMember, bool AIsMember);
  void OutputNumberItem(const TFmtBibNumItem& AItem, TSCGroupNumbering ANumbering,
                        TSCNumberType ANumberType, const WideString& AConnector,
                        const TQZStyleFont& ASeparatorFont);

  void OutputAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputTranslatedAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputYear(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputTitle(TFmtReference& ARef, TQZStyleTemplateField& AField);
  void OutputNames(TFmtReference& ARef, const TFmtPersonNames& ANames, TQZStyleFont& AFont);

  struct TGUIDHash {
    std::size_t operator()(const TGUID& G) const noexcept;
  };

  TWideStringList* FCitedRefUIDs = nullptr;
  // The GUIDs of the first FCitedIndexed lines of FCitedRefUIDs.
  std::unordered_set<TGUID, TGUIDHash> FCitedIndex;
  int32_t FCitedIndexed = 0;
  bool FUseSecondTemplates = false;
  WideString FCurrentPositionFontName;
  int32_t FCurrentPositionFontSize = 0;
  bool FStyleHasAuthor = false;
  bool FStyleHasTranslatedName = false;
  bool FStyleHasYear = false;
  bool FPrepareForAllExecuted = false;
  TFmtReference* FPrevRef = nullptr;
  TFmtReferences* FReferences = nullptr;
  std::unique_ptr<TQZStyleFont> FStyleFontForPlain;
  std::unique_ptr<TQZStyleFont> FStyleFontForYearLetter;
  bool FStyleHasBibNum2ndTmpls = false;
  bool FStyleHas2ndTmpls = false;
};

}  // namespace qz
