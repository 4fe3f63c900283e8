// The editor document of the model: its reference and comment field sets, its state variables
// ("qz_stylename", "qz_docversion", "qz_docsoft"), the update bracket, the cursor kept across
// formatting, and the editor operations a binding fills in. Made through New, which reads the
// document's state once the binding is complete.
#pragma once

#include <memory>

#include "formatter/QZCustomProducer.h"
#include "platform/ScreenCursor.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.BaseDoc.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.EditorInfo.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.EditorProp.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.FieldsOfDocument.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.Location.h"

namespace qzw::wa::oleaddin {

inline constexpr WideStringView kDocVarStyleName = u"qz_stylename";
inline constexpr WideStringView kDocVarDocVersion = u"qz_docversion";
inline constexpr WideStringView kDocVarDocSoft = u"qz_docsoft";
inline constexpr WideStringView kDocVersionValue = u"Bibrix 2.0";

// A document session's hold: while the caller keeps it, what the session set up stays.
using TOleSession = std::shared_ptr<void>;

class TQZOleDocument : public TQZOleBaseDocument, public IQZOleEditorInfo {
 public:
  template <class D, class... A>
  static std::unique_ptr<D> New(A&&... args) {
    std::unique_ptr<D> doc(new D(std::forward<A>(args)...));
    doc->LoadDocState();
    return doc;
  }
  ~TQZOleDocument() override;

  void BeforeDeleteField(TQZOleField*) override {}
  // The field set of the field's kind deletes it.
  void DeleteField(TQZOleField* field) override;

  // ----- what the editor does
  virtual void DoBeginUpdate();
  virtual void DoEndUpdate();
  // One field object per add-in field, in document order, through fields.Add(worker).
  virtual void CollectAllFields(TQZOleFields& fields) = 0;
  virtual WideString GetCurrentBibUID() { return {}; }
  // The field at the cursor, a new object the caller owns (kind oftNone when none).
  virtual std::unique_ptr<TQZOleField> GetCurrentField();
  virtual bool GetIsValid() = 0;
  virtual TQZOleEditorProp& GetOleEditorProp();
  virtual ::qz::TQZCustomProducerClass GetProducerClass() = 0;
  virtual void LoadDocState();
  virtual void RestoreTempBookmark(const WideString& name) = 0;
  virtual void SaveTempBookmark(const WideString& name) = 0;
  virtual void Activate() {}
  virtual bool CheckSubDocumentOpened() { return false; }
  virtual std::unique_ptr<::qz::TQZCustomProducer> CreateProducer();
  virtual void EndUpdate();
  virtual void EnumerateAllFields();
  virtual WideString FindFieldData(const WideString& fieldID) { return {}; }
  WideString GetEditorName() override { return {}; }
  WideString GetEditorCaption() override { return {}; }
  bool GetDocNeedUpgrade() override { return false; }
  bool GetFootnoteRequireDefaultFont() override { return false; }
  // The document belongs to the build for WPS Office.
  virtual bool GetWPSFlavour() { return false; }
  virtual void GetFieldExtraPageNumber(TQZOleField& field) {}
  virtual void GetFieldExtraPageNumbers(TQZOleFields& fields) {}
  virtual void GetFootnoteFont(WideString& fontName, double& size) { fontName.clear(); }
  virtual bool InsertRTF(const ::qz::RawByteString& rtf) = 0;
  virtual bool LocateBookmark(const WideString& bookmarkName) { return false; }
  virtual TOleSession NewSession() { return nullptr; }
  virtual WideString ReadDocVarible(const WideString& varName) = 0;
  virtual void WriteDocVarible(const WideString& varName, const WideString& varValue) = 0;

  // ----- the rest
  void BeginUpdate();
  void InvalidateIndexes();
  TQZOleLocation LocationSave(const WideString& bookmarkPreferred);
  bool LocationLoad(TQZOleLocation& location);
  // Every add-in field of both sets turned into text, the last in the document first.
  void RemoveFields();
  // After an insertion: marks the document as carrying the add-in's fields.
  void Touch();
  void UpdateProgress(int32_t total, int32_t current);

  TQZOleFieldsOfDocument& CommentFields() noexcept { return *FCommentFields; }
  TQZOleFieldsOfDocument& RefFields() noexcept { return *FRefFields; }
  WideString CurrentBibUID() { return GetCurrentBibUID(); }
  std::unique_ptr<TQZOleField> CurrentField() { return GetCurrentField(); }
  bool HasQZ2Flag() const noexcept { return FHasQZ2Flag; }
  bool IsValid() { return GetIsValid(); }
  const WideString& LocateBibCode() const noexcept { return FLocateBibCode; }
  void SetLocateBibCode(WideString value) { FLocateBibCode = std::move(value); }
  TQZOleEditorProp& OleEditorProp() { return GetOleEditorProp(); }
  bool RemovingFields() const noexcept { return FRemovingFields; }
  // Set while the model formats a document whose fields it is about to remove.
  void SetRemovingFields(bool value) noexcept { FRemovingFields = value; }
  const WideString& StyleName() const noexcept { return FStyleName; }
  // Written to "qz_stylename" only when it changes.
  void SetStyleName(const WideString& value);
  TQZOleField& NullField() noexcept { return *FNullField; }
  int32_t UpdateCount() const noexcept { return FUpdateCount; }

 protected:
  TQZOleDocument(IQZOleEnvironment* env, TOleWorker worker, TOleWorker appWorker);

 private:
  std::unique_ptr<TQZOleFieldsOfDocument> FCommentFields;
  bool FHasQZ2Flag = false;
  WideString FLocateBibCode;
  std::unique_ptr<TQZOleField> FNullField;
  std::unique_ptr<TQZOleEditorProp> FOleEditorProp;
  std::unique_ptr<TQZOleFieldsOfDocument> FRefFields;
  bool FRemovingFields = false;
  int32_t FUpdateCount = 0;
  WideString FStyleName;
  ::platform::TCursor FSavedCursor = ::platform::crDefault;
};

}  // namespace qzw::wa::oleaddin
