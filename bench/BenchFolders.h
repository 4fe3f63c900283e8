// The scratch folders a benchmark runs in: the program itself (not a library) in "bin", its
// settings, documents and temporary files beside it.
#pragma once

#include "testsupport/ScratchFolders.h"

namespace qz::bench {

inline const test::TScratchFolderNames kBenchFolderNames{.Module = "bin/bench",
                                                         .ModuleIsLibrary = false,
                                                         .AppData = "appdata",
                                                         .Documents = "documents",
                                                         .Temp = "run"};

}  // namespace qz::bench
