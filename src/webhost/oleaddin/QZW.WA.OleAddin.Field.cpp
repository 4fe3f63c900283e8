/*
 * Each getter here reads from the editor through a virtual Read or Load method the first time and
 * answers from the cached value afterwards. Setters and writers go the other way: the editor is
 * written first and the cache follows, so a write that throws leaves the old cached value. An
 * empty string marks code, data or ID as not read yet, and -1 marks the position.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.Field.h"

#include "foundation/text/QZXUtils.h"
#include "webhost/pub/QZW.WA.Pub.Utils.h"
#include "wordstore/WordStorage.h"

namespace qzw::wa::oleaddin {

TQZOleField::TQZOleField(TQZOleFieldDataProvider* fieldData, TOleFieldType fieldType)
    : FFieldData(fieldData), FFieldType(fieldType) {}

TQZOleField::~TQZOleField() = default;

std::unique_ptr<TQZOleField> TQZOleField::CreateNull() { return std::make_unique<TQZOleFieldNull>(); }

WideString TQZOleField::GetCode() {
  if (FCode.empty()) FCode = ReadCode();
  return FCode;
}

WideString TQZOleField::GetData() {
  if (FData.empty()) FData = ReadData();
  return FData;
}

void TQZOleField::SetData(const WideString& value) {
  WriteData(value);
  FData = value;
  ::qz::wordstore::FollowWrittenCode(FFieldType, FCode, [this] { return GetID(); });
}

WideString TQZOleField::GetID() {
  // LoadID goes through Code() by default, so the ID appears as a by-product of parsing. A GUID
  // made here is kept only in this object; nothing writes it to the editor.
  if (FUID.empty()) LoadID();
  if (FUID.empty()) FUID = ::qz::CreateGUIDString();
  return FUID;
}

int32_t TQZOleField::GetIndex() {
  if (FIndex == -1) FIndex = ReadIndex();
  return FIndex;
}

void TQZOleField::ResetID() {
  QZ_CHECK(FFieldType == ::qz::oftCitation || FFieldType == ::qz::oftComment);
  const WideString id = ::qz::CreateGUIDString();
  // The new code carries no data; ChangeID has to move the stored data to the new ID.
  const WideString code = pub::BuildFieldCode(::qz::FieldKindOfType(FFieldType), id, u"");
  ChangeID(id, code);
}

void TQZOleField::SetWorkers(TOleWorker worker, TOleWorker docWorker, TOleWorker appWorker) {
  FWorker = std::move(worker);
  FDocWorker = std::move(docWorker);
  FAppWorker = std::move(appWorker);
}

void TQZOleField::WriteResult(const WideString& text, bool isRTF) {
  // Only the text is compared, so a change of isRTF alone writes nothing, nor does empty text
  // before the first write.
  if (text == FCacheInText) return;
  DoWriteResult(text, isRTF);
  FCacheInText = text;
  FCacheIsRTF = isRTF;
}

void TQZOleField::WriteFootnotes(const TQZFootnoteResults& footnotes) {
  const WideString text = footnotes.ToString();
  if (text == FCacheFootnote) return;
  DoWriteFootnotes(footnotes);
  FCacheFootnote = text;
}

}  // namespace qzw::wa::oleaddin
