// The desktop shell: opening a document or web address with the program associated with it, and
// a browser window of its own as the second way for addresses.
#pragma once

#include <deque>
#include <vector>

#include "base/QZXBase.h"
#include "platform/PlatformTypes.h"

namespace platform {

// Results of ShellOpen: above 32 is success; the failures carry the operating system's codes.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int SE_ERR_NOASSOC = 31;
inline constexpr int kShellOpenSucceeded = 42;

class IShell {
 public:
  virtual ~IShell() = default;
  // Opens target (a document or an address) with parameters, its window shown with showCommand
  // and parent as owner. Answers above 32 on success, else an error code.
  virtual int ShellOpen(HWND parent, qz::WideStringView target, qz::WideStringView parameters,
                        int showCommand) = 0;
  // Opens a new visible window of the system's web browser at url; true when it started.
  virtual bool BrowserNavigate(qz::WideStringView url) = 0;
};

// For tests: records every request and answers from a script.
class TMemoryShell : public IShell {
 public:
  struct TOpen {
    HWND Parent;
    qz::WideString Target;
    qz::WideString Parameters;
    int ShowCommand;
  };

  int ShellOpen(HWND parent, qz::WideStringView target, qz::WideStringView parameters,
                int showCommand) override;
  bool BrowserNavigate(qz::WideStringView url) override;

  std::vector<TOpen> Opens;
  std::vector<qz::WideString> Navigations;
  std::deque<int> OpenResults;       // when empty: kShellOpenSucceeded
  std::deque<bool> NavigateResults;  // when empty: true
};

// Linux: the desktop's opener program ("xdg-open") with the target as its one argument, and the
// system's browser ("x-www-browser") for a window of its own. The opener decides by the target's
// type which program shows it; a document is opened, never run. Neither program can take further
// parameters, so a request with parameters answers SE_ERR_NOASSOC instead of dropping them.
class TLinuxShell : public IShell {
 public:
  explicit TLinuxShell(qz::WideString opener = u"xdg-open",
                       qz::WideString browser = u"x-www-browser", unsigned launchWaitMs = 3000)
      : FOpener(std::move(opener)), FBrowser(std::move(browser)), FLaunchWaitMs(launchWaitMs) {}

  int ShellOpen(HWND parent, qz::WideStringView target, qz::WideStringView parameters,
                int showCommand) override;
  bool BrowserNavigate(qz::WideStringView url) override;

 private:
  qz::WideString FOpener;
  qz::WideString FBrowser;
  unsigned FLaunchWaitMs;
};

}  // namespace platform
