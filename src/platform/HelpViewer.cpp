#include "platform/HelpViewer.h"

#include "platform/Processes.h"

namespace platform {

HWND TMemoryHelpViewer::DisplayHelp(HWND owner, qz::WideStringView fileName) {
  Displays.push_back({owner, qz::WideString(fileName)});
  const HWND window = NextWindow++;
  Open.insert(window);
  return window;
}

HWND TLinuxHelpViewer::DisplayHelp(HWND, qz::WideStringView fileName) {
  if (fileName.empty() || fileName[0] == u'-') return kNoWindow;
  LaunchHelperProgram({FOpener, qz::WideString(fileName)}, FLaunchWaitMs);
  return kNoWindow;
}

}  // namespace platform
