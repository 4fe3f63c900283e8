// A web-host document bound to a Word (or WPS Writer) document: its fields through the shared
// storage, its variables by name, the RTF pasted once without clipboard guard, and a document
// session that holds the message filter.
#pragma once

#include "webhost/oleaddin/QZW.WA.OleAddin.Doc.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Field.h"

namespace qzw::wa::oleaddin {

class TWinWordDocument : public TQZOleDocument {
 public:
  // Made through TQZOleDocument::New.
  TWinWordDocument(IQZOleEnvironment* env, TOleWorker worker, TOleWorker appWorker,
                   std::shared_ptr<const wordstore::TWordStorePolicy> policy);
  ~TWinWordDocument() override;

  void AfterFieldCreated(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos,
                         const TOleWorker& range, TQZOleField& field) override;
  TOleWorker GetFieldRange(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos) override;
  std::unique_ptr<TQZOleField> InsertFieldAt(TOleFieldType fieldType,
                                             const TOleWorker& range) override;
  TQZOleFieldClass GetFieldClass() override;
  WideString GetDocID(const TOleWorker& worker) const override;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  void CollectAllFields(TQZOleFields& fields) override;
  WideString GetCurrentBibUID() override;
  std::unique_ptr<TQZOleField> GetCurrentField() override;
  bool GetIsValid() override;
  TQZOleEditorProp& GetOleEditorProp() override;
  ::qz::TQZCustomProducerClass GetProducerClass() override;
  void RestoreTempBookmark(const WideString& name) override;
  void SaveTempBookmark(const WideString& name) override;
  void Activate() override;
  bool CheckSubDocumentOpened() override;
  WideString FindFieldData(const WideString& fieldID) override;
  WideString GetEditorName() override { return u"MSWord"; }
  WideString GetEditorCaption() override;
  bool GetDocNeedUpgrade() override { return true; }
  bool GetFootnoteRequireDefaultFont() override { return true; }
  bool GetWPSFlavour() override { return FPolicy->WPSHost; }
  void GetFieldExtraPageNumber(TQZOleField& field) override;
  void GetFieldExtraPageNumbers(TQZOleFields& fields) override;
  void GetFootnoteFont(WideString& fontName, double& size) override;
  bool InsertRTF(const ::qz::RawByteString& rtf) override;
  bool LocateBookmark(const WideString& bookmarkName) override;
  // Registers the message filter for as long as the caller holds the answer; forgets the
  // fields' positions and which fields this command made.
  TOleSession NewSession() override;
  WideString ReadDocVarible(const WideString& varName) override;
  void WriteDocVarible(const WideString& varName, const WideString& varValue) override;

  // The cache cleared and filled again from the document's variables.
  void LoadFieldDataCache();

  word::TRef<word::IWordDocument> WordDocument() const;
  word::TRef<word::IWordApplication> WordApplication() const;
  const wordstore::TWordStorePolicy& Policy() const noexcept { return *FPolicy; }

 private:
  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
  bool FSavedSmartCutPaste = false;
};

}  // namespace qzw::wa::oleaddin
