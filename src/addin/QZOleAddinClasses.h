// The layer between the add-in's document model and the word processor: the add-in's fields
// (citations, bibliographies, comments, comment lists, proofread reports) and a document's
// variables, cursor and bookmarks, known only through the operations below. An editor binding
// derives its field, document and editor description from these classes and fills the
// editor's operations in. Everything here runs on the word processor's thread.
//
// A field object caches what it read from the editor (code, data, ID, position) and reads again
// only while a cached value is empty (or, for the position, unknown); it writes a result or
// footnotes only when their text differs from what it wrote last. A document's field lists are
// rebuilt only by EnumerateAllFields.
//
// The document keeps its state in three document variables: "qz_stylename" (the output style),
// "qz_docversion" (set to "Bibrix 2.0" once the document carries the add-in's fields) and
// "qz_docsoft" (the name of the editor that first wrote them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "formatter/QZCustomProducer.h"
#include "foundation/addin/QZAddinConsts.h"
#include "hosts/ComObjects.h"

namespace qz::addin {

// The editor's own object behind a field, a document or a range; nullptr for none.
using TOleWorker = std::shared_ptr<qz::hosts::IComObject>;

class TQZOleDoc;
class TQZOleField;
class TQZOleEditorInfo;

// The field class of an editor: makes one of its field objects for a document and a kind.
using TQZOleFieldClass =
    std::function<std::unique_ptr<TQZOleField>(TQZOleDoc* document, TOleFieldType kind)>;
// The document class of an editor: makes the document of an editor's document object.
using TQZOleDocClass = std::function<std::unique_ptr<TQZOleDoc>(
    TOleWorker worker, std::shared_ptr<const TQZOleEditorInfo> editorInfo)>;

inline constexpr WideStringView kDocVarStyleName = u"qz_stylename";
inline constexpr WideStringView kDocVarDocVersion = u"qz_docversion";
inline constexpr WideStringView kDocVarDocSoft = u"qz_docsoft";
inline constexpr WideStringView kDocVersionValue = u"Bibrix 2.0";

// ---------------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------------

class TQZOleField {
 public:
  // A field of that kind in the document (not owned), without an editor object, its position
  // not known.
  TQZOleField(TQZOleDoc* document, TOleFieldType kind);
  virtual ~TQZOleField();
  TQZOleField(const TQZOleField&) = delete;
  TQZOleField& operator=(const TQZOleField&) = delete;

  // ----- what the editor does
  virtual void ReadCode(WideString& code) = 0;
  virtual void ReadData(WideString& data) = 0;
  // The field's position in the document's field order (-1: unknown).
  virtual int32_t ReadIndex() = 0;
  virtual void WriteData(const WideString& data) = 0;
  // Writes the field's code and the ID in it.
  virtual void WriteCode(const WideString& id, const WideString& code) = 0;
  virtual void DoWriteFootnotes(const TQZFootnoteResults& results) {}
  virtual void DoWriteResult(const WideString& text, bool isRTF) {}
  // The cached code; when it is empty, ReadCode, kept.
  virtual WideString GetCode();
  virtual WideString GetResult() { return {}; }
  // The field still exists in the document.
  virtual bool GetValidate() { return FFieldWorker != nullptr; }
  // Reads the code; the editor's code reader keeps the ID it finds (SetCachedID).
  virtual void LoadID();
  // A new ID for a field that repeats another's (a copied citation or comment): a new GUID,
  // the code of the field's kind with it, both written. Another kind is an internal error.
  virtual void ResetID();
  // The editor removes the field from the document.
  virtual void DeleteWorker() {}
  virtual void GetFieldFont(WideString& fontName, double& size) = 0;
  // Selects the field and shows it.
  virtual void Locate() {}
  // Puts the cursor just after the field.
  virtual void MoveCursor() {}
  // The field after or before this one; nullptr for none. The caller owns it.
  virtual std::unique_ptr<TQZOleField> Next() { return nullptr; }
  virtual std::unique_ptr<TQZOleField> Prev() { return nullptr; }
  // Turns the field into plain text.
  virtual void Unlink() = 0;

