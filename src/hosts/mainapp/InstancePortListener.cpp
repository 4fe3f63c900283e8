/*
 * Runs a small TCP server on one background thread that reads four-byte requests and replies in a
 * configurable way. Start binds the socket, creates a wake pipe and launches Run, which accepts a
 * connection and passes it to Serve before it accepts the next. Serve gathers the bytes, decodes
 * them, replies if the command asks for it and hands the result to Record, which wakes
 * WaitForRequests. The waits poll the wake pipe next to their socket, so Stop can cut them short.
 * FLock guards the reply settings, the request list and the connection count, while the stop flag
 * and the level are atomics.
 */
#include "hosts/mainapp/InstancePortListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/files/QZXFileUtils.h"

namespace qz::hosts::mainapp {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long a connection may take to send its request, and how long a silent listener holds a
// connection that the client does not close.
constexpr milliseconds kRequestWait{2000};
constexpr milliseconds kHoldLimit{10000};
// The listener looks at its stop flag at least this often.
constexpr milliseconds kAcceptSlice{500};

[[noreturn]] void RaiseSocketError(const char* what) {
  // Saved first, because building the message may itself change errno.
  const int error = errno;
  throw qz::EOSError(qz::AsciiToWide(what) + u": " + qz::SysErrorMessage(error));
}

// Rounds up, so 0.4 ms left gives 1 and poll does not spin with a zero timeout just before the
// deadline. A past deadline gives 0, since poll takes a negative timeout as endless.
int LeftMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<int64_t>(left, 0));
}

}  // namespace

TInstancePortListener::~TInstancePortListener() { Stop(); }

