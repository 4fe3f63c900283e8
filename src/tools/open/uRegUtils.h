// Registry writers of QZOpen: document types (ProgIDs) and file extensions.
//
// The registry is reached through IRegistryWriter, the two operations QZOpen needs. It has the
// shape of the add-in platform's registry (keys created by "\"-separated paths below a root,
// leading separators ignored, names compared without case, text values by name with "" the
// default value), so that registry can stand behind it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/QZXBase.h"

namespace qz::tools::open {

enum class TRegRoot : uint8_t { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

class IRegistryWriter {
 public:
  virtual ~IRegistryWriter() = default;
  // Opens or creates the key with its missing parents; true when it exists afterwards.
  virtual bool CreateKey(TRegRoot root, WideStringView path) = 0;
  // Writes a text value (REG_SZ) into an existing key; false when the key is missing or the
  // value is refused.
  virtual bool WriteString(TRegRoot root, WideStringView path, WideStringView name,
                           WideStringView value) = 0;
};

// For tests: keys and values in memory. Keys listed in Refused (as their path without leading
// separator, case ignored) cannot be created.
class TMemoryRegistryWriter : public IRegistryWriter {
 public:
  struct TKey {
    WideString Path;  // root name and path as first created, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE"
    std::vector<std::pair<WideString, WideString>> Values;  // in the order first written
  };

  bool CreateKey(TRegRoot root, WideStringView path) override;
  bool WriteString(TRegRoot root, WideStringView path, WideStringView name,
                   WideStringView value) override;

  // The value, or nothing for a missing key or value.
  std::optional<WideString> Read(TRegRoot root, WideStringView path, WideStringView name) const;

  std::vector<TKey> Keys;  // in the order created
  std::set<WideString> Refused;

 private:
  TKey* Find(const WideString& folded);
  std::map<WideString, size_t> FIndex;  // folded full path -> index in Keys
};

// The full path of a key as the registry names it: root name, "\" and the path without leading
// or trailing separators.
WideString RegKeyName(TRegRoot root, WideStringView path);

// Writes, under HKEY_LOCAL_MACHINE, "\SOFTWARE\Classes\" + ProgID = Description, and below it
// "Shell\Open" = "&Open", "Shell\Open\Command" = the quoted program path + " \"%1\"" and
// "DefaultIcon" = program path + "," + IconIndex (each the key's default value). The later keys
// are written only when the ProgID key could be created, each only when its own key could.
// True when every key and value was written.
bool RegisterProgID(IRegistryWriter& registry, WideStringView progID, WideStringView description,
                    WideStringView programPath, int iconIndex);
// Writes "\SOFTWARE\Classes\." + Extension = ProgID under HKEY_LOCAL_MACHINE; nothing for an
// empty ProgID. True when written.
bool AssociateExtension(IRegistryWriter& registry, WideStringView extension, WideStringView progID);

}  // namespace qz::tools::open
