// Message, question and text-input boxes of the web host, the foreground routine and the wait
// cursor. Every box is modal; while it shows, this thread's input is attached to the thread of
// the foreground window, and detached again afterwards, also when the box raises. The user
// interface and the routine called before a window is forced to the front live in the
// process's TSystemUIContext, which a test lends its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "hosts/UserInterface.h"
#include "platform/ScreenCursor.h"

namespace qzw::wa::pub {

using ::qz::WideString;
using ::qz::WideStringView;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = uint8_t;  // a set of TMsgDlgBtn, one bit each
constexpr TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn b : buttons) set = static_cast<TMsgDlgButtons>(set | (1u << b));
  return set;
}
// The pressed button's result (the operating system's values: Yes 6, No 7, OK 1, Cancel 2).
int ModalResultOf(TMsgDlgBtn button) noexcept;

struct TSystemUIContext {
  // The dialog service's text-input box; nullptr: the terminal's, which cancels.
  ::qz::hosts::IUserInterface* UI = nullptr;
  // Called just before the host forces a window to the front; may be empty.
  std::function<void()> PreForeground;
};
extern constinit ::qz::TProcessObject<TSystemUIContext> SystemUIContext;

// The general box: its result is the pressed button's (ModalResultOf). The captions are the
// dialog service's, translated.
int ShowMessageDialog(WideStringView message, TMsgDlgType kind, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton);
void ShowError(WideStringView message);
void ShowWarning(WideStringView message);
void ShowInfo(WideStringView message);
// A warning with Yes and No; No is the default when defaultNo is set. True when Yes was pressed.
bool AskYesNo(WideStringView message, bool defaultNo);
// A confirmation with Yes, No and Cancel, then a silent abort whatever was pressed.
[[noreturn]] void ShowMessageAndAbort(WideStringView message, TMsgDlgBtn defaultButton);
// The text-input box captioned "Input Query" (translated) with the prompt as given.
bool InputText(WideStringView prompt, WideString& value);

// True at once when the window is the foreground window; otherwise attaches to the foreground
// thread's input, calls the pre-foreground routine, asks for the window to come to the front,
// detaches, and answers whether it is now in front.
bool BringWindowToFront(::platform::HWND formWindow);

// The hourglass; answers the cursor before, for EndWaitCursorFmx.
::platform::TCursor BeginWaitCursorFmx();
void EndWaitCursorFmx(::platform::TCursor cursor);

}  // namespace qzw::wa::pub
