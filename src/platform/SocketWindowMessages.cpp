#include "platform/SocketWindowMessages.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "base/QZXSysPath.h"
#include "platform/MessageFrames.h"
#include "platform/Processes.h"
#include "platform/SystemFolders.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 64;
constexpr size_t kEndpointNameSize = 17;  // "w" + 16 hexadecimal digits
// A window that shares its class and caption with windows of other processes adds "s" and the
// 8 hexadecimal digits of its instance.
constexpr size_t kSharedEndpointNameSize = 26;

uint32_t Fnv1a(std::string_view bytes, uint32_t hash = 2166136261u) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

uint32_t TextHash(qz::WideStringView text) { return Fnv1a(qz::WideToSysPath(text)); }

HWND HandleOfHashes(uint32_t classHash, uint32_t captionHash) {
  char bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(classHash >> (8 * i));
    bytes[4 + i] = static_cast<char>(captionHash >> (8 * i));
  }
  const uint32_t mixed = Fnv1a(std::string_view(bytes, sizeof bytes)) & 0x7FFFFFFFu;
  return mixed == 0 ? 1 : mixed;
}

std::string EndpointName(uint32_t classHash, uint32_t captionHash) {
  char name[kEndpointNameSize + 1];
  std::snprintf(name, sizeof name, "w%08x%08x", classHash, captionHash);
  return name;
}

std::string SharedEndpointName(uint32_t classHash, uint32_t captionHash, uint32_t instance) {
  char name[kSharedEndpointNameSize + 1];
  std::snprintf(name, sizeof name, "w%08x%08xs%08x", classHash, captionHash, instance);
  return name;
}

HWND HandleOfSharedHashes(uint32_t classHash, uint32_t captionHash, uint32_t instance) {
  char bytes[12];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(classHash >> (8 * i));
    bytes[4 + i] = static_cast<char>(captionHash >> (8 * i));
    bytes[8 + i] = static_cast<char>(instance >> (8 * i));
  }
  const uint32_t mixed = Fnv1a(std::string_view(bytes, sizeof bytes)) & 0x7FFFFFFFu;
  return mixed == 0 ? 1 : mixed;
}

// A value no other live window of this user is likely to have: the process, the time and a
// count of this process's windows.
uint32_t NewInstance() {
  static std::atomic<uint32_t> count{0};
  const std::string seed = std::to_string(getpid()) + "/" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                           "/" + std::to_string(count.fetch_add(1));
  return Fnv1a(seed);
}

bool ParseHex8(const char* text, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    value = (value << 4) | digit;
  }
  return true;
}

// A descriptor closed when it goes out of scope.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& other) noexcept : FFd(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) {
      Reset();
      FFd = other.Release();
    }
    return *this;
  }
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }
  void Reset() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }

 private:
  int FFd;
};

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int RemainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for the descriptor to be ready for Events; false when the time ran out first.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    const int rc = poll(&p, 1, RemainingMs(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

enum class TReadEnd { reFull, reEnded, reTimedOut, reFailed };

// Reads until Size bytes are in Out, the peer ends its side, or the time is up.
TReadEnd ReadUpTo(int fd, std::string& out, size_t size, Clock::time_point deadline) {
  char buffer[65536];
  while (out.size() < size) {
    const size_t want = std::min(sizeof buffer, size - out.size());
    const ssize_t n = recv(fd, buffer, want, 0);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return TReadEnd::reEnded;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(fd, POLLIN, deadline)) return TReadEnd::reTimedOut;
    } else {
      return TReadEnd::reFailed;
    }
  }
  return TReadEnd::reFull;
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The peer of a connected socket, when it runs for this user.
bool PeerIsThisUser(int fd, pid_t* pid = nullptr, uid_t* uid = nullptr) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  if (pid) *pid = cred.pid;
  if (uid) *uid = cred.uid;
  return cred.uid == geteuid();
}

// The windows of this process, by socket path: messages to them are delivered directly.
struct TLocalWindow {
  HWND Handle;
  TWindowProc Proc;
  // The process that made the window: a child made by fork inherits the table, but the
  // window, its socket's listener and its procedure stay the parent's.
  pid_t Owner = getpid();
};

std::mutex& LocalLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::shared_ptr<TLocalWindow>>& LocalWindows() {
  static std::map<std::string, std::shared_ptr<TLocalWindow>> windows;
  return windows;
}

