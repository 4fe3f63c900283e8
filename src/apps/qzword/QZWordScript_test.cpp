// qzword in process: the add-in's library registered, found through the registry, loaded with
// dlopen and connected; a script drives the word processor through the ribbon and the keyboard.
#include "apps/qzword/QZWordScript.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/SecondProcess.h"
#include "testsupport/TestSupport.h"
#include "webhost/main/QZW.WA.MainForm.h"

namespace qz::apps::qzword {
namespace {

class QZWordTest : public testing::Test {
 protected:
  void SetUp() override {
    // The add-in library reads its folders from the environment, as on a desktop: every one of
    // them in the scratch folder.
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (Temp.Dir() + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Temp.Dir() + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Temp.Dir() + "cache").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const auto config = std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Config";
    std::filesystem::create_directories(config);
    std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "WORDCustomUI.dat",
                               config / "WORDCustomUI.dat");
    qz::ResetProcessObjects();
    Options.RegistryFile = AsciiToWide(Temp.Dir()) + u"Registry.xml";
    Options.DataFolder = AsciiToWide(QZ_DATA_DIR);
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    qz::ResetProcessObjects();
  }

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
  qz::test::TempDir Temp;
  std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
  TQZWordOptions Options;
};

TEST_F(QZWordTest, LoadsTheRegisteredAddinAndRunsAScript) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script(
        "# a short session\n"
        "new\n"
        "type Hello world\\nSecond line\n"
        "home\n"
        "key Delete\n"
        "menu QZ2StyleMenu\n"
        "click QZ2Help\n"
        "show\n"
        "save " + Temp.Dir() + "out.rtf\n"
        "bogus\n"
        "quit\n"
        "show\n");
    EXPECT_EQ(session.RunScript(script), 1);  // the bogus line
  }
  const std::string text = out.str();
  EXPECT_NE(text.find("Loaded QZWordAddin2Win64.WordAddIn2 with"), std::string::npos) << text;
  EXPECT_NE(text.find("s_0  Author-Date"), std::string::npos) << text;
  EXPECT_NE(text.find("ello world\nSecond line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("line 10: Unknown command bogus"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(Temp.Dir() + "out.rtf"));
  // A second run finds the registration the first one wrote.
  Options.RegisterModule.clear();
  std::ostringstream again;
  TQZWordSession session(Options, again);
  EXPECT_EQ(session.LoadAddins(), 1);
}

// The lines after the command that opened a dialog act on the dialog until it closes, so a line
// that is no command goes to the dialog and not to the script; a dialog the script leaves open
// is cancelled when the script ends.
TEST_F(QZWordTest, ADialogTakesTheLinesAfterItsCommand) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script(
        "new\n"
        "type Hello\n"
        "click QZ2Preference\n"
        "frobnicate\n"
        "toggle chkAutoStartQZ\n"
        "cancel\n"
        "show\n"
        "click QZ2Preference\n"
        "toggle chkAutoStartQZ\n");
    EXPECT_EQ(session.RunScript(script), 1);  // "frobnicate" was the dialog's, and no action
  }
  const std::string text = out.str();
  const size_t first = text.find("Dialog Preference -> cancel");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("line 4: \"frobnicate\" is no action of this dialog"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Hello\n", first), std::string::npos) << text;  // "show" ran after it
  EXPECT_NE(text.find("Dialog Preference -> cancel", first + 1), std::string::npos)
      << text;
}

// A document is the user's, shared as the user chose: saving over one keeps its mode, a new one
// takes the file-creation mask as any editor's file does. The settings that the same session
// saves (a style chosen from the ribbon's menu) stay the user's alone.
TEST_F(QZWordTest, SavingADocumentKeepsItsModeAndSettingsStayPrivate) {
  qz::test::TScopedUmask mask(022);
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    int before;  // the mode of the file before the save, -1 for none
    int after;
  };
  const std::vector<Case> cases = {
      {"group.rtf", 0664, 0664},
      {"shared.rtf", 0644, 0644},
      {"private.rtf", 0600, 0600},
      {"new.rtf", -1, 0644},
  };
  std::string script = "new\ntype Shared text\nmenu QZ2StyleMenu\npick s_1\n";
  for (const Case& c : cases) {
    const std::string path = Temp.Dir() + c.file;
    if (c.before >= 0) {
      qz::test::WriteFileBytes(path, "{\\rtf1 older}");
      fs::permissions(path, fs::perms(c.before));
    }
    script += "save " + path + "\n";
  }
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream in(script);
    EXPECT_EQ(session.RunScript(in), 0) << out.str();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Temp.Dir() + c.file;
    EXPECT_NE(qz::test::ReadFileBytes(path).find("Shared text"), std::string::npos);
    EXPECT_EQ(static_cast<int>(fs::status(path).permissions() & fs::perms::all), c.after);
  }
  const fs::path settings =
      fs::path(Temp.Dir()) / "config" / "Bibrix" / "Config" / "WordAddinConfig.dat";
  ASSERT_TRUE(fs::exists(settings)) << out.str();
  EXPECT_EQ(static_cast<int>(fs::status(settings).permissions() & fs::perms::all), 0600);
}

