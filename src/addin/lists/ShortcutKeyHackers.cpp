/*
 * Puts a routing handler in front of each bound control's own. A key-down message passes through
 * TControlHacker::WindowProc to RouteShortcut and goes on to the saved handler when no list claims
 * it. The action lists are gathered once, at construction, so later additions to the container are
 * not consulted.
 */
#include "addin/lists/ShortcutKeyHackers.h"

#include <algorithm>

namespace qz::addin {

bool RouteShortcut(std::span<IActionList* const> ActionLists, uint16_t ShortCut) {
  return std::any_of(ActionLists.begin(), ActionLists.end(),
                     [ShortCut](IActionList* list) { return list->IsShortCut(ShortCut); });
}

TControlHacker::TControlHacker(TShortcutKeyHacker& AOwner, TRoutedControl& AControl)
    : FControl(AControl), FOldMethod(std::move(AControl.WindowProc)), FOwner(AOwner) {
  // The lambda captures this, so the object must keep its address; FDatas holds pointers for that
  // reason.
  FControl.WindowProc = [this](TControlMessage& message) { WindowProc(message); };
}

TControlHacker::~TControlHacker() { FControl.WindowProc = std::move(FOldMethod); }

void TControlHacker::WindowProc(TControlMessage& Message) {
  if ((Message.Msg == CN_KEYDOWN || Message.Msg == CN_SYSKEYDOWN) &&
      RouteShortcut(FOwner.ActionLists(), Message.ShortCut)) {
    Message.Result = 1;
    return;
  }
  if (FOldMethod) FOldMethod(Message);
}

TShortcutKeyHacker::TShortcutKeyHacker(TActionContainer& AContainer) : FContainer(AContainer) {
  for (IActionList* list : FContainer.Components) {
    // A repeated list is entered once, so one that declined a key is not asked again.
    if (list != nullptr &&
        std::find(FActionLists.begin(), FActionLists.end(), list) == FActionLists.end()) {
      FActionLists.push_back(list);
    }
  }
}

TShortcutKeyHacker::~TShortcutKeyHacker() {
  // Newest first, so that a control bound twice over ends with its own handler.
  while (!FDatas.empty()) FDatas.pop_back();
}

void TShortcutKeyHacker::BindControl(TRoutedControl& AControl) {
  for (const auto& data : FDatas) {
    if (&data->Control() == &AControl) return;
  }
  FDatas.push_back(std::make_unique<TControlHacker>(*this, AControl));
}

void TShortcutKeyHacker::UnbindControl(TRoutedControl& AControl) {
  // Erasing destroys the TControlHacker, whose destructor restores the handler.
  std::erase_if(FDatas, [&AControl](const auto& data) { return &data->Control() == &AControl; });
}

}  // namespace qz::addin
