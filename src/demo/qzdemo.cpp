// The main road of the system, as far as it is built, run on the sample data folder.
#include <cstdio>
#include <string>

#include "foundation/QZXBase.h"

int main(int argc, char** argv) {
  std::string samples = argc > 1 ? argv[1] : "samples";
  std::printf("%s\n", qz::WideToAscii(qz::Format(u"Sample data: %s", {qz::AsciiToWide(samples)}))
                          .c_str());
  return 0;
}
