#include "addin/QZExceptionRpt.h"

#include "foundation/app/Common.h"
#include "foundation/files/QZExceptionLog.h"
#include "foundation/files/QZExceptionReport.h"
#include "foundation/files/QZXFileUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/Processes.h"

namespace qz::addin {

bool IsSeriousException(const Exception& E, TBuildProfile Profile) {
  if (Profile == TBuildProfile::bpWordAddinX86) return false;
  return dynamic_cast<const EAssertionFailed*>(&E) != nullptr ||
         dynamic_cast<const ETerminatedUnexpected*>(&E) != nullptr;
}

WideString ExceptionReportText(const Exception& E, bool Serious) {
  WideString text = E.Message();
  if (!text.empty() && text.back() != u'.') text += u'.';
  if (Serious) {
    text += u"\r\n\r\n\r\n";
    text += Format(Translate(u"Exception occurred as above, do you think this is an error of %s "
                             u"itself?"),
                   {u"Bibrix"});
  }
  return text;
}

std::vector<WideString> ErrorReportCommandLine(WideStringView ModuleFileName,
                                               WideStringView LogFileName,
                                               WideStringView VersionText, WideStringView Text) {
  return {WideExtractFilePath(ModuleFileName) + WideString(kErrorReportProgram),
          u"-f" + WideString(LogFileName), u"-n" + WideString(VersionText),
          u"-e" + WideString(Text)};
}

void TQZExceptionRpt::HandleException(const Exception* E) const {
  if (E == nullptr) return;
  const bool serious = IsSeriousException(*E, FProfile);
  const WideString text = ExceptionReportText(*E, serious);
  if (serious) {
    if (ShowMessageBox(text, u"Bibrix", platform::MB_ICONERROR | platform::MB_YESNO) ==
        platform::IDYES) {
      StartErrorReport(text);
    }
  } else if (dynamic_cast<const EWarning*>(E) != nullptr) {
    ShowWarning(text);
  } else {
    ShowError(text);
  }
}

void TQZExceptionRpt::StartErrorReport(WideStringView Text) const {
  RunProgramAndWait(ErrorReportCommandLine(FModuleFileName, GetExceptionLogFileName(),
                                           kAddinVersionText, Text),
                    platform::SW_SHOWNORMAL, false, platform::INFINITE);
}

}  // namespace qz::addin
