// The message queue of a thread, as a hidden window receives posted messages: anyone may post,
// and the posts run in order when the owning thread pumps its messages.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class TThreadMessageQueue {
 public:
  using TMessage = std::function<void()>;

  // The queue belongs to the thread that creates it.
  TThreadMessageQueue();
  TThreadMessageQueue(const TThreadMessageQueue&) = delete;
  TThreadMessageQueue& operator=(const TThreadMessageQueue&) = delete;

  // Appends a message; any thread may post. Messages still queued when the queue goes are
  // dropped without running.
  void Post(TMessage message);
  // Runs the messages waiting now, in the order they were posted, and answers how many ran.
  // Messages posted while it runs wait for the next pump. Only the owning thread pumps: another
  // thread runs nothing and gets 0. A message that raises ends the pump with that exception;
  // the messages after it stay queued.
  int Pump();
  // Messages waiting.
  size_t Pending() const;
  std::thread::id Owner() const noexcept { return FOwner; }

 private:
  const std::thread::id FOwner;
  mutable std::mutex FLock;
  std::deque<TMessage> FMessages;
};

}  // namespace platform
