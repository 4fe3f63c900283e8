// The user-interface service of the add-ins: what they show besides message boxes (which the
// platform services show): the balloon notice, the progress window, the dialogs, the text-input
// box, the file-save dialog, the beep, and the places of windows on the screen. A dialog is a
// view-model (its state, the check of that state, what OK applies) that the service shows by
// its kind; a scripted host answers from a script in tests, the terminal host answers with the
// defaults in Linux runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "base/QZXBase.h"
#include "platform/PlatformTypes.h"

namespace qz::hosts {

using namespace ::platform;

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// How a dialog was closed (the operating system's button values).
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The state of one dialog. The dialog shows it and edits it; OK is taken only when Validate
// answers no message, otherwise the message is shown and the dialog stays open. What OK applies
// is the opener's business once the dialog answers mrOk.
class IDialogViewModel {
 public:
  virtual ~IDialogViewModel() = default;
  virtual qz::WideString Validate() { return {}; }
};

struct TSaveFileOptions {
  qz::WideString Title{};
  qz::WideString Filter{};      // "description|mask|..."
  qz::WideString DefaultExt{};  // without its dot
  qz::WideString InitialDir{};
  qz::WideString FileName{};  // proposed
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // The mouse pointer's position and the screen's bounds.
  virtual TPoint CursorPos() = 0;
  virtual TRect ScreenRect() = 0;
  // The bounds of the monitor that holds most of the window (the primary one for none).
  virtual TRect MonitorRect(HWND window) = 0;

  // A notice with title and message at a screen position that closes itself after timeoutMs
  // or at a click; a new one replaces one still shown.
  virtual void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                           unsigned timeoutMs) = 0;

  // The progress window: opened over owner, then any number of updates, then closed.
  virtual void ProgressOpen(HWND owner, qz::WideStringView caption) = 0;
  virtual void ProgressUpdate(int range, int position) = 0;
  virtual void ProgressClose() = 0;

  // Shows the dialog of that kind (the name of its form class) modally over owner.
  virtual TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) = 0;
  // A box with a prompt and one edit field starting with value; true on OK with value edited.
  virtual bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                          qz::WideString& value) = 0;
  // True with the chosen file's name; false when the user cancelled.
  virtual bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) = 0;
  virtual void Beep() = 0;

  // Window placement: the window's bounds; and moving, sizing and showing it.
  virtual bool GetWindowRect(HWND window, TRect& bounds) = 0;
  virtual void SetWindowPlacement(HWND window, const TRect& bounds, bool topMost, bool show) = 0;
};

// For tests: answers from scripts and records, one line each, everything shown, in order:
// "Balloon <title>: <message> at x,y for n ms", "Progress open <caption>", "Progress n/m",
// "Progress close", "Dialog <kind> -> <ok|cancel>", "Invalid <kind>: <message>",
// "Input <caption>: <prompt> -> <value|cancel>", "SaveFile <title> -> <name|cancel>", "Beep",
// "Place <window> at l,t,r,b [topmost] [shown]".
class TScriptedUserInterface : public IUserInterface {
 public:
  // One answer of a dialog: the kind expected (empty: any; another kind raises an internal
  // error, so a test notices the wrong dialog), what the user does to the state, and the button.
  // A dialog whose OK does not validate stays open and takes the next step.
  struct TDialogStep {
    qz::WideString Kind;
    std::function<void(IDialogViewModel&)> Edit;
    TModalResult Result = mrOk;
  };

  TPoint CursorPos() override { return Cursor; }
  TRect ScreenRect() override { return Screen; }
  TRect MonitorRect(HWND) override { return Screen; }
  void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                   unsigned timeoutMs) override;
  void ProgressOpen(HWND owner, qz::WideStringView caption) override;
  void ProgressUpdate(int range, int position) override;
  void ProgressClose() override;
  TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) override;
  bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                  qz::WideString& value) override;
  bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) override;
  void Beep() override;
  bool GetWindowRect(HWND window, TRect& bounds) override;
  void SetWindowPlacement(HWND window, const TRect& bounds, bool topMost, bool show) override;

  TPoint Cursor{100, 100};
  TRect Screen{0, 0, 1920, 1080};
  // Steps of the dialogs in order; a dialog without a step left is cancelled.
  std::deque<TDialogStep> DialogScript;
  // Answers of the input boxes and file-save dialogs in order; nothing (or no answer left)
  // cancels.
  std::deque<std::optional<qz::WideString>> InputAnswers;
  std::deque<std::optional<qz::WideString>> SaveFileAnswers;
  // Known windows and their bounds; placing a window records its new bounds here.
  std::vector<std::pair<HWND, TRect>> Windows;
  bool ProgressShown = false;

  std::vector<qz::WideString> Log;
};

// Linux runs without a display service: everything shown is written as a line to the standard
// error stream, and every question gets its default answer: dialogs are cancelled, input boxes
// and file-save dialogs too; progress is written when its percentage changes.
class TTerminalUserInterface : public IUserInterface {
 public:
  TPoint CursorPos() override { return {}; }
  TRect ScreenRect() override { return {0, 0, 1920, 1080}; }
  TRect MonitorRect(HWND) override { return ScreenRect(); }
  void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                   unsigned timeoutMs) override;
  void ProgressOpen(HWND owner, qz::WideStringView caption) override;
  void ProgressUpdate(int range, int position) override;
  void ProgressClose() override;
  TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) override;
  bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                  qz::WideString& value) override;
  bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) override;
  void Beep() override;
  bool GetWindowRect(HWND, TRect&) override { return false; }
  void SetWindowPlacement(HWND, const TRect&, bool, bool) override {}

 private:
  void Line(qz::WideStringView text);
  qz::WideString FCaption;
  int FLastPercent = -1;
};

}  // namespace qz::hosts