std::shared_ptr<TLocalWindow> FindLocal(const std::string& path) {
  std::lock_guard<std::mutex> guard(LocalLock());
  auto it = LocalWindows().find(path);
  if (it == LocalWindows().end() || it->second->Owner != getpid()) return nullptr;
  return it->second;
}

// Holds the folder's lock file, so that two processes making windows at once do not take each
// other's socket for a stale one.
class TFolderLock {
 public:
  explicit TFolderLock(const std::string& folder)
      : FFd(open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    FLocked = FFd.Get() >= 0 && flock(FFd.Get(), LOCK_EX) == 0;
  }
  bool Locked() const { return FLocked; }

 private:
  TFd FFd;
  bool FLocked = false;
};

// A listening window of this process.
class TSocketMessageWindow : public IMessageWindow {
 public:
  TSocketMessageWindow(TFd listener, std::string path, ino_t inode, HWND handle,
                       std::string caption, uint32_t frameTimeoutMs,
                       std::function<void(const std::string&)> log)
      : FListener(std::move(listener)),
        FPath(std::move(path)),
        FInode(inode),
        FHandle(handle),
        FCaption(std::move(caption)),
        FFrameTimeoutMs(frameTimeoutMs),
        FLog(std::move(log)) {}

  ~TSocketMessageWindow() override {
    {
      std::lock_guard<std::mutex> guard(LocalLock());
      LocalWindows().erase(FPath);
    }
    // Only our own socket goes: a later window may have replaced it after a crash of ours.
    struct stat st {};
    if (lstat(FPath.c_str(), &st) == 0 && st.st_ino == FInode) unlink(FPath.c_str());
  }

  HWND Handle() const override { return FHandle; }

  int ProcessMessages(uint32_t waitMs) override {
    const bool unlimited = waitMs == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : waitMs);
    int handled = 0;
    while (true) {
      pollfd p{FListener.Get(), POLLIN, 0};
      const int rc = poll(&p, 1, unlimited ? -1 : RemainingMs(deadline));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return handled;
      while (true) {
        TFd connection(accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.Get() < 0) break;
        if (HandleConnection(connection.Get())) ++handled;
      }
      if (handled > 0) return handled;
    }
  }

 private:
  void Drop(pid_t pid, const std::string& reason) const {
    if (FLog) {
      FLog("window \"" + FCaption + "\": dropped a message from process " + std::to_string(pid) +
           ": " + reason);
    }
  }

  bool HandleConnection(int fd) {
    pid_t pid = 0;
    uid_t uid = 0;
    if (!PeerIsThisUser(fd, &pid, &uid)) {
      Drop(pid, "it runs for user " + std::to_string(uid));
      return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(FFrameTimeoutMs);
    std::string bytes;
    const TReadEnd headerEnd = ReadUpTo(fd, bytes, kFrameHeaderSize, deadline);
    // A connection that ends at once is a lookup making sure the window lives.
    if (headerEnd == TReadEnd::reEnded && bytes.empty()) return false;
    if (headerEnd != TReadEnd::reFull) {
      Drop(pid, "the frame ends after " + std::to_string(bytes.size()) + " bytes");
      return false;
    }
    TMessageFrame frame;
    uint32_t payloadSize = 0;
    const TFrameStatus status = DecodeFrameHeader(bytes, frame, payloadSize);
    if (status == TFrameStatus::fsTooLong) {
      Drop(pid, "the frame is longer than " + std::to_string(kMaxFramePayload) + " bytes");
      return false;
    }
    if (status != TFrameStatus::fsComplete) {
      Drop(pid, "the frame is malformed");
      return false;
    }
    // One byte more than announced tells a frame that does not end where it says.
    const TReadEnd end = ReadUpTo(fd, bytes, kFrameHeaderSize + payloadSize + 1, deadline);
    if (end == TReadEnd::reFull) {
      Drop(pid, "more bytes follow the frame");
      return false;
    }
    if (end != TReadEnd::reEnded || DecodeMessageFrame(bytes, frame) != TFrameStatus::fsComplete) {
      Drop(pid, end == TReadEnd::reTimedOut ? "the frame did not end in time"
                                            : "the frame is cut short");
      return false;
    }
    std::shared_ptr<TLocalWindow> local = FindLocal(FPath);
    const LRESULT result = local && local->Proc ? local->Proc(frame.Message) : 0;
    if (frame.Kind == TFrameKind::fkSend) {
      WriteAll(fd, EncodeFrameAnswer(result),
               Clock::now() + std::chrono::milliseconds(FFrameTimeoutMs));
    }
    return true;
  }

  TFd FListener;
  std::string FPath;
  ino_t FInode;
  HWND FHandle;
  std::string FCaption;
  uint32_t FFrameTimeoutMs;
  std::function<void(const std::string&)> FLog;
};

}  // namespace