// Two windows of one user, both started before either changes a setting: a style chosen in the
// first one survives the style and the preference chosen in the second one afterwards.
TEST_F(QZWordTest, TwoWindowsKeepEachOthersSettings) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  // The second window: it loads the add-in, waits until the first one has chosen its style,
  // then chooses a style of its own and switches a preference on.
  qz::test::TSecondProcess second([this](qz::test::TSecondProcess& self) {
    std::ostringstream out;
    TQZWordSession session(Options, out);
    if (session.LoadAddins() != 1) return false;
    self.Pause();
    std::istringstream script(
        "new\n"
        "menu QZ2StyleMenu\n"
        "pick s_2\n"
        "click QZ2Preference\n"
        "toggle chkAutoStartQZ\n"
        "ok\n");
    return session.RunScript(script) == 0;
  });
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.WaitPaused());
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script("new\nmenu QZ2StyleMenu\npick s_1\n");
    EXPECT_EQ(session.RunScript(script), 0) << out.str();
    second.Resume();
    ASSERT_TRUE(second.Succeeded());
  }
  qz::TQZConfigAddinUser settings;
  settings.LoadFromFile(AsciiToWide(Temp.Dir() + "config/Bibrix/Config/WordAddinConfig.dat"));
  ASSERT_TRUE(settings.LoadSuccess()) << out.str();
  EXPECT_EQ(settings.RecentStyles(),
            (std::vector<WideString>{u"Annotated", u"Numbered", u"Author-Date"}));
  EXPECT_TRUE(settings.AutoStart());
}

// What a user mistypes is said with the line's number and makes the run fail; nothing passes
// in silence.
TEST_F(QZWordTest, MistakesAreSaidWithTheirLine) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  const struct {
    std::string Line;
    std::string Said;
  } cases[] = {
      {"bogus", "line 2: Unknown command bogus"},
      {"click QZ2Nowhere", "line 2: Unknown ribbon control QZ2Nowhere"},
      {"menu QZ2Nowhere", "line 2: Unknown ribbon control QZ2Nowhere"},
      {"key Ctrl+Nothing", "line 2: Unknown key Ctrl+Nothing"},
      {"open " + Temp.Dir() + "missing.rtf", "line 2: This file could not be found."},
      {"click QZ2Preference\nfrobnicate\ncancel",
       "line 3: \"frobnicate\" is no action of this dialog"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script("new\n" + c.Line + "\nshow\n");
    EXPECT_EQ(session.RunScript(script), 1) << c.Line;
    EXPECT_NE(out.str().find(c.Said), std::string::npos) << out.str();
    session.Quit();
    Options.RegisterModule.clear();
  }
}

// The commands are listed, and so are the ribbon's controls with their labels as a menu shows
// them.
TEST_F(QZWordTest, HelpAndControlsListWhatCanBeTyped) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream script("help\ncontrols\n");
  EXPECT_EQ(session.RunScript(script), 0);
  EXPECT_NE(out.str().find("  click ID             a click on a ribbon control\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("QZ2InsertCitation  button  Insert Citation\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("QZ2StyleMenu  dynamicMenu  Select Style...\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(qz::hosts::PlainCaption(u"Select && Cite"), u"Select & Cite");
  EXPECT_EQ(qz::hosts::PlainCaption(u"&Open"), u"Open");
}

// An add-in whose ribbon description cannot be read takes no click: loading it fails instead
// of running a script whose every click is ignored.
TEST_F(QZWordTest, AnAddinWithoutItsConfigurationFailsToLoad) {
  std::filesystem::remove(std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Config" /
                          "WORDCustomUI.dat");
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  TQZWordSession session(Options, out);
  try {
    session.LoadAddins();
    ADD_FAILURE() << "loaded: " << out.str();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"WORDCustomUI.dat"), WideString::npos) 
        << WideToUTF8(e.Message());
  }
}

