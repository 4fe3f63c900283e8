#include "platform/ForegroundWindow.h"

namespace platform {

namespace {
std::string Entry(const char* name, HWND window) { return name + (" " + std::to_string(window)); }
}  // namespace

HWND TMemoryForegroundWindow::GetForegroundWindow() { return Foreground; }

bool TMemoryForegroundWindow::SetForegroundWindow(HWND window) {
  Log.push_back(Entry("SetForegroundWindow", window));
  bool granted = true;
  if (!SetForegroundAnswers.empty()) {
    granted = SetForegroundAnswers.front();
    SetForegroundAnswers.pop_front();
  }
  if (granted) Foreground = window;
  return granted;
}

bool TMemoryForegroundWindow::IsIconic(HWND window) { return Iconic.count(window) > 0; }

void TMemoryForegroundWindow::ShowNoActivate(HWND window) {
  Log.push_back(Entry("ShowNoActivate", window));
  Iconic.erase(window);
}

bool TMemoryForegroundWindow::AttachThreadInput(HWND foreground, bool attach) {
  Log.push_back(Entry(attach ? "Attach" : "Detach", foreground));
  return true;
}

HWND TMemoryForegroundWindow::CreateCornerForm() {
  Log.push_back(Entry("CreateCornerForm", NextCornerForm));
  return NextCornerForm;
}

void TMemoryForegroundWindow::FreeCornerForm(HWND form) {
  Log.push_back(Entry("FreeCornerForm", form));
}

void TMemoryForegroundWindow::SendLeftClick(int x, int y) {
  Log.push_back("SendLeftClick " + std::to_string(x) + "," + std::to_string(y));
}

HWND TMemoryForegroundWindow::GetParentForm(HWND control) {
  for (const auto& [c, form] : ParentForms) {
    if (c == control) return form;
  }
  return kNoWindow;
}

}  // namespace platform
