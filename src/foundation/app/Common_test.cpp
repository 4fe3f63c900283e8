#include "foundation/app/Common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz {
namespace {

using namespace platform;

class CommonTest : public ::testing::Test {
 protected:
  TScopedMemoryServices Mem;
};

// ----- message boxes --------------------------------------------------------------------------

TEST_F(CommonTest, MessageBoxesCaptionsFlagsAndAnswers) {
  struct Case {
    std::function<int()> Call;  // answers what the helper answered (as an int)
    int Answer;                 // the button the user presses
    const char16_t* Caption;
    uint32_t Flags;
    int Result;
  };
  const std::vector<Case> cases = {
      {[] {
         ShowInformation(u"T");
         return 0;
       },
       IDOK, u"Information", MB_OK | MB_ICONINFORMATION, 0},
      {[] { return ShowInformationEx(u"T", MB_OKCANCEL); }, IDCANCEL, u"Information", MB_OKCANCEL,
       IDCANCEL},
      {[] { return int(AskYesNo(u"T", 0)); }, IDYES, u"Information",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1, 1},
      {[] { return int(AskYesNo(u"T", 1)); }, IDNO, u"Information",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0},
      {[] { return AskYesNoCancel(u"T", 1); }, IDNO, u"Information",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, IDNO},
      {[] { return AskYesNoCancel(u"T", 2); }, IDCANCEL, u"Information",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDCANCEL},
      {[] { return AskYesNoCancel(u"T", 3); }, IDYES, u"Information",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, IDYES},
      // Any other default index counts as 0: Yes is the default.
      {[] { return AskYesNoCancel(u"T", 7); }, IDCANCEL, u"Information",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, IDCANCEL},
      {[] {
         ShowWarning(u"T");
         return 0;
       },
       IDOK, u"Warning", MB_OK | MB_ICONWARNING, 0},
      {[] { return int(ConfirmWarning(u"T", 1, kNoWindow, true)); }, IDYES, u"Warning",
       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, 1},
      {[] {
         ShowError(u"T");
         return 0;
       },
       IDOK, u"Error", MB_OK | MB_ICONERROR, 0},
      {[] { return ShowMessageBox(u"T", u"Own", MB_RETRYCANCEL); }, IDRETRY, u"Own", MB_RETRYCANCEL,
       IDRETRY},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Mem.MessageBoxes.Calls.clear();
    Mem.MessageBoxes.Answers = {c.Answer};
    EXPECT_EQ(c.Call(), c.Result) << i;
    ASSERT_EQ(Mem.MessageBoxes.Calls.size(), 1u) << i;
    EXPECT_EQ(Mem.MessageBoxes.Calls[0].Text, u"T") << i;
    EXPECT_EQ(Mem.MessageBoxes.Calls[0].Caption, c.Caption) << i;
    EXPECT_EQ(Mem.MessageBoxes.Calls[0].Flags, c.Flags) << i;
  }
}

TEST_F(CommonTest, TheX86AddinAsksUnderTheCaptionQuestion) {
  const TBuildProfile saved = GetBuildProfile();
  const std::pair<TBuildProfile, const char16_t*> cases[] = {
      {TBuildProfile::bpWordAddinX64, u"Information"},
      {TBuildProfile::bpWordAddinX86, u"Question"},
      {TBuildProfile::bpWebHost, u"Information"},
  };
  for (const auto& [profile, caption] : cases) {
    SCOPED_TRACE(static_cast<int>(profile));
    SetBuildProfile(profile);
    Mem.MessageBoxes.Calls.clear();
    AskYesNo(u"T", 0);
    AskYesNoCancel(u"T", 0);
    ASSERT_EQ(Mem.MessageBoxes.Calls.size(), 2u);
    EXPECT_EQ(Mem.MessageBoxes.Calls[0].Caption, caption);
    EXPECT_EQ(Mem.MessageBoxes.Calls[1].Caption, u"Information");  // only the Yes/No question
  }
  SetBuildProfile(saved);
}

TEST_F(CommonTest, ConfirmWarningWithoutAskingShowsNothing) {
  EXPECT_TRUE(ConfirmWarning(u"T", 1, kNoWindow, false));
  EXPECT_TRUE(Mem.MessageBoxes.Calls.empty());
}

TEST_F(CommonTest, RightToLeftApplicationsReadBoxesRightToLeft) {
  Mem.Application.RightToLeft = true;
  ShowError(u"T");
  EXPECT_EQ(Mem.MessageBoxes.Calls.at(0).Flags, MB_OK | MB_ICONERROR | MB_RTLREADING);
}

TEST_F(CommonTest, BoxOwnerIsTheControlsFormElseForegroundElseMainForm) {
  Mem.Windows.ParentForms = {{11, 10}};
  Mem.Application.MainForm = 30;
  auto ownerOf = [&](HWND control) {
    Mem.MessageBoxes.Calls.clear();
    ShowInformation(u"T", control);
    return Mem.MessageBoxes.Calls.at(0).Owner;
  };
  Mem.Windows.Foreground = 20;
  EXPECT_EQ(ownerOf(11), 10u);
  EXPECT_EQ(ownerOf(12), 20u);  // a control in no form
  EXPECT_EQ(ownerOf(kNoWindow), 20u);
  Mem.Windows.Foreground = kNoWindow;
  EXPECT_EQ(ownerOf(kNoWindow), 30u);
  Mem.Application.MainForm = kNoWindow;
  EXPECT_EQ(ownerOf(kNoWindow), kNoWindow);
}

TEST_F(CommonTest, CaptionsGoThroughTheCatalogue) {
  SetTranslator([](WideStringView t) { return WideString(u"<") + WideString(t) + u">"; });
  ShowWarning(u"T");
  SetTranslator(nullptr);
  EXPECT_EQ(Mem.MessageBoxes.Calls.at(0).Caption, u"<Warning>");
  EXPECT_EQ(Mem.MessageBoxes.Calls.at(0).Text, u"T");
}

// ----- cursor and windows ---------------------------------------------------------------------

TEST_F(CommonTest, WaitCursorPair) {
  Mem.Cursor.Cursor = -21;
  const TCursor saved = BeginWaitCursor();
  EXPECT_EQ(saved, -21);
  EXPECT_EQ(Mem.Cursor.Cursor, crHourGlass);
  EndWaitCursor(saved);
  EXPECT_EQ(Mem.Cursor.Changes, (std::vector<TCursor>{crHourGlass, -21}));
}

TEST_F(CommonTest, ForceForegroundWindow) {
  struct Case {
    const char* Name;
    bool Iconic;
    std::deque<bool> Answers;
    bool Result;
    std::vector<std::string> Log;
  };
  const std::vector<Case> cases = {
      {"granted at once", false, {true}, true, {"Attach 1", "SetForegroundWindow 7", "Detach 1"}},
      {"minimised",
       true,
       {true},
       true,
       {"ShowNoActivate 7", "Attach 1", "SetForegroundWindow 7", "Detach 1"}},
      {"granted after a click",
       false,
       {false, true},
       true,
       {"Attach 1", "SetForegroundWindow 7", "Detach 1", "CreateCornerForm 9000",
        "SendLeftClick 0,0", "SetForegroundWindow 7", "FreeCornerForm 9000"}},
      {"refused",
       false,
       {false, false},
       false,
       {"Attach 1", "SetForegroundWindow 7", "Detach 1", "CreateCornerForm 9000",
        "SendLeftClick 0,0", "SetForegroundWindow 7", "FreeCornerForm 9000"}},
  };
  for (const auto& c : cases) {
    Mem.Windows.Log.clear();
    Mem.Windows.Foreground = 1;
    Mem.Windows.Iconic.clear();
    if (c.Iconic) Mem.Windows.Iconic.insert(7);
    Mem.Windows.SetForegroundAnswers = c.Answers;
    EXPECT_EQ(ForceForegroundWindow(7), c.Result) << c.Name;
    EXPECT_EQ(Mem.Windows.Log, c.Log) << c.Name;
  }
  Mem.Windows.Log.clear();
  EXPECT_TRUE(ForceForegroundWindow(1));  // already in front: nothing to do
  EXPECT_TRUE(Mem.Windows.Log.empty());
}

TEST(CommonPlainTest, IsInRange) {
  EXPECT_TRUE(IsInRange(1, 1, 3));
  EXPECT_TRUE(IsInRange(3, 1, 3));
  EXPECT_FALSE(IsInRange(0, 1, 3));
  EXPECT_FALSE(IsInRange(4, 1, 3));
}

// ----- programs -------------------------------------------------------------------------------

TEST_F(CommonTest, RunProgramAndWaitScripted) {
  // No program named: nothing is started.
  EXPECT_EQ(RunProgramAndWait({}, SW_SHOWNORMAL, false, INFINITE), -1);
  EXPECT_EQ(RunProgramAndWait({u""}, SW_SHOWNORMAL, false, INFINITE), -1);
  EXPECT_TRUE(Mem.Processes.Starts.empty());

  Mem.Processes.Scripts = {{false, 0, 0}};
  EXPECT_EQ(RunProgramAndWait({u"prog"}, SW_SHOWNORMAL, false, INFINITE), -1);

  Mem.Processes.Scripts = {{true, 5, 0}};
  EXPECT_EQ(RunProgramAndWait({u"prog", u"a b"}, SW_SHOWMINIMIZED, false, INFINITE), 5);
  EXPECT_EQ(Mem.Processes.Starts.back().Argv, (std::vector<WideString>{u"prog", u"a b"}));
  EXPECT_EQ(Mem.Processes.Starts.back().ShowCommand, SW_SHOWMINIMIZED);
  EXPECT_EQ(Mem.Processes.WaitTimeouts.back(), INFINITE);

  // Out of time: the program is ended and the time-out code answered; its handle is closed.
  Mem.Processes.Scripts = {{true, 5, 1}};
  EXPECT_EQ(RunProgramAndWait({u"prog"}, SW_SHOWNORMAL, false, 250), 2147483647);
  EXPECT_EQ(Mem.Processes.WaitTimeouts.back(), 250u);
  EXPECT_EQ(Mem.Processes.Terminated.size(), 1u);
  EXPECT_EQ(Mem.Processes.Closed.size(), 2u);  // the program that never started has no handle
}

TEST_F(CommonTest, RunProgramAndWaitProcessingMessages) {
  Mem.Processes.Scripts = {{true, 9, 3}};
  EXPECT_EQ(RunProgramAndWait({u"prog"}, SW_SHOWNORMAL, true, 0), 9);
  EXPECT_EQ(Mem.Application.ProcessMessagesCalls, 3);
  EXPECT_TRUE(Mem.Processes.Terminated.empty());

  // The application is asked to end while the program still runs: the wait ends, the program
  // goes on and is not ended.
  Mem.Application.ProcessMessagesCalls = 0;
  Mem.Application.TerminateAfterTurns = 2;
  Mem.Processes.Scripts = {{true, 9, 100}};
  EXPECT_EQ(RunProgramAndWait({u"prog"}, SW_SHOWNORMAL, true, 0), STILL_ACTIVE);
  EXPECT_EQ(Mem.Application.ProcessMessagesCalls, 2);
  EXPECT_TRUE(Mem.Processes.Terminated.empty());
  EXPECT_EQ(Mem.Processes.Closed.size(), 2u);
}

class RealProgramsTest : public CommonTest {
 protected:
  RealProgramsTest() { Services().Processes = std::make_unique<TLinuxProcesses>(); }
};

TEST_F(RealProgramsTest, RunProgramAndWaitWithRealChildren) {
  EXPECT_EQ(RunProgramAndWait({u"/bin/sh", u"-c", u"exit 3"}, SW_SHOWNORMAL, false, INFINITE), 3);
  EXPECT_EQ(RunProgramAndWait({u"/bin/sh", u"-c", u"exit 4"}, SW_SHOWNORMAL, true, 0), 4);
  EXPECT_EQ(RunProgramAndWait({u"/bin/sleep", u"30"}, SW_SHOWNORMAL, false, 100), 2147483647);
  EXPECT_EQ(RunProgramAndWait({u"/no/such/program"}, SW_SHOWNORMAL, false, INFINITE), -1);
  // A command line is not a program name: it is never split or handed to a shell.
  EXPECT_EQ(RunProgramAndWait({u"/bin/sh -c 'exit 3'"}, SW_SHOWNORMAL, false, INFINITE), -1);
}

// ----- lists and text -------------------------------------------------------------------------

TEST(CommonPlainTest, UpdateMRUList) {
  auto listOf = [](std::initializer_list<const char16_t*> items) {
    auto list = std::make_unique<TWideStringList>();
    for (const char16_t* s : items) list->Add(s);
    return list;
  };
  auto textOf = [](TWideStringList& list) { return list.Text(); };

  auto list = listOf({u"a", u"b", u"c", u"d"});
  int changes = 0;
  list->OnChange = [&] { ++changes; };
  UpdateMRUList(u"c", *list, 10, 0);
  EXPECT_EQ(textOf(*list), u"c\r\na\r\nb\r\nd\r\n");
  EXPECT_EQ(changes, 1);  // one update for the whole change
  UpdateMRUList(u"", *list, 1, 0);
  EXPECT_EQ(list->Count(), 4);

  auto full = listOf({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"});
  UpdateMRUList(u"new", *full, 10, 0);
  EXPECT_EQ(full->Count(), 10);
  EXPECT_EQ(full->Get(0), u"new");
  EXPECT_EQ(full->Get(9), u"8");

  auto unbounded = listOf({u"0", u"1", u"2"});
  UpdateMRUList(u"x", *unbounded, 0, 1);
  EXPECT_EQ(textOf(*unbounded), u"0\r\nx\r\n1\r\n2\r\n");
}

TEST(CommonPlainTest, TrimRightCharsAndFileNames) {
  EXPECT_EQ(TrimRightChars(u"Smith, J., ,", u","), u"Smith, J.");
  EXPECT_EQ(TrimRightChars(u"Smith\t\r\n \x01", u""), u"Smith");
  EXPECT_EQ(TrimRightChars(u";;", u";"), u"");
  EXPECT_EQ(TrimRightChars(u"a;b", u";"), u"a;b");
  EXPECT_EQ(ExtractFileNameNoExt(u"C:\\a\\b.txt"), u"b");
  EXPECT_EQ(ExtractFileNameNoExt(u"/home/u/Style.v2.ens"), u"Style.v2");
  EXPECT_EQ(ExtractFileNameNoExt(u"/a.b/name"), u"name");
}

// ----- clipboard ------------------------------------------------------------------------------

TClipboardData Utf16Data(WideStringView s) {
  TClipboardData d;
  for (WideChar c : s) {
    d.push_back(static_cast<uint8_t>(c & 0xFF));
    d.push_back(static_cast<uint8_t>(c >> 8));
  }
  d.push_back(0);
  d.push_back(0);
  return d;
}

TEST_F(CommonTest, CopyRTFToClipboardPutsRtfAndText) {
  ASSERT_TRUE(CopyRTFToClipboard("{\\rtf1 x}", u"x\x4F60"));
  const uint32_t rtf = Mem.Clipboard.RegisterFormat(u"Rich Text Format");
  EXPECT_EQ(Mem.Clipboard.GetData(rtf),
            TClipboardData({'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}', 0}));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_UNICODETEXT), Utf16Data(u"x\x4F60"));
  EXPECT_EQ(Mem.Clipboard.Log,
            (std::vector<std::string>{"Open", "Empty", "SetData 49152", "SetData 13", "Close"}));
  // Without text only the RTF is there; the text of before is gone with the emptying.
  ASSERT_TRUE(CopyRTFToClipboard("{\\rtf1 y}"));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_UNICODETEXT), std::nullopt);
}

