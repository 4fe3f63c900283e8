/*
 * Turns key names into virtual keys and plays key presses through the hooks into the active
 * document. PressKey sends the key down, and ApplyKey edits only if no hook swallowed it and the
 * document pane has the focus. Characters and Enter end in TypeText, which replaces the selected
 * range.
 */
#include "hosts/word/WordKeyboard.h"

#include <utility>
#include <vector>

namespace qz::hosts::word {

using namespace ::platform;

bool ParseKeyName(qz::WideStringView name, uint32_t& virtualKey, uint8_t& modifiers) {
  uint8_t mods = 0;
  qz::WideStringView rest = name;
  for (;;) {
    const size_t plus = rest.find(u'+');
    // A plus in last place ends the loop and stays in rest: "Ctrl+Shift+F5" leaves "F5", while
    // "Ctrl+" matches no key and fails.
    if (plus == qz::WideStringView::npos || plus + 1 == rest.size()) break;
    const qz::WideStringView part = rest.substr(0, plus);
    if (SameText(part, u"Ctrl") || SameText(part, u"Control")) {
      mods |= kmCtrl;
    } else if (SameText(part, u"Shift")) {
      mods |= kmShift;
    } else if (SameText(part, u"Alt")) {
      mods |= kmAlt;
    } else {
      return false;
    }
    rest = rest.substr(plus + 1);
  }
  static const std::pair<qz::WideStringView, uint32_t> named[] = {
      {u"Delete", VK_DELETE}, {u"Del", VK_DELETE},     {u"Backspace", VK_BACK},
      {u"Enter", VK_RETURN},  {u"Return", VK_RETURN}, {u"Tab", VK_TAB},
      {u"Escape", VK_ESCAPE}, {u"Esc", VK_ESCAPE},    {u"Space", VK_SPACE},
      {u"Left", VK_LEFT}};
  uint32_t vk = 0;
  for (const auto& [keyName, code] : named) {
    if (SameText(rest, keyName)) vk = code;
  }
  if (vk == 0 && rest.size() == 1) {
    const char16_t c = rest[0];
    // Letters and digits have their upper-case character code as virtual key, so "a" becomes 0x41.
    if (c >= u'a' && c <= u'z') vk = c - u'a' + u'A';
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) vk = c;
  }
  if (vk == 0 && rest.size() >= 2 && rest.size() <= 3 && (rest[0] == u'F' || rest[0] == u'f')) {
    int n = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] < u'0' || rest[i] > u'9') return false;
      n = n * 10 + (rest[i] - u'0');
    }
    // "F12" gives VK_F1 + 11; "F0" and "F13" leave vk at 0 and are refused below.
    if (n >= 1 && n <= 12) vk = VK_F1 + n - 1;
  }
  if (vk == 0) return false;
  // The caller's variables change only on success.
  virtualKey = vk;
  modifiers = mods;
  return true;
}

TWordKeyboard::TWordKeyboard(std::shared_ptr<IWordApplication> application)
    : FApplication(std::move(application)) {
  FocusedClass = kWordDocumentPaneClass;
}

bool TWordKeyboard::PressKey(uint32_t virtualKey, uint8_t modifiers) {
  std::vector<uint32_t> held;
  if (modifiers & kmShift) held.push_back(VK_SHIFT);
  if (modifiers & kmCtrl) held.push_back(VK_CONTROL);
  if (modifiers & kmAlt) held.push_back(VK_MENU);
  for (uint32_t key : held) KeyDown(key);
  const bool swallowed = KeyDown(virtualKey);
  // The focus is read after the hooks ran, so a hook that moves it decides where the key goes.
  if (!swallowed && SameText(FocusedWindowClass(), kWordDocumentPaneClass)) {
    ApplyKey(virtualKey, modifiers);
  }
  KeyUp(virtualKey);
  for (auto it = held.rbegin(); it != held.rend(); ++it) KeyUp(*it);
  return swallowed;
}

void TWordKeyboard::TypeText(qz::WideStringView text) {
  if (!FApplication || FApplication->Documents()->Count() == 0) return;
  auto selection = FApplication->Selection();
  auto range = selection->Range();
  range->SetText(text);
  selection->SetRange(range->End(), range->End());
}

void TWordKeyboard::ApplyKey(uint32_t virtualKey, uint8_t modifiers) {
  if (!FApplication || FApplication->Documents()->Count() == 0) return;
  auto selection = FApplication->Selection();
  if (virtualKey == VK_DELETE || virtualKey == VK_BACK) {
    auto range = selection->Range();
    if (range->Start() == range->End()) {
      // An insertion point first grows by one: Delete moves the end on, Backspace the start back;
      // at position 0 Backspace leaves nothing to delete.
      if (virtualKey == VK_DELETE) {
        range->MoveEnd(wdCharacter, 1);
      } else if (range->Start() > 0) {
        range->SetStart(range->Start() - 1);
      }
    }
    if (range->Start() != range->End()) range->Delete();
    selection->SetRange(range->Start(), range->Start());
    return;
  }
  // Stands after the deletion branch, so Delete and Backspace act with Ctrl or Alt held too.
  if (modifiers & (kmCtrl | kmAlt)) return;
  if (virtualKey == VK_RETURN) {
    TypeText(u"\r");
    return;
  }
  uint32_t c = VirtualKeyToChar(virtualKey);
  if (c < 0x20 || c > 0x7E) return;
  // Shift only affects letters: virtual key 0x41 types "a", with Shift "A".
  if (c >= 'A' && c <= 'Z' && !(modifiers & kmShift)) c = c - 'A' + 'a';
  const char16_t typed[1] = {static_cast<char16_t>(c)};
  TypeText(qz::WideStringView(typed, 1));
}

}  // namespace qz::hosts::word
