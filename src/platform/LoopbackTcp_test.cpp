#include "platform/LoopbackTcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(LoopbackTcpTest, ThePollWaitTellsReadinessWithinItsTime) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  TSocketHandle a(pair[0]);
  TSocketHandle b(pair[1]);
  TPollSocketWait wait;
  EXPECT_TRUE(wait.WaitReady(a.Get(), TSocketReady::srWritable, 0ms));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait.WaitReady(a.Get(), TSocketReady::srReadable, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);
  ASSERT_EQ(::write(b.Get(), "x", 1), 1);
  EXPECT_TRUE(wait.WaitReady(a.Get(), TSocketReady::srReadable, 0ms));
  // A peer that closed counts as ready: the next read tells it.
  char byte;
  ASSERT_EQ(::read(a.Get(), &byte, 1), 1);
  b.Close();
  EXPECT_TRUE(wait.WaitReady(a.Get(), TSocketReady::srReadable, 0ms));
  EXPECT_EQ(::read(a.Get(), &byte, 1), 0);
}

TEST(LoopbackTcpTest, SocketsAreBoundToTheLoopbackAddress) {
  const sockaddr_in address = LoopbackAddress(3821);
  EXPECT_EQ(address.sin_family, AF_INET);
  EXPECT_EQ(ntohs(address.sin_port), 3821);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x7F000001u);
  TSocketHandle socket = NewLoopbackSocket();
  ASSERT_TRUE(socket.Valid());
  const sockaddr_in any = LoopbackAddress(0);
  ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
  EXPECT_NE(BoundPort(socket.Get()), 0);
  TSocketHandle moved = std::move(socket);
  EXPECT_FALSE(socket.Valid());
  EXPECT_TRUE(moved.Valid());
}

}  // namespace
}  // namespace platform
