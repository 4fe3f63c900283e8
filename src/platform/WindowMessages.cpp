#include "platform/WindowMessages.h"

namespace platform {

namespace {

// A window of the in-memory table, removed from it when the owner lets go.
class TMemoryMessageWindow : public IMessageWindow {
 public:
  TMemoryMessageWindow(TMemoryWindowMessages& owner, HWND handle)
      : FOwner(owner), FHandle(handle) {}
  ~TMemoryMessageWindow() override { FOwner.RemoveWindow(FHandle); }
  TMemoryMessageWindow(const TMemoryMessageWindow&) = delete;
  TMemoryMessageWindow& operator=(const TMemoryMessageWindow&) = delete;

  HWND Handle() const override { return FHandle; }
  int ProcessMessages(uint32_t) override { return 0; }

 private:
  TMemoryWindowMessages& FOwner;
  HWND FHandle;
};

}  // namespace

HWND TMemoryWindowMessages::AddWindow(qz::WideString className, qz::WideString caption,
                                      TWindowProc proc) {
  const HWND handle = FNext++;
  FWindows[handle] =
      std::make_shared<TWindow>(TWindow{std::move(className), std::move(caption), std::move(proc)});
  return handle;
}

void TMemoryWindowMessages::RemoveWindow(HWND window) { FWindows.erase(window); }

HWND TMemoryWindowMessages::FindWindow(std::optional<qz::WideStringView> className,
                                       qz::WideStringView caption) {
  if (OnFind) OnFind(Lookups);
  ++Lookups;
  // Handles grow, so the last match is the newest window.
  for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it) {
    const auto& window = it->second;
    if (window->Caption == caption && (!className || window->ClassName == *className)) {
      return it->first;
    }
  }
  return kNoWindow;
}

bool TMemoryWindowMessages::IsWindow(HWND window) { return FWindows.count(window) != 0; }

bool TMemoryWindowMessages::WindowHasClass(HWND window, qz::WideStringView className) {
  auto it = FWindows.find(window);
  return it != FWindows.end() && it->second->ClassName == className;
}

std::optional<LRESULT> TMemoryWindowMessages::Deliver(HWND window, bool posted,
                                                      TWindowMessage message) {
  auto it = FWindows.find(window);
  const bool delivered = it != FWindows.end() && Unresponsive.count(window) == 0;
  Deliveries.push_back({window, posted, delivered, message});
  if (!delivered) return std::nullopt;
  if (!it->second->Proc) return LRESULT{0};
  // The procedure may remove its own window: it runs on a reference of its own.
  const std::shared_ptr<TWindow> target = it->second;
  return target->Proc(message);
}

void TMemoryWindowMessages::Wait(uint32_t milliseconds) {
  WaitedMs += milliseconds;
  if (OnWait) OnWait(milliseconds);
}

LRESULT TMemoryWindowMessages::SendMessage(HWND window, uint32_t msg, WPARAM wParam,
                                           LPARAM lParam) {
  const bool unresponsive = Unresponsive.count(window) != 0 && IsWindow(window);
  const std::optional<LRESULT> answer =
      Deliver(window, false, TWindowMessage{msg, wParam, lParam, 0, {}});
  if (unresponsive) Wait(SendTimeoutMs);
  return answer.value_or(0);
}

LRESULT TMemoryWindowMessages::SendCopyData(HWND window, WPARAM wParam, uint64_t id,
                                            std::string_view bytes) {
  const TTimedSend sent = SendCopyDataTimeout(window, wParam, id, bytes, SendTimeoutMs);
  return sent.Result;
}

TTimedSend TMemoryWindowMessages::SendCopyDataTimeout(HWND window, WPARAM wParam, uint64_t id,
                                                      std::string_view bytes, uint32_t timeoutMs) {
  const bool unresponsive = Unresponsive.count(window) != 0 && IsWindow(window);
  const std::optional<LRESULT> answer =
      Deliver(window, false, TWindowMessage{WM_COPYDATA, wParam, 0, id, qz::RawByteString(bytes)});
  if (unresponsive) {
    Wait(timeoutMs);
    return {TSendOutcome::soNoAnswer, 0};
  }
  if (!answer) return {TSendOutcome::soNotSent, 0};
  return {TSendOutcome::soAnswered, *answer};
}

bool TMemoryWindowMessages::PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) return false;
  // A window that takes no message still has its queue: the post is handed over.
  const bool exists = IsWindow(window);
  Deliver(window, true, TWindowMessage{msg, wParam, lParam, 0, {}});
  return exists;
}

std::unique_ptr<IMessageWindow> TMemoryWindowMessages::CreateMessageWindow(
    qz::WideStringView className, qz::WideStringView caption, TWindowProc proc) {
  for (const auto& [handle, window] : FWindows) {
    if (window->ClassName == className && window->Caption == caption) return nullptr;
  }
  const HWND handle =
      AddWindow(qz::WideString(className), qz::WideString(caption), std::move(proc));
  return std::make_unique<TMemoryMessageWindow>(*this, handle);
}

std::unique_ptr<IMessageWindow> TMemoryWindowMessages::CreateSharedMessageWindow(
    qz::WideStringView className, qz::WideStringView caption, TWindowProc proc) {
  const HWND handle =
      AddWindow(qz::WideString(className), qz::WideString(caption), std::move(proc));
  return std::make_unique<TMemoryMessageWindow>(*this, handle);
}

}  // namespace platform
