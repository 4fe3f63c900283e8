#include "platform/SocketWindowMessages.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageFrames.h"
#include "testsupport/TestSupport.h"

namespace platform {
namespace {

using namespace std::string_literals;
using qz::WideString;

constexpr char16_t kClass[] = u"TFormProbe";
constexpr char16_t kCaption[] = u"Probe window";
constexpr uint32_t kTwice = WM_USER + 1;

// Appends one line to a file (the child's record of what it received and dropped).
void AppendLine(const std::string& file, const std::string& line) {
  std::ofstream(file, std::ios::app) << line << "\n";
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A window in a child process of its own: it records each message it handles and each frame it
// drops, answers copy data with their size and kTwice with twice its wParam, and ends after
// Count messages or ten seconds.
class TChildWindow {
 public:
  TChildWindow(const std::string& folder, const std::string& record, int count,
               uint32_t frameTimeoutMs = 2000, bool shared = false) {
    FPid = fork();
    if (FPid != 0) return;
    TSocketWindowMessages::TOptions options;
    options.Folder = folder;
    options.FrameTimeoutMs = frameTimeoutMs;
    options.Log = [record](const std::string& line) { AppendLine(record, "log " + line); };
    TSocketWindowMessages bus(options);
    auto proc = [record](const TWindowMessage& m) {
      AppendLine(record, std::to_string(m.Msg) + " " + std::to_string(m.WParam) + " " +
                             std::to_string(m.LParam) + " " + std::to_string(m.CopyDataId) + " " +
                             m.CopyData);
      if (m.Msg == WM_COPYDATA) return static_cast<LRESULT>(m.CopyData.size());
      return m.Msg == kTwice ? static_cast<LRESULT>(2 * m.WParam) : LRESULT{0};
    };
    auto window = shared ? bus.CreateSharedMessageWindow(kClass, kCaption, proc)
                         : bus.CreateMessageWindow(kClass, kCaption, proc);
    if (!window) _exit(3);
    int handled = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handled < count && std::chrono::steady_clock::now() < end) {
      handled += window->ProcessMessages(100);
    }
    window.reset();
    _exit(handled == count ? 0 : 4);
  }
  ~TChildWindow() {
    if (FPid > 0 && !FWaited) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  TChildWindow(const TChildWindow&) = delete;
  TChildWindow& operator=(const TChildWindow&) = delete;

  // Stops the child as Ctrl-Z does, and lets it go on again.
  bool Stop() {
    int status = 0;
    return kill(FPid, SIGSTOP) == 0 && waitpid(FPid, &status, WUNTRACED) == FPid &&
           WIFSTOPPED(status);
  }
  void Continue() { kill(FPid, SIGCONT); }

  // The child's exit code, waiting at most five seconds.
  int Wait() {
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FWaited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2;
  }

 private:
  pid_t FPid = -1;
  bool FWaited = false;
};

HWND WaitForWindow(IWindowMessages& bus, std::optional<qz::WideStringView> className) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = bus.FindWindow(className, kCaption)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return kNoWindow;
}

// The socket of the one window in Folder.
std::string SocketPath(const std::string& folder) {
  std::string path;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 17 && name[0] == 'w') path = entry.path().string();
  }
  return path;
}

// Connects to the socket and writes Bytes as they are, ending the writing side when told;
// answers what came back.
std::string SendRawTo(const std::string& path, const std::string& bytes, bool endWriting) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "no connection";
  }
  if (!bytes.empty()) static_cast<void>(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  if (endWriting) shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[64];
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  close(fd);
  return answer;
}

// The same to the socket of the one window in Folder.
std::string SendRaw(const std::string& folder, const std::string& bytes, bool endWriting) {
  return SendRawTo(SocketPath(folder), bytes, endWriting);
}

class SocketWindowMessagesTest : public ::testing::Test {
 protected:
  std::string Folder() const { return FScratch.Dir() + "windows"; }
  std::string Record() const { return FScratch.Dir() + "record.txt"; }
  TSocketWindowMessages::TOptions Options() {
    TSocketWindowMessages::TOptions options;
    options.Folder = Folder();
    options.Log = [this](const std::string& line) { Logged.push_back(line); };
    return options;
  }

