/*
 * Drives TQZOpen through its exit code and traces: messages delivered, programs started, pauses
 * taken, registry keys and error text. Most tests use TOpenWorld, whose members are the services
 * that Context passes to the program. A test first sets the world up with a window, processes or a
 * failing write, then calls Run and compares what the services recorded. Pauses land in a manual
 * clock, so waits of over twenty seconds are checked as sums. The last two tests do without that
 * world: one checks the text of the desktop entry, the other starts the real program against a
 * window of this process.
 */
#include "tools/open/QZOpen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "platform/Clock.h"
#include "platform/SocketWindowMessages.h"
#include "testsupport/TestSupport.h"
#include "tools/open/DesktopFileTypes.h"

namespace qz::tools::open {
namespace {

using namespace std::string_literals;
using platform::LRESULT;
using platform::TWindowMessage;

// QZOpen's world: a window table, programs, processes, a clock, a registry and the user's
// folders, all in memory but the folders.
class TOpenWorld {
 public:
  // Both folders lie in the scratch directory, so registration writes its desktop files there.
  // User 1000 and process 50 are the identity against which the process lists of the tests are to
  // be read.
  TOpenWorld() {
    Folders.Folders[platform::TKnownFolder::kfDataHome] = Scratch.Dir() + "share";
    Folders.Folders[platform::TKnownFolder::kfPrograms] = Scratch.Dir() + "share/applications";
    Control.User = 1000;
    Control.Self = 50;
  }
  // Context refers to members of this very object and the window handlers capture this, so a copy
  // would still act on the old world.
  TOpenWorld(const TOpenWorld&) = delete;
  TOpenWorld& operator=(const TOpenWorld&) = delete;

  // The main window; it answers ready from the ReadyAfter-th question on (-1: never).
  void AddMainWindow(int readyAfter = 0) {
    // The handler runs inside Run and uses this, so the world has to outlive the window table's
    // use of it; as a member, the table does not outlast the world.
    Windows.AddWindow(kMainWindowClass, kMainWindowCaption,
                      [this, readyAfter](const TWindowMessage& m) {
                        if (m.Msg == WM_QZREADY && m.WParam == kReadyQuestion) {
                          // The count is compared before it is raised: with readyAfter 4 the
                          // questions numbered 0 to 3 are answered 0 and the fifth is answered 1.
                          // With -1 the first test fails at once, so Questions stays 0.
                          return LRESULT{readyAfter >= 0 && Questions++ >= readyAfter ? 1 : 0};
                        }
                        // Copy-data messages are kept whole, so that tests can check the id,
                        // wParam and bytes. They get the answer 1, as does anything else that is
                        // not the ready question.
                        if (m.Msg == platform::WM_COPYDATA) Opened.push_back(m);
                        return LRESULT{1};
                      });
  }
  // The window appears once the program was started and Looks further lookups were made.
  void AppearAfterStart(int looks, int readyAfter = 0) {
    // Replaces the lookup hook, so a world has one such plan at a time.
    Windows.OnFind = [this, looks, readyAfter](int) {
      // The 1 stands for the lookup that found no window before the start. The hook sees the
      // number of lookups already finished: with looks 0 the window is there for the first lookup
      // after the start, with looks 3 for the fourth. The equality also keeps the window from
      // being added twice.
      if (!Processes.Starts.empty() && Windows.Lookups == 1 + looks) AddMainWindow(readyAfter);
    };
  }
  // Each call builds a new TQZOpen, so a main window found in one run is not remembered in the
  // next, while the world keeps its records across runs.
  int Run(std::vector<WideString> args) {
    TQZOpen program(Context);
    return program.Run(args);
  }
  // A key's default value under HKEY_LOCAL_MACHINE.
  std::optional<WideString> Read(const WideString& key) {
    // The empty name selects the key's default value. A missing value becomes nullopt, which a
    // comparison with any text reports as a difference.
    const auto value = Registry.ReadValue(qz::hosts::HKEY_LOCAL_MACHINE, key, u"");
    return value ? std::optional<WideString>(value->Text) : std::nullopt;
  }
  // The start value 0u makes the sum unsigned, like the pauses. A run with pauses 1000, 300, 300
  // gives 1600.
  unsigned Waited() const { return std::accumulate(Clock.Pauses.begin(), Clock.Pauses.end(), 0u); }

