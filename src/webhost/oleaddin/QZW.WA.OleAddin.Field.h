// One add-in field of an editor document (a citation, bibliography, comment, comment list or
// report field). The object caches what it read from the editor (code, data, ID, position) and
// reads each at most once while its cache is empty (the position: unknown); it writes a result
// or footnotes only when their text differs from what it wrote last. An editor binding derives
// from it and fills the editor's operations in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/addin/QZAddinConsts.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.FieldDataProvider.h"
#include "webhost/pub/QZW.WA.Pub.FootnotResults.h"

namespace qzw::wa::oleaddin {

using ::qz::TOleFieldStory;
using ::qz::TOleFieldType;
using pub::TQZFootnoteResults;

class TQZOleField;
// The field class of an editor: makes one of its field objects for a data provider and a kind.
using TQZOleFieldClass = std::function<std::unique_ptr<TQZOleField>(
    TQZOleFieldDataProvider* fieldData, TOleFieldType fieldType)>;

class TQZOleField {
 public:
  TQZOleField(TQZOleFieldDataProvider* fieldData, TOleFieldType fieldType);
  virtual ~TQZOleField();
  TQZOleField(const TQZOleField&) = delete;
  TQZOleField& operator=(const TQZOleField&) = delete;

  // A null field: kind oftNone, no data provider, no worker.
  static std::unique_ptr<TQZOleField> CreateNull();

  // ----- what the editor does (see each binding)
  // The code text; parsing it also caches the ID and the data the code carries.
  virtual WideString ReadCode() = 0;
  virtual WideString ReadData() = 0;
  // The position among the document's fields (1 for the first; 0 without worker).
  virtual int32_t ReadIndex() = 0;
  virtual void WriteData(const WideString& data) = 0;
  // Takes a new ID and code; the stored data move to the new ID.
  virtual void ChangeID(const WideString& id, const WideString& code) = 0;
  virtual void DoWriteFootnotes(const TQZFootnoteResults& results) {}
  virtual void DoWriteResult(const WideString& text, bool isRTF) {}
  virtual WideString GetCode();
  virtual WideString GetResult() { return {}; }
  virtual bool GetValidate() { return FWorker != nullptr; }
  virtual void LoadID() { (void)Code(); }
  virtual void DeleteWorker() {}
  // The font at the field; the size in half-points.
  virtual void GetFieldFont(WideString& fontName, double& size) = 0;
  virtual void Locate() {}
  virtual void MoveCursor() {}
  virtual std::unique_ptr<TQZOleField> Next() { return nullptr; }
  virtual std::unique_ptr<TQZOleField> Prev() { return nullptr; }
  virtual void OleFieldAfterInsert(int32_t index) {}
  virtual void OleFieldBeforeDelete(int32_t index) {}
  // A new identity for a copied field (citations and comments only): a new GUID, its code, and
  // the data kept under the new ID.
  virtual void ResetID();
  virtual void SetWorkers(TOleWorker worker, TOleWorker docWorker, TOleWorker appWorker);
  virtual void Unlink() = 0;

  // ----- properties
  WideString Code() { return GetCode(); }
  WideString Data() { return GetData(); }
  WideString GetData();
  // Writes, then keeps; the cached code of a citation or comment becomes the code the data are
  // stored under (the kind's code with the field's ID).
  void SetData(const WideString& value);
  // The cached ID; read from the code first, and a new GUID when the code carries none.
  WideString ID() { return GetID(); }
  WideString GetID();
  int32_t Index() { return GetIndex(); }
  int32_t GetIndex();
  WideString Result() { return GetResult(); }
  bool Validate() { return GetValidate(); }
  TOleFieldType FieldType() const noexcept { return FFieldType; }
  void SetFieldType(TOleFieldType value) noexcept { FFieldType = value; }
  TOleFieldStory FieldStory() const noexcept { return FFieldStory; }
  void SetFieldStory(TOleFieldStory value) noexcept { FFieldStory = value; }
  int32_t LocalIndex() const noexcept { return FLocalIndex; }
  void SetLocalIndex(int32_t value) noexcept { FLocalIndex = value; }
  int32_t PageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int32_t value) noexcept { FPageNumber = value; }
  const TOleWorker& Worker() const noexcept { return FWorker; }
  const TOleWorker& DocWorker() const noexcept { return FDocWorker; }
  const TOleWorker& AppWorker() const noexcept { return FAppWorker; }
  TQZOleFieldDataProvider* FieldData() const noexcept { return FFieldData; }

  void InvalidateIndex() noexcept { FIndex = -1; }
  // Only when the text differs from the one written last.
  void WriteResult(const WideString& text, bool isRTF);
  // Only when the results' text form differs from the one written last.
  void WriteFootnotes(const TQZFootnoteResults& footnotes);
  // The text form of the object (its class name), for the field lists' description.
  virtual WideString ClassName() const { return u"TQZOleField"; }

 protected:
  void SetCachedUID(WideString value) { FUID = std::move(value); }
  void SetCachedData(WideString value) { FData = std::move(value); }
  void SetCachedCode(WideString value) { FCode = std::move(value); }
  void SetWorker(TOleWorker worker) { FWorker = std::move(worker); }

 private:
  WideString FCacheFootnote;
  WideString FCacheInText;
  bool FCacheIsRTF = false;
  int32_t FPageNumber = 0;
  TOleFieldStory FFieldStory = ::qz::ofsUnknown;
  TOleWorker FAppWorker;
  TOleWorker FDocWorker;
  TQZOleFieldDataProvider* FFieldData;
  TOleFieldType FFieldType;
  WideString FCode;
  WideString FData;
  int32_t FLocalIndex = 0;
  int32_t FIndex = -1;
  WideString FUID;
  TOleWorker FWorker;
};

class TQZOleFieldNull final : public TQZOleField {
 public:
  TQZOleFieldNull() : TQZOleField(nullptr, ::qz::oftNone) {}
  WideString ReadCode() override { return {}; }
  WideString ReadData() override { return {}; }
  int32_t ReadIndex() override { return LocalIndex(); }
  void WriteData(const WideString&) override {}
  void ChangeID(const WideString&, const WideString&) override {}
  void GetFieldFont(WideString& fontName, double& size) override {
    fontName.clear();
    size = 0;
  }
  void Unlink() override {}
  WideString ClassName() const override { return u"TQZOleFieldNull"; }
};

}  // namespace qzw::wa::oleaddin
