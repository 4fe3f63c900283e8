// An editor document as the field layer knows it: its workers, its field-data cache and the
// editor operations that make fields.
#pragma once

#include <memory>

#include "webhost/oleaddin/QZW.WA.OleAddin.Field.h"

namespace qzw::wa::oleaddin {

class TQZOleBaseDocument {
 public:
  // env is not owned and outlives the document.
  TQZOleBaseDocument(IQZOleEnvironment* env, TOleWorker worker, TOleWorker appWorker);
  virtual ~TQZOleBaseDocument();
  TQZOleBaseDocument(const TQZOleBaseDocument&) = delete;
  TQZOleBaseDocument& operator=(const TQZOleBaseDocument&) = delete;

  // Puts what a new field of the kind needs right after it was made.
  virtual void AfterFieldCreated(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos,
                                 const TOleWorker& range, TQZOleField& field) = 0;
  // The selection for ofpSelection, the end of the document for ofpEnd.
  virtual TOleWorker GetFieldRange(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos) = 0;
  // A new editor field of the kind (oftCitation to oftCheckReport) over the range.
  virtual std::unique_ptr<TQZOleField> InsertFieldAt(TOleFieldType fieldType,
                                                     const TOleWorker& range) = 0;
  virtual TQZOleFieldClass GetFieldClass() = 0;
  virtual void BeforeDeleteField(TQZOleField* field) = 0;
  virtual void DeleteField(TQZOleField* field) = 0;
  // The editor's ID text of a document worker.
  virtual WideString GetDocID(const TOleWorker& worker) const = 0;

  // Range, field, then AfterFieldCreated.
  std::unique_ptr<TQZOleField> CreateField(TOleFieldType fieldType, ::qz::TOleFieldPos fieldPos);

  IQZOleEnvironment* Env() const noexcept { return FEnv; }
  TQZOleFieldClass FieldClass() { return GetFieldClass(); }
  TQZOleFieldDataProvider& FieldData() noexcept { return FFieldData; }
  WideString ID() const { return GetDocID(FWorker); }
  const TOleWorker& Worker() const noexcept { return FWorker; }
  const TOleWorker& AppWorker() const noexcept { return FAppWorker; }

 private:
  IQZOleEnvironment* FEnv;
  TOleWorker FWorker;
  TOleWorker FAppWorker;
  TQZOleFieldDataProvider FFieldData;
};

}  // namespace qzw::wa::oleaddin
