#include "tools/export/uExportConsole.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/QZXSysPath.h"
#include "platform/Processes.h"
#include "tools/export/LibraryFixtures_test.h"
#include "tools/export/uExportWork.h"

extern char** environ;

namespace qz::tools::qzexport {
namespace {

namespace fs = std::filesystem;

// Libraries in a scratch folder and a packer that makes an empty package beside each.
class ExportToolTest : public ::testing::Test {
 protected:
  ExportToolTest() {
    qz::test::WriteFileBytes(At("packer.sh"), "#!/bin/sh\nprintf '' > \"$1.wvpk\"\n");
    fs::permissions(At("packer.sh"), fs::perms::owner_all);
  }
  fs::path At(const std::string& name) const { return Dir.Path() / name; }
  WideString Arg(const std::string& name) const { return SysPathToWide(At(name).string()); }
  void Library(const std::string& name, const test::TLibraryContents& contents = {}) {
    test::WriteLibrary(At(name), contents);
  }
  int Run(std::vector<WideString> args) {
    args.insert(args.begin(), u"--packer=" + Arg("packer.sh"));
    TExportRunContext context{Processes, SysPathToWide(Dir.Dir()), nullptr, Out, Err};
    return RunExportTool(args, context);
  }

  qz::test::TempDir Dir;
  test::TDebugLogCapture Log;
  platform::TLinuxProcesses Processes;
  std::ostringstream Out;
  std::ostringstream Err;
};

TEST_F(ExportToolTest, ArgumentsThatNameNoFileAreSkipped) {
  Library("second.qzl");
  EXPECT_EQ(Run({Arg("first.qzl"), Arg("second.qzl")}), 0);
  EXPECT_FALSE(fs::exists(At("first.wvpk")));
  EXPECT_TRUE(fs::exists(At("second.wvpk")));
  EXPECT_EQ(Out.str(), At("second.wvpk").string() + "\n");

  Out.str("");
  EXPECT_EQ(Run({Arg("nothing.qzl"), Arg("neither.qzl")}), 0);
  EXPECT_EQ(Out.str(), "");
}

TEST_F(ExportToolTest, SkippedArgumentsAreNamedWithTheReason) {
  fs::create_directory(At("folder.qzl"));
  ASSERT_EQ(::mkfifo(At("pipe.qzl").c_str(), 0600), 0);
  Library("good.qzl");
  struct Case {
    std::string Name;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"nosuch.qzl", "No such file or directory"},
      {"folder.qzl", "Is a directory"},
      {"pipe.qzl", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Out.str("");
    Err.str("");
    EXPECT_EQ(Run({Arg(c.Name), Arg("good.qzl")}), 0) << "a skipped argument is no failure";
    EXPECT_EQ(Err.str().find("qzexport: skipped " + At(c.Name).string() + ": " + c.Reason + "\n"),
              0u)
        << Err.str();
    EXPECT_EQ(Out.str(), At("good.wvpk").string() + "\n") << "the next library is exported";
    fs::remove(At("good.wvpk"));
  }
}

TEST_F(ExportToolTest, TheHelpIsTheUsage) {
  Library("lib.qzl");
  const std::vector<std::vector<WideString>> lines = {
      {u"-h"}, {u"--help"}, {u"-h", Arg("lib.qzl")}, {Arg("lib.qzl"), u"--help"}};
  for (const auto& line : lines) {
    SCOPED_TRACE(WideToSysPath(line[0]));
    Out.str("");
    Err.str("");
    TExportRunContext context{Processes, SysPathToWide(Dir.Dir()), nullptr, Out, Err};
    EXPECT_EQ(RunExportTool(line, context), 0);
    EXPECT_EQ(Out.str(), "usage: qzexport [--packer=PROGRAM] [--] LIBRARY...\n");
    EXPECT_EQ(Err.str(), "");
    EXPECT_FALSE(fs::exists(At("lib.wvpk"))) << "the help exports nothing";
  }
}

TEST_F(ExportToolTest, AQuotedArgumentIsTakenOutOfItsQuotes) {
  Library("in quotes.qzl");
  EXPECT_EQ(Run({u"\"" + Arg("in quotes.qzl") + u"\""}), 0);
  EXPECT_TRUE(fs::exists(At("in quotes.wvpk")));
}

TEST_F(ExportToolTest, AFailedExportGivesExitCodeOneAndTheOthersStillRun) {
  qz::test::WriteFileBytes(At("broken.qzl"), "no database");
  Library("good.qzl");
  EXPECT_EQ(Run({Arg("broken.qzl"), Arg("good.qzl")}), 1);
  EXPECT_NE(Err.str().find("qzexport: " + At("broken.qzl").string() + ": Not a library file"),
            std::string::npos)
      << Err.str();
  EXPECT_TRUE(fs::exists(At("good.wvpk")));
}

TEST_F(ExportToolTest, ACommandLineWithoutLibrariesIsRefused) {
  const std::vector<std::vector<WideString>> lines = {{}, {u"--frobnicate", Arg("x.qzl")}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size());
    TExportRunContext context{Processes, SysPathToWide(Dir.Dir()), nullptr, Out, Err};
    EXPECT_EQ(RunExportTool(line, context), 2);
  }
  // After "--" an argument that looks like an option is a library name.
  EXPECT_EQ(Run({u"--", u"--frobnicate"}), 0);
}

TEST_F(ExportToolTest, LargeLibrariesShowTheirProgressByTenths) {
  test::TLibraryContents contents;
  for (int i = 0; i < 1500; ++i) contents.Notes.push_back({i, "{\\rtf1 note}"});
  Library("large.qzl", contents);
  Library("small.qzl");
  EXPECT_EQ(Run({Arg("large.qzl"), Arg("small.qzl")}), 0);
  const std::string err = Err.str();
  EXPECT_NE(err.find("  notes: 0% (1 of 1500)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  notes: 50% (750 of 1500)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  notes: 100% (1500 of 1500)\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("tables:"), std::string::npos) << "24 tables are no large count";
  EXPECT_NE(err.find("Exporting " + At("small.qzl").string() + "\n"), std::string::npos);
}

struct TArchiveEntry {
  std::string Content;
  mode_t Mode = 0;  // the permission bits
};

// The entries of an archive with their contents and modes.
std::map<std::string, TArchiveEntry> ArchiveEntries(const fs::path& file) {
  std::map<std::string, TArchiveEntry> entries;
  archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  if (archive_read_open_filename(a, file.c_str(), 16384) != ARCHIVE_OK) {
    ADD_FAILURE() << archive_error_string(a);
    archive_read_free(a);
    return entries;
  }
  archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    std::string content;
    char buffer[4096];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) content.append(buffer, n);
    entries[archive_entry_pathname(entry)] = {content, archive_entry_perm(entry)};
  }
  archive_read_free(a);
  return entries;
}

// A library "lib.qzl" with one attachment, for the program with its own packer.
class ExportPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/bsdtar") && !fs::exists("/bin/bsdtar")) {
      GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed";
    }
    qz::test::WriteFileBytes(Dir.Path() / "paper.pdf", "%PDF");
    test::TLibraryContents contents;
    contents.Settings["attach_dir"] = Dir.Path().string();
    contents.Resources = {{7, 4, "<AttachFilePath>\\paper.pdf"}};
    test::WriteLibrary(Dir.Path() / "lib.qzl", contents);
  }

  qz::test::TempDir Dir;
};

