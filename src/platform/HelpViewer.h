// The viewer of compiled help files.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "base/QZXBase.h"
#include "platform/PlatformTypes.h"

namespace platform {

class IHelpViewer {
 public:
  virtual ~IHelpViewer() = default;
  // Shows the help file on its default topic, owned by owner; answers the help window, or
  // kNoWindow when there is none to remember.
  virtual HWND DisplayHelp(HWND owner, qz::WideStringView fileName) = 0;
  virtual bool IsWindow(HWND window) = 0;
  // Asks the help window to close.
  virtual void CloseWindow(HWND window) = 0;
};

// For tests: records requests; each shown file gets a new window until it is closed.
class TMemoryHelpViewer : public IHelpViewer {
 public:
  struct TDisplay {
    HWND Owner;
    qz::WideString FileName;
  };

  HWND DisplayHelp(HWND owner, qz::WideStringView fileName) override;
  bool IsWindow(HWND window) override { return Open.count(window) > 0; }
  void CloseWindow(HWND window) override {
    Closed.push_back(window);
    Open.erase(window);
  }

  std::vector<TDisplay> Displays;
  std::vector<HWND> Closed;
  std::set<HWND> Open;
  HWND NextWindow = 500;
};

// Linux has no viewer of that format of its own: the file goes to the desktop's opener, which
// picks whatever viewer the user installed. That viewer's window is not the program's to close,
// so nothing is remembered.
class TLinuxHelpViewer : public IHelpViewer {
 public:
  explicit TLinuxHelpViewer(qz::WideString opener = u"xdg-open", unsigned launchWaitMs = 3000)
      : FOpener(std::move(opener)), FLaunchWaitMs(launchWaitMs) {}

  HWND DisplayHelp(HWND owner, qz::WideStringView fileName) override;
  bool IsWindow(HWND) override { return false; }
  void CloseWindow(HWND) override {}

 private:
  qz::WideString FOpener;
  unsigned FLaunchWaitMs;
};

}  // namespace platform
