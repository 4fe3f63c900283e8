// How the classic add-in reaches the main application: the running instance from the
// running-object table when there is one; otherwise, when the caller wants it started, a probe of
// the instance port first finds an instance that runs out of the add-in's sight (started at
// another integrity level), which is asked to come forward rather than a second one started;
// else the automation object is created, which starts the application.
//
// Nothing here keeps an interface of the main application: every command binds again.
#pragma once

#include <memory>

#include "addin/QZAppInstanceComm.h"
#include "addin/UAC.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/mainapp/QZHostIntf.h"

namespace qz::addin {

// What binding the main application stands on: the add-in's environment (its COM runtime),
// the provider of the process's integrity level, the instance port (a setting whose default is
// the build's port, DefaultAppInstancePort) and the wait of the port's socket.
class TMainAppLink {
 public:
  // Every argument must outlive the link.
  TMainAppLink(qz::hosts::TAddinEnvironment& environment, IIntegrityLevelProvider& integrity,
               uint16_t instancePort, platform::ISocketWait& socketWait) noexcept
      : FEnvironment(environment),
        FIntegrity(integrity),
        FInstancePort(instancePort),
        FSocketWait(socketWait) {}
  TMainAppLink(const TMainAppLink&) = delete;
  TMainAppLink& operator=(const TMainAppLink&) = delete;

  qz::hosts::TAddinEnvironment& Environment() noexcept { return FEnvironment; }
  IIntegrityLevelProvider& Integrity() noexcept { return FIntegrity; }
  // The port client, made on first use; it keeps no connection between calls.
  TQZAppInstanceComm& AppInstanceComm();

 private:
  qz::hosts::TAddinEnvironment& FEnvironment;
  IIntegrityLevelProvider& FIntegrity;
  uint16_t FInstancePort;
  platform::ISocketWait& FSocketWait;
  std::unique_ptr<TQZAppInstanceComm> FAppInstanceComm;
};

// The main application's object in the running-object table: true when one is registered
// (host is then its IQZHost, which may be nullptr), false with host nullptr when none.
bool GetRunningMainApplication(TMainAppLink& link, std::shared_ptr<qz::hosts::mainapp::IQZHost>& host);

// The running main application; when none is registered and launch is false, nullptr. With
// launch: when the instance port answers and the level it reports differs from the process's own
// (no reply counts as different), the warning "Please shutdown the running Bibrix main program
// and try this operation again." is shown, the running instance is asked to come forward and
// the command ends silently (EAbort); otherwise the automation object is created, which starts
// the application. A failed creation raises EOleSysError with the runtime's message; an object
// without IQZHost raises EOleSysError E_NOINTERFACE. The port's connection is closed in every
// case.
std::shared_ptr<qz::hosts::mainapp::IQZHost> BindMainApplication(TMainAppLink& link, bool launch);

// The main application's internal interface, started when needed. documentHost, when given, is
// the document's slot for it and receives the result, also nullptr. Without a result the
// information box "Failed to launch Bibrix" is shown. When the foreground window changed
// meanwhile, the window that was in front is brought back, so that starting the main
// application does not take the user away from the word processor. A failed call of the main
// application raises EOleException with its message.
std::shared_ptr<qz::hosts::mainapp::IQZInternals> GetHostInternals(
    TMainAppLink& link, std::shared_ptr<qz::hosts::mainapp::IQZInternals>* documentHost);

}  // namespace qz::addin