std::string DefaultWindowFolder() {
  const std::string temp = SystemFolders().PrivateTempFolder();
  return temp.empty() ? std::string() : temp + "/bibrix-windows";
}

HWND WindowHandleOf(qz::WideStringView className, qz::WideStringView caption) {
  return HandleOfHashes(TextHash(className), TextHash(caption));
}

struct TSocketWindowMessages::TEndpoint {
  std::string Path;
  uint32_t ClassHash;
  uint32_t CaptionHash;
  HWND Handle;
  bool Shared = false;
};

TSocketWindowMessages::TSocketWindowMessages() : TSocketWindowMessages(TOptions{}) {}

TSocketWindowMessages::TSocketWindowMessages(TOptions options) : FOptions(std::move(options)) {
  if (!FOptions.Log) {
    FOptions.Log = [](const std::string& line) {
      std::fprintf(stderr, "windows: %s\n", line.c_str());
    };
  }
  std::string folder = FOptions.Folder.empty() ? DefaultWindowFolder() : FOptions.Folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  sockaddr_un address{};
  if (folder.empty()) {
    Log("no private folder for windows");
  } else if (folder.size() + 1 + kEndpointNameSize >= sizeof address.sun_path) {
    Log("the window folder " + folder + " is too long for socket names");
  } else if (!EnsurePrivateFolder(folder)) {
    Log("the window folder " + folder + " cannot be made private to this user");
  } else {
    FFolder = folder;
  }
}

void TSocketWindowMessages::Log(const std::string& line) const { FOptions.Log(line); }

std::vector<TSocketWindowMessages::TEndpoint> TSocketWindowMessages::Endpoints() {
  std::vector<TEndpoint> result;
  if (FFolder.empty()) return result;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(FFolder.c_str()), closedir);
  if (!dir) return result;
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    const size_t length = std::strlen(name);
    if (name[0] != 'w' || (length != kEndpointNameSize && length != kSharedEndpointNameSize)) {
      continue;
    }
    TEndpoint e;
    if (!ParseHex8(name + 1, e.ClassHash) || !ParseHex8(name + 9, e.CaptionHash)) continue;
    e.Shared = length == kSharedEndpointNameSize;
    uint32_t instance = 0;
    if (e.Shared && (name[17] != 's' || !ParseHex8(name + 18, instance))) continue;
    e.Path = FFolder + "/" + name;
    e.Handle = e.Shared ? HandleOfSharedHashes(e.ClassHash, e.CaptionHash, instance)
                        : HandleOfHashes(e.ClassHash, e.CaptionHash);
    result.push_back(std::move(e));
  }
  std::sort(result.begin(), result.end(),
            [](const TEndpoint& a, const TEndpoint& b) { return a.Path < b.Path; });
  return result;
}

bool TSocketWindowMessages::IsLive(const std::string& path) {
  if (FindLocal(path)) return true;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
    return false;
  }
  sockaddr_un address{};
  if (!MakeAddress(path, address)) return false;
  TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) return false;
  // A full backlog (EAGAIN) still means someone listens there.
  return connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
         errno == EAGAIN;
}

std::string TSocketWindowMessages::PathOf(HWND window, uint32_t* classHash) {
  if (window == kNoWindow) return {};
  for (const TEndpoint& e : Endpoints()) {
    if (e.Handle == window && IsLive(e.Path)) {
      if (classHash) *classHash = e.ClassHash;
      return e.Path;
    }
  }
  return {};
}

