// Citations and their managers. A citation is one citation field of the document with the groups
// of references it shows; there are two kinds: reference citations (fields oftCitation, written
// by the citation formatter) and comment citations (fields oftComment, whose visible text is a
// comment the user typed). Each kind has its manager, owned by that kind's format manager
// (QZAddinFormatManagers.h), which keeps the citations in document order, makes them from the
// fields an enumeration found, loads and saves their groups in the field data, inserts
// references at the cursor and formats one citation or all of them.
//
// Stored form of a citation (the field's data): an XML document, written without white space,
// whose root is "Citation" or "Comment".
//   "Citation"                   attribute "SecTmpl" = "1" when the citation uses the style's
//                                secondary templates ("SecondaryTemplates" = "1" is read too);
//                                one "Group" per group that holds references (QZFmtRefGroups.h)
//   "Comment"                    one "References" element with the comment's one reference
// Data that do not parse, a root of another name and a comment whose data hold other than one
// reference all load as a citation without groups (a broken citation), never as an error:
// document data are outside input.
//
// Ownership: the group manager owns every group of its kind; a citation lists its own groups
// without owning them. The field of a citation is the document's (a member of its field lists),
// or the citation's own when it was made for the field at the cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "addin/QZAddinClasses.h"
#include "addin/QZOleAddinClasses.h"
#include "base/QZXClasses.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/WideStrings.h"
#include "model/QZStyleClasses.h"

namespace qz::wordstore {
class TStoredDataRead;
}

namespace qz::addin {

class TCitationManager;
class TFootnote;
class TFormatManager;
class TQZDoc;

// ---------------------------------------------------------------------------------------------
// Citations
// ---------------------------------------------------------------------------------------------

class TCitation : public TManagedFormatableElement, public TObject {
 public:
  // A citation of the manager on the field. owned: the field object the citation keeps (the
  // field at the cursor); nullptr when the field is the document's.
  TCitation(TCitationManager& manager, TQZOleField* field,
            std::unique_ptr<TQZOleField> owned = nullptr);
  ~TCitation() override;

  // What was read of the field's data before the citation was made (TCitationManager::
  // AddCitations): the text, and its reading when it was read ahead.
  struct TDataRead {
    const WideString* Data = nullptr;
    wordstore::TStoredDataRead* Ahead = nullptr;
  };

  // Clears the groups and the extra information, then reads Field's data: when not empty and
  // its root is RootName, LoadFromNode. Data that do not parse leave no groups. With read, the
  // field's data are not read again and what was read ahead is taken.
  void LoadData();
  void LoadData(const TDataRead& read);
  // Only with at least one group: ExtraInfosRestore, then the XML of SaveToNode becomes the
  // field's data when the root received children. Without groups the stored data stay.
  void SaveData();
  bool HasAnyReferences() const;
  bool HasReference(const TGUID& uid) const;
  bool HasReference(const TReference& reference) const { return HasReference(reference.UID()); }

  virtual bool DoFormatText() { return false; }
  virtual void LoadFromNode(TXmlNode root) = 0;
  // Writes the result into the field; the base writes nothing.
  virtual WideString WriteOutput() { return {}; }
  virtual void SaveToNode(TXmlNode root) = 0;
  virtual WideString RootName() const { return {}; }
  virtual bool GetHandleGroups() const = 0;
  virtual bool GetHandleMirrorGroups() const = 0;
  virtual void ExtraInfosAdd(const TReferences& references) {}
  virtual void ExtraInfosBackup() {}
  virtual void ExtraInfosClear() {}
  virtual void ExtraInfosRestore() {}

  // DoFormatText; then in footnote styles the footnote's first phase.
  bool DoFormat() override;
  // WriteOutput; then in footnote styles the footnote's second phase.
  void DoOutput() override;
  // The kind is enabled and its current format makes footnotes.
  bool FootnotesMade() const;

