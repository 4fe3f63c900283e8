/*
 * Keeps registry keys and values in memory as a tree, and puts two front ends on registries: one
 * in memory with failures on demand, one that works through a single open key. The tree's keys lie
 * in one vector and refer to their subkeys by index, with the three roots first. A call splits its
 * path, folds each part and descends through the children maps; the open-key class first joins the
 * path to its current key. Deleted places are used again, so an index holds only until the next
 * change. Exports and key lists share one walk that keeps its own stack.
 */
#include "hosts/Registry.h"

#include <algorithm>
#include <utility>

#include "foundation/text/QZXUnicode.h"

namespace qz::hosts {

using qz::WideChar;
using qz::WideString;
using qz::WideStringView;

namespace {

// The order must be that of THKey: its numbers index this table and, in each store, the root keys.
constexpr WideStringView kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                         u"HKEY_LOCAL_MACHINE"};

// Works unit by unit, so the length never changes. Folded text serves for lookup and ordering
// only; the spelling to show is kept in the Name fields.
WideString Fold(WideStringView s) {
  WideString out(s);
  for (auto& c : out) c = qz::WideUpCaseChar(c);
  return out;
}

// The parts of a path without its outer separators; false when a part is empty.
bool SplitPath(WideStringView path, std::vector<WideString>& parts) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  // Whatever the caller had in parts is dropped. After a false answer it may hold the parts before
  // the empty one.
  parts.clear();
  // No parts means the root, and so does a path made of separators alone.
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find(u'\\', start);
    // For the last part sep is npos; the huge count that results is cut by substr to the end of
    // the path.
    const WideStringView part = path.substr(start, sep - start);
    // In "a\\b" (two separators) the first round takes "a" and sets start to 2, where the second
    // separator stands, so the next part is empty.
    if (part.empty()) return false;
    parts.emplace_back(part);
    if (sep == WideStringView::npos) return true;
    start = sep + 1;
  }
}

// True only for keys strictly below parent; equality is left to the caller. The separator test
// keeps "A\BCD" from counting as below "A\B". Both paths must be folded already and without outer
// separators.
bool StartsWithKey(const WideString& full, const WideString& parent) {
  return full.size() > parent.size() + 1 && full.compare(0, parent.size(), parent) == 0 &&
         full[parent.size()] == u'\\';
}

// A text a\b"c comes out as "a\\b\"c". Other characters, line breaks among them, pass unchanged.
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
  // The names of one key all differ once folded, so there are no ties and the order is fixed
  // although std::sort is not stable.
  std::sort(names.begin(), names.end(),
            [](const WideString& a, const WideString& b) { return Fold(a) < Fold(b); });
  return names;
}

}  // namespace

WideStringView RootKeyName(THKey root) noexcept { return kRootNames[static_cast<int>(root)]; }

// Leaves root untouched when the name is unknown.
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
  // After this the number of a THKey is the index of its key. That stays true for the store's
  // life, because DeleteKey refuses a root and so its place is never given away.
  for (WideStringView name : kRootNames) FKeys.push_back(TKey{WideString(name), {}, {}});
}

// Answers kNoKey both for a missing key and for a path with an empty part. The empty path gives
// the root's own index, so values can be kept at a root too.
size_t TRegistryStore::Find(THKey root, WideStringView path) const {
  std::vector<WideString> parts;
  if (!SplitPath(path, parts)) return kNoKey;
  size_t key = static_cast<size_t>(root);
  for (const auto& part : parts) {
    const auto& children = FKeys[key].Children;
    const auto child = children.find(Fold(part));
    if (child == children.end()) return kNoKey;
    key = child->second;
  }
  return key;
}

bool TRegistryStore::KeyExists(THKey root, WideStringView path) const {
  return Find(root, path) != kNoKey;
}

bool TRegistryStore::CreateKey(THKey root, WideStringView path) {
  std::vector<WideString> parts;
  // The whole path is checked before the tree is touched, so a bad path leaves no half-made
  // parents behind.
  if (!SplitPath(path, parts)) return false;
  size_t key = static_cast<size_t>(root);
  for (auto& part : parts) {
    WideString folded = Fold(part);
    const auto found = FKeys[key].Children.find(folded);
    // An existing key is only passed through and keeps its spelling: creating "SOFTWARE\New" below
    // "Software" adds just "New".
    if (found != FKeys[key].Children.end()) {
      key = found->second;
      continue;
    }
    size_t added;
    if (FFree.empty()) {
      added = FKeys.size();
      // Growing the vector may move every key, so the code below reaches the parent by index again
      // and keeps no reference to it.
      FKeys.emplace_back();
    } else {
      // DeleteKey has reset this place, so no subkeys or values of the former key show up in the
      // new one.
      added = FFree.back();
      FFree.pop_back();
    }
    FKeys[added].Name = std::move(part);
    FKeys[key].Children.emplace(std::move(folded), added);
    key = added;
  }
  return true;
}

