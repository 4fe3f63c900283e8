// qzword's session: the add-in's library registered, found through the registry, loaded with
// dlopen and connected; a script drives the word processor, and its mistakes are said with their
// line.
#include "apps/qzword/QZWordSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/qzword/QZWordFixture_test.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "testsupport/SecondProcess.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;
using testing_support::TScriptCase;

TEST_F(QZWordTest, LoadsTheRegisteredAddinAndRunsAScript) {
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
        "save " +
        Temp.Dir() +
        "out.rtf\n"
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

// A script read from a file or a pipe stops at its first mistake, wherever it is made: nothing
// after it runs, so no later "save" writes what the script did not mean; a dialog open then is
// cancelled and a box takes its default. Typed at a terminal the mistake is said and the session
// goes on.
TEST_F(QZWordTest, AScriptStopsAtItsFirstMistake) {
  UseSamples();
  const std::string saved = Temp.Dir() + "saved.rtf";
  const std::string save = "save " + saved + "\n";
  RunCases({
      {"a command",
       "new\ntype Text\nbogus\ntype  more\nshow\n" + save,
       {"line 3: Unknown command bogus (\"help\" lists them)\n"},
       {"Text more", "Saved"},
       1},
      {"a command that failed",
       "new\nopen " + Temp.Dir() + "missing.rtf\ntype Text\n" + save,
       {"line 2: This file could not be found."},
       {"Saved"},
       1},
      {"a dialog's action",
       "new\nclick QZ2Preference\nfrobnicate\ntoggle chkAutoStartQZ\nok\n" + save,
       {"line 3: \"frobnicate\" is no action of this dialog", "Dialog Preference -> cancel\n"},
       {"Saved"},
       1},
      {"a box's answer",
       "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\ntype .\nmove -2\n"
       "click QZ2EditCitation\nset edtPages 12\ncancel\nmaybe\nno\n" +
           save,
       {"line 10: \"maybe\" answers no button of this box",
        "Box Bibrix -> yes (the default: the input has ended)\n"},
       {"Saved"},
       1},
  });
  EXPECT_FALSE(std::filesystem::exists(saved));

  Options.TypedInput = true;
  RunCases({{"typed at a terminal",
             "new\ntype Text\nbogus\ntype  more\nshow\n" + save,
             {"line 3: Unknown command bogus", "Text more\n", "Saved saved.rtf"},
             {},
             1}});
}

// What a user mistypes is said with the line's number and the word at fault, and makes the run
// fail; nothing passes in silence.
TEST_F(QZWordTest, MistakesAreSaidWithTheirLine) {
  RunCases({
      {"unknown command", "new\nbogus\n", {"line 2: Unknown command bogus"}, {}, 1},
      {"the Home key typed",
       "new\n\x1b[1~\n",
       {"line 2: Unknown command ^[[1~ (\"help\" lists them)\n"},
       {"\x1b"},
       1},
      {"unknown control",
       "new\nclick QZ2Nowhere\n",
       {"line 2: Unknown ribbon control QZ2Nowhere"},
       {},
       1},
      {"unknown menu",
       "new\nmenu QZ2Nowhere\n",
       {"line 2: Unknown ribbon control QZ2Nowhere"},
       {},
       1},
      {"unknown key", "new\nkey Ctrl+Nothing\n", {"line 2: Unknown key Ctrl+Nothing"}, {}, 1},
      {"missing file",
       "new\nopen " + Temp.Dir() + "missing.rtf\n",
       {"line 2: This file could not be found."},
       {},
       1},
      {"move by a word",
       "new\ntype Text\nmove end\n",
       {"line 3: move takes a number of characters (\"home\" and \"end\" go to the start and the "
        "end), not \"end\"\n"},
       {},
       1},
      {"select past a word",
       "new\nselect 0 all\n",
       {"line 2: select takes an END position, not \"all\"\n"},
       {},
       1},
      {"words after quit",
       "new\nquit now\n",
       {"line 2: \"quit\" takes nothing after it: now\n"},
       {},
       1},
      {"words after show",
       "new\nshow extra\n",
       {"line 2: \"show\" takes nothing after it: extra\n"},
       {},
       1},
      {"words after help", "help me\n", {"line 1: \"help\" takes nothing after it: me\n"}, {}, 1},
      {"words after home",
       "new\nhome page\n",
       {"line 2: \"home\" takes nothing after it: page\n"},
       {},
       1},
      {"no document", "type Text\n", {"line 1: No document is open\n"}, {}, 1},
  });
}

// The commands are listed, and so are the ribbon's controls with their labels as a menu shows
// them.
TEST_F(QZWordTest, HelpAndControlsListWhatCanBeTyped) {
  RunCases({{"help and controls",
             "help\ncontrols\n",
             {"  click ID             a click on a ribbon control\n",
              "  refs                 the library's references: ID, first author, year, title\n",
              "  styles               the installed styles by name\n",
              "QZ2InsertCitation  button  Insert Citation\n",
              "QZ2StyleMenu  dynamicMenu  Select Style...\n"}}});
  EXPECT_EQ(qz::hosts::PlainCaption(u"Select && Cite"), u"Select & Cite");
  EXPECT_EQ(qz::hosts::PlainCaption(u"&Open"), u"Open");
}

// An add-in whose ribbon description cannot be read takes no click: loading it fails instead
// of running a script whose every click is ignored.
TEST_F(QZWordTest, AnAddinWithoutItsConfigurationFailsToLoad) {
  std::filesystem::remove(ConfigFolder() / "WORDCustomUI.dat");
  std::ostringstream out;
  TQZWordSession session(Options, out);
  try {
    session.LoadAddins();
    ADD_FAILURE() << "loaded: " << out.str();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"WORDCustomUI.dat"), WideString::npos) << WideToUTF8(e.Message());
  }
}

// Two windows of one user, both started before either changes a setting: a style chosen in the
// first one survives the style and the preference chosen in the second one afterwards.
TEST_F(QZWordTest, TwoWindowsKeepEachOthersSettings) {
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

}  // namespace
}  // namespace qz::apps::qzword
