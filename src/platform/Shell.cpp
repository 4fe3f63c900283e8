#include "platform/Shell.h"

#include "platform/Processes.h"

namespace platform {

int TMemoryShell::ShellOpen(HWND parent, qz::WideStringView target, qz::WideStringView parameters,
                            int showCommand) {
  Opens.push_back({parent, qz::WideString(target), qz::WideString(parameters), showCommand});
  if (OpenResults.empty()) return kShellOpenSucceeded;
  const int result = OpenResults.front();
  OpenResults.pop_front();
  return result;
}

bool TMemoryShell::BrowserNavigate(qz::WideStringView url) {
  Navigations.emplace_back(url);
  if (NavigateResults.empty()) return true;
  const bool result = NavigateResults.front();
  NavigateResults.pop_front();
  return result;
}

int TLinuxShell::ShellOpen(HWND, qz::WideStringView target, qz::WideStringView parameters, int) {
  if (!parameters.empty()) return SE_ERR_NOASSOC;
  if (target.empty()) return ERROR_FILE_NOT_FOUND;
  qz::WideString argument(target);
  // A name that begins with "-" would be read as an option of the opener.
  if (argument[0] == u'-') argument.insert(0, u"./");
  const std::optional<int> code = LaunchHelperProgram({FOpener, argument}, FLaunchWaitMs);
  if (!code) return SE_ERR_NOASSOC;
  switch (*code) {
    case 0:
      return kShellOpenSucceeded;
    case 2:  // the opener's "file does not exist"
      return ERROR_FILE_NOT_FOUND;
    default:
      return SE_ERR_NOASSOC;
  }
}

bool TLinuxShell::BrowserNavigate(qz::WideStringView url) {
  if (url.empty() || url[0] == u'-') return false;
  const std::optional<int> code =
      LaunchHelperProgram({FBrowser, qz::WideString(url)}, FLaunchWaitMs);
  return code && *code == 0;
}

}  // namespace platform
