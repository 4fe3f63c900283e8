#include "tools/open/QZOpen.h"

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "tools/open/DesktopFileTypes.h"
#include "tools/open/uAssociateQZ.h"

namespace qz::tools::open {

namespace {

constexpr unsigned kStartWaitMs = 1000;
constexpr int kWindowLooks = 72;
constexpr unsigned kWindowLookWaitMs = 300;
constexpr int kReadyQuestions = 96;
constexpr unsigned kReadyWaitMs = 200;

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

int TQZOpen::KillProcessByName(std::string_view exeName) {
  platform::IProcessControl& control = FContext.ProcessControl;
  const std::vector<platform::TProcessInfo> matching =
      platform::FindUserProcesses(control, exeName, control.CurrentUser());
  for (const platform::TProcessInfo& p : matching) control.Terminate(p);
  return static_cast<int>(matching.size());
}

bool TQZOpen::FindOrStartHost() {
  platform::IWindowMessages& windows = FContext.Windows;
  FMainWindow = windows.FindWindow(WideStringView(kMainWindowClass), kMainWindowCaption);
  if (FMainWindow == platform::kNoWindow) {
    // A main application without its window hangs: it is ended and started again.
    KillProcessByName(kMainProgramName);
    const std::string program = FolderOf(FContext.ProgramFile) + kMainProgramName;
    const platform::TProcessHandle started =
        FContext.Processes.Start({SysPathToWide(program)}, platform::SW_SHOWNORMAL);
    if (started == 0) {
      FContext.Err << "QZOpen: cannot start " << program << "\n";
    } else {
      FContext.Processes.Close(started);  // it runs on after QZOpen
    }
    FContext.Sleep.Sleep(kStartWaitMs);
    for (int look = 0; look < kWindowLooks; ++look) {
      FMainWindow = windows.FindWindow(WideStringView(kMainWindowClass), kMainWindowCaption);
      if (FMainWindow != platform::kNoWindow) break;
      FContext.Sleep.Sleep(kWindowLookWaitMs);
    }
    if (FMainWindow == platform::kNoWindow) return false;
  }
  for (int question = 0; question < kReadyQuestions; ++question) {
    if (windows.SendMessage(FMainWindow, WM_QZREADY, kReadyQuestion, 0) == 1) return true;
    FContext.Sleep.Sleep(kReadyWaitMs);
  }
  return false;
}

platform::LRESULT TQZOpen::SendCopyData(uint64_t id, const RawByteString& text) {
  RawByteString bytes = text;
  bytes += '\0';
  return FContext.Windows.SendCopyData(FMainWindow, 0, id, bytes);
}

bool TQZOpen::SendOpenFile(WideStringView path) {
  RawByteString bytes;
  if (!TryWideToCodePage(path, FContext.CodePage, bytes) || bytes.find('\0') != std::string::npos) {
    return false;
  }
  SendCopyData(kOpenFileId, bytes);
  return true;
}

bool TQZOpen::RegisterDocumentTypes() {
  const WideString program = SysPathToWide(FContext.ProgramFile);
  bool ok = true;
  if (!open::RegisterDocumentTypes(FContext.Registry, program)) {
    FContext.Err << "QZOpen: the document types could not be written to the registry\n";
    ok = false;
  }
  std::string error;
  if (!WriteDesktopFileTypes(FContext.Folders, FContext.ProgramFile, error)) {
    FContext.Err << "QZOpen: the desktop's file types could not be registered: " << error << "\n";
    return false;
  }
  for (const std::string& warning : UpdateDesktopCaches(FContext.Processes, FContext.Folders)) {
    FContext.Err << "QZOpen: " << warning << "\n";
  }
  return ok;
}

int TQZOpen::Run(const std::vector<WideString>& args) {
  bool failed = false;
  for (const WideString& arg : args) {
    if (LowerCase(arg) == u"--register") {
      failed = !RegisterDocumentTypes() || failed;
      continue;
    }
    RawByteString bytes;
    if (!TryWideToCodePage(arg, FContext.CodePage, bytes)) {
      FContext.Err << "QZOpen: " << WideToSysPath(arg)
                   << " is not handed to the main application: its name does not convert to "
                      "code page "
                   << FContext.CodePage << "\n";
      failed = true;
      continue;
    }
    if (FMainWindow == platform::kNoWindow) FindOrStartHost();
    if (FMainWindow == platform::kNoWindow) {
      FContext.Err << "QZOpen: " << WideToSysPath(arg)
                   << " is not opened: the main application's window did not appear\n";
      failed = true;
      continue;
    }
    if (!SendOpenFile(arg)) {
      FContext.Err << "QZOpen: " << WideToSysPath(arg) << " cannot be sent\n";
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace qz::tools::open
