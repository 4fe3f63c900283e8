// QZBrowser: the sub-process program of the embedded browser runtime (see BrowserApp.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/PlatformInfo.h"
#include "tools/browser/BrowserApp.h"

int main(int argc, char** argv) {
  using namespace qz::tools::browser;
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::TLinuxKnownFolders folders;
  TBrowserContext context;
  // The bridge's messages leave from a renderer, which this build cannot run: the printed
  // extension needs no windows.
  context.Folders = &folders;
  context.ProgramFile = platform::ProgramFileName();
  return RunBrowserProcess(args, context, std::cout, std::cerr);
}
