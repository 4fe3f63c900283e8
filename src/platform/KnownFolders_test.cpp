#include "platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace platform {
namespace {

TEST(LinuxKnownFoldersTest, FollowTheXdgRules) {
  qz::test::TempDir scratch;
  const std::string home = scratch.Dir() + "home";
  std::filesystem::create_directories(scratch.Path() / "config");
  qz::test::WriteFileBytes(scratch.Path() / "config" / "user-dirs.dirs",
                           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  struct Case {
    const char* Name;
    std::map<std::string, std::string> Env;
    TKnownFolder Folder;
    std::string Expected;
  };
  const std::string config = scratch.Dir() + "config";
  const std::vector<Case> cases = {
      {"desktop from the environment", {{"HOME", home}, {"XDG_DESKTOP_DIR", "/d/"}},
       TKnownFolder::kfDesktop, "/d"},
      {"desktop from user-dirs", {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       TKnownFolder::kfDesktop, home + "/Schreibtisch"},
      {"desktop by default", {{"HOME", home}}, TKnownFolder::kfDesktop, home + "/Desktop"},
      {"data home", {{"HOME", home}, {"XDG_DATA_HOME", "/x/share/"}}, TKnownFolder::kfDataHome,
       "/x/share"},
      {"relative data home is ignored", {{"HOME", home}, {"XDG_DATA_HOME", "share"}},
       TKnownFolder::kfDataHome, home + "/.local/share"},
      {"application menu", {{"HOME", home}, {"XDG_DATA_HOME", "/x/share"}},
       TKnownFolder::kfPrograms, "/x/share/applications"},
      {"application menu by default", {{"HOME", home}}, TKnownFolder::kfPrograms,
       home + "/.local/share/applications"},
      {"documents", {{"HOME", home}, {"XDG_DOCUMENTS_DIR", "/docs"}}, TKnownFolder::kfDocuments,
       "/docs"},
      {"application data", {{"HOME", home}}, TKnownFolder::kfAppData, home + "/.config"},
      {"temporary", {{"HOME", home}, {"XDG_CACHE_HOME", scratch.Dir() + "cache"}},
       TKnownFolder::kfTemp, scratch.Dir() + "cache/Bibrix/Temp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLinuxKnownFolders folders([&](const char* name) -> const char* {
      auto it = c.Env.find(name);
      return it == c.Env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folders.Folder(c.Folder), c.Expected);
  }
}

}  // namespace
}  // namespace platform
