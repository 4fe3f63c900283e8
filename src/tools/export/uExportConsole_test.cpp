#include "tools/export/uExportConsole.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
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

// The entries of an archive and their contents.
std::map<std::string, std::string> ArchiveEntries(const fs::path& file) {
  std::map<std::string, std::string> entries;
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
    entries[archive_entry_pathname(entry)] = content;
  }
  archive_read_free(a);
  return entries;
}

TEST(ExportProgramTest, TheProgramAndItsPackerMakeA7zPackage) {
  if (!fs::exists("/usr/bin/bsdtar") && !fs::exists("/bin/bsdtar")) {
    GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed";
  }
  qz::test::TempDir dir;
  qz::test::WriteFileBytes(dir.Path() / "paper.pdf", "%PDF");
  test::TLibraryContents contents;
  contents.Settings["attach_dir"] = dir.Path().string();
  contents.Resources = {{7, 4, "<AttachFilePath>\\paper.pdf"}};
  test::WriteLibrary(dir.Path() / "lib.qzl", contents);

  const std::string program = QZ_EXPORT_PROGRAM;
  const std::string library = (dir.Path() / "lib.qzl").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(library.c_str()),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const auto entries = ArchiveEntries(dir.Path() / "lib.wvpk");
  ASSERT_EQ(entries.count("lib.wvdt"), 1u);
  EXPECT_TRUE(entries.at("lib.wvdt").starts_with("SQLite format 3"));
  ASSERT_EQ(entries.count("lib.files/7.dat"), 1u);
  EXPECT_EQ(entries.at("lib.files/7.dat"), "%PDF");
  EXPECT_FALSE(fs::exists(dir.Path() / "lib.wvdt"));
  EXPECT_FALSE(fs::exists(dir.Path() / "lib.files"));
}

// Runs the program on the library with the packer; its wait status.
int RunProgram(const std::string& packer, const std::string& library) {
  const std::string program = QZ_EXPORT_PROGRAM;
  const std::string packerOption = "--packer=" + packer;
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(packerOption.c_str()),
                             const_cast<char*>(library.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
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

}  // namespace
}  // namespace qz::tools::qzexport
