#include "hosts/UserInterface.h"

#include <gtest/gtest.h>

namespace qz::hosts {
namespace {

using qz::WideString;

// A dialog's state of a test: a style name that must not be empty.
struct TStyleChoice : IDialogViewModel {
  WideString Style;
  WideString Validate() override { return Style.empty() ? u"Please choose a style." : u""; }
};

TEST(ScriptedUserInterface, DialogsAnswerFromTheScriptAndStayOpenWhileInvalid) {
  TScriptedUserInterface ui;
  ui.DialogScript.push_back({u"TAddinFrmFormat", {}, mrOk});  // OK on an empty choice
  ui.DialogScript.push_back(
      {u"", [](IDialogViewModel& m) { static_cast<TStyleChoice&>(m).Style = u"APA"; }, mrOk});
  ui.DialogScript.push_back({u"TAddinFrmPref", {}, mrCancel});
  TStyleChoice choice;
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmFormat", choice, kNoWindow), mrOk);
  EXPECT_EQ(choice.Style, u"APA");
  TStyleChoice other;
  EXPECT_THROW(ui.ShowDialog(u"TAddinFrmUnformat", other, kNoWindow), qz::EAssertionFailed);
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmUnformat", other, kNoWindow), mrCancel);  // script used up
  EXPECT_EQ(ui.Log, (std::vector<WideString>{
                        u"Invalid TAddinFrmFormat: Please choose a style.",
                        u"Dialog TAddinFrmFormat -> ok",
                        u"Dialog TAddinFrmUnformat -> cancel",
                    }));
}

TEST(ScriptedUserInterface, RecordsWhatIsShownAndAnswersQuestionsInOrder) {
  TScriptedUserInterface ui;
  ui.InputAnswers = {WideString(u"my note"), std::nullopt};
  ui.SaveFileAnswers = {WideString(u"/tmp/x Updated.doc")};
  ui.Windows = {{7, {0, 0, 800, 600}}};

  ui.ShowBalloon(u"Bibrix", u"Please select a citation.", {110, 120}, 5000);
  ui.ProgressOpen(kNoWindow, u"Formatting");
  ui.ProgressUpdate(10, 3);
  ui.ProgressClose();
  WideString value = u"start";
  EXPECT_TRUE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"my note");
  EXPECT_FALSE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"my note");  // a cancelled box leaves the value
  WideString file;
  EXPECT_TRUE(ui.PromptSaveFile(
      {u"Please input a file name for update document", u"*.doc|*.doc", u"doc", u"", u"x Updated"},
      file));
  EXPECT_EQ(file, u"/tmp/x Updated.doc");
  EXPECT_FALSE(ui.PromptSaveFile({u"Again"}, file));
  ui.Beep();
  ui.SetWindowPlacement(7, {0, 0, 1344, 1080}, false, true);
  TRect placed;
  ASSERT_TRUE(ui.GetWindowRect(7, placed));
  EXPECT_EQ(placed, (TRect{0, 0, 1344, 1080}));
  EXPECT_FALSE(ui.GetWindowRect(8, placed));
  EXPECT_EQ(ui.Log,
            (std::vector<WideString>{
                u"Balloon Bibrix: Please select a citation. at 110,120 for 5000 ms",
                u"Progress open Formatting",
                u"Progress 3/10",
                u"Progress close",
                u"Input Input Query: Comment: -> my note",
                u"Input Input Query: Comment: -> cancel",
                u"SaveFile Please input a file name for update document -> /tmp/x Updated.doc",
                u"SaveFile Again -> cancel",
                u"Beep",
                u"Place 7 at 0,0,1344,1080 shown",
            }));
}

TEST(TerminalUserInterface, AnswersEveryQuestionWithItsDefault) {
  TTerminalUserInterface ui;
  TStyleChoice choice;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ui.ShowDialog(u"TAddinFrmFormat", choice, kNoWindow), mrCancel);
  WideString value = u"kept";
  EXPECT_FALSE(ui.InputQuery(u"Input Query", u"Comment:", value));
  EXPECT_EQ(value, u"kept");
  WideString file;
  EXPECT_FALSE(ui.PromptSaveFile({u"Save"}, file));
  ui.ProgressOpen(kNoWindow, u"Formatting");
  for (int i = 0; i <= 200; ++i) ui.ProgressUpdate(200, i);
  ui.ProgressClose();
  ui.ShowBalloon(u"Bibrix", u"Done.", {}, 5000);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Dialog TAddinFrmFormat: cancelled"), std::string::npos);
  EXPECT_NE(out.find("Formatting: 50%\n"), std::string::npos);
  EXPECT_NE(out.find("Bibrix: Done.\n"), std::string::npos);
  // One line per percent, not one per update.
  size_t lines = 0;
  for (size_t at = out.find("Formatting: "); at != std::string::npos;
       at = out.find("Formatting: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 101u);
}

}  // namespace
}  // namespace qz::hosts
