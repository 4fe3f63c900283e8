// The registry of a Linux run: the keys and values kept in one XML file in the user's
// configuration folder, so that what one program registers the next one finds.
#pragma once

#include <mutex>

#include "hosts/Registry.h"

namespace qz::hosts {

// The file a Linux run keeps its registry in: "Registry.xml" in the product's configuration
// folder.
qz::WideString DefaultRegistryFileName();

// Every change is written to the file at once, through a new file renamed over the old one, so
// the file always holds either the old or the new registry; a change the file does not take is
// undone and answers false. Before every call the file is read again when it changed on disk
// (another program wrote it). A change holds a lock across processes (flock on a file beside
// the registry, its name with ".lock" added, made 0600) from re-reading the file to saving it, so
// that programs changing one registry at once lose none of each other's changes. A file that is
// not a readable registry reads as an empty registry and is kept: every change then fails until
// the file is mended or removed.
//
// The file: root element "Registry", one element "Key" per key (parents first) with attribute
// "Path" (root name and key names joined by "\"), holding one element "Value" per value with
// attributes "Name", "Type" ("REG_SZ" or "REG_DWORD") and "Data" (the text, or the number in
// decimal).
class TFileRegistry : public IRegistry {
 public:
  explicit TFileRegistry(qz::WideString fileName);

  bool KeyExists(THKey root, qz::WideStringView path) override;
  bool CreateKey(THKey root, qz::WideStringView path) override;
  bool DeleteKey(THKey root, qz::WideStringView path) override;
  std::optional<TRegValue> ReadValue(THKey root, qz::WideStringView path,
                                     qz::WideStringView name) override;
  bool WriteValue(THKey root, qz::WideStringView path, qz::WideStringView name,
                  const TRegValue& value) override;
  bool DeleteValue(THKey root, qz::WideStringView path, qz::WideStringView name) override;
  std::vector<qz::WideString> SubKeyNames(THKey root, qz::WideStringView path) override;
  std::vector<qz::WideString> ValueNames(THKey root, qz::WideStringView path) override;
  // The file and what is wrong with it: the system's reason, or the XML's fault.
  qz::WideString ReadFailure() override;

  const qz::WideString& FileName() const noexcept { return FFileName; }
  // False while the file holds something that is not a registry.
  bool Readable();
  // The registry as it stands now.
  TRegistryStore Snapshot();

  // The store as the file's text, and back; false for a text that is not a registry, with Why
  // (when given) saying what is wrong with it.
  static std::string StoreToXml(const TRegistryStore& store);
  static bool StoreFromXml(std::string_view utf8, TRegistryStore& store,
                           qz::WideString* why = nullptr);

 private:
  struct TStamp {
    bool Exists = false;
    long long Inode = 0, Size = 0, MTimeNs = 0;
    friend bool operator==(const TStamp&, const TStamp&) = default;
  };
  TStamp Stamp() const;
  void Refresh();
  // Applies change to a copy of the registry and writes the copy; the registry takes it only
  // when both succeed.
  template <typename Change>
  bool Commit(Change change);

  std::mutex FLock;
  const qz::WideString FFileName;
  TRegistryStore FStore;
  TStamp FStamp;
  bool FBroken = false;
  qz::WideString FFailure;  // why the file is broken
  bool FLoaded = false;
};

}  // namespace qz::hosts