  // Copies document, kind, page number, story, code, data, worker, ID and list position; the
  // written result and footnotes and the position in the document stay as they are.
  void Assign(const TQZOleField& source);
  // Writes the footnotes only when their text form (ToString) differs from the last written.
  void WriteFootnotes(const TQZFootnoteResults& results);
  // Writes the result only when the text differs from the last written (the RTF flag alone
  // does not count).
  void WriteResult(const WideString& text, bool isRTF);
  void InvalidateIndex() noexcept { FDocIndex = -1; }

  WideString Code() { return GetCode(); }
  // The cached data; when it is empty, ReadData, kept. SetData writes, then keeps, and the
  // cached code of a citation or comment becomes the code the data are stored under (the kind's
  // code with the field's ID). The text is the field's own, good until the next SetData or read.
  const WideString& Data();
  void SetData(const WideString& data);
  TOleFieldType FieldType() const noexcept { return FFieldType; }
  void SetFieldType(TOleFieldType kind) noexcept { FFieldType = kind; }
  const TOleWorker& FieldWorker() const noexcept { return FFieldWorker; }
  void SetFieldWorker(TOleWorker worker) { FFieldWorker = std::move(worker); }
  // The braced GUID of the field: the cached one; when empty, LoadID; when still empty (a code
  // without one), a new GUID, kept for the life of the object.
  WideString ID();
  // The field's position in the document's field order: the cached one; when unknown,
  // ReadIndex, kept until InvalidateIndex. Not the position in a field list (ListIndex).
  int32_t Index();
  // The cached document position as it is (-1: unknown).
  int32_t CachedIndex() const noexcept { return FDocIndex; }
  // The position of the object in the field list that holds it (-1: in none).
  int32_t ListIndex() const noexcept { return FListIndex; }
  int32_t PageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int32_t value) noexcept { FPageNumber = value; }
  WideString Result() { return GetResult(); }
  bool Validate() { return GetValidate(); }
  TOleFieldStory FieldStory() const noexcept { return FFieldStory; }
  void SetFieldStory(TOleFieldStory value) noexcept { FFieldStory = value; }
  TQZOleDoc* Document() const noexcept { return FDocument; }

 protected:
  // For the editor's readers and writers: the code, data and ID they read or wrote.
  void SetCachedCode(const WideString& code) { FCode = code; }
  void SetCachedData(const WideString& data) { FData = data; }
  void SetCachedID(const WideString& id) { FUID = id; }

 private:
  friend class TQZOleFields;

  WideString FCacheFootnote;
  WideString FCacheInText;
  bool FCacheIsRTF = false;
  TQZOleDoc* FDocument;
  TOleFieldType FFieldType;
  int32_t FListIndex = -1;
  int32_t FPageNumber = 0;
  TOleFieldStory FFieldStory = ofsUnknown;
  WideString FCode;
  WideString FData;
  TOleWorker FFieldWorker;
  int32_t FDocIndex = -1;
  WideString FUID;
};

// The field of nothing: empty code and data, its cached position as position, writes and
// unlinking do nothing, no font.
class TQZOleFieldNull final : public TQZOleField {
 public:
  explicit TQZOleFieldNull(TQZOleDoc* document) : TQZOleField(document, oftNone) {}

  void ReadCode(WideString& code) override { code.clear(); }
  void ReadData(WideString& data) override { data.clear(); }
  int32_t ReadIndex() override { return CachedIndex(); }
  void WriteData(const WideString&) override {}
  void WriteCode(const WideString&, const WideString&) override {}
  void GetFieldFont(WideString& fontName, double& size) override {
    fontName.clear();
    size = 0;
  }
  void Unlink() override {}
};

