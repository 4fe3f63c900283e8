// QZOpen [--register] [document...]: registers the document types and hands documents to the
// main application (see QZOpen.h).
#include <iostream>
#include <vector>

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/FileRegistry.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformInfo.h"
#include "platform/ProcessControl.h"
#include "platform/Processes.h"
#include "platform/SocketWindowMessages.h"
#include "platform/ThreadSleep.h"
#include "tools/open/QZOpen.h"

// Builds the real services, hands them to TQZOpen and returns its result as the exit code.
int main(int argc, char** argv) {
  using namespace qz;
  std::vector<WideString> args;
  // Starts at 1 because argv[0] is the program itself. The order is kept, since Run handles the
  // arguments in order.
  for (int i = 1; i < argc; ++i) args.push_back(SysPathToWide(argv[i]));
  // The context holds these services by reference, so they are declared before it and live until
  // Run has returned.
  platform::TSocketWindowMessages windows;
  platform::TLinuxProcesses processes;
  platform::TLinuxProcessControl control;
  platform::TSystemThreadSleep sleep;
  platform::TLinuxKnownFolders folders;
  qz::hosts::TFileRegistry registry(qz::hosts::DefaultRegistryFileName());
  // The values are matched to the members of TQZOpenContext by position, so a change of order
  // there has to be made here as well.
  tools::open::TQZOpenContext context{windows,
                                      processes,
                                      control,
                                      sleep,
                                      registry,
                                      folders,
                                      platform::ProgramFileName(),
                                      GetSystemAnsiCodePage(),
                                      std::cerr};
  return tools::open::TQZOpen(context).Run(args);
}