  bool ContainNonMirrorGroup() const;
  TQZOleField& Field() const noexcept { return *FField; }
  TFmtRefGroups& Groups() noexcept { return FGroups; }
  const TFmtRefGroups& Groups() const noexcept { return FGroups; }
  bool HandleGroups() const { return GetHandleGroups(); }
  bool HandleMirrorGroups() const { return GetHandleMirrorGroups(); }
  // The field's position in the document.
  int32_t Index() const { return FField->Index(); }
  TCitationManager& Manager() const noexcept { return FManager; }
  const WideString& Param() const noexcept { return FParam; }
  void SetParam(const WideString& value) { FParam = value; }
  const WideString& OutputText() const noexcept { return FOutputText; }
  TFootnote* Footnote() const noexcept { return FFootnote.get(); }
  // The citation's position in its manager's list when the format manager last gave positions
  // out; -1 before.
  int32_t ListPosition() const noexcept { return FListPosition; }
  void SetListPosition(int32_t value) noexcept { FListPosition = value; }

 protected:
  void SetOutputText(const WideString& value) { FOutputText = value; }
  // While LoadData runs: what was read ahead of the data, if anything.
  wordstore::TStoredDataRead* ReadAhead() const noexcept { return FReadAhead; }

 private:
  TCitationManager& FManager;
  wordstore::TStoredDataRead* FReadAhead = nullptr;
  TQZOleField* FField;
  std::unique_ptr<TQZOleField> FOwnedField;
  std::unique_ptr<TFootnote> FFootnote;
  TFmtRefGroups FGroups;
  WideString FParam;
  WideString FOutputText;
  int32_t FListPosition = -1;
};

class TRefCitation final : public TCitation {
 public:
  using TCitation::TCitation;

  // The citation's result of the format manager's pass.
  bool DoFormatText() override;
  // Reads UseSecondaryTemplates, then each "Group" child as a group (LoadGroupReferences).
  void LoadFromNode(TXmlNode root) override;
  // Writes the RTF result when the citation was formatted; OutputText its plain text.
  WideString WriteOutput() override;
  void SaveToNode(TXmlNode root) override;
  WideString RootName() const override { return u"Citation"; }
  // The style's group option.
  bool GetHandleGroups() const override;
  // Not in footnote styles, or when they leave repeated citations out (scfcrOmit).
  bool GetHandleMirrorGroups() const override;
  void ExtraInfosAdd(const TReferences& references) override;
  void ExtraInfosBackup() override;
  void ExtraInfosClear() override;
  void ExtraInfosRestore() override;

  // The owner's PrepareFormat, then both phases.
  bool Format() override;

  // Reads the "References" child of a group's element into the pool and lets the group
  // manager fill and register the group (or free it when it ends empty).
  void LoadGroupReferences(std::unique_ptr<TFmtRefGroup> group, TXmlNode node);

  TCitationExtraInfos& ExtraInfos() noexcept { return FExtraInfos; }
  bool UseSecondaryTemplates() const noexcept { return FUseSecondaryTemplates; }
  void SetUseSecondaryTemplates(bool value) noexcept { FUseSecondaryTemplates = value; }

 private:
  TCitationExtraInfos FExtraInfos;
  bool FUseSecondaryTemplates = false;
};

class TCmtCitation final : public TCitation {
 public:
  using TCitation::TCitation;

  bool DoFormatText() override { return true; }
  // The "References" child: exactly one reference makes the citation's group; anything else
  // leaves the citation without groups.
  void LoadFromNode(TXmlNode root) override;
  // Param once, as plain text; then Param is cleared.
  WideString WriteOutput() override;
  void SaveToNode(TXmlNode root) override;
  WideString RootName() const override { return u"Comment"; }
  bool GetHandleGroups() const override { return false; }
  // In footnote reference styles when the comments leave repeated ones out; otherwise when the
  // comments make a list.
  bool GetHandleMirrorGroups() const override;
};

// The footnotes of a citation in a footnote style.
class TFootnote : public TFormatableQZAddinObject {
 public:
  explicit TFootnote(TCitation& citation);

