// qzword's stand-in main application: it offers the references of its library and the installed
// styles, and nothing else, and sends the web host's window its commands.
#include "apps/qzword/QZWordMainApp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/qzword/QZWordFixture_test.h"
#include "base/QZXSysPath.h"
#include "webhost/main/QZW.WA.MainForm.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;
using testing_support::QZWordWebTest;

// A reference the library does not hold and a style that is not installed are mistakes with
// their line, not a selection that passes in silence or a name the add-in cannot find; "refs"
// and "styles" list what there is. A chooser's answer may still be none: it cancels.
TEST_F(QZWordTest, OnlyTheLibrarysReferencesAndTheInstalledStylesAreOffered) {
  UseSamples();
  RunCases({
      {"the library's references",
       "refs\n",
       {"101  Smith, John A.  2019  Citation practice in long documents\n",
        "102  Dupont, Marie-Claire  2021  Reference managers and the writing process\n",
        "103  \u5F20\u4E09  2020  \u6587\u732E\u7BA1\u7406\u8F6F\u4EF6\u7684\u4F7F\u7528\n"}},
      {"the installed styles",
       "styles\n",
       {"Annotated\nAuthor-Date\nAuthorYear\nFootnote\nNumbered\nNumeric\n"}},
      {"a reference the library lacks",
       "new\ntype Text \nrefs 101 999\nclick QZ2InsertCitation\nshow\n",
       {"line 3: The library holds no reference 999 (\"refs\" lists them)\n"},
       {"Text (Smith"},
       1},
      {"a reference named by a word",
       "refs 101 Smith\n",
       {"line 1: refs takes reference IDs (\"refs\" lists them), not \"Smith\"\n"},
       {},
       1},
      {"a style that is not installed",
       "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\nanswer style Fotnote\n"
       "menu QZ2StyleMenu\npick QZ2SelStyle\nmenu QZ2StyleMenu\n",
       {"line 5: No style Fotnote is installed (\"styles\" lists them)\n"},
       {"Cannot locate style", "Fotnote\n"},
       1},
      {"an installed style",
       "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\nanswer style Numbered\n"
       "menu QZ2StyleMenu\npick QZ2SelStyle\nshow\nmenu QZ2StyleMenu\n",
       {"Text [1]\n", "  s_0  Numbered\n"}},
      {"no answer: the chooser is cancelled",
       "new\nanswer style\nmenu QZ2StyleMenu\npick QZ2SelStyle\n",
       {},
       {"line "}},
  });
}

// plugin.pid is the user's file: a handle that is none is refused with a message.
TEST_F(QZWordWebTest, TheMainApplicationRefusesAHandleThatIsNone) {
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  const std::filesystem::path file = qz::WideToSysPath(qzw::wa::PluginPidFileName());
  std::filesystem::create_directories(file.parent_path());
  for (const std::string pid : {"123456789012345678901234", "junk", "0", "4294967296"}) {
    std::ofstream(file, std::ios::trunc) << pid;
    std::istringstream script("mainapp insert\n");
    EXPECT_EQ(session.RunScript(script), 1) << pid;
    EXPECT_NE(out.str().find("line 1: No host window is named in "), std::string::npos) << pid;
  }
}

// The main application of another process asks through the host's window named in plugin.pid
// (wParam 1: insert, wParam 0: are you there?) while the word processor waits for its user's next
// line: its message loop serves the window, and the citation appears.
TEST_F(QZWordWebTest, TheHostsWindowIsServedForAnotherProcess) {
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream start("new\ntype Text \nrefs 101\n");
  ASSERT_EQ(session.RunScript(start), 0) << out.str();

  const std::string script = Temp.Dir() + "mainapp.qzw";
  std::ofstream(script) << "mainapp insert\nmainapp ping\n";
  const std::string answers = Temp.Dir() + "mainapp.txt";
  int lines[2];
  ASSERT_EQ(pipe(lines), 0);
  // The other process is started, and waited for, while the session waits for its input; then
  // the user types the last lines.
  std::thread mainApplication([&] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, answers.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addclose(&actions, lines[0]);
    posix_spawn_file_actions_addclose(&actions, lines[1]);
    const std::string registry = Temp.Dir() + "other-registry.xml";
    const char* argv[] = {QZ_QZWORD_PROGRAM, "--registry", registry.c_str(), script.c_str(),
                          nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, QZ_QZWORD_PROGRAM, &actions, nullptr, const_cast<char**>(argv),
                    environ) == 0) {
      waitpid(child, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::string rest = "markup\nquit\n";
    EXPECT_EQ(write(lines[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(lines[1]);
  });
  EXPECT_EQ(session.RunInput(lines[0]), 0) << out.str();
  mainApplication.join();
  close(lines[0]);
  std::ifstream file(answers);
  const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("The word processor's add-in answers\n"), std::string::npos) << said;
  EXPECT_NE(out.str().find("<ID>101</ID>"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace qz::apps::qzword