  test::TempDir Scratch;
  platform::TMemoryWindowMessages Windows;
  platform::TMemoryProcesses Processes;
  platform::TMemoryProcessControl Control;
  platform::TManualClock Clock;
  qz::hosts::TMemoryRegistry Registry;
  platform::TFixedKnownFolders Folders;
  std::ostringstream Err;
  TQZOpenContext Context{
      Windows, Processes, Control, Clock, Registry, Folders, "/opt/bibrix/QZOpen", 1252, Err};
  int Questions = 0;
  std::vector<TWindowMessage> Opened;
};

// The test framework's base class has a Run of its own; the using declaration makes a plain Run in
// the tests mean the one of TOpenWorld.
class QZOpenTest : public ::testing::Test, public TOpenWorld {
 protected:
  using TOpenWorld::Run;
};

// Checks the full outcome of a registration: the registry, the two desktop files and the two
// updater programs.
TEST_F(QZOpenTest, RegistrationKeysAndValues) {
  // The upper-case spelling shows that the option is recognised without regard to letter case.
  EXPECT_EQ(Run({u"--REGISTER"}), 0) << Err.str();
  struct Expected {
    const char16_t* Key;
    const char16_t* Value;
  };
  // The keys are named here without the leading backslash that the registry writers put in front;
  // the registry finds them either way.
  const std::vector<Expected> expected = {
      {u"SOFTWARE\\Classes\\Bibrix.QZMD", u"QZ\u8111\u56FE\u6587\u6863"},
      {u"SOFTWARE\\Classes\\Bibrix.QZMD\\Shell\\Open", u"&Open"},
      {u"SOFTWARE\\Classes\\Bibrix.QZMD\\Shell\\Open\\Command", u"\"/opt/bibrix/QZOpen\" \"%1\""},
      {u"SOFTWARE\\Classes\\Bibrix.QZMD\\DefaultIcon", u"/opt/bibrix/QZOpen,1"},
      {u"SOFTWARE\\Classes\\Bibrix.CMM", u"QZ\u9644\u4EF6\u6CE8\u89E3"},
      {u"SOFTWARE\\Classes\\Bibrix.CMM\\Shell\\Open", u"&Open"},
      {u"SOFTWARE\\Classes\\Bibrix.CMM\\Shell\\Open\\Command", u"\"/opt/bibrix/QZOpen\" \"%1\""},
      {u"SOFTWARE\\Classes\\Bibrix.CMM\\DefaultIcon", u"/opt/bibrix/QZOpen,2"},
      {u"SOFTWARE\\Classes\\.qzmd", u"Bibrix.QZMD"},
      {u"SOFTWARE\\Classes\\.cmm", u"Bibrix.CMM"},
  };
  // Counts keys that hold a value, not values. Keys that exist merely as parents, such as Shell,
  // are left out, so a total of ten shows that no value went to an unexpected key.
  size_t valued = 0;
  for (const auto& key : Registry.Store.Keys()) {
    valued += Registry.ValueNames(key.Root, key.Path).empty() ? 0 : 1;
  }
  EXPECT_EQ(valued, expected.size());
  for (const auto& e : expected) {
    SCOPED_TRACE(WideToAscii(e.Key));
    EXPECT_EQ(Read(e.Key), WideString(e.Value));
  }
  // The file manager's side, and its caches brought up to date.
  const std::string entry =
      test::ReadFileBytes(Scratch.Path() / "share/applications" / kDesktopEntryName);
  EXPECT_NE(entry.find("Exec=\"/opt/bibrix/QZOpen\" %F\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-bibrix-qzmd;application/x-bibrix-cmm;\n"),
            std::string::npos);
  const std::string package =
      test::ReadFileBytes(Scratch.Path() / "share/mime/packages" / kMimePackageName);
  EXPECT_NE(package.find("<glob pattern=\"*.qzmd\"/>"), std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.cmm\"/>"), std::string::npos);
  // The file types must be in place before the updaters are looked at by index, hence the
  // assertion that stops the test. The order is fixed too: first the MIME database, then the
  // desktop database.
  ASSERT_EQ(Processes.Starts.size(), 2u);
  EXPECT_EQ(Processes.Starts[0].Argv,
            (std::vector<WideString>{u"update-mime-database",
                                     SysPathToWide(Scratch.Dir() + "share/mime")}));
  EXPECT_EQ(Processes.Starts[1].Argv,
            (std::vector<WideString>{u"update-desktop-database",
                                     SysPathToWide(Scratch.Dir() + "share/applications")}));
  // Registration alone sends no window message.
  EXPECT_TRUE(Windows.Deliveries.empty());
}

TEST_F(QZOpenTest, RegistrationFailuresAreSaidAndGiveExitCodeOne) {
  // A ProgID key that cannot be created takes its values along; the rest is written.
  Registry.FailingWrites = 1;  // the first change: the key of Bibrix.QZMD
  // One failed part is enough for exit code 1, though the remaining parts are still written, as
  // the next checks show.
  EXPECT_EQ(Run({u"--register"}), 1);
  EXPECT_FALSE(Registry.KeyExists(qz::hosts::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Bibrix.QZMD"));
  EXPECT_EQ(Read(u"SOFTWARE\\Classes\\Bibrix.CMM"), u"QZ\u9644\u4EF6\u6CE8\u89E3");
  // The extension is written even though its ProgID key failed, because the two steps do not
  // depend on each other.
  EXPECT_EQ(Read(u"SOFTWARE\\Classes\\.qzmd"), u"Bibrix.QZMD");
  EXPECT_NE(Err.str().find("could not be written to the registry"), std::string::npos);

  // Updaters that are missing only warn.
  Err.str("");
  // The first updater does not start at all, the second starts and ends with code 3. The single
  // failing write was used up by the first run, so the registry part succeeds now.
  Processes.Scripts = {{false, 0, 0}, {true, 3, 0}};
  // Exit code 0 although both updaters failed: the entries themselves were written, and the
  // updaters merely refresh caches.
  EXPECT_EQ(Run({u"--register"}), 0);
  EXPECT_EQ(Err.str(),
            "QZOpen: update-mime-database could not be started\n"
            "QZOpen: update-desktop-database failed with exit code 3\n");
}

// The plain case: the window exists and is ready at the first question, so there is neither a
// start nor a pause.
TEST_F(QZOpenTest, PathsGoToARunningMainWindow) {
  AddMainWindow();
  EXPECT_EQ(Run({u"/home/u/Maps/Plan A.QZMD", u"/home/u/caf\xE9.cmm"}), 0) << Err.str();
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0].CopyDataId, 2u);
  EXPECT_EQ(Opened[0].WParam, 0u);
  // The s suffix keeps the NUL inside the literal as part of the string; a plain literal would be
  // compared up to the NUL. The path has 24 characters, so 25 bytes are expected.
  EXPECT_EQ(Opened[0].CopyData, "/home/u/Maps/Plan A.QZMD\0"s);  // the case kept; cbData = n + 1
  EXPECT_EQ(Opened[1].CopyData, "/home/u/caf\xE9.cmm\0"s);       // in the ANSI code page
  EXPECT_EQ(Windows.Lookups, 1);                                 // found once for both
  EXPECT_TRUE(Processes.Starts.empty());
  EXPECT_TRUE(Clock.Pauses.empty());
}

// Process 60 matches in both name and user. Process 61 differs in the user, 62 in the name, and 50
// is the program itself, so 60 alone may be ended.
TEST_F(QZOpenTest, AMissingWindowStartsTheMainApplicationAfterEndingOnlyThisUsersCopies) {
  Control.Processes = {
      {50, 1000, "QZOpen", "QZOpen", 1},
      {60, 1000, "Bibrix.exe", "Bibrix.exe", 2},  // hangs without its window
      {61, 1001, "Bibrix.exe", "Bibrix.exe", 3},  // another user's
      {62, 1000, "bash", "bash", 4},
  };
  AppearAfterStart(3);
  EXPECT_EQ(Run({u"/a.qzmd", u"/b.qzmd"}), 0) << Err.str();
  EXPECT_EQ(Control.Terminated, (std::vector<int>{60}));
  ASSERT_EQ(Processes.Starts.size(), 1u);  // once for both paths
  // The program is looked for in the folder of ProgramFile. No document is on its command line,
  // since the paths follow as messages.
  EXPECT_EQ(Processes.Starts[0].Argv, (std::vector<WideString>{u"/opt/bibrix/Bibrix.exe"}));
  EXPECT_EQ(Processes.Starts[0].ShowCommand, platform::SW_SHOWNORMAL);
  // The handle of the started program is given back, although that program keeps running.
  EXPECT_EQ(Processes.Closed.size(), 1u);
  // 1000 ms, then a failed look with 300 ms after it until the fourth look finds the window.
  EXPECT_EQ(Clock.Pauses, (std::vector<unsigned>{1000, 300, 300, 300}));
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1].CopyData, "/b.qzmd\0"s);
}