bool TRegistryStore::DeleteKey(THKey root, WideStringView path) {
  std::vector<WideString> parts;
  if (!SplitPath(path, parts) || parts.empty()) return false;
  size_t parent = static_cast<size_t>(root);
  // Stops at the parent, since the link to be cut is in its children map.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto child = FKeys[parent].Children.find(Fold(parts[i]));
    if (child == FKeys[parent].Children.end()) return false;
    parent = child->second;
  }
  const auto found = FKeys[parent].Children.find(Fold(parts.back()));
  if (found == FKeys[parent].Children.end()) return false;
  // The index is copied out first, because erasing the link makes found invalid. Once the link is
  // cut, no path leads to the subtree.
  std::vector<size_t> gone{found->second};
  FKeys[parent].Children.erase(found);
  while (!gone.empty()) {
    const size_t key = gone.back();
    gone.pop_back();
    // The children must be noted before the key is reset, or their places would be lost for reuse.
    for (const auto& [folded, child] : FKeys[key].Children) gone.push_back(child);
    FKeys[key] = TKey();
    FFree.push_back(key);
  }
  return true;
}

std::optional<TRegValue> TRegistryStore::ReadValue(THKey root, WideStringView path,
                                                   WideStringView name) const {
  const size_t key = Find(root, path);
  if (key == kNoKey) return std::nullopt;
  const auto& values = FKeys[key].Values;
  auto it = values.find(Fold(name));
  if (it == values.end()) return std::nullopt;
  return it->second.Value;
}

bool TRegistryStore::WriteValue(THKey root, WideStringView path, WideStringView name,
                                const TRegValue& value) {
  const size_t key = Find(root, path);
  if (key == kNoKey) return false;
  // try_emplace leaves an existing entry alone, so writing "DATA" over "Data" replaces value and
  // type but keeps the name "Data".
  auto [it, added] =
      FKeys[key].Values.try_emplace(Fold(name), TNamedValue{WideString(name), value});
  if (!added) it->second.Value = value;
  return true;
}

bool TRegistryStore::DeleteValue(THKey root, WideStringView path, WideStringView name) {
  const size_t key = Find(root, path);
  return key != kNoKey && FKeys[key].Values.erase(Fold(name)) != 0;
}

std::vector<WideString> TRegistryStore::SubKeyNames(THKey root, WideStringView path) const {
  const size_t key = Find(root, path);
  if (key == kNoKey) return {};
  std::vector<WideString> names;
  // The map holds the folded name; the spelling is in the child itself.
  for (const auto& [folded, child] : FKeys[key].Children) names.push_back(FKeys[child].Name);
  return SortedWithoutCase(std::move(names));
}

std::vector<WideString> TRegistryStore::ValueNames(THKey root, WideStringView path) const {
  const size_t key = Find(root, path);
  if (key == kNoKey) return {};
  std::vector<WideString> names;
  for (const auto& [folded, value] : FKeys[key].Values) names.push_back(value.Name);
  return SortedWithoutCase(std::move(names));
}

// A key's subkeys and the keys below each of them lie in the flat order as stretches: the
// subkey "B" at "B", the keys below it from "B\" on, so that "BC" comes between the two. So the
// stretches of the subkeys are ordered by those two marks each, and each stretch below is walked
// the same way in its turn.
template <typename Visit>
void TRegistryStore::Walk(size_t top, WideString path, Visit visit) const {
  // At is the place in the sorted order. Below tells the stretch of keys under Key from Key
  // itself.
  struct TMark {
    WideString At;
    size_t Key;
    bool Below;
  };
  // One level of the walk: its marks, the next one to take, and the length of its parent path, to
  // which the shared path is cut back.
  struct TFrame {
    std::vector<TMark> Marks;
    size_t Next;
    size_t PathLength;
  };
  const auto marksOf = [this](size_t key) {
    std::vector<TMark> marks;
    for (const auto& [folded, child] : FKeys[key].Children) {
      marks.push_back({folded, child, false});
      // With subkeys "B" (holding "C") and "BC" the marks sort as "B", "BC", "B\", because "C"
      // comes before the separator; this gives B, BC, B\C. A subkey "B_" would follow B\C, since
      // "_" comes after the separator.
      if (!FKeys[child].Children.empty()) marks.push_back({folded + u'\\', child, true});
    }
    std::sort(marks.begin(), marks.end(),
              [](const TMark& a, const TMark& b) { return a.At < b.At; });
    return marks;
  };
  visit(top, path);
  std::vector<TFrame> stack;
  stack.push_back({marksOf(top), 0, path.size()});
  while (!stack.empty()) {
    // Pushing a deeper level may move the frames, so this reference is not used after the push
    // below.
    TFrame& frame = stack.back();
    if (frame.Next == frame.Marks.size()) {
      stack.pop_back();
      continue;
    }
    const TMark& mark = frame.Marks[frame.Next++];
    const size_t key = mark.Key;
    const bool below = mark.Below;
    // A deeper level leaves its longer path behind; without the cut, names would pile up from one
    // mark to the next.
    path.resize(frame.PathLength);
    path += u'\\';
    path += FKeys[key].Name;
    // The key itself was visited at its first mark, which sorts before the one with the separator,
    // so parents come before children. Only its subkeys remain to be walked.
    if (below) {
      stack.push_back({marksOf(key), 0, path.size()});
    } else {
      visit(key, path);
    }
  }
}