// The field objects of one kind in one document; the list owns them.
class TQZOleFields {
 public:
  // Takes the document's field class.
  TQZOleFields(TQZOleDoc* document, TOleFieldType kind);
  TQZOleFields(const TQZOleFields&) = delete;
  TQZOleFields& operator=(const TQZOleFields&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  TOleFieldType FieldType() const noexcept { return FFieldType; }
  // A position outside the list raises EListError.
  TQZOleField* Fields(int32_t index) const;

  // A new field object of the document's field class with the list's document and kind and
  // the editor's object; added.
  TQZOleField* Add(TOleWorker worker);
  // Appends the field and gives it its list position.
  TQZOleField* Add(std::unique_ptr<TQZOleField> field);
  // Add, after a new ID (ResetID) for a field whose ID a member has already.
  TQZOleField* AddUnique(std::unique_ptr<TQZOleField> field);
  void Clear();
  // Removes and frees the field; the positions of later members move up. A field that is not
  // in the list is passed over; a position outside the list raises EListError.
  void Delete(TQZOleField* field);
  void Delete(int32_t index);
  // Takes the field at index out of the list and hands it over.
  std::unique_ptr<TQZOleField> Extract(int32_t index);
  int32_t IndexOf(const TQZOleField* field) const;
  // The first member whose ID equals id exactly (letter case counts); -1 when none.
  int32_t IndexOfID(const WideString& id) const;
  // A new field of that kind at that place in the document (the document's CreateField), added.
  TQZOleField* New(TOleFieldType kind, TOleFieldPos position);
  // Unlinks every member.
  void Unlink();
  void InvalidateIndexes();

  auto begin() const noexcept { return FList.begin(); }
  auto end() const noexcept { return FList.end(); }

 private:
  void Renumber(size_t from);

  TQZOleDoc* FDocument;
  TQZOleFieldClass FFieldClass;
  TOleFieldType FFieldType;
  std::vector<std::unique_ptr<TQZOleField>> FList;
};

// The three field lists of one kind of formatting: citations, the bibliography (or comment
// list) and the proofread report.
//   citation kind   CitationFields   BibFields        ReportFields
//   oftCitation     oftCitation      oftBib           oftCheckReport
//   oftComment      oftComment       oftCommentList   oftCheckReport
// Another citation kind is an internal error. Only the reference kind ever fills its report
// list.
class TQZOleFormatFields {
 public:
  TQZOleFormatFields(TQZOleDoc* document, TOleFieldType citationKind);

  TQZOleFields& CitationFields() noexcept { return FCitationFields; }
  TQZOleFields& BibFields() noexcept { return FBibFields; }
  TQZOleFields& ReportFields() noexcept { return FReportFields; }
  TOleFieldType CitationFieldType() const noexcept { return FCitationFields.FieldType(); }
  TOleFieldType BibFieldType() const noexcept { return FBibFields.FieldType(); }
  TOleFieldType ReportFieldType() const noexcept { return FReportFields.FieldType(); }

  // The first citation field that still exists and has that ID; nullptr when none.
  TQZOleField* FindValidCitation(const WideString& id);
  // A new citation at the selection, a new bibliography or report at the end of the document.
  TQZOleField* NewCitationField();
  TQZOleField* NewBibField();
  TQZOleField* NewReportField();
  void Clear();
  // The bibliography list first, then the citations, then the report.
  void InvalidateIndexes();

 private:
  TQZOleFields FCitationFields;
  TQZOleFields FBibFields;
  TQZOleFields FReportFields;
};

// ---------------------------------------------------------------------------------------------
// Saved cursor places
// ---------------------------------------------------------------------------------------------

enum TQZOleLocationType : uint8_t {
  oltFieldUID,      // the ID of a citation field
  oltBookmark,      // the bookmark of a bibliography entry
  oltTempBookmark,  // a temporary bookmark
};

class TQZOleLocation {
 public:
  TQZOleLocation(WideString location, TQZOleLocationType type)
      : FLocation(std::move(location)), FType(type) {}
  const WideString& Location() const noexcept { return FLocation; }
  TQZOleLocationType LocationType() const noexcept { return FType; }

 private:
  WideString FLocation;
  TQZOleLocationType FType;
};

// ---------------------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------------------

using TOnProgressEvent = std::function<void(int32_t total, int32_t current)>;
// Asks the other open documents for the data of a field: the data, empty when none has it.
using TQZOleRequireCrossDocFieldData =
    std::function<WideString(TQZOleDoc& document, const WideString& fieldID)>;

class TQZOleDoc {
 protected:
  // Only New makes documents, so that a document is complete before its state is read.
  class TCreateKey {
    TCreateKey() = default;
    friend class TQZOleDoc;
  };

 public:
  // Makes a document of class TDoc (whose constructor takes the key first, then args) and
  // finishes it: the comment lists, then the reference lists, the null field, an empty
  // LocateBibCode, and LoadDocState.
  template <class TDoc, class... Args>
  static std::unique_ptr<TDoc> New(Args&&... args) {
    auto document = std::make_unique<TDoc>(TCreateKey{}, std::forward<Args>(args)...);
    document->Initialize();
    return document;
  }

