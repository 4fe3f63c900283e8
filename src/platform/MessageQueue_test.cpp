#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(ThreadMessageQueue, PostsFromAnyThreadRunInOrderOnlyWhenTheOwnerPumps) {
  TThreadMessageQueue queue;
  std::vector<int> ran;
  queue.Post([&] { ran.push_back(1); });
  std::thread other([&] {
    queue.Post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.Pump(), 0);  // not the owner
  });
  other.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(queue.Pending(), 2u);
  // A message that posts another: the new one waits for the next pump.
  queue.Post([&] {
    ran.push_back(3);
    queue.Post([&] { ran.push_back(4); });
  });
  EXPECT_EQ(queue.Pump(), 3);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.Pump(), 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ThreadMessageQueue, AMessageThatRaisesLeavesTheRestQueued) {
  TThreadMessageQueue queue;
  std::vector<int> ran;
  queue.Post([&] { ran.push_back(1); });
  queue.Post([] { throw std::runtime_error("handler failed"); });
  queue.Post([&] { ran.push_back(3); });
  EXPECT_THROW(queue.Pump(), std::runtime_error);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(queue.Pending(), 1u);
  queue.Pump();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace platform
