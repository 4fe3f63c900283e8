#include "addin/QZNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace qz::addin {
namespace {

struct TCall {
  const char* Who;
  TNotifyParam P1;
  TNotifyParam P2;
  std::thread::id Thread{};
  friend bool operator==(const TCall& a, const TCall& b) {
    return std::string_view(a.Who) == b.Who && a.P1 == b.P1 && a.P2 == b.P2;
  }
};

// A subscriber of a test: its handlers record their calls; what they do besides is set per test.
class TListener {
 public:
  explicit TListener(const char* name, std::vector<TCall>& calls) : FName(name), FCalls(calls) {}

  void OnNotify(TNotifyParam p1, TNotifyParam p2, bool& goOn) {
    FCalls.push_back({FName, p1, p2, std::this_thread::get_id()});
    if (Stop) goOn = false;
    if (Then) Then();
  }
  void OnOther(TNotifyParam p1, TNotifyParam p2, bool&) {
    FCalls.push_back({"other", p1, p2, std::this_thread::get_id()});
  }
  TNotifyEvent Handler() { return TNotifyEvent::Of<TListener, &TListener::OnNotify>(this); }
  TNotifyEvent Other() { return TNotifyEvent::Of<TListener, &TListener::OnOther>(this); }

  bool Stop = false;
  std::function<void()> Then;

