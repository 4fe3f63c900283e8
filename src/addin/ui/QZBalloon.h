// The balloon notice: a small window near the mouse pointer with a bold title and a message that
// closes by itself. The model keeps what the window shows (place, width, texts) and when it
// closes, on the clock it is given; the user-interface service draws it. A new notice while one
// is shown replaces its texts, moves it and restarts its time.
//
// The 64-bit add-in closes the balloon on a click or after 5000 ms. The 32-bit add-in's balloon
// stays for a time that grows with its texts (BalloonAutoCalcTimeout), or until the user acts.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "hosts/UserInterface.h"
#include "platform/Clock.h"
#include "platform/TextMeasurer.h"

namespace qz::addin {

// How the 32-bit balloon closes: never by itself, at the user's next action, after TimeOut, or
// after a time computed from its texts.
enum TAutoCloseMode : uint8_t { acNone, acAction, acTimeOut, acAutoCalc };

// The 32-bit balloon's timer interval in milliseconds for its mode (0: no timer): acAction
// 2000; acTimeOut ATimeOut, at least 500; acAutoCalc 100 per counted character, at least 2000,
// where the title counts its bytes in the ANSI code page ACodePage and the message its UTF-16
// units once split into lines, each line ended by CR LF.
uint32_t BalloonTimerInterval(TAutoCloseMode AMode, uint32_t ATimeOut, WideStringView ATitle,
                              WideStringView AMsg, int32_t ACodePage);
// The interval of acAutoCalc, the mode the add-in's notices use.
uint32_t BalloonAutoCalcTimeout(WideStringView ATitle, WideStringView AMsg, int32_t ACodePage);

class TfrmBalloon {
 public:
  static constexpr uint32_t kTimeOutMs = 5000;
  static constexpr int kHeight = 49;

  // Every argument must outlive the balloon. AX86Rule: the 32-bit build's time-out by the
  // texts (acAutoCalc, in the system's ANSI code page) in place of the fixed 5000 ms.
  TfrmBalloon(qz::hosts::IUserInterface& AUI, platform::IClock& AClock,
              platform::ITextMeasurer& AMeasurer, bool AX86Rule = false);

  // Places and sizes the balloon for the texts at APos (screen coordinates) and restarts its
  // time: the width is that of the wider label plus 14; a balloon that would pass the screen's
  // right edge moves left so that its right edge lies 7 pixels inside (only that edge counts).
  void SetData(WideStringView AMsg, qz::hosts::TPoint APos, WideStringView ATitle);
  // Shows the balloon where SetData put it.
  void Show();
  // A click on the balloon closes it.
  void Click();
  // Whether it is still shown; the time running out closes it.
  bool Visible();

  int Left() const noexcept { return FLeft; }
  int Top() const noexcept { return FTop; }
  int Width() const noexcept { return FWidth; }
  const WideString& Title() const noexcept { return FTitle; }
  const WideString& Msg() const noexcept { return FMsg; }
  uint32_t TimeOut() const noexcept { return FTimeOut; }
  qz::hosts::IUserInterface& UI() noexcept { return FUI; }
  // The labels' widths in pixels, as they size themselves to their texts.
  int TitleWidth() const;
  int MsgWidth() const;

 private:
  qz::hosts::IUserInterface& FUI;
  platform::IClock& FClock;
  platform::ITextMeasurer& FMeasurer;
  bool FX86Rule;
  qz::hosts::TPoint FPos{};
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 137;
  WideString FTitle;
  WideString FMsg;
  uint32_t FTimeOut = kTimeOutMs;
  bool FShown = false;
  uint64_t FShownAt = 0;
};

// Shows the notice at APos.
void ShowBalloonAt(TfrmBalloon& ABalloon, WideStringView AMsg, qz::hosts::TPoint APos,
                   WideStringView ATitle);
// Shows the notice 10 pixels right of and 20 below the mouse pointer.
void ShowBalloonAtCursor(TfrmBalloon& ABalloon, WideStringView AMsg, WideStringView ATitle);

}  // namespace qz::addin
