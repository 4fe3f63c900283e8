// The registry as the migration tool uses it: one text value read and one key deleted. It has
// the shape of the add-in platform's registry ("\"-separated key paths below a root, names
// compared without case, "" the default value), so that registry can stand behind it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "base/QZXBase.h"

namespace qz::tools::migrate {

enum class TRegRoot : uint8_t { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

class IRegistryAccess {
 public:
  virtual ~IRegistryAccess() = default;
  // A text value; nothing when the key or the value is missing.
  virtual std::optional<WideString> ReadString(TRegRoot root, WideStringView path,
                                               WideStringView name) = 0;
  // Deletes the key with everything below it; false when it is missing or cannot be deleted.
  virtual bool DeleteKey(TRegRoot root, WideStringView path) = 0;
};

// For tests: text values by key path (without leading or trailing "\", case ignored).
class TMemoryRegistryAccess : public IRegistryAccess {
 public:
  std::optional<WideString> ReadString(TRegRoot root, WideStringView path,
                                       WideStringView name) override;
  bool DeleteKey(TRegRoot root, WideStringView path) override;

  void Write(TRegRoot root, WideStringView path, WideStringView name, WideStringView value);
  bool KeyExists(TRegRoot root, WideStringView path) const;

 private:
  static WideString Folded(TRegRoot root, WideStringView path);
  std::map<WideString, std::map<WideString, WideString>> FKeys;  // folded path -> folded name
};

}  // namespace qz::tools::migrate
