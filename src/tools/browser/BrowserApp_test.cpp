#include "tools/browser/BrowserApp.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qz::tools::browser {
namespace {

TEST(BrowserAppTest, RuntimeFoldersAndSwitches) {
  const TBrowserAppSettings s = MakeBrowserAppSettings("/opt/bibrix", "/home/u/.config");
  EXPECT_EQ(s.FrameworkDirPath, "/opt/bibrix");
  EXPECT_EQ(s.ResourcesDirPath, "/opt/bibrix");
  EXPECT_EQ(s.LocalesDirPath, "/opt/bibrix/locales");
  EXPECT_EQ(s.RootCache, "/home/u/.config/Bibrix/cef/cookies");
  EXPECT_EQ(s.Cache, "/home/u/.config/Bibrix/cef/cache");
  EXPECT_EQ(s.UserDataPath, "/home/u/.config/Bibrix/cef/UserData");
  EXPECT_EQ(s.Switches, (std::vector<std::string>{"--enable-media-stream"}));
  EXPECT_EQ(
      MakeBrowserAppSettings("/p", "/d", true).Switches,
      (std::vector<std::string>{"--enable-media-stream", "--allow-running-insecure-content"}));
}

TEST(BrowserAppTest, CommandLineSwitches) {
  EXPECT_EQ(ProcessTypeOf({"--lang=en", "--type=renderer"}), "renderer");
  EXPECT_EQ(ProcessTypeOf({"--typed=x", "type=y"}), "");
  EXPECT_EQ(BridgeSettingsOf({}).TrustedOrigins, (std::vector<WideString>{u"file://"}));
  EXPECT_EQ(BridgeSettingsOf({"--qz-trusted-origins=https://a.example,,file://"}).TrustedOrigins,
            (std::vector<WideString>{u"https://a.example", u"file://"}));
  EXPECT_TRUE(BridgeSettingsOf({"--qz-trusted-origins="}).TrustedOrigins.empty());
}

TEST(BrowserAppTest, RunsAndExitCodes) {
  platform::TFixedKnownFolders folders;
  folders.Folders[platform::TKnownFolder::kfAppData] = "/home/u/.config";
  TBrowserContext context;
  context.Folders = &folders;
  context.ProgramFile = "/opt/bibrix/QZBrowser";
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Out;  // the start of standard output
    std::string Err;
  };
  const std::vector<Case> cases = {
      {{}, 0, "", ""},
      {{"--lang=en"}, 0, "", ""},
      {{"--type=renderer"},
       1,
       "",
       "QZBrowser: cannot run the browser runtime's \"renderer\" process: the runtime is not "
       "part of this build\n"},
      {{"--print-extension"}, 0, "var VexChromilla; if(!VexChromilla) VexChromilla = {};", ""},
      {{"--print-settings"}, 0, "framework /opt/bibrix\nresources /opt/bibrix\nlocales", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? "" : c.Args[0]);
    std::ostringstream out, err;
    EXPECT_EQ(RunBrowserProcess(c.Args, context, out, err), c.ExitCode);
    EXPECT_EQ(out.str().substr(0, c.Out.size()), c.Out);
    EXPECT_EQ(err.str(), c.Err);
  }
}

}  // namespace
}  // namespace qz::tools::browser