  // The citation's footnotes of the format manager's pass.
  bool DoFormat() override;
  // Writes the footnotes into the field when they were made.
  void DoOutput() override;

  // The groups of the nearest earlier citation that holds a group that is not a mirror
  // (GetPrevCitationWithNonMirrorGroup), which repeated footnotes are shortened against;
  // nullptr when there is none.
  TFmtRefGroups* PrevGroups() const;
  bool AutoNumbering() const noexcept { return FAutoNumbering; }
  TCitation& Citation() const noexcept { return FCitation; }
  TQZFootnoteResults& Results() noexcept { return FResults; }

 private:
  bool FAutoNumbering;
  TCitation& FCitation;
  TQZFootnoteResults FResults;
};

// ---------------------------------------------------------------------------------------------
// Citation managers
// ---------------------------------------------------------------------------------------------

class TCitationManager : public TManagedFormatableManager {
 public:
  explicit TCitationManager(TFormatManager& owner);
  ~TCitationManager() override;

  virtual void FilterInsertReferences(TFmtReferences& references) {}
  virtual std::unique_ptr<TCitation> CreateCitation(TQZOleField* field,
                                                    std::unique_ptr<TQZOleField> owned) = 0;
  // The citation of a field at the cursor; nullptr when the field is of another kind. Takes the
  // field object when a citation keeps it (field is then empty).
  virtual TCitation* FindCitationAtField(std::unique_ptr<TQZOleField>& field) = 0;
  virtual TQZOleFormatFields& GetFormatFields() = 0;
  virtual void AddCitationGroups(TCitation& citation);
  virtual void CitationFormatted(int32_t position) {}
  virtual void PrepareFormat() {}
  virtual void Clear();
  virtual void FormatRelativeAsNeeded(TCitation* citation) = 0;
  // Whether FormatRelativeAsNeeded formats every citation from one whole pass, so that a
  // citation formatted just before it need not have a pass of its own.
  virtual bool FormatsEveryCitationAfterAChange() { return false; }
  virtual TSCLayerFormatType LayerFormatType() const = 0;
  virtual bool NeedFullFormat() { return false; }

  // PrepareFormat; each citation's first phase, then CitationFormatted; true.
  bool DoFormat() override;
  // Each citation's second phase.
  void DoOutput() override;

  // CreateCitation, appended, LoadData.
  TCitation* AddCitation(TQZOleField* field, std::unique_ptr<TQZOleField> owned = nullptr);
  // AddCitation for each field in order, then added on the citation. The stored data of all
  // the fields are read from the document first, in their order, and in a large document read
  // ahead on worker threads (StoredDataRoot) while the citations are made; the citations are the
  // same. A read of the data that fails fails where that citation would have read. alongside,
  // when given, is a job that must not throw (freeing the last model, say): a worker does it once
  // the data are read ahead; without workers it is done first, here.
  void AddCitations(const TQZOleFields& fields, const std::function<void(TCitation&)>& added,
                    std::function<void()> alongside = {});
  // A new citation field at the selection and its citation; in footnote styles the field's
  // page number is read.
  TCitation* NewCitation();
  // With instant formatting off the document's enumeration runs first (once per command) and
  // the enumerated citation of the field's ID is answered; one is added only when no citation
  // has the field's ID. The field object is taken when a new citation keeps it.
  TCitation* GetCitation(std::unique_ptr<TQZOleField>& field);
  // After the document's enumeration (not forced): the first citation whose field has the ID.
  TCitation* FindCitation(const WideString& fieldID);
  TCitation* FindCitation(TQZOleField& field) { return FindCitation(field.ID()); }
  // The first citation in list order that holds the reference; nullptr when none.
  TCitation* FindCitation(const TGUID& uid) const;
  // The group manager forgets the citation's groups; the citation leaves the list and goes.
  void DeleteCitation(TCitation* citation);
  void DeleteCitation(const WideString& fieldID);
  // After an edit: FormatRelativeAsNeeded, then the cursor goes after the field of the citation
  // that stands at the edited citation's former list position.
  void CitationChanged(TCitation& citation);
  // Inserts the references at the cursor; fieldID receives the citation's field ID. Nothing
  // when the cursor stands in a field of another kind.
  void InsertCitation(TFmtReferences& references, WideString& fieldID, const WideString& param);
  void SaveAllData();
  // False when the kind's last bibliography field or any citation field is no longer valid.
  bool CheckFiledValid();
  // The default layer's first citation template holds the bibliography number.
  bool CitationHasBibNumber() const;
  TCitation* GetPrevCitationWithNonMirrorGroup(const TCitation* citation) const;
  // Splits every group of more than one reference into one group per reference, in order, the
  // suffix following the last piece; true when anything was split.
  bool BreakAllGroups();
  // The last citation moves in front of the first earlier one whose field stands after it.
  void MoveLastToDocumentOrder();