std::vector<TRegistryStore::TKeyEntry> TRegistryStore::Keys() const {
  std::vector<TKeyEntry> keys;
  for (size_t root = 0; root < std::size(kRootNames); ++root) {
    const size_t rootLength = kRootNames[root].size();
    Walk(root, FKeys[root].Name, [&](size_t, const WideString& path) {
      // "HKEY_CURRENT_USER\Demo" loses the 17 characters of the root name and the separator,
      // leaving "Demo". The root itself gives an empty path.
      keys.push_back({static_cast<THKey>(root),
                      path.size() > rootLength ? path.substr(rootLength + 1) : WideString()});
    });
  }
  return keys;
}

bool operator==(const TRegistryStore& a, const TRegistryStore& b) {
  // Equal registries may have their keys at different indexes, depending on earlier deletions, so
  // the trees are compared pair by pair from the roots and never place by place.
  std::vector<std::pair<size_t, size_t>> pending;
  for (size_t root = 0; root < std::size(kRootNames); ++root) pending.emplace_back(root, root);
  while (!pending.empty()) {
    const auto [i, j] = pending.back();
    pending.pop_back();
    const TRegistryStore::TKey& x = a.FKeys[i];
    const TRegistryStore::TKey& y = b.FKeys[j];
    // The equal number of children lets the loop below watch the end of one map only.
    if (x.Name != y.Name || x.Values != y.Values || x.Children.size() != y.Children.size()) {
      return false;
    }
    for (auto p = x.Children.begin(), q = y.Children.begin(); p != x.Children.end(); ++p, ++q) {
      // Both maps run in folded order, so the first difference in name means a key missing on one
      // side. Differences in spelling show when the pair itself is taken up.
      if (p->first != q->first) return false;
      pending.emplace_back(p->second, q->second);
    }
  }
  return true;
}

