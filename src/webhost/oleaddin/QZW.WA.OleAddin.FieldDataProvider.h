// The field-data cache of one editor document: field ID to the complete stored text, refilled
// by the editor layer whenever it collects the document's fields and updated whenever a field's
// data are written; asks the other open documents (through the environment) for an ID it lacks.
// It is the cache the shared Word storage fills and reads.
#pragma once

#include <unordered_map>

#include "wordstore/WordStorage.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.Environment.h"

namespace qzw::wa::oleaddin {

class TQZOleFieldDataProvider final : public ::qz::wordstore::IFieldDataCache {
 public:
  // env is not owned and outlives the provider.
  explicit TQZOleFieldDataProvider(IQZOleEnvironment* env) : FEnv(env) {}

  void Clear() override { FFieldData.clear(); }
  // False, and empty data, for an ID it does not hold.
  bool LoadCachedData(const WideString& id, WideString& data) const;
  // Adds or replaces.
  void SaveCachedData(const WideString& id, const WideString& data) { FFieldData[id] = data; }
  // Empty without an environment.
  WideString RequireCrossDocumentFieldData(const WideString& fieldID) const;

  size_t Count() const noexcept { return FFieldData.size(); }

  // The storage's view of the same cache.
  void Store(const WideString& id, WideString value) override { FFieldData[id] = std::move(value); }
  WideString Find(const WideString& id) const override;

 private:
  IQZOleEnvironment* FEnv;
  std::unordered_map<WideString, WideString> FFieldData;
};

}  // namespace qzw::wa::oleaddin
