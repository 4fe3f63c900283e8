#include "foundation/files/QZXCfgPathUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/SystemFolders.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// A module in <scratch>/bin, the user's folders in <scratch>/home.
class CfgPathTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir.Path() / "bin"); }
  void TearDown() override { SetBuildProfile(TBuildProfile::bpWordAddinX64); }
  WideString W(const std::string& rel) const { return SysPathToWide(dir.Dir() + rel); }

  test::TScratchFolders dir{{.Module = "bin/libQZWordAddin2.so",
                             .AppData = "home/.config",
                             .Documents = "home/Documents",
                             .Temp = ""}};
  platform::TFixedSystemFolders& folders = dir.Folders();
};

TEST_F(CfgPathTest, NormalInstallation) {
  EXPECT_FALSE(IsRoamingMode());
  EXPECT_EQ(GetRoamingFolder(), W("bin/Roaming/"));
  EXPECT_EQ(GetProductDataFolder(), W("home/.config/Bibrix/"));
  EXPECT_EQ(GetSystemDataFolder(), W("home/.config/Bibrix/"));
  EXPECT_EQ(GetProductDocumentsFolder(), W("home/Documents/Bibrix/"));
  EXPECT_EQ(GetConfigFolder(), W("home/.config/Bibrix/Config/"));
  EXPECT_EQ(GetConfigFileName(u"SysConfig.dat"), W("home/.config/Bibrix/Config/SysConfig.dat"));
  EXPECT_EQ(GetProductStylesFolder(), W("home/.config/Bibrix/Styles/"));
  // The user's folders exist now; the product's folders are left to whoever writes there.
  EXPECT_TRUE(fs::is_directory(dir.Path() / "home/.config"));
  EXPECT_FALSE(fs::exists(dir.Path() / "home/.config/Bibrix"));
}

TEST_F(CfgPathTest, PortableModeIsTestedOnceAndKept) {
  fs::create_directories(dir.Path() / "bin/Roaming");
  EXPECT_TRUE(IsRoamingMode());
  EXPECT_EQ(GetProductDataFolder(), W("bin/Roaming/AppData/"));
  EXPECT_EQ(GetProductDocumentsFolder(), W("bin/Roaming/Documents/"));
  EXPECT_EQ(GetConfigFolder(), W("bin/Roaming/AppData/Config/"));
  fs::remove(dir.Path() / "bin/Roaming");
  EXPECT_EQ(GetConfigFolder(), W("bin/Roaming/AppData/Config/"));  // until the next start
  ResetProcessObjects();                                           // as the next start
  EXPECT_EQ(GetConfigFolder(), W("home/.config/Bibrix/Config/"));
}

TEST_F(CfgPathTest, OnlyAFolderOrALinkToOneSwitchesToPortable) {
  test::WriteFileBytes(dir.Path() / "bin/Roaming", "");
  EXPECT_FALSE(IsRoamingMode());
  fs::remove(dir.Path() / "bin/Roaming");
  fs::create_directories(dir.Path() / "elsewhere");
  fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "bin/Roaming");
  ResetProcessObjects();  // as the next start
  EXPECT_TRUE(IsRoamingMode());
}

TEST_F(CfgPathTest, BuildsAndMissingUserFolders) {
  SetBuildProfile(TBuildProfile::bpReportSender);
  EXPECT_EQ(GetProductDataFolder(), W("home/.config/Bibrix2/"));
  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  folders.FAppData.clear();
  EXPECT_EQ(GetProductDataFolder(), u"Bibrix/");
  EXPECT_EQ(GetConfigFolder(), u"Bibrix/Config/");
}

}  // namespace
}  // namespace qz
