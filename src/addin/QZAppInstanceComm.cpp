#include "addin/QZAppInstanceComm.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace qz::addin {

using platform::TSocketReady;

bool TQZAppInstanceComm::Connect() {
  Cleanup();
  FSock = platform::NewLoopbackSocket();
  if (!FSock.Valid()) return false;
  // Bound to the loopback address rather than to every address: the socket only ever talks to
  // this machine.
  const sockaddr_in local = platform::LoopbackAddress(0);
  if (::bind(FSock.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return false;
  }
  const sockaddr_in remote = platform::LoopbackAddress(FPort);
  if (::connect(FSock.Get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 &&
      errno != EINPROGRESS && errno != EINTR) {
    return false;
  }
  if (!FWait.WaitReady(FSock.Get(), TSocketReady::srWritable, kAppInstanceConnectWait)) {
    return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(FSock.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  return error == 0;
}

bool TQZAppInstanceComm::SendCommand(uint16_t command) {
  const RawByteString request = BuildInstanceRequest(command);
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n =
        ::send(FSock.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A full buffer on a fresh connection, or an error: the request did not go.
      return false;
    }
  }
  return true;
}

bool TQZAppInstanceComm::ReadReply(uint32_t& value) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kAppInstanceReplyWait;
  uint8_t bytes[4];
  size_t got = 0;
  while (got < sizeof bytes) {
    const auto left =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()),
                 std::chrono::milliseconds(0));
    if (!FWait.WaitReady(FSock.Get(), TSocketReady::srReadable, left)) return false;
    const ssize_t n = ::recv(FSock.Get(), bytes + got, sizeof bytes - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return false;  // the peer closed
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (left.count() == 0) return false;  // nothing came in time
  }
  value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

void TQZAppInstanceComm::ServerActivate() {
  if (Connect()) SendCommand(aicActivate);
}

uint32_t TQZAppInstanceComm::ServerIntegrityLevel() {
  uint32_t result = kNoIntegrityLevel;
  if (Connect() && SendCommand(aicIntegrityLevel)) ReadReply(result);
  return result;
}

}  // namespace qz::addin
