// Where the running module lies and which folders belong to the user: the module's own file, the
// per-user special folders and the private temporary folder. Production code asks through
// SystemFolders(), so tests can point every folder at a scratch folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/QZProcessObject.h"

namespace platform {

enum class TSpecialFolder {
  sfAppData,    // per-user application data ($XDG_CONFIG_HOME, else ~/.config)
  sfDocuments,  // the user's documents (XDG documents folder, else ~/Documents)
};

// All paths are UTF-8 file-system names; folders are returned without a trailing "/".
class ISystemFolders {
 public:
  virtual ~ISystemFolders() = default;

  // Full file name of the module that holds this code: the shared library when the code runs
  // inside one, else the program.
  virtual std::string ModuleFileName() = 0;
  // True when that module is a shared library loaded by another program.
  virtual bool ModuleIsLibrary() = 0;
  // The special folder, not created here; empty when the user's folders cannot be found.
  virtual std::string SpecialFolder(TSpecialFolder which) = 0;
  // A temporary folder only this user can enter (mode 0700, owned by the user, not a link),
  // created when missing; empty when no such folder can be had.
  virtual std::string PrivateTempFolder() = 0;
};

// The folders of the Linux desktop. The environment is read at every call, through the given
// lookup (getenv by default), so tests can feed their own.
class TLinuxSystemFolders : public ISystemFolders {
 public:
  using TEnvLookup = std::function<const char*(const char* name)>;

  TLinuxSystemFolders();
  explicit TLinuxSystemFolders(TEnvLookup env);

  std::string ModuleFileName() override;
  bool ModuleIsLibrary() override;
  std::string SpecialFolder(TSpecialFolder which) override;
  std::string PrivateTempFolder() override;

  // The user's home folder (HOME when absolute, else the password database), without a
  // trailing "/"; empty when neither names one.
  std::string Home() { return HomeFolder(); }
  // An XDG user folder by its key, such as "XDG_DESKTOP_DIR": the environment variable of that
  // name when absolute, else the user-dirs file of the configuration folder; empty when neither
  // names one (a folder that is the home folder itself counts as none).
  std::string UserDir(const char* key);

 private:
  std::string HomeFolder();
  std::string Env(const char* name);

  TEnvLookup FEnv;
};

// Fixed folders for tests; an empty member answers as the Linux desktop would not: empty.
class TFixedSystemFolders : public ISystemFolders {
 public:
  std::string FModuleFileName;
  bool FModuleIsLibrary = false;
  std::string FAppData;
  std::string FDocuments;
  std::string FTemp;

  std::string ModuleFileName() override { return FModuleFileName; }
  bool ModuleIsLibrary() override { return FModuleIsLibrary; }
  std::string SpecialFolder(TSpecialFolder which) override {
    return which == TSpecialFolder::sfAppData ? FAppData : FDocuments;
  }
  std::string PrivateTempFolder() override { return FTemp; }
};

// The process-wide folders service: TLinuxSystemFolders, made on first use. Tests lend their own
// with qz::TScopedProcessObject (see TScratchFolders of the test support).
extern constinit qz::TProcessObject<ISystemFolders> ProcessSystemFolders;
inline ISystemFolders& SystemFolders() { return ProcessSystemFolders.Get(); }

// Makes Name a private folder: creates it (mode 0700, missing parents 0700) when missing, and
// answers true only when it then is a real folder (not a link) owned by this user that no one
// else may enter; a folder of ours with wider rights is narrowed to 0700.
bool EnsurePrivateFolder(const std::string& name);

}  // namespace platform
