#include "platform/SystemFolders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/PlatformInfo.h"

namespace platform {

namespace {

bool IsAbsolute(const std::string& s) { return !s.empty() && s[0] == '/'; }

std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Any address inside this module serves to find the module's file.
void ModuleAnchor() {}

// The link map entry of the object that holds this code; its name is empty for the program.
const link_map* ThisModuleMap() {
  Dl_info info{};
  void* extra = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&ModuleAnchor), &info, &extra, RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  return static_cast<const link_map*>(extra);
}

// The value of KEY in an xdg user-dirs file: "$HOME/..." or an absolute path, in double quotes.
std::string ReadUserDir(const std::string& file, const std::string& key, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    if (line.compare(b, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(b + key.size() + 1);
    if (value.size() < 2 || value.front() != '"') continue;
    size_t close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    } else if (!IsAbsolute(value)) {
      continue;
    }
    found = value;  // the last assignment wins, as in a shell
  }
  found = StripTrailingSlashes(found);
  // A documents folder that is the home folder itself means "not set".
  if (found == StripTrailingSlashes(home)) found.clear();
  return found;
}

bool MakeFolder(const std::string& name) {
  return mkdir(name.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// ----- TLinuxSystemFolders ---------------------------------------------------------------------

TLinuxSystemFolders::TLinuxSystemFolders() : FEnv([](const char* n) { return std::getenv(n); }) {}

TLinuxSystemFolders::TLinuxSystemFolders(TEnvLookup env) : FEnv(std::move(env)) {}

std::string TLinuxSystemFolders::Env(const char* name) {
  const char* v = FEnv ? FEnv(name) : nullptr;
  return v ? std::string(v) : std::string();
}

std::string TLinuxSystemFolders::ModuleFileName() {
  const link_map* map = ThisModuleMap();
  if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
    return ProgramFileName();
  }
  // A library loaded by a relative name is reported relative to the folder current at load.
  char* full = realpath(map->l_name, nullptr);
  if (full == nullptr) return map->l_name;
  std::string result(full);
  std::free(full);
  return result;
}

bool TLinuxSystemFolders::ModuleIsLibrary() {
  const link_map* map = ThisModuleMap();
  return map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0';
}

std::string TLinuxSystemFolders::HomeFolder() {
  std::string home = Env("HOME");
  if (IsAbsolute(home)) return StripTrailingSlashes(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && IsAbsolute(result->pw_dir)) {
    return StripTrailingSlashes(result->pw_dir);
  }
  return {};
}

std::string TLinuxSystemFolders::SpecialFolder(TSpecialFolder which) {
  std::string home = HomeFolder();
  std::string config = Env("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (!IsAbsolute(config)) config = home.empty() ? std::string() : home + "/.config";
  config = StripTrailingSlashes(config);
  if (which == TSpecialFolder::sfAppData) return config;

  std::string docs = Env("XDG_DOCUMENTS_DIR");
  if (IsAbsolute(docs)) return StripTrailingSlashes(docs);
  if (!config.empty()) {
    docs = ReadUserDir(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR", home);
    if (!docs.empty()) return docs;
  }
  return home.empty() ? std::string() : home + "/Documents";
}

std::string TLinuxSystemFolders::UserDir(const char* key) {
  std::string home = HomeFolder();
  std::string value = Env(key);
  if (IsAbsolute(value)) return StripTrailingSlashes(value);
  std::string config = Env("XDG_CONFIG_HOME");
  if (!IsAbsolute(config)) config = home.empty() ? std::string() : home + "/.config";
  if (config.empty()) return {};
  return ReadUserDir(StripTrailingSlashes(config) + "/user-dirs.dirs", key, home);
}

std::string TLinuxSystemFolders::PrivateTempFolder() {
  // The runtime folder is the user's own by definition; it is only checked, never changed.
  std::string runtime = StripTrailingSlashes(Env("XDG_RUNTIME_DIR"));
  if (IsAbsolute(runtime)) {
    struct stat st {};
    if (lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0) {
      return runtime;
    }
  }
  std::string cache = Env("XDG_CACHE_HOME");
  if (!IsAbsolute(cache)) {
    std::string home = HomeFolder();
    if (home.empty()) return {};
    cache = home + "/.cache";
  }
  std::string folder = StripTrailingSlashes(cache) + "/Bibrix/Temp";
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

// ----- the process-wide service ----------------------------------------------------------------

constinit qz::TProcessObject<ISystemFolders> ProcessSystemFolders(
    []() -> std::unique_ptr<ISystemFolders> { return std::make_unique<TLinuxSystemFolders>(); });

bool EnsurePrivateFolder(const std::string& name) {
  if (!IsAbsolute(name)) return false;
  std::string path = StripTrailingSlashes(name);
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    if (!MakeFolder(path.substr(0, pos))) return false;
  }
  if (!MakeFolder(path)) return false;
  // Opened without following a link, so the checks and the narrowing act on the folder itself.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

}  // namespace platform
