#include "tools/migrate/MigrateRegistry.h"

namespace qz::tools::migrate {

WideString TMemoryRegistryAccess::Folded(TRegRoot root, WideStringView path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return IntToStr(static_cast<int>(root)) + u":" + UpperCase(path);
}

std::optional<WideString> TMemoryRegistryAccess::ReadString(TRegRoot root, WideStringView path,
                                                            WideStringView name) {
  auto key = FKeys.find(Folded(root, path));
  if (key == FKeys.end()) return std::nullopt;
  auto value = key->second.find(UpperCase(name));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

bool TMemoryRegistryAccess::DeleteKey(TRegRoot root, WideStringView path) {
  const WideString folded = Folded(root, path);
  if (FKeys.erase(folded) == 0) return false;
  const WideString below = folded + u"\\";
  for (auto it = FKeys.lower_bound(below); it != FKeys.end() && StartsStr(below, it->first);) {
    it = FKeys.erase(it);
  }
  return true;
}

void TMemoryRegistryAccess::Write(TRegRoot root, WideStringView path, WideStringView name,
                                  WideStringView value) {
  FKeys[Folded(root, path)][UpperCase(name)] = WideString(value);
}

bool TMemoryRegistryAccess::KeyExists(TRegRoot root, WideStringView path) const {
  return FKeys.count(Folded(root, path)) != 0;
}

}  // namespace qz::tools::migrate
