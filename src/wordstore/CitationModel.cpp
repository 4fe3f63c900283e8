#include "wordstore/CitationModel.h"

namespace qz::wordstore {

void TakeFoundReference(TFmtReference& ref, const TFmtReference& found) {
  const WideString dbID = ref.DBUID();
  ref.Assign(found);
  if (ref.DBUID().empty()) ref.SetDBUID(dbID);
}

}  // namespace qz::wordstore
