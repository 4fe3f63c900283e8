/*
 * Looks up a field's stored text by ID in this document's own map; a miss is not passed on to
 * other documents, which are asked only through the separate cross-document call.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.FieldDataProvider.h"

namespace qzw::wa::oleaddin {

bool TQZOleFieldDataProvider::LoadCachedData(const WideString& id, WideString& data) const {
  const auto it = FFieldData.find(id);
  if (it == FFieldData.end()) {
    data.clear();
    return false;
  }
  data = it->second;
  return true;
}

// Unlike LoadCachedData, gives the same empty result for a missing ID and a stored empty text.
WideString TQZOleFieldDataProvider::Find(const WideString& id) const {
  WideString data;
  LoadCachedData(id, data);
  return data;
}

WideString TQZOleFieldDataProvider::RequireCrossDocumentFieldData(const WideString& fieldID) const {
  return FEnv ? FEnv->RequireCrossDocumentFieldData(*this, fieldID) : WideString();
}

}  // namespace qzw::wa::oleaddin
