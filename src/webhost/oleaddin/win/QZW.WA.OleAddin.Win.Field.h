// A web-host field bound to a Word field. Its data live where the classic add-in keeps them
// (the variable kind word + ID, the document's field-data cache), so either add-in reads what
// the other wrote.
#pragma once

#include "webhost/oleaddin/QZW.WA.OleAddin.Field.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Utils.h"

namespace qzw::wa::oleaddin {

class TWinWordField : public TQZOleField {
 public:
  TWinWordField(TQZOleFieldDataProvider* fieldData, TOleFieldType fieldType,
                std::shared_ptr<const wordstore::TWordStorePolicy> policy);

  WideString ReadCode() override;
  // The cache, else the field's own Data, else another open document; what was found outside
  // the cache is stored in the field's own document.
  WideString ReadData() override;
  int32_t ReadIndex() override;
  // A text over the limit raises the web host's warning; the Word field is deleted only when
  // this command made it, so an existing citation never vanishes.
  void WriteData(const WideString& data) override;
  // Keeps the data, moving them to the new ID.
  void ChangeID(const WideString& id, const WideString& code) override;
  void DoWriteFootnotes(const TQZFootnoteResults& results) override;
  void DoWriteResult(const WideString& text, bool isRTF) override;
  WideString GetResult() override;
  bool GetValidate() override;
  void DeleteWorker() override;
  void GetFieldFont(WideString& fontName, double& size) override;
  void Locate() override;
  void MoveCursor() override;
  std::unique_ptr<TQZOleField> Next() override;
  std::unique_ptr<TQZOleField> Prev() override;
  void Unlink() override;
  WideString ClassName() const override { return u"TWinWordField"; }

  word::TRef<word::IWordField> WordField() const;
  // Plain text into the result, or RTF pasted over it.
  void SetResultText(const WideString& text, bool isRTF);
  bool CreatedInCommand() const noexcept { return FCreatedInCommand; }
  void SetCreatedInCommand(bool value) noexcept { FCreatedInCommand = value; }
  const wordstore::TWordStorePolicy& Policy() const noexcept { return *FPolicy; }

 private:
  // The document the field's code stands in; the document worker when Word cannot tell.
  word::TRef<word::IWordDocument> OwnDocument() const;
  std::unique_ptr<TQZOleField> Neighbour(bool next);

  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
  bool FCreatedInCommand = false;
};

}  // namespace qzw::wa::oleaddin
