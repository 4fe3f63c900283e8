// A list of field objects of one kind; it owns them. Moving a field to another list hands it
// over.
#pragma once

#include <vector>

#include "webhost/oleaddin/QZW.WA.OleAddin.Field.h"

namespace qzw::wa::oleaddin {

class TQZOleBaseDocument;

class TQZOleFields {
 public:
  TQZOleFields(TQZOleBaseDocument* oleDoc, TOleFieldType fieldType);
  ~TQZOleFields();
  TQZOleFields(const TQZOleFields&) = delete;
  TQZOleFields& operator=(const TQZOleFields&) = delete;

  // Appends; the field's LocalIndex becomes its position.
  TQZOleField* Add(std::unique_ptr<TQZOleField> field);
  // A new field object of the document's field class for the editor's field.
  TQZOleField* Add(TOleWorker fieldWorker);
  // A field whose ID the list already holds first gets a new ID (a citation pasted twice).
  TQZOleField* AddUnique(std::unique_ptr<TQZOleField> field);
  void Clear();
  // Moves every field to dest in order, then empties this list.
  void CollectFields(TQZOleFields& dest);
  void Delete(TQZOleField* field);
  void Delete(int32_t index);
  int32_t IndexOf(const TQZOleField* field) const;
  // The first field whose ID equals id exactly; -1 when none.
  int32_t IndexOfID(const WideString& id) const;
  void InvalidateIndexes();
  TQZOleField* Last() const;
  // Hands the field at index to dest and leaves its place empty (the count stays).
  void MoveTo(int32_t index, TQZOleFields& dest, bool unique);
  // dest's last field takes over the workers of the field at index, which leaves this list.
  void Replace(int32_t index, TQZOleFields& dest);
  // A new editor field of the kind at the place, appended.
  TQZOleField* New(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos);
  void OleFieldAfterInsert(int32_t index);
  void OleFieldBeforeDelete(int32_t index);
  // Document order.
  void SortByIndex();
  // Every field, sorted, turned into text from the last to the first.
  void Unlink();
  // "<name> Fields: (<count>)" and a line "  <i>: <class>" per field.
  WideString ToString(const WideString& name) const;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  TQZOleField* Fields(int32_t index) const;
  TOleFieldType FieldType() const noexcept { return FFieldType; }
  TQZOleBaseDocument* Document() const noexcept { return FDocument; }

 private:
  TOleWorker FAppWorker;
  TOleWorker FDocWorker;
  TQZOleBaseDocument* FDocument;
  TQZOleFieldClass FFieldClass;
  TOleFieldType FFieldType;
  std::vector<std::unique_ptr<TQZOleField>> FList;
};

}  // namespace qzw::wa::oleaddin
