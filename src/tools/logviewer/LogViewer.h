// A debug-log viewer: the window of the debug-log contract (any class, captioned "DebuggerVex"
// unless told otherwise) that takes copy-data messages of kind 6 and hands each text on. It
// answers 1 for a message of the contract and 0 for anything else, so a sender sees what was
// not taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/QZXBase.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/WindowMessages.h"

namespace qz::tools::logviewer {

// The parts of a payload: the receiver tag before the first line feed, then the text up to the
// terminating NUL, both in the sender's code page. False for bytes of another form (no line
// feed, no NUL at the end); the text ends at its first NUL.
bool ParseLogPayload(std::string_view payload, RawByteString& tag, RawByteString& text);

// The file the viewer writes its lines to: each line is appended as UTF-8 with a line feed. A
// missing file is created readable and writable by the user alone (0600), as the lines may hold
// the user's data; a file that exists keeps its mode. Another kind of file (a pipe, a terminal)
// is written as it comes.
class TLogOutput {
 public:
  // Raises EFOpenError when the file can be neither opened nor created.
  explicit TLogOutput(const WideString& fileName);
  void WriteLine(WideStringView text);

 private:
  TFileStream FStream;
  bool FSeekable = false;
};

class TLogViewer {
 public:
  using TOnLine = std::function<void(const WideString& text)>;

  TLogViewer(platform::IWindowMessages& windows, WideString caption, int32_t codePage,
             TOnLine onLine);

  // Makes the window; false when it cannot be had (one of that caption runs already).
  bool Open();
  platform::HWND Window() const;
  // Handles the messages of up to WaitMs; answers how many lines arrived.
  int ProcessMessages(uint32_t waitMs);
  // What the window answers a message.
  platform::LRESULT Receive(const platform::TWindowMessage& message);

  int Lines() const { return FLines; }
  int Refused() const { return FRefused; }

 private:
  platform::IWindowMessages& FWindows;
  WideString FCaption;
  int32_t FCodePage;
  TOnLine FOnLine;
  std::unique_ptr<platform::IMessageWindow> FWindow;
  int FLines = 0;
  int FRefused = 0;
};

}  // namespace qz::tools::logviewer
