// Facts about the running process that the stand-in layers need.
#pragma once

#include <string>

namespace platform {

// The full path of the running program (from /proc/self/exe).
std::string ProgramFileName();

}  // namespace platform
