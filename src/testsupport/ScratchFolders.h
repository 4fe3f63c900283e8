// The process's folders pointed into a fresh scratch folder for the object's life, so that no
// test reaches the real home folder. Each folder is named by its path below the scratch folder;
// an empty name answers empty, as a folder the desktop does not have. What the process made
// from the folders before (roaming mode, settings, lists) is freed on both ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/QZProcessObject.h"
#include "platform/SystemFolders.h"
#include "testsupport/TestSupport.h"

namespace qz::test {

struct TScratchFolderNames {
  std::string Module = "bin/module.so";
  bool ModuleIsLibrary = true;
  std::string AppData = "data";
  std::string Documents = "docs";
  // The private temporary folder, made at once when named.
  std::string Temp;
};

class TScratchFolders : public TempDir {
 public:
  explicit TScratchFolders(const TScratchFolderNames& Names = {})
      : TScratchFolders(Names, std::make_unique<platform::TFixedSystemFolders>()) {}
  ~TScratchFolders() { qz::ResetProcessObjects(); }

  // The installed folders; a test may change them while the object lives.
  platform::TFixedSystemFolders& Folders() const { return *FFolders; }

 private:
  TScratchFolders(const TScratchFolderNames& Names,
                  std::unique_ptr<platform::TFixedSystemFolders> folders)
      : FFolders(folders.get()), FLent(platform::ProcessSystemFolders, std::move(folders)) {
    auto below = [this](const std::string& name) { return name.empty() ? name : Dir() + name; };
    FFolders->FModuleFileName = below(Names.Module);
    FFolders->FModuleIsLibrary = Names.ModuleIsLibrary;
    FFolders->FAppData = below(Names.AppData);
    FFolders->FDocuments = below(Names.Documents);
    FFolders->FTemp = below(Names.Temp);
    if (!Names.Temp.empty()) std::filesystem::create_directories(Path() / Names.Temp);
    qz::ResetProcessObjects();
  }

  platform::TFixedSystemFolders* FFolders;  // owned by FLent
  qz::TScopedProcessObject<platform::ISystemFolders> FLent;
};

}  // namespace qz::test
