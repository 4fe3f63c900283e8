// One-line debug texts of a program handed to a debug-log viewer window of another process (any
// window captioned "DebuggerVex") as copy-data messages of kind 6. The payload is the receiver
// tag "ReceiveLog|@OnHandleStrData", one line-feed byte, the text in the system ANSI code page
// and a NUL, which cbData counts.
//
// A caption is looked up once: when no viewer is there at the first message, the program's later
// messages are dropped even after a viewer has started. A viewer that answers 0 is looked up
// again and sent the message a second time. The x86 add-in and the migration tool carry an inert
// logger that sends nothing, not even its start line.
//
// Logging never holds up the program's work: a send waits at most SendTimeoutMs for the viewer's
// answer, and a viewer that gave none in time (stopped with Ctrl-Z, or its output unread) is sent
// nothing for QuietMs; its lines meanwhile are dropped and counted, and the first line after
// that tries again. So a stopped viewer costs one time-out per quiet period, never one per line.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"

namespace qz {

// The copy-data kind "log text".
inline constexpr uint64_t kLogTextKind = 6;

// Tag, byte 10, Text in the code page (a character it lacks becomes "?"), NUL.
RawByteString BuildLogPayload(WideStringView tag, WideStringView text, int32_t codePage);

struct TLoggerVexOptions {
  uint32_t SendTimeoutMs = 500;  // a viewer gets this long to answer each send
  uint32_t QuietMs = 30000;      // how long a viewer that did not answer in time is left alone
  std::shared_ptr<platform::IClock> Clock{};  // empty: the system's monotonic clock
};

class TLoggerVex {
 public:
  // Sends through Windows. A logger that is not inert logs "(^@^): VexLogger Started!" at once.
  TLoggerVex(std::shared_ptr<platform::IWindowMessages> windows, bool inert,
             TLoggerVexOptions options = {});
  ~TLoggerVex();
  TLoggerVex(const TLoggerVex&) = delete;
  TLoggerVex& operator=(const TLoggerVex&) = delete;

  // Sends Text with kind 6 to the receiver caption's window; the outcome is not reported.
  void WriteDebugLog(WideStringView text);
  // True when the window of Caption took the payload (answered non-zero).
  bool SendLogText(uint64_t kind, std::string_view payload, WideStringView caption);

  bool Inert() const { return FInert; }
  // The payloads not sent, or sent without an answer in time, because a viewer was unresponsive.
  uint64_t Dropped() const;

  WideString ReceiverTag = u"ReceiveLog|@OnHandleStrData";
  WideString ReceiverCaption = u"DebuggerVex";

 private:
  struct TCacheEntry {
    WideString Caption;
    platform::HWND Window = platform::kNoWindow;
    uint64_t QuietUntilMs = 0;  // nothing is sent to the caption's window before then
  };
  // The cached window of Caption, looked up when Refresh or when not cached yet.
  platform::HWND WindowOf(WideStringView caption, bool refresh);
  // Whether the caption's window is being left alone; counts the payload as dropped when it is.
  bool Quiet(WideStringView caption);
  // One send with the time limit; a window that gave no answer in time is left alone a while.
  platform::TTimedSend Send(WideStringView caption, platform::HWND window, uint64_t kind,
                            std::string_view payload);

  std::shared_ptr<platform::IWindowMessages> FWindows;
  bool FInert;
  TLoggerVexOptions FOptions;
  mutable std::mutex FCacheLock;
  std::vector<TCacheEntry> FCache;
  uint64_t FDropped = 0;
};

// Whether a deliverable of the profile carries the inert logger.
bool IsInertLoggerProfile(TBuildProfile profile) noexcept;

// The process's logger, made on first use over the user's window sockets and inert as the build
// profile says. A program with services of its own sets its logger at start (Set); tests lend
// theirs (TScopedProcessObject).
extern constinit TProcessObject<TLoggerVex> ProcessLoggerVex;
inline TLoggerVex& LoggerVex() { return ProcessLoggerVex.Get(); }

// The process logger's operations.
void WriteDebugLog(WideStringView text);
bool SendLogText(uint64_t kind, std::string_view payload, WideStringView caption);

}  // namespace qz