  qz::test::TempDir FScratch;
  std::vector<std::string> Logged;
};

TEST_F(SocketWindowMessagesTest, MessagesReachAWindowOfAnotherProcess) {
  TSocketWindowMessages bus(Options());
  TChildWindow child(Folder(), Record(), 3);
  const HWND window = WaitForWindow(bus, std::u16string_view(kClass));
  ASSERT_NE(window, kNoWindow);

  EXPECT_EQ(window, WindowHandleOf(kClass, kCaption));
  EXPECT_LE(window, 0x7FFFFFFFu);                             // fits the integer a page hands over
  EXPECT_EQ(bus.FindWindow(std::nullopt, kCaption), window);  // any class
  EXPECT_EQ(bus.FindWindow(std::u16string_view(u"TOther"), kCaption), kNoWindow);
  EXPECT_EQ(bus.FindWindow(std::nullopt, u"Other caption"), kNoWindow);
  EXPECT_TRUE(bus.IsWindow(window));
  EXPECT_TRUE(bus.WindowHasClass(window, kClass));
  EXPECT_FALSE(bus.WindowHasClass(window, u"TOther"));
  EXPECT_FALSE(bus.IsWindow(window ^ 1));

  EXPECT_EQ(bus.SendCopyData(window, 9, 6, "line\0"s), 5);
  EXPECT_EQ(bus.SendMessage(window, kTwice, 21, -4), 42);
  EXPECT_TRUE(bus.PostMessage(window, WM_USER + 72, 7, 0));
  EXPECT_FALSE(bus.PostMessage(window, WM_COPYDATA, 0, 0));
  EXPECT_EQ(child.Wait(), 0);

  const std::vector<std::string> lines = ReadLines(Record());
  EXPECT_EQ(lines, (std::vector<std::string>{"74 9 0 6 line\0"s, "1025 21 -4 0 ", "1096 7 0 0 "}));
  // The window went with its process, socket and all.
  EXPECT_FALSE(bus.IsWindow(window));
  EXPECT_EQ(bus.FindWindow(std::nullopt, kCaption), kNoWindow);
  EXPECT_EQ(bus.SendMessage(window, kTwice, 1, 0), 0);
  EXPECT_FALSE(bus.PostMessage(window, WM_USER, 0, 0));
}

TEST_F(SocketWindowMessagesTest, SharedWindowsOfOneClassAndCaptionLiveInSeveralProcesses) {
  TSocketWindowMessages bus(Options());
  TChildWindow child(Folder(), Record(), 1, 2000, true);
  const HWND first = WaitForWindow(bus, std::u16string_view(kClass));
  ASSERT_NE(first, kNoWindow);
  EXPECT_NE(first, WindowHandleOf(kClass, kCaption));
  // A shared window of this process gets a handle of its own and is the newest.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto second = bus.CreateSharedMessageWindow(kClass, kCaption,
                                              [](const TWindowMessage& m) { return LRESULT{7}; });
  ASSERT_TRUE(second);
  EXPECT_NE(second->Handle(), first);
  EXPECT_EQ(bus.FindWindow(std::u16string_view(kClass), kCaption), second->Handle());
  EXPECT_EQ(bus.FindWindow(std::nullopt, kCaption), second->Handle());
  EXPECT_TRUE(bus.IsWindow(first));
  EXPECT_TRUE(bus.WindowHasClass(first, kClass));
  EXPECT_EQ(bus.SendMessage(second->Handle(), kTwice, 1, 0), 7);
  EXPECT_EQ(bus.SendMessage(first, kTwice, 21, 0), 42);
  EXPECT_EQ(child.Wait(), 0);
  // The older window went with its process; the newer one answers alone.
  EXPECT_FALSE(bus.IsWindow(first));
  EXPECT_EQ(bus.FindWindow(std::u16string_view(kClass), kCaption), second->Handle());
  second.reset();
  EXPECT_EQ(bus.FindWindow(std::u16string_view(kClass), kCaption), kNoWindow);
}

