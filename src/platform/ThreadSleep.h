// Pausing the calling thread (retry loops wait through it, so tests can skip the waiting).
#pragma once

#include <chrono>
#include <thread>
#include <vector>

namespace platform {

class IThreadSleep {
 public:
  virtual ~IThreadSleep() = default;
  virtual void Sleep(unsigned milliseconds) = 0;
};

class TMemoryThreadSleep : public IThreadSleep {
 public:
  void Sleep(unsigned milliseconds) override { Pauses.push_back(milliseconds); }
  std::vector<unsigned> Pauses;
};

class TSystemThreadSleep : public IThreadSleep {
 public:
  void Sleep(unsigned milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace platform
