// qzword's dialogs and boxes: the add-ins' dialogs answered by the lines after the command that
// opened them, their boxes by the next line, their mistakes named, and a brief run that shows
// what was answered rather than the forms.
#include "apps/qzword/QZWordDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/qzword/QZWordFixture_test.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;

// The lines after the command that opened a dialog act on the dialog until it closes, so a line
// that is no command goes to the dialog and not to the script; a dialog the lines leave open is
// cancelled when they end. Typed at a terminal, the dialog goes on after a mistake.
TEST_F(QZWordTest, ADialogTakesTheLinesAfterItsCommand) {
  Options.TypedInput = true;
  RunCases({{"two dialogs",
             "new\ntype Hello\nclick QZ2Preference\nfrobnicate\ntoggle chkAutoStartQZ\ncancel\n"
             "show\nclick QZ2Preference\ntoggle chkAutoStartQZ\n",
             {"line 4: \"frobnicate\" is no action of this dialog",  // the dialog's line
              "Dialog Preference -> cancel\n", "Hello\n",            // "show" ran after it
              "Dialog Preference -> cancel\n"},
             {},
             1}});
}

// A message box takes its answer from the line after the command that raised it, as a dialog
// takes its actions; only when the input ends does it take its default button. Edit Citation
// cancelled after a change asks "Save changes?" (default: yes). Typed at a terminal, a line that
// answers no button is said and the box asks again.
TEST_F(QZWordTest, AMessageBoxIsAnsweredByTheNextLine) {
  UseSamples();
  Options.TypedInput = true;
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
    EXPECT_EQ(text.find("<CitPages>12</CitPages>") != std::string::npos, c.Saved) << text;
  }
}

// The wizard's lists take several rows at once (a range, then one more), and the author
// editor's address several lines.
TEST_F(QZWordTest, FormsTakeSeveralRowsAndSeveralLines) {
  Options.Profile = qz::TBuildProfile::bpWordAddinX86;
  std::filesystem::copy_file(ConfigFolder() / "WORDCustomUI.dat",
                             ConfigFolder() / "WordCustomUI.dat");
  std::string authors;
  for (const char* name : {"Ann Lee", "Bo Wu", "Cy Ng"}) {
    const std::string text(name);
    authors += "press btnNew\nset edtFirst " + text.substr(0, text.find(' ')) + "\nset edtLast " +
               text.substr(text.find(' ') + 1) + "\n";
    if (text == "Ann Lee") authors += "lines memAddress\n1 Oak Road\nFrostville\nNorthland\n.\n";
    authors += "ok\n";
  }
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream script("new " + std::string(QZ_SOURCE_DIR) +
                            "/samples/PaperTemplate.rtf\n"
                            "set redtFullTitle Frost\npress btnNext\n" +
                            authors +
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

// A dialog's mistake names the word at fault: a control the dialog has not, with the controls
// it has; a row past the end of a list, with the rows it has; words after an action that takes
// none.
TEST_F(QZWordTest, ADialogsMistakesNameTheWordAtFault) {
  UseSamples();
  Options.Profile = qz::TBuildProfile::bpWordAddinX86;
  std::filesystem::copy_file(ConfigFolder() / "WORDCustomUI.dat",
                             ConfigFolder() / "WordCustomUI.dat");
  const std::string edit =
      "new\ntype Text \nrefs 101\nclick QZ2InsertCitation\ntype .\nmove -2\n"
      "click QZ2EditCitation\n";
  const std::string wizard = "new " + std::string(QZ_SOURCE_DIR) +
                             "/samples/PaperTemplate.rtf\npress btnNext\npress btnNew\n"
                             "set edtFirst Ann\nset edtLast Lee\nok\n";
  RunCases({
      {"a control the dialog has not",
       edit + "set edtPage 815\n",
       {"line 8: \"set edtPage 815\": the dialog has no control edtPage (its controls: ",
        "edtPages", ")\n", "Dialog Edit Citation -> cancel\n"},
       {"is no action of this dialog"},
       1},
      {"a row past the list's end",
       wizard + "select lstAuthors 3\n",
       {"line 7: \"select lstAuthors 3\": lstAuthors has 1 row\n"},
       {},
       1},
      {"a row past the first list's end",
       wizard + "3-9\n",
       {"line 7: \"3-9\": lstStep has 4 entries\n"},
       {},
       1},
      {"words after ok",
       wizard + "ok now\n",
       {"line 7: \"ok now\": \"ok\" takes nothing after it\n"},
       {"Dialog Bibrix Document Template -> ok"},
       1},
      {"words after a pressed control",
       wizard + "press btnBack twice\n",
       {"line 7: \"press btnBack twice\": \"press\" takes nothing after its control\n"},
       {},
       1},
  });
}

// A brief run names each dialog, the answers it is given as they are read and how it closed,
// and leaves its form out: a reader follows what was answered.
TEST_F(QZWordTest, ABriefRunShowsTheAnswersNotTheForms) {
  Options.Profile = qz::TBuildProfile::bpWordAddinX86;
  Options.Brief = true;
  std::filesystem::copy_file(ConfigFolder() / "WORDCustomUI.dat",
                             ConfigFolder() / "WordCustomUI.dat");
  RunCases({{"the paper wizard",
             "new " + std::string(QZ_SOURCE_DIR) +
                 "/samples/PaperTemplate.rtf\nset redtFullTitle Frost and oak leaves\n"
                 "press btnNext\npress btnNew\nset edtFirst Ann\nlines memAddress\n1 Oak Road\n"
                 ".\nok\nselect lstAuthors 1\npress btnJoin\nok\nshow\n",
             {"== Bibrix Document Template ==\n  set redtFullTitle Frost and oak leaves\n"
              "  press btnNext\n  press btnNew\n== Author Editor ==\n  set edtFirst Ann\n"
              "  lines memAddress\n  1 Oak Road\n  ok\nDialog Author Editor -> ok\n"
              "  select lstAuthors 1\n  press btnJoin\n  ok\n"
              "Dialog Bibrix Document Template -> ok\n",
              "Frost and oak leaves\n"},
             {"redtComment", "btnHelp", "\n* "}}});
}

}  // namespace
}  // namespace qz::apps::qzword
