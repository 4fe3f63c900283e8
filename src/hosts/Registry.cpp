#include "hosts/Registry.h"

#include <algorithm>
#include <utility>

#include "foundation/text/QZXUnicode.h"

namespace platform {

using qz::WideChar;
using qz::WideString;
using qz::WideStringView;

namespace {

constexpr WideStringView kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                         u"HKEY_LOCAL_MACHINE"};

WideString Fold(WideStringView s) {
  WideString out(s);
  for (auto& c : out) c = qz::WideUpCaseChar(c);
  return out;
}

// The parts of a path without its outer separators; false when a part is empty.
bool SplitPath(WideStringView path, std::vector<WideString>& parts) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  parts.clear();
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find(u'\\', start);
    const WideStringView part = path.substr(start, sep - start);
    if (part.empty()) return false;
    parts.emplace_back(part);
    if (sep == WideStringView::npos) return true;
    start = sep + 1;
  }
}

bool StartsWithKey(const WideString& full, const WideString& parent) {
  return full.size() > parent.size() + 1 && full.compare(0, parent.size(), parent) == 0 &&
         full[parent.size()] == u'\\';
}

WideString Quoted(WideStringView s) {
  WideString out = u"\"";
  for (WideChar c : s) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

std::vector<WideString> SortedWithoutCase(std::vector<WideString> names) {
  std::sort(names.begin(), names.end(),
            [](const WideString& a, const WideString& b) { return Fold(a) < Fold(b); });
  return names;
}

}  // namespace

WideStringView RootKeyName(THKey root) noexcept { return kRootNames[static_cast<int>(root)]; }

bool RootKeyFromName(WideStringView name, THKey& root) noexcept {
  for (int i = 0; i < 3; ++i) {
    if (qz::SameText(name, kRootNames[i])) {
      root = static_cast<THKey>(i);
      return true;
    }
  }
  return false;
}

// ----- TRegistryStore -------------------------------------------------------------------------

TRegistryStore::TRegistryStore() {
  for (WideStringView name : kRootNames)
    FKeys.emplace(WideString(name), TKey{WideString(name), {}});
}

bool TRegistryStore::FullPath(THKey root, WideStringView path, WideString& folded,
                              std::vector<WideString>* parts) {
  std::vector<WideString> split;
  if (!SplitPath(path, split)) return false;
  folded = WideString(RootKeyName(root));
  for (const auto& part : split) folded += u'\\' + Fold(part);
  if (parts) *parts = std::move(split);
  return true;
}

const TRegistryStore::TKey* TRegistryStore::Find(THKey root, WideStringView path) const {
  WideString full;
  if (!FullPath(root, path, full)) return nullptr;
  auto it = FKeys.find(full);
  return it == FKeys.end() ? nullptr : &it->second;
}

TRegistryStore::TKey* TRegistryStore::Find(THKey root, WideStringView path) {
  return const_cast<TKey*>(std::as_const(*this).Find(root, path));
}

bool TRegistryStore::KeyExists(THKey root, WideStringView path) const {
  return Find(root, path) != nullptr;
}

bool TRegistryStore::CreateKey(THKey root, WideStringView path) {
  std::vector<WideString> parts;
  WideString full;
  if (!FullPath(root, path, full, &parts)) return false;
  WideString folded(RootKeyName(root));
  const TKey* parent = &FKeys.at(folded);
  for (const auto& part : parts) {
    folded += u'\\' + Fold(part);
    auto [it, added] = FKeys.try_emplace(folded);
    if (added) it->second.Path = parent->Path + u'\\' + part;
    parent = &it->second;
  }
  return true;
}

bool TRegistryStore::DeleteKey(THKey root, WideStringView path) {
  WideString full;
  if (!FullPath(root, path, full) || full == RootKeyName(root)) return false;
  if (FKeys.erase(full) == 0) return false;
  // The keys below lie together, though not always right after the key: "A\BC" sorts between
  // "A\B" and "A\B\C".
  const WideString below = full + u'\\';
  auto first = FKeys.lower_bound(below);
  auto last = first;
  while (last != FKeys.end() && StartsWithKey(last->first, full)) ++last;
  FKeys.erase(first, last);
  return true;
}

std::optional<TRegValue> TRegistryStore::ReadValue(THKey root, WideStringView path,
                                                   WideStringView name) const {
  const TKey* key = Find(root, path);
  if (!key) return std::nullopt;
  auto it = key->Values.find(Fold(name));
  if (it == key->Values.end()) return std::nullopt;
  return it->second.Value;
}

bool TRegistryStore::WriteValue(THKey root, WideStringView path, WideStringView name,
                                const TRegValue& value) {
  TKey* key = Find(root, path);
  if (!key) return false;
  auto [it, added] = key->Values.try_emplace(Fold(name), TNamedValue{WideString(name), value});
  if (!added) it->second.Value = value;
  return true;
}