TEST_F(SocketWindowMessagesTest, ASendWithALimitTellsAStoppedWindowFromAMissingOne) {
  TSocketWindowMessages bus(Options());
  TChildWindow child(Folder(), Record(), 2);
  const HWND window = WaitForWindow(bus, std::nullopt);
  ASSERT_NE(window, kNoWindow);

  ASSERT_TRUE(child.Stop());
  // A stopped program's window is still there, but no answer comes within the limit.
  EXPECT_EQ(bus.FindWindow(std::nullopt, kCaption), window);
  const TTimedSend stalled = bus.SendCopyDataTimeout(window, 0, 6, "stalled", 100);
  EXPECT_EQ(stalled.Outcome, TSendOutcome::soNoAnswer);
  EXPECT_EQ(stalled.Result, 0);

  child.Continue();
  const TTimedSend answered = bus.SendCopyDataTimeout(window, 0, 6, "answered", 5000);
  EXPECT_EQ(answered.Outcome, TSendOutcome::soAnswered);
  EXPECT_EQ(answered.Result, 8);
  EXPECT_EQ(child.Wait(), 0);
  // The message nobody waited for any more was handled when the program went on.
  EXPECT_EQ(ReadLines(Record()),
            (std::vector<std::string>{"74 0 0 6 stalled", "74 0 0 6 answered"}));

  // A window that is gone is told at once, and so is a window that never was.
  EXPECT_EQ(bus.SendCopyDataTimeout(window, 0, 6, "gone", 5000).Outcome, TSendOutcome::soNotSent);
  EXPECT_EQ(bus.SendCopyDataTimeout(kNoWindow, 0, 6, "none", 5000).Outcome,
            TSendOutcome::soNotSent);
}