// A message box takes its answer from the line after the command that raised it, as a dialog
// takes its actions; only when the input ends does it take its default button. Edit Citation
// cancelled after a change asks "Save changes?" (default: yes).
TEST_F(QZWordTest, AMessageBoxIsAnsweredByTheNextLine) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  Options.LibraryFile = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml";
  const struct {
    std::string Answer;  // the line after "cancel"; none: the input ends there
    bool Saved;
    int Mistakes;
  } cases[] = {{"no\nshow\n", false, 0},
               {"yes\nshow\n", true, 0},
               {"maybe\nNo\nshow\n", false, 1},
               {"", true, 0}};
  for (const auto& c : cases) {
    std::ostringstream out;
    {
      TQZWordSession session(Options, out);
      ASSERT_EQ(session.LoadAddins(), 1);
      std::istringstream script(
          "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\ntype .\nmove -2\n"
          "click QZ2EditCitation\nset edtPages 12\ncancel\n" +
          c.Answer);
      EXPECT_EQ(session.RunScript(script), c.Mistakes) << c.Answer;
      std::istringstream again("markup\n");
      session.RunScript(again);
    }
    const std::string text = out.str();
    EXPECT_NE(text.find("  Save changes?\n  [yes] no\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("<CitPages>12</CitPages>") != std::string::npos, c.Saved)
        << text;
    Options.RegisterModule.clear();
  }
}

// The wizard's lists take several rows at once (a range, then one more), and the author
// editor's address several lines.
TEST_F(QZWordTest, FormsTakeSeveralRowsAndSeveralLines) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  Options.Profile = qz::TBuildProfile::bpWordAddinX86;
  const auto config = std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Config";
  std::filesystem::copy_file(config / "WORDCustomUI.dat", config / "WordCustomUI.dat");
  std::string authors;
  for (const char* name : {"Ann Lee", "Bo Wu", "Cy Ng"}) {
    const std::string text(name);
    authors += "press btnNew\nset edtFirst " + text.substr(0, text.find(' ')) +
               "\nset edtLast " + text.substr(text.find(' ') + 1) + "\n";
    if (text == "Ann Lee") authors += "lines memAddress\n1 Oak Road\nFrostville\nNorthland\n.\n";
    authors += "ok\n";
  }
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream script("new " + std::string(QZ_SOURCE_DIR) + "/samples/PaperTemplate.rtf\n"
                            "set redtFullTitle Frost\npress btnNext\n" + authors +
                            "select lstAuthors 1-2\n"
                            "select lstAuthors +3\n"
                            "press btnJoin\n"
                            "select lstAuthors 1\n"
                            "press btnEdit\n"
                            "cancel\n"
                            "cancel\n");
  EXPECT_EQ(session.RunScript(script), 0) << out.str();
  const std::string text = out.str();
  // The three rows joined the paper's authors at once.
  EXPECT_NE(text.find("* lstPaperAuthor  \n*       Name\n*      1 Lee,Ann\n*      2 Wu,Bo\n"
                      "*      3 Ng,Cy\n"),
            std::string::npos)
      << text;
  // The address took its three lines (the editor makes its first line break a blank).
  EXPECT_NE(text.find("  memAddress  Address: [1 Oak Road Frostville]\n        [Northland]\n"),
            std::string::npos)
      << text;
}

// A footnote written by hand: its mark at the cursor, text typed in it and a citation inserted
// there through the ribbon, then back to the text after its mark.
TEST_F(QZWordTest, AFootnoteIsWrittenByHand) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  Options.LibraryFile = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml";
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream script(
      "new\ntype Notes can cite\nfootnote\ntype See \nrefs 101\nclick QZ2InsertCitation\n"
      "type  for more.\nback\ntype  too.\nshow\nmarkup\nback\n");
  EXPECT_EQ(session.RunScript(script), 1);  // the last "back": the cursor is in the text
  const std::string text = out.str();
  EXPECT_NE(text.find("Notes can cite* too.\n--- notes\n1. See "), std::string::npos) << text;
  const size_t note = text.find("{N|");
  ASSERT_NE(note, std::string::npos) << text;
  const size_t field = text.find("ADDIN QZ.Ref.", note);
  EXPECT_LT(field, text.find(" for more.", note)) << text;
  EXPECT_NE(text.find("line 12: The cursor stands in no note"), std::string::npos) << text;
}

// The web host on the word processor, loaded through its registration as qzword --web does.
class QZWordWebTest : public QZWordTest {
 protected:
  void SetUp() override {
    QZWordTest::SetUp();
    Options.RegisterModule = AsciiToWide(QZ_WEBHOST_LIBRARY);
    Options.LibraryFile = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml";
    Options.WebHost = true;
  }
  static void WritePluginPid(const std::string& text) {
    const std::filesystem::path file = qz::WideToSysPath(qzw::wa::PluginPidFileName());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
  }
};

// plugin.pid is the user's file: a handle that is none is refused with a message.
TEST_F(QZWordWebTest, TheMainApplicationRefusesAHandleThatIsNone) {
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  for (const std::string pid : {"123456789012345678901234", "junk", "0", "4294967296"}) {
    WritePluginPid(pid);
    std::istringstream script("mainapp insert\n");
    EXPECT_EQ(session.RunScript(script), 1) << pid;
    EXPECT_NE(out.str().find("line 1: No host window is named in "), std::string::npos) << pid;
  }
}

// Each document closed is let go by the web host: the word processor tells it of the change,
// so open, format and close cycles keep no document alive.
TEST_F(QZWordWebTest, ClosedDocumentsAreLetGo) {
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::vector<std::weak_ptr<hosts::word::IWordDocument>> closed;
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::istringstream script(
        "new\ntype Text \nrefs 101\nclick QZW.InsertCitation\nclick QZW.FormatBibliography\nok\n");
    EXPECT_EQ(session.RunScript(script), 0) << out.str();
    closed.push_back(session.Application()->ActiveDocument());
    std::istringstream close("close\n");
    EXPECT_EQ(session.RunScript(close), 0) << out.str();
  }
  std::istringstream last("new\ntype Text \nrefs 101\nclick QZW.InsertCitation\n");
  EXPECT_EQ(session.RunScript(last), 0) << out.str();
  for (const auto& document : closed) EXPECT_TRUE(document.expired()) << out.str();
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
