// The message filter of a thread (the IMessageFilter contract): while one is registered for a
// thread, the seam asks it what to do when a call this thread made to another process is
// rejected by the callee, when a call arrives for the thread, and when messages arrive while a
// call of the thread waits for its answer. Each thread has at most one filter; registering one
// answers the filter registered before, so whoever registers can put that one back.
//
// A callee rejects a call by answering RPC_E_SERVERCALL_RETRYLATER (reject type 2, "call again
// later") or RPC_E_CALL_REJECTED (reject type 1). Without a filter a rejected call fails at
// once. With one, RetryRejectedCall decides: -1 cancels (the call fails with
// RPC_E_CALL_REJECTED), any other answer is a pause in milliseconds after which the call is
// made again, for as long as the filter keeps answering so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "hosts/ComObjects.h"

namespace qz::hosts {

inline constexpr HRESULT RPC_E_CALL_REJECTED = static_cast<HRESULT>(0x80010001);
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = static_cast<HRESULT>(0x8001010A);

// Answers of HandleInComingCall, and reject types.
inline constexpr uint32_t SERVERCALL_ISHANDLED = 0;
inline constexpr uint32_t SERVERCALL_REJECTED = 1;
inline constexpr uint32_t SERVERCALL_RETRYLATER = 2;
// Answers of MessagePending.
inline constexpr uint32_t PENDINGMSG_CANCELCALL = 0;
inline constexpr uint32_t PENDINGMSG_WAITNOPROCESS = 1;
inline constexpr uint32_t PENDINGMSG_WAITDEFPROCESS = 2;
// Call types and pending types.
inline constexpr uint32_t CALLTYPE_TOPLEVEL = 1;
inline constexpr uint32_t PENDINGTYPE_TOPLEVEL = 1;

inline constexpr TIID IID_IMessageFilter = GUIDOf(u"{00000016-0000-0000-C000-000000000046}");

class IMessageFilter : public virtual IComObject {
 public:
  virtual uint32_t HandleInComingCall(uint32_t callType, uintptr_t callingTask, uint32_t tickCount,
                                      const void* interfaceInfo) = 0;
  virtual int32_t RetryRejectedCall(uintptr_t calleeTask, uint32_t tickCount,
                                    uint32_t rejectType) = 0;
  virtual uint32_t MessagePending(uintptr_t calleeTask, uint32_t tickCount,
                                  uint32_t pendingType) = 0;
};

// Registers filter (nullptr: none) for the calling thread; previous (when given) receives the
// filter registered before.
TComResult CoRegisterMessageFilter(std::shared_ptr<IMessageFilter> filter,
                                   std::shared_ptr<IMessageFilter>* previous = nullptr);
// The calling thread's filter; nullptr when none.
std::shared_ptr<IMessageFilter> ThreadMessageFilter();

// ----- where the seam consults the filter -------------------------------------------------------

// A call to another process: made again as the thread's filter says while the callee rejects
// it; a rejection the filter cancels (or no filter) answers RPC_E_CALL_REJECTED.
TComResult CallOutOfProcess(const std::function<TComResult()>& call);
// A call arriving for the thread: the filter's answer (SERVERCALL_ISHANDLED without filter).
uint32_t AdmitIncomingCall(uint32_t callType, uint32_t tickCount);
// Messages arriving while a call waits: the filter's answer (PENDINGMSG_WAITDEFPROCESS without
// filter).
uint32_t NotifyMessagePending(uint32_t tickCount, uint32_t pendingType);

}  // namespace qz::hosts
