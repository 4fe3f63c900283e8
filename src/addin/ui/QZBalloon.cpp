/*
 * Computes where a balloon notice goes, how wide it is and how long it stays, and leaves the
 * drawing to the user-interface service. SetData must come before Show: it stores the texts,
 * measures them, corrects the position and starts the time. No timer runs here; the balloon
 * expires when Visible is asked and finds the time used up.
 */
#include "addin/ui/QZBalloon.h"

#include <algorithm>

#include "foundation/app/Common.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::addin {

namespace {

platform::TMeasureFont LabelFont(bool bold) { return {u"Tahoma", 8, bold}; }

// The message as the tool-tip's prompt text: split into lines at CR LF, CR or LF, each line
// ended by CR LF.
size_t PromptLength(WideStringView msg) {
  // For "a", CR LF, "b" the two lines hold 2 units and their ends add 4, giving 6. An empty
  // message gives 0, and a break at the very end opens no further line.
  size_t length = 0;
  size_t lines = 0;
  size_t i = 0;
  while (i < msg.size()) {
    const size_t start = i;
    while (i < msg.size() && msg[i] != u'\r' && msg[i] != u'\n') ++i;
    length += i - start;
    ++lines;
    // CR is tested before LF so that the pair counts as one break; LF followed by CR counts as
    // two.
    if (i < msg.size() && msg[i] == u'\r') ++i;
    if (i < msg.size() && msg[i] == u'\n') ++i;
  }
  return length + 2 * lines;
}

}  // namespace

uint32_t BalloonTimerInterval(TAutoCloseMode AMode, uint32_t ATimeOut, WideStringView ATitle,
                              WideStringView AMsg, int32_t ACodePage) {
  switch (AMode) {
    case acNone:
      return 0;
    case acAction:
      return 2000;
    case acTimeOut:
      return std::max<uint32_t>(ATimeOut, 500);
    case acAutoCalc: {
      // A title of 4 bytes and a prompt of 6 units give 10 * 100 = 1000, which is raised to 2000;
      // the minimum stops mattering above 20.
      const size_t count = WideToCodePage(ATitle, ACodePage).size() + PromptLength(AMsg);
      return static_cast<uint32_t>(std::max<size_t>(count * 100, 2000));
    }
  }
  return 0;
}

uint32_t BalloonAutoCalcTimeout(WideStringView ATitle, WideStringView AMsg, int32_t ACodePage) {
  // The 5000 has no effect, as acAutoCalc does not read ATimeOut.
  return BalloonTimerInterval(acAutoCalc, 5000, ATitle, AMsg, ACodePage);
}

TfrmBalloon::TfrmBalloon(qz::hosts::IUserInterface& AUI, platform::IClock& AClock,
                         platform::ITextMeasurer& AMeasurer, bool AX86Rule)
    : FUI(AUI), FClock(AClock), FMeasurer(AMeasurer), FX86Rule(AX86Rule) {}

int TfrmBalloon::TitleWidth() const {
  return PointsToPixels(FMeasurer.TextWidth(FTitle, LabelFont(true)));
}

int TfrmBalloon::MsgWidth() const {
  return PointsToPixels(FMeasurer.TextWidth(FMsg, LabelFont(false)));
}

void TfrmBalloon::SetData(WideStringView AMsg, qz::hosts::TPoint APos, WideStringView ATitle) {
  FLeft = APos.X;
  FTop = APos.Y;
  FPos = APos;
  FTitle = ATitle;
  FMsg = AMsg;
  FWidth = std::max(TitleWidth(), MsgWidth()) + 14;
  const int screenWidth = FUI.ScreenRect().Width();
  // With a screen 1920 wide, a balloon 120 wide at 1900 moves to 1920 - 120 - 7 = 1793 and ends at
  // 1913.
  if (screenWidth < FLeft + FWidth) FLeft = screenWidth - FWidth - 7;
  FTimeOut = FX86Rule ? BalloonAutoCalcTimeout(FTitle, FMsg, GetSystemAnsiCodePage()) : kTimeOutMs;
  // The time counts from here, not from Show.
  FShownAt = FClock.NowMs();
}

void TfrmBalloon::Show() {
  FShown = true;
  FUI.ShowBalloon(FTitle, FMsg, {FLeft, FTop}, FTimeOut);
}

void TfrmBalloon::Click() { FShown = false; }

bool TfrmBalloon::Visible() {
  if (FShown && FClock.NowMs() - FShownAt >= FTimeOut) FShown = false;
  return FShown;
}

void ShowBalloonAt(TfrmBalloon& ABalloon, WideStringView AMsg, qz::hosts::TPoint APos,
                   WideStringView ATitle) {
  ABalloon.SetData(AMsg, APos, ATitle);
  ABalloon.Show();
}

void ShowBalloonAtCursor(TfrmBalloon& ABalloon, WideStringView AMsg, WideStringView ATitle) {
  const qz::hosts::TPoint cursor = ABalloon.UI().CursorPos();
  ShowBalloonAt(ABalloon, AMsg, {cursor.X + 10, cursor.Y + 20}, ATitle);
}

}  // namespace qz::addin
