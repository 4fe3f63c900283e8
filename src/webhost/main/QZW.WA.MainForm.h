// The reverse channel: a hidden window through which the main application asks the host to
// insert the references selected there, and the file "plugin.pid" that tells it the window's
// handle. Every word-processor process that loads the host has a window of its own and writes
// its handle, so the file names the newest one.
//
// Message 0x0442: wParam 0 answers 1 (the host is there); 1 inserts the selected references at
// the cursor of the active document, as the ribbon's "QZW.InsertCitation" does, and answers 0;
// anything else answers 0.
#pragma once

#include <functional>
#include <memory>

#include "base/QZXBase.h"
#include "platform/ThreadSleep.h"
#include "platform/WindowMessages.h"

namespace qzw::wa {

using ::qz::WideString;

inline constexpr uint32_t WM_QZ_COMMAND = ::platform::WM_USER + 66;  // 0x0442
inline constexpr ::qz::WideStringView kMainFormClass = u"TfrmMain";
inline constexpr ::qz::WideStringView kMainFormCaption = u"frmMain";
inline constexpr int kWriteFileAttempts = 9;
inline constexpr unsigned kWriteFileRetryMs = 300;

class TfrmMain {
 public:
  // insertCitation runs the insert command; what it raises is the command's to show, and a
  // failure to get that far goes to the debug trace.
  TfrmMain(::platform::IWindowMessages& windows, std::function<void()> insertCitation);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // The message's answer.
  ::platform::LRESULT DoCMD(::platform::WPARAM wParam);
  // kNoWindow when the system gave no window.
  ::platform::HWND Handle() const;
  // Handles what other processes sent, waiting up to waitMs for the first message.
  int ProcessMessages(uint32_t waitMs);

 private:
  std::function<void()> FInsertCitation;
  std::unique_ptr<::platform::IMessageWindow> FWindow;
};

// The application-data folder + "/Bibrix": fixed, whatever the data folder's portable mode.
WideString GetBibrixDataPath();
// GetBibrixDataPath() + "/Config/plugin.pid".
WideString PluginPidFileName();
// Up to nine attempts, each creating (or truncating) the file with mode 0600, without following
// a link, and writing all bytes; a failed attempt waits 300 ms through the sleeper, the last
// one too. A link in the file's place ends it at once, with one line in the debug trace. True
// when an attempt succeeded. No folder is created.
bool WriteFileRetry(const WideString& fileName, const ::qz::RawByteString& bytes,
                    ::platform::IThreadSleep& sleeper);
// The window's handle as decimal digits, written to "plugin.pid" (the result is ignored by the
// load, which goes on without the reverse channel).
bool WritePluginPid(::platform::HWND handle, ::platform::IThreadSleep& sleeper);

}  // namespace qzw::wa
