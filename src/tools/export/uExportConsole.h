// The export tool on the terminal:
//
//   qzexport [--packer=PROGRAM] [--] LIBRARY...
//   qzexport -h | --help
//
// Every argument that names an existing regular file is exported in turn (a path in double
// quotes is taken out of them first); any other argument is skipped with a line on the error
// stream that names it and says why. The packer is PROGRAM, else "pack_wvpk.sh" beside the
// tool. Progress goes to the error stream (counted steps only for large libraries, and a line
// when the packer starts, which may take long), each package's name to the output stream, and
// a failed export's reason to the error stream, naming the library; the next library is
// exported all the same. "-h" and "--help" print the usage on the output stream.
//
// Exit code: 0 when every existing library named was exported (also when none was), and for
// the help; 1 when an export failed, 2 for a command line without libraries or with an unknown
// option.
#pragma once

#include <ostream>
#include <vector>

#include "base/QZXBase.h"
#include "platform/Processes.h"
#include "tools/export/uExportMain.h"

namespace qz::tools::qzexport {

// Counted phases are shown from this many steps on.
inline constexpr int64_t kLargeLibrarySteps = 1000;

// The front end's half of an export: notes through ConvertNoteToRtf, progress and results on
// the streams.
class TExportConsoleHost : public IExportHost {
 public:
  TExportConsoleHost(std::ostream& out, std::ostream& err) : FOut(out), FErr(err) {}

  bool ConvertNote(std::string_view content, RawByteString& rtf) override;
  void StepProgress(const TExportProgress& progress) override;
  void ShowPackage(const WideString& package) override;

 private:
  std::ostream& FOut;
  std::ostream& FErr;
  TExportPhase FPhase = TExportPhase::epDone;
  int FLastTenth = -1;
};

struct TExportRunContext {
  platform::IProcesses& Processes;
  // The folder of the tool (with a trailing "/"): the default packer lies there.
  WideString ProgramFolder;
  const TByteTable* SubstitutionTable = nullptr;
  std::ostream& Out;
  std::ostream& Err;
  int BusyTimeoutMs = 30000;
};

int RunExportTool(const std::vector<WideString>& args, TExportRunContext& context);

}  // namespace qz::tools::qzexport
