#include "addin/MSOfficeAddIn.h"

namespace qz::addin {

TMSOAddInFactory::TMSOAddInFactory(WideString msoApp, WideString friendlyName,
                                   WideString description, int32_t loadBehaviour,
                                   qz::hosts::TComServer& comServer, TAddinClass autoClass,
                                   qz::hosts::TComClassInfo classInfo)
    : qz::hosts::TComObjectFactory(comServer, std::move(classInfo), autoClass.Create),
      FMSOApp(std::move(msoApp)),
      FFriendlyName(std::move(friendlyName)),
      FDescription(std::move(description)),
      FLoadBehaviour(loadBehaviour),
      FAutoClass(std::move(autoClass)) {}

std::shared_ptr<TMSOAddInFactory> TMSOAddInFactory::Create(
    WideString msoApp, WideString friendlyName, WideString description, int32_t loadBehaviour,
    qz::hosts::TComServer& comServer, TAddinClass autoClass, qz::hosts::TComClassInfo classInfo) {
  auto factory = std::make_shared<TMSOAddInFactory>(
      std::move(msoApp), std::move(friendlyName), std::move(description), loadBehaviour, comServer,
      std::move(autoClass), std::move(classInfo));
  comServer.AddFactory(factory);
  return factory;
}

WideString TMSOAddInFactory::AddinKey() const {
  return Format(u"Software\\Microsoft\\Office\\%s\\Addins\\%s", {FMSOApp, Info().ProgID});
}

void TMSOAddInFactory::UpdateRegistry(bool doRegister) {
  // Word finds the add-in by the Office key alone, so a failed class registration must not
  // keep it from being written.
  qz::hosts::SafeCall([&] { TComObjectFactory::UpdateRegistry(doRegister); });
  qz::hosts::TRegistry reg(ComServer().Registry(), qz::hosts::HKEY_CURRENT_USER);
  if (doRegister) {
    if (reg.OpenKey(AddinKey(), true)) {
      reg.WriteString(u"FriendlyName", FFriendlyName);
      reg.WriteString(u"Description", FDescription);
      reg.WriteInteger(u"LoadBehavior", FLoadBehaviour);
      reg.CloseKey();
    }
    if (FAutoClass.DoOnRegister) FAutoClass.DoOnRegister();
  } else {
    reg.DeleteKey(AddinKey());
    if (FAutoClass.DoOnUnregister) FAutoClass.DoOnUnregister();
  }
}

}  // namespace qz::addin
