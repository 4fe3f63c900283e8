#include "platform/Processes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/HelpViewer.h"
#include "platform/Shell.h"
#include "testsupport/TestSupport.h"

namespace platform {
namespace {

using qz::WideString;

TEST(LinuxProcessesTest, ExitCodesOfRealChildren) {
  struct Case {
    std::vector<WideString> Argv;
    int ExitCode;
  };
  const std::vector<Case> cases = {
      {{u"/bin/sh", u"-c", u"exit 3"}, 3},
      {{u"sh", u"-c", u"exit 0"}, 0},  // found on the search path
      // Arguments arrive as given: nothing interprets the blanks, quotes or ";" in them.
      {{u"/bin/sh", u"-c", u"test \"$1\" = 'a b;c \"d\"' && exit 7", u"sh", u"a b;c \"d\""}, 7},
      {{u"/bin/sh", u"-c", u"kill -9 $$"}, 128 + 9},
  };
  for (const auto& c : cases) {
    TLinuxProcesses processes;
    const TProcessHandle p = processes.Start(c.Argv, SW_SHOWNORMAL);
    ASSERT_NE(p, 0);
    EXPECT_EQ(processes.Wait(p, INFINITE), c.ExitCode);
    processes.Close(p);
  }
}

TEST(LinuxProcessesTest, ProgramsThatCannotStartGiveNoHandle) {
  TLinuxProcesses processes;
  EXPECT_EQ(processes.Start({}, SW_SHOWNORMAL), 0);
  EXPECT_EQ(processes.Start({u""}, SW_SHOWNORMAL), 0);
  EXPECT_EQ(processes.Start({u"/nonexistent/program"}, SW_SHOWNORMAL), 0);
  EXPECT_EQ(processes.Start({u"no-such-program-on-the-path"}, SW_SHOWNORMAL), 0);
  // A NUL inside an argument cannot reach the program intact.
  EXPECT_EQ(processes.Start({u"/bin/true", WideString(u"a\0b", 3)}, SW_SHOWNORMAL), 0);
}

TEST(LinuxProcessesTest, TimedWaitAndTerminate) {
  TLinuxProcesses processes;
  const TProcessHandle p = processes.Start({u"/bin/sleep", u"30"}, SW_SHOWNORMAL);
  ASSERT_NE(p, 0);
  EXPECT_EQ(processes.Wait(p, 0), std::nullopt);
  EXPECT_EQ(processes.Wait(p, 50), std::nullopt);
  processes.Terminate(p);
  EXPECT_EQ(processes.Wait(p, 0), 128 + 9);
  processes.Close(p);
}

TEST(LinuxProcessesTest, DescriptorsOfTheParentAreNotInherited) {
  // Opened without close-on-exec on purpose: the child must still not see it.
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 3);
  const std::string probe = "test ! -e /proc/self/fd/" + std::to_string(fd);
  TLinuxProcesses processes;
  const TProcessHandle p =
      processes.Start({u"/bin/sh", u"-c", qz::AsciiToWide(probe)}, SW_SHOWNORMAL);
  ASSERT_NE(p, 0);
  EXPECT_EQ(processes.Wait(p, INFINITE), 0);
  processes.Close(p);
  close(fd);
}

// A stand-in for the desktop's opener: records its arguments and exits with the code in "code".
class OpenerScript {
 public:
  explicit OpenerScript(int exitCode) {
    qz::test::WriteFileBytes(FDir.Path() / "code", std::to_string(exitCode));
    qz::test::WriteFileBytes(FDir.Path() / "opener",
                             "#!/bin/sh\n"
                             "d=$(dirname \"$0\")\n"
                             "echo \"$#\" > \"$d/args\"\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$d/args\"; done\n"
                             "exit $(cat \"$d/code\")\n");
    chmod((FDir.Path() / "opener").c_str(), 0755);
  }
  WideString Program() const { return qz::AsciiToWide((FDir.Path() / "opener").string()); }
  std::string Args() const {
    std::error_code ec;
    if (!std::filesystem::exists(FDir.Path() / "args", ec)) return "<not run>";
    return qz::test::ReadFileBytes(FDir.Path() / "args");
  }

 private:
  qz::test::TempDir FDir;
};

TEST(LinuxShellTest, OpenerGetsTheTargetAsOneArgument) {
  struct Case {
    int OpenerExit;
    const char16_t* Target;
    const char16_t* Parameters;
    int Result;
    std::string Args;
  };
  const std::vector<Case> cases = {
      {0, u"https://example.org/a b?x=1;y=$(id)", u"", kShellOpenSucceeded,
       "1\n[https://example.org/a b?x=1;y=$(id)]\n"},
      {0, u"-rf", u"", kShellOpenSucceeded, "1\n[./-rf]\n"},
      {2, u"/no/such/file.pdf", u"", ERROR_FILE_NOT_FOUND, "1\n[/no/such/file.pdf]\n"},
      {4, u"/tmp/x.pdf", u"", SE_ERR_NOASSOC, "1\n[/tmp/x.pdf]\n"},
      // The opener takes no parameters; they are refused, not dropped.
      {0, u"/tmp/x.pdf", u"--page 3", SE_ERR_NOASSOC, "<not run>"},
      {0, u"", u"", ERROR_FILE_NOT_FOUND, "<not run>"},
  };
  for (const auto& c : cases) {
    OpenerScript opener(c.OpenerExit);
    TLinuxShell shell(opener.Program(), u"/bin/false", 10000);
    EXPECT_EQ(shell.ShellOpen(kNoWindow, c.Target, c.Parameters, SW_SHOWNORMAL), c.Result);
    EXPECT_EQ(opener.Args(), c.Args);
  }
}

TEST(LinuxShellTest, MissingOpenerOrBrowserFails) {
  TLinuxShell shell(u"/nonexistent/opener", u"/nonexistent/browser", 1000);
  EXPECT_EQ(shell.ShellOpen(kNoWindow, u"/tmp/x.pdf", u"", SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_FALSE(shell.BrowserNavigate(u"https://example.org/"));
}

TEST(LinuxShellTest, BrowserNavigate) {
  OpenerScript browser(0);
  TLinuxShell shell(u"/bin/false", browser.Program(), 10000);
  EXPECT_TRUE(shell.BrowserNavigate(u"https://example.org/a b"));
  EXPECT_EQ(browser.Args(), "1\n[https://example.org/a b]\n");
  OpenerScript failing(1);
  EXPECT_FALSE(TLinuxShell(u"/bin/false", failing.Program(), 10000).BrowserNavigate(u"http://x"));
}

TEST(LinuxShellTest, AHelperStillRunningAfterTheWaitCountsAsStarted) {
  TLinuxShell shell(u"/bin/sleep", u"/bin/false", 20);
  // "sleep 0.5" runs for half a second; the shell lets it go on after 20 ms and reports success.
  EXPECT_EQ(shell.ShellOpen(kNoWindow, u"0.5", u"", SW_SHOWNORMAL), kShellOpenSucceeded);
}

TEST(LinuxHelpViewerTest, HandsTheFileToTheOpenerAndRemembersNoWindow) {
  OpenerScript opener(0);
  TLinuxHelpViewer viewer(opener.Program(), 10000);
  EXPECT_EQ(viewer.DisplayHelp(kNoWindow, u"/opt/app/Help.chm"), kNoWindow);
  EXPECT_EQ(opener.Args(), "1\n[/opt/app/Help.chm]\n");
}

}  // namespace
}  // namespace platform
