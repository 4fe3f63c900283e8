// Small types that several stand-in interfaces share.
#pragma once

#include <cstdint>

namespace platform {

// A window as the stand-ins name it: an opaque number, 0 for none.
using HWND = std::uintptr_t;
inline constexpr HWND kNoWindow = 0;

// How a started program or opened document shows its window (the operating system's values, so
// that callers passing them through keep their meaning).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;

}  // namespace platform