 private:
  const char* FName;
  std::vector<TCall>& FCalls;
};

class NotifierTest : public ::testing::Test {
 protected:
  std::vector<TCall> FCalls;
  TNotifier FHub;
};

TEST_F(NotifierTest, WithoutHandlersANotificationIsQueuedAndItsDeliveryCallsNothing) {
  EXPECT_TRUE(FHub.Notify(niMainFormVisible, 0, 0));
  EXPECT_EQ(FHub.Queue().Pending(), 1u);
  EXPECT_EQ(FHub.SlotsIndex(), 1);
  EXPECT_EQ(FHub.Pump(), 1);
  EXPECT_TRUE(FCalls.empty());
  EXPECT_EQ(FHub.SlotsIndex(), 0);
  EXPECT_EQ(FHub.SlotsUsed(), 0);
}

TEST_F(NotifierTest, AHandlerRegisteredTwiceIsCalledTwiceAndOneUnregisterRemovesOneCopy) {
  TListener a("a", FCalls), b("b", FCalls);
  for (bool sync : {true, false}) {
    FHub.RegisterNotifier(niThemeChanged, a.Handler(), sync);
    FHub.RegisterNotifier(niThemeChanged, b.Handler(), sync);
    FHub.RegisterNotifier(niThemeChanged, a.Handler(), sync);
  }
  FHub.Notify(niThemeChanged, 1, 2);
  const std::vector<TCall> once = {{"a", 1, 2}, {"b", 1, 2}, {"a", 1, 2}};
  EXPECT_EQ(FCalls, once);  // the synchronous ones at once
  FHub.Pump();
  std::vector<TCall> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(FCalls, twice);

  // One unregister takes the later copy of a's handler only: the order left is a, b.
  FCalls.clear();
  FHub.UnregisterNotifier(niThemeChanged, a.Handler(), true);
  FHub.UnregisterNotifier(niThemeChanged, a.Other(), true);  // never registered: nothing
  FHub.UnregisterNotifier(niListHeadersChanged, a.Handler(), true);
  FHub.Notify(niThemeChanged, 3, 4);
  EXPECT_EQ(FCalls, (std::vector<TCall>{{"a", 3, 4}, {"b", 3, 4}}));
  // The same member of another object is another handler.
  TListener a2("a", FCalls);
  FHub.UnregisterNotifier(niThemeChanged, a2.Handler(), false);
  FCalls.clear();
  FHub.Pump();
  EXPECT_EQ(FCalls.size(), 3u);
}

TEST_F(NotifierTest, ASynchronousHandlerThatStopsEndsTheNotification) {
  TListener first("first", FCalls), stopper("stopper", FCalls), later("later", FCalls),
      queued("queued", FCalls);
  stopper.Stop = true;
  FHub.RegisterNotifier(niItemChanged, first.Handler(), true);
  FHub.RegisterNotifier(niItemChanged, stopper.Handler(), true);
  FHub.RegisterNotifier(niItemChanged, later.Handler(), true);
  FHub.RegisterNotifier(niItemChanged, queued.Handler(), false);
  EXPECT_FALSE(FHub.Notify(niItemChanged, 5, 6));
  EXPECT_EQ(FCalls, (std::vector<TCall>{{"first", 5, 6}, {"stopper", 5, 6}}));
  EXPECT_EQ(FHub.Queue().Pending(), 0u);
  EXPECT_EQ(FHub.SlotsIndex(), 0);
  // A queued handler's GoOn is ignored: every queued handler runs.
  TListener queuedStopper("queuedStopper", FCalls);
  queuedStopper.Stop = true;
  FHub.UnregisterNotifier(niItemChanged, stopper.Handler(), true);
  FHub.RegisterNotifier(niItemChanged, queuedStopper.Handler(), false);
  FHub.RegisterNotifier(niItemChanged, queued.Handler(), false);
  FCalls.clear();
  EXPECT_TRUE(FHub.Notify(niItemChanged, 7, 8));
  FHub.Pump();
  EXPECT_EQ(FCalls, (std::vector<TCall>{{"first", 7, 8},
                                        {"later", 7, 8},
                                        {"queued", 7, 8},
                                        {"queuedStopper", 7, 8},
                                        {"queued", 7, 8}}));
}

TEST_F(NotifierTest, ChangesDuringADeliveryDoNotChangeThatDelivery) {
  TListener a("a", FCalls), b("b", FCalls), c("c", FCalls);
  for (bool sync : {true, false}) {
    // a removes itself and b and adds c: this delivery still calls a and b, not c.
    FCalls.clear();
    a.Then = [&, sync] {
      FHub.UnregisterNotifier(niConfigFileChanged, a.Handler(), sync);
      FHub.UnregisterNotifier(niConfigFileChanged, b.Handler(), sync);
      FHub.RegisterNotifier(niConfigFileChanged, c.Handler(), sync);
    };
    FHub.RegisterNotifier(niConfigFileChanged, a.Handler(), sync);
    FHub.RegisterNotifier(niConfigFileChanged, b.Handler(), sync);
    FHub.Notify(niConfigFileChanged, 1, 1);
    FHub.Pump();
    EXPECT_EQ(FCalls, (std::vector<TCall>{{"a", 1, 1}, {"b", 1, 1}})) << sync;
    FCalls.clear();
    FHub.Notify(niConfigFileChanged, 2, 2);
    FHub.Pump();
    EXPECT_EQ(FCalls, (std::vector<TCall>{{"c", 2, 2}})) << sync;
    FHub.UnregisterNotifier(niConfigFileChanged, c.Handler(), sync);
  }
}

TEST_F(NotifierTest, FortyPendingNotificationsArriveInOrderWithTheirOwnParameters) {
  TListener q("q", FCalls);
  FHub.RegisterNotifier(niItemsChanged, q.Handler(), false);
  int payload[40];
  std::vector<TCall> expected;
  for (int i = 0; i < 40; ++i) {
    // Full-width pointers and negative numbers pass unchanged.
    const TNotifyParam p1 = NotifyParamOf(&payload[i]);
    const TNotifyParam p2 = -1 - static_cast<TNotifyParam>(i) * 0x100000001LL;
    EXPECT_TRUE(FHub.Notify(niItemsChanged, p1, p2));
    EXPECT_EQ(FHub.SlotsIndex(), i + 1);  // slots 1 to 40; from 32 on in the growing list
    expected.push_back({"q", p1, p2});
  }
  EXPECT_EQ(FHub.SlotsUsed(), 40);
  EXPECT_TRUE(FCalls.empty());
  EXPECT_EQ(FHub.Pump(), 40);
  EXPECT_EQ(FCalls, expected);
  EXPECT_EQ(FHub.SlotsUsed(), 0);
  FHub.Notify(niItemsChanged, 1, 2);
  EXPECT_EQ(FHub.SlotsIndex(), 1);  // numbering starts again once all were delivered
}

TEST_F(NotifierTest, HandlersRunInTheSendersThreadOrInTheCreatorsWhenQueued) {
  TListener s("sync", FCalls), q("queued", FCalls);
  FHub.RegisterNotifier(niUserConfigChanged, s.Handler(), true);
  FHub.RegisterNotifier(niUserConfigChanged, q.Handler(), false);
  std::thread::id sender;
  std::thread other([&] {
    sender = std::this_thread::get_id();
    FHub.Notify(niUserConfigChanged, 1, 2);
    EXPECT_EQ(FHub.Pump(), 0);  // only the creating thread delivers
  });
  other.join();
  ASSERT_EQ(FCalls.size(), 1u);
  EXPECT_EQ(FCalls[0].Thread, sender);
  FHub.Pump();
  ASSERT_EQ(FCalls.size(), 2u);
  EXPECT_EQ(FCalls[1].Thread, std::this_thread::get_id());
}

TEST_F(NotifierTest, ConcurrentSendersEachGetTheirOwnSlots) {
  constexpr int kThreads = 4, kEach = 50;
  std::atomic<int> sum{0};
  std::atomic<int> count{0};
  struct TSum {
    std::atomic<int>* Sum;
    std::atomic<int>* Count;
    void On(TNotifyParam p1, TNotifyParam p2, bool&) {
      EXPECT_EQ(p2, -p1);
      *Sum += static_cast<int>(p1);
      ++*Count;
    }
  } sink{&sum, &count};
  FHub.RegisterNotifier(niSyncEvent, TNotifyEvent::Of<TSum, &TSum::On>(&sink), false);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 1; i <= kEach; ++i) {
        const TNotifyParam v = t * 1000 + i;
        FHub.Notify(niSyncEvent, v, -v);
      }
    });
  }
  // The creating thread keeps delivering while the others send.
  while (count < kThreads * kEach) FHub.Pump();
  for (auto& s : senders) s.join();
  FHub.Pump();
  int expected = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 1; i <= kEach; ++i) expected += t * 1000 + i;
  }
  EXPECT_EQ(sum, expected);
  EXPECT_EQ(FHub.SlotsUsed(), 0);
}

