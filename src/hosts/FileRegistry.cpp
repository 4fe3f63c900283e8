#include "hosts/FileRegistry.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/WideStrings.h"
#include "foundation/xml/QZXXml.h"

namespace qz::hosts {

using qz::WideString;
using qz::WideStringView;

WideString DefaultRegistryFileName() { return qz::GetConfigFileName(u"Registry.xml"); }

TFileRegistry::TFileRegistry(WideString fileName) : FFileName(std::move(fileName)) {}

std::string TFileRegistry::StoreToXml(const TRegistryStore& store) {
  qz::TNativeXml doc("Registry");
  doc.XmlFormat = qz::xfReadable;  // people read and mend this file
  qz::TXmlNode root = doc.Root();
  for (const auto& entry : store.Keys()) {
    qz::TXmlNode key = qz::XmlNodeAddChild(root, u"Key");
    const WideString rootName(RootKeyName(entry.Root));
    qz::XmlNodeAddAttribute(key, u"Path",
                            entry.Path.empty() ? rootName : rootName + u'\\' + entry.Path);
    for (const auto& name : store.ValueNames(entry.Root, entry.Path)) {
      const TRegValue value = *store.ReadValue(entry.Root, entry.Path, name);
      qz::TXmlNode v = qz::XmlNodeAddChild(key, u"Value");
      qz::XmlNodeAddAttribute(v, u"Name", name);
      const bool number = value.Type == REG_DWORD;
      qz::XmlNodeAddAttribute(v, u"Type", number ? u"REG_DWORD" : u"REG_SZ");
      qz::XmlNodeAddAttribute(v, u"Data", number ? qz::IntToStr(value.Number) : value.Text);
    }
  }
  return doc.WriteToString();
}

bool TFileRegistry::StoreFromXml(std::string_view utf8, TRegistryStore& store, WideString* why) {
  // Past the XML, a part of the wrong form makes the whole file no registry.
  auto fail = [why](WideString text = u"it is not a registry") {
    if (why != nullptr) *why = std::move(text);
    return false;
  };
  qz::TNativeXml doc;
  try {
    doc.ReadFromString(utf8);
  } catch (const qz::EXmlParseError& e) {
    return fail(e.Message());
  }
  qz::TXmlNode root = doc.Root();
  if (!root || !qz::XmlNodeIsElement(root, u"Registry")) return fail();
  TRegistryStore loaded;
  for (qz::TXmlNode key = root.FirstElement(); key; key = key.NextElement()) {
    if (!qz::XmlNodeIsElement(key, u"Key")) return fail();
    const WideString path = qz::XmlNodeGetAttribute(key, u"Path");
    const size_t sep = path.find(u'\\');
    THKey rootKey{};
    if (!RootKeyFromName(WideStringView(path).substr(0, sep), rootKey)) return fail();
    const WideString below = sep == WideString::npos ? WideString() : path.substr(sep + 1);
    if (!loaded.CreateKey(rootKey, below)) return fail();
    for (qz::TXmlNode v = key.FirstElement(); v; v = v.NextElement()) {
      if (!qz::XmlNodeIsElement(v, u"Value")) return fail();
      const WideString type = qz::XmlNodeGetAttribute(v, u"Type");
      const WideString data = qz::XmlNodeGetAttribute(v, u"Data");
      TRegValue value;
      if (type == u"REG_DWORD") {
        int64_t number = 0;
        if (!qz::TryStrToInt64(data, number) || number < 0 || number > 0xFFFFFFFFll) return fail();
        value = TRegValue::DWord(static_cast<uint32_t>(number));
      } else if (type == u"REG_SZ") {
        value = TRegValue::String(data);
      } else {
        return fail();
      }
      loaded.WriteValue(rootKey, below, qz::XmlNodeGetAttribute(v, u"Name"), value);
    }
  }
  store = std::move(loaded);
  return true;
}

TFileRegistry::TStamp TFileRegistry::Stamp() const {
  struct stat st {};
  if (::stat(qz::WideToSysPath(FFileName).c_str(), &st) != 0) return {};
  return {true, static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec};
}

void TFileRegistry::Refresh() {
  const TStamp stamp = Stamp();
  if (FLoaded && stamp == FStamp) return;
  FLoaded = true;
  FStamp = stamp;
  FBroken = false;
  FStore = TRegistryStore();
  if (!stamp.Exists) return;
  qz::RawByteString bytes;
  WideString why;
  if (qz::LoadFileBytes(FFileName, bytes, false)) {
    if (StoreFromXml(bytes, FStore, &why)) return;
  } else {
    why = qz::SysErrorMessage(errno);
  }
  FStore = TRegistryStore();
  FBroken = true;
  FFailure = qz::Format(u"\"%s\": %s", {FFileName, why});
}

WideString TFileRegistry::ReadFailure() {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FBroken ? FFailure : WideString();
}

template <typename Change>
bool TFileRegistry::Commit(Change change) {
  // A change that fails, or changes nothing, on what was read needs neither folder nor lock.
  Refresh();
  if (FBroken) return false;
  {
    TRegistryStore changed = FStore;
    if (!change(changed)) return false;
    if (changed == FStore) return true;
  }
  const WideString folder = qz::WideExtractFilePath(FFileName);
  if (!folder.empty() && !qz::WideDirectoryExists(folder)) {
    try {
      if (!qz::WideForceDirectories(folder)) return false;
    } catch (const qz::EInOutError&) {
      return false;
    }
  }
  // Taken from re-reading the file to saving it: without it, two programs that read the same
  // registry each save their own change over the other's.
  const qz::TFileChangeLock lock(FFileName);
  if (!lock.Opened()) return false;
  // Read under the lock whatever the stamp says: a file saved by another program within the
  // stamp's resolution may look unchanged.
  FLoaded = false;
  Refresh();
  if (FBroken) return false;
  TRegistryStore changed = FStore;
  if (!change(changed)) return false;
  if (changed == FStore) return true;
  if (!qz::SaveFileBytes(FFileName, StoreToXml(changed), false)) return false;
  FStore = std::move(changed);
  FStamp = Stamp();
  return true;
}

bool TFileRegistry::KeyExists(THKey root, WideStringView path) {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FStore.KeyExists(root, path);
}

bool TFileRegistry::CreateKey(THKey root, WideStringView path) {
  std::lock_guard<std::mutex> guard(FLock);
  return Commit([&](TRegistryStore& s) { return s.CreateKey(root, path); });
}

bool TFileRegistry::DeleteKey(THKey root, WideStringView path) {
  std::lock_guard<std::mutex> guard(FLock);
  return Commit([&](TRegistryStore& s) { return s.DeleteKey(root, path); });
}

std::optional<TRegValue> TFileRegistry::ReadValue(THKey root, WideStringView path,
                                                  WideStringView name) {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FStore.ReadValue(root, path, name);
}

bool TFileRegistry::WriteValue(THKey root, WideStringView path, WideStringView name,
                               const TRegValue& value) {
  std::lock_guard<std::mutex> guard(FLock);
  return Commit([&](TRegistryStore& s) { return s.WriteValue(root, path, name, value); });
}

bool TFileRegistry::DeleteValue(THKey root, WideStringView path, WideStringView name) {
  std::lock_guard<std::mutex> guard(FLock);
  return Commit([&](TRegistryStore& s) { return s.DeleteValue(root, path, name); });
}

std::vector<WideString> TFileRegistry::SubKeyNames(THKey root, WideStringView path) {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FStore.SubKeyNames(root, path);
}

std::vector<WideString> TFileRegistry::ValueNames(THKey root, WideStringView path) {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FStore.ValueNames(root, path);
}

bool TFileRegistry::Readable() {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return !FBroken;
}

TRegistryStore TFileRegistry::Snapshot() {
  std::lock_guard<std::mutex> guard(FLock);
  Refresh();
  return FStore;
}

}  // namespace qz::hosts