bool TRegistryStore::DeleteValue(THKey root, WideStringView path, WideStringView name) {
  TKey* key = Find(root, path);
  return key && key->Values.erase(Fold(name)) != 0;
}

std::vector<WideString> TRegistryStore::SubKeyNames(THKey root, WideStringView path) const {
  WideString full;
  if (!FullPath(root, path, full) || FKeys.count(full) == 0) return {};
  std::vector<WideString> names;
  for (auto it = FKeys.lower_bound(full + u'\\');
       it != FKeys.end() && StartsWithKey(it->first, full); ++it) {
    if (it->first.find(u'\\', full.size() + 1) != WideString::npos) continue;  // deeper
    const WideString& own = it->second.Path;
    names.push_back(own.substr(own.rfind(u'\\') + 1));
  }
  return SortedWithoutCase(std::move(names));
}

std::vector<WideString> TRegistryStore::ValueNames(THKey root, WideStringView path) const {
  const TKey* key = Find(root, path);
  if (!key) return {};
  std::vector<WideString> names;
  for (const auto& [folded, value] : key->Values) names.push_back(value.Name);
  return SortedWithoutCase(std::move(names));
}

std::vector<TRegistryStore::TKeyEntry> TRegistryStore::Keys() const {
  std::vector<TKeyEntry> keys;
  for (const auto& [full, key] : FKeys) {
    const size_t sep = key.Path.find(u'\\');
    THKey root{};
    RootKeyFromName(WideStringView(key.Path).substr(0, sep), root);
    keys.push_back({root, sep == WideString::npos ? WideString() : key.Path.substr(sep + 1)});
  }
  return keys;
}

void TRegistryStore::ExportKey(const TKey& key, bool skipEmpty, WideString& out) const {
  if (skipEmpty && key.Values.empty()) return;
  out += u"[" + key.Path + u"]\n";
  std::vector<const TNamedValue*> values;
  for (const auto& [folded, value] : key.Values) values.push_back(&value);
  std::sort(values.begin(), values.end(), [](const TNamedValue* a, const TNamedValue* b) {
    return Fold(a->Name) < Fold(b->Name);
  });
  for (const TNamedValue* v : values) {
    out += v->Name.empty() ? WideString(u"@") : Quoted(v->Name);
    out += u'=';
    if (v->Value.Type == REG_DWORD) {
      out += u"dword:" + qz::LowerCase(qz::IntToHex(v->Value.Number, 8));
    } else {
      out += Quoted(v->Value.Text);
    }
    out += u'\n';
  }
  out += u'\n';
}

WideString TRegistryStore::ExportText() const {
  WideString out;
  for (const auto& [full, key] : FKeys) {
    const bool isRoot = full.find(u'\\') == WideString::npos;
    ExportKey(key, isRoot, out);
  }
  return out;
}

WideString TRegistryStore::ExportText(THKey root, WideStringView path) const {
  WideString full;
  if (!FullPath(root, path, full)) return {};
  auto key = FKeys.find(full);
  if (key == FKeys.end()) return {};
  WideString out;
  ExportKey(key->second, false, out);
  for (auto it = FKeys.lower_bound(full + u'\\');
       it != FKeys.end() && StartsWithKey(it->first, full); ++it) {
    ExportKey(it->second, false, out);
  }
  return out;
}

// ----- TMemoryRegistry ------------------------------------------------------------------------

bool TMemoryRegistry::WriteFails() {
  if (FailingWrites == 0) return false;
  if (FailingWrites > 0) --FailingWrites;
  return true;
}

bool TMemoryRegistry::KeyExists(THKey root, WideStringView path) {
  return Store.KeyExists(root, path);
}

bool TMemoryRegistry::CreateKey(THKey root, WideStringView path) {
  if (Store.KeyExists(root, path)) return true;
  return !WriteFails() && Store.CreateKey(root, path);
}

bool TMemoryRegistry::DeleteKey(THKey root, WideStringView path) {
  return !WriteFails() && Store.DeleteKey(root, path);
}

std::optional<TRegValue> TMemoryRegistry::ReadValue(THKey root, WideStringView path,
                                                    WideStringView name) {
  return Store.ReadValue(root, path, name);
}

bool TMemoryRegistry::WriteValue(THKey root, WideStringView path, WideStringView name,
                                 const TRegValue& value) {
  return !WriteFails() && Store.WriteValue(root, path, name, value);
}

bool TMemoryRegistry::DeleteValue(THKey root, WideStringView path, WideStringView name) {
  return !WriteFails() && Store.DeleteValue(root, path, name);
}