TEST_F(NotifierTest, WhatAHandlerRaisesReachesTheCallerAndNothingIsQueued) {
  TListener raiser("raiser", FCalls), queued("queued", FCalls);
  raiser.Then = [] { throw std::runtime_error("handler failed"); };
  FHub.RegisterNotifier(niItemDeleteable, raiser.Handler(), true);
  FHub.RegisterNotifier(niItemDeleteable, queued.Handler(), false);
  EXPECT_THROW(FHub.Notify(niItemDeleteable, 1, 2), std::runtime_error);
  EXPECT_EQ(FHub.Queue().Pending(), 0u);
  // Raised by a queued handler, it leaves the pump with the slot already free.
  FHub.UnregisterNotifier(niItemDeleteable, raiser.Handler(), true);
  FHub.RegisterNotifier(niItemDeleteable, raiser.Handler(), false);
  FCalls.clear();
  FHub.Notify(niItemDeleteable, 3, 4);
  EXPECT_THROW(FHub.Pump(), std::runtime_error);
  EXPECT_EQ(FHub.SlotsUsed(), 0);
  EXPECT_EQ(FCalls, (std::vector<TCall>{{"queued", 3, 4}, {"raiser", 3, 4}}));
}

TEST_F(NotifierTest, PendingNotificationsGoWithTheHub) {
  std::vector<TCall> calls;
  TListener q("q", calls);
  {
    TNotifier hub;
    hub.RegisterNotifier(niThemeChanged, q.Handler(), false);
    hub.Notify(niThemeChanged, 1, 2);
  }
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qz::addin
