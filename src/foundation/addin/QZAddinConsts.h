// Definitions that the formatter, both add-ins, the template wizard and the tools share: the
// add-in commands with their ribbon ids, captions and screen tips, the editor properties handed
// to every formatter, the footnote results handed back, one line of the proofread report, the
// small enumerations of the document model, and the field types and kinds of the document format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Add-in commands
// ---------------------------------------------------------------------------------------------

// Stored as one byte (hot-key settings, command fields); 255 stands for "no command".
enum TQZAddinCommand : uint8_t {
  nacRunQZ,
  nacSearch,
  nacInsert,
  nacInsertComment,
  nacInsertNote,
  nacFormat,
  nacEdit,
  nacLocateBib,
  nacLocate,
  nacUnformat,
  nacUpdate,
  nacPref,
  nacWindows,
  nacHelp,
  nacStyleMenu,
  nacSelStyle,
  nacQuickFormat,
  nacFindDuplicate,
};

QZ_ENUM_NAMES(TQZAddinCommand, nacRunQZ, nacSearch, nacInsert, nacInsertComment, nacInsertNote,
              nacFormat, nacEdit, nacLocateBib, nacLocate, nacUnformat, nacUpdate, nacPref,
              nacWindows, nacHelp, nacStyleMenu, nacSelStyle, nacQuickFormat, nacFindDuplicate)

inline constexpr int AddinCommandCount = nacFindDuplicate + 1;

// Value names as the enumeration spells them; command names are these without their prefix.
inline constexpr const std::array<WideStringView, AddinCommandCount>& AddinCommandValueNames =
    QZEnumNames_TQZAddinCommand;
// Ribbon control ids: the ribbon description uses them, and a ribbon action is matched against
// them without regard to case.
extern const std::array<WideStringView, AddinCommandCount> AddinCommandIDs;
extern const std::array<WideStringView, AddinCommandCount> AddinCommandCaptions;
// Screen tips; the one of nacSelStyle is a format whose %s is the style name.
extern const std::array<WideStringView, AddinCommandCount> AddinCommandHints;

// The ribbon id, caption and screen tip of a command; empty for a value that is no command.
WideStringView AddinCommandID(TQZAddinCommand cmd) noexcept;
WideStringView AddinCommandCaption(TQZAddinCommand cmd) noexcept;
WideStringView AddinCommandHint(TQZAddinCommand cmd) noexcept;

// The command's name without its lower-case prefix ("Insert" for nacInsert); the user settings
// store hot-key commands by it. Empty for a value that is no command.
WideString CommandName(TQZAddinCommand cmd);
// Drops the leading lower-case letters a-z of name, then looks the prefixed rest up without
// regard to case: "Insert", "INSERT" and "nacInsert" all give nacInsert. cmd is written only
// when the answer is true.
bool CommandFromName(WideStringView name, TQZAddinCommand& cmd);
// The common prefix of the value names ("nac").
WideStringView AddinCommandPrefix() noexcept;

inline constexpr TQZAddinCommand NoAddinCommand() noexcept {
  return static_cast<TQZAddinCommand>(255);
}
inline constexpr bool IsAddinCommand(TQZAddinCommand cmd) noexcept { return cmd != 255; }

// ---------------------------------------------------------------------------------------------
// Small enumerations of the document model
// ---------------------------------------------------------------------------------------------

// Where a new field goes: at the selection or at the end of the document.
enum TOleFieldPos : uint8_t { ofpSelection, ofpEnd };
// The part of the document that holds a field.
enum TOleFieldStory : uint8_t { ofsUnknown, ofsMainText, ofsFootNote, ofsTextFrame };
// The page the edit-citation dialog opens on.
enum TEditCitationPage : uint8_t { ecpReferences, ecpGroups, ecpComments };

// What an add-in finds at a place of the document. The values from oftCitation on are the
// add-in's own fields, one per field kind.
enum TOleFieldType : uint8_t {
  oftNone,
  oftText,
  oftField,
  oftFootnote,
  oftCitation,
  oftBib,
  oftFigure,
  oftComment,
  oftCommentList,
  oftCheckReport,
};

// The kind words of the add-in's fields, indexed by type - oftCitation. Kinds compare exactly.
extern const std::array<WideStringView, 6> FieldKinds;
inline constexpr WideStringView FieldKindCitation = u"QZ.Ref";
inline constexpr WideStringView FieldKindBib = u"QZ.Bib";
inline constexpr WideStringView FieldKindFigure = u"QZ.Fig";
inline constexpr WideStringView FieldKindComment = u"QZ.Cmt";
inline constexpr WideStringView FieldKindCommentList = u"QZ.Cml";
inline constexpr WideStringView FieldKindReport = u"QZ.Rep";

