// QZOpen: registers the two document types ("--register"), and hands every other argument, a
// document path, to the running main application by a window message, starting the application
// first when its main window cannot be found.
//
// Main-window contract of the main application: a top-level window of class "TFormSyncMain"
// captioned "QZConsole". Message WM_USER+81 with wParam 13 asks whether it is ready (answer 1);
// a copy-data message with dwData 2 and the path as NUL-terminated text of the system ANSI code
// page (cbData = length + 1) asks it to open that file. Its program "Bibrix.exe" lies in
// QZOpen's folder.
//
// Only main-application processes of the current user are ever ended, and a path that does not
// convert to the code page without loss is not sent (the application would open another file).
// Every failure is said on the error stream and gives exit code 1.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "platform/KnownFolders.h"
#include "platform/ProcessControl.h"
#include "platform/Processes.h"
#include "platform/ThreadSleep.h"
#include "platform/WindowMessages.h"
#include "tools/open/uRegUtils.h"

namespace qz::tools::open {

inline constexpr char16_t kMainWindowClass[] = u"TFormSyncMain";
inline constexpr char16_t kMainWindowCaption[] = u"QZConsole";
inline constexpr uint32_t WM_QZREADY = platform::WM_USER + 81;
inline constexpr platform::WPARAM kReadyQuestion = 13;
inline constexpr uint64_t kOpenFileId = 2;
inline constexpr char kMainProgramName[] = "Bibrix.exe";

// The services QZOpen runs on, passed in.
struct TQZOpenContext {
  platform::IWindowMessages& Windows;
  platform::IProcesses& Processes;
  platform::IProcessControl& ProcessControl;
  platform::IThreadSleep& Sleep;
  qz::hosts::IRegistry& Registry;
  platform::IKnownFolders& Folders;
  std::string ProgramFile;  // QZOpen's own full path
  int32_t CodePage;         // the system ANSI code page
  std::ostream& Err;
};

class TQZOpen {
 public:
  explicit TQZOpen(TQZOpenContext& context) : FContext(context) {}

  // Handles the arguments in order; answers the exit code (0, or 1 when anything failed).
  int Run(const std::vector<WideString>& args);

  // The registry keys, then the Linux desktop's entry and file types; false when a part could
  // not be written.
  bool RegisterDocumentTypes();
  // Ends the current user's processes of the program (never another user's, never this
  // process); answers how many matched.
  int KillProcessByName(std::string_view exeName);
  // Finds the main window, starting the application when it is missing; true when the window
  // answered ready. The window found is kept either way.
  bool FindOrStartHost();
  // A copy-data message of Id and the text with its NUL to the known main window; its answer.
  platform::LRESULT SendCopyData(uint64_t id, const RawByteString& text);
  // SendCopyData(2, Path in the code page); false, sending nothing, when the path does not
  // convert without loss.
  bool SendOpenFile(WideStringView path);

  platform::HWND MainWindow() const { return FMainWindow; }

 private:
  TQZOpenContext& FContext;
  platform::HWND FMainWindow = platform::kNoWindow;
};

}  // namespace qz::tools::open
