#include "platform/Keyboard.h"

namespace platform {

uint32_t VirtualKeyToChar(uint32_t vk) noexcept {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);  // number pad digits
  switch (vk) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
      return vk;
    case VK_SPACE:
      return ' ';
    case 0x6A:
      return '*';
    case 0x6B:
      return '+';
    case 0x6D:
      return '-';
    case 0x6E:
      return '.';
    case 0x6F:
      return '/';
    case 0xBA:
      return ';';
    case 0xBB:
      return '=';
    case 0xBC:
      return ',';
    case 0xBD:
      return '-';
    case 0xBE:
      return '.';
    case 0xBF:
      return '/';
    case 0xC0:
      return '`';
    case 0xDB:
      return '[';
    case 0xDC:
      return '\\';
    case 0xDD:
      return ']';
    case 0xDE:
      return '\'';
    default:
      return 0;
  }
}

THookHandle TMemoryKeyboard::SetThreadKeyboardHook(TKeyboardHookProc proc) {
  if (FailHooks || !proc) return 0;
  const THookHandle handle = FNext++;
  FHooks.emplace(handle, THook{std::this_thread::get_id(), std::move(proc)});
  return handle;
}

bool TMemoryKeyboard::Unhook(THookHandle hook) { return FHooks.erase(hook) != 0; }

bool TMemoryKeyboard::IsKeyDown(uint32_t virtualKey) { return FDown.count(virtualKey) != 0; }

bool TMemoryKeyboard::KeyDown(uint32_t virtualKey) { return Event(virtualKey, true); }

bool TMemoryKeyboard::KeyUp(uint32_t virtualKey) { return Event(virtualKey, false); }

bool TMemoryKeyboard::Press(uint32_t virtualKey) {
  const bool swallowed = KeyDown(virtualKey);
  KeyUp(virtualKey);
  return swallowed;
}

bool TMemoryKeyboard::Event(uint32_t virtualKey, bool down) {
  const bool wasDown = IsKeyDown(virtualKey);
  if (down) {
    FDown.insert(virtualKey);
  } else {
    FDown.erase(virtualKey);
  }
  uint32_t keyData = 1;  // one stroke
  if (IsKeyDown(VK_MENU)) keyData |= KF_ALTDOWN_BIT;
  if (wasDown) keyData |= KF_REPEAT_BIT;
  if (!down) keyData |= KF_UP_BIT;
  // A hook may remove itself or others while it runs: walk a copy, latest first, and skip the
  // hooks that went meanwhile.
  std::vector<THookHandle> order;
  const auto self = std::this_thread::get_id();
  for (auto it = FHooks.rbegin(); it != FHooks.rend(); ++it) {
    if (it->second.Thread == self) order.push_back(it->first);
  }
  for (THookHandle handle : order) {
    auto it = FHooks.find(handle);
    if (it == FHooks.end()) continue;
    const TKeyboardHookProc proc = it->second.Proc;
    if (proc(HC_ACTION, virtualKey, keyData)) return true;
  }
  Delivered.push_back({virtualKey, down});
  return false;
}

THookHandle THeadlessKeyboard::SetThreadKeyboardHook(TKeyboardHookProc proc) {
  if (!proc) return 0;
  const THookHandle handle = FNext++;
  FHooks.insert(handle);
  return handle;
}

bool THeadlessKeyboard::Unhook(THookHandle hook) { return FHooks.erase(hook) != 0; }

}  // namespace platform