TEST_F(ExportPackageTest, TheProgramAndItsPackerMakeA7zPackage) {
  const std::string program = QZ_EXPORT_PROGRAM;
  const std::string library = (Dir.Path() / "lib.qzl").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(library.c_str()),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const auto entries = ArchiveEntries(Dir.Path() / "lib.wvpk");
  ASSERT_EQ(entries.count("lib.wvdt"), 1u);
  EXPECT_TRUE(entries.at("lib.wvdt").Content.starts_with("SQLite format 3"));
  ASSERT_EQ(entries.count("lib.files/7.dat"), 1u);
  EXPECT_EQ(entries.at("lib.files/7.dat").Content, "%PDF");
  EXPECT_FALSE(fs::exists(Dir.Path() / "lib.wvdt"));
  EXPECT_FALSE(fs::exists(Dir.Path() / "lib.files"));
}

// Starts the program on the library with the packer, its output streams going nowhere; its
// process, or -1.
pid_t StartProgram(const std::string& packer, const std::string& library) {
  const std::string program = QZ_EXPORT_PROGRAM;
  const std::string packerOption = "--packer=" + packer;
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(packerOption.c_str()),
                             const_cast<char*>(library.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// Runs the program on the library with the packer; its wait status.
int RunProgram(const std::string& packer, const std::string& library) {
  const pid_t pid = StartProgram(packer, library);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(ExportProgramTest, KilledExportsLeaveNothingBehindForTheNextOne) {
  qz::test::TempDir dir;
  const fs::path root = dir.Path();
  qz::test::WriteFileBytes(root / "paper.pdf", "%PDF");
  test::TLibraryContents contents;
  contents.Settings["attach_dir"] = root.string();
  contents.Resources = {{7, 4, "<AttachFilePath>\\paper.pdf"}};
  contents.Notes = {{1, "{\\rtf1 note}"}};
  test::WriteLibrary(root / "lib.qzl", contents);
  // A packer that kills the export while it waits for it, with the copy and attachments made.
  qz::test::WriteFileBytes(root / "killer.sh", "#!/bin/sh\nkill -9 $PPID\n");
  qz::test::WriteFileBytes(root / "packer.sh", "#!/bin/sh\nprintf 'package' > \"$1.wvpk\"\n");
  fs::permissions(root / "killer.sh", fs::perms::owner_all);
  fs::permissions(root / "packer.sh", fs::perms::owner_all);
  auto names = [&root] {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(root)) {
      result.insert(entry.path().filename().string());
    }
    return result;
  };
  const std::set<std::string> before = names();

  for (int run = 0; run < 3; ++run) {
    const int status = RunProgram((root / "killer.sh").string(), (root / "lib.qzl").string());
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Under the outputs' names nothing appears; the killed run's own folder is all there is.
    std::set<std::string> after = names();
    std::erase_if(after, [](const std::string& name) { return IsWorkFolderName(name); });
    EXPECT_EQ(after, before);
  }
  const int status = RunProgram((root / "packer.sh").string(), (root / "lib.qzl").string());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::set<std::string> expected = before;
  expected.insert("lib.wvpk");
  EXPECT_EQ(names(), expected) << "no copy or folder of a killed run is kept";
}

TEST_F(ExportPackageTest, ThePackageHasTheModeOfANewFileOfTheUsers) {
  for (const mode_t mask : {022, 027, 002, 077}) {
    SCOPED_TRACE(mask);
    fs::remove(Dir.Path() / "lib.wvpk");
    {
      const qz::test::TScopedUmask umask(mask);
      const int status =
          RunProgram(fs::path(QZ_EXPORT_PACKER).string(), (Dir.Path() / "lib.qzl").string());
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    struct stat st {};
    ASSERT_EQ(::stat((Dir.Path() / "lib.wvpk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    const auto entries = ArchiveEntries(Dir.Path() / "lib.wvpk");
    ASSERT_EQ(entries.count("lib.files/"), 1u);
    EXPECT_EQ(entries.at("lib.files/").Mode, 0777 & ~mask) << "the attachment folder inside";
  }
}

TEST(ExportProgramTest, PackingIsShownBeforeThePackerRuns) {
  qz::test::TempDir dir;
  test::WriteLibrary(dir.Path() / "lib.qzl", {});
  qz::test::WriteFileBytes(dir.Path() / "packer.sh",
                           "#!/bin/sh\necho 'the packer runs' >&2\nprintf '' > \"$1.wvpk\"\n");
  fs::permissions(dir.Path() / "packer.sh", fs::perms::owner_all);
  const qz::test::TProgramRun run =
      qz::test::RunProgram({QZ_EXPORT_PROGRAM, "--packer=" + (dir.Path() / "packer.sh").string(),
                            (dir.Path() / "lib.qzl").string()});
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_NE(run.Err.find("  packing\nthe packer runs\n"), std::string::npos) << run.Err;
}

TEST(ExportProgramTest, ExportsOfOneLibraryAtOnceKeepEveryPackage) {
  qz::test::TempDir dir;
  const fs::path root = dir.Path();
  test::WriteLibrary(root / "lib.qzl", {});
  // Each packer makes a package that names its run, says it is done and waits until every
  // export of the round is, so that they all name their packages at once.
  qz::test::WriteFileBytes(root / "packer.sh",
                           "#!/bin/sh\n"
                           "printf '%s' \"$$\" > \"$1.wvpk\"\n"
                           ": > '" +
                               (root / "ready.").string() +
                               "'$$\n"
                               "while [ ! -e '" +
                               (root / "go").string() + "' ]; do sleep 0.01; done\n");
  fs::permissions(root / "packer.sh", fs::perms::owner_all);
  auto count = [&root](const std::string& prefix) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
      n += entry.path().filename().string().starts_with(prefix);
    }
    return n;
  };
  constexpr int kExports = 6;
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<pid_t> exports;
    for (int i = 0; i < kExports; ++i) {
      exports.push_back(StartProgram((root / "packer.sh").string(), (root / "lib.qzl").string()));
      ASSERT_GT(exports.back(), 0);
    }
    for (int waited = 0; count("ready.") < kExports && waited < 6000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(count("ready."), kExports);
    qz::test::WriteFileBytes(root / "go", "");
    for (const pid_t pid : exports) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().starts_with("ready.")) fs::remove(entry.path());
    }
    fs::remove(root / "go");
  }
  // One package per run, each under a name of its own.
  std::set<std::string> runs;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() == ".wvpk") runs.insert(qz::test::ReadFileBytes(entry.path()));
  }
  EXPECT_EQ(runs.size(), static_cast<size_t>(kExports * kRounds));
  EXPECT_EQ(count("lib"), 1 + kExports * kRounds) << "the library and the packages, no more";
}

}  // namespace
}  // namespace qz::tools::qzexport
