// Shared by the list tests: per-user folders in a scratch folder, fresh process-wide objects,
// the standard field definitions and templates in the process's metadata manager, and small
// references made from name=value lines.
#pragma once

#include <initializer_list>
#include <utility>

#include "base/QZProcessObject.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZItemClasses.h"
#include "model/QZMetaData.h"

namespace qz::addin::test {

class ListsEnv {
 public:
  ListsEnv() { qz::test::FillStandardMetaData(*GetItemMetaDataManager()); }
  ~ListsEnv() { ResetProcessObjects(); }
  ListsEnv(const ListsEnv&) = delete;
  ListsEnv& operator=(const ListsEnv&) = delete;

  const qz::test::ModelEnv& Model() const { return FModel; }

 private:
  qz::test::ModelEnv FModel;
};

// A reference with an ID and field values ("title", "year", detail names, "template" ...).
inline TItemPtr<TReference> MakeRef(
    int32_t ID, std::initializer_list<std::pair<const char16_t*, const char16_t*>> Values) {
  auto ref = MakeItem<TReference>();
  ref->SetID(ID);
  for (const auto& [name, value] : Values) ref->SetValues(name, value);
  return ref;
}

// The IDs of a list in its order.
inline std::vector<int32_t> IDs(const TCategorizedItems& Items) {
  std::vector<int32_t> ids;
  for (const TCategorizedItem* item : Items) ids.push_back(item->ID());
  return ids;
}

}  // namespace qz::addin::test
