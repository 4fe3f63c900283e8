/*
 * Checks the session's message filter at three levels: its bare answers, its registration on the
 * thread when sessions follow one another or nest, and its effect on real property reads. For the
 * last, an in-memory host application is told to reject a given number of calls, and the pauses
 * between attempts are recorded in Services.Sleep. The thread's filter is state shared by the
 * tests, so each has to leave none registered.
 */
#include "webhost/oleaddin/win/OleMessageFilter.h"

#include <gtest/gtest.h>

#include "hosts/AddinEnvironment.h"
#include "hosts/mainapp/MainApplication.h"
#include "platform/PlatformServices.h"

namespace qzw::wa::oleaddin {
namespace {

using namespace ::qz::hosts;

// Another component's filter, registered before a session.
class TForeignFilter final : public TComObject, public IMessageFilter {
 public:
  uint32_t HandleInComingCall(uint32_t, uintptr_t, uint32_t, const void*) override { return 1; }
  int32_t RetryRejectedCall(uintptr_t, uint32_t, uint32_t) override { return -1; }
  uint32_t MessagePending(uintptr_t, uint32_t, uint32_t) override { return 1; }
};

TEST(WebMessageFilter, Answers) {
  TMessageFilter filter;
  EXPECT_EQ(filter.HandleInComingCall(CALLTYPE_TOPLEVEL, 0, 0, nullptr), 0u);
  EXPECT_EQ(filter.RetryRejectedCall(0, 0, SERVERCALL_RETRYLATER), 99);
  EXPECT_EQ(filter.RetryRejectedCall(0, 0, SERVERCALL_REJECTED), -1);
  // A value that is no known reject type takes the cancel branch too, since only
  // SERVERCALL_RETRYLATER leads to a retry.
  EXPECT_EQ(filter.RetryRejectedCall(0, 0, 7), -1);
  EXPECT_EQ(filter.MessagePending(0, 0, PENDINGTYPE_TOPLEVEL), 2u);
}

TEST(WebMessageFilter, SessionsPutBackTheFilterRegisteredBefore) {
  // The null checks below mean something only if no filter is left on the thread from before.
  ASSERT_EQ(ThreadMessageFilter(), nullptr);
  {  // two sessions in a row leave nothing behind
    auto first = NewOleMessageFilter();
    EXPECT_NE(ThreadMessageFilter(), nullptr);
  }
  EXPECT_EQ(ThreadMessageFilter(), nullptr);
  {
    auto second = NewOleMessageFilter();
    EXPECT_NE(ThreadMessageFilter(), nullptr);
  }
  EXPECT_EQ(ThreadMessageFilter(), nullptr);

  // A nested session keeps the outer one's filter; another component's filter survives both.
  auto foreign = std::make_shared<TForeignFilter>();
  CoRegisterMessageFilter(foreign);
  {
    auto outer = NewOleMessageFilter();
    const auto outerFilter = ThreadMessageFilter();
    {
      auto inner = NewOleMessageFilter();
      EXPECT_NE(ThreadMessageFilter(), outerFilter);
    }
    EXPECT_EQ(ThreadMessageFilter(), outerFilter);
    // The foreign filter answers 1 to an incoming call, so this answer shows that the outer
    // session's filter is the one being asked.
    EXPECT_EQ(AdmitIncomingCall(CALLTYPE_TOPLEVEL, 0), SERVERCALL_ISHANDLED);
  }
  EXPECT_EQ(ThreadMessageFilter(), foreign);
  // Leaves the thread without a filter for the tests that follow.
  CoRegisterMessageFilter(nullptr);
}

class WebMessageFilterCalls : public testing::Test {
 protected:
  WebMessageFilterCalls() {
    Main->Install(Env.Com);
    Host = Env.Com.CreateOleObject(mainapp::kQZHostProgID, Env.Env());
  }
  ~WebMessageFilterCalls() override { Main->Uninstall(); }

  // Reads two properties in a row, so a rejection set up beforehand hits the first read, of
  // Internals.
  int32_t Count() {
    const TVariant internals = OleGetProperty(*Host, u"Internals");
    return OleGetProperty(internals, u"RefSelectionCount").AsInteger();
  }

  ::platform::TScopedMemoryServices Services;
  TMemoryAddinEnvironment Env;
  std::shared_ptr<mainapp::TMainApplication> Main = mainapp::TMainApplication::Create();
  std::shared_ptr<IDispatchObject> Host;
};

TEST_F(WebMessageFilterCalls, RetryLaterIsRetriedEvery99MsOtherRejectionsFailAtOnce) {
  auto session = NewOleMessageFilter();
  Main->RejectCalls(SERVERCALL_RETRYLATER, 3);
  EXPECT_EQ(Count(), 0);
  // Three rejections cost three pauses of 99 ms; the fourth attempt is answered and Count returns
  // 0.
  EXPECT_EQ(Services.Sleep.Pauses, (std::vector<unsigned>{99, 99, 99}));

  Services.Sleep.Pauses.clear();
  Main->RejectCalls(SERVERCALL_REJECTED, 1);
  try {
    Count();
    // Reached only when Count returns. The try block is used so that the error code can be
    // examined as well.
    ADD_FAILURE() << "a rejected call went through";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), RPC_E_CALL_REJECTED);
  }
  EXPECT_TRUE(Services.Sleep.Pauses.empty());

  // Messages that arrive while a call waits get their default processing.
  Main->SetMessagesWhileCalled(1);
  // Clearing the log just before the call makes its front entry the first event of this Count.
  Main->ClearCallLog();
  Count();
  EXPECT_EQ(Main->CallLog().front(), u"MessagePending -> 2");
}

TEST_F(WebMessageFilterCalls, WithoutASessionARejectedCallFails) {
  Main->RejectCalls(SERVERCALL_RETRYLATER, 1);
  // With no filter registered nothing asks for a retry, so even "retry later" becomes an error at
  // the first attempt. That attempt uses up the single rejection.
  EXPECT_THROW(Count(), EOleSysError);
  EXPECT_TRUE(Services.Sleep.Pauses.empty());
  EXPECT_EQ(Count(), 0);  // the next call is answered
}

}  // namespace
}  // namespace qzw::wa::oleaddin
