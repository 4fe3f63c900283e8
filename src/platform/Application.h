// The application object of the running program or host: its main form, its message loop and the
// defaults of its pop-up windows and hints.
#pragma once

#include <deque>

#include "platform/PlatformTypes.h"

namespace platform {

enum class TPopupMode { pmNone, pmAuto, pmExplicit };

struct TApplicationProperties {
  bool MainFormOnTaskBar = false;  // the main form has a task-bar button of its own
  TPopupMode ModalPopupMode = TPopupMode::pmNone;
  int HintPause = 500;       // milliseconds before a hint appears
  int HintHidePause = 2500;  // milliseconds a hint stays
};

class IApplication {
 public:
  virtual ~IApplication() = default;
  virtual HWND GetMainForm() = 0;
  virtual bool IsRightToLeft() = 0;
  // Handles the messages waiting for the user-interface thread.
  virtual void ProcessMessages() = 0;
  // True once the application has been asked to end.
  virtual bool Terminated() = 0;
  virtual TApplicationProperties& Properties() = 0;
};

// For tests: scripted answers and a count of message-loop turns.
class TMemoryApplication : public IApplication {
 public:
  HWND GetMainForm() override { return MainForm; }
  bool IsRightToLeft() override { return RightToLeft; }
  void ProcessMessages() override {
    ++ProcessMessagesCalls;
    if (TerminateAfterTurns > 0 && ProcessMessagesCalls >= TerminateAfterTurns) IsTerminated = true;
  }
  bool Terminated() override { return IsTerminated; }
  TApplicationProperties& Properties() override { return Props; }

  HWND MainForm = kNoWindow;
  bool RightToLeft = false;
  bool IsTerminated = false;
  // When above 0, the application is asked to end after that many turns of the message loop.
  int TerminateAfterTurns = 0;
  int ProcessMessagesCalls = 0;
  TApplicationProperties Props;
};

// Linux without a display service: no main form and no messages to handle.
class THeadlessApplication : public IApplication {
 public:
  HWND GetMainForm() override { return kNoWindow; }
  bool IsRightToLeft() override { return false; }
  void ProcessMessages() override {}
  bool Terminated() override { return false; }
  TApplicationProperties& Properties() override { return FProps; }

 private:
  TApplicationProperties FProps;
};

}  // namespace platform
