// What the tests of the main-application link share: the socket wait a test controls, and a
// port on which nothing listens.
#pragma once

#include <chrono>

#include "hosts/mainapp/InstancePortListener.h"
#include "platform/LoopbackTcp.h"

namespace qz::addin::test {

// Connections and expected replies are waited for patiently, so that a reply that comes never
// depends on the machine's speed; with ReplyNeverComes a reply is given up at once, as the real
// wait gives it up after its 250 ms.
class TTestSocketWait : public platform::ISocketWait {
 public:
  bool WaitReady(int socket, platform::TSocketReady ready,
                 std::chrono::milliseconds timeout) override {
    if (ready == platform::TSocketReady::srReadable && ReplyNeverComes) {
      ++GivenUp;
      return false;
    }
    return platform::TPollSocketWait().WaitReady(socket, ready, std::chrono::seconds(10));
  }

  bool ReplyNeverComes = false;
  int GivenUp = 0;
};

// A port of this machine on which nothing listens (one that a listener had a moment ago).
inline uint16_t DeadPort() {
  qz::hosts::mainapp::TInstancePortListener listener;
  const uint16_t port = listener.Start();
  listener.Stop();
  return port;
}

}  // namespace qz::addin::test
