// The client of the main application's instance port (the request is in
// QZAppInstanceCommConsts). Every query opens a new connection to 127.0.0.1 at the port; the
// caller closes it with Cleanup. The socket does not block: connecting waits 250 ms for the
// socket to become writable, and a reply is read within 250 ms, through the wait the object is
// given.
//
// Any local process could listen on that port and answer; the answer only chooses between a
// warning and the normal start of the main application, which is the main application's own
// contract, so nothing more is asked of the peer.
#pragma once

#include <chrono>
#include <cstdint>

#include "addin/QZAppInstanceCommConsts.h"
#include "platform/LoopbackTcp.h"

namespace qz::addin {

inline constexpr std::chrono::milliseconds kAppInstanceConnectWait{250};
inline constexpr std::chrono::milliseconds kAppInstanceReplyWait{250};
// ServerIntegrityLevel's answer when no level came.
inline constexpr uint32_t kNoIntegrityLevel = 0xFFFFFFFF;

class TQZAppInstanceComm {
 public:
  // wait must outlive the object.
  TQZAppInstanceComm(uint16_t port, platform::ISocketWait& wait) noexcept
      : FPort(port), FWait(wait) {}
  TQZAppInstanceComm(const TQZAppInstanceComm&) = delete;
  TQZAppInstanceComm& operator=(const TQZAppInstanceComm&) = delete;

  uint16_t Port() const noexcept { return FPort; }

  // Closes the socket, opens a new one bound to the loopback address at any port and connects
  // it to 127.0.0.1 at the port; true when that gives no error and the socket becomes writable
  // within 250 ms.
  bool Connect();
  void Cleanup() noexcept { FSock.Close(); }
  // Sends the request of the command (no text); true when all of it went.
  bool SendCommand(uint16_t command);
  // Reads the 4-byte reply within 250 ms; value is set only when all four bytes came.
  bool ReadReply(uint32_t& value);

  bool ServerIsRunning() { return Connect(); }
  void ServerActivate();
  // The level the main application answers; kNoIntegrityLevel when nothing connects or no
  // reply comes.
  uint32_t ServerIntegrityLevel();

 private:
  uint16_t FPort;
  platform::ISocketWait& FWait;
  platform::TSocketHandle FSock;
};

}  // namespace qz::addin
