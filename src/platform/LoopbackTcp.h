// TCP between the processes of one machine: sockets bound to the loopback address only, and the
// bounded wait for a socket to become ready. The wait is an interface so that a test decides what
// a wait gives (a reply that never comes, a reply that comes in time) without depending on the
// clock of a loaded machine.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <utility>

namespace platform {

// An open socket descriptor, closed when the object goes.
class TSocketHandle {
 public:
  TSocketHandle() noexcept = default;
  explicit TSocketHandle(int fd) noexcept : FFd(fd) {}
  TSocketHandle(TSocketHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TSocketHandle& operator=(TSocketHandle&& other) noexcept;
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;
  ~TSocketHandle() { Close(); }

  int Get() const noexcept { return FFd; }
  bool Valid() const noexcept { return FFd >= 0; }
  void Close() noexcept;

 private:
  int FFd = -1;
};

enum class TSocketReady : uint8_t { srReadable, srWritable };

class ISocketWait {
 public:
  virtual ~ISocketWait() = default;
  // Waits at most timeout (0: only looks) for the socket to become ready for what is asked; a
  // pending error or a peer that closed count as ready, the next call on the socket tells them.
  // True when it is ready.
  virtual bool WaitReady(int socket, TSocketReady ready, std::chrono::milliseconds timeout) = 0;
};

// The operating system's wait (poll); an interrupted wait goes on for the time that is left.
class TPollSocketWait : public ISocketWait {
 public:
  bool WaitReady(int socket, TSocketReady ready, std::chrono::milliseconds timeout) override;
};

// 127.0.0.1 and port (0: any free port, for a socket that is bound).
sockaddr_in LoopbackAddress(uint16_t port) noexcept;

// A new TCP socket that does not block and is not inherited by started programs; invalid when
// the system refuses one.
TSocketHandle NewLoopbackSocket() noexcept;

// The port a bound socket has (0 when it cannot be read).
uint16_t BoundPort(int socket) noexcept;

}  // namespace platform