TEST_F(SocketWindowMessagesTest, BadFramesAreDroppedAndLoggedAndTheWindowGoesOn) {
  TSocketWindowMessages bus(Options());
  TChildWindow child(Folder(), Record(), 1, 300);
  const HWND window = WaitForWindow(bus, std::nullopt);
  ASSERT_NE(window, kNoWindow);

  TMessageFrame good;
  good.Message = TWindowMessage{kTwice, 5, 0, 0, {}};
  const std::string frame = EncodeMessageFrame(good);
  std::string tooLong = EncodeMessageFrame(
      TMessageFrame{TFrameKind::fkSend, TWindowMessage{WM_COPYDATA, 0, 0, 1, "x"}});
  tooLong.replace(12, 4, "\x01\x00\x10\x00"s);
  struct Case {
    const char* Name;
    std::string Bytes;
    bool EndWriting;
    const char* Reason;
  };
  const std::vector<Case> cases = {
      {"garbage", std::string(64, 'G'), true, "malformed"},
      {"too long", tooLong, true, "longer than 1048576 bytes"},
      {"trailing bytes", frame + "x", true, "more bytes follow"},
      {"cut short", frame.substr(0, 20), true, "ends after 20 bytes"},
      {"never ended", frame, false, "did not end in time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // No answer: the connection is closed on the sender.
    EXPECT_EQ(SendRaw(Folder(), c.Bytes, c.EndWriting), "");
  }
  // A lookup's empty connection is no message and no fault.
  EXPECT_EQ(SendRaw(Folder(), "", true), "");
  EXPECT_EQ(bus.SendMessage(window, kTwice, 5, 0), 10);
  EXPECT_EQ(child.Wait(), 0);

  const std::vector<std::string> lines = ReadLines(Record());
  ASSERT_EQ(lines.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(lines[i].rfind("log window \"Probe window\": dropped a message from process ", 0), 0u)
        << lines[i];
    EXPECT_NE(lines[i].find(cases[i].Reason), std::string::npos) << lines[i];
  }
  EXPECT_EQ(lines.back(), "1025 5 0 0 ");
}

// Only root can run a sender as another user: the child drops to "nobody" (65534) and sends to a
// window of this process. The folder and the socket are opened to everyone for this, so the
// file system lets the child connect and the window's check of the connecting user is what
// refuses it. A child that stays root sends the same frame the same way and is answered.
TEST_F(SocketWindowMessagesTest, AMessageFromAnotherUserIsRefusedAndTheSenderGetsNoAnswer) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to send from a process of another user (setuid 65534)";
  }
  constexpr uid_t kNobody = 65534;
  TSocketWindowMessages bus(Options());
  std::vector<TWindowMessage> received;
  auto window = bus.CreateMessageWindow(kClass, kCaption, [&](const TWindowMessage& m) {
    received.push_back(m);
    return m.Msg == kTwice ? static_cast<LRESULT>(2 * m.WParam) : LRESULT{0};
  });
  ASSERT_TRUE(window);
  const std::string socketPath = SocketPath(Folder());
  ASSERT_FALSE(socketPath.empty());
  ASSERT_EQ(chmod(FScratch.Dir().c_str(), 0711), 0);
  ASSERT_EQ(chmod(Folder().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);

  TMessageFrame frame;
  frame.Message = TWindowMessage{kTwice, 21, 0, 0, {}};
  const std::string bytes = EncodeMessageFrame(frame);
  const HWND handle = window->Handle();
  // What the child saw, as its exit code: 0 as expected; 1 its user was not changed; 2 it
  // could not connect (the file system refused, not the window); 3 it was answered (or, as
  // root, not); 4 its own bus reached the window; 5 something threw.
  const std::string folder = Folder();
  const auto runSender = [&](bool asNobody) -> int {
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                         setuid(kNobody) != 0 || geteuid() != kNobody)) {
          _exit(1);
        }
        const std::string answer = SendRawTo(socketPath, bytes, true);
        if (answer == "no connection") _exit(2);
        if (!asNobody) _exit(answer.size() == sizeof(LRESULT) ? 0 : 3);
        if (!answer.empty()) _exit(3);
        // The bus itself, as that user, does not take a window folder of another user.
        TSocketWindowMessages::TOptions options;
        options.Folder = folder;
        options.Log = [](const std::string&) {};
        TSocketWindowMessages other(options);
        if (!other.Folder().empty() || other.IsWindow(handle) ||
            other.SendMessage(handle, kTwice, 22, 0) != 0 ||
            other.SendCopyDataTimeout(handle, 0, 6, "x", 500).Outcome != TSendOutcome::soNotSent) {
          _exit(4);
        }
      } catch (...) {
        _exit(5);
      }
      _exit(0);
    }
    if (pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      window->ProcessMessages(50);
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -3;
  };

  EXPECT_EQ(runSender(true), 0);
  EXPECT_TRUE(received.empty());
  ASSERT_EQ(Logged.size(), 1u);
  EXPECT_EQ(Logged[0].rfind("window \"Probe window\": dropped a message from process ", 0), 0u)
      << Logged[0];
  EXPECT_NE(Logged[0].find(": it runs for user 65534"), std::string::npos) << Logged[0];

  EXPECT_EQ(runSender(false), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].WParam, 21u);
  EXPECT_EQ(Logged.size(), 1u);
}

TEST_F(SocketWindowMessagesTest, WindowsOfThisProcessAnswerWithoutPumping) {
  TSocketWindowMessages owner(Options());
  std::vector<TWindowMessage> received;
  auto window = owner.CreateMessageWindow(kClass, kCaption, [&](const TWindowMessage& m) {
    received.push_back(m);
    return LRESULT{77};
  });
  ASSERT_TRUE(window);
  // A second window of the same class and caption is refused while the first lives.
  EXPECT_EQ(owner.CreateMessageWindow(kClass, kCaption, nullptr), nullptr);

  TSocketWindowMessages other(Options());
  const HWND found = other.FindWindow(std::nullopt, kCaption);
  EXPECT_EQ(found, window->Handle());
  EXPECT_EQ(other.SendCopyData(found, 0, 6, "abc"), 77);
  EXPECT_TRUE(other.PostMessage(found, WM_USER + 72, 1, 2));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].CopyData, "abc");
  EXPECT_EQ(received[1].LParam, 2);

  window.reset();
  EXPECT_EQ(other.FindWindow(std::nullopt, kCaption), kNoWindow);
  EXPECT_NE(owner.CreateMessageWindow(kClass, kCaption, nullptr), nullptr);
}