  // editorInfo: the description of the editor; nullptr stands for the null description.
  TQZOleDoc(TCreateKey, TOleWorker worker, std::shared_ptr<const TQZOleEditorInfo> editorInfo);
  virtual ~TQZOleDoc();
  TQZOleDoc(const TQZOleDoc&) = delete;
  TQZOleDoc& operator=(const TQZOleDoc&) = delete;

  // ----- what the editor does
  virtual void AfterCreateField(TOleFieldType kind, TOleFieldPos position, const TOleWorker& range,
                                TQZOleField& field) = 0;
  virtual TOleWorker GetInsertRange(TOleFieldPos position) = 0;
  virtual std::unique_ptr<TQZOleField> InsertEditorField(TOleFieldType kind,
                                                         const TOleWorker& range) = 0;
  // The hourglass; the default cursor.
  virtual void DoBeginUpdate();
  virtual void DoEndUpdate();
  // Adds one field object per field of the document, in document order.
  virtual void CollectAllFields(TQZOleFields& list) = 0;
  virtual WideString GetCurrentBibUID() { return {}; }
  // The field at the cursor, the caller's; here a field of the field class of kind oftNone.
  virtual std::unique_ptr<TQZOleField> GetCurrentField();
  virtual TQZOleFieldClass FieldClass() const = 0;
  virtual bool GetIsValid() = 0;
  virtual TQZCustomProducerClass ProducerClass() const = 0;
  // Tab stop and character spacing, made on first use.
  virtual TOleEditorProp& GetOleEditorProp();
  // StyleName from "qz_stylename"; HasQZ2Flag when "qz_docversion" is not empty.
  virtual void LoadDocState();
  virtual void RestoreTempBookmark(const WideString& name) = 0;
  virtual void SetTempBookmark(const WideString& name) = 0;
  virtual void Activate() {}
  // A new producer of the producer class; the caller owns it.
  virtual std::unique_ptr<TQZCustomProducer> CreateProducer();
  // True while subdocuments are locked.
  virtual bool CheckSubDocumentOpened() { return false; }
  virtual void DeleteField(TQZOleField& field) {}
  virtual void EndUpdate();
  // Rebuilds the field lists from the document's fields: citations and comments by AddUnique
  // (a field that repeats an earlier one's ID gets a new one), bibliographies, comment lists
  // and reports as they come; other fields are dropped.
  virtual void EnumerateAllFields();
  virtual WideString FindFieldData(const WideString& fieldID) { return {}; }
  virtual WideString GetDocID(const TOleWorker& worker) const = 0;
  // Fill the page numbers of fields.
  virtual void GetFieldExtraPageNumber(TQZOleField& field) {}
  virtual void GetFieldExtraPageNumbers(TQZOleFields& fields) {}
  virtual void GetFootnoteFont(WideString& fontName, double& size);
  virtual bool InsertRTF(const RawByteString& rtf) = 0;
  virtual bool LocateBookmark(const WideString& name) { return false; }
  virtual void NewSession() {}
  virtual WideString ReadDocVarible(const WideString& name) = 0;
  virtual void WriteDocVarible(const WideString& name, const WideString& value) = 0;

  // DoBeginUpdate at the outermost level only; pair with EndUpdate (a scope guard). An
  // EndUpdate without a BeginUpdate leaves the depth at 0.
  void BeginUpdate();
  // GetInsertRange, InsertEditorField, AfterCreateField; the caller adds the field to a list.
  std::unique_ptr<TQZOleField> CreateField(TOleFieldType kind, TOleFieldPos position);
  // References first, then comments.
  void InvalidateIndexes();
  // Where the cursor is: the ID of a citation or comment field, the bookmark of the current
  // bibliography entry, or else a temporary bookmark of the preferred name, set now.
  std::unique_ptr<TQZOleLocation> LocationSave(const WideString& preferredName);
  // Goes back to a saved place (a field by its ID among the reference citations, then the
  // comments; a bookmark; a temporary bookmark) and frees the location, also when that fails.
  // No location is an internal error.
  bool LocationLoad(std::unique_ptr<TQZOleLocation>& location);
  // Unlinks the reference citations, the comment citations, the comment lists and the
  // reference bibliographies, in that order; reports stay.
  void RemoveFields();
  // The data of a field that the other open documents have, kept in the field (SetData); empty
  // without a handler or an answer.
  WideString RequestCrossDocFieldData(TQZOleField& field);
  void DoProgress(int32_t total, int32_t current);
  // Writes "qz_stylename" only when the name changes.
  void SetStyleName(const WideString& name);
  // After every insertion: marks the document as the add-in's ("qz_docversion") once, and
  // names the editor in "qz_docsoft" when that is empty.
  void Touch();

