// The message filter of a document session: registered for the editor's thread while the
// session holds it, it handles incoming calls, lets messages that arrive while a call waits get
// their default processing, and has a call the callee rejects with "retry later" made again
// after 99 ms, for as long as the callee answers so; any other rejection cancels the call.
//
// When the session ends, the filter that was registered before it is registered again, so a
// nested session leaves the outer one's filter in place and another component's filter
// survives the session.
#pragma once

#include <memory>

#include "hosts/ComMessageFilter.h"

namespace qzw::wa::oleaddin {

class TMessageFilter final : public ::qz::hosts::TComObject, public ::qz::hosts::IMessageFilter {
 public:
  TMessageFilter() { AddInterface(::qz::hosts::IID_IMessageFilter); }
  // 0: the call is handled.
  uint32_t HandleInComingCall(uint32_t callType, uintptr_t callingTask, uint32_t tickCount,
                              const void* interfaceInfo) override;
  // 99 (again after 99 ms) for reject type 2; -1 (cancel) for any other.
  int32_t RetryRejectedCall(uintptr_t calleeTask, uint32_t tickCount, uint32_t rejectType) override;
  // 2: default processing of the waiting message.
  uint32_t MessagePending(uintptr_t calleeTask, uint32_t tickCount, uint32_t pendingType) override;
};

inline constexpr ::qz::hosts::TIID IID_IOleMessageFilter =
    ::qz::hosts::GUIDOf(u"{AA858D0D-929B-4088-AF56-41DB3D9AF2ED}");

// What a session holds; releasing the last reference ends the registration.
class IOleMessageFilter {
 public:
  virtual ~IOleMessageFilter() = default;
};

class TOleMessageFilter final : public IOleMessageFilter {
 public:
  // Makes a TMessageFilter and registers it for the calling thread, keeping the one before.
  TOleMessageFilter();
  // Registers the kept filter again (none when there was none), when this session's filter is
  // still the thread's; then drops its own.
  ~TOleMessageFilter() override;
  TOleMessageFilter(const TOleMessageFilter&) = delete;
  TOleMessageFilter& operator=(const TOleMessageFilter&) = delete;

  const std::shared_ptr<::qz::hosts::IMessageFilter>& Filter() const noexcept { return FFilter; }

 private:
  std::shared_ptr<::qz::hosts::IMessageFilter> FFilter;
  std::shared_ptr<::qz::hosts::IMessageFilter> FPrevious;
};

// A new session's filter, held through the interface.
std::shared_ptr<IOleMessageFilter> NewOleMessageFilter();

}  // namespace qzw::wa::oleaddin