TEST_F(SocketWindowMessagesTest, TheFolderAndItsSocketsArePrivate) {
  std::filesystem::create_directories(Folder());
  chmod(Folder().c_str(), 0755);
  TSocketWindowMessages bus(Options());
  ASSERT_EQ(bus.Folder(), Folder());
  struct stat st {};
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto window = bus.CreateMessageWindow(kClass, kCaption, nullptr);
  ASSERT_TRUE(window);
  const std::string socketPath = SocketPath(Folder());
  ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A folder that is a link, or too long for a socket name, is not used.
  std::filesystem::create_directory_symlink(Folder(), FScratch.Dir() + "link");
  TSocketWindowMessages linked([&] {
    auto o = Options();
    o.Folder = FScratch.Dir() + "link";
    return o;
  }());
  EXPECT_EQ(linked.Folder(), "");
  EXPECT_EQ(linked.CreateMessageWindow(u"A", u"B", nullptr), nullptr);
  TSocketWindowMessages deep([&] {
    auto o = Options();
    o.Folder = FScratch.Dir() + std::string(100, 'd');
    return o;
  }());
  EXPECT_EQ(deep.Folder(), "");
  EXPECT_EQ(deep.FindWindow(std::nullopt, kCaption), kNoWindow);
  EXPECT_EQ(Logged.size(), 2u);
}

// A socket path holds at most 107 bytes: a plain window's name takes 17 after the folder's "/",
// a shared window's 26. Whatever window cannot be made for the folder's length is said in the
// log when it is asked for.
TEST_F(SocketWindowMessagesTest, AFolderTooLongForAWindowsSocketNameSaysSo) {
  struct TCase {
    size_t FolderBytes;
    bool Plain, Shared;
    const char* Logged;  // what the one line logged holds; nullptr: nothing logged
  };
  const TCase cases[] = {
      {80, true, true, nullptr},
      {81, true, false, "no window of class TFormProbe: the window folder "},
      {89, true, false, "no window of class TFormProbe: the window folder "},
      {90, false, false, "is too long for socket names"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FolderBytes);
    ASSERT_LT(FScratch.Dir().size(), c.FolderBytes);
    auto options = Options();
    options.Folder = FScratch.Dir() + std::string(c.FolderBytes - FScratch.Dir().size(), 'd');
    Logged.clear();
    TSocketWindowMessages bus(options);
    auto plain = bus.CreateMessageWindow(kClass, kCaption, nullptr);
    EXPECT_EQ(plain != nullptr, c.Plain);
    plain.reset();
    auto shared = bus.CreateSharedMessageWindow(kClass, kCaption, nullptr);
    EXPECT_EQ(shared != nullptr, c.Shared);
    if (!c.Logged) {
      EXPECT_TRUE(Logged.empty());
      continue;
    }
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_NE(Logged[0].find(c.Logged), std::string::npos) << Logged[0];
    EXPECT_NE(Logged[0].find(options.Folder), std::string::npos) << Logged[0];
  }
}

TEST_F(SocketWindowMessagesTest, ASocketLeftByAnEndedWindowIsNoWindowAndIsReplaced) {
  TSocketWindowMessages bus(Options());
  // A socket with nobody listening, as a window whose process was killed leaves it.
  {
    auto window = bus.CreateMessageWindow(kClass, kCaption, nullptr);
    ASSERT_TRUE(window);
    const std::string kept = SocketPath(Folder());
    std::filesystem::rename(kept, FScratch.Dir() + "kept");
    window.reset();
    std::filesystem::rename(FScratch.Dir() + "kept", kept);
  }
  EXPECT_EQ(bus.FindWindow(std::nullopt, kCaption), kNoWindow);
  EXPECT_EQ(bus.SendMessage(WindowHandleOf(kClass, kCaption), kTwice, 1, 0), 0);
  auto again =
      bus.CreateMessageWindow(kClass, kCaption, [](const TWindowMessage&) { return LRESULT{5}; });
  ASSERT_TRUE(again);
  EXPECT_EQ(bus.SendMessage(again->Handle(), kTwice, 1, 0), 5);
}

}  // namespace
}  // namespace platform