// Pins the limits of both waits at their edges: one look or question earlier, later or never.
TEST_F(QZOpenTest, TheWaitsOfTheMainWindowAndItsReadiness) {
  struct Case {
    const char* Name;
    int AppearAfterLooks;  // -1: never
    int ReadyAfter;        // -1: never
    int ExitCode;
    unsigned Waited;
    size_t Opened;
  };
  // The two waits add up from different steps: 300 ms after a failed look, 200 ms after a question
  // not answered with 1. Appearing at the last look costs 1000 + 71 * 300 = 22300 ms, never
  // appearing 22600 ms. A window that never gets ready still receives the path after 1000 + 96 *
  // 200 = 20200 ms.
  const std::vector<Case> cases = {
      {"appears at the first look, ready at once", 0, 0, 0, 1000, 1},
      {"ready at the fifth question", 0, 4, 0, 1000 + 4 * 200, 1},
      {"never ready: sent after 96 questions", 0, -1, 0, 1000 + 96 * 200, 1},
      {"appears at the last look", 71, 0, 0, 1000 + 71 * 300, 1},
      {"never appears: dropped after 72 looks", -1, 0, 1, 1000 + 72 * 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new world for each case, since lookups, questions and pauses add up over runs and would
    // spoil the sums.
    TOpenWorld world;
    // Without the hook no window is ever added, which is the case marked -1.
    if (c.AppearAfterLooks >= 0) world.AppearAfterStart(c.AppearAfterLooks, c.ReadyAfter);
    EXPECT_EQ(world.Run({u"/x.cmm"}), c.ExitCode);
    EXPECT_EQ(world.Waited(), c.Waited);
    EXPECT_EQ(world.Opened.size(), c.Opened);
    if (c.Opened == 0) {
      EXPECT_EQ(world.Err.str(),
                "QZOpen: /x.cmm is not opened: the main application's window did not appear\n");
    }
  }
}

TEST_F(QZOpenTest, APathOutsideTheCodePageIsNotSent) {
  AddMainWindow();
  // The refused path comes first, to show that it sets the exit code but does not keep the next
  // path from being sent.
  EXPECT_EQ(Run({u"/home/u/\x4F60\x597D.qzmd", u"/home/u/ok.qzmd"}), 1);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].CopyData, "/home/u/ok.qzmd\0"s);
  // The message names the path in UTF-8, three bytes for each of the two characters, whatever the
  // code page is.
  EXPECT_EQ(Err.str(),
            "QZOpen: /home/u/\xE4\xBD\xA0\xE5\xA5\xBD.qzmd is not handed to the main "
            "application: its name does not convert to code page 1252\n");
  // In a code page that has the characters it goes through.
  Context.CodePage = 936;
  // The window is still in the world from above, so its earlier message has to be cleared before
  // counting again.
  Opened.clear();
  EXPECT_EQ(Run({u"/home/u/\x4F60\x597D.qzmd"}), 0);
  ASSERT_EQ(Opened.size(), 1u);
  // Under code page 936 each of the two characters becomes two bytes.
  EXPECT_EQ(Opened[0].CopyData, "/home/u/\xC4\xE3\xBA\xC3.qzmd\0"s);
}