  TQZOleFormatFields& CommentFields() noexcept { return *FCommentFields; }
  TQZOleFormatFields& RefFields() noexcept { return *FRefFields; }
  WideString CurrentBibUID() { return GetCurrentBibUID(); }
  std::unique_ptr<TQZOleField> CurrentField() { return GetCurrentField(); }
  bool HasQZ2Flag() const noexcept { return FHasQZ2Flag; }
  WideString ID() const { return GetDocID(FWorker); }
  bool IsValid() { return GetIsValid(); }
  TOleEditorProp& OleEditorProp() { return GetOleEditorProp(); }
  void SetOnProgress(TOnProgressEvent handler) { FOnProgress = std::move(handler); }
  void SetOnRequireCrossDocFieldData(TQZOleRequireCrossDocFieldData handler) {
    FOnReqXDocFldData = std::move(handler);
  }
  const TQZOleRequireCrossDocFieldData& OnRequireCrossDocFieldData() const noexcept {
    return FOnReqXDocFldData;
  }
  const WideString& LocateBibCode() const noexcept { return FLocateBibCode; }
  void SetLocateBibCode(const WideString& code) { FLocateBibCode = code; }
  bool RemovingFields() const noexcept { return FRemovingFields; }
  void SetRemovingFields(bool value) noexcept { FRemovingFields = value; }
  const WideString& StyleName() const noexcept { return FStyleName; }
  const TOleWorker& Worker() const noexcept { return FWorker; }
  const TQZOleEditorInfo& EditorInfo() const noexcept { return *FEditorInfo; }
  int32_t UpdateCount() const noexcept { return FUpdateCount; }
  // The null field the document owns (for callers that need a field and have none).
  TQZOleField& NullField() noexcept { return *FNullField; }

 private:
  void Initialize();

  TOleWorker FWorker;
  std::shared_ptr<const TQZOleEditorInfo> FEditorInfo;
  // Freed in the reverse order: editor properties, null field, reference lists, comment lists.
  std::unique_ptr<TQZOleFormatFields> FCommentFields;
  std::unique_ptr<TQZOleFormatFields> FRefFields;
  std::unique_ptr<TQZOleField> FNullField;
  std::unique_ptr<TOleEditorProp> FOleEditorProp;
  bool FHasQZ2Flag = false;
  WideString FLocateBibCode;
  TOnProgressEvent FOnProgress;
  TQZOleRequireCrossDocFieldData FOnReqXDocFldData;
  bool FRemovingFields = false;
  int32_t FUpdateCount = 0;
  WideString FStyleName;
};

// ---------------------------------------------------------------------------------------------
// The editor's description
// ---------------------------------------------------------------------------------------------

class TQZOleEditorInfo {
 public:
  virtual ~TQZOleEditorInfo() = default;
  // The editor's name ("MSWord" for Word), written into "qz_docsoft".
  virtual WideString Name() const = 0;
  virtual WideString Caption() const = 0;
  virtual TQZOleDocClass DocClass() const = 0;
  virtual bool DocNeedUpgrade() const = 0;
  virtual bool FootnoteRequireDefaultFont() const = 0;
};

// No editor: empty name and caption, no document class (an empty function), no upgrade, the
// default font for footnotes.
class TQZOleEditorInfoNull final : public TQZOleEditorInfo {
 public:
  WideString Name() const override { return {}; }
  WideString Caption() const override { return {}; }
  TQZOleDocClass DocClass() const override { return {}; }
  bool DocNeedUpgrade() const override { return false; }
  bool FootnoteRequireDefaultFont() const override { return true; }
};

}  // namespace qz::addin
