#include "hosts/AddinEnvironment.h"

#include "foundation/addin/QZAddinUtils.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::hosts {

qz::WideString TAddinEnvironment::ModuleName() const {
  return qz::WideExtractFileName(ModuleFileName);
}

bool TAddinEnvironment::IsWPSHost() const { return IsX86() && qz::IsWPSHostProgram(HostProgram); }

TMemoryAddinEnvironment::TMemoryAddinEnvironment(qz::TBuildProfile profile)
    : Platform(MakeMemoryServices()) {
  FEnv.reset(new TAddinEnvironment{Registry, *Platform.Services, UI, Keyboard, Com, u"WINWORD.EXE",
                                   u"/opt/qz/QZWordAddin2.so", u"/tmp/qz/", profile});
}

TMemoryAddinEnvironment::~TMemoryAddinEnvironment() = default;

TLinuxAddinEnvironment::TLinuxAddinEnvironment(qz::TBuildProfile profile,
                                               qz::WideString hostProgram,
                                               qz::WideString moduleFileName,
                                               qz::WideString registryFile)
    : FRegistry(std::make_unique<TFileRegistry>(std::move(registryFile))) {
  FCom = std::make_unique<TComRuntime>(*FRegistry);
  FEnv.reset(new TAddinEnvironment{*FRegistry, Services(), FUI, FKeyboard, *FCom,
                                   std::move(hostProgram), std::move(moduleFileName),
                                   qz::GetTempFolder(), profile});
}

TLinuxAddinEnvironment::~TLinuxAddinEnvironment() = default;

}  // namespace qz::hosts
