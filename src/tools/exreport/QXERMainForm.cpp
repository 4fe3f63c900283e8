#include "tools/exreport/QXERMainForm.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXUtils.h"
#include "tools/exreport/QZReportArchive.h"

#ifndef QZ_SUPPORT_MAIL_ADDRESS
#define QZ_SUPPORT_MAIL_ADDRESS "support@bibrix.example"
#endif

namespace qz::tools::exreport {

namespace {

using platform::kNoWindow;

// A boundary of letters and digits only, which base64 lines never hold.
std::string MailBoundary() {
  std::string boundary = "=_QZReport_";
  for (char c : ToWireUtf8(CreateGUIDString())) {
    if (c != '{' && c != '}' && c != '-') boundary += c;
  }
  return boundary;
}

}  // namespace

WideString SupportMailAddress() { return SysPathToWide(QZ_SUPPORT_MAIL_ADDRESS); }

TfrmMain::TfrmMain(TReportServices& services, TReportParams params)
    : FServices(services), FParams(std::move(params)), FNotes(DefaultNotesText()) {}

int TfrmMain::ContentFlags() const {
  return (cbReportContentHardware ? kContentHardware : 0) | (cbReportContentOS ? kContentOS : 0) |
         (cbReportContentNotes ? kContentNotes : 0);
}

WideString TfrmMain::ReportText() const {
  return BuildReportText(FParams, ContentFlags(), FNotes, FServices.SysInfo);
}

void TfrmMain::mmoReportContentNotesChange(WideString text) {
  FNotes = std::move(text);
  FNotesSelected = false;
  cbReportContentNotes = !Trim(FNotes).empty();
}

void TfrmMain::mmoReportContentNotesEnter() { FNotesSelected = true; }

void TfrmMain::btnPreviewClick() {
  FPreviewText = ReportText();
  FPreviewVisible = true;
}

void TfrmMain::btnPreviewCloseClick() { FPreviewVisible = false; }

void TfrmMain::btnCancelClick() { FClosed = true; }

void TfrmMain::PackReportStream() {
  FPacked = PackReport(ReportFileName(FParams), ReportText(), FParams.ExceptionUnixTime);
}

void TfrmMain::ShowException(const Exception& e) {
  if (e.IsSilent()) return;
  FServices.Boxes.MessageBox(kNoWindow, e.Message(), Caption(),
                             platform::MB_OK | platform::MB_ICONERROR);
}

bool TfrmMain::SendNow(WideString& failure) {
  TQZConfigSys& settings = FServices.Settings();
  const WideString report = ReportText();
  if (!settings.ExRptCGI().empty()) {
    return PostReportForm(
        settings.ExRptCGI(),
        {{u"ver", FParams.Version}, {u"msg", FParams.Message}, {u"content", report}},
        FServices.Upload, &failure);
  }
  PackReportStream();
  const TReportMail mail{settings.ExRptSenderAddr(),
                         settings.ExRptReciever(),
                         ReportMailSubject(FParams.Version, FParams.Message),
                         static_cast<int64_t>(std::time(nullptr)),
                         ReportFileName(FParams),
                         FPacked};
  return SendReportMail(
      {settings.ExRptSenderSmtp(), settings.ExRptSenderUser(), settings.ExRptSenderPass(),
       settings.ExRptSenderAddr(), settings.ExRptReciever()},
      BuildReportMessage(mail, MailBoundary()), FServices.Mail, &failure);
}

void TfrmMain::btnSendReportClick() {
  try {
    WideString failure;
    bool sent = false;
    {
      FServices.Shell.BeginWait();
      auto endWait = OnScopeExit([this] { FServices.Shell.EndWait(); });
      sent = SendNow(failure);
    }
    if (sent) {
      FServices.Boxes.MessageBox(kNoWindow, Translate(u"Send successful, thanks for your support"),
                                 Translate(u"Information"),
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
      FClosed = true;
      return;
    }
    WideString text = Translate(
        u"Send failed, you may try again or just create the report file and send it manually");
    if (!failure.empty()) text += u"\r\n\r\n" + failure;
    FServices.Boxes.MessageBox(kNoWindow, text, Translate(u"Warning"),
                               platform::MB_OK | platform::MB_ICONWARNING);
  } catch (const Exception& e) {
    ShowException(e);
  }
}

void TfrmMain::btnCreateReportClick() {
  try {
    WideString folder = FServices.DesktopFolder;
    if (!FServices.Shell.BrowseForFolderDlg(u"", folder)) return;
    const WideString path = WideIncludeTrailingPathDelimiter(folder) + ReportFileName(FParams);
    PackReportStream();
    if (!SaveFileBytes(path, FPacked, false)) {
      // The guess about permission stays; the system's own reason follows, as a failed send's
      // does.
      const WideString text = Translate(u"Create file failed, maybe you do not have permission") +
                              u"\r\n\r\n" + FileCreateErrorMessage(path, errno);
      FServices.Boxes.MessageBox(kNoWindow, text, Translate(u"Warning"),
                                 platform::MB_OK | platform::MB_ICONWARNING);
      return;
    }
    const struct timespec times[2] = {{FParams.ExceptionUnixTime, 0},
                                      {FParams.ExceptionUnixTime, 0}};
    ::utimensat(AT_FDCWD, WideToSysPath(path).c_str(), times, 0);
    FServices.Boxes.MessageBox(
        kNoWindow,
        Format(Translate(u"The report file successfully created, please send it to %s"),
               {SupportMailAddress()}),
        Translate(u"Information"), platform::MB_OK | platform::MB_ICONINFORMATION);
    FServices.Shell.ShowFileInExplorer(path);
    FClosed = true;
  } catch (const Exception& e) {
    ShowException(e);
  }
}

}  // namespace qz::tools::exreport
