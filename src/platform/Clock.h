// A monotonic clock for code that waits in steps and must be measured, and a hand-driven twin
// that is clock and sleep at once, so tests run the waits of retry loops without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ThreadSleep.h"

namespace platform {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual uint64_t NowMs() = 0;
};

class TSystemClock : public IClock {
 public:
  uint64_t NowMs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

// For tests: time stands still until Sleep or Advance moves it on. OnSleep runs after each
// pause with the time reached, so a test can make the world change while the code waits.
class TManualClock : public IClock, public IThreadSleep {
 public:
  uint64_t NowMs() override { return Now; }
  void Sleep(unsigned milliseconds) override {
    Pauses.push_back(milliseconds);
    Now += milliseconds;
    if (OnSleep) OnSleep(Now);
  }
  void Advance(uint64_t milliseconds) { Now += milliseconds; }

  uint64_t Now = 0;
  std::vector<unsigned> Pauses;
  std::function<void(uint64_t now)> OnSleep;
};

}  // namespace platform
