#include "model/QZTypInfoUtils.h"

namespace qz {

void ResetProperty(TPersistent& instance, const TPropInfo& prop) {
  // Read-only properties keep what they hold, nested objects among them.
  if (!prop.IsReadWrite()) return;
  switch (prop.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkChar:
    case TPropKind::pkBoolean:
    case TPropKind::pkEnumeration:
    case TPropKind::pkSet: {
      if (prop.SetOrd == nullptr) return;
      // Without a declared default the marker's low byte (0) makes an enumeration or boolean
      // its first value or false.
      const int32_t value = prop.Default;
      if (prop.GetOrd(instance) == value) return;
      if (prop.Kind == TPropKind::pkSet) {
        // Through the text form: bits that name no element of the set (the marker's among
        // them) are dropped, so a set without default becomes empty.
        prop.SetOrd(instance,
                    static_cast<int32_t>(StringToSet(
                        *prop.Enum, SetToString(*prop.Enum, static_cast<uint32_t>(value)))));
      } else {
        prop.SetOrd(instance, value);
      }
      return;
    }
    case TPropKind::pkFloat:
    case TPropKind::pkDateTime:
      if (prop.SetFloat != nullptr) prop.SetFloat(instance, 0.0);
      return;
    case TPropKind::pkInt64:
      if (prop.SetInt64 != nullptr) prop.SetInt64(instance, 0);
      return;
    case TPropKind::pkString:
      if (prop.SetStr != nullptr) prop.SetStr(instance, WideString());
      return;
    case TPropKind::pkStringList:
      if (void* list = prop.GetList(instance)) prop.ListOps->Clear(list);
      return;
    case TPropKind::pkClass:
      if (TPersistent* object = prop.GetObject(instance)) ResetPersistent(object);
      return;
  }
}

void ResetProperties(TPersistent& instance) {
  for (const TPropInfo& prop : instance.ClassInfo().Properties()) {
    if (prop.IsStored(instance)) ResetProperty(instance, prop);
  }
}

void ResetPersistent(TPersistent* instance) {
  QZ_CHECK(instance != nullptr);
  if (auto* collection = dynamic_cast<TCollection*>(instance)) collection->Clear();
  ResetProperties(*instance);
}

}  // namespace qz