TEST_F(CommonTest, CopyRTFToClipboardWaitsForABusyClipboard) {
  Mem.Clipboard.LockedOpens = 5;
  EXPECT_TRUE(CopyRTFToClipboard("{\\rtf1 x}"));
  EXPECT_EQ(Mem.Clipboard.OpenCalls, 6);
  EXPECT_EQ(Mem.Sleep.Pauses, std::vector<unsigned>(5, 50));
}

TEST_F(CommonTest, CopyRTFToClipboardFailsQuietlyAndSaysSo) {
  ASSERT_TRUE(CopyTextToClipboard(u"before"));
  // Held by someone else for good: about a second of retries, then false, nothing changed.
  Mem.Clipboard.LockedOpens = -1;
  Mem.Clipboard.OpenCalls = 0;
  EXPECT_FALSE(CopyRTFToClipboard("{\\rtf1 x}", u"x"));
  EXPECT_EQ(Mem.Clipboard.OpenCalls, 20);
  EXPECT_EQ(Mem.Sleep.Pauses, std::vector<unsigned>(19, 50));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_UNICODETEXT), Utf16Data(u"before"));

  // A refused write still closes the clipboard.
  Mem.Clipboard.LockedOpens = 0;
  Mem.Clipboard.FailSetData = true;
  Mem.Clipboard.CloseCalls = 0;
  EXPECT_FALSE(CopyRTFToClipboard("{\\rtf1 x}", u"x"));
  EXPECT_EQ(Mem.Clipboard.CloseCalls, 1);
  EXPECT_FALSE(CopyTextToClipboard(u"x"));
  EXPECT_EQ(Mem.Clipboard.CloseCalls, 2);
}

