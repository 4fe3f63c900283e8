// The critical section that serialises the loggers' writes.
#pragma once

#include <mutex>

namespace qz {

// Recursive: the thread that holds it may enter again and must leave as often.
class TQZCriticalSection {
 public:
  TQZCriticalSection() = default;
  TQZCriticalSection(const TQZCriticalSection&) = delete;
  TQZCriticalSection& operator=(const TQZCriticalSection&) = delete;

  void Enter() { FSection.lock(); }
  void Leave() { FSection.unlock(); }
  bool TryEnter() { return FSection.try_lock(); }

  // For std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex FSection;
};

}  // namespace qz