// The option does not end the run: arguments after it are still handled.
TEST_F(QZOpenTest, RegisteringThenForwarding) {
  AddMainWindow();
  EXPECT_EQ(Run({u"--register", u"/a.qzmd"}), 0) << Err.str();
  EXPECT_EQ(Read(u"SOFTWARE\\Classes\\.cmm"), u"Bibrix.CMM");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Run({}), 0);  // no argument: nothing at all
}

// Two layers of escaping meet in the Exec line. Quoting puts a backslash before a quote, dollar
// sign, backtick or backslash, and the string rules of desktop entries then double each backslash.
// A single backslash in the path thus becomes two and then four, and a quote gets two in front. A
// percent sign is doubled because it would begin a field code.
TEST(DesktopFileTypesTest, TheProgramPathInTheExecLine) {
  struct Case {
    std::string Path;
    std::optional<std::string> Exec;
  };
  const std::vector<Case> cases = {
      {"/opt/bibrix/QZOpen", "Exec=\"/opt/bibrix/QZOpen\" %F\n"},
      {"/opt/my apps/QZOpen", "Exec=\"/opt/my apps/QZOpen\" %F\n"},
      {"/opt/a\"b/QZOpen", "Exec=\"/opt/a\\\\\"b/QZOpen\" %F\n"},
      {"/opt/$HOME/`x`/QZOpen", "Exec=\"/opt/\\\\$HOME/\\\\`x\\\\`/QZOpen\" %F\n"},
      {"/opt/a\\b/QZOpen", "Exec=\"/opt/a\\\\\\\\b/QZOpen\" %F\n"},
      {"/opt/100%/QZOpen", "Exec=\"/opt/100%%/QZOpen\" %F\n"},
      {"/opt/a\nb/QZOpen", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::optional<std::string> entry = DesktopEntryText(c.Path);
    // A path with a line break gives no entry at all, since it would break the line-based file.
    // The assertion also guards the use of c.Exec below.
    ASSERT_EQ(entry.has_value(), c.Exec.has_value());
    if (entry) {
      EXPECT_NE(entry->find(*c.Exec), std::string::npos) << *entry;
    }
  }
}

// The program in a process of its own hands its arguments to a main window of this process.
TEST(QZOpenProgramTest, PathsReachTheMainWindowOfAnotherProcess) {
  test::TempDir scratch;
  const std::string runtime = scratch.Dir() + "runtime";
  std::filesystem::create_directory(runtime);
  // Access for the owner alone is what the XDG rules ask of a runtime directory; the mode given at
  // creation depends on the umask.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The program finds its window folder in the runtime folder of its environment.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer serves just to tell a variable that was unset from an empty one.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  platform::TSocketWindowMessages windows;
  std::vector<TWindowMessage> opened;
  auto window = windows.CreateMessageWindow(kMainWindowClass, kMainWindowCaption,
                                            [&](const TWindowMessage& m) {
                                              // The ready question also gets 1 but is not
                                              // recorded, so the list holds documents alone.
                                              if (m.Msg == platform::WM_COPYDATA)
                                                opened.push_back(m);
                                              return LRESULT{1};
                                            });
  ASSERT_TRUE(window);
  platform::TLinuxProcesses processes;
  const platform::TProcessHandle program = processes.Start(
      {SysPathToWide(QZ_OPEN_PROGRAM), u"/home/u/a b.qzmd", u"/home/u/Notes.CMM"}, 1);
  // The child took its environment when it was started, so the variable can be put back now. This
  // stands before the check of the handle, so that a failed start does not skip it.
  if (saved) {
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  ASSERT_NE(program, 0);
  std::optional<int> exitCode;
  // The child waits for answers from this process, so messages have to be handled between the
  // looks at its exit code; merely waiting for its end would leave both sides waiting. The 200
  // rounds bound the test, and a child that has not ended leaves exitCode empty, which fails the
  // check for 0.
  for (int i = 0; i < 200 && !exitCode; ++i) {
    window->ProcessMessages(50);
    exitCode = processes.Wait(program, 0);
  }
  processes.Close(program);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].CopyDataId, 2u);
  EXPECT_EQ(opened[0].CopyData, "/home/u/a b.qzmd\0"s);
  EXPECT_EQ(opened[1].CopyData, "/home/u/Notes.CMM\0"s);
}

}  // namespace
}  // namespace qz::tools::open
