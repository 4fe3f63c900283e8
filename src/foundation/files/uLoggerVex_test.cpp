#include "foundation/files/uLoggerVex.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/SocketWindowMessages.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

using namespace std::string_literals;
using platform::LRESULT;
using platform::TMemoryWindowMessages;
using platform::TWindowMessage;

const std::string kTag = "ReceiveLog|@OnHandleStrData";

TEST(LoggerVexTest, PayloadBytes) {
  struct Case {
    const char* Name;
    WideString Text;
    int32_t CodePage;
    std::string Payload;
  };
  const std::vector<Case> cases = {
      {"plain", u"Exec failed: no such table", 1252, kTag + "\nExec failed: no such table\0"s},
      {"empty text", u"", 1252, kTag + "\n\0"s},
      {"code page 1252", u"caf\xE9", 1252, kTag + "\ncaf\xE9\0"s},
      {"lacking the character", u"\x4F60!", 1252, kTag + "\n?!\0"s},
      {"code page 936", u"\x4F60\x597D", 936, kTag + "\n\xC4\xE3\xBA\xC3\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BuildLogPayload(u"ReceiveLog|@OnHandleStrData", c.Text, c.CodePage), c.Payload);
  }
  // cbData counts the NUL: for an empty text the tag's length plus two.
  EXPECT_EQ(BuildLogPayload(u"ReceiveLog|@OnHandleStrData", u"", 1252).size(), kTag.size() + 2);
}

class LoggerVexWindowsTest : public ::testing::Test {
 protected:
  LoggerVexWindowsTest() { SetSystemAnsiCodePage(1252); }
  ~LoggerVexWindowsTest() override { ResetProcessObjects(); }

  // A viewer window that records the payloads and answers Answer.
  platform::HWND AddViewer(LRESULT answer = 1, const WideString& className = u"TFormVex") {
    return Windows->AddWindow(className, u"DebuggerVex", [this, answer](const TWindowMessage& m) {
      Received.push_back(m);
      return answer;
    });
  }
  std::vector<std::string> ReceivedTexts() const {
    std::vector<std::string> texts;
    for (const TWindowMessage& m : Received) {
      texts.push_back(m.CopyData.substr(kTag.size() + 1, m.CopyData.size() - kTag.size() - 2));
    }
    return texts;
  }

  std::shared_ptr<TMemoryWindowMessages> Windows = std::make_shared<TMemoryWindowMessages>();
  std::vector<TWindowMessage> Received;
};

TEST_F(LoggerVexWindowsTest, AViewerReceivesTheStartLineAndEachTextAsCopyDataOfKindSix) {
  AddViewer(1, u"AnyClassAtAll");
  TLoggerVex logger(Windows, false);
  logger.WriteDebugLog(u"first");
  logger.WriteDebugLog(u"");
  EXPECT_EQ(ReceivedTexts(), (std::vector<std::string>{"(^@^): VexLogger Started!", "first", ""}));
  for (const TWindowMessage& m : Received) {
    EXPECT_EQ(m.Msg, platform::WM_COPYDATA);
    EXPECT_EQ(m.WParam, 0u);
    EXPECT_EQ(m.CopyDataId, 6u);
    EXPECT_EQ(m.CopyData.back(), '\0');
  }
  EXPECT_EQ(Received[2].CopyData, kTag + "\n\0"s);
  EXPECT_EQ(Windows->Lookups, 1);  // looked up once, then cached
}

TEST_F(LoggerVexWindowsTest, WithoutAViewerAtTheFirstMessageLaterOnesAreDropped) {
  TLoggerVex logger(Windows, false);
  AddViewer();
  logger.WriteDebugLog(u"too late");
  EXPECT_FALSE(logger.SendLogText(6, "x", u"DebuggerVex"));
  EXPECT_TRUE(Received.empty());
  EXPECT_EQ(Windows->Lookups, 1);
  // Another caption is looked up on its own.
  Windows->AddWindow(u"T", u"Other", [](const TWindowMessage&) { return LRESULT{1}; });
  EXPECT_TRUE(logger.SendLogText(6, "x", u"Other"));
}

TEST_F(LoggerVexWindowsTest, AViewerThatAnswersZeroGetsTheMessageTwice) {
  AddViewer(0);
  TLoggerVex logger(Windows, false);
  Received.clear();
  Windows->Lookups = 0;
  EXPECT_FALSE(logger.SendLogText(6, "payload", u"DebuggerVex"));
  ASSERT_EQ(Received.size(), 2u);
  EXPECT_EQ(Received[0].CopyData, "payload");
  EXPECT_EQ(Received[1].CopyData, "payload");
  EXPECT_EQ(Windows->Lookups, 1);  // the second lookup

  // A viewer that replaced the silent one takes the second send.
  const platform::HWND silent = Windows->FindWindow(std::nullopt, u"DebuggerVex");
  Windows->RemoveWindow(silent);
  AddViewer(1);
  Received.clear();
  EXPECT_TRUE(logger.SendLogText(6, "again", u"DebuggerVex"));
  EXPECT_EQ(Received.size(), 1u);
  EXPECT_TRUE(logger.SendLogText(6, "cached", u"DebuggerVex"));
  EXPECT_EQ(Received.size(), 2u);
}

// A viewer stopped with Ctrl-Z is still found but takes no message; each send to it waits its
// whole time. The twin adds that time up instead of waiting it.
TEST_F(LoggerVexWindowsTest, AStoppedViewerCostsOneTimeOutNotOnePerLine) {
  const platform::HWND viewer = AddViewer();
  TLoggerVex logger(Windows, false);
  ASSERT_EQ(Received.size(), 1u);
  Windows->Unresponsive.insert(viewer);
  Windows->Deliveries.clear();
  for (int i = 0; i < 1000; ++i) logger.WriteDebugLog(u"line " + IntToStr(i));
  // One send found the viewer unresponsive; the other lines were dropped without a send.
  EXPECT_EQ(Windows->Deliveries.size(), 1u);
  EXPECT_LE(Windows->WaitedMs, 1000u) << "the thousand lines waited this long for the viewer";
  EXPECT_EQ(Received.size(), 1u);
}

TEST_F(LoggerVexWindowsTest, AnUnresponsiveViewerIsLeftAloneForTheQuietTimeThenTriedAgain) {
  auto clock = std::make_shared<platform::TManualClock>();
  Windows->OnWait = [clock](uint32_t ms) { clock->Advance(ms); };
  const platform::HWND viewer = AddViewer();
  TLoggerVex logger(Windows, false, {.SendTimeoutMs = 200, .QuietMs = 10000, .Clock = clock});
  Windows->Unresponsive.insert(viewer);
  Windows->Deliveries.clear();

  logger.WriteDebugLog(u"lost in the time-out");  // waits 200 ms: quiet until 10200
  clock->Advance(9999);
  logger.WriteDebugLog(u"dropped while quiet");
  EXPECT_EQ(Windows->Deliveries.size(), 1u);
  EXPECT_EQ(Windows->WaitedMs, 200u);
  EXPECT_EQ(logger.Dropped(), 2u);

  clock->Advance(1);  // the quiet time is over: one more try, and it is still stopped
  logger.WriteDebugLog(u"lost again");
  EXPECT_EQ(Windows->Deliveries.size(), 2u);
  EXPECT_EQ(Windows->WaitedMs, 400u);
  EXPECT_EQ(logger.Dropped(), 3u);
  EXPECT_EQ(Windows->Deliveries[1].Window, viewer);  // not looked up and sent a second time

  Windows->Unresponsive.erase(viewer);  // brought back to the foreground
  logger.WriteDebugLog(u"still quiet");
  clock->Advance(10000);
  logger.WriteDebugLog(u"back");
  EXPECT_EQ(ReceivedTexts(), (std::vector<std::string>{"(^@^): VexLogger Started!", "back"}));
  EXPECT_EQ(logger.Dropped(), 4u);
  EXPECT_EQ(Windows->WaitedMs, 400u);
}

// A viewer program stopped as Ctrl-Z stops it, over the real window sockets: one send finds it
// unresponsive, and every later line is dropped without a send.
TEST(LoggerVexSocketTest, AStoppedViewerProgramIsLeftAlone) {
  test::TempDir scratch;
  platform::TSocketWindowMessages::TOptions options;
  options.Folder = scratch.Dir() + "windows";
  options.Log = [](const std::string&) {};
  const pid_t child = fork();
  if (child == 0) {
    platform::TSocketWindowMessages bus(options);
    auto window = bus.CreateMessageWindow(u"TFormVex", u"DebuggerVex",
                                          [](const TWindowMessage&) { return LRESULT{1}; });
    if (!window) _exit(3);
    for (int i = 0; i < 100; ++i) window->ProcessMessages(100);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  auto reap = OnScopeExit([child] {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  });
  auto windows = std::make_shared<platform::TSocketWindowMessages>(options);
  platform::HWND window = platform::kNoWindow;
  for (int i = 0; i < 500 && window == platform::kNoWindow; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window = windows->FindWindow(std::nullopt, u"DebuggerVex");
  }
  ASSERT_NE(window, platform::kNoWindow);
  int status = 0;
  ASSERT_EQ(kill(child, SIGSTOP), 0);
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));

  TLoggerVex logger(windows, false, {.SendTimeoutMs = 100});  // its start line goes unanswered
  EXPECT_EQ(logger.Dropped(), 1u);
  for (int i = 0; i < 50; ++i) logger.WriteDebugLog(u"line " + IntToStr(i));
  EXPECT_EQ(logger.Dropped(), 51u);
}

