// qzword's terminal: the prompt that says where a typed line goes, none for lines from a file
// or a pipe, and the progress line that ends with its command.
#include "apps/qzword/QZWordTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "apps/qzword/QZWordFixture_test.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;

// Typed at a terminal, each line is asked for by a prompt naming where it goes: the document
// (and the note the cursor stands in), the dialog open, or the box with its answers; without a
// document, qzword itself. Lines from a file or a pipe get none.
TEST_F(QZWordTest, APromptSaysWhereTypingGoes) {
  UseSamples();
  const std::string script =
      "new\nfootnote\ntype See\nback\nclick QZ2Preference\ncancel\ntype Text \nrefs 101\n"
      "click QZ2InsertCitation\ntype .\nmove -2\nclick QZ2EditCitation\nset edtPages 12\n"
      "cancel\nno\nclose\n";
  Options.TypedInput = true;
  RunCases({{"typed",
             script,
             {"qzword> ", "Document1> ", "Document1, note 1> ", "Document1, note 1> ",
              "Document1> ", "Preference> ", "Document1> ", "Edit Citation> ", "Edit Citation> ",
              "Bibrix [yes/no]> ", "Document1> ", "qzword> "}}});
  Options.TypedInput = false;
  RunCases({{"from a script",
             script,
             {"Dialog Edit Citation -> cancel"},
             {"qzword>", "Document1>", "Preference>", "[yes/no]>"}}});
}

// On a terminal the progress is one line rewritten in place; when the command ends the line is
// cleared, so no percentage short of the end stays behind (one citation's insertion shows 0%
// alone).
TEST_F(QZWordTest, TheProgressLineEndsWithItsCommand) {
  UseSamples();
  Options.TerminalOutput = true;
  RunCases({{"one citation inserted",
             "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\nshow\n",
             {"\rBibrix: 0%\x1b[K\r\x1b[K", "Text (Smith"},
             {"%\x1b[K\n"}}});
}

// The real program at a real terminal (a pseudo-terminal) prompts; its input is the terminal's.
TEST_F(QZWordTest, TheProgramPromptsAtATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, slave.c_str(), O_RDWR, 0);
  }
  posix_spawn_file_actions_addclose(&actions, master);
  const std::string registry = Temp.Dir() + "Registry.xml";
  const char* argv[] = {QZ_QZWORD_PROGRAM, "--registry", registry.c_str(), "--data",
                        QZ_DATA_DIR,       "--register", QZ_ADDIN_LIBRARY, nullptr};
  pid_t child = 0;
  ASSERT_EQ(
      posix_spawn(&child, QZ_QZWORD_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ),
      0);
  posix_spawn_file_actions_destroy(&actions);
  const std::string typed = "new\nquit\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // the terminal's other end has closed
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  const size_t first = shown.find("qzword> ");
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_NE(shown.find("Document1> ", first), std::string::npos) << shown;
}

}  // namespace
}  // namespace qz::apps::qzword
