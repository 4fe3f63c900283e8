// The defaults the application object gets when a module starts.
#pragma once

#include "platform/Application.h"

namespace qz {

// A program (not a library inside a host) gives its main form a task-bar button of its own;
// modal pop-up windows are parented automatically; hints appear after 200 ms and hide after
// 10000 ms.
void InitApplicationProperties();
// The same on a given application object; moduleIsLibrary: the code runs inside a host.
void InitApplicationProperties(platform::IApplication& application, bool moduleIsLibrary);

}  // namespace qz
