#include "platform/SystemFolders.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/PlatformInfo.h"
#include "testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The Linux folders over an environment of the test's own.
class LinuxFoldersTest : public ::testing::Test {
 protected:
  TLinuxSystemFolders Folders() {
    return TLinuxSystemFolders([this](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  }
  std::string Home() const { return dir.Dir() + "home"; }

  qz::test::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(LinuxFoldersTest, XdgMapping) {
  env["HOME"] = Home() + "/";
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfAppData), Home() + "/.config");
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfDocuments), Home() + "/Documents");

  env["XDG_CONFIG_HOME"] = "relative/ignored";
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfAppData), Home() + "/.config");
  env["XDG_CONFIG_HOME"] = dir.Dir() + "cfg";
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfAppData), dir.Dir() + "cfg");

  fs::create_directories(dir.Path() / "cfg");
  qz::test::WriteFileBytes(dir.Path() / "cfg/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfDocuments), Home() + "/Dokumente");
  qz::test::WriteFileBytes(dir.Path() / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfDocuments), Home() + "/Documents");
  env["XDG_DOCUMENTS_DIR"] = dir.Dir() + "docs/";
  EXPECT_EQ(Folders().SpecialFolder(TSpecialFolder::sfDocuments), dir.Dir() + "docs");
}

TEST_F(LinuxFoldersTest, PrivateTempFolder) {
  env["HOME"] = Home();
  // A runtime folder that others may enter is not used; the cache folder is.
  fs::create_directories(dir.Path() / "runtime");
  chmod((dir.Dir() + "runtime").c_str(), 0755);
  env["XDG_RUNTIME_DIR"] = dir.Dir() + "runtime";
  const std::string cached = Home() + "/.cache/Bibrix/Temp";
  EXPECT_EQ(Folders().PrivateTempFolder(), cached);
  struct stat st {};
  ASSERT_EQ(lstat(cached.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod((dir.Dir() + "runtime").c_str(), 0700);
  EXPECT_EQ(Folders().PrivateTempFolder(), dir.Dir() + "runtime");
}

TEST_F(LinuxFoldersTest, EnsurePrivateFolderRefusesLinksAndNarrowsRights) {
  const std::string wide = dir.Dir() + "wide";
  fs::create_directories(wide);
  chmod(wide.c_str(), 0777);
  EXPECT_TRUE(EnsurePrivateFolder(wide));
  struct stat st {};
  ASSERT_EQ(stat(wide.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::create_directory_symlink(wide, dir.Path() / "link");
  EXPECT_FALSE(EnsurePrivateFolder(dir.Dir() + "link"));
  EXPECT_FALSE(EnsurePrivateFolder("relative"));
  EXPECT_TRUE(EnsurePrivateFolder(dir.Dir() + "a/b/c/"));
}

TEST(ModuleFileTest, ProgramIsItsOwnModule) {
  TLinuxSystemFolders folders;
  EXPECT_FALSE(folders.ModuleIsLibrary());
  EXPECT_EQ(folders.ModuleFileName(), ProgramFileName());
  EXPECT_EQ(fs::path(folders.ModuleFileName()).filename(), "qz_platform_tests");
}

TEST(ModuleFileTest, LibraryIsItsOwnModuleNotTheHostProgram) {
  void* lib = dlopen(QZ_MODULE_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using TProbe = int (*)(char*, int, int*);
  auto probe = reinterpret_cast<TProbe>(dlsym(lib, "ProbeModuleFileName"));
  ASSERT_NE(probe, nullptr);
  char name[4096];
  int isLibrary = 0;
  ASSERT_GT(probe(name, sizeof name, &isLibrary), 0);
  EXPECT_EQ(isLibrary, 1);
  EXPECT_EQ(fs::path(name), fs::canonical(QZ_MODULE_PROBE));
  dlclose(lib);
}

}  // namespace
}  // namespace platform
