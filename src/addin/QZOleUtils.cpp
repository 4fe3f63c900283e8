#include "addin/QZOleUtils.h"

#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "platform/PlatformServices.h"

namespace qz::addin {

using qz::hosts::mainapp::IQZHost;
using qz::hosts::mainapp::IQZInternals;

TQZAppInstanceComm& TMainAppLink::AppInstanceComm() {
  if (!FAppInstanceComm) {
    FAppInstanceComm = std::make_unique<TQZAppInstanceComm>(FInstancePort, FSocketWait);
  }
  return *FAppInstanceComm;
}

bool GetRunningMainApplication(TMainAppLink& link, std::shared_ptr<IQZHost>& host) {
  host = nullptr;
  auto& com = link.Environment().Com;
  qz::hosts::TCLSID classID;
  std::shared_ptr<qz::hosts::IComObject> running;
  if (com.CLSIDFromProgID(qz::hosts::mainapp::kQZHostProgID, classID).Failed() ||
      com.GetActiveObject(classID, running).Failed()) {
    return false;
  }
  host = qz::hosts::ComQuery<IQZHost>(running, qz::hosts::mainapp::IID_IQZHost);
  return true;
}

std::shared_ptr<IQZHost> BindMainApplication(TMainAppLink& link, bool launch) {
  std::shared_ptr<IQZHost> host;
  if (GetRunningMainApplication(link, host)) return host;
  if (!launch) return nullptr;
  {
    TQZAppInstanceComm& comm = link.AppInstanceComm();
    const auto closeConnection = OnScopeExit([&] { comm.Cleanup(); });
    if (comm.ServerIsRunning()) {
      const uint32_t level = comm.ServerIntegrityLevel();
      if (level != link.Integrity().GetProcessIntegrityLevel()) {
        ShowWarning(Format(
            Translate(u"Please shutdown the running %s main program and try this operation again."),
            {u"Bibrix"}));
        comm.ServerActivate();
        Abort();
      }
    }
  }
  qz::hosts::TAddinEnvironment& environment = link.Environment();
  const auto object = environment.Com.CreateOleObject(qz::hosts::mainapp::kQZHostProgID, environment);
  host = std::dynamic_pointer_cast<IQZHost>(object->QueryInterface(qz::hosts::mainapp::IID_IQZHost));
  if (!host) throw qz::hosts::EOleSysError(u"Interface not supported", qz::hosts::E_NOINTERFACE);
  return host;
}

std::shared_ptr<IQZInternals> GetHostInternals(TMainAppLink& link,
                                               std::shared_ptr<IQZInternals>* documentHost) {
  auto& windows = *platform::Services().Windows;
  const platform::HWND foreground = windows.GetForegroundWindow();
  std::shared_ptr<IQZInternals> internals;
  if (const auto host = BindMainApplication(link, true)) {
    qz::hosts::OleCheck(host->Internals(internals));
  }
  if (documentHost != nullptr) *documentHost = internals;
  if (!internals) ShowInformation(Translate(u"Failed to launch Bibrix"));
  if (windows.GetForegroundWindow() != foreground) ForceForegroundWindow(foreground);
  return internals;
}

}  // namespace qz::addin
