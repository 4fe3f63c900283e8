#include "tools/export/uExportConsole.h"

#include <sys/stat.h>

#include <cerrno>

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
constexpr char kUsage[] = "usage: qzexport [--packer=PROGRAM] [--] LIBRARY...\n";

// Why Path is no library to export; empty for a regular file (links followed).
WideString SkipReason(const WideString& path) {
  struct stat st {};
  if (::stat(WideToSysPath(path).c_str(), &st) != 0) return SysErrorMessage(errno);
  if (S_ISDIR(st.st_mode)) return SysErrorMessage(EISDIR);
  // A pipe or a device would hold the export up for ever, or never end.
  if (!S_ISREG(st.st_mode)) return u"not a regular file";
  return {};
}

}  // namespace

bool TExportConsoleHost::ConvertNote(std::string_view content, RawByteString& rtf) {
  return ConvertNoteToRtf(content, rtf);
}

void TExportConsoleHost::StepProgress(const TExportProgress& progress) {
  if (progress.Phase != FPhase) {
    FPhase = progress.Phase;
    FLastTenth = -1;
  }
  if (progress.Phase == TExportPhase::epPacking) {
    FErr << "  packing\n" << std::flush;
    return;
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
    } else if (options && (arg == u"-h" || arg == u"--help")) {
      context.Out << kUsage;
      return 0;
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
    context.Err << kUsage;
    return 2;
  }

  TExportConsoleHost host(context.Out, context.Err);
  TExportContext exportContext{host, context.Processes, packer, context.SubstitutionTable};
  int exitCode = 0;
  for (const WideString& arg : libraries) {
    const WideString path = DequotePath(arg);
    if (const WideString reason = SkipReason(path); !reason.empty()) {
      context.Err << "qzexport: skipped " << WideToSysPath(path) << ": " << WideToSysPath(reason)
                  << '\n';
      continue;
    }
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
