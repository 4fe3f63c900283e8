// Writes an installation data file of the add-in: the readable source in the tree, encrypted with
// this build's data key, as the add-in reads its data files.
//
// Usage:
//   gen_data_file <source> <output>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_data_file <source> <output>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gen_data_file: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!qz::SaveFileBytes(qz::SysPathToWide(argv[2]), text.str(), true)) {
    std::fprintf(stderr, "gen_data_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
