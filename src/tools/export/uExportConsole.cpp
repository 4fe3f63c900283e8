#include "tools/export/uExportConsole.h"

#include "base/QZXSysPath.h"
#include "foundation/files/QZXFileUtils.h"
#include "tools/export/uNoteConvert.h"

namespace qz::tools::qzexport {

namespace {

const char* PhaseName(TExportPhase phase) {
  switch (phase) {
    case TExportPhase::epAttachments:
      return "attachments";
    case TExportPhase::epNotes:
      return "notes";
    case TExportPhase::epDropTables:
      return "tables";
    default:
      return "";
  }
}

constexpr char16_t kPackerOption[] = u"--packer=";

}  // namespace

bool TExportConsoleHost::ConvertNote(std::string_view content, RawByteString& rtf) {
  return ConvertNoteToRtf(content, rtf);
}

void TExportConsoleHost::StepProgress(const TExportProgress& progress) {
  if (progress.Phase != FPhase) {
    FPhase = progress.Phase;
    FLastTenth = -1;
  }
  if (progress.Total < kLargeLibrarySteps) return;
  const int tenth = static_cast<int>(progress.Done * 10 / progress.Total);
  if (tenth == FLastTenth) return;
  FLastTenth = tenth;
  FErr << "  " << PhaseName(progress.Phase) << ": " << tenth * 10 << "% (" << progress.Done
       << " of " << progress.Total << ")\n"
       << std::flush;
}

void TExportConsoleHost::ShowPackage(const WideString& package) {
  FOut << WideToSysPath(package) << '\n' << std::flush;
}

int RunExportTool(const std::vector<WideString>& args, TExportRunContext& context) {
  WideString packer = context.ProgramFolder + kDefaultPackerName;
  std::vector<WideString> libraries;
  bool options = true;
  for (const WideString& arg : args) {
    if (options && arg == u"--") {
      options = false;
    } else if (options && arg.starts_with(kPackerOption)) {
      packer = arg.substr(std::char_traits<char16_t>::length(kPackerOption));
    } else if (options && arg.starts_with(u"--")) {
      context.Err << "qzexport: unknown option " << WideToSysPath(arg) << '\n';
      libraries.clear();
      break;
    } else {
      libraries.push_back(arg);
    }
  }
  if (libraries.empty()) {
    context.Err << "usage: qzexport [--packer=PROGRAM] [--] LIBRARY...\n";
    return 2;
  }

  TExportConsoleHost host(context.Out, context.Err);
  TExportContext exportContext{host, context.Processes, packer, context.SubstitutionTable};
  int exitCode = 0;
  for (const WideString& arg : libraries) {
    const WideString path = DequotePath(arg);
    if (!WideFileExists(path)) continue;
    context.Err << "Exporting " << WideToSysPath(path) << '\n' << std::flush;
    try {
      TdmMain dataModule(context.BusyTimeoutMs);
      ExportLibrary(dataModule, path, exportContext);
    } catch (const Exception& e) {
      context.Err << "qzexport: " << WideToSysPath(path) << ": " << WideToSysPath(e.Message())
                  << '\n'
                  << std::flush;
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace qz::tools::qzexport
