// QZ2Migrate [DeleteOld]: carries a version-2 installation's user data over (see QZ2Migrate.h).
// It ends with exit code 0 whatever happened; failures are said on standard error.
#include <iostream>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "hosts/FileRegistry.h"
#include "platform/KnownFolders.h"
#include "tools/migrate/QZ2Migrate.h"

int main(int argc, char** argv) {
  using namespace qz;
  SetBuildProfile(TBuildProfile::bpMigrateTool);
  std::vector<WideString> args;
  for (int i = 1; i < argc; ++i) args.push_back(SysPathToWide(argv[i]));
  platform::TLinuxKnownFolders folders;
  qz::hosts::TFileRegistry registry(qz::hosts::DefaultRegistryFileName());
  tools::migrate::TMigrateContext context{registry, folders, std::cerr};
  tools::migrate::TQZ2Migrate(context).MigrateFromPreviousVersion(args);
  return 0;
}
