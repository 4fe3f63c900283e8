#include "addin/MSOfficeAddIn.h"

#include "foundation/text/QZXUtils.h"
#include "platform/PlatformServices.h"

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
  qz::hosts::SafeCall([&] {
    TComObjectFactory::UpdateRegistry(doRegister);
    qz::hosts::TRegistry classes(ComServer().Registry(), qz::hosts::HKEY_CLASSES_ROOT);
    for (const auto& [iid, name] : FAutoClass.Interfaces) {
      const WideString key = u"Interface\\" + GUIDToWideString(iid);
      if (!doRegister) {
        classes.DeleteKey(key);
        continue;
      }
      // The type library marshaler ({00020424-...}) carries calls of a dual interface.
      constexpr WideStringView kMarshaler = u"{00020424-0000-0000-C000-000000000046}";
      if (!classes.OpenKey(key, true)) continue;
      classes.WriteString(u"", name);
      for (const char16_t* stub : {u"ProxyStubClsid", u"ProxyStubClsid32"}) {
        if (classes.OpenKey(u"\\" + key + u"\\" + stub, true)) classes.WriteString(u"", kMarshaler);
      }
      if (classes.OpenKey(u"\\" + key + u"\\TypeLib", true)) {
        classes.WriteString(u"", GUIDToWideString(Info().LibID));
        classes.WriteString(u"Version", IntToStr(Info().LibMajor) + u"." + IntToStr(Info().LibMinor));
      }
      classes.CloseKey();
    }
  });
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

TMSOfficeAddIn::TMSOfficeAddIn(WideString className, qz::hosts::TAddinEnvironment& environment)
    : qz::hosts::TAutoObject(std::move(className)), FEnvironment(environment) {
  AddInterface(qz::hosts::word::IID_IDTExtensibility2);
}

qz::hosts::TComResult TMSOfficeAddIn::OnConnection(
    const std::shared_ptr<qz::hosts::IDispatchObject>& Application, int32_t ConnectMode,
    const std::shared_ptr<qz::hosts::IDispatchObject>& AddInInst, TCustom& custom) noexcept {
  return qz::hosts::SafeCall([&] {
    FHostApp = Application;
    FHostAppName.clear();
    try {
      if (FHostApp) FHostAppName = qz::hosts::OleGetProperty(*FHostApp, u"Name").AsString();
    } catch (const Exception&) {
      FHostAppName.clear();
    }
    if (FHostAppName.empty()) FHostAppName = u"Unknown MS Office host application";
    FCommandBars = nullptr;
    if (FHostAppName != u"Outlook") {
      const bool wps = FEnvironment.IsWPSHost();
      try {
        if (wps) {
          // WPS Office answers its bars through the application's own interface only.
          auto app = qz::hosts::ComQuery<qz::hosts::word::IWordApplication>(
              FHostApp, qz::hosts::word::IID_WordApplication);
          if (app) FCommandBars = app->CommandBars();
        } else if (FHostApp) {
          FCommandBars = qz::hosts::ComQuery<qz::hosts::word::ICommandBars>(
              qz::hosts::OleGetProperty(*FHostApp, u"CommandBars").AsObject(),
              qz::hosts::word::IID_CommandBars);
        }
      } catch (const Exception&) {
        FCommandBars = nullptr;
      }
      if (!FCommandBars && !wps) {
        // No owner and the system's own caption, as a box asked for without a caption gets.
        platform::Services().MessageBoxes->MessageBox(
            platform::kNoWindow, Translate(u"Failed to bind to MS Office application command bars!"),
            u"Error", platform::MB_OK);
      }
    }
    DoOnConnection(ConnectMode, AddInInst, custom);
  });
}

qz::hosts::TComResult TMSOfficeAddIn::OnDisconnection(int32_t RemoveMode, TCustom& custom) noexcept {
  return qz::hosts::SafeCall([&] { DoOnDisconnection(RemoveMode, custom); });
}

qz::hosts::TComResult TMSOfficeAddIn::OnAddInsUpdate(TCustom& custom) noexcept {
  return qz::hosts::SafeCall([&] { DoOnAddInsUpdate(custom); });
}

qz::hosts::TComResult TMSOfficeAddIn::OnStartupComplete(TCustom& custom) noexcept {
  return qz::hosts::SafeCall([&] { DoOnStartupComplete(custom); });
}

qz::hosts::TComResult TMSOfficeAddIn::OnBeginShutdown(TCustom& custom) noexcept {
  return qz::hosts::SafeCall([&] { DoOnBeginShutdown(custom); });
}

}  // namespace qz::addin
