// Which top-level window has the user's attention, and the operations that move it there.
#pragma once

#include <atomic>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace platform {

class IForegroundWindow {
 public:
  virtual ~IForegroundWindow() = default;
  virtual HWND GetForegroundWindow() = 0;
  // Asks for window to become the foreground window; true when the request was granted.
  virtual bool SetForegroundWindow(HWND window) = 0;
  virtual bool IsIconic(HWND window) = 0;
  // Shows a minimised window without activating it.
  virtual void ShowNoActivate(HWND window) = 0;
  // Attaches (or detaches) the input of the thread that owns foreground to the calling thread.
  virtual bool AttachThreadInput(HWND foreground, bool attach) = 0;
  // A borderless stay-on-top helper form of 1 x 1 pixel, shown at the top-left screen corner.
  virtual HWND CreateCornerForm() = 0;
  virtual void FreeCornerForm(HWND form) = 0;
  // One synthetic left button press and release at the absolute screen position.
  virtual void SendLeftClick(int x, int y) = 0;
  // The form that contains a control (kNoWindow when it lies in none).
  virtual HWND GetParentForm(HWND control) = 0;
};

// For tests: a scripted window manager that records what was asked of it, in order.
class TMemoryForegroundWindow : public IForegroundWindow {
 public:
  HWND GetForegroundWindow() override;
  bool SetForegroundWindow(HWND window) override;
  bool IsIconic(HWND window) override;
  void ShowNoActivate(HWND window) override;
  bool AttachThreadInput(HWND foreground, bool attach) override;
  HWND CreateCornerForm() override;
  void FreeCornerForm(HWND form) override;
  void SendLeftClick(int x, int y) override;
  HWND GetParentForm(HWND control) override;

  HWND Foreground = kNoWindow;
  std::set<HWND> Iconic;
  // Answers of SetForegroundWindow in order (a granted request moves the window to the front);
  // when none is left the request is granted.
  std::deque<bool> SetForegroundAnswers;
  // Parent forms of controls; a control not listed lies in no form.
  std::vector<std::pair<HWND, HWND>> ParentForms;
  // What was asked, one entry per call, e.g. "SetForegroundWindow 7".
  std::vector<std::string> Log;
  HWND NextCornerForm = 9000;
};

// Linux without a display service: windows are endpoints inside the process, so the foreground
// window is the one last brought forward and every request is granted.
class THeadlessForegroundWindow : public IForegroundWindow {
 public:
  HWND GetForegroundWindow() override { return FForeground.load(); }
  bool SetForegroundWindow(HWND window) override {
    FForeground.store(window);
    return true;
  }
  bool IsIconic(HWND) override { return false; }
  void ShowNoActivate(HWND) override {}
  bool AttachThreadInput(HWND, bool) override { return true; }
  HWND CreateCornerForm() override { return kNoWindow; }
  void FreeCornerForm(HWND) override {}
  void SendLeftClick(int, int) override {}
  HWND GetParentForm(HWND control) override { return control; }

 private:
  std::atomic<HWND> FForeground{kNoWindow};
};

}  // namespace platform
