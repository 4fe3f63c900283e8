// The defaults the application object gets when a module starts.
#pragma once

namespace qz {

// A program (not a library inside a host) gives its main form a task-bar button of its own;
// modal pop-up windows are parented automatically; hints appear after 200 ms and hide after
// 10000 ms.
void InitApplicationProperties();

}  // namespace qz
