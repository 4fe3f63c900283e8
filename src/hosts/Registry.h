// The registry: keys below three roots, each key holding subkeys and named values of text
// (REG_SZ) or 32-bit numbers (REG_DWORD). The add-ins find the word processor's version in it,
// register their COM classes and Office add-in keys in it, and mark themselves active there.
//
// Keys are named by paths whose parts are separated by "\"; leading and trailing separators are
// ignored and the empty path is the root itself; a path with an empty part ("a\\b") names no
// key. Key and value names compare without regard to case, as Windows compares them (each
// UTF-16 unit by its simple upper-case mapping); a key or value keeps the spelling it was first
// created with. The value named "" is the key's default value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/QZXBase.h"

namespace qz::hosts {

enum class THKey : uint8_t { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
inline constexpr THKey HKEY_CLASSES_ROOT = THKey::HKEY_CLASSES_ROOT;
inline constexpr THKey HKEY_CURRENT_USER = THKey::HKEY_CURRENT_USER;
inline constexpr THKey HKEY_LOCAL_MACHINE = THKey::HKEY_LOCAL_MACHINE;

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE".
qz::WideStringView RootKeyName(THKey root) noexcept;
// The root of that name (case ignored); false for any other name.
bool RootKeyFromName(qz::WideStringView name, THKey& root) noexcept;

// Value types (the operating system's numbers, as a registry file names them).
enum TRegDataType : uint32_t { REG_SZ = 1, REG_DWORD = 4 };

struct TRegValue {
  TRegDataType Type = REG_SZ;
  qz::WideString Text;  // REG_SZ
  uint32_t Number = 0;  // REG_DWORD

  static TRegValue String(qz::WideString text) { return {REG_SZ, std::move(text), 0}; }
  static TRegValue DWord(uint32_t number) { return {REG_DWORD, {}, number}; }
  friend bool operator==(const TRegValue&, const TRegValue&) = default;
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  virtual bool KeyExists(THKey root, qz::WideStringView path) = 0;
  // Creates the key and its missing parents; true when the key exists afterwards.
  virtual bool CreateKey(THKey root, qz::WideStringView path) = 0;
  // Deletes the key with all its subkeys and values; false for a missing key or a root.
  virtual bool DeleteKey(THKey root, qz::WideStringView path) = 0;
  // Nothing for a missing key or value.
  virtual std::optional<TRegValue> ReadValue(THKey root, qz::WideStringView path,
                                             qz::WideStringView name) = 0;
  // Writes a value into an existing key, replacing one of the same name (and its type); false
  // when the key is missing or the write fails.
  virtual bool WriteValue(THKey root, qz::WideStringView path, qz::WideStringView name,
                          const TRegValue& value) = 0;
  virtual bool DeleteValue(THKey root, qz::WideStringView path, qz::WideStringView name) = 0;
  // The names of the key's subkeys and values, ordered without regard to case; empty for a
  // missing key.
  virtual std::vector<qz::WideString> SubKeyNames(THKey root, qz::WideStringView path) = 0;
  virtual std::vector<qz::WideString> ValueNames(THKey root, qz::WideStringView path) = 0;
  // Why the registry cannot be read, naming where it is kept; empty while it can be read. A
  // registry that cannot be read answers every read as a registry without keys.
  virtual qz::WideString ReadFailure() { return {}; }
};

// The keys and values of a registry as a value: what the in-memory and the file-backed
// registries keep. Copies are independent.
class TRegistryStore {
 public:
  TRegistryStore();

  bool KeyExists(THKey root, qz::WideStringView path) const;
  bool CreateKey(THKey root, qz::WideStringView path);
  bool DeleteKey(THKey root, qz::WideStringView path);
  std::optional<TRegValue> ReadValue(THKey root, qz::WideStringView path,
                                     qz::WideStringView name) const;
  bool WriteValue(THKey root, qz::WideStringView path, qz::WideStringView name,
                  const TRegValue& value);
  bool DeleteValue(THKey root, qz::WideStringView path, qz::WideStringView name);
  std::vector<qz::WideString> SubKeyNames(THKey root, qz::WideStringView path) const;
  std::vector<qz::WideString> ValueNames(THKey root, qz::WideStringView path) const;

  // Every key below the roots with its values, in the text form of a registry export: a line
  // "[ROOT\path]" per key, then one line per value, "@" or the quoted name, "=", and a quoted
  // text or "dword:" with eight hexadecimal digits; a blank line after each key. Keys without
  // values are listed too; the roots themselves only when they hold values.
  qz::WideString ExportText() const;
  // The same for one key and the keys below it.
  qz::WideString ExportText(THKey root, qz::WideStringView path) const;

