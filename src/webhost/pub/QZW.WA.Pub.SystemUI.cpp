/*
 * Shows the web host's boxes through the platform services and brings windows to the front. The
 * message helpers end in ShowMessageDialog, which folds button set, kind and default button into
 * one flag word. Message boxes, text input and the foreground switch each hold an
 * AttachToForeground guard while they run, so the input is detached on every way out. The
 * text-input interface and the pre-foreground routine are read from SystemUIContext at each call.
 */
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

#include "base/QZScopeGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformServices.h"

namespace qzw::wa::pub {

using namespace ::platform;

constinit ::qz::TProcessObject<TSystemUIContext> SystemUIContext;

namespace {

// Attaches this thread's input to the foreground window's thread for the guard's life.
auto AttachToForeground() {
  IForegroundWindow& windows = *Services().Windows;
  const HWND foreground = windows.GetForegroundWindow();
  windows.AttachThreadInput(foreground, true);
  // The guard keeps the handle read at the start, so the detach names the same window even if
  // another one has come to the front meanwhile. The caller must hold the result in a variable, or
  // the detach happens at once.
  return ::qz::OnScopeExit([&windows, foreground] { windows.AttachThreadInput(foreground, false); });
}

// The untranslated caption; ShowMessageDialog translates it. A kind outside the enumeration is
// treated as a confirmation.
WideStringView CaptionOf(TMsgDlgType kind) noexcept {
  switch (kind) {
    case mtWarning:
      return u"Warning";
    case mtError:
      return u"Error";
    case mtInformation:
      return u"Information";
    case mtConfirmation:
      break;
  }
  return u"Confirm";
}

uint32_t IconOf(TMsgDlgType kind) noexcept {
  switch (kind) {
    case mtWarning:
      return MB_ICONWARNING;
    case mtError:
      return MB_ICONERROR;
    case mtInformation:
      return MB_ICONINFORMATION;
    case mtConfirmation:
      break;
  }
  return MB_ICONQUESTION;
}

// Bit n stands for the button with value n: Yes and Cancel make 1 + 8 = 9, and 9 >> 3 has its
// lowest bit set, so Cancel is in the set.
bool Has(TMsgDlgButtons set, TMsgDlgBtn button) noexcept { return (set >> button) & 1u; }

}  // namespace

int ModalResultOf(TMsgDlgBtn button) noexcept {
  switch (button) {
    case mbYes:
      return IDYES;
    case mbNo:
      return IDNO;
    case mbOK:
      return IDOK;
    case mbCancel:
      break;
  }
  return IDCANCEL;
}

int ShowMessageDialog(WideStringView message, TMsgDlgType kind, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton) {
  // The buttons as the box lays them out, for the position of the default one.
  std::vector<TMsgDlgBtn> order;
  uint32_t type = MB_OK;
  // Yes and No are looked at first: either one brings both buttons, and an OK in the set is then
  // ignored.
  if (Has(buttons, mbYes) || Has(buttons, mbNo)) {
    type = Has(buttons, mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    order = {mbYes, mbNo, mbCancel};
  } else if (Has(buttons, mbCancel)) {
    type = MB_OKCANCEL;
    order = {mbOK, mbCancel};
  } else {
    order = {mbOK};
  }
  uint32_t defaultFlag = MB_DEFBUTTON1;
  for (size_t i = 0; i < order.size(); ++i) {
    // The position shifted by eight bits is the default-button flag: No at position 1 gives 0x100,
    // which is MB_DEFBUTTON2. A default that is not in the order leaves the first button.
    if (order[i] == defaultButton) defaultFlag = static_cast<uint32_t>(i) << 8;
  }
  const auto attached = AttachToForeground();
  return Services().MessageBoxes->MessageBox(kNoWindow, message, ::qz::Translate(CaptionOf(kind)),
                                             type | IconOf(kind) | defaultFlag);
}

void ShowError(WideStringView message) {
  ShowMessageDialog(message, mtError, MsgButtons({mbOK}), mbOK);
}

void ShowWarning(WideStringView message) {
  ShowMessageDialog(message, mtWarning, MsgButtons({mbOK}), mbOK);
}

void ShowInfo(WideStringView message) {
  ShowMessageDialog(message, mtInformation, MsgButtons({mbOK}), mbOK);
}

bool AskYesNo(WideStringView message, bool defaultNo) {
  return ShowMessageDialog(message, mtWarning, MsgButtons({mbYes, mbNo}),
                           defaultNo ? mbNo : mbYes) == IDYES;
}

void ShowMessageAndAbort(WideStringView message, TMsgDlgBtn defaultButton) {
  // The answer is dropped on purpose, since the abort follows in every case.
  ShowMessageDialog(message, mtConfirmation, MsgButtons({mbYes, mbNo, mbCancel}), defaultButton);
  ::qz::Abort();
}

bool InputText(WideStringView prompt, WideString& value) {
  ::qz::hosts::IUserInterface* ui = SystemUIContext.Get().UI;
  ::qz::hosts::TTerminalUserInterface terminal;
  if (ui == nullptr) ui = &terminal;
  const auto attached = AttachToForeground();
  // The box edits a copy, so a cancelled input leaves the caller's text as it was.
  WideString edited = value;
  if (!ui->InputQuery(::qz::Translate(u"Input Query"), prompt, edited)) return false;
  value = std::move(edited);
  return true;
}

bool BringWindowToFront(HWND formWindow) {
  IForegroundWindow& windows = *Services().Windows;
  if (windows.GetForegroundWindow() == formWindow) return true;
  {
    const auto attached = AttachToForeground();
    // Runs while the input is attached and before the window is asked to the front.
    if (const auto& routine = SystemUIContext.Get().PreForeground) routine();
    windows.SetForegroundWindow(formWindow);
  }
  // The foreground window is read again because the request may be refused.
  return windows.GetForegroundWindow() == formWindow;
}

// Calls may nest if each End gets the cursor its own Begin returned, the innermost first.
TCursor BeginWaitCursorFmx() {
  IScreenCursor& cursor = *Services().Cursor;
  const TCursor previous = cursor.GetCursor();
  cursor.SetCursor(crHourGlass);
  return previous;
}

void EndWaitCursorFmx(TCursor cursor) { Services().Cursor->SetCursor(cursor); }

}  // namespace qzw::wa::pub