uint16_t TInstancePortListener::Start(uint16_t port) {
  if (Listening()) return FPort;
  TSocketHandle listen = NewLoopbackSocket();
  if (!listen.Valid()) RaiseSocketError("socket");
  const int yes = 1;
  ::setsockopt(listen.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in address = LoopbackAddress(port);
  if (::bind(listen.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    RaiseSocketError("bind");
  }
  if (::listen(listen.Get(), 8) != 0) RaiseSocketError("listen");
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) RaiseSocketError("pipe");
  FWakeRead = TSocketHandle(wake[0]);
  FWakeWrite = TSocketHandle(wake[1]);
  FPort = BoundPort(listen.Get());
  FListen = std::move(listen);
  // Cleared before the thread starts, or Run would end at once when the listener is started again
  // after Stop.
  FStopping.store(false);
  FThread = std::thread([this] { Run(); });
  return FPort;
}

// Must not be called on the listener's own thread, for example from the activation callback,
// because a thread cannot join itself. The wake byte is never read, so the pipe stays readable and
// later polls return at once too. The descriptors are closed after the join, as the thread uses
// them until then.
void TInstancePortListener::Stop() {
  if (!FThread.joinable()) return;
  FStopping.store(true);
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(FWakeWrite.Get(), &byte, 1);
  FThread.join();
  FListen.Close();
  FWakeRead.Close();
  FWakeWrite.Close();
}

void TInstancePortListener::SetReplyMode(TReplyMode mode, milliseconds delay) {
  std::lock_guard guard(FLock);
  FReplyMode = mode;
  FReplyDelay = delay;
}

std::vector<TInstancePortListener::TRequest> TInstancePortListener::Requests() const {
  std::lock_guard guard(FLock);
  return FRequests;
}

int TInstancePortListener::ConnectionCount() const {
  std::lock_guard guard(FLock);
  return FConnections;
}

// FRequests is never cleared, so count means the total since construction, restarts included.
bool TInstancePortListener::WaitForRequests(size_t count, milliseconds timeout) const {
  std::unique_lock guard(FLock);
  return FRecorded.wait_for(guard, timeout, [&] { return FRequests.size() >= count; });
}

void TInstancePortListener::Record(TRequest request) {
  {
    std::lock_guard guard(FLock);
    FRequests.push_back(std::move(request));
  }
  FRecorded.notify_all();
}

void TInstancePortListener::Run() {
  while (!FStopping.load()) {
    pollfd entries[2] = {{FListen.Get(), POLLIN, 0}, {FWakeRead.Get(), POLLIN, 0}};
    const int n = ::poll(entries, 2, static_cast<int>(kAcceptSlice.count()));
    // A timeout, an interrupted poll and the wake byte all lead back to the loop condition, which
    // tests the stop flag.
    if (n <= 0 || (entries[1].revents & POLLIN) != 0) continue;
    TSocketHandle connection(
        ::accept4(FListen.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection.Valid()) continue;
    {
      std::lock_guard guard(FLock);
      ++FConnections;
    }
    Serve(std::move(connection));
  }
}

bool TInstancePortListener::WaitReadable(int connection, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (FStopping.load()) return false;
    pollfd entries[2] = {{connection, POLLIN, 0}, {FWakeRead.Get(), POLLIN, 0}};
    const int n = ::poll(entries, 2, LeftMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (entries[1].revents & POLLIN) != 0) return false;
    return true;
  }
}

bool TInstancePortListener::Hold(int connection, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (!WaitReadable(connection, milliseconds(LeftMs(deadline)))) {
      // WaitReadable gives false for a stop as well as for the end of the time; only the latter
      // counts as a full hold.
      return !FStopping.load() && Clock::now() >= deadline;
    }
    // Extra bytes are read and dropped; left in the socket, they would make each poll return at
    // once and the loop spin.
    char scrap[64];
    const ssize_t n = ::recv(connection, scrap, sizeof scrap, MSG_DONTWAIT);
    if (n == 0) return false;  // the client closed
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  return true;
}

void TInstancePortListener::Serve(TSocketHandle connection) {
  uint8_t bytes[4];
  size_t got = 0;
  // One deadline covers all four bytes, so a client that sends them slowly gets no extra time.
  const auto deadline = Clock::now() + kRequestWait;
  while (got < sizeof bytes) {
    if (!WaitReadable(connection.Get(), milliseconds(LeftMs(deadline)))) return;
    const ssize_t n = ::recv(connection.Get(), bytes + got, sizeof bytes - got, MSG_DONTWAIT);
    if (n == 0) return;  // a client that only looked whether the port answers
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return;
    }
    got += static_cast<size_t>(n);
  }

  TRequest request;
  request.Bytes.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  // Bytes 00 01 A6 2E give 0x2EA60100: command 0x0100, which is 256, and tag 0x2EA6.
  request.Value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  request.Command = static_cast<uint16_t>(request.Value & 0xFFFF);
  request.Tagged = (request.Value >> 16) == kInstanceRequestTag;

  if (request.Tagged && request.Command == kInstanceCommandActivate && FOnActivate) {
    FOnActivate();
  }
  if (request.Tagged && request.Command == kInstanceCommandIntegrityLevel) {
    TReplyMode mode;
    milliseconds delay;
    {
      // Copied out so that FLock is free during Hold, which can last seconds and would otherwise
      // block Requests and ConnectionCount.
      std::lock_guard guard(FLock);
      mode = FReplyMode;
      delay = FReplyDelay;
    }
    bool answer = mode == TReplyMode::rmAnswer;
    if (mode == TReplyMode::rmSilent) Hold(connection.Get(), kHoldLimit);
    if (mode == TReplyMode::rmLate) answer = Hold(connection.Get(), delay);
    if (answer) {
      const uint32_t level = FIntegrityLevel.load();
      const uint8_t reply[4] = {static_cast<uint8_t>(level), static_cast<uint8_t>(level >> 8),
                                static_cast<uint8_t>(level >> 16),
                                static_cast<uint8_t>(level >> 24)};
      request.Answered =
          ::send(connection.Get(), reply, sizeof reply, MSG_NOSIGNAL) == sizeof reply;
    }
  }
  // Recorded last, so a caller woken by WaitForRequests finds the callback finished and Answered
  // final.
  Record(std::move(request));
}

}  // namespace qz::hosts::mainapp
