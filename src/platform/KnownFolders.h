// The user's known folders that the small programs read and write beside the data folders:
// documents, desktop, the application menu, application data, the data home of desktop
// entries and file types, and the private temporary folder. On Linux they follow the XDG
// rules, read from the environment at every call, so tests point them at a scratch folder.
#pragma once

#include <map>
#include <string>

#include "platform/SystemFolders.h"

namespace platform {

enum class TKnownFolder {
  kfDocuments,  // the user's documents (as SystemFolders' documents folder)
  kfDesktop,    // XDG desktop folder, else ~/Desktop
  kfPrograms,   // the application menu: $XDG_DATA_HOME/applications
  kfAppData,    // per-user application data (as SystemFolders' application-data folder)
  kfDataHome,   // $XDG_DATA_HOME, else ~/.local/share (desktop entries, file types)
  kfTemp,       // the private temporary folder (mode 0700), made when missing
};

// Paths are UTF-8 file-system names without a trailing "/"; nothing but the temporary folder is
// created. Empty when the user's folders cannot be found.
class IKnownFolders {
 public:
  virtual ~IKnownFolders() = default;
  virtual std::string Folder(TKnownFolder which) = 0;
};

class TLinuxKnownFolders : public IKnownFolders {
 public:
  TLinuxKnownFolders();
  explicit TLinuxKnownFolders(TLinuxSystemFolders::TEnvLookup env);

  std::string Folder(TKnownFolder which) override;

 private:
  TLinuxSystemFolders::TEnvLookup FEnv;
  TLinuxSystemFolders FFolders;
};

// For tests: each folder as set; one not set answers empty.
class TFixedKnownFolders : public IKnownFolders {
 public:
  std::string Folder(TKnownFolder which) override {
    auto it = Folders.find(which);
    return it == Folders.end() ? std::string() : it->second;
  }
  std::map<TKnownFolder, std::string> Folders;
};

}  // namespace platform
