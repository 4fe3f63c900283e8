// A shared library that reports which module it believes it is, for the module-file tests.
#include <cstring>
#include <string>

#include "platform/SystemFolders.h"

extern "C" int ProbeModuleFileName(char* buffer, int capacity, int* isLibrary) {
  platform::TLinuxSystemFolders folders;
  const std::string name = folders.ModuleFileName();
  *isLibrary = folders.ModuleIsLibrary() ? 1 : 0;
  if (capacity <= 0 || name.size() >= static_cast<size_t>(capacity)) return -1;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}
