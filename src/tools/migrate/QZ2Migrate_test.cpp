#include "tools/migrate/QZ2Migrate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "hosts/FileRegistry.h"
#include "platform/Processes.h"
#include "testsupport/ScratchFolders.h"

namespace qz::tools::migrate {
namespace {

namespace fs = std::filesystem;

// A version-2 installation beside the current folders, all in a scratch folder: documents in
// "docs/", data in "data/", the old program folder "opt/Bibrix2/", desktop and menu below.
class TMigrateWorld {
 public:
  TMigrateWorld() {
    Folders.Folders[platform::TKnownFolder::kfDesktop] = Root() + "desktop";
    Folders.Folders[platform::TKnownFolder::kfPrograms] = Root() + "share/applications";
  }
  TMigrateWorld(const TMigrateWorld&) = delete;
  TMigrateWorld& operator=(const TMigrateWorld&) = delete;

  std::string Root() const { return Scratch.Dir(); }
  void File(const std::string& name, const std::string& bytes = "x") {
    fs::create_directories(fs::path(Root() + name).parent_path());
    test::WriteFileBytes(Root() + name, bytes);
  }
  bool Exists(const std::string& name) const { return fs::exists(Root() + name); }
  // Every file below Folder, as paths relative to the scratch folder.
  std::set<std::string> FilesBelow(const std::string& folder) const {
    std::set<std::string> files;
    if (!fs::exists(Root() + folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(Root() + folder)) {
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), Scratch.Path()).string());
    }
    return files;
  }
  void RegisterOldInstallation(const std::string& folder = "opt/Bibrix2/") {
    ASSERT_TRUE(Registry.CreateKey(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
    ASSERT_TRUE(Registry.WriteValue(
        qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey, u"",
        qz::hosts::TRegValue::String(SysPathToWide(Root() + folder + "Bibrix.exe"))));
  }
  void SetRecentStyles(std::vector<WideString> styles) {
    TQZConfigAddinUser settings;
    settings.RecentStyles() = std::move(styles);
    fs::create_directories(Root() + "data/Bibrix/Config");
    settings.SaveToFile(GetConfigFileName(u"WordAddinConfig.dat"));
    ASSERT_TRUE(settings.SaveSuccess());
  }
  void Run(std::vector<WideString> args) {
    TMigrateContext context{Registry, Folders, Err};
    TQZ2Migrate(context).MigrateFromPreviousVersion(args);
  }
  // The log's lines, read as the tool writes them.
  std::vector<std::string> Log() const {
    const std::string bytes = test::ReadFileBytes(Root() + "data/Bibrix/Styles/migrage.dat");
    const WideString text = UTF16LEToWide(bytes.data(), static_cast<int32_t>(bytes.size() / 2));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u"\r\n", start)) != WideString::npos; start = end + 2) {
      lines.push_back(WideToSysPath(text.substr(start, end - start)));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
  }

  test::TScratchFolders Scratch;
  qz::hosts::TMemoryRegistry Registry;
  platform::TFixedKnownFolders Folders;
  std::ostringstream Err;
};

class QZ2MigrateTest : public ::testing::Test, public TMigrateWorld {
 protected:
  using TMigrateWorld::Run;

  // The old documents, the old data tree and the old installation.
  void MakeOldInstallation() {
    for (const char* f : {"docs/Bibrix2/Styles/a.qzs", "docs/Bibrix2/Styles/.hidden.qzs",
                          "docs/Bibrix2/Styles/note.txt", "docs/Bibrix2/Config/c.dat",
                          "docs/Bibrix2/Filters/f.qzf", "docs/Bibrix2/Filters/sub/g.qzf"}) {
      File(f);
    }
    File("data/Bibrix2/Styles/Old.qzs", "old style");
    File("data/Bibrix2/Themes/Dark/dark.qzm");
    for (const char* f :
         {"Bibrix.exe", "QZBrowser.exe", "QXAddinReg.exe", "Bibrix_zh.chm", "BibrixHelp.chm",
          "Readme.txt", "License.txt", "LicenseCN.txt", "Styles/s1.qzs", "Styles/Style A.qzs",
          "Styles/sub/deep.qzs", "Config/SysConfig.dat", "Config/keep.xml", "BrowserExt/e.vbs",
          "BrowserExt/e.htm", "BrowserExt/e.js", "Templates/t.dot"}) {
      File(std::string("opt/Bibrix2/") + f);
    }
    File("opt/Bibrix2/Styles/Style A.qzs", "style A");
    File("desktop/Bibrix2.lnk");
    File("share/applications/Bibrix2/Bibrix2.desktop");
    File("share/applications/Bibrix2/Tools/Uninstall.desktop");
    File("share/applications/other.desktop");
  }
};

