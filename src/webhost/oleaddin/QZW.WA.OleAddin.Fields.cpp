/*
 * Keeps field objects in a vector of owning pointers, whose order is that of insertion until
 * SortByIndex puts it into document order. Moving a field out leaves a null slot, so that the
 * remaining indexes hold during a loop. The searches, InvalidateIndexes and ToString accept such
 * slots, while sorting, unlinking and the insert and delete notifications need every slot filled.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.Fields.h"

#include <algorithm>

#include "foundation/text/QZXUtils.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.BaseDoc.h"

namespace qzw::wa::oleaddin {

TQZOleFields::TQZOleFields(TQZOleBaseDocument* oleDoc, TOleFieldType fieldType)
    : FDocument(oleDoc), FFieldType(fieldType) {
  if (oleDoc) {
    FAppWorker = oleDoc->AppWorker();
    FDocWorker = oleDoc->Worker();
  }
}

TQZOleFields::~TQZOleFields() = default;

TQZOleField* TQZOleFields::Add(std::unique_ptr<TQZOleField> field) {
  // Count() is taken before the append, so local indexes start at 0: the third field gets 2.
  // Delete does not renumber: after removing the first of three, the others keep 1 and 2 until
  // SortByIndex runs.
  field->SetLocalIndex(Count());
  FList.push_back(std::move(field));
  return FList.back().get();
}

TQZOleField* TQZOleFields::Add(TOleWorker fieldWorker) {
  // The field class is fetched from the document on first use and then kept for the life of the
  // list.
  if (!FFieldClass) FFieldClass = FDocument->FieldClass();
  auto field = FFieldClass(&FDocument->FieldData(), FFieldType);
  field->SetWorkers(std::move(fieldWorker), FDocWorker, FAppWorker);
  return Add(std::move(field));
}

TQZOleField* TQZOleFields::AddUnique(std::unique_ptr<TQZOleField> field) {
  // Comparing IDs may make each held field read its code. ResetID accepts only citations and
  // comments, so a duplicate of another kind fails its check.
  if (IndexOfID(field->ID()) >= 0) field->ResetID();
  return Add(std::move(field));
}

void TQZOleFields::Clear() { FList.clear(); }

// dest must be another list: Count() is read again on each pass, so appending to this one would
// never end.
void TQZOleFields::CollectFields(TQZOleFields& dest) {
  for (int32_t i = 0; i < Count(); ++i) MoveTo(i, dest, false);
  Clear();
}

void TQZOleFields::Delete(TQZOleField* field) {
  const int32_t index = IndexOf(field);
  if (index >= 0) Delete(index);
}

void TQZOleFields::Delete(int32_t index) { FList.erase(FList.begin() + index); }

int32_t TQZOleFields::IndexOf(const TQZOleField* field) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[i].get() == field) return i;
  }
  return -1;
}

int32_t TQZOleFields::IndexOfID(const WideString& id) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[i] && FList[i]->ID() == id) return i;
  }
  return -1;
}

void TQZOleFields::InvalidateIndexes() {
  for (auto& field : FList) {
    if (field) field->InvalidateIndex();
  }
}

TQZOleField* TQZOleFields::Last() const { return FList.empty() ? nullptr : FList.back().get(); }

TQZOleField* TQZOleFields::Fields(int32_t index) const {
  if (index < 0 || index >= Count()) ::qz::RaiseInternalError(u"Field index out of range");
  return FList[index].get();
}

void TQZOleFields::MoveTo(int32_t index, TQZOleFields& dest, bool unique) {
  std::unique_ptr<TQZOleField> field = std::move(FList[index]);
  if (!field) return;
  if (unique) {
    dest.AddUnique(std::move(field));
  } else {
    dest.Add(std::move(field));
  }
}

void TQZOleFields::Replace(int32_t index, TQZOleFields& dest) {
  TQZOleField* last = dest.Last();
  TQZOleField* field = FList[index].get();
  // The workers are copied before the reset below destroys their holder. The slot is emptied even
  // when dest has no last field to take them.
  if (last && field) last->SetWorkers(field->Worker(), field->DocWorker(), field->AppWorker());
  FList[index].reset();
}

TQZOleField* TQZOleFields::New(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos) {
  return Add(FDocument->CreateField(fieldType, fieldPos));
}

void TQZOleFields::OleFieldAfterInsert(int32_t index) {
  for (auto& field : FList) field->OleFieldAfterInsert(index);
}

void TQZOleFields::OleFieldBeforeDelete(int32_t index) {
  for (auto& field : FList) field->OleFieldBeforeDelete(index);
}

void TQZOleFields::SortByIndex() {
  // Index() uses the cached position, so call InvalidateIndexes first if the document's fields
  // have moved. Fields with equal positions keep their order.
  std::stable_sort(FList.begin(), FList.end(),
                   [](const auto& a, const auto& b) { return a->Index() < b->Index(); });
  for (int32_t i = 0; i < Count(); ++i) FList[i]->SetLocalIndex(i);
}

void TQZOleFields::Unlink() {
  SortByIndex();
  // Going backwards keeps the positions of the fields still to come: with fields 1, 2 and 3,
  // turning 3 into text leaves 1 and 2 where they were.
  for (int32_t i = Count() - 1; i >= 0; --i) FList[i]->Unlink();
}

WideString TQZOleFields::ToString(const WideString& name) const {
  WideString text = ::qz::Format(u"%s Fields: (%d)", {name, Count()});
  for (int32_t i = 0; i < Count(); ++i) {
    text += u"\r\n" + ::qz::Format(u"  %d: %s", {i,
                                                   FList[i] ? FList[i]->ClassName() : WideString(u"nil")});
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace qzw::wa::oleaddin
