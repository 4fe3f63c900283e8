#include "tools/logviewer/LogViewer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/uLoggerVex.h"
#include "platform/Processes.h"
#include "platform/SocketWindowMessages.h"
#include "testsupport/TestSupport.h"

namespace qz::tools::logviewer {
namespace {

using namespace std::string_literals;

TEST(LogViewerTest, ParsesThePayloadOfTheContract) {
  struct Case {
    std::string Payload;
    bool Ok;
    std::string Tag;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"ReceiveLog|@OnHandleStrData\nline\0"s, true, "ReceiveLog|@OnHandleStrData", "line"},
      {"T\n\0"s, true, "T", ""},
      {"T\nsecond\nline\0"s, true, "T", "second\nline"},
      {"T\ncut\0here\0"s, true, "T", "cut"},
      {"no line feed\0"s, false, "", ""},
      {"T\nno NUL", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Payload);
    RawByteString tag, text;
    EXPECT_EQ(ParseLogPayload(c.Payload, tag, text), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(tag, c.Tag);
      EXPECT_EQ(text, c.Text);
    }
  }
}

TEST(LogViewerTest, TakesLinesOfKindSixAndRefusesTheRest) {
  platform::TMemoryWindowMessages windows;
  std::vector<WideString> lines;
  TLogViewer viewer(windows, u"DebuggerVex", 936,
                    [&](const WideString& text) { lines.push_back(text); });
  ASSERT_TRUE(viewer.Open());
  const platform::HWND w = windows.FindWindow(std::nullopt, u"DebuggerVex");
  ASSERT_EQ(w, viewer.Window());
  EXPECT_EQ(windows.SendCopyData(w, 0, 6, "T\n\xC4\xE3\xBA\xC3\0"s), 1);
  EXPECT_EQ(windows.SendCopyData(w, 0, 7, "T\nx\0"s), 0);  // another kind
  EXPECT_EQ(windows.SendCopyData(w, 0, 6, "no form"), 0);
  EXPECT_EQ(windows.SendMessage(w, platform::WM_USER, 0, 0), 0);
  EXPECT_EQ(lines, (std::vector<WideString>{u"\x4F60\x597D"}));
  EXPECT_EQ(viewer.Refused(), 3);
  // A second viewer of the same caption is refused.
  TLogViewer second(windows, u"DebuggerVex", 936, nullptr);
  EXPECT_FALSE(second.Open());
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(LogViewerTest, TheOutputFileIsMadePrivateAndAppendedTo) {
  test::TScopedUmask umask(022);
  test::TempDir scratch;
  const std::string fresh = scratch.Dir() + "fresh.txt";
  {
    TLogOutput output(SysPathToWide(fresh));
    output.WriteLine(u"caf\xE9");
    output.WriteLine(u"");
  }
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(test::ReadFileBytes(fresh), "caf\xC3\xA9\n\n");

  // A file that is there keeps what it holds and its mode, and lines follow what others added.
  const std::string kept = scratch.Dir() + "kept.txt";
  test::WriteFileBytes(kept, "earlier\n");
  chmod(kept.c_str(), 0640);
  {
    TLogOutput output(SysPathToWide(kept));
    output.WriteLine(u"one");
    std::ofstream(kept, std::ios::app) << "other\n";
    output.WriteLine(u"two");
  }
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(test::ReadFileBytes(kept), "earlier\none\nother\ntwo\n");

  // A file that cannot be had says which and why.
  try {
    TLogOutput output(SysPathToWide(scratch.Dir() + "missing/lines.txt"));
    ADD_FAILURE() << "opened a file in a missing folder";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"missing/lines.txt"), WideString::npos);
  }
}

// The viewer program in a process of its own receives what this process logs.
TEST(LogViewerProgramTest, ALogLineTravelsFromThisProcessToTheViewer) {
  test::TempDir scratch;
  const std::string folder = scratch.Dir() + "windows";
  const std::string output = scratch.Dir() + "lines.txt";
  platform::TLinuxProcesses processes;
  // The viewer starts under the usual file-creation mask.
  auto umask = std::make_unique<test::TScopedUmask>(022);
  const platform::TProcessHandle viewer = processes.Start(
      {SysPathToWide(QZ_LOG_VIEWER), u"--folder", SysPathToWide(folder), u"--count", u"2",
       u"--timeout-ms", u"10000", u"--output", SysPathToWide(output), u"--codepage", u"1252"},
      1);
  ASSERT_NE(viewer, 0);
  umask.reset();

  platform::TSocketWindowMessages::TOptions options;
  options.Folder = folder;
  auto windows = std::make_shared<platform::TSocketWindowMessages>(options);
  platform::HWND window = platform::kNoWindow;
  for (int i = 0; i < 1000 && window == platform::kNoWindow; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window = windows->FindWindow(std::nullopt, u"DebuggerVex");
  }
  ASSERT_NE(window, platform::kNoWindow);

  // A second viewer of that caption cannot open its window and says so.
  const platform::TProcessHandle second = processes.Start(
      {SysPathToWide(QZ_LOG_VIEWER), u"--folder", SysPathToWide(folder), u"--timeout-ms", u"1"}, 1);
  ASSERT_NE(second, 0);
  EXPECT_EQ(processes.Wait(second, 10000), 1);
  processes.Close(second);

  SetSystemAnsiCodePage(1252);
  {
    TLoggerVex logger(windows, false);  // sends the start line
    logger.WriteDebugLog(u"caf\xE9 from another process");
  }
  ResetProcessObjects();
  EXPECT_EQ(processes.Wait(viewer, 10000), 0);
  processes.Close(viewer);

  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"(^@^): VexLogger Started!",
                                             "caf\xC3\xA9 from another process"}));
  EXPECT_EQ(ModeOf(output), 0600u);
}

// A code page that this system cannot convert would turn every line into nothing: the viewer
// refuses it as it refuses any wrong command line.
TEST(LogViewerProgramTest, ACodePageThatCannotBeConvertedIsRefused) {
  test::TempDir scratch;
  struct Case {
    std::string CodePage;
    int ExitCode;
  };
  const std::vector<Case> cases = {
      {"99999", 2}, {"4242", 2}, {"4294968548", 2}, {"936", 0}, {"1201", 0}, {"0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CodePage);
    const test::TProgramRun run =
        test::RunProgram({QZ_LOG_VIEWER, "--folder", scratch.Dir() + "windows", "--timeout-ms", "1",
                          "--codepage", c.CodePage});
    EXPECT_EQ(run.ExitCode(), c.ExitCode) << run.Err;
    const std::string refusal = "QZLogViewer: code page " + c.CodePage +
                                " cannot be converted on this system\nusage: QZLogViewer ";
    EXPECT_EQ(run.Err.starts_with(refusal), c.ExitCode == 2) << run.Err;
  }
}

}  // namespace
}  // namespace qz::tools::logviewer
