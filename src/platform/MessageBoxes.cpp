#include "platform/MessageBoxes.h"

#include <cstdio>
#include <string>

#include "base/QZXSysPath.h"

namespace platform {

std::span<const int> MessageBoxButtons(uint32_t flags) noexcept {
  static constexpr int kOk[] = {IDOK};
  static constexpr int kOkCancel[] = {IDOK, IDCANCEL};
  static constexpr int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
  static constexpr int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  static constexpr int kYesNo[] = {IDYES, IDNO};
  static constexpr int kRetryCancel[] = {IDRETRY, IDCANCEL};
  const int* buttons = kOk;
  size_t count = 1;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = kOkCancel;
      count = 2;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = kAbortRetryIgnore;
      count = 3;
      break;
    case MB_YESNOCANCEL:
      buttons = kYesNoCancel;
      count = 3;
      break;
    case MB_YESNO:
      buttons = kYesNo;
      count = 2;
      break;
    case MB_RETRYCANCEL:
      buttons = kRetryCancel;
      count = 2;
      break;
    default:
      break;
  }
  return {buttons, count};
}

int DefaultButtonOf(uint32_t flags) noexcept {
  const std::span<const int> buttons = MessageBoxButtons(flags);
  const size_t index = (flags & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

int TMemoryMessageBoxes::MessageBox(HWND owner, qz::WideStringView text, qz::WideStringView caption,
                                    uint32_t flags) {
  Calls.push_back({owner, qz::WideString(text), qz::WideString(caption), flags});
  if (Answers.empty()) return DefaultButtonOf(flags);
  const int answer = Answers.front();
  Answers.pop_front();
  return answer;
}

int TConsoleMessageBoxes::MessageBox(HWND, qz::WideStringView text, qz::WideStringView caption,
                                     uint32_t flags) {
  const std::string line = qz::WideToSysPath(caption) + ": " + qz::WideToSysPath(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return DefaultButtonOf(flags);
}

}  // namespace platform
