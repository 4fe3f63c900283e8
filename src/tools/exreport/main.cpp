// qzreport -f<exception log> -n<version text> -e<exception message>: the error-report dialog on
// the terminal (see QXERMain.h and QXERTerminal.h). A wrong command line ends it with exit code
// 2 and an unreadable log with 1, both without the dialog; otherwise it ends with 0 when the
// dialog closes.
#include <exception>
#include <iostream>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "foundation/app/QZMoFile.h"
#include "platform/KnownFolders.h"
#include "tools/exreport/QXERMain.h"
#include "tools/exreport/QXERMainForm.h"
#include "tools/exreport/QXERTerminal.h"
#include "tools/exreport/QZSysInfo.h"

namespace {

// The program's texts come from its own translation domain, named after the program.
qz::WideString ReportTranslate(qz::WideStringView text) {
  try {
    return qz::GetTextInstance().dgettext(u"qzreport", text);
  } catch (const std::exception&) {
    return qz::WideString(text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qz;
  using namespace qz::tools::exreport;
  SetBuildProfile(TBuildProfile::bpReportSender);
  std::vector<WideString> args;
  for (int i = 1; i < argc; ++i) args.push_back(SysPathToWide(argv[i]));
  TReportParams params;
  WideString failure;
  switch (ParseReportParams(args, params, &failure)) {
    case TParseResult::prOk:
      break;
    case TParseResult::prBadCommandLine:
      std::cerr << "usage: qzreport -f<exception log> -n<version text> -e<exception message>\n";
      return 2;
    case TParseResult::prUnreadableLog:
      std::cerr << "qzreport: the exception log cannot be read: " << WideToSysPath(failure) << "\n";
      return 1;
  }
  SetTranslator(&ReportTranslate);

  TReportTerminal terminal(std::cin, std::cout);
  TLinuxSysInfo sysInfo;
  platform::TLinuxKnownFolders folders;
  TReportServices services{terminal, terminal, sysInfo};
  services.DesktopFolder = SysPathToWide(folders.Folder(platform::TKnownFolder::kfDesktop));
  TfrmMain form(services, std::move(params));
  terminal.Run(form);
  return 0;
}
