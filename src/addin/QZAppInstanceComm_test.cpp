#include "addin/QZAppInstanceComm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "addin/MainAppLinkTestEnv_test.h"

namespace qz::addin {
namespace {

using namespace std::chrono_literals;
using Mode = qz::hosts::mainapp::TInstancePortListener::TReplyMode;

TEST(AppInstanceRequestTest, HasTheTagInTheHighHalfAndTheCommandInTheLowHalf) {
  struct Case {
    uint16_t Command;
    std::string_view Text;
    std::string Bytes;
  };
  const Case cases[] = {
      {aicActivate, "", std::string("\x01\x00\xA6\x2E", 4)},
      {aicIntegrityLevel, "", std::string("\x00\x01\xA6\x2E", 4)},
      {0xFFFF, "", std::string("\xFF\xFF\xA6\x2E", 4)},
      {7, "C:\\doc.docx", std::string("\x07\x00\xA6\x2E", 4) + "C:\\doc.docx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(BuildInstanceRequest(c.Command, c.Text), c.Bytes);
  }
  EXPECT_EQ(DefaultAppInstancePort(TBuildProfile::bpWordAddinX64), 3821);
  EXPECT_EQ(DefaultAppInstancePort(TBuildProfile::bpWordAddinX86), 49530);
}

class AppInstanceCommTest : public testing::Test {
 protected:
  qz::hosts::mainapp::TInstancePortListener FListener;
  test::TTestSocketWait FWait;
};

TEST_F(AppInstanceCommTest, FindsNoServerWhereNothingListens) {
  TQZAppInstanceComm comm(test::DeadPort(), FWait);
  EXPECT_FALSE(comm.ServerIsRunning());
  EXPECT_EQ(comm.ServerIntegrityLevel(), kNoIntegrityLevel);
  comm.ServerActivate();  // nothing to reach, nothing happens
  comm.Cleanup();
}

TEST_F(AppInstanceCommTest, AsksTheLevelAndActivatesWithTheExactRequestBytes) {
  FListener.SetIntegrityLevel(0x3000);
  TQZAppInstanceComm comm(FListener.Start(), FWait);
  EXPECT_TRUE(comm.ServerIsRunning());
  EXPECT_EQ(comm.ServerIntegrityLevel(), 0x3000u);
  comm.ServerActivate();
  comm.Cleanup();
  ASSERT_TRUE(FListener.WaitForRequests(2, 10s));
  const auto requests = FListener.Requests();
  EXPECT_EQ(requests[0].Bytes, std::string("\x00\x01\xA6\x2E", 4));
  EXPECT_TRUE(requests[0].Answered);
  EXPECT_EQ(requests[1].Bytes, std::string("\x01\x00\xA6\x2E", 4));
  // Every query opened a connection of its own.
  EXPECT_EQ(FListener.ConnectionCount(), 3);
}

TEST_F(AppInstanceCommTest, AReplyThatDoesNotComeLeavesTheValueAlone) {
  FListener.SetReplyMode(Mode::rmSilent);
  TQZAppInstanceComm comm(FListener.Start(), FWait);
  FWait.ReplyNeverComes = true;
  ASSERT_TRUE(comm.Connect());
  ASSERT_TRUE(comm.SendCommand(aicIntegrityLevel));
  uint32_t value = 1234;
  EXPECT_FALSE(comm.ReadReply(value));
  EXPECT_EQ(value, 1234u);
  EXPECT_EQ(FWait.GivenUp, 1);
  comm.Cleanup();
}

// The real wait of 250 ms against a listener that answers three seconds late: the client has
// given up and closed before the reply would go.
TEST_F(AppInstanceCommTest, ALateReplyIsNoReply) {
  FListener.SetReplyMode(Mode::rmLate, 3000ms);
  platform::TPollSocketWait realWait;
  TQZAppInstanceComm comm(FListener.Start(), realWait);
  EXPECT_EQ(comm.ServerIntegrityLevel(), kNoIntegrityLevel);
  comm.Cleanup();
  ASSERT_TRUE(FListener.WaitForRequests(1, 10s));
  EXPECT_FALSE(FListener.Requests()[0].Answered);
}

}  // namespace
}  // namespace qz::addin
