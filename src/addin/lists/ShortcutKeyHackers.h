// Lets the shortcuts of a container's action lists win over keys that a control would otherwise
// take: a router bound to a control sees the key-down notifications the control receives from
// its parent and offers each key to the action lists in order; the first list that claims the
// key (and so runs its action) ends the message, any other key reaches the control as before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qz::addin {

// The key-down notifications a control receives from its parent.
inline constexpr uint32_t CN_KEYDOWN = 0xBD00;
inline constexpr uint32_t CN_SYSKEYDOWN = 0xBD04;

// A shortcut value: the virtual-key code in the low byte, plus these.
inline constexpr uint16_t scShift = 0x2000;
inline constexpr uint16_t scCtrl = 0x4000;
inline constexpr uint16_t scAlt = 0x8000;

struct TControlMessage {
  uint32_t Msg = 0;
  uint16_t ShortCut = 0;  // for key messages: the key with its shift state
  intptr_t Result = 0;
};

using TWindowProc = std::function<void(TControlMessage&)>;

// A list of actions: IsShortCut runs the action bound to the key and answers true, or answers
// false when none is.
class IActionList {
 public:
  virtual ~IActionList() = default;
  virtual bool IsShortCut(uint16_t ShortCut) = 0;
};

// A control as the router sees it: its message handler, which a router replaces.
struct TRoutedControl {
  TWindowProc WindowProc;
};

// A container: the action lists among the components it owns (a list may appear twice).
struct TActionContainer {
  std::vector<IActionList*> Components;
};

// The routing rule: the first list that claims the key takes it.
bool RouteShortcut(std::span<IActionList* const> ActionLists, uint16_t ShortCut);

class TShortcutKeyHacker;

// Holds a control's handler while it is bound and gives it back when destroyed.
class TControlHacker {
 public:
  TControlHacker(TShortcutKeyHacker& AOwner, TRoutedControl& AControl);
  ~TControlHacker();
  TControlHacker(const TControlHacker&) = delete;
  TControlHacker& operator=(const TControlHacker&) = delete;

  TRoutedControl& Control() const noexcept { return FControl; }

 private:
  void WindowProc(TControlMessage& Message);

  TRoutedControl& FControl;
  TWindowProc FOldMethod;
  TShortcutKeyHacker& FOwner;
};

class TShortcutKeyHacker {
 public:
  explicit TShortcutKeyHacker(TActionContainer& AContainer);
  ~TShortcutKeyHacker();

  // Binds a control once; a second bind of the same control does nothing.
  void BindControl(TRoutedControl& AControl);
  // Gives the control its own handler back.
  void UnbindControl(TRoutedControl& AControl);

  std::span<IActionList* const> ActionLists() const noexcept { return FActionLists; }
  int BoundCount() const noexcept { return static_cast<int>(FDatas.size()); }

 private:
  std::vector<IActionList*> FActionLists;
  TActionContainer& FContainer;
  std::vector<std::unique_ptr<TControlHacker>> FDatas;
};

}  // namespace qz::addin