TEST_F(CommonTest, CopyTextToClipboardAnsiAndUnicode) {
  SetSystemAnsiCodePage(936);
  ASSERT_TRUE(CopyTextToClipboard(u"a\x4F60\xE9"));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_TEXT), TClipboardData({'a', 0xC4, 0xE3, 0xA8, 0xA6, 0}));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_UNICODETEXT), Utf16Data(u"a\x4F60\xE9"));
  SetSystemAnsiCodePage(1252);
  ASSERT_TRUE(CopyTextToClipboard(u"a\x4F60\xE9"));
  EXPECT_EQ(Mem.Clipboard.GetData(CF_TEXT), TClipboardData({'a', '?', 0xE9, 0}));
  ResetProcessObjects();
  Mem.Clipboard.LockedOpens = 1;
  EXPECT_FALSE(CopyTextToClipboard(u"x"));  // no waiting for a busy clipboard here
  EXPECT_TRUE(Mem.Sleep.Pauses.empty());
}

// ----- measures and colours -------------------------------------------------------------------

TEST_F(CommonTest, PointsAndPixels) {
  struct Case {
    int Ppi;
    double Points;
    int32_t Pixels;
  };
  const std::vector<Case> cases = {
      {96, 12, 16},     {96, 10.5, 14}, {120, 10, 17}, {96, 0.375, 0},  // 0.5 -> 0
      {96, 1.125, 2},                                                   // 1.5 -> 2
      {96, 1.875, 2},                                                   // 2.5 -> 2
      {96, -1.125, -2}, {144, 0, 0},
  };
  for (const auto& c : cases) {
    Mem.Screen.Ppi = c.Ppi;
    EXPECT_EQ(PointsToPixels(c.Points), c.Pixels) << c.Ppi << " " << c.Points;
  }
  Mem.Screen.Ppi = 96;
  EXPECT_THROW(PointsToPixels(2e9), ERangeError);
  EXPECT_THROW(PointsToPixels(-2e9), ERangeError);
  EXPECT_THROW(PointsToPixels(std::nan("")), ERangeError);
  EXPECT_DOUBLE_EQ(PixelsToPoints(16), 12.0);
  Mem.Screen.Ppi = 120;
  EXPECT_DOUBLE_EQ(PixelsToPoints(10), 6.0);
}