TEST_F(LoggerVexWindowsTest, TheInertLoggerOfTheX86AddinAndTheMigrationToolSendsNothing) {
  struct Case {
    TBuildProfile Profile;
    bool Inert;
  };
  const std::vector<Case> cases = {
      {TBuildProfile::bpWordAddinX64, false}, {TBuildProfile::bpWordAddinX86, true},
      {TBuildProfile::bpWebHost, false},      {TBuildProfile::bpExportTool, false},
      {TBuildProfile::bpReportSender, false}, {TBuildProfile::bpMigrateTool, true},
  };
  AddViewer();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Profile));
    EXPECT_EQ(IsInertLoggerProfile(c.Profile), c.Inert);
  }
  TLoggerVex logger(Windows, true);
  logger.WriteDebugLog(u"never");
  EXPECT_FALSE(logger.SendLogText(6, "never", u"DebuggerVex"));
  EXPECT_TRUE(Windows->Deliveries.empty());
  EXPECT_EQ(Windows->Lookups, 0);
}

TEST_F(LoggerVexWindowsTest, TheProcessLoggerIsTheOneInstalled) {
  AddViewer();
  {
    TScopedProcessObject<TLoggerVex> lent(ProcessLoggerVex,
                                          std::make_unique<TLoggerVex>(Windows, false));
    WriteDebugLog(u"through the process logger");
    EXPECT_TRUE(SendLogText(6, "raw", u"DebuggerVex"));
  }
  ASSERT_EQ(Received.size(), 3u);
  EXPECT_EQ(Received[1].CopyData, kTag + "\nthrough the process logger\0"s);
  EXPECT_EQ(Received[2].CopyData, "raw");
}

}  // namespace
}  // namespace qz
