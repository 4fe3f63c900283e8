// The main application's instance port: a TCP listener on 127.0.0.1 through which a client
// finds an instance of the main application that its automation runtime does not show (one that
// runs at another integrity level), asks for that instance's integrity level and asks it to come
// to the front.
//
// A request is four bytes, a little-endian 32-bit value with the tag 0x2EA6 in the high half and
// the command in the low half: 1 activates the instance (no reply), 256 asks for its integrity
// level, answered with a little-endian 32-bit value. The listener decodes the layout on its own,
// as the real main application does, so that tests hold the client's bytes against an
// independent reading of them.
//
// For tests the answer to 256 can be the level, nothing at all (the connection is held open
// until the client gives up), or the level after a delay. Every request is recorded. One
// connection is served at a time, on a thread of the listener's own; every wait on it is
// bounded, and Stop ends it within a moment.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/QZXBase.h"
#include "platform/LoopbackTcp.h"

namespace qz::hosts::mainapp {

using namespace ::platform;

inline constexpr uint16_t kInstanceRequestTag = 0x2EA6;
inline constexpr uint16_t kInstanceCommandActivate = 1;
inline constexpr uint16_t kInstanceCommandIntegrityLevel = 256;

class TInstancePortListener {
 public:
  enum class TReplyMode : uint8_t {
    rmAnswer,  // the level at once
    rmSilent,  // no answer; the connection stays open until the client closes it
    rmLate,    // the level after the reply delay, unless the client closed meanwhile
  };

  struct TRequest {
    qz::RawByteString Bytes;  // the four bytes as they came
    uint32_t Value = 0;
    uint16_t Command = 0;
    bool Tagged = false;    // the high half is the tag
    bool Answered = false;  // an integrity level was sent back
  };

  TInstancePortListener() = default;
  TInstancePortListener(const TInstancePortListener&) = delete;
  TInstancePortListener& operator=(const TInstancePortListener&) = delete;
  ~TInstancePortListener();

  // Listens on 127.0.0.1 at port (0: a free port that the system picks) and answers the port.
  // A port that cannot be had raises EOSError; a listener that listens already answers its port.
  uint16_t Start(uint16_t port = 0);
  // Ends the listener's thread and closes the port; a connection being served is dropped.
  void Stop();
  bool Listening() const noexcept { return FThread.joinable(); }
  uint16_t Port() const noexcept { return FPort; }

  void SetIntegrityLevel(uint32_t level) noexcept { FIntegrityLevel.store(level); }
  uint32_t IntegrityLevel() const noexcept { return FIntegrityLevel.load(); }
  void SetReplyMode(TReplyMode mode, std::chrono::milliseconds delay = {});
  // Called on the listener's thread for every activation request; set it before Start.
  void SetOnActivate(std::function<void()> onActivate) { FOnActivate = std::move(onActivate); }

  std::vector<TRequest> Requests() const;
  // Connections accepted, with or without a request.
  int ConnectionCount() const;
  // Waits at most timeout until count requests are recorded and served; true when they are.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

 private:
  void Run();
  void Serve(TSocketHandle connection);
  // Waits for the connection to become readable; false when the listener stops or the time
  // runs out.
  bool WaitReadable(int connection, std::chrono::milliseconds timeout);
  // Holds the connection for up to timeout; false when the client closed it or the listener
  // stops meanwhile.
  bool Hold(int connection, std::chrono::milliseconds timeout);
  void Record(TRequest request);

  TSocketHandle FListen;
  TSocketHandle FWakeRead;
  TSocketHandle FWakeWrite;
  std::thread FThread;
  std::atomic<bool> FStopping{false};
  uint16_t FPort = 0;
  std::atomic<uint32_t> FIntegrityLevel{0x2000};
  std::function<void()> FOnActivate;

  mutable std::mutex FLock;
  mutable std::condition_variable FRecorded;
  TReplyMode FReplyMode = TReplyMode::rmAnswer;
  std::chrono::milliseconds FReplyDelay{};
  std::vector<TRequest> FRequests;
  int FConnections = 0;
};

}  // namespace qz::hosts::mainapp