TEST(CommonPlainTest, FloatMod) {
  EXPECT_DOUBLE_EQ(FloatMod(7.5, 2), 1.5);
  EXPECT_DOUBLE_EQ(FloatMod(-7.5, 2), -1.5);
  EXPECT_DOUBLE_EQ(FloatMod(36, 36), 0);
  EXPECT_DOUBLE_EQ(FloatMod(100.25, 36), 28.25);
}

TEST_F(CommonTest, ColourShades) {
  constexpr TColor clWindow = 0xFF000000 | COLOR_WINDOW;
  constexpr TColor clHighlight = 0xFF000000 | COLOR_HIGHLIGHT;
  EXPECT_TRUE(IsSystemColor(clWindow));
  EXPECT_FALSE(IsSystemColor(0x00FFFFFF));
  EXPECT_FALSE(IsSystemColor(0x1F000005));
  EXPECT_EQ(DarkenColor(0x0000FF, 40), 0x0000D7u);      // red (255, 0, 0) -> (215, 0, 0)
  EXPECT_EQ(LightenColor(0x0A0AFA, 10), 0x1414FFu);     // (250, 10, 10) -> (255, 20, 20)
  EXPECT_EQ(DarkenColor(0x102030, 0x20), 0x000010u);    // channels below Amount stop at 0
  EXPECT_EQ(DarkenColor(clWindow, 15), 0xF0F0F0u);      // white of the scheme, resolved
  EXPECT_EQ(LightenColor(clHighlight, 96), 0xFFD860u);  // (0, 120, 215) -> (96, 216, 255)
  Mem.SystemColors.Colors[COLOR_WINDOW] = 0x203040;
  EXPECT_EQ(DarkenColor(clWindow, 0), 0x203040u);
  EXPECT_EQ(LightenColor(0x7F203040, 0), 0x203040u);  // the top byte is dropped
}

}  // namespace
}  // namespace qz