HWND TSocketWindowMessages::FindWindow(std::optional<qz::WideStringView> className,
                                       qz::WideStringView caption) {
  if (FFolder.empty()) return kNoWindow;
  const uint32_t captionHash = TextHash(caption);
  if (className) {
    const uint32_t classHash = TextHash(*className);
    if (IsLive(FFolder + "/" + EndpointName(classHash, captionHash))) {
      return HandleOfHashes(classHash, captionHash);
    }
  } else {
    for (const TEndpoint& e : Endpoints()) {
      if (!e.Shared && e.CaptionHash == captionHash && IsLive(e.Path)) return e.Handle;
    }
  }
  // Windows that share their class and caption: the newest live one.
  HWND newest = kNoWindow;
  struct timespec newestTime {};
  for (const TEndpoint& e : Endpoints()) {
    if (!e.Shared || e.CaptionHash != captionHash) continue;
    if (className && e.ClassHash != TextHash(*className)) continue;
    struct stat st {};
    if (lstat(e.Path.c_str(), &st) != 0 || !IsLive(e.Path)) continue;
    const bool newer = newest == kNoWindow || st.st_mtim.tv_sec > newestTime.tv_sec ||
                       (st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec > newestTime.tv_nsec);
    if (newer) {
      newest = e.Handle;
      newestTime = st.st_mtim;
    }
  }
  return newest;
}

bool TSocketWindowMessages::IsWindow(HWND window) { return !PathOf(window).empty(); }

bool TSocketWindowMessages::WindowHasClass(HWND window, qz::WideStringView className) {
  uint32_t classHash = 0;
  return !PathOf(window, &classHash).empty() && classHash == TextHash(className);
}

TTimedSend TSocketWindowMessages::Deliver(HWND window, bool posted, TWindowMessage message,
                                          uint32_t timeoutMs) {
  const std::string path = PathOf(window);
  if (path.empty()) return {};
  if (std::shared_ptr<TLocalWindow> local = FindLocal(path)) {
    const LRESULT result = local->Proc ? local->Proc(message) : 0;
    return {TSendOutcome::soAnswered, posted ? 0 : result};
  }
  if (message.CopyData.size() > kMaxFramePayload) {
    Log("a copy-data message of " + std::to_string(message.CopyData.size()) +
        " bytes is too long to send");
    return {};
  }
  TMessageFrame frame;
  frame.Kind = posted ? TFrameKind::fkPost : TFrameKind::fkSend;
  frame.Message = std::move(message);
  return Transmit(path, EncodeMessageFrame(frame), posted, timeoutMs);
}

TTimedSend TSocketWindowMessages::Transmit(const std::string& path, const std::string& frame,
                                           bool posted, uint32_t timeoutMs) {
  timeoutMs = std::max<uint32_t>(timeoutMs, 1);  // a zero socket time-out would never end
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const TTimedSend notSent{};
  const TTimedSend noAnswer{TSendOutcome::soNoAnswer, 0};
  sockaddr_un address{};
  if (!MakeAddress(path, address)) return notSent;
  TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return notSent;
  // A receiver whose backlog is full keeps connect waiting; the time-out bounds that too.
  timeval limit{static_cast<time_t>(timeoutMs / 1000),
                static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Someone listens there but does not take the connection in time.
    const bool waited = errno == EAGAIN || errno == EINPROGRESS || errno == ETIMEDOUT;
    return waited ? noAnswer : notSent;
  }
  if (!PeerIsThisUser(fd.Get()) || !SetNonBlocking(fd.Get())) return notSent;
  if (!WriteAll(fd.Get(), frame, deadline)) {
    return Clock::now() >= deadline ? noAnswer : notSent;
  }
  shutdown(fd.Get(), SHUT_WR);
  if (posted) return {TSendOutcome::soAnswered, 0};
  std::string answer;
  // One byte more than an answer tells a peer that says too much.
  const TReadEnd end = ReadUpTo(fd.Get(), answer, sizeof(LRESULT) + 1, deadline);
  if (end == TReadEnd::reTimedOut) return noAnswer;
  if (end != TReadEnd::reEnded) return notSent;
  const std::optional<LRESULT> result = DecodeFrameAnswer(answer);
  if (!result) return notSent;
  return {TSendOutcome::soAnswered, *result};
}

LRESULT TSocketWindowMessages::SendMessage(HWND window, uint32_t msg, WPARAM wParam,
                                           LPARAM lParam) {
  if (msg == WM_COPYDATA) return SendCopyData(window, wParam, 0, {});
  return Deliver(window, false, TWindowMessage{msg, wParam, lParam, 0, {}}, FOptions.SendTimeoutMs)
      .Result;
}

