/*
 * Carries out a field's reads, writes and moves on the Word field held as its worker, and leaves
 * storage to the wordstore routines and the shared policy. Reads and writes ask Validate first and
 * on failure give an empty value or do nothing; SetResultText leaves that check to its caller.
 * Reading code or data also refreshes the cached ID, code or data with what was learned. Once the
 * Word field is deleted or unlinked, the worker is released too.
 */
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Field.h"

#include "webhost/pub/QZW.WA.Pub.EWarning.h"
#include "webhost/pub/QZW.WA.Pub.Utils.h"

namespace qzw::wa::oleaddin {

using namespace ::qz::hosts::word;

TWinWordField::TWinWordField(TQZOleFieldDataProvider* fieldData, TOleFieldType fieldType,
                             std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : TQZOleField(fieldData, fieldType), FPolicy(std::move(policy)) {}

TRef<IWordField> TWinWordField::WordField() const {
  return std::dynamic_pointer_cast<IWordField>(Worker());
}

// A null document and an exception both lead to the document worker. That may be null or no Word
// document, so callers test the result before using it.
TRef<IWordDocument> TWinWordField::OwnDocument() const {
  try {
    if (auto field = WordField()) {
      if (auto doc = field->Code()->Document()) return doc;
    }
  } catch (const ::qz::Exception&) {
  }
  return std::dynamic_pointer_cast<IWordDocument>(DocWorker());
}

bool TWinWordField::GetValidate() {
  if (!TQZOleField::GetValidate()) return false;
  // Kind is read only to make Word touch the field: an exception means the reference no longer
  // works, so the worker is dropped.
  try {
    auto field = WordField();
    if (!field) return false;
    (void)field->Kind();
    return true;
  } catch (const ::qz::Exception&) {
    SetWorker(nullptr);
    return false;
  }
}

WideString TWinWordField::ReadCode() {
  if (!Validate()) {
    SetCachedData({});
    return {};
  }
  WideString id, data, normCode, kind;
  // Text that does not parse gives an empty code but leaves the cached ID and data as they were,
  // unlike a failed validation, which clears the data.
  if (pub::ParseFieldCode(WordField()->Code()->Text(), id, data, normCode, kind)) {
    SetCachedUID(id);
    SetCachedData(data);
    return normCode;
  }
  return {};
}

WideString TWinWordField::ReadData() {
  if (!Validate()) return {};
  auto doc = OwnDocument();
  if (!doc) return {};
  TQZOleFieldDataProvider* provider = FieldData();
  // Takes the place of the document's cache when there is no provider; it lasts for this call
  // only, and the cross-document lookup then stays unset.
  wordstore::TFieldDataMap scratch;
  wordstore::TCrossDocumentData crossDocument;
  if (provider) {
    crossDocument = [provider](const WideString& id) {
      return provider->RequireCrossDocumentFieldData(id);
    };
  }
  const wordstore::TFieldDataText read = wordstore::ReadFieldData(
      *WordField(), *doc, FieldType(), ID(),
      provider ? static_cast<wordstore::IFieldDataCache&>(*provider) : scratch, *FPolicy,
      crossDocument);
  // An empty ID means nothing was learned about the code, so the cached ID and code are kept.
  if (!read.ID.empty()) {
    SetCachedUID(read.ID);
    SetCachedCode(read.Code);
  }
  return read.Data;
}

int32_t TWinWordField::ReadIndex() { return Validate() ? WordField()->Index() : 0; }

void TWinWordField::WriteData(const WideString& data) {
  // The check relies on the order of the enumeration: the kinds from oftCitation to oftCheckReport
  // must stay contiguous.
  if (FieldType() < ::qz::oftCitation || FieldType() > ::qz::oftCheckReport) {
    ::qz::RaiseInternalError(u"Data are stored for add-in fields only");
  }
  if (!Validate()) return;
  auto doc = OwnDocument();
  if (!doc) return;
  TQZOleFieldDataProvider* provider = FieldData();
  wordstore::TFieldDataMap scratch;
  try {
    wordstore::WriteFieldData(
        *WordField(), *doc, FieldType(), ID(), data,
        provider ? static_cast<wordstore::IFieldDataCache&>(*provider) : scratch, *FPolicy,
        FCreatedInCommand);
  } catch (const pub::EWarning&) {
    if (FCreatedInCommand) SetWorker(nullptr);  // the field went with its data
    throw;
  }
}

void TWinWordField::ChangeID(const WideString& id, const WideString& code) {
  // The data must be fetched before the ID changes, because ReadData looks them up under ID();
  // WriteData then stores them under the new one.
  const WideString data = Data();
  SetCachedUID(id);
  SetCachedCode(code);
  WriteData(data);
}

void TWinWordField::DoWriteFootnotes(const TQZFootnoteResults& results) {
  if (Validate()) wordstore::WriteFootnoteCitations(*WordField(), results, *FPolicy);
}

// Needs a validated field, since the worker is dereferenced unchecked. A failed RTF paste is
// swallowed, while errors from writing plain text reach the caller.
void TWinWordField::SetResultText(const WideString& text, bool isRTF) {
  auto result = WordField()->Result();
  if (isRTF) {
    try {
      wordstore::PasteRTFIntoRange(*result, text, *FPolicy);
    } catch (const ::qz::Exception&) {
    }
  } else {
    // The note marks of a footnote style are hidden; text written over them would take that
    // format and vanish with them. The RTF paste clears it the same way.
    if (result->Footnotes()->Count() > 0) result->Font()->SetHidden(false);
    result->SetText(text);
  }
}

void TWinWordField::DoWriteResult(const WideString& text, bool isRTF) {
  // Empty text counts as nothing to write, so the present result stays.
  if (text.empty() || !Validate()) return;
  SetResultText(text, isRTF);
}

WideString TWinWordField::GetResult() {
  return Validate() ? WordField()->Result()->Text() : WideString();
}

void TWinWordField::DeleteWorker() {
  if (!Validate()) return;
  WordField()->Delete();
  // Released only after Delete returns; if that throws, the worker is kept.
  SetWorker(nullptr);
}

void TWinWordField::GetFieldFont(WideString& fontName, double& size) {
  // The temporary reference lives until the call ends, so the raw pointer stays valid throughout;
  // null stands for a field that failed validation.
  wordstore::GetFieldFont(Validate() ? WordField().get() : nullptr, fontName, size);
}

void TWinWordField::Locate() {
  if (Validate()) WordField()->Select();
}

void TWinWordField::MoveCursor() {
  if (Validate()) wordstore::MoveAfterField(*WordField());
}

std::unique_ptr<TQZOleField> TWinWordField::Neighbour(bool next) {
  if ((FieldType() != ::qz::oftCitation && FieldType() != ::qz::oftComment) || !Validate()) {
    return nullptr;
  }
  const wordstore::TCurrentWordField at = wordstore::NeighbourCitationField(*WordField(), next);
  if (!at.Field) return nullptr;
  // The neighbour takes its own kind, which may differ from this field's, but shares the data
  // provider, policy, document and application.
  auto found = std::make_unique<TWinWordField>(FieldData(), at.Kind, FPolicy);
  found->SetWorkers(at.Field, DocWorker(), AppWorker());
  return found;
}

std::unique_ptr<TQZOleField> TWinWordField::Next() { return Neighbour(true); }
std::unique_ptr<TQZOleField> TWinWordField::Prev() { return Neighbour(false); }

void TWinWordField::Unlink() {
  if (!Validate()) return;
  WordField()->Unlink();
  SetWorker(nullptr);
}

}  // namespace qzw::wa::oleaddin
