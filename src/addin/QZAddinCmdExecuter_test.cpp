// The executer's commands through the add-in object: every precondition at the cursor and in the
// main application, the balloons, what reaches the session, the dialogs by kind, the window
// arrangement and its scale table.
#include "addin/QZAddinCmdExecuter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "addin/AddinTestEnv_test.h"
#include "addin/ui/QZBalloon.h"
#include "addin/wizard/QZDialogs.h"
#include "testsupport/TestSupport.h"

namespace qz::addin {
namespace {

using namespace qz::addin::test;

// Each constant is one whole field in the markup: its code between the bars, then its shown
// result. The tests cut it with substr(0, 5), just after "{F| A", and put the cursor mark {^}
// there, so the cursor stands inside the field.
const WideString kCite = u"{F| ADDIN QZ.Ref.{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F} |(Smith)}";
const WideString kComment = u"{F| ADDIN QZ.Cmt.{0B9E8D7C-6A5F-4E3D-8C2B-1A0F9E8D7C6B} |[1]}";
const WideString kBib = u"{F| ADDIN QZ.Bib |Smith 2019.}";

class ExecuterTest : public testing::Test, public AddinFixture {
 protected:
  // The file has to be written before LoadDatabase() names it, and the main application is started
  // before Connect(), so each test begins with an add-in that can reach a running application with
  // database db1.
  void SetUp() override {
    // The two references have the consecutive IDs 101 and 102, which Select() counts on. The UID
    // of the first is also the one in kCite.
    const std::string items =
        "<References><Item><ID>101</ID><UID>{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F}</UID>"
        "<Title>A</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag>"
        "<Author>Smith, J.</Author><Year>2019</Year><Details/><Extra/></Item>"
        "<Item><ID>102</ID><UID>{0B9E8D7C-6A5F-4E3D-8C2B-1A0F9E8D7C6B}</UID>"
        "<Title>B</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag>"
        "<Author>Dupont, M.</Author><Year>2020</Year><Details/><Extra/></Item></References>";
    qz::test::WriteFileBytes(Temp.Dir() + "refs.xml", items);
    MainApp->LoadDatabase(u"db1", AsciiToWide(Temp.Dir()) + u"refs.xml");
    MainApp->Start();
    Connect();
  }
  // Runs a command with the cursor where the markup puts it; answers the balloons.
  std::vector<WideString> Run(WideStringView markup, TQZAddinCommand cmd, WideString param = {}) {
    // The logs are cleared after the document is made, so they hold just what the command causes.
    // Each call starts with a new document and empty logs, and a test that looks at a log
    // afterwards sees the last call alone.
    NewDoc(markup);
    Log.clear();
    Host.UI.Log.clear();
    Addin->ExecuteCommand(cmd, param);
    return Balloons();
  }
  // Selects the first refs references by ID: 2 gives 101 and 102, 0 leaves nothing selected. The
  // database holds two, so a larger number would name references that do not exist.
  void Select(int refs) {
    MainApp->Library().SelectedReferenceIDs.clear();
    for (int i = 0; i < refs; ++i) MainApp->Library().SelectedReferenceIDs.push_back(101 + i);
  }
  TRecordingSession& Session() { return *Sessions->Sessions.back().second; }

