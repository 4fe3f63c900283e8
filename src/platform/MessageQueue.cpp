#include "platform/MessageQueue.h"

namespace platform {

TThreadMessageQueue::TThreadMessageQueue() : FOwner(std::this_thread::get_id()) {}

void TThreadMessageQueue::Post(TMessage message) {
  std::lock_guard<std::mutex> guard(FLock);
  FMessages.push_back(std::move(message));
}

int TThreadMessageQueue::Pump() {
  if (std::this_thread::get_id() != FOwner) return 0;
  size_t due;
  {
    std::lock_guard<std::mutex> guard(FLock);
    due = FMessages.size();
  }
  int ran = 0;
  for (; due > 0; --due) {
    TMessage message;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FMessages.empty()) break;
      message = std::move(FMessages.front());
      FMessages.pop_front();
    }
    ++ran;
    message();
  }
  return ran;
}

size_t TThreadMessageQueue::Pending() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FMessages.size();
}

}  // namespace platform