  // Every key, as (root, path with the keys' own spellings), parents before children.
  struct TKeyEntry {
    THKey Root;
    qz::WideString Path;
  };
  std::vector<TKeyEntry> Keys() const;

  // Equal keys with equal spellings and equal values.
  friend bool operator==(const TRegistryStore&, const TRegistryStore&);

 private:
  struct TNamedValue {
    qz::WideString Name;
    TRegValue Value;
    friend bool operator==(const TNamedValue&, const TNamedValue&) = default;
  };
  // Keys form a tree in which each key holds its own name only: a key path of N parts then
  // costs N names, not N paths, and no walk over the tree recurses, however deep a file nests.
  struct TKey {
    qz::WideString Name;                           // own spelling; a root's name for a root
    std::map<qz::WideString, size_t> Children;     // by folded name
    std::map<qz::WideString, TNamedValue> Values;  // by folded name
  };
  static constexpr size_t kNoKey = static_cast<size_t>(-1);

  size_t Find(THKey root, qz::WideStringView path) const;
  // Visits the key Top and every key below it as a flat list sorted by folded full path would
  // order them ("A\B", "A\BC", "A\B\C"), with each key's full path in its own spelling.
  template <typename Visit>
  void Walk(size_t top, qz::WideString path, Visit visit) const;
  void ExportKey(const TKey& key, const qz::WideString& path, bool skipEmpty,
                 qz::WideString& out) const;

  std::vector<TKey> FKeys;    // the roots first, in THKey order
  std::vector<size_t> FFree;  // places of deleted keys, to be taken again
};

// For tests: the registry in memory, with injectable write failures.
class TMemoryRegistry : public IRegistry {
 public:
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

  // The number of changes (key creations, writes and deletions) that fail before the registry
  // accepts changes again; -1: every change fails. A failed change changes nothing.
  int FailingWrites = 0;
  TRegistryStore Store;

 private:
  bool WriteFails();
};

// Raised by TRegistry when a key cannot be opened for writing or a value cannot be written or
// read as the type asked for.
QZ_DECLARE_EXCEPTION(ERegistryExError, qz::Exception);

// Access to a registry through one open key at a time, as the system's registry class offers
// it. Paths given while a key is open are taken below that key unless they begin with "\".
class TRegistry {
 public:
  explicit TRegistry(IRegistry& registry, THKey root = HKEY_CURRENT_USER);
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  THKey RootKey() const noexcept { return FRoot; }
  // Closes the open key and changes the root.
  void SetRootKey(THKey root);
  // The open key's path below the root; empty when none is open.
  const qz::WideString& CurrentPath() const noexcept { return FCurrentPath; }
  bool HasCurrentKey() const noexcept { return FOpen; }

  // Opens a key for reading and writing, creating it when missing and canCreate is set; false
  // when it is missing (or cannot be created). The key opened before stays open on failure.
  bool OpenKey(qz::WideStringView key, bool canCreate);
  // Opens an existing key for reading only.
  bool OpenKeyReadOnly(qz::WideStringView key);
  void CloseKey() noexcept;

  bool KeyExists(qz::WideStringView key);
  bool ValueExists(qz::WideStringView name);
  // Deletes a key with everything below it; false when it is missing or cannot be deleted.
  bool DeleteKey(qz::WideStringView key);
  bool DeleteValue(qz::WideStringView name);
  std::vector<qz::WideString> GetKeyNames();
  std::vector<qz::WideString> GetValueNames();

  // The open key's text value; empty when the value is missing. A value of another type raises
  // ERegistryExError "Invalid data type for '%s'".
  qz::WideString ReadString(qz::WideStringView name);
  // The open key's number; a missing value or one of another type raises ERegistryExError.
  int32_t ReadInteger(qz::WideStringView name);
  // Raise ERegistryExError "Failed to set data for '%s'" when no key is open for writing or the
  // registry refuses the value.
  void WriteString(qz::WideStringView name, qz::WideStringView value);
  void WriteInteger(qz::WideStringView name, int32_t value);

 private:
  qz::WideString Resolve(qz::WideStringView key) const;
  void CheckWritable(qz::WideStringView name) const;

  IRegistry& FRegistry;
  THKey FRoot;
  qz::WideString FCurrentPath;
  bool FOpen = false;
  bool FReadOnly = false;
};

}  // namespace qz::hosts
