// The keyboard as a module sees it: a keyboard hook on the calling thread that sees every key
// before the focused window does, the state of the modifier keys, the class of the window with
// the keyboard focus, and the character of a virtual key.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "base/QZXBase.h"

namespace platform {

// Virtual-key codes (the operating system's values, so stored hot keys keep their meaning).
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;

// The hook's code for a key that is being handled (other codes are passed on untouched).
inline constexpr int HC_ACTION = 0;

// The key data of a hook call, as the operating system packs it: repeat count in bits 0-15,
// bit 29 set while Alt is held, bit 30 set when the key was down before, bit 31 set when the key
// is being released.
inline constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29;
inline constexpr uint32_t KF_REPEAT_BIT = 1u << 30;
inline constexpr uint32_t KF_UP_BIT = 1u << 31;

// Called for every key event of the hooked thread with (code, virtual key, key data). Answers
// true to swallow the key (later hooks and the focused window never see it), false to pass it
// on.
using TKeyboardHookProc = std::function<bool(int code, uint32_t virtualKey, uint32_t keyData)>;
// An installed hook; 0 for none.
using THookHandle = std::intptr_t;

class IKeyboard {
 public:
  virtual ~IKeyboard() = default;
  // Installs proc as a keyboard hook of the calling thread; the latest hook is asked first.
  // Answers 0 when no hook can be installed.
  virtual THookHandle SetThreadKeyboardHook(TKeyboardHookProc proc) = 0;
  // Removes a hook; false for a handle that is not installed.
  virtual bool Unhook(THookHandle hook) = 0;
  // Whether the key is held down now (VK_SHIFT, VK_CONTROL, VK_MENU or any other key).
  virtual bool IsKeyDown(uint32_t virtualKey) = 0;
  // The window class of the window that has the keyboard focus; empty when none has.
  virtual qz::WideString FocusedWindowClass() = 0;
};

// The character a virtual key produces unshifted on a United States layout (letters in upper
// case, digits, the number pad, blank, punctuation, Backspace, Tab, Enter and Escape); 0 for a
// key that produces none.
uint32_t VirtualKeyToChar(uint32_t virtualKey) noexcept;

// For tests: keys are pressed by the test, the hooks of the pressing thread see them, and what
// no hook swallowed reaches the focused window.
class TMemoryKeyboard : public IKeyboard {
 public:
  THookHandle SetThreadKeyboardHook(TKeyboardHookProc proc) override;
  bool Unhook(THookHandle hook) override;
  bool IsKeyDown(uint32_t virtualKey) override;
  qz::WideString FocusedWindowClass() override { return FocusedClass; }

  // One key event on the calling thread: the key state changes first, as it does before a
  // hook is called, then the hooks run from the latest. True when a hook swallowed the key.
  bool KeyDown(uint32_t virtualKey);
  bool KeyUp(uint32_t virtualKey);
  // Down and up; true when a hook swallowed the key going down.
  bool Press(uint32_t virtualKey);

  qz::WideString FocusedClass;
  // Every failing install answers 0 while this is set.
  bool FailHooks = false;
  struct TDelivered {
    uint32_t VirtualKey;
    bool Down;
  };
  // The key events that reached the focused window, in order.
  std::vector<TDelivered> Delivered;
  int HookCount() const noexcept { return static_cast<int>(FHooks.size()); }

 private:
  bool Event(uint32_t virtualKey, bool down);

  struct THook {
    std::thread::id Thread;
    TKeyboardHookProc Proc;
  };
  std::map<THookHandle, THook> FHooks;  // handles grow, so the latest is last
  std::set<uint32_t> FDown;
  THookHandle FNext = 1;
};

// Linux without a display service: hooks install and stay silent, no key is down and no window
// has the focus.
class THeadlessKeyboard : public IKeyboard {
 public:
  THookHandle SetThreadKeyboardHook(TKeyboardHookProc proc) override;
  bool Unhook(THookHandle hook) override;
  bool IsKeyDown(uint32_t) override { return false; }
  qz::WideString FocusedWindowClass() override { return {}; }

 private:
  std::set<THookHandle> FHooks;
  THookHandle FNext = 1;
};

}  // namespace platform
