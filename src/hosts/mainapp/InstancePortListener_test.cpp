/*
 * Drives the listener over real loopback sockets through TTestClient and compares what the client
 * reads with what the listener records. The cases cover the three reply modes, activation, a
 * request without the tag, a connection without a request, a stop with a silent connection and a
 * port already taken. Each test first lets the system pick a free port, so none depends on a fixed
 * number. Checks on Requests come after WaitForRequests, because serving happens on the listener's
 * thread.
 */
#include "hosts/mainapp/InstancePortListener.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "testsupport/ExpectRaises.h"

namespace qz::hosts::mainapp {
namespace {

using namespace std::chrono_literals;
using Mode = TInstancePortListener::TReplyMode;

// A plain client of the port: connects, sends bytes, and reads what comes within a patient
// wait (a reply that is expected never depends on the machine's speed).
class TTestClient {
 public:
  explicit TTestClient(uint16_t port) : FSocket(NewLoopbackSocket()) {
    const sockaddr_in address = LoopbackAddress(port);
    ::connect(FSocket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A connect still in progress shows its end by making the socket writable.
    TPollSocketWait().WaitReady(FSocket.Get(), TSocketReady::srWritable, 5000ms);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(FSocket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Up to four bytes that come within the wait.
  std::string Read(std::chrono::milliseconds wait) {
    // The deadline spans the whole read, so a reply in pieces does not extend it. The result is
    // shorter than four bytes, possibly empty, when the time runs out or the listener closes
    // first.
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (got.size() < 4) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 ||
          !TPollSocketWait().WaitReady(FSocket.Get(), TSocketReady::srReadable, left)) {
        break;
      }
      char buffer[4];
      const ssize_t n = ::recv(FSocket.Get(), buffer, 4 - got.size(), MSG_DONTWAIT);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void Close() { FSocket.Close(); }

 private:
  TSocketHandle FSocket;
};

// The explicit length is needed because the bytes include zeros; without it this string would end
// before its first byte and kActivate after one.
const std::string kAskLevel("\x00\x01\xA6\x2E", 4);
const std::string kActivate("\x01\x00\xA6\x2E", 4);

TEST(InstancePortListenerTest, AnswersTheIntegrityLevelAsConfigured) {
  struct Case {
    const char* Name;
    Mode ReplyMode;
    std::chrono::milliseconds Delay;
    std::chrono::milliseconds ClientWait;
    std::string Reply;
    bool Answered;
  };
  // The replies are 0x3000 in little-endian order. In the third case the client closes after about
  // 100 ms, long before the 3000 ms delay ends, so Hold reports false and no level is sent.
  const Case cases[] = {
      {"at once", Mode::rmAnswer, 0ms, 5000ms, std::string("\x00\x30\x00\x00", 4), true},
      {"late, to a client that waits", Mode::rmLate, 300ms, 5000ms,
       std::string("\x00\x30\x00\x00", 4), true},
      {"late, to a client that gave up", Mode::rmLate, 3000ms, 100ms, "", false},
      {"never", Mode::rmSilent, 0ms, 100ms, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstancePortListener listener;
    listener.SetIntegrityLevel(0x3000);
    listener.SetReplyMode(c.ReplyMode, c.Delay);
    TTestClient client(listener.Start());
    client.Send(kAskLevel);
    EXPECT_EQ(client.Read(c.ClientWait), c.Reply);
    // Closing comes before the wait, because a silent listener records the request only once its
    // hold ends, and the close ends it early.
    client.Close();
    ASSERT_TRUE(listener.WaitForRequests(1, 10s));
    const auto request = listener.Requests().at(0);
    EXPECT_EQ(request.Bytes, kAskLevel);
    EXPECT_EQ(request.Value, 0x2EA60100u);
    EXPECT_EQ(request.Command, 256);
    EXPECT_TRUE(request.Tagged);
    EXPECT_EQ(request.Answered, c.Answered);
  }
}

TEST(InstancePortListenerTest, RecordsActivationsAndForeignRequestsAndLooksAtConnections) {
  std::atomic<int> activations{0};
  TInstancePortListener listener;
  listener.SetOnActivate([&] { ++activations; });
  const uint16_t port = listener.Start();
  EXPECT_EQ(listener.Start(), port);  // listening already

  // Serve reads the end of the stream before any byte and returns without recording, so this
  // connection counts in ConnectionCount but not in Requests.
  TTestClient(port).Close();  // only looks whether the port answers
  TTestClient activate(port);
  activate.Send(kActivate);
  EXPECT_EQ(activate.Read(200ms), "");  // no reply to an activation
  activate.Close();
  TTestClient foreign(port);
  foreign.Send(std::string("\x00\x01\x00\x00", 4));  // command 256 without the tag
  EXPECT_EQ(foreign.Read(200ms), "");
  foreign.Close();

  ASSERT_TRUE(listener.WaitForRequests(2, 10s));
  // Connections are served one after another, so the activation comes first and the foreign
  // request second.
  const auto requests = listener.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Bytes, kActivate);
  EXPECT_EQ(requests[0].Command, 1);
  EXPECT_TRUE(requests[0].Tagged);
  EXPECT_FALSE(requests[1].Tagged);
  EXPECT_FALSE(requests[1].Answered);
  EXPECT_EQ(activations.load(), 1);
  EXPECT_EQ(listener.ConnectionCount(), 3);
}

TEST(InstancePortListenerTest, StopsAtOnceWhileHoldingASilentConnection) {
  TInstancePortListener listener;
  listener.SetReplyMode(Mode::rmSilent);
  TTestClient client(listener.Start());
  client.Send(kAskLevel);
  // Give the listener the request, then stop it while it holds the connection.
  while (listener.ConnectionCount() == 0) std::this_thread::sleep_for(5ms);
  const auto before = std::chrono::steady_clock::now();
  listener.Stop();
  // The bound lies below the listener's 10 s hold limit, so a Stop that waited for the hold to run
  // out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(listener.Listening());
}

TEST(InstancePortListenerTest, APortInUseIsRefused) {
  TInstancePortListener first;
  const uint16_t port = first.Start();
  TInstancePortListener second;
  try {
    second.Start(port);
    ADD_FAILURE() << "a port in use was taken";
  } catch (const qz::EOSError& e) {
    // Only the prefix is compared, since the rest is the system's own error text. It shows that
    // bind failed and not an earlier or later step.
    EXPECT_EQ(e.Message().rfind(u"bind: ", 0), 0u);
  }
}

}  // namespace
}  // namespace qz::hosts::mainapp