LRESULT TSocketWindowMessages::SendCopyData(HWND window, WPARAM wParam, uint64_t id,
                                            std::string_view bytes) {
  return SendCopyDataTimeout(window, wParam, id, bytes, FOptions.SendTimeoutMs).Result;
}

TTimedSend TSocketWindowMessages::SendCopyDataTimeout(HWND window, WPARAM wParam, uint64_t id,
                                                      std::string_view bytes, uint32_t timeoutMs) {
  return Deliver(window, false,
                 TWindowMessage{WM_COPYDATA, wParam, 0, id, qz::RawByteString(bytes)}, timeoutMs);
}

bool TSocketWindowMessages::PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) return false;
  return Deliver(window, true, TWindowMessage{msg, wParam, lParam, 0, {}}, FOptions.SendTimeoutMs)
             .Outcome == TSendOutcome::soAnswered;
}

std::unique_ptr<IMessageWindow> TSocketWindowMessages::CreateMessageWindow(
    qz::WideStringView className, qz::WideStringView caption, TWindowProc proc) {
  if (FFolder.empty()) return nullptr;
  const uint32_t classHash = TextHash(className);
  const uint32_t captionHash = TextHash(caption);
  const HWND handle = HandleOfHashes(classHash, captionHash);
  const std::string path = FFolder + "/" + EndpointName(classHash, captionHash);
  TFolderLock lock(FFolder);
  if (!lock.Locked()) {
    Log("cannot lock the window folder " + FFolder);
    return nullptr;
  }
  for (const TEndpoint& e : Endpoints()) {
    if (e.Handle == handle && IsLive(e.Path)) return nullptr;  // taken, maybe by another name
  }
  return OpenEndpoint(path, handle, caption, std::move(proc));
}

std::unique_ptr<IMessageWindow> TSocketWindowMessages::CreateSharedMessageWindow(
    qz::WideStringView className, qz::WideStringView caption, TWindowProc proc) {
  if (FFolder.empty()) return nullptr;
  // The folder was measured against a plain window's name; this one's is longer.
  sockaddr_un address{};
  if (FFolder.size() + 1 + kSharedEndpointNameSize >= sizeof address.sun_path) {
    Log("no window of class " + qz::WideToSysPath(className) + ": the window folder " + FFolder +
        " is too long for its socket name");
    return nullptr;
  }
  const uint32_t classHash = TextHash(className);
  const uint32_t captionHash = TextHash(caption);
  TFolderLock lock(FFolder);
  if (!lock.Locked()) {
    Log("cannot lock the window folder " + FFolder);
    return nullptr;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint32_t instance = NewInstance();
    const HWND handle = HandleOfSharedHashes(classHash, captionHash, instance);
    bool taken = handle == HandleOfHashes(classHash, captionHash);
    for (const TEndpoint& e : Endpoints()) taken = taken || (e.Handle == handle && IsLive(e.Path));
    if (taken) continue;
    return OpenEndpoint(FFolder + "/" + SharedEndpointName(classHash, captionHash, instance), handle,
                        caption, std::move(proc));
  }
  return nullptr;
}

std::unique_ptr<IMessageWindow> TSocketWindowMessages::OpenEndpoint(const std::string& path,
                                                                    HWND handle,
                                                                    qz::WideStringView caption,
                                                                    TWindowProc proc) {
  // What is left at the path belongs to a window that ended without cleaning up.
  unlink(path.c_str());
  sockaddr_un address{};
  if (!MakeAddress(path, address)) return nullptr;
  TFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.Get() < 0) return nullptr;
  if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Log("cannot bind " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 ||
      listen(listener.Get(), kListenBacklog) != 0) {
    unlink(path.c_str());
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(LocalLock());
    LocalWindows()[path] = std::make_shared<TLocalWindow>(TLocalWindow{handle, std::move(proc), getpid()});
  }
  return std::make_unique<TSocketMessageWindow>(std::move(listener), path, st.st_ino, handle,
                                                qz::WideToSysPath(caption), FOptions.FrameTimeoutMs,
                                                FOptions.Log);
}

}  // namespace platform
