/*
 * Holds an editor document's workers and environment and fixes the order in which a field is made,
 * leaving the steps to the derived class.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.BaseDoc.h"

namespace qzw::wa::oleaddin {

TQZOleBaseDocument::TQZOleBaseDocument(IQZOleEnvironment* env, TOleWorker worker,
                                       TOleWorker appWorker)
    : FEnv(env), FWorker(std::move(worker)), FAppWorker(std::move(appWorker)), FFieldData(env) {}

TQZOleBaseDocument::~TQZOleBaseDocument() = default;

std::unique_ptr<TQZOleField> TQZOleBaseDocument::CreateField(TOleFieldType fieldType,
                                                             ::qz::TOleFieldPos fieldPos) {
  // Taken once, before the insertion, so both later steps work with the same range.
  const TOleWorker range = GetFieldRange(fieldType, fieldPos);
  auto field = InsertFieldAt(fieldType, range);
  AfterFieldCreated(fieldType, fieldPos, range, *field);
  return field;
}

}  // namespace qzw::wa::oleaddin
