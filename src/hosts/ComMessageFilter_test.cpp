/*
 * Exercises the filter through a late-bound call: OleInvoke reaches the server's member, and the
 * code it raises comes back as the call's result and decides whether the filter is asked. The
 * steps run in sequence, so the server's counters, the filter's script and log and the
 * registration carry over from one to the next. The pauses asked for are read back from the memory
 * services.
 */
#include "hosts/ComMessageFilter.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/PlatformServices.h"

namespace qz::hosts {
namespace {

// A server that rejects its next calls with the reject type it is given.
class TBusyServer final : public TAutoObject {
 public:
  TBusyServer() : TAutoObject(u"Busy") {
    // Counts the call before it may reject, so Calls includes rejected attempts.
    AddMethod(u"Ping", 1, [this](const TDispArgs&) {
      ++Calls;
      if (Rejections > 0) {
        --Rejections;
        throw EOleSysError(u"busy", RejectCode);
      }
      return TVariant(int32_t{7});
    });
  }
  int Rejections = 0;
  HRESULT RejectCode = RPC_E_SERVERCALL_RETRYLATER;
  int Calls = 0;
};

// Answers from a script and records what it was asked.
class TScriptedFilter final : public TComObject, public IMessageFilter {
 public:
  uint32_t HandleInComingCall(uint32_t callType, uintptr_t, uint32_t, const void*) override {
    Log.push_back("incoming " + std::to_string(callType));
    return Incoming;
  }
  int32_t RetryRejectedCall(uintptr_t, uint32_t tickCount, uint32_t rejectType) override {
    Log.push_back("rejected " + std::to_string(rejectType) + " at " + std::to_string(tickCount));
    // An exhausted script answers -1, which cancels the call.
    const int32_t answer = Retry.empty() ? -1 : Retry.front();
    if (!Retry.empty()) Retry.erase(Retry.begin());
    return answer;
  }
  uint32_t MessagePending(uintptr_t, uint32_t, uint32_t) override {
    Log.push_back("pending");
    return PENDINGMSG_WAITNOPROCESS;
  }
  uint32_t Incoming = SERVERCALL_REJECTED;
  std::vector<int32_t> Retry;
  std::vector<std::string> Log;
};

TEST(ComMessageFilter, RejectedCallsAreRetriedAsTheThreadsFilterSays) {
  platform::TScopedMemoryServices services;
  TBusyServer server;
  // Without a filter a rejection fails the call at once.
  server.Rejections = 1;
  try {
    OleInvoke(server, u"Ping");
    ADD_FAILURE() << "a rejected call went through";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), RPC_E_CALL_REJECTED);
  }
  EXPECT_EQ(server.Calls, 1);

  auto filter = std::make_shared<TScriptedFilter>();
  std::shared_ptr<IMessageFilter> before;
  CoRegisterMessageFilter(filter, &before);
  EXPECT_EQ(before, nullptr);
  server.Rejections = 2;
  // Two rejections use up both answers and the third attempt returns 7. The second rejection is
  // still reported at 0, since the first pause was 0; the 250 would show only at a third.
  filter->Retry = {0, 250};
  EXPECT_EQ(OleInvoke(server, u"Ping").AsInteger(), 7);
  EXPECT_EQ(services.Sleep.Pauses, (std::vector<unsigned>{0, 250}));
  EXPECT_EQ(filter->Log, (std::vector<std::string>{"rejected 2 at 0", "rejected 2 at 0"}));

  // A refusal (reject type 1) cancelled by the filter fails.
  server.Rejections = 1;
  server.RejectCode = RPC_E_CALL_REJECTED;
  filter->Log.clear();
  // The earlier call used up Retry, so the filter answers -1.
  EXPECT_THROW(OleInvoke(server, u"Ping"), EOleSysError);
  EXPECT_EQ(filter->Log, (std::vector<std::string>{"rejected 1 at 0"}));

  // Incoming calls and waiting messages ask the filter; other threads have none.
  EXPECT_EQ(AdmitIncomingCall(CALLTYPE_TOPLEVEL, 0), SERVERCALL_REJECTED);
  EXPECT_EQ(NotifyMessagePending(0, PENDINGTYPE_TOPLEVEL), PENDINGMSG_WAITNOPROCESS);
  // A new thread starts with an empty slot, so the defaults apply there while this thread's filter
  // stays registered.
  std::thread([] {
    EXPECT_EQ(ThreadMessageFilter(), nullptr);
    EXPECT_EQ(AdmitIncomingCall(CALLTYPE_TOPLEVEL, 0), SERVERCALL_ISHANDLED);
    EXPECT_EQ(NotifyMessagePending(0, PENDINGTYPE_TOPLEVEL), PENDINGMSG_WAITDEFPROCESS);
  }).join();
  // Clears the slot, which would otherwise keep the filter for later tests on this thread.
  CoRegisterMessageFilter(nullptr, &before);
  EXPECT_EQ(before, filter);
}

}  // namespace
}  // namespace qz::hosts
