// The user folders of a fuzz target: a scratch folder of its own under $TMPDIR (else /tmp), lent
// to the process as its application data, documents and temporary folders, so that a run neither
// reads nor writes the folders of the user who starts it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/SystemFolders.h"

namespace qz::fuzz {

// A new folder named after Pattern (ending in "XXXXXX"), removed when the process exits.
inline std::filesystem::path MadeScratchFolder(std::string Pattern) {
  static std::vector<std::filesystem::path> made;
  static const bool registered = [] {
    return std::atexit([] {
             std::error_code ec;
             for (const std::filesystem::path& folder : made)
               std::filesystem::remove_all(folder, ec);
           }) == 0;
  }();
  static_cast<void>(registered);
  if (mkdtemp(Pattern.data()) == nullptr) std::abort();
  made.emplace_back(Pattern);
  return made.back();
}

// Makes the scratch folder, whose name begins with Prefix, on first use and removes it at exit;
// answers its path.
inline const std::filesystem::path& ScratchUserFolders(const char* Prefix) {
  static const std::filesystem::path folder = [Prefix] {
    const std::string pattern =
        MadeScratchFolder((std::filesystem::temp_directory_path() / Prefix).string() + "-XXXXXX")
            .string();
    auto folders = std::make_unique<platform::TFixedSystemFolders>();
    folders->FModuleFileName = pattern + "/bin/fuzz";
    folders->FAppData = pattern + "/appdata";
    folders->FDocuments = pattern + "/documents";
    folders->FTemp = pattern + "/run";
    ResetProcessObjects();
    platform::ProcessSystemFolders.Set(std::move(folders));
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The configuration folder of the scratch folders, made when missing.
inline WideString ScratchConfigFolder(const char* Prefix) {
  ScratchUserFolders(Prefix);
  const WideString config = GetConfigFolder();
  if (!WideForceDirectories(config)) std::abort();
  return config;
}

#ifdef QZ_UNICODE_MAP_FILE
// The scratch folders with the product's pinyin readings table in their configuration folder,
// where the installed product keeps it.
inline void ScratchFoldersWithPinyinTable(const char* Prefix) {
  const std::filesystem::path config(WideToUTF8(ScratchConfigFolder(Prefix)));
  std::error_code ec;
  std::filesystem::copy_file(QZ_UNICODE_MAP_FILE, config / "UnicodeMap.dat",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) std::abort();
}
#endif

}  // namespace qz::fuzz
