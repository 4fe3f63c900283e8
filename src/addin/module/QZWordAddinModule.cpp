// The entry of the add-in's shared library, and what the library does while it is loaded: the
// exception log and its hand-off run from load to unload.
#include <dlfcn.h>

#include "addin/QZAddinFactoryWord.h"
#include "addin/QZAddinLibrary.h"
#include "addin/QZExceptionRpt.h"
#include "base/QZXSysPath.h"
#include "foundation/files/QZExceptionLog.h"
#include "foundation/files/QZExceptionReport.h"
#include "platform/PlatformServices.h"

namespace {

qz::WideString ThisModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisModuleFileName), &info) == 0 || !info.dli_fname) {
    return {};
  }
  return qz::SysPathToWide(info.dli_fname);
}

// The log runs while the library serves a module: from the first module made after the library
// was loaded to the last one deleted, which the host does before it unloads the library. A log
// found at the start was therefore left by a run that ended abnormally. (Static objects of the
// library are not used for this: the logger's own statics may be gone by their destructors.)
int gModules = 0;

class TLibraryModule final : public qz::addin::TQZAddinModule {
 public:
  TLibraryModule() {
    if (gModules++ > 0) return;
    qz::ExceptionLogStart();
    const qz::addin::TQZExceptionRpt rpt(ThisModuleFileName(), qz::TBuildProfile::bpWordAddinX64);
    qz::ExceptionReportStart([rpt](const qz::Exception& e) { rpt.HandleException(&e); });
  }
  // The library has process-wide objects of its own; its platform services are the host's, so
  // that what the add-in puts on the clipboard is what the word processor pastes.
  qz::hosts::TComResult OnLoad(qz::hosts::TAddinEnvironment& environment) noexcept override {
    if (!FServices) {
      FServices = std::make_unique<qz::TBorrowedProcessObject<platform::TPlatformServices>>(
          platform::ProcessServices, environment.Services);
    }
    return TQZAddinModule::OnLoad(environment);
  }
  qz::hosts::TComResult OnUnload() noexcept override {
    const qz::hosts::TComResult result = TQZAddinModule::OnUnload();
    FServices.reset();
    return result;
  }
  ~TLibraryModule() override {
    FServices.reset();
    if (--gModules > 0) return;
    qz::ExceptionReportStop();
    qz::ExceptionLogStop();
  }

 private:
  std::unique_ptr<qz::TBorrowedProcessObject<platform::TPlatformServices>> FServices;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) qz::hosts::IComModule* QZCreateComModule() {
  return new TLibraryModule();
}
