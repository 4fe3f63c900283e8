// Message boxes: the operating system's modal box with a text, a caption, buttons and an icon.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "base/QZXBase.h"
#include "platform/PlatformTypes.h"

namespace platform {

// Flags and answers carry the operating system's values, so flags that callers pass through keep
// their meaning.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_RTLREADING = 0x2000;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answers of the box's buttons, left to right.
std::span<const int> MessageBoxButtons(uint32_t flags) noexcept;
// The answer of the button that flags make the default (the first button when the default index
// lies beyond the buttons).
int DefaultButtonOf(uint32_t flags) noexcept;

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows a modal box over owner (kNoWindow: none); while it is open the other top-level windows
  // of the thread are disabled, afterwards they are enabled again, the owner is activated and
  // the keyboard focus restored. Answers the pressed button (IDOK, IDYES, ...).
  virtual int MessageBox(HWND owner, qz::WideStringView text, qz::WideStringView caption,
                         uint32_t flags) = 0;
};

// For tests: records every box and answers from a script.
class TMemoryMessageBoxes : public IMessageBoxes {
 public:
  struct TCall {
    HWND Owner;
    qz::WideString Text;
    qz::WideString Caption;
    uint32_t Flags;
  };

  int MessageBox(HWND owner, qz::WideStringView text, qz::WideStringView caption,
                 uint32_t flags) override;

  std::vector<TCall> Calls;
  // Answers in order; when none is left the box answers its default button.
  std::deque<int> Answers;
};

// Linux without a display service: the box is written to the standard error stream and answers
// its default button, so that an unattended program never waits for a click that cannot come.
class TConsoleMessageBoxes : public IMessageBoxes {
 public:
  int MessageBox(HWND owner, qz::WideStringView text, qz::WideStringView caption,
                 uint32_t flags) override;
};

}  // namespace platform
