// Shared by the tests of names, journal lists and word lists: every per-user folder inside a
// scratch folder, fresh process-wide lists, and helpers to write small files into the
// configuration folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/QZXCfgPathUtils.h"
#include "foundation/QZXFileUtils.h"
#include "foundation/QZXIOUtils.h"
#include "foundation/QZXObservers.h"
#include "model/QZCfgTermList.h"
#include "model/QZPersonNames.h"
#include "platform/SystemFolders.h"
#include "testsupport/TestSupport.h"

namespace qz::test {

class NamesEnv {
 public:
  NamesEnv() {
    auto folders = std::make_shared<platform::TFixedSystemFolders>();
    folders->FModuleFileName = FDir.Dir() + "bin/qz_model_tests";
    folders->FAppData = FDir.Dir() + "appdata";
    folders->FDocuments = FDir.Dir() + "documents";
    folders->FTemp = FDir.Dir() + "run";
    platform::SetSystemFolders(folders);
    ResetRoamingMode();
    FreeNameTermLists();
    FreeNameParser();
  }
  ~NamesEnv() {
    FreeNameParser();
    FreeNameTermLists();
    FreeCfgFileObservers();
    platform::SetSystemFolders(nullptr);
    ResetRoamingMode();
  }
  NamesEnv(const NamesEnv&) = delete;
  NamesEnv& operator=(const NamesEnv&) = delete;

  // The configuration folder, made on request.
  std::filesystem::path ConfigDir() const {
    const std::filesystem::path dir = FDir.Path() / "appdata" / "Bibrix" / "Config";
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::filesystem::path ConfigFile(const std::string& name) const { return ConfigDir() / name; }
  WideString ConfigFileW(const std::string& name) const {
    return SysPathToWide(ConfigFile(name).string());
  }
  // Writes raw bytes into the configuration folder.
  void WriteConfigBytes(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(ConfigFile(name), bytes);
  }
  // Writes UTF-8 text (without byte-order mark) into the configuration folder.
  void WriteConfigText(const std::string& name, WideStringView text) const {
    if (!SaveUTF8File(ConfigFileW(name), text, false)) throw std::runtime_error("cannot write");
  }
  // Moves a file's write time by whole seconds, so that the watchers see a change.
  void TouchLater(const std::string& name, int seconds) const {
    const auto file = ConfigFile(name);
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
  }
  // Title and particle files with a few entries, then fresh process-wide lists.
  void WriteNameLists(WideStringView titles, WideStringView particles) const {
    WriteConfigText("NameTitleList.dat", titles);
    WriteConfigText("NameParticleList.dat", particles);
    FreeNameTermLists();
  }
  const TempDir& Dir() const { return FDir; }

 private:
  TempDir FDir;
};

}  // namespace qz::test
