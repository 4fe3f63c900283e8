// Windows and messages between processes on Linux. A window is a listening Unix-domain socket in
// a folder only its user may enter; the socket's name "w" + 8 + 8 hexadecimal digits is the hash
// of its class and the hash of its caption (FNV-1a of the UTF-8 text), short enough for the
// 108 bytes of a socket path, and its handle is a 31-bit value mixed from the two, the same in
// every process. A lookup by caption alone reads the caption part of the names, so it finds a
// window of any class. Each message travels in one frame (MessageFrames.h) over a connection of
// its own; a send waits for the 8-byte answer up to the send time-out.
//
// A send waits up to the send time-out, or the limit of SendCopyDataTimeout, which also tells a
// window that gave no answer in time (its program stopped, hung or busy: connecting, writing or
// waiting for the answer ran out of time) from one that is not there.
//
// Windows of this process are reached directly: their procedure runs on the sender's thread.
// The sockets of other processes are used only when they belong to this user, and so must the
// connecting process: frames of anyone else, and frames that are cut short, too long or
// malformed, are dropped and logged.
#pragma once

#include <functional>
#include <string>

#include "platform/WindowMessages.h"

namespace platform {

// The window folder of the user: the private temporary folder (the runtime folder when it is
// private) + "/bibrix-windows"; empty when there is none.
std::string DefaultWindowFolder();

// The handle every process gives the window of that class and caption.
HWND WindowHandleOf(qz::WideStringView className, qz::WideStringView caption);

class TSocketWindowMessages : public IWindowMessages {
 public:
  using TLog = std::function<void(const std::string& line)>;
  struct TOptions {
    std::string Folder;              // empty: DefaultWindowFolder()
    uint32_t SendTimeoutMs = 5000;   // connecting, writing and waiting for the answer
    uint32_t FrameTimeoutMs = 2000;  // a receiver waiting for the rest of a frame
    TLog Log;                        // what was dropped and why; empty: standard error
  };

  TSocketWindowMessages();
  explicit TSocketWindowMessages(TOptions options);

  // The folder in use (made private at construction); empty when it cannot be used, and then
  // no window is found or made.
  const std::string& Folder() const { return FFolder; }

  HWND FindWindow(std::optional<qz::WideStringView> className, qz::WideStringView caption) override;
  bool IsWindow(HWND window) override;
  bool WindowHasClass(HWND window, qz::WideStringView className) override;
  LRESULT SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT SendCopyData(HWND window, WPARAM wParam, uint64_t id, std::string_view bytes) override;
  TTimedSend SendCopyDataTimeout(HWND window, WPARAM wParam, uint64_t id, std::string_view bytes,
                                 uint32_t timeoutMs) override;
  bool PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  std::unique_ptr<IMessageWindow> CreateMessageWindow(qz::WideStringView className,
                                                      qz::WideStringView caption,
                                                      TWindowProc proc) override;
  // Named with an instance of its own after the class and caption hashes, with a handle mixed
  // from all three; a lookup by class and caption answers the one whose socket is newest.
  std::unique_ptr<IMessageWindow> CreateSharedMessageWindow(qz::WideStringView className,
                                                            qz::WideStringView caption,
                                                            TWindowProc proc) override;

 private:
  struct TEndpoint;
  std::vector<TEndpoint> Endpoints();
  // Binds and listens at the path (under the folder lock) and registers the local window.
  std::unique_ptr<IMessageWindow> OpenEndpoint(const std::string& path, HWND handle,
                                               qz::WideStringView caption, TWindowProc proc);
  bool IsLive(const std::string& path);
  // The live endpoint of Window, or an empty path.
  std::string PathOf(HWND window, uint32_t* classHash = nullptr);
  TTimedSend Deliver(HWND window, bool posted, TWindowMessage message, uint32_t timeoutMs);
  TTimedSend Transmit(const std::string& path, const std::string& frame, bool posted,
                      uint32_t timeoutMs);
  void Log(const std::string& line) const;

  std::string FFolder;
  TOptions FOptions;
};

}  // namespace platform
