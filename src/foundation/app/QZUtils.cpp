#include "foundation/app/QZUtils.h"

#include <atomic>

#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformServices.h"

namespace qz {

using namespace platform;

namespace {

std::atomic<HWND> gHelpWindow{kNoWindow};

bool IsWebOrMailAddress(WideStringView url) {
  const size_t colon = url.find(u':');
  if (colon == WideStringView::npos) return false;
  const WideStringView scheme = url.substr(0, colon);
  return SameText(scheme, u"http") || SameText(scheme, u"https") || SameText(scheme, u"mailto");
}

// A name that stays inside its folder: no separator of either system, no drive and no NUL.
bool IsBareFileName(WideStringView name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(WideStringView(u"\\/:\0", 4)) == WideStringView::npos;
}

}  // namespace

bool OpenURL(WideStringView URL) {
  if (!IsWebOrMailAddress(URL)) return false;
  if (ShellExecuteFile(URL, kNoWindow, u"") > 32) return true;
  try {
    return Services().Shell->BrowserNavigate(URL);
  } catch (...) {
    return false;
  }
}

bool OpenURLOrWarn(WideStringView URL) {
  if (OpenURL(URL)) return true;
  ShowWarning(Translate(u"Can't launch browser, please check your browser settings."));
  return false;
}

void ShowHelpFile(HWND Window, WideStringView FileName) {
  if (!IsBareFileName(FileName)) {
    throw EArgumentError(Format(u"%s: %s", {Translate(u"Invalid help file name"), FileName}));
  }
  const WideString path = GetThisModuleFolder() + WideString(FileName);
  if (SameText(WideExtractFileExt(FileName), u".chm")) {
    gHelpWindow.store(Services().HelpViewer->DisplayHelp(Window, path));
  } else {
    ShellExecuteFile(path, Window, u"");
  }
}

void CloseHelpWindow() {
  const HWND window = gHelpWindow.exchange(kNoWindow);
  if (window == kNoWindow) return;
  IHelpViewer& viewer = *Services().HelpViewer;
  if (viewer.IsWindow(window)) viewer.CloseWindow(window);
}

}  // namespace qz