  qz::test::TempDir Temp;
};

using Lines = std::vector<WideString>;

// A new citation is accepted in plain text, inside a citation and inside a comment; the
// bibliography and foreign fields are refused with a balloon. The number that ends the expected
// log line is the count of references handed to the session.
TEST_F(ExecuterTest, InsertCitation) {
  struct Case {
    const char* Name;
    int Selected;
    WideString Markup;
    Lines Balloons;
    Lines Log;
  };
  const Case cases[] = {
      {"nothing selected", 0, u"a{^}b¶", {u"Please select references to be inserted in Bibrix"},
       {}},
      {"in text", 2, u"a{^}b¶", {}, {u"InsertCitation db1 2"}},
      {"in a citation", 1, u"a" + kCite.substr(0, 5) + u"{^}" + kCite.substr(5) + u"¶", {},
       {u"InsertCitation db1 1"}},
      {"in a comment", 1, u"a" + kComment.substr(0, 5) + u"{^}" + kComment.substr(5) + u"¶", {},
       {u"InsertCitation db1 1"}},
      {"in the bibliography", 1, u"a" + kBib.substr(0, 5) + u"{^}" + kBib.substr(5) + u"¶",
       {u"Please move the insert point out of any other field."},
       {}},
      {"in another field", 1, u"a{F| PAGE {^}|1}¶",
       {u"Please move the insert point out of any other field."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Selected);
    EXPECT_EQ(Run(c.Markup, nacInsert), c.Balloons);
    // The first entry belongs to the session's start. For a refused command the rest must be
    // empty, which shows that no session operation ran after the balloon.
    Lines log(Log.begin() + 1, Log.end());  // after LoadStyle
    EXPECT_EQ(log, c.Log);
  }
}

// Covers the refusals first, then how the comment's text is found: a style that generates
// footnotes takes an empty text without asking, any other style opens the input box. With two
// references the balloon is a notice and does not stop the command, so both still reach the
// session.
TEST_F(ExecuterTest, InsertComment) {
  struct Case {
    const char* Name;
    bool Enabled;
    bool Footnotes;
    int Selected;
    WideString Markup;
    // A value is typed into the input box and confirmed; nullopt cancels the box. Cases that
    // should open no box leave it at nullopt too. An empty string differs from nullopt: the box is
    // confirmed and the session gets "#" as the text.
    std::optional<WideString> Answer;
    Lines Balloons;
    Lines Log;
  };
  const Case cases[] = {
      {"not supported", false, true, 1, u"a{^}¶", {},
       {u"Comment is not supported by current style, please format this document by a "
        u"comment-supported style first"},
       {}},
      {"nothing selected", true, true, 0, u"a{^}¶", {},
       {u"Please select references to be inserted in Bibrix"}, {}},
      {"in a citation", true, true, 1, u"a" + kCite.substr(0, 5) + u"{^}" + kCite.substr(5) + u"¶",
       {}, {u"Please move the insert point out of any other field."}, {}},
      {"two references, footnotes", true, true, 2, u"a{^}¶", {},
       {u"Only one reference can be inserted as comment each time"},
       {u"InsertComment db1 2 \"\""}},
      {"asked for the text", true, false, 1, u"a{^}¶", u"nice", {},
       {u"InsertComment db1 1 \"nice\""}},
      {"an empty text", true, false, 1, u"a{^}¶", u"", {}, {u"InsertComment db1 1 \"#\""}},
      {"cancelled", true, false, 1, u"a{^}¶", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Selected);
    // The hook has to be set before Run(), which opens the new document whose session it prepares.
    // It holds c by reference and is replaced in each round.
    Sessions->OnMade = [&](TRecordingSession& s) {
      s.CommentsOn = c.Enabled;
      s.Footnotes = c.Footnotes;
    };
    // The user types the answer into the input box and presses OK, or cancels it.
    Host.UI.DialogScript.clear();
    // A case that opens no input box leaves its step unused, so the script is emptied before this
    // step is added. Otherwise a later case would be given the answer of an earlier one.
    Host.UI.DialogScript.push_back(
        {WideString(TDlgInput::kKind),
         [&c](IDialogViewModel& m) {
           if (c.Answer) {
             EXPECT_TRUE(m.SetText(u"edtInput", *c.Answer));
           }
         },
         c.Answer ? mrOk : mrCancel});
    EXPECT_EQ(Run(c.Markup, nacInsertComment), c.Balloons);
    Lines log(Log.begin() + 1, Log.end());
    EXPECT_EQ(log, c.Log);
  }
}

// Notes are checked in three states: none selected, a first note without content, and one usable
// note.
TEST_F(ExecuterTest, InsertNote) {
  auto& notes = MainApp->Library().SelectedNotes;
  notes.clear();
  EXPECT_EQ(Run(u"a{^}¶", nacInsertNote),
            Lines{u"Please select a note to be inserted in Bibrix"});
  // The first note decides: it is empty, so the balloon about missing content comes although the
  // second has text. The balloon about several notes follows it.
  notes = {u"", u"{\\rtf1 x}"};
  EXPECT_EQ(Run(u"a{^}¶", nacInsertNote),
            (Lines{u"The selected note contains nothing.",
                   u"You selected more than one notes, but Bibrix adds only the first one."}));
  notes = {u"{\\rtf1\\ansi Note text.}"};
  EXPECT_EQ(Run(u"a{^}¶", nacInsertNote), Lines{});
  // The note is looked for in the document's own description and not in the session log, so this
  // checks the text that really arrived there.
  EXPECT_NE(DescribeWordDocument(*App->ActiveDocument()).find(u"Note text."), WideString::npos);
}

// Edit needs a citation at the cursor. Locate asks which reference is meant, searches on from the
// cursor and, if that fails, once more from the top.
TEST_F(ExecuterTest, EditAndLocate) {
  struct Case {
    const char* Name;
    TQZAddinCommand Cmd;
    WideString Markup;
    // What the session's picker answers; an empty string stands for a cancelled choice, after
    // which no search may be logged.
    WideString Chosen;
    // The session's answers to the two searches. False and then true gives the balloon about
    // continuing from the top; false twice ends the command without a balloon. With FoundNext true
    // the second search must not appear in the log.
    bool FoundNext;
    bool FoundFromTop;
    Lines Balloons;
    Lines Log;
  };
  const WideString inCite = u"a" + kCite.substr(0, 5) + u"{^}" + kCite.substr(5) + u"¶";
  const WideString inBib = u"a" + kBib.substr(0, 5) + u"{^}" + kBib.substr(5) + u"¶";
  const WideString uid = u"{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F}";
  // In the last two rows the same command depends on the cursor: inside the bibliography it goes
  // back to the citation without asking, inside a citation it asks for the reference first and
  // then finds no bibliography.
  const Case cases[] = {
      {"edit without field", nacEdit, u"a{^}¶", {}, true, false, {u"Please select a citation."},
       {}},
      {"edit the bibliography", nacEdit, inBib, {}, true, false,
       {u"The selected field is not a valid Bibrix citation field."}, {}},
      {"edit a citation", nacEdit, inCite, {}, true, false, {}, {u"EditCitation 4"}},
      {"locate outside", nacLocate, u"a{^}¶", {}, true, false,
       {u"The selected field is not a valid Bibrix citation field."}, {}},
      {"locate, cancelled", nacLocate, inCite, {}, true, false, {}, {u"ChooseReference"}},
      {"locate next", nacLocate, inCite, uid, true, false, {},
       {u"ChooseReference", u"LocateNext " + uid}},
      {"locate wraps", nacLocate, inCite, uid, false, true,
       {u"Reached end of document, continued from top."},
       {u"ChooseReference", u"LocateNext " + uid, u"LocateNext " + uid + u" from top"}},
      {"cited nowhere else", nacLocate, inCite, uid, false, false, {},
       {u"ChooseReference", u"LocateNext " + uid, u"LocateNext " + uid + u" from top"}},
      {"back from the bibliography", nacLocateBib, inBib, {}, true, false, {},
       {u"LocateCitation"}},
      {"no bibliography", nacLocateBib, inCite, uid, true, false,
       {u"Bibliography has not been generated in this document."}, {u"ChooseReference"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Sessions->OnMade = [&](TRecordingSession& s) {
      s.Chosen = c.Chosen;
      s.FoundNext = c.FoundNext;
      s.FoundFromTop = c.FoundFromTop;
    };
    EXPECT_EQ(Run(c.Markup, c.Cmd), c.Balloons);
    Lines log(Log.begin() + 1, Log.end());
    EXPECT_EQ(log, c.Log);
  }
  // Run() clears this log for each case, so the one beep counted here is that of the last case,
  // the document without a bibliography.
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Beep"), 1);
}

TEST_F(ExecuterTest, FormatAndStyles) {
  namespace fs = std::filesystem;
  // The styles folder lies beside the configuration folder, not in it. The two styles copied there
  // are all that the Format dialog can offer later.
  const fs::path styles = Model.ConfigDir().parent_path() / "Styles";
  fs::create_directories(styles);
  for (const char* name : {"Author-Date.qzs", "Numbered.qzs"}) {
    fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / name, styles / name);
  }
  // With no style name set, quick format is expected to choose Author-Date, although the recent
  // list names Numbered. The settings are also written to their file, so a command that loads them
  // again gets the same values.
  AddinUserConfig().SetStyleName(u"");
  AddinUserConfig().RecentStyles() = {u"Numbered"};
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Run(u"a¶", nacQuickFormat);
  EXPECT_EQ(Log.back(), u"SwitchStyle Author-Date");
  // The user picks the recent style in the Format dialog; its OK makes the style the user's.
  std::vector<WideString> offered;
  Host.UI.DialogScript.push_back(
      {u"TAddinFrmFormat",
       [&offered](IDialogViewModel& m) {
         for (const TDialogControl& c : m.Controls()) {
           if (c.Id == u"cbbStyles") offered = c.Items;
         }
         // The row is found by a part of its text, so the test depends neither on the order of the
         // list nor on what else a row shows.
         const auto at = std::find_if(offered.begin(), offered.end(), [](const WideString& t) {
           return t.find(u"Numbered") != WideString::npos;
         });
         // On failure ASSERT_NE leaves just this lambda, before a row index could be computed from
         // the end iterator.
         ASSERT_NE(at, offered.end());
         EXPECT_TRUE(m.SelectRow(u"cbbStyles", static_cast<int>(at - offered.begin()), false));
       },
       mrOk});
  Run(u"a¶", nacFormat);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(Log.back(), u"SwitchStyle Numbered");
  EXPECT_EQ(AddinUserConfig().StyleName(), u"Numbered");
  Run(u"a¶", nacFormat);  // no step left: cancelled
  // rfind() with position 0 tests how the line starts. A style load as the last entry means that
  // the cancelled dialog switched nothing.
  EXPECT_EQ(Log.back().rfind(u"LoadStyle", 0), 0u);
  // Synchronised formatting updates first.
  AddinUserConfig().SetSynchronizedFormat(true);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Run(u"a¶", nacQuickFormat);
  // The last two entries show the order: the update has to come before the switch. The selection
  // of a style by name below must keep the same order.
  EXPECT_EQ(Lines(Log.end() - 2, Log.end()), (Lines{u"Update", u"SwitchStyle Numbered"}));
  Run(u"a¶", nacSelStyle, u"Numbered");
  EXPECT_EQ(Lines(Log.end() - 2, Log.end()), (Lines{u"Update", u"SwitchStyle Numbered"}));
  // Synchronised formatting is still on here, so an empty style name has to stop the command
  // before the update as well as before the switch.
  Run(u"a¶", nacSelStyle, u"");
  EXPECT_EQ(Log.size(), 1u);  // only the session's style
  Run(u"a¶", nacUnformat);
  Run(u"a¶", nacPref);
  Lines dialogs;
  for (const WideString& line : Host.UI.Log) {
    if (line.rfind(u"Dialog ", 0) == 0) dialogs.push_back(line);
  }
  // Run() emptied the log before the preference command, so its dialog is the one listed. The
  // script has no step left, which makes the dialog end with cancel.
  EXPECT_EQ(dialogs, (Lines{u"Dialog TAddinFrmPreference -> cancel"}));
}

TEST_F(ExecuterTest, TheMainApplication) {
  MainApp->ClearCallLog();
  Run(u"a¶", nacRunQZ);
  EXPECT_TRUE(MainApp->MainWindow().Visible);
  Run(u"a¶", nacSearch);
  ASSERT_TRUE(MainApp->SearchWindow().has_value());
  EXPECT_EQ(MainApp->SearchWindow()->second, u"MSWord");
  // A main application that cannot be had: the information box, and the command stops.
  MainApp->Stop();
  MainApp->FailCreation(u"cannot start");
  // One reference is selected so that the command cannot end for want of a selection. The missing
  // insert then comes from the main application that cannot be created.
  Select(1);
  Services.MessageBoxes.Calls.clear();
  EXPECT_EQ(Run(u"a{^}¶", nacInsert), Lines{});
  // The single entry is the session's style load: nothing was inserted.
  EXPECT_EQ(Log.size(), 1u);
  ASSERT_FALSE(Services.MessageBoxes.Calls.empty());
}

// The address comes from the system settings. The https address is opened; a file address and a
// plain path must not reach the shell.
TEST_F(ExecuterTest, FindDuplicatesOpensOnlyWebAddresses) {
  struct Case {
    const char16_t* URL;
    size_t Opens;
  };
  for (const Case& c : {Case{u"https://bibrix.example/dup", 1}, Case{u"file:///bin/sh", 0},
                        Case{u"/usr/bin/xterm", 0}}) {
    SCOPED_TRACE(WideToAscii(c.URL));
    TQZConfigSys sys;
    sys.SetURLWordAddinFindDup(c.URL);
    sys.SaveToFile(Model.ConfigFileW("SysConfig.dat"));
    // The objects kept for the process are dropped after the file is saved, so the command reads
    // the new address and not settings loaded for an earlier case.
    ResetProcessObjects();
    Services.Shell.Opens.clear();
    Run(u"a¶", nacFindDuplicate);
    EXPECT_EQ(Services.Shell.Opens.size(), c.Opens);
  }
}

TEST_F(ExecuterTest, FailuresGoToTheHandOffAndAbortsAreSilent) {
  // The answer has to be ready before the command runs. With No given, exactly one box may appear,
  // the question itself.
  Services.MessageBoxes.Answers = {platform::IDNO};
  // The style menu is no command: an internal error, with the question of the hand-off.
  Run(u"a¶", nacStyleMenu);
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_NE(Services.MessageBoxes.Calls[0].Text.find(u"do you think this is an error of Bibrix"),
            WideString::npos);
}

// The notices are the add-in's one balloon at the mouse pointer: near the screen's right edge it
// moves inside, and the next notice replaces the texts of the one shown.
TEST_F(ExecuterTest, NoticesShareTheAddinsBalloon) {
  // The balloon goes 10 to the right of the pointer and 20 below it. At x = 1900 its left edge
  // would be 1910 on a screen 1920 wide, so it is moved left until its right edge is at 1913; its
  // top is 500 + 20 = 520.
  Host.UI.Cursor = {1900, 500};
  Select(0);
  EXPECT_EQ(Run(u"a{^}b¶", nacInsert), Lines{u"Please select references to be inserted in Bibrix"});
  TfrmBalloon& balloon = Addin->Balloon();
  EXPECT_TRUE(balloon.Visible());
  EXPECT_EQ(balloon.Title(), u"Bibrix");
  EXPECT_EQ(balloon.Top(), 520);
  EXPECT_EQ(balloon.Left() + balloon.Width(), 1920 - 7);
  ASSERT_FALSE(Host.UI.Log.empty());
  EXPECT_EQ(Host.UI.Log.back(), u"Balloon Bibrix: Please select references to be inserted in "
                                u"Bibrix at " + IntToStr(balloon.Left()) + u",520 for 5000 ms");
  Host.UI.Cursor = {10, 10};
  EXPECT_EQ(Run(u"a{^}b¶", nacEdit), Lines{u"Please select a citation."});
  // Comparing addresses shows that the second notice used the same balloon object. At pointer (10,
  // 10) there is room, so the plain offsets give 20 and 30.
  EXPECT_EQ(&Addin->Balloon(), &balloon);
  EXPECT_EQ(balloon.Msg(), u"Please select a citation.");
  EXPECT_EQ(balloon.Left(), 20);
  EXPECT_EQ(balloon.Top(), 30);
}

TEST(ArrangeWindowsTest, TheScaleTableAndTheArithmetic) {
  struct Case {
    int32_t DPI;
    double Scale;
  };
  // The scale is looked up, not computed: 216 is 96 times 2.25 but is not in the table and gives
  // 1, while 218 gives 2.25.
  for (const Case& c : {Case{96, 1}, Case{106, 1.1}, Case{120, 1.25}, Case{216, 1},
                        Case{218, 2.25}, Case{221, 2.3}, Case{0, 1}}) {
    EXPECT_EQ(WindowScaleOfDPI(c.DPI), c.Scale) << c.DPI;
  }
  struct Arrange {
    TRect Monitor;
    int32_t DPI;
    TRect Word;
    int32_t MainLeft, MainWidth, MainHeight;
  };
  // In the second case Word gets 1920 / 10 * 7 = 1344, unscaled. The main window is divided by
  // 1.25: left 1075.2 becomes 1075, width 576 gives 460.8 and becomes 460, height is 864.
  const Arrange cases[] = {
      {{0, 0, 1920, 1080}, 96, {0, 0, 1344, 1080}, 1344, 576, 1080},
      {{0, 0, 1920, 1080}, 120, {0, 0, 1344, 1080}, 1075, 460, 864},
      // A monitor whose left edge is not 0: seven tenths of its own width.
      {{1920, 0, 3520, 900}, 96, {1920, 0, 3040, 900}, 3040, 480, 900},
      // Integer division first: L + C = 1100 at 106 gives 999.
      {{400, 0, 1409, 1000}, 106, {400, 0, 1100, 1000}, 999, 280, 909},
  };
  // In the last case the width 1009 gives 1009 / 10 * 7 = 700, so Word ends at 1100. As 1.1 has no
  // exact binary form, 1100 / 1.1 falls just below 1000 and is truncated to 999.
  for (const Arrange& c : cases) {
    const TArrangement a = ArrangeWindows(c.Monitor, WindowScaleOfDPI(c.DPI));
    EXPECT_EQ(a.Word, c.Word);
    EXPECT_EQ(a.MainLeft, c.MainLeft);
    EXPECT_EQ(a.MainWidth, c.MainWidth);
    EXPECT_EQ(a.MainHeight, c.MainHeight);
  }
}

TEST_F(ExecuterTest, ArrangeWindowsPlacesBoth) {
  Host.UI.Screen = {0, 0, 1000, 800};
  Host.Registry.CreateKey(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\WindowMetrics");
  // The value 120 selects the scale 1.25. Word takes 700 of the 1000 units; the remaining 300
  // become a width of 240, and the height 800 becomes 640.
  Host.Registry.WriteValue(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\WindowMetrics",
                           u"AppliedDPI", TRegValue::DWord(120));
  Run(u"a¶", nacWindows);
  const auto window = MainApp->MainWindow();
  EXPECT_EQ(window.X, 560);  // 700 / 1.25
  EXPECT_EQ(window.Width, 240);
  EXPECT_EQ(window.Height, 640);
  bool placed = false;
  // Word's rectangle is expected in unscaled coordinates, and any line of the log may carry it.
  for (const WideString& line : Host.UI.Log) placed |= line.find(u"at 0,0,700,800") != WideString::npos;
  EXPECT_TRUE(placed);
}

}  // namespace
}  // namespace qz::addin
