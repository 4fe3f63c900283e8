#include "foundation/app/QZUtils.h"

#include <gtest/gtest.h>

#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformServices.h"

namespace qz {
namespace {

using namespace platform;

class QZUtilsTest : public ::testing::Test {
 protected:
  ~QZUtilsTest() override { CloseHelpWindow(); }
  static WideString ModuleFolder() { return GetThisModuleFolder(); }
  TScopedMemoryServices Mem;
};

TEST_F(QZUtilsTest, OpenURLShellFirstThenABrowserWindow) {
  EXPECT_TRUE(OpenURL(u"https://example.org/?q=a b"));
  ASSERT_EQ(Mem.Shell.Opens.size(), 1u);
  EXPECT_EQ(Mem.Shell.Opens[0].Target, u"https://example.org/?q=a b");
  EXPECT_EQ(Mem.Shell.Opens[0].Parameters, u"");
  EXPECT_TRUE(Mem.Shell.Navigations.empty());

  Mem.Shell.OpenResults = {SE_ERR_NOASSOC};
  EXPECT_TRUE(OpenURL(u"HTTP://example.org/"));
  EXPECT_EQ(Mem.Shell.Navigations, std::vector<WideString>{u"HTTP://example.org/"});

  Mem.Shell.OpenResults = {32};  // 32 is still a failure
  Mem.Shell.NavigateResults = {false};
  EXPECT_FALSE(OpenURL(u"mailto:someone@example.org"));
}

TEST_F(QZUtilsTest, OpenURLOpensOnlyWebAndMailAddresses) {
  for (const char16_t* url :
       {u"", u"example.org", u"file:///etc/passwd", u"/usr/bin/xterm", u"javascript:alert(1)",
        u"ftp://example.org/", u"-x http://a", u"smb://host/share", u"https"}) {
    EXPECT_FALSE(OpenURL(url)) << qz::WideToAscii(url);
  }
  EXPECT_TRUE(Mem.Shell.Opens.empty());
  EXPECT_TRUE(Mem.Shell.Navigations.empty());
}

TEST_F(QZUtilsTest, OpenURLOrWarn) {
  EXPECT_TRUE(OpenURLOrWarn(u"https://example.org/"));
  EXPECT_TRUE(Mem.MessageBoxes.Calls.empty());
  Mem.Shell.OpenResults = {2};
  Mem.Shell.NavigateResults = {false};
  EXPECT_FALSE(OpenURLOrWarn(u"https://example.org/"));
  ASSERT_EQ(Mem.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(Mem.MessageBoxes.Calls[0].Text,
            u"Can't launch browser, please check your browser settings.");
  EXPECT_EQ(Mem.MessageBoxes.Calls[0].Caption, u"Warning");
  EXPECT_EQ(Mem.MessageBoxes.Calls[0].Flags, MB_OK | MB_ICONWARNING);
}

TEST_F(QZUtilsTest, ShowHelpFileByExtension) {
  ShowHelpFile(42, u"Guide.CHM");
  ASSERT_EQ(Mem.HelpViewer.Displays.size(), 1u);
  EXPECT_EQ(Mem.HelpViewer.Displays[0].Owner, 42u);
  EXPECT_EQ(Mem.HelpViewer.Displays[0].FileName, ModuleFolder() + u"Guide.CHM");
  EXPECT_TRUE(Mem.Shell.Opens.empty());

  ShowHelpFile(42, u"Guide.pdf");
  ASSERT_EQ(Mem.Shell.Opens.size(), 1u);
  EXPECT_EQ(Mem.Shell.Opens[0].Target, ModuleFolder() + u"Guide.pdf");
  EXPECT_EQ(Mem.Shell.Opens[0].Parent, 42u);
  EXPECT_EQ(Mem.Shell.Opens[0].Parameters, u"");
  EXPECT_EQ(Mem.HelpViewer.Displays.size(), 1u);
}

TEST_F(QZUtilsTest, ShowHelpFileTakesBareNamesOnly) {
  for (const char16_t* name : {u"", u".", u"..", u"../Guide.chm", u"sub/Guide.chm",
                               u"..\\..\\Guide.pdf", u"/etc/passwd", u"C:Guide.chm"}) {
    EXPECT_THROW(ShowHelpFile(kNoWindow, name), EArgumentError) << qz::WideToAscii(name);
  }
  EXPECT_THROW(ShowHelpFile(kNoWindow, WideString(u"a\0.chm", 6)), EArgumentError);
  EXPECT_TRUE(Mem.HelpViewer.Displays.empty());
  EXPECT_TRUE(Mem.Shell.Opens.empty());
}

TEST_F(QZUtilsTest, CloseHelpWindowClosesTheRememberedWindowOnce) {
  ShowHelpFile(kNoWindow, u"a.chm");
  ShowHelpFile(kNoWindow, u"b.chm");  // the later window is the one remembered
  const HWND second = Mem.HelpViewer.NextWindow - 1;
  CloseHelpWindow();
  EXPECT_EQ(Mem.HelpViewer.Closed, std::vector<HWND>{second});
  CloseHelpWindow();
  EXPECT_EQ(Mem.HelpViewer.Closed.size(), 1u);

  // A help window the user already closed gets no close message.
  ShowHelpFile(kNoWindow, u"c.chm");
  Mem.HelpViewer.Open.clear();
  CloseHelpWindow();
  EXPECT_EQ(Mem.HelpViewer.Closed.size(), 1u);
}

}  // namespace
}  // namespace qz
