/*
 * Receives commands from another process through a hidden window and leaves that window's handle
 * in a file where the process can find it. A message travels from the window system through the
 * callback set in the constructor to DoCMD, which runs the insert action and gives the answer. The
 * handle goes through WritePluginPid and WriteFileRetry to single attempts in WriteOnce. The
 * window has to be created first, because without a handle nothing is written.
 */
#include "webhost/main/QZW.WA.MainForm.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/QZXSysPath.h"
#include "platform/SystemFolders.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"

namespace qzw::wa {

using namespace ::platform;

TfrmMain::TfrmMain(IWindowMessages& windows, std::function<void()> insertCitation)
    : FInsertCitation(std::move(insertCitation)) {
  // The callback keeps a raw pointer to this object, so the object must stay at its address for as
  // long as the window exists.
  FWindow = windows.CreateSharedMessageWindow(
      kMainFormClass, kMainFormCaption, [this](const TWindowMessage& message) -> LRESULT {
        return message.Msg == WM_QZ_COMMAND ? DoCMD(message.WParam) : 0;
      });
}

TfrmMain::~TfrmMain() { FWindow.reset(); }

HWND TfrmMain::Handle() const { return FWindow ? FWindow->Handle() : kNoWindow; }

int TfrmMain::ProcessMessages(uint32_t waitMs) {
  return FWindow ? FWindow->ProcessMessages(waitMs) : 0;
}

LRESULT TfrmMain::DoCMD(WPARAM wParam) {
  switch (wParam) {
    case 0:
      return 1;
    case 1:
      // Both kinds of exception end here as a trace line. The sender gets 0 either way and cannot
      // tell a failed insert from a successful one.
      try {
        FInsertCitation();
      } catch (const ::qz::Exception& e) {
        pub::DebugTrace(u"Reverse channel: " + e.Message());
      } catch (const std::exception&) {
        pub::DebugTrace(u"Reverse channel: the insert failed");
      }
      return 0;
    default:
      return 0;
  }
}

WideString GetBibrixDataPath() {
  const std::string appData = SystemFolders().SpecialFolder(TSpecialFolder::sfAppData);
  return ::qz::SysPathToWide(appData) + u"/Bibrix";
}

WideString PluginPidFileName() { return GetBibrixDataPath() + u"/Config/plugin.pid"; }

namespace {

enum class TWriteResult { Written, Failed, Link };

TWriteResult WriteOnce(const std::string& path, const ::qz::RawByteString& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ELOOP ? TWriteResult::Link : TWriteResult::Failed;
  // The mode given to open applies only to a file it creates, and the umask can reduce it; this
  // sets 0600 on a file that was already there too.
  bool ok = fchmod(fd, 0600) == 0;
  // write may take fewer bytes than offered: if 4 of 7 go out, the next round offers 3 from offset
  // 4. Empty input skips the loop and leaves an empty file.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // close comes first in the condition so that the descriptor is released after a failed write
  // too, and an error it reports also fails the attempt.
  return close(fd) == 0 && ok ? TWriteResult::Written : TWriteResult::Failed;
}

}  // namespace

bool WriteFileRetry(const WideString& fileName, const ::qz::RawByteString& bytes,
                    IThreadSleep& sleeper) {
  const std::string path = ::qz::WideToSysPath(fileName);
  for (int attempt = 0; attempt < kWriteFileAttempts; ++attempt) {
    switch (WriteOnce(path, bytes)) {
      case TWriteResult::Written:
        return true;
      case TWriteResult::Link:
        // A link stays a link however long one waits.
        pub::DebugTrace(u"Not written through the link at " + fileName);
        return false;
      case TWriteResult::Failed:
        // Nine failures in a row ask for 9 * 300 = 2700 ms of sleep before the caller gets false.
        sleeper.Sleep(kWriteFileRetryMs);
        break;
    }
  }
  return false;
}

bool WritePluginPid(HWND handle, IThreadSleep& sleeper) {
  if (handle == kNoWindow) return false;
  return WriteFileRetry(PluginPidFileName(), std::to_string(handle), sleeper);
}

}  // namespace qzw::wa
