// qzword's set-up as a newcomer meets it: scripts/qzword.sh on a build, in a user folder of its
// own kept between runs, and scripts/bootstrap.sh installing what the build needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "apps/qzword/QZWordFixture_test.h"

namespace qz::apps::qzword {
namespace {

using testing_support::RunShell;
using testing_support::TQZWordRun;

// One run of the README's command: its arguments, the lines typed, what it says and must not.
struct TLaunch {
  const char* Name;
  std::string Args;
  std::string Script;
  std::vector<std::string> Says;
  std::vector<std::string> NeverSays;
};

// Runs scripts/qzword.sh on this build, one run after another in the same user folder.
void Launch(const std::vector<TLaunch>& runs) {
  qz::test::TempDir work;
  for (const TLaunch& run : runs) {
    SCOPED_TRACE(run.Name);
    const std::string script = work.Dir() + "script.qzw";
    std::ofstream(script, std::ios::trunc) << run.Script;
    const TQZWordRun done =
        RunShell("cd '" + work.Dir() + "' && '" + QZ_SOURCE_DIR + "/scripts/qzword.sh' " + run.Args,
                 {"QZ_BUILD=" QZ_BUILD_DIR, "QZWORD_HOME=" + work.Dir() + "home"}, script);
    EXPECT_EQ(done.Status, 0) << done.Out;
    for (const std::string& said : run.Says) {
      EXPECT_NE(done.Out.find(said), std::string::npos) << said << "\n" << done.Out;
    }
    for (const std::string& never : run.NeverSays) {
      EXPECT_EQ(done.Out.find(never), std::string::npos) << never << "\n" << done.Out;
    }
  }
}

// The README's set-up loads the add-in chosen, the classic one or with --web the web host in its
// place, whichever ran before in the same user folder; and it installs the system settings that
// Help and Find Duplicates read, so that each opens what the installation names (the desktop's
// opener says what).
TEST(QZWordSetup, TheReadmesCommandLoadsTheChosenAddinAndItsHelpOpens) {
  Launch({
      {"the classic add-in",
       "",
       "new\nclick QZ2Help\nclick QZ2FindDuplicates\nquit\n",
       {"Loaded QZWordAddin2Win64.WordAddIn2 with", "The help viewer shows ", "/Bibrix.chm\n",
        "The desktop opens https://www.bibrix.example/find-duplicates\n"},
       {"Config file broken", "line ", "QZWeb"}},
      {"the web host after it",
       "--web",
       "new\nclick QZW.Help\nclick QZW.FindDuplicate\nquit\n",
       {"Loaded QZWeb.WordAddinHost\n",
        "The desktop opens https://www.bibrix.example/help/word-addin\n",
        "The desktop opens https://www.bibrix.example/find-duplicates\n"},
       {"Config file broken", "line ", "QZWordAddin2Win64"}},
      {"the classic add-in after the web host",
       "",
       "quit\n",
       {"Loaded QZWordAddin2Win64.WordAddIn2 with"},
       {"QZWeb"}},
  });
}

// The packages the build needs are installed saying so in one line; the package manager's own
// output goes to a log under build/, shown only when the installation fails.
TEST(QZWordSetup, TheInstallationSaysWhatItInstallsInOneLine) {
  qz::test::TempDir project;
  const std::filesystem::path scripts = project.Path() / "scripts";
  const std::filesystem::path bin = project.Path() / "bin";
  std::filesystem::create_directories(scripts);
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "scripts" / "bootstrap.sh",
                             scripts / "bootstrap.sh");
  // Every package is missing; the package manager talks as dpkg does while it unpacks.
  const std::vector<std::pair<std::string, std::string>> stubs = {
      {"dpkg", "#!/bin/sh\nexit 1\n"},
      {"sudo", "#!/bin/sh\nexec \"$@\"\n"},
      {"apt-get",
       "#!/bin/sh\necho '(Reading database ... 5%(Reading database ... 10%'\n"
       "echo 'Unpacking ninja-build' >&2\nexit ${STUB_APT_STATUS:-0}\n"},
  };
  for (const auto& [name, text] : stubs) {
    qz::test::WriteFileBytes(bin / name, text);
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  }
  const std::string command =
      "PATH='" + bin.string() + "':\"$PATH\" bash '" + (scripts / "bootstrap.sh").string() + "'";
  const std::filesystem::path log = project.Path() / "build" / "bootstrap.log";

  const TQZWordRun installed = RunShell(command);
  EXPECT_EQ(installed.Status, 0) << installed.Out;
  EXPECT_EQ(installed.Out.rfind("bootstrap: installing cmake ninja-build ", 0), 0u)
      << installed.Out;
  EXPECT_EQ(std::count(installed.Out.begin(), installed.Out.end(), '\n'), 1) << installed.Out;
  EXPECT_NE(installed.Out.find("build/bootstrap.log"), std::string::npos) << installed.Out;
  EXPECT_NE(qz::test::ReadFileBytes(log).find("(Reading database ... 5%"), std::string::npos);

  const TQZWordRun failed = RunShell(command, {"STUB_APT_STATUS=100"});
  EXPECT_NE(failed.Status, 0) << failed.Out;
  EXPECT_NE(failed.Out.find("Unpacking ninja-build\n"), std::string::npos) << failed.Out;
  EXPECT_NE(failed.Out.find("bootstrap: the installation failed"), std::string::npos) << failed.Out;
}

}  // namespace
}  // namespace qz::apps::qzword
