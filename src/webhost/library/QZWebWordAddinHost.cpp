// The shared library the word processor loads. Its one entry point makes the module a loader
// installs under the library's file name (the stand-in of the in-process server's class-object,
// registration and unload entries, which the module answers).
#include <memory>

#include "base/QZProcessObject.h"
#include "hosts/ComRuntime.h"
#include "platform/PlatformServices.h"
#include "webhost/main/QZW.WA.WordAddinHost.h"

namespace {

// The library has process-wide objects of its own; while it is loaded its platform services are
// the host's, so that what the host puts on the clipboard is what the word processor pastes and
// its message boxes are the word processor's.
class TLibraryModule final : public qz::hosts::IComModule {
 public:
  qz::hosts::TComResult OnLoad(qz::hosts::TAddinEnvironment& environment) noexcept override {
    if (!FServices) {
      FServices = std::make_unique<qz::TBorrowedProcessObject<platform::TPlatformServices>>(
          platform::ProcessServices, environment.Services);
    }
    return FModule.OnLoad(environment);
  }
  qz::hosts::TComResult OnUnload() noexcept override {
    const qz::hosts::TComResult result = FModule.OnUnload();
    FServices.reset();
    return result;
  }
  qz::hosts::TComResult GetClassObject(
      const qz::hosts::TCLSID& classID,
      std::shared_ptr<qz::hosts::IClassFactory>& factory) noexcept override {
    return FModule.GetClassObject(classID, factory);
  }
  qz::hosts::TComResult RegisterServer() noexcept override { return FModule.RegisterServer(); }
  qz::hosts::TComResult UnregisterServer() noexcept override { return FModule.UnregisterServer(); }
  qz::hosts::TComResult DllCanUnloadNow() noexcept override { return FModule.DllCanUnloadNow(); }
  ~TLibraryModule() override {
    FModule.OnUnload();
    FServices.reset();
  }

 private:
  qzw::wa::TWebAddinHostModule FModule;
  std::unique_ptr<qz::TBorrowedProcessObject<platform::TPlatformServices>> FServices;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) qz::hosts::IComModule* QZCreateComModule() {
  try {
    return new TLibraryModule();
  } catch (...) {
    return nullptr;
  }
}
