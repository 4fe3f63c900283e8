#include "tools/exreport/QXERTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "tools/exreport/QZCGIUtils.h"
#include "tools/exreport/ReportPeers_test.h"

extern char** environ;

namespace qz::tools::exreport {
namespace {

namespace fs = std::filesystem;

class ReportTerminalTest : public ::testing::Test {
 protected:
  ReportTerminalTest() {
    Params.Version = u"3.1";
    Params.LogText = u"log\r\n";
    Params.ExceptionUnixTime = 1700000000;
    Params.ExceptionTime = UnixTimeToLocalDateTime(1700000000);
    Services.DesktopFolder = SysPathToWide(Dir.Path().string());
    Services.Settings = [this]() -> TQZConfigSys& { return Settings; };
  }
  // Runs the dialog on Input; answers what it printed.
  std::string Run(const std::string& input) {
    In.clear();
    In.str(input);
    TfrmMain form(Services, Params);
    Terminal.Run(form);
    Closed = form.Closed();
    Notes = form.Notes();
    Flags = form.ContentFlags();
    return Out.str();
  }

  qz::test::TempDir Dir;
  std::istringstream In;
  std::ostringstream Out;
  TReportTerminal Terminal{In, Out};
  TFixedSysInfo SysInfo;
  TQZConfigSys Settings;
  TReportServices Services{Terminal, Terminal, SysInfo};
  TReportParams Params;
  bool Closed = false;
  WideString Notes;
  int Flags = 0;
};

TEST_F(ReportTerminalTest, TheLettersOfTheDialogSwitchBoxesEditNotesAndPreview) {
  const std::string out = Run("h\ni\ne\nfirst line\nsecond line\n.\np\nc\n");
  EXPECT_TRUE(Closed);
  EXPECT_EQ(Flags, kContentNotes);
  EXPECT_EQ(Notes, u"first line\r\nsecond line\r\n");
  EXPECT_NE(out.find("Bibrix2 might encounter a problem."), std::string::npos);
  EXPECT_NE(out.find("  [ ] (h) Hardware information of your computer\n"), std::string::npos);
  EXPECT_NE(out.find("----- Preview -----\nNotes:\n  first line\n  second line\n\nQZ Infos:\n"
                     "  3.1\n\nlog\n"),
            std::string::npos)
      << out;
}

TEST_F(ReportTerminalTest, TheEndOfTheInputCancels) {
  Run("h\n");
  EXPECT_TRUE(Closed);
  EXPECT_EQ(Flags, kContentOS | kContentNotes);
}

TEST_F(ReportTerminalTest, TheReportFileGoesToAFolderThatExists) {
  const std::string out = Run("r\n" + (Dir.Path() / "missing").string() + "\n\n");
  EXPECT_TRUE(Closed);
  EXPECT_NE(out.find("No such folder."), std::string::npos);
  const fs::path file = Dir.Path() / WideToSysPath(ReportFileName(Params));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_NE(out.find("[Information] The report file successfully created"), std::string::npos);
  EXPECT_NE(out.find(file.string() + "\n"), std::string::npos);
}

TEST_F(ReportTerminalTest, AReportFileThatCannotBeCreatedSaysWhy) {
  struct Case {
    const char* Name;
    WideString Version;
    bool FolderInTheWay;  // a folder holds the report file's name
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"a version that makes the name too long", WideString(300, u'v'), false,
       "File name too long"},
      {"a folder of that name", u"3.1", true, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Params.Version = c.Version;
    const fs::path file = Dir.Path() / WideToSysPath(ReportFileName(Params));
    if (c.FolderInTheWay) fs::create_directory(file);
    Out.str("");
    const std::string out = Run("r\n" + Dir.Path().string() + "\n");
    EXPECT_NE(out.find("[Warning] Create file failed, maybe you do not have permission\n\n"
                       "Cannot create file \"" +
                       file.string() + "\". " + c.Reason + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("successfully created"), std::string::npos);
    EXPECT_GT(out.find("> \n", out.find("[Warning]")), out.find("[Warning]"))
        << "the dialog asks again";
  }
}

TEST_F(ReportTerminalTest, AFailedSendIsPrintedAndTheDialogStays) {
  Settings.SetExRptCGI(SysPathToWide("http://127.0.0.1:" + std::to_string(test::UnusedPort())));
  const std::string out = Run("s\n");
  EXPECT_NE(out.find("[Warning] Send failed, you may try again"), std::string::npos) << out;
  EXPECT_GT(out.find("> \n"), out.find("[Warning]")) << "asked again, then the input ended";
}

// Runs the program with the arguments, Input on its standard input and Env as its environment;
// answers its exit code.
int RunProgram(const std::vector<std::string>& args, const std::string& input,
               const std::vector<std::string>& env, const fs::path& scratch) {
  const std::string program = QZ_REPORT_PROGRAM;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("ASAN_") || std::string_view(*e).starts_with("UBSAN_") ||
        std::string_view(*e).starts_with("PATH=")) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  const std::string in = (scratch / "stdin").string();
  const std::string out = (scratch / "stdout").string();
  qz::test::WriteFileBytes(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ReportProgramTest, TheMessageArrivesIntactWhateverItHolds) {
  qz::test::TempDir dir;
  qz::test::WriteFileBytes(dir.Path() / "ex.log", "Exception: boom\r\n");
  test::THttpPeer peer(200);
  // The program's settings under its version-2 data folder.
  const fs::path config = dir.Path() / "config" / "Bibrix2" / "Config";
  fs::create_directories(config);
  TQZConfigSys settings;
  settings.SetExRptCGI(SysPathToWide(peer.Url()));
  settings.SaveToFile(SysPathToWide((config / "SysConfig.dat").string()));
  ASSERT_TRUE(settings.SaveSuccess());

  const std::string message =
      "Access \"violation\" at 0x0;\r\n$(touch pwned) `id` 'q' \\ %s %n "
      "\xE4\xBD\xA0\xF0\x9F\x98\x80";
  const std::vector<std::string> env = {"HOME=" + dir.Path().string(),
                                        "XDG_CONFIG_HOME=" + (dir.Path() / "config").string(),
                                        "LANG=C"};
  EXPECT_EQ(RunProgram({"-f" + (dir.Path() / "ex.log").string(), "-n3.1 \"Pro\"", "-e" + message},
                       "s\n", env, dir.Path()),
            0);
  const auto request = peer.WaitRequest();
  ASSERT_TRUE(request);
  const std::string boundary = request->Headers.at("content-type").substr(30);
  const std::string field = "name=\"msg\"\r\n\r\n" + message + "\r\n--" + boundary;
  EXPECT_NE(request->Body.find(field), std::string::npos) << request->Body;
  EXPECT_NE(request->Body.find("name=\"ver\"\r\n\r\n3.1 \"Pro\"\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
  EXPECT_NE(qz::test::ReadFileBytes(dir.Path() / "stdout").find("Send successful"),
            std::string::npos);
}

TEST(ReportProgramTest, AWrongCommandLineOrAnUnreadableLogEndsWithAnError) {
  qz::test::TempDir dir;
  qz::test::WriteFileBytes(dir.Path() / "ex.log", "log");
  const std::string log = "-f" + (dir.Path() / "ex.log").string();
  const std::vector<std::string> env = {"HOME=" + dir.Path().string()};
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
  };
  const std::vector<Case> cases = {
      {"wrong order", {"-n1", log, "-ex"}, 2},
      {"too few", {log, "-n1"}, 2},
      {"a log that is gone", {"-f" + (dir.Path() / "gone.log").string(), "-n1", "-ex"}, 1},
      {"cancelled", {log, "-n1", "-ex"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RunProgram(c.Args, "c\n", env, dir.Path()), c.ExitCode);
    const std::string out = qz::test::ReadFileBytes(dir.Path() / "stdout");
    EXPECT_EQ(out.find("Exception Report") != std::string::npos, c.ExitCode == 0)
        << "the dialog shows only for a good command line";
  }
}

TEST(ReportProgramTest, AnUnreadableLogIsNamedWithTheReason) {
  qz::test::TempDir dir;
  fs::create_directory(dir.Path() / "folder.log");
  fs::create_symlink("loop.log", dir.Path() / "loop.log");
  struct Case {
    const char* Name;
    std::string Log;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"missing", (dir.Path() / "gone.log").string(), "No such file or directory"},
      {"a folder", (dir.Path() / "folder.log").string(), "Is a directory"},
      {"a link that leads nowhere", (dir.Path() / "loop.log").string(),
       "Too many levels of symbolic links"},
      {"no name", "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const qz::test::TProgramRun run =
        qz::test::RunProgram({QZ_REPORT_PROGRAM, "-f" + c.Log, "-n1", "-ex"});
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Err,
              "qzreport: the exception log cannot be read: \"" + c.Log + "\": " + c.Reason + "\n");
    EXPECT_EQ(run.Out, "") << "no dialog";
  }
}

}  // namespace
}  // namespace qz::tools::exreport
