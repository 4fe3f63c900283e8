/*
 * Tests the notice balloon without a real window, screen or timer: a scripted user interface logs
 * what is shown, a manual clock moves time on, and a fixed-width measurer makes the sizes
 * predictable. One group of tests shows balloons and checks their place, width and closing time.
 * The other checks the time-out calculation, first as a plain function and then through a balloon
 * that uses it.
 */
#include "addin/ui/QZBalloon.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz::addin {
namespace {

using qz::hosts::TScriptedUserInterface;

// Every character 7.5 points (10 pixels at 96 pixels per inch), bold or not.
struct TTenPixelMeasurer : platform::ITextMeasurer {
  // The font is ignored, so widths follow from length alone: 25 characters give 187.5 points,
  // which is 250 pixels.
  double TextWidth(WideStringView text, const platform::TMeasureFont&) override {
    return 7.5 * static_cast<double>(text.size());
  }
};

class Balloon : public ::testing::Test {
 protected:
  platform::TScopedMemoryServices FServices;
  TScriptedUserInterface FUI;
  platform::TManualClock FClock;
  TTenPixelMeasurer FMeasurer;
  // Declared last because it is built from the three members above.
  TfrmBalloon FBalloon{FUI, FClock, FMeasurer};
};

TEST_F(Balloon, TakesTheWiderLabelAndStaysInsideTheScreensRightEdge) {
  struct TCase {
    const char* Name;
    const char16_t* Msg;
    int X;
    int Left;
    int Width;
  };
  // The width is the longer text plus 14 pixels: 250 + 14 = 264 for the message, 60 + 14 = 74 for
  // the title. From 1800 the balloon would end at 2064, past the edge at 1920, so it moves to
  // 1649, which leaves a gap of 7. Ending exactly at 1920 still counts as inside.
  const TCase cases[] = {
      {"message wider than the title", u"Please select a citation.", 100, 100, 264},
      {"title wider than the message", u"Hi", 100, 100, 74},
      {"near the right edge", u"Please select a citation.", 1800, 1920 - 264 - 7, 264},
      {"just fits", u"Hi", 1920 - 74, 1920 - 74, 74},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowBalloonAt(FBalloon, c.Msg, {c.X, 500}, u"Bibrix");
    EXPECT_EQ(FBalloon.Left(), c.Left);
    EXPECT_EQ(FBalloon.Top(), 500);  // only the right edge is corrected
    EXPECT_EQ(FBalloon.Width(), c.Width);
  }
  EXPECT_EQ(FUI.Log.back(), u"Balloon Bibrix: Hi at 1846,500 for 5000 ms");
}

TEST_F(Balloon, ClosesAfterFiveSecondsOrAClickAndANewNoticeRestartsTheTime) {
  FUI.Cursor = {300, 400};
  ShowBalloonAtCursor(FBalloon, u"First.", u"Bibrix");
  // The balloon opens 10 pixels right of and 20 below the cursor.
  EXPECT_EQ(FUI.Log.back(), u"Balloon Bibrix: First. at 310,420 for 5000 ms");
  FClock.Advance(4000);
  EXPECT_TRUE(FBalloon.Visible());
  ShowBalloonAtCursor(FBalloon, u"Second.", u"Bibrix");  // gets the full time again
  // This is 8999 ms after the first notice, so a deadline left over from it would have closed the
  // balloon by now.
  FClock.Advance(4999);
  EXPECT_TRUE(FBalloon.Visible());
  EXPECT_EQ(FBalloon.Msg(), u"Second.");
  FClock.Advance(1);
  EXPECT_FALSE(FBalloon.Visible());

  ShowBalloonAtCursor(FBalloon, u"Third.", u"Bibrix");
  FBalloon.Click();
  EXPECT_FALSE(FBalloon.Visible());
}

TEST(BalloonTimeOut, TheX86RuleCountsTheTitleInBytesOfTheAnsiCodePage) {
  struct TCase {
    const char* Name;
    TAutoCloseMode Mode;
    uint32_t TimeOut;
    const char16_t* Title;
    const char16_t* Msg;
    int32_t CodePage;
    uint32_t Expected;
  };
  // The automatic rule gives 100 ms per byte, with 2 bytes added per message line, and at least
  // 2000 ms. Thus 6 + 20 + 2 = 28 bytes give 2800, while 6 + 6 + 2 = 14 would give 1400 and is
  // raised. The four-character title counts 8 bytes in page 936 but 4 in page 1252: 3000 against
  // 2600.
  const TCase cases[] = {
      {"6 + 20 + CR LF", acAutoCalc, 5000, u"Bibrix", u"12345678901234567890", 1252, 2800},
      {"below the minimum", acAutoCalc, 5000, u"Bibrix", u"Short.", 1252, 2000},
      {"two lines, each with CR LF", acAutoCalc, 5000, u"Bibrix", u"1234567890\r\n1234567890", 1252,
       3000},
      {"lone LF splits too", acAutoCalc, 5000, u"Bibrix", u"1234567890\n1234567890", 1252, 3000},
      {"a double-byte title counts its bytes", acAutoCalc, 5000, u"\u6587\u732e\u7ba1\u7406",
       u"12345678901234567890", 936, 3000},
      {"the same title in a single-byte page", acAutoCalc, 5000, u"\u6587\u732e\u7ba1\u7406",
       u"12345678901234567890", 1252, 2600},
      {"time-out has a floor", acTimeOut, 100, u"", u"", 1252, 500},
      {"time-out as given", acTimeOut, 7000, u"", u"", 1252, 7000},
      {"action", acAction, 9000, u"", u"", 1252, 2000},
      {"none", acNone, 9000, u"", u"", 1252, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BalloonTimerInterval(c.Mode, c.TimeOut, c.Title, c.Msg, c.CodePage), c.Expected);
  }
}

TEST(BalloonTimeOut, TheX86BalloonUsesItsRuleOnTheConfiguredCodePage) {
  platform::TScopedMemoryServices services;
  TScriptedUserInterface ui;
  platform::TManualClock clock;
  TTenPixelMeasurer measurer;
  TfrmBalloon balloon(ui, clock, measurer, true);
  // The code page is a global setting, so it is changed only while the balloon is shown and then
  // put back for later tests.
  const int32_t saved = GetSystemAnsiCodePage();
  SetSystemAnsiCodePage(1252);
  ShowBalloonAt(balloon, u"12345678901234567890", {0, 0}, u"Bibrix");
  SetSystemAnsiCodePage(saved);
  EXPECT_EQ(balloon.TimeOut(), 2800u);
  clock.Advance(2799);
  EXPECT_TRUE(balloon.Visible());
  clock.Advance(1);
  EXPECT_FALSE(balloon.Visible());
}

}  // namespace
}  // namespace qz::addin
