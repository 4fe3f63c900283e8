#include "tools/open/uRegUtils.h"

namespace qz::tools::open {

namespace {

WideStringView RootName(TRegRoot root) {
  switch (root) {
    case TRegRoot::HKEY_CLASSES_ROOT:
      return u"HKEY_CLASSES_ROOT";
    case TRegRoot::HKEY_CURRENT_USER:
      return u"HKEY_CURRENT_USER";
    case TRegRoot::HKEY_LOCAL_MACHINE:
      return u"HKEY_LOCAL_MACHINE";
  }
  return u"";
}

WideStringView TrimSeparators(WideStringView path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

WideString RegKeyName(TRegRoot root, WideStringView path) {
  const WideStringView trimmed = TrimSeparators(path);
  WideString name(RootName(root));
  if (!trimmed.empty()) name += u"\\" + WideString(trimmed);
  return name;
}

TMemoryRegistryWriter::TKey* TMemoryRegistryWriter::Find(const WideString& folded) {
  auto it = FIndex.find(folded);
  return it == FIndex.end() ? nullptr : &Keys[it->second];
}

bool TMemoryRegistryWriter::CreateKey(TRegRoot root, WideStringView path) {
  const WideStringView trimmed = TrimSeparators(path);
  if (trimmed.find(u"\\\\") != WideStringView::npos) return false;  // an empty part
  // The key and each of its parents, parents first, as the registry makes them.
  std::vector<WideStringView> chain;
  for (size_t pos = 0;;) {
    const size_t end = trimmed.find(u'\\', pos);
    chain.push_back(trimmed.substr(0, end));
    if (end == WideStringView::npos) break;
    pos = end + 1;
  }
  for (WideStringView key : chain) {
    for (const WideString& refused : Refused) {
      if (SameText(refused, key)) return false;
    }
  }
  for (WideStringView key : chain) {
    const WideString name = RegKeyName(root, key);
    const WideString folded = UpperCase(name);
    if (!Find(folded)) {
      FIndex[folded] = Keys.size();
      Keys.push_back({name, {}});
    }
  }
  return true;
}

bool TMemoryRegistryWriter::WriteString(TRegRoot root, WideStringView path, WideStringView name,
                                        WideStringView value) {
  TKey* key = Find(UpperCase(RegKeyName(root, path)));
  if (!key) return false;
  for (auto& [existing, text] : key->Values) {
    if (SameText(existing, name)) {
      text = WideString(value);
      return true;
    }
  }
  key->Values.emplace_back(WideString(name), WideString(value));
  return true;
}

std::optional<WideString> TMemoryRegistryWriter::Read(TRegRoot root, WideStringView path,
                                                      WideStringView name) const {
  auto it = FIndex.find(UpperCase(RegKeyName(root, path)));
  if (it == FIndex.end()) return std::nullopt;
  for (const auto& [existing, text] : Keys[it->second].Values) {
    if (SameText(existing, name)) return text;
  }
  return std::nullopt;
}

bool RegisterProgID(IRegistryWriter& registry, WideStringView progID, WideStringView description,
                    WideStringView programPath, int iconIndex) {
  constexpr TRegRoot kRoot = TRegRoot::HKEY_LOCAL_MACHINE;
  const WideString key = u"\\SOFTWARE\\Classes\\" + WideString(progID);
  if (!registry.CreateKey(kRoot, key)) return false;
  bool ok = registry.WriteString(kRoot, key, u"", description);
  const WideString path(programPath);
  const std::pair<WideString, WideString> subKeys[] = {
      {key + u"\\Shell\\Open", u"&Open"},
      {key + u"\\Shell\\Open\\Command", u"\"" + path + u"\" \"%1\""},
      {key + u"\\DefaultIcon", path + u"," + IntToStr(iconIndex)},
  };
  for (const auto& [subKey, value] : subKeys) {
    ok = registry.CreateKey(kRoot, subKey) && registry.WriteString(kRoot, subKey, u"", value) && ok;
  }
  return ok;
}

bool AssociateExtension(IRegistryWriter& registry, WideStringView extension,
                        WideStringView progID) {
  if (progID.empty()) return false;
  constexpr TRegRoot kRoot = TRegRoot::HKEY_LOCAL_MACHINE;
  const WideString key = u"\\SOFTWARE\\Classes\\." + WideString(extension);
  return registry.CreateKey(kRoot, key) && registry.WriteString(kRoot, key, u"", progID);
}

}  // namespace qz::tools::open