void TRegistryStore::ExportKey(const TKey& key, const WideString& path, bool skipEmpty,
                               WideString& out) const {
  if (skipEmpty && key.Values.empty()) return;
  out += u"[" + path + u"]\n";
  std::vector<const TNamedValue*> values;
  for (const auto& [folded, value] : key.Values) values.push_back(&value);
  // The default value has the empty name and therefore comes first.
  std::sort(values.begin(), values.end(), [](const TNamedValue* a, const TNamedValue* b) {
    return Fold(a->Name) < Fold(b->Name);
  });
  for (const TNamedValue* v : values) {
    // A value really named "@" is written in quotes, so it cannot be taken for the default value.
    out += v->Name.empty() ? WideString(u"@") : Quoted(v->Name);
    out += u'=';
    if (v->Value.Type == REG_DWORD) {
      // The number 255 is written as dword:000000ff.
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
  for (size_t root = 0; root < std::size(kRootNames); ++root) {
    Walk(root, FKeys[root].Name, [&](size_t key, const WideString& path) {
      // key equals root only at the walk's first visit, so a root without values is left out while
      // other empty keys still get their heading.
      ExportKey(FKeys[key], path, key == root, out);
    });
  }
  return out;
}

WideString TRegistryStore::ExportText(THKey root, WideStringView path) const {
  const size_t top = Find(root, path);
  if (top == kNoKey) return {};
  std::vector<WideString> parts;
  // The answer needs no check: Find has already split this path with success.
  SplitPath(path, parts);
  WideString full(RootKeyName(root));
  size_t key = static_cast<size_t>(root);
  for (const auto& part : parts) {
    // Find went through these same parts, so at() finds each of them. The path is rebuilt from the
    // stored names: asking for "SOFTWARE\demo" exports "Software\Demo".
    key = FKeys[key].Children.at(Fold(part));
    full += u'\\' + FKeys[key].Name;
  }
  WideString out;
  // The key asked for is listed even when it has no values, and even when it is a root.
  Walk(top, full, [&](size_t k, const WideString& p) { ExportKey(FKeys[k], p, false, out); });
  return out;
}

// ----- TMemoryRegistry ------------------------------------------------------------------------

bool TMemoryRegistry::WriteFails() {
  // Each call uses up one failure, so a change may ask only once. With 2 the next two changes fail
  // and the third succeeds; a negative count is never lowered and fails for good.
  if (FailingWrites == 0) return false;
  if (FailingWrites > 0) --FailingWrites;
  return true;
}

bool TMemoryRegistry::KeyExists(THKey root, WideStringView path) {
  return Store.KeyExists(root, path);
}

bool TMemoryRegistry::CreateKey(THKey root, WideStringView path) {
  // Creating a key that exists changes nothing, so it succeeds without using up a failure.
  if (Store.KeyExists(root, path)) return true;
  return !WriteFails() && Store.CreateKey(root, path);
}

bool TMemoryRegistry::DeleteKey(THKey root, WideStringView path) {
  // The failure is counted first, even if the key turns out to be missing; WriteValue and
  // DeleteValue do the same.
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
  // The open path belongs to the old root and would name another key under the new one.
  CloseKey();
  FRoot = root;
}

// With "Software\Demo" open, "Sub" becomes "Software\Demo\Sub", while "\Sub" is taken from the
// root. An empty key gives "Software\Demo\", which is the open key itself, since trailing
// separators are ignored.
WideString TRegistry::Resolve(WideStringView key) const {
  if (!key.empty() && key.front() == u'\\') return WideString(key);
  // An open root has an empty path too; joining would only add a leading separator.
  if (!FOpen || FCurrentPath.empty()) return WideString(key);
  return FCurrentPath + u'\\' + WideString(key);
}

bool TRegistry::OpenKey(WideStringView key, bool canCreate) {
  // A copy of its own, so key may even be a view of CurrentPath(), which is cleared below.
  const WideString path = Resolve(key);
  const bool exists = FRegistry.KeyExists(FRoot, path);
  // Nothing of the object has changed up to here, which is what keeps the former key open on
  // failure.
  if (!exists && !(canCreate && FRegistry.CreateKey(FRoot, path))) return false;
  std::vector<WideString> parts;
  SplitPath(path, parts);
  FCurrentPath.clear();
  // Stores the path with single separators and none outside. DeleteKey relies on this form when it
  // compares paths.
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
  // Must follow OpenKey, which opens for writing and clears the flag.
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
  // With a key open, an empty name stands for that key and deletes it; with none open it means the
  // root and is refused.
  if (!SplitPath(path, parts) || parts.empty()) return false;
  if (FOpen) {
    // Deleting the open key (or a parent of it) closes it.
    WideString folded;
    for (const auto& part : parts) folded += (folded.empty() ? u"" : u"\\") + Fold(part);
    const WideString current = Fold(FCurrentPath);
    // With "Software\Demo" open, deleting "\Software" closes it and deleting "\Soft" does not. The
    // closing comes before the deletion is tried, so the key stays closed even if the registry
    // then refuses.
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
  // Only a wrong type raises; a missing value has already been answered with empty text.
  if (value->Type != REG_SZ) {
    throw ERegistryExError(qz::Format(u"Invalid data type for '%s'", {WideString(name)}));
  }
  return value->Text;
}

int32_t TRegistry::ReadInteger(WideStringView name) {
  // With no key open the result is empty, so that case raises the same error as a missing value.
  const auto value =
      FOpen ? FRegistry.ReadValue(FRoot, FCurrentPath, name) : std::optional<TRegValue>();
  if (!value || value->Type != REG_DWORD) {
    throw ERegistryExError(qz::Format(u"Invalid data type for '%s'", {WideString(name)}));
  }
  // The stored bits are read as signed: 4294967295 comes back as -1, the reverse of the cast in
  // WriteInteger.
  return static_cast<int32_t>(value->Number);
}

void TRegistry::CheckWritable(WideStringView name) const {
  // Checked here because IRegistry knows nothing of open keys or read-only access. The message is
  // the one used when the registry itself refuses, so callers see one kind of failure.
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

}  // namespace qz::hosts