  int32_t Count() const noexcept { return static_cast<int32_t>(FCitations.size()); }
  TCitation* Items(int32_t index) const;
  int32_t IndexOf(const TCitation* citation) const;
  TFormatManager& FormatMgr() const noexcept { return FFormatMgr; }
  TQZDoc& Doc() const;
  TStyleConfigFile* Style() const;
  auto begin() const noexcept { return FCitations.begin(); }
  auto end() const noexcept { return FCitations.end(); }

 protected:
  // The root element (UTF-8) of the stored data that AddCitations reads ahead; empty: none.
  virtual std::string_view StoredDataRoot() const { return {}; }

 private:
  TCitation* AddCitation(TQZOleField* field, const TCitation::TDataRead& read);

  TFormatManager& FFormatMgr;
  std::vector<std::unique_ptr<TCitation>> FCitations;
};

class TRefCitationManager final : public TCitationManager {
 public:
  explicit TRefCitationManager(TFormatManager& owner);

  std::unique_ptr<TCitation> CreateCitation(TQZOleField* field,
                                            std::unique_ptr<TQZOleField> owned) override;
  // A citation field's citation; at a comment, a new citation just after it.
  TCitation* FindCitationAtField(std::unique_ptr<TQZOleField>& field) override;
  TQZOleFormatFields& GetFormatFields() override;
  void CitationFormatted(int32_t position) override;
  // The format manager's pass starts anew (the citation formatter's whole-document preparation
  // is the pass's); the colours of every layer's citation come from the settings.
  void PrepareFormat() override;
  // Instant formatting on: a numbered style formats the whole document, otherwise every
  // citation (writing only the results that changed) and the bibliography. Off: a numbered
  // style numbers the bibliography without writing it and formats every citation; otherwise
  // only the citation.
  void FormatRelativeAsNeeded(TCitation* citation) override;
  bool FormatsEveryCitationAfterAChange() override;
  TSCLayerFormatType LayerFormatType() const override { return sclftReferences; }
  bool NeedFullFormat() override;

  TWideStringList& CitedRefUIDs() noexcept { return FCitedRefUIDs; }

 protected:
  std::string_view StoredDataRoot() const override { return "Citation"; }

 private:
  TWideStringList FCitedRefUIDs;
};

class TCmtCitationManager final : public TCitationManager {
 public:
  explicit TCmtCitationManager(TFormatManager& owner);

  // Keeps only the first reference.
  void FilterInsertReferences(TFmtReferences& references) override;
  std::unique_ptr<TCitation> CreateCitation(TQZOleField* field,
                                            std::unique_ptr<TQZOleField> owned) override;
  TCitation* FindCitationAtField(std::unique_ptr<TQZOleField>& field) override;
  TQZOleFormatFields& GetFormatFields() override;
  // Instant formatting on and comments at the end of the document: the comment list.
  void FormatRelativeAsNeeded(TCitation* citation) override;
  TSCLayerFormatType LayerFormatType() const override { return sclftComments; }
};

}  // namespace qz::addin
