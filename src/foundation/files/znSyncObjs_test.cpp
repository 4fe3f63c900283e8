#include "foundation/files/znSyncObjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/files/QZXSyncObjs.h"

namespace qz {
namespace {

// Runs f on a thread of its own and answers its result: the lock sees a different caller.
template <typename F>
bool OnOtherThread(F f) {
  bool result = false;
  std::thread t([&] { result = f(); });
  t.join();
  return result;
}

bool OtherCanRead(TReaderWriterLock& lock) {
  return OnOtherThread([&] {
    if (!lock.TryReaderLock()) return false;
    lock.Unlock();
    return true;
  });
}

bool OtherCanWrite(TReaderWriterLock& lock) {
  return OnOtherThread([&] {
    if (!lock.TryWriterLock()) return false;
    lock.Unlock();
    return true;
  });
}

// Waits (bounded) until cond holds; answers whether it did.
template <typename F>
bool Eventually(F cond) {
  for (int i = 0; i < 10000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(TQZCriticalSectionTest, RecursiveAndExclusive) {
  TQZCriticalSection cs;
  cs.Enter();
  cs.Enter();
  EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));
  cs.Leave();
  EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));
  cs.Leave();
  EXPECT_TRUE(OnOtherThread([&] {
    bool had = cs.TryEnter();
    if (had) cs.Leave();
    return had;
  }));
}

TEST(TReaderWriterLockTest, TryLocksAnswerAtOnceWhileTheOtherKindHolds) {
  TReaderWriterLock lock;
  lock.ReaderLock();
  EXPECT_FALSE(OtherCanWrite(lock));
  EXPECT_TRUE(OtherCanRead(lock));
  lock.Unlock();
  EXPECT_TRUE(OtherCanWrite(lock));

  lock.WriterLock();
  EXPECT_FALSE(OtherCanRead(lock));
  EXPECT_FALSE(OtherCanWrite(lock));
  lock.Unlock();
  EXPECT_TRUE(OtherCanRead(lock));
}

TEST(TReaderWriterLockTest, WaitingWriterProceedsWhenTheLastReaderLeaves) {
  TReaderWriterLock lock;
  std::atomic<bool> readersIn{false}, release{false}, writerIn{false};
  std::thread reader2([&] {
    lock.ReaderLock();
    readersIn = true;
    while (!release) std::this_thread::yield();
    lock.Unlock();
  });
  lock.ReaderLock();
  ASSERT_TRUE(Eventually([&] { return readersIn.load(); }));
  std::thread writer([&] {
    lock.WriterLock();
    writerIn = true;
    lock.Unlock();
  });
  // The writer waits and keeps new readers out meanwhile.
  ASSERT_TRUE(Eventually([&] { return !OtherCanRead(lock); }));
  EXPECT_FALSE(writerIn);
  lock.Unlock();
  EXPECT_FALSE(writerIn);  // one reader still holds the lock
  release = true;
  reader2.join();
  writer.join();
  EXPECT_TRUE(writerIn);
  EXPECT_TRUE(OtherCanRead(lock));
}

TEST(TReaderWriterLockTest, NestedWriterNeedsAsManyUnlocks) {
  TReaderWriterLock lock;
  lock.WriterLock();
  lock.WriterLock();
  EXPECT_TRUE(lock.TryWriterLock());
  lock.Unlock();
  lock.Unlock();
  EXPECT_FALSE(OtherCanRead(lock));
  lock.Unlock();
  EXPECT_TRUE(OtherCanRead(lock));
}

TEST(TReaderWriterLockTest, ReaderHoldInsideTheWriterLeavesTheWriterIntact) {
  TReaderWriterLock lock;
  lock.WriterLock();
  lock.ReaderLock();
  EXPECT_TRUE(lock.TryReaderLock());
  lock.Unlock();
  lock.Unlock();  // both reader holds gone, the writer's hold stays
  EXPECT_FALSE(OtherCanRead(lock));
  EXPECT_FALSE(OtherCanWrite(lock));
  lock.Unlock();
  EXPECT_TRUE(OtherCanWrite(lock));
}

TEST(TReaderWriterLockTest, ReaderAskingForTheWriterLockIsRefusedNotDeadlocked) {
  TReaderWriterLock lock;
  lock.ReaderLock();
  EXPECT_FALSE(lock.TryWriterLock());
  EXPECT_THROW(lock.WriterLock(), EAssertionFailed);
  lock.Unlock();
  EXPECT_TRUE(lock.TryWriterLock());
  lock.Unlock();
}

TEST(TReaderWriterLockTest, ReaderReadsAgainPastAWaitingWriter) {
  TReaderWriterLock lock;
  lock.ReaderLock();
  std::thread writer([&] {
    lock.WriterLock();
    lock.Unlock();
  });
  ASSERT_TRUE(Eventually([&] { return !OtherCanRead(lock); }));
  EXPECT_TRUE(lock.TryReaderLock());  // would wait for itself otherwise
  lock.Unlock();
  lock.Unlock();
  writer.join();
}

TEST(TReaderWriterLockTest, UnlockWithoutHoldChangesNothing) {
  TReaderWriterLock lock;
  lock.ReaderLock();
  EXPECT_TRUE(OnOtherThread([&] {
    lock.Unlock();  // this thread holds nothing
    return true;
  }));
  EXPECT_FALSE(OtherCanWrite(lock));
  lock.Unlock();
  EXPECT_TRUE(OtherCanWrite(lock));
}

TEST(TReaderWriterLockTest, WritersExcludeEveryoneUnderLoad) {
  TReaderWriterLock lock;
  std::atomic<int> readers{0}, writers{0};
  std::atomic<bool> broken{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        if ((i + t) % 5 == 0) {
          lock.WriterLock();
          if (writers.fetch_add(1) != 0 || readers.load() != 0) broken = true;
          writers.fetch_sub(1);
          lock.Unlock();
        } else {
          lock.ReaderLock();
          readers.fetch_add(1);
          if (writers.load() != 0) broken = true;
          readers.fetch_sub(1);
          lock.Unlock();
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(broken);
  EXPECT_TRUE(OtherCanWrite(lock));
}

}  // namespace
}  // namespace qz
