/*
 * Holds one message filter per thread in a thread-local slot and consults it when a call out is
 * rejected, when a call comes in and when messages arrive during a wait. CallOutOfProcess loops
 * over call, rejection, filter answer and pause; the other two ask once. With no filter
 * registered, each falls back to a fixed answer.
 */
#include "hosts/ComMessageFilter.h"

#include "platform/PlatformServices.h"

namespace qz::hosts {

namespace {

thread_local std::shared_ptr<IMessageFilter> gThreadFilter;

// 0 stands for any other result, success or failure, and ends the retry loop with that result.
uint32_t RejectTypeOf(HRESULT code) noexcept {
  if (code == RPC_E_SERVERCALL_RETRYLATER) return SERVERCALL_RETRYLATER;
  if (code == RPC_E_CALL_REJECTED) return SERVERCALL_REJECTED;
  return 0;
}

}  // namespace

TComResult CoRegisterMessageFilter(std::shared_ptr<IMessageFilter> filter,
                                   std::shared_ptr<IMessageFilter>* previous) {
  std::shared_ptr<IMessageFilter> old = std::exchange(gThreadFilter, std::move(filter));
  if (previous) *previous = std::move(old);
  return {};
}

std::shared_ptr<IMessageFilter> ThreadMessageFilter() { return gThreadFilter; }

TComResult CallOutOfProcess(const std::function<TComResult()>& call) {
  uint32_t elapsed = 0;
  for (;;) {
    TComResult result = call();
    const uint32_t rejectType = RejectTypeOf(result.Code);
    if (rejectType == 0) return result;
    // Held by a copy, so the filter lives on if it is replaced while it runs.
    const std::shared_ptr<IMessageFilter> filter = gThreadFilter;
    const int32_t answer = filter ? filter->RetryRejectedCall(0, elapsed, rejectType) : -1;
    if (answer < 0) return TComResult::Fail(RPC_E_CALL_REJECTED, u"Call was rejected by callee.");
    ::platform::Services().Sleep->Sleep(static_cast<unsigned>(answer));
    // Sums the pauses only: after answers of 0 and 250 a third rejection is reported at 250.
    elapsed += static_cast<uint32_t>(answer);
  }
}

uint32_t AdmitIncomingCall(uint32_t callType, uint32_t tickCount) {
  const std::shared_ptr<IMessageFilter> filter = gThreadFilter;
  return filter ? filter->HandleInComingCall(callType, 0, tickCount, nullptr)
                : SERVERCALL_ISHANDLED;
}

uint32_t NotifyMessagePending(uint32_t tickCount, uint32_t pendingType) {
  const std::shared_ptr<IMessageFilter> filter = gThreadFilter;
  return filter ? filter->MessagePending(0, tickCount, pendingType) : PENDINGMSG_WAITDEFPROCESS;
}

}  // namespace qz::hosts
