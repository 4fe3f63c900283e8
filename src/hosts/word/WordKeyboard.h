// The stand-in word processor's keyboard: keys pressed by a test or a script go through the
// keyboard hooks of the pressing thread first, as on the desktop; a key that no hook swallowed
// reaches the document pane (window class "_WwG") while it has the focus, which edits the active
// document as the word processor does: Delete and Backspace delete the selection (or the unit
// after or before an insertion point), a key that produces a character without Ctrl or Alt types
// it over the selection, and Enter types a paragraph mark.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/word/WordObjectModel.h"
#include "platform/Keyboard.h"

namespace qz::hosts::word {

// The window class of the word processor's document pane.
inline constexpr qz::WideStringView kWordDocumentPaneClass = u"_WwG";

// Modifier keys held while a key is pressed.
enum TKeyModifier : uint8_t { kmShift = 1, kmCtrl = 2, kmAlt = 4 };

// A key as a script names it: modifiers joined by "+" ("Ctrl", "Shift", "Alt", any letter case)
// and a key: a letter or digit, "Delete", "Backspace", "Enter", "Tab", "Escape", "Space", "Left",
// or "F1" to "F12". False for a name it does not know.
bool ParseKeyName(qz::WideStringView name, uint32_t& virtualKey, uint8_t& modifiers);

class TWordKeyboard : public ::platform::TMemoryKeyboard {
 public:
  // The document pane has the focus at first.
  explicit TWordKeyboard(std::shared_ptr<IWordApplication> application);

  // Holds the modifiers, presses the key (down and up) and lets them go. True when a hook
  // swallowed the key going down; otherwise the document pane, when it has the focus, acted on
  // it.
  bool PressKey(uint32_t virtualKey, uint8_t modifiers = 0);
  // Types text into the active document over its selection, as keys that no hook sees (the
  // word processor's own typing); nothing without a document.
  void TypeText(qz::WideStringView text);

 private:
  void ApplyKey(uint32_t virtualKey, uint8_t modifiers);

  std::shared_ptr<IWordApplication> FApplication;
};

}  // namespace qz::hosts::word