// The field kind of an add-in field type; empty for the other types.
WideStringView FieldKindOfType(TOleFieldType type) noexcept;
// The field types that formatting writes: citations, bibliographies and figures.
inline constexpr bool IsFormatFieldType(TOleFieldType type) noexcept {
  return type == oftCitation || type == oftBib || type == oftFigure;
}

// ---------------------------------------------------------------------------------------------
// Proofread report, editor properties, footnote results
// ---------------------------------------------------------------------------------------------

// One line of the proofread report: filled per reference by the add-in's report manager and
// read by the report formatter.
struct TCitationReportInfo {
  WideString CitationText;         // the formatted citation that cites the reference
  int32_t CitationPage = 0;        // page of that citation's field; only for footnote styles
  int32_t BibNum = 0;              // number of the reference's group in the bibliography
  int32_t CitationGroupCount = 0;  // reference groups in that citation
};

// The editor's layout values that an add-in reads from the document and hands to every
// formatter.
class TOleEditorProp : public TObject {
 public:
  TOleEditorProp() = default;

  // Copies TabStop and CharSpace; nullptr changes nothing.
  void Assign(const TOleEditorProp* source);

  // The document's default tab stop in points; a tab in a hanging-indent prefix advances to the
  // next multiple of it.
  double TabStop() const noexcept { return FTabStop; }
  void SetTabStop(double value) noexcept { FTabStop = value; }
  // Character spacing; carried along, read by no formatting rule.
  double CharSpace() const noexcept { return FCharSpace; }
  void SetCharSpace(double value) noexcept { FCharSpace = value; }

 private:
  double FTabStop = 21.0;
  double FCharSpace = 0.25;
};

// One footnote produced by the footnote formatter.
class TQZFootnoteResult : public TPersistent {
  QZ_PUBLISHED(TQZFootnoteResult, TPersistent);

 public:
  TQZFootnoteResult() = default;

  // From another result copies Numbering and Output; any other source is a conversion error.
  void Assign(const TPersistent& source) override;

  // Text of the footnote reference mark.
  const WideString& Numbering() const noexcept { return FNumbering; }
  void SetNumbering(WideString value) { FNumbering = std::move(value); }
  // The footnote text (RTF).
  const WideString& Output() const noexcept { return FOutput; }
  void SetOutput(WideString value) { FOutput = std::move(value); }

 private:
  WideString FNumbering;
  WideString FOutput;
};

// The footnotes of one formatting run, in document order; owns its results.
class TQZFootnoteResults : public TPersistent {
  QZ_PUBLISHED(TQZFootnoteResults, TPersistent);

 public:
  TQZFootnoteResults() = default;

  // Appends a new empty result and returns it; the list keeps it.
  TQZFootnoteResult& Add();
  void Clear();
  int Count() const noexcept { return static_cast<int>(FList.size()); }
  // Index must lie in 0..Count - 1, else the list index error (EListError).
  TQZFootnoteResult& GetItems(int index);
  const TQZFootnoteResult& GetItems(int index) const;
  TQZFootnoteResult& Items(int index) { return GetItems(index); }
  const TQZFootnoteResult& Items(int index) const { return GetItems(index); }

  // From other results copies HangingIndent and AutoNumbering, then a copy of each result in
  // order; any other source is a conversion error.
  void Assign(const TPersistent& source) override;

  // "HangingIndent,Count" and CR LF, then Numbering, a blank and Output of each result. The add-in
  // rewrites a field's footnotes only when this text differs from the one it wrote last.
  WideString ToString() const;

  int32_t HangingIndent() const noexcept { return FHangingIndent; }
  void SetHangingIndent(int32_t value) noexcept { FHangingIndent = value; }
  // True when the word processor numbers the footnotes itself.
  bool AutoNumbering() const noexcept { return FAutoNumbering; }
  void SetAutoNumbering(bool value) noexcept { FAutoNumbering = value; }

 private:
  int32_t FHangingIndent = 0;
  bool FAutoNumbering = false;
  std::vector<std::unique_ptr<TQZFootnoteResult>> FList;
};

// ---------------------------------------------------------------------------------------------
// Paper-template placeholder captions (vocabulary of the template; no code reads them)
// ---------------------------------------------------------------------------------------------
inline constexpr int PaperTemplateFieldCount = 13;
extern const std::array<WideStringView, PaperTemplateFieldCount> PaperTemplateFieldCaptionsEn;
extern const std::array<WideStringView, PaperTemplateFieldCount> PaperTemplateFieldCaptionsCn;

}  // namespace qz
