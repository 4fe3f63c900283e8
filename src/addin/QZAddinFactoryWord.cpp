#include "addin/QZAddinFactoryWord.h"

#include "addin/OleUtilsMSO.h"
#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "foundation/app/QZInitAppProp.h"

namespace qz::addin {

using platform::TComResult;

WideString WordAddinLibraryName(TBuildProfile profile) {
  return profile == TBuildProfile::bpWordAddinX86 ? u"QZWordAddin2" : u"QZWordAddin2Win64";
}

WideString WordAddinProgID(TBuildProfile profile) {
  return WordAddinLibraryName(profile) + u"." + WideString(kWordAddinClassName);
}

platform::TComClassInfo WordAddinClassInfo(TBuildProfile profile) {
  platform::TComClassInfo info;
  info.ClassID = CLASS_WordAddIn2;
  info.ClassName = kWordAddinClassName;
  info.ProgID = WordAddinProgID(profile);
  info.Description = kWordAddinClassHelp;
  info.LibID = kWordAddinLibID;
  info.LibMajor = kWordAddinLibMajor;
  info.LibMinor = kWordAddinLibMinor;
  info.LibName = WordAddinLibraryName(profile);
  info.LibHelp = kWordAddinLibHelp;
  info.Instancing = platform::TClassInstancing::ciMultiInstance;
  info.ThreadingModel = platform::TThreadingModel::tmApartment;
  return info;
}

TWordAddinClasses DefaultWordAddinClasses() {
  auto addinClass = [](WideString name) {
    TAddinClass c;
    c.Name = name;
    c.Create = [name] {
      auto object = std::make_shared<platform::TAutoObject>(name);
      return std::static_pointer_cast<platform::IComObject>(object);
    };
    return c;
  };
  return {addinClass(u"TQZAddInMainWordMSRibbon"), addinClass(u"TQZAddInMainWordMSXP")};
}

int ReadWordVersion(platform::TAddinEnvironment& environment) {
  if (environment.IsWPSHost()) return GetWPSUIVersion(environment.Registry);
  return GetWordMajorVersion(environment.Registry, environment.Profile);
}

TQZAddinModule::TQZAddinModule(TWordAddinClasses classes) : FClasses(std::move(classes)) {}

TQZAddinModule::~TQZAddinModule() = default;

TComResult TQZAddinModule::NotLoaded() const {
  return TComResult::Fail(platform::E_UNEXPECTED, u"The add-in module is not loaded");
}

TComResult TQZAddinModule::OnLoad(platform::TAddinEnvironment& environment) noexcept {
  if (Loaded()) return {};
  return platform::SafeCall([&] {
    InitApplicationProperties(*environment.Services.Application, true);
    // Field definitions made from now on carry their images.
    InstallItemMetaDataManagerGraphic();
    // The data module reads its pictures from there when first used.
    SetAddinDataFolder(environment.DataFolder);
    const int version = ReadWordVersion(environment);
    auto server = std::make_unique<platform::TComServer>(
        environment.Registry, environment.ModuleFileName, !environment.IsX86());
    auto factory =
        TMSOAddInFactory::Create(WideString(kWordAddinMSOApp), WideString(kWordAddinFriendlyName),
                                 WideString(kWordAddinDescription), kWordAddinLoadBehaviour,
                                 *server, version >= 12 ? FClasses.Ribbon : FClasses.CommandBar,
                                 WordAddinClassInfo(environment.Profile));
    FWordVersion = version;
    FComServer = std::move(server);
    FFactory = std::move(factory);
    FEnvironment = &environment;
  });
}

TComResult TQZAddinModule::OnUnload() noexcept {
  return platform::SafeCall([&] {
    FNotifier.reset();
    FFactory.reset();
    FComServer.reset();
    FEnvironment = nullptr;
    FWordVersion = kUnknownVersion;
  });
}

TComResult TQZAddinModule::GetClassObject(
    const platform::TCLSID& classID, std::shared_ptr<platform::IClassFactory>& factory) noexcept {
  factory = nullptr;
  if (!Loaded()) return NotLoaded();
  return platform::SafeCall(
      [&] { platform::OleCheck(FComServer->GetClassObject(classID, factory)); });
}

TComResult TQZAddinModule::RegisterServer() noexcept {
  if (!Loaded()) return NotLoaded();
  return platform::SafeCall([&] { FComServer->UpdateRegistry(true); });
}

TComResult TQZAddinModule::UnregisterServer() noexcept {
  if (!Loaded()) return NotLoaded();
  return platform::SafeCall([&] { FComServer->UpdateRegistry(false); });
}

TNotifier& TQZAddinModule::Notifier() {
  if (!FNotifier) FNotifier = std::make_unique<TNotifier>();
  return *FNotifier;
}

}  // namespace qz::addin
