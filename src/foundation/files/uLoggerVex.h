// One-line debug texts of a program handed to a debug-log viewer window of another process (any
// window captioned "DebuggerVex") as copy-data messages of kind 6. The payload is the receiver
// tag "ReceiveLog|@OnHandleStrData", one line-feed byte, the text in the system ANSI code page
// and a NUL, which cbData counts.
//
// A caption is looked up once: when no viewer is there at the first message, the program's later
// messages are dropped even after a viewer has started. A viewer that answers 0 is looked up
// again and sent the message a second time. The x86 add-in and the migration tool carry an inert
// logger that sends nothing, not even its start line.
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
#include "platform/WindowMessages.h"

namespace qz {

// The copy-data kind "log text".
inline constexpr uint64_t kLogTextKind = 6;

// Tag, byte 10, Text in the code page (a character it lacks becomes "?"), NUL.
RawByteString BuildLogPayload(WideStringView tag, WideStringView text, int32_t codePage);

class TLoggerVex {
 public:
  // Sends through Windows. A logger that is not inert logs "(^@^): VexLogger Started!" at once.
  TLoggerVex(std::shared_ptr<platform::IWindowMessages> windows, bool inert);
  ~TLoggerVex();
  TLoggerVex(const TLoggerVex&) = delete;
  TLoggerVex& operator=(const TLoggerVex&) = delete;

  // Sends Text with kind 6 to the receiver caption's window; the outcome is not reported.
  void WriteDebugLog(WideStringView text);
  // True when the window of Caption took the payload (answered non-zero).
  bool SendLogText(uint64_t kind, std::string_view payload, WideStringView caption);

  bool Inert() const { return FInert; }

  WideString ReceiverTag = u"ReceiveLog|@OnHandleStrData";
  WideString ReceiverCaption = u"DebuggerVex";

 private:
  // The cached window of Caption, looked up when Refresh or when not cached yet.
  platform::HWND WindowOf(WideStringView caption, bool refresh);

  std::shared_ptr<platform::IWindowMessages> FWindows;
  bool FInert;
  std::mutex FCacheLock;
  std::vector<std::pair<WideString, platform::HWND>> FCache;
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
