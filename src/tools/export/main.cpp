// qzexport [--packer=PROGRAM] [--] LIBRARY...: exports library files for the packing step of
// another product (see uExportConsole.h).
#include <iostream>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/PlatformInfo.h"
#include "platform/Processes.h"
#include "tools/export/uExportConsole.h"
#include "tools/export/uScrambledFile.h"

int main(int argc, char** argv) {
  using namespace qz;
  using namespace qz::tools::qzexport;
  SetBuildProfile(TBuildProfile::bpExportTool);
  std::vector<WideString> args;
  for (int i = 1; i < argc; ++i) args.push_back(SysPathToWide(argv[i]));
  platform::TLinuxProcesses processes;
  const auto& table = LibrarySubstitutionTable();
  TExportRunContext context{processes,
                            WideExtractFilePath(SysPathToWide(platform::ProgramFileName())),
                            table ? &*table : nullptr, std::cout, std::cerr};
  return RunExportTool(args, context);
}
