// The dialog of the error-report sender as a view-model: what the user chooses to include, the
// notes, the preview, and the three ways out: send at once (HTTP upload when the system settings
// name an upload address, else mail), save a packed report file ".exrpt", or cancel. A front
// end shows the state and calls the handlers; messages go through the message boxes, the
// folder choice and the file display through the report shell.
//
// A send that fails (the peer is down, slow or answers an error) says why in the warning and
// leaves the dialog open with the report as it was, so it can be sent again or saved. The
// settings are read when the send button first needs them; settings that cannot be loaded show
// their error and leave the dialog open too. The mail password is never shown, logged or put
// into the report.
#pragma once

#include <functional>

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "platform/MessageBoxes.h"
#include "tools/exreport/QXERMain.h"
#include "tools/exreport/QZCGIUtils.h"
#include "tools/exreport/QZReportMail.h"
#include "tools/exreport/QZSysInfo.h"

namespace qz::tools::exreport {

// The support address that the saved-file message names; a build setting.
WideString SupportMailAddress();

// What the dialog asks of its surroundings besides message boxes.
class IReportShell {
 public:
  virtual ~IReportShell() = default;
  // Lets the user choose a folder, starting at Folder; true with the chosen folder, false when
  // cancelled.
  virtual bool BrowseForFolderDlg(WideStringView title, WideString& folder) = 0;
  // Shows the saved file to the user.
  virtual void ShowFileInExplorer(const WideString& path) = 0;
  // A transfer runs between the two.
  virtual void BeginWait() {}
  virtual void EndWait() {}
};

struct TReportServices {
  platform::IMessageBoxes& Boxes;
  IReportShell& Shell;
  ISysInfo& SysInfo;
  // The system settings; raises when they cannot be loaded (SysConfig).
  std::function<TQZConfigSys&()> Settings = &SysConfig;
  // Where the folder choice starts.
  WideString DesktopFolder{};
  TTransferOptions Upload{};
  TMailOptions Mail{};
};

class TfrmMain {
 public:
  // The dialog as it opens (TntFormCreate): every box checked, the notes at their default.
  TfrmMain(TReportServices& services, TReportParams params);
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  static WideString Caption() { return Translate(u"Exception Report"); }

  // Check boxes; the first is always checked and cannot be changed.
  bool cbReportContentQZ() const { return true; }
  bool cbReportContentHardware = true;
  bool cbReportContentOS = true;
  bool cbReportContentNotes = true;
  // The notes box and, while it has the focus, whether its text is selected.
  const WideString& Notes() const { return FNotes; }
  bool NotesSelected() const { return FNotesSelected; }
  // The preview panel.
  bool PreviewVisible() const { return FPreviewVisible; }
  const WideString& PreviewText() const { return FPreviewText; }
  // True once the dialog has closed itself.
  bool Closed() const { return FClosed; }

  int ContentFlags() const;
  // The report for the current boxes and notes, built anew on every call.
  WideString ReportText() const;
  const TReportParams& Params() const { return FParams; }
  // The packed report of the last mail or save.
  const RawByteString& PackedReport() const { return FPacked; }

  void btnSendReportClick();
  void btnCreateReportClick();
  void btnPreviewClick();
  void btnPreviewCloseClick();
  void btnCancelClick();
  // The user changed the notes to Text: "&Notes" follows whether the trimmed text is empty.
  void mmoReportContentNotesChange(WideString text);
  void mmoReportContentNotesEnter();

 private:
  bool SendNow(WideString& failure);
  void PackReportStream();
  // Shows what a handler let escape, as the application's exception box does.
  void ShowException(const Exception& e);

  TReportServices& FServices;
  TReportParams FParams;
  WideString FNotes;
  bool FNotesSelected = false;
  bool FPreviewVisible = false;
  WideString FPreviewText;
  bool FClosed = false;
  RawByteString FPacked;
};

}  // namespace qz::tools::exreport