std::vector<WideString> TMemoryRegistry::SubKeyNames(THKey root, WideStringView path) {
  return Store.SubKeyNames(root, path);
}

std::vector<WideString> TMemoryRegistry::ValueNames(THKey root, WideStringView path) {
  return Store.ValueNames(root, path);
}

// ----- TRegistry ------------------------------------------------------------------------------

TRegistry::TRegistry(IRegistry& registry, THKey root) : FRegistry(registry), FRoot(root) {}

void TRegistry::SetRootKey(THKey root) {
  CloseKey();
  FRoot = root;
}

WideString TRegistry::Resolve(WideStringView key) const {
  if (!key.empty() && key.front() == u'\\') return WideString(key);
  if (!FOpen || FCurrentPath.empty()) return WideString(key);
  return FCurrentPath + u'\\' + WideString(key);
}

bool TRegistry::OpenKey(WideStringView key, bool canCreate) {
  const WideString path = Resolve(key);
  const bool exists = FRegistry.KeyExists(FRoot, path);
  if (!exists && !(canCreate && FRegistry.CreateKey(FRoot, path))) return false;
  std::vector<WideString> parts;
  SplitPath(path, parts);
  FCurrentPath.clear();
  for (const auto& part : parts) FCurrentPath += (FCurrentPath.empty() ? u"" : u"\\") + part;
  FOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(WideStringView key) {
  const bool readOnly = FReadOnly;
  if (!OpenKey(key, false)) {
    FReadOnly = readOnly;
    return false;
  }
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() noexcept {
  FOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

bool TRegistry::KeyExists(WideStringView key) { return FRegistry.KeyExists(FRoot, Resolve(key)); }

bool TRegistry::ValueExists(WideStringView name) {
  return FOpen && FRegistry.ReadValue(FRoot, FCurrentPath, name).has_value();
}

bool TRegistry::DeleteKey(WideStringView key) {
  const WideString path = Resolve(key);
  std::vector<WideString> parts;
  if (!SplitPath(path, parts) || parts.empty()) return false;
  if (FOpen) {
    // Deleting the open key (or a parent of it) closes it.
    WideString folded;
    for (const auto& part : parts) folded += (folded.empty() ? u"" : u"\\") + Fold(part);
    const WideString current = Fold(FCurrentPath);
    if (current == folded || StartsWithKey(current, folded)) CloseKey();
  }
  return FRegistry.DeleteKey(FRoot, path);
}

bool TRegistry::DeleteValue(WideStringView name) {
  return FOpen && !FReadOnly && FRegistry.DeleteValue(FRoot, FCurrentPath, name);
}

std::vector<WideString> TRegistry::GetKeyNames() {
  return FOpen ? FRegistry.SubKeyNames(FRoot, FCurrentPath) : std::vector<WideString>();
}

std::vector<WideString> TRegistry::GetValueNames() {
  return FOpen ? FRegistry.ValueNames(FRoot, FCurrentPath) : std::vector<WideString>();
}

WideString TRegistry::ReadString(WideStringView name) {
  if (!FOpen) return {};
  const auto value = FRegistry.ReadValue(FRoot, FCurrentPath, name);
  if (!value) return {};
  if (value->Type != REG_SZ) {
    throw ERegistryExError(qz::Format(u"Invalid data type for '%s'", {WideString(name)}));
  }
  return value->Text;
}

int32_t TRegistry::ReadInteger(WideStringView name) {
  const auto value =
      FOpen ? FRegistry.ReadValue(FRoot, FCurrentPath, name) : std::optional<TRegValue>();
  if (!value || value->Type != REG_DWORD) {
    throw ERegistryExError(qz::Format(u"Invalid data type for '%s'", {WideString(name)}));
  }
  return static_cast<int32_t>(value->Number);
}

void TRegistry::CheckWritable(WideStringView name) const {
  if (!FOpen || FReadOnly) {
    throw ERegistryExError(qz::Format(u"Failed to set data for '%s'", {WideString(name)}));
  }
}

void TRegistry::WriteString(WideStringView name, WideStringView value) {
  CheckWritable(name);
  if (!FRegistry.WriteValue(FRoot, FCurrentPath, name, TRegValue::String(WideString(value)))) {
    throw ERegistryExError(qz::Format(u"Failed to set data for '%s'", {WideString(name)}));
  }
}

void TRegistry::WriteInteger(WideStringView name, int32_t value) {
  CheckWritable(name);
  if (!FRegistry.WriteValue(FRoot, FCurrentPath, name,
                            TRegValue::DWord(static_cast<uint32_t>(value)))) {
    throw ERegistryExError(qz::Format(u"Failed to set data for '%s'", {WideString(name)}));
  }
}

}  // namespace platform