TEST_F(QZ2MigrateTest, WithoutAnOldInstallationOnlyTheUserFilesMove) {
  MakeOldInstallation();
  Run({u"DeleteOld"});
  EXPECT_EQ(FilesBelow("docs/Bibrix"),
            (std::set<std::string>{"docs/Bibrix/Styles/a.qzs", "docs/Bibrix/Config/c.dat",
                                   "docs/Bibrix/Filters/f.qzf"}));
  // Moved, not copied; hidden files, other kinds and subfolders stay.
  EXPECT_EQ(FilesBelow("docs/Bibrix2"), (std::set<std::string>{"docs/Bibrix2/Styles/.hidden.qzs",
                                                               "docs/Bibrix2/Styles/note.txt",
                                                               "docs/Bibrix2/Filters/sub/g.qzf"}));
  EXPECT_FALSE(Exists("data/Bibrix/Styles/Old.qzs"));
  EXPECT_FALSE(Exists("data/Bibrix/Styles/migrage.dat"));
  EXPECT_TRUE(Exists("opt/Bibrix2/Bibrix.exe"));
  EXPECT_EQ(Err.str(), "");
}

TEST_F(QZ2MigrateTest, MigrationOfAFixtureTreeWithoutDeleteOld) {
  MakeOldInstallation();
  RegisterOldInstallation();
  SetRecentStyles({u"Style A", u"Missing", u"../evil", u"a/b", u"x\\y"});
  Run({});
  // The old data tree lies over the current data folder.
  EXPECT_EQ(test::ReadFileBytes(Root() + "data/Bibrix/Styles/Old.qzs"), "old style");
  EXPECT_TRUE(Exists("data/Bibrix/Themes/Dark/dark.qzm"));
  // Recent styles come from the old installation; names that would leave the folder do not.
  EXPECT_EQ(test::ReadFileBytes(Root() + "data/Bibrix/Styles/Style A.qzs"), "style A");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "5 styles to be mirgate",
                       "mirgating Style A style",
                       "mirgating Missing style",
                       "mirgating ../evil style",
                       "error: refused the style name \"../evil\"",
                       "mirgating a/b style",
                       "error: refused the style name \"a/b\"",
                       "mirgating x\\y style",
                       "error: refused the style name \"x\\y\"",
                       "mirgate styles completed!",
                   }));
  EXPECT_NE(Err.str().find("QZ2Migrate: refused the style name \"../evil\"\n"), std::string::npos);
  // Nothing of the old installation is deleted.
  EXPECT_TRUE(Exists("opt/Bibrix2/Bibrix.exe"));
  EXPECT_TRUE(Exists("desktop/Bibrix2.lnk"));
  EXPECT_TRUE(Registry.KeyExists(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
}

TEST_F(QZ2MigrateTest, MigrationOfAFixtureTreeWithDeleteOld) {
  MakeOldInstallation();
  RegisterOldInstallation();
  SetRecentStyles({u"Style A"});
  Run({u"DeleteOld"});
  EXPECT_EQ(test::ReadFileBytes(Root() + "data/Bibrix/Styles/Style A.qzs"), "style A");
  EXPECT_EQ(Log().back(), "mirgate styles completed!");
  // Listed files and patterns go; other files and the files of subfolders of the data folders
  // stay.
  EXPECT_EQ(FilesBelow("opt/Bibrix2"),
            (std::set<std::string>{"opt/Bibrix2/Readme.txt", "opt/Bibrix2/Styles/sub/deep.qzs",
                                   "opt/Bibrix2/Config/keep.xml", "opt/Bibrix2/BrowserExt/e.js"}));
  EXPECT_FALSE(Exists("share/applications/Bibrix2"));
  EXPECT_TRUE(Exists("share/applications/other.desktop"));
  EXPECT_FALSE(Exists("desktop/Bibrix2.lnk"));
  EXPECT_FALSE(Registry.KeyExists(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
  EXPECT_EQ(Err.str(), "");
}

TEST(QZ2MigrateGuardTest, TheSwitchAndTheFolderNameGuardTheDeletion) {
  struct Case {
    const char* Name;
    std::vector<WideString> Args;
    std::string Folder;
  };
  const std::vector<Case> cases = {
      {"other letter case", {u"deleteold"}, "opt/Bibrix2/"},
      {"second argument", {u"x", u"DeleteOld"}, "opt/Bibrix2/"},
      {"another folder name", {u"DeleteOld"}, "opt/Bibrix3/"},
      {"name in other letter case", {u"DeleteOld"}, "opt/bibrix2/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMigrateWorld world;
    world.File(c.Folder + "Bibrix.exe");
    world.File("desktop/Bibrix2.lnk");
    world.RegisterOldInstallation(c.Folder);
    world.Run(c.Args);
    EXPECT_TRUE(world.Exists(c.Folder + "Bibrix.exe"));
    EXPECT_TRUE(world.Exists("desktop/Bibrix2.lnk"));
    EXPECT_TRUE(world.Registry.KeyExists(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_EQ(world.Log().front(), "0 styles to be mirgate");  // the log is written
  }
}

TEST_F(QZ2MigrateTest, ATreeCopiedOntoItselfIsLeftIntact) {
  // Portable mode: the data folder lies in "Roaming/AppData/", whose name holds no "Bibrix/",
  // so the old and the new data folder are one.
  fs::create_directories(Root() + "bin/Roaming/AppData/Styles");
  ResetProcessObjects();  // roaming mode is asked again
  test::WriteFileBytes(Root() + "bin/Roaming/AppData/Styles/Mine.qzs", "my style");
  RegisterOldInstallation();
  Run({});
  EXPECT_EQ(test::ReadFileBytes(Root() + "bin/Roaming/AppData/Styles/Mine.qzs"), "my style");
  EXPECT_NE(Err.str().find("onto itself"), std::string::npos);
  const std::string bytes = test::ReadFileBytes(Root() + "bin/Roaming/AppData/Styles/migrage.dat");
  EXPECT_NE(bytes.find(std::string("o\0n\0t\0o\0", 8)), std::string::npos);  // in the log too
}

TEST_F(QZ2MigrateTest, AFailureEndsTheRunAndIsSaidNotThrown) {
  MakeOldInstallation();
  RegisterOldInstallation();
  File("data/Bibrix/Config/WordAddinConfig.dat", "not a settings file at all");
  Run({u"DeleteOld"});
  EXPECT_NE(Err.str().find("QZ2Migrate: stopped: "), std::string::npos);
  EXPECT_FALSE(Exists("data/Bibrix/Styles/migrage.dat"));  // the run ended before the log
  EXPECT_TRUE(Exists("opt/Bibrix2/Bibrix.exe"));           // and before any deletion
  EXPECT_TRUE(Exists("docs/Bibrix/Styles/a.qzs"));         // what was done stays done
}

// Settings that decrypt to nothing a settings object can read end the run naming the file,
// as a file that does not decrypt does.
TEST(QZ2MigrateSettingsTest, SettingsThatHoldNoSettingsAreNamed) {
  struct Case {
    const char* Name;
    std::function<void(const WideString& file)> Write;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {"empty", [](const WideString& file) { ASSERT_TRUE(SaveFileBytes(file, "", false)); },
       "is empty"},
      {"another element",
       [](const WideString& file) {
         ASSERT_TRUE(SaveUTF8File(file, u"<QZAddinUser PropFormat=\"node\"/>", true));
       },
       "holds no settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMigrateWorld world;
    world.RegisterOldInstallation();
    const WideString file = GetConfigFileName(u"WordAddinConfig.dat");
    fs::create_directories(fs::path(WideToSysPath(file)).parent_path());
    c.Write(file);
    world.Run({u"DeleteOld"});
    EXPECT_EQ(world.Err.str(), "QZ2Migrate: stopped: the add-in settings file \"" +
                                   WideToSysPath(file) + "\" " + c.Says + "\n");
    EXPECT_FALSE(world.Exists("data/Bibrix/Styles/migrage.dat"));
  }
}

// A registry that cannot be read hides the old installation: the run says so, and what it
// therefore leaves, instead of ending as if there were none.
TEST(QZ2MigrateRegistryTest, ARegistryThatCannotBeReadIsSaidWithWhatIsLeft) {
  struct Case {
    const char* Name;
    std::function<void(const std::string& file)> Spoil;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"truncated",
       [](const std::string& file) {
         const std::string bytes = test::ReadFileBytes(file);
         test::WriteFileBytes(file, bytes.substr(0, bytes.size() / 2));
       },
       "XML parse error at byte "},
      {"not a registry", [](const std::string& file) { test::WriteFileBytes(file, "<Settings/>"); },
       "it is not a registry"},
      {"a folder",
       [](const std::string& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    for (const bool deleteOld : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (deleteOld ? ", DeleteOld" : ""));
      TMigrateWorld world;
      world.File("docs/Bibrix2/Styles/a.qzs");
      world.File("data/Bibrix2/Styles/Old.qzs");
      world.File("opt/Bibrix2/Bibrix.exe");
      const std::string file = world.Root() + "Registry.xml";
      qz::hosts::TFileRegistry registry(SysPathToWide(file));
      ASSERT_TRUE(registry.CreateKey(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
      ASSERT_TRUE(registry.WriteValue(
          qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey, u"",
          qz::hosts::TRegValue::String(SysPathToWide(world.Root() + "opt/Bibrix2/Bibrix.exe"))));
      c.Spoil(file);

      TMigrateContext context{registry, world.Folders, world.Err};
      TQZ2Migrate(context).MigrateFromPreviousVersion(
          deleteOld ? std::vector<WideString>{u"DeleteOld"} : std::vector<WideString>{});
      const std::string err = world.Err.str();
      EXPECT_TRUE(
          err.starts_with("QZ2Migrate: cannot read the registry \"" + file + "\": " + c.Reason))
          << err;
      EXPECT_TRUE(
          err.ends_with("; the old installation cannot be found, so its data folder and "
                        "recent styles are not migrated" +
                        std::string(deleteOld ? " and it is not removed" : "") + "\n"))
          << err;
      EXPECT_TRUE(world.Exists("docs/Bibrix/Styles/a.qzs")) << "the user files still move";
      EXPECT_FALSE(world.Exists("data/Bibrix/Styles/Old.qzs"));
      EXPECT_TRUE(world.Exists("opt/Bibrix2/Bibrix.exe"));
    }
  }
}

// An environment variable set for the object's life.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : FName(name) {
    const char* old = std::getenv(name);
    if (old) FOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (FOld) {
      setenv(FName, FOld->c_str(), 1);
    } else {
      unsetenv(FName);
    }
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// The program ends with exit code 0 also when its run fails, as the installer expects.
TEST(QZ2MigrateProgramTest, AFailedRunStillEndsWithExitCodeZero) {
  test::TempDir scratch;
  const std::string config = scratch.Dir() + "config";
  fs::create_directories(config + "/Bibrix/Config");
  {
    qz::hosts::TFileRegistry registry(SysPathToWide(config + "/Bibrix/Config/Registry.xml"));
    ASSERT_TRUE(registry.CreateKey(qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey));
    ASSERT_TRUE(registry.WriteValue(
        qz::hosts::HKEY_LOCAL_MACHINE, kAppPathsKey, u"",
        qz::hosts::TRegValue::String(SysPathToWide(scratch.Dir() + "opt/Bibrix2/Bibrix.exe"))));
  }
  test::WriteFileBytes(config + "/Bibrix/Config/WordAddinConfig.dat", "broken");
  std::optional<int> exitCode;
  {
    TScopedEnv home("HOME", scratch.Dir() + "home");
    TScopedEnv configHome("XDG_CONFIG_HOME", config);
    TScopedEnv documents("XDG_DOCUMENTS_DIR", scratch.Dir() + "docs");
    TScopedEnv data("XDG_DATA_HOME", scratch.Dir() + "share");
    platform::TLinuxProcesses processes;
    const platform::TProcessHandle program =
        processes.Start({SysPathToWide(QZ_MIGRATE_PROGRAM), u"DeleteOld"}, 0);
    ASSERT_NE(program, 0);
    exitCode = processes.Wait(program, 30000);
    processes.Close(program);
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(fs::exists(scratch.Dir() + "docs/Bibrix/Styles"));    // the first steps ran
  EXPECT_FALSE(fs::exists(config + "/Bibrix/Styles/migrage.dat"));  // the failure ended the run
}

}  // namespace
}  // namespace qz::tools::migrate
