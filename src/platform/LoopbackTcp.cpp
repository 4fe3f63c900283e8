#include "platform/LoopbackTcp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

TSocketHandle& TSocketHandle::operator=(TSocketHandle&& other) noexcept {
  if (this != &other) {
    Close();
    FFd = std::exchange(other.FFd, -1);
  }
  return *this;
}

void TSocketHandle::Close() noexcept {
  if (FFd >= 0) ::close(std::exchange(FFd, -1));
}

bool TPollSocketWait::WaitReady(int socket, TSocketReady ready, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
  pollfd entry{};
  entry.fd = socket;
  entry.events = ready == TSocketReady::srReadable ? POLLIN : POLLOUT;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    entry.revents = 0;
    const int n = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (n > 0) return true;  // ready, or an error or hang-up that the next call reports
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

sockaddr_in LoopbackAddress(uint16_t port) noexcept {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

TSocketHandle NewLoopbackSocket() noexcept {
  return TSocketHandle(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

uint16_t BoundPort(int socket) noexcept {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace platform
