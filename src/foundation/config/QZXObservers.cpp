#include "foundation/config/QZXObservers.h"

#include <algorithm>

#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz {

namespace {

constinit TProcessObject<TQZCfgFileObservers> gRegistry;

// The registry if it exists; watchers that unregister must not create one.
TQZCfgFileObservers* ExistingRegistry() { return gRegistry.Find(); }

// The last-write time of a file; 0 when there is no such file.
TDateTime WriteTimeOf(const WideString& fileName) {
  if (fileName.empty() || !WideFileExists(fileName)) return 0;
  return GetFileWriteTime(fileName);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQZObserver
// ---------------------------------------------------------------------------------------------

TQZObserver::TQZObserver(WideString name) : FName(std::move(name)) {}

bool TQZObserver::IsRegistered(const TQZEvent& event) const {
  return std::find(FBackgroundEvents.begin(), FBackgroundEvents.end(), event) !=
         FBackgroundEvents.end();
}

void TQZObserver::AddEvent(const TQZEvent& event) {
  if (IsRegistered(event)) return;
  FBackgroundEvents.push_back(event);
  FIsDirty = true;
}

void TQZObserver::RemoveEvent(const TQZEvent& event) {
  auto it = std::find(FBackgroundEvents.begin(), FBackgroundEvents.end(), event);
  if (it == FBackgroundEvents.end()) return;
  FBackgroundEvents.erase(it);
  FIsDirty = true;
}

bool TQZObserver::Notify(void* param1, void* param2) {
  if (FIsDirty) {
    FEvents = FBackgroundEvents;
    FIsDirty = false;
  }
  if (!FIsChanged) return true;
  FIsChanged = false;
  // A handler may start another notification of this observer, which may renew the snapshot.
  const std::vector<TQZEvent> events = FEvents;
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    // An event removed by an earlier handler (its object may be gone) is not called.
    if (!IsRegistered(*it)) continue;
    if (!(*it)(param1, param2)) return false;
  }
  return true;
}

bool TQZObserver::NotifyAll(void* param1, void* param2) {
  Changed();
  return Notify(param1, param2);
}

// ---------------------------------------------------------------------------------------------
// TQZObservers
// ---------------------------------------------------------------------------------------------

int TQZObservers::IndexOf(WideStringView name) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i]->Name() == name) return static_cast<int>(i);
  }
  return -1;
}

void TQZObservers::Add(const WideString& name, const TQZEvent& event) {
  const int index = IndexOf(name);
  if (index >= 0) {
    GetObservers(index).AddEvent(event);
    return;
  }
  auto observer = std::make_shared<TQZObserver>(name);
  observer->AddEvent(event);
  FList.push_back(std::move(observer));
}

void TQZObservers::Remove(const WideString& name, const TQZEvent& event) {
  const int index = IndexOf(name);
  if (index < 0) return;
  TQZObserver& observer = GetObservers(index);
  observer.RemoveEvent(event);
  // The observer goes with its last registration. A notification walking the list holds its
  // own reference, so an observer removed by a handler stays valid until that walk ends.
  if (observer.RegisteredCount() <= 0) FList.erase(FList.begin() + index);
}

void TQZObservers::Changed() {
  for (auto& observer : FList) observer->Changed();
}

void TQZObservers::Unchanged() {
  for (auto& observer : FList) observer->Unchanged();
}

int TQZObservers::ChangedCount() const {
  return static_cast<int>(
      std::count_if(FList.begin(), FList.end(), [](const auto& o) { return o->IsChanged(); }));
}

bool TQZObservers::Notify(WideStringView name, void* param1, void* param2) {
  const int index = IndexOf(name);
  if (index < 0) return true;
  const std::shared_ptr<TQZObserver> observer = FList[index];
  return observer->Notify(param1, param2);
}

bool TQZObservers::NotifyAll(WideStringView name, void* param1, void* param2) {
  const int index = IndexOf(name);
  if (index < 0) return true;
  const std::shared_ptr<TQZObserver> observer = FList[index];
  return observer->NotifyAll(param1, param2);
}

void TQZObservers::Notify(void* param1, void* param2) {
  const auto observers = FList;
  for (auto it = observers.rbegin(); it != observers.rend(); ++it) (*it)->Notify(param1, param2);
}

void TQZObservers::NotifyAll(void* param1, void* param2) {
  const auto observers = FList;
  for (auto it = observers.rbegin(); it != observers.rend(); ++it) {
    (*it)->NotifyAll(param1, param2);
  }
}

// ---------------------------------------------------------------------------------------------
// TQZCfgFileObserver
// ---------------------------------------------------------------------------------------------

TQZCfgFileObserver::TQZCfgFileObserver(TQZReloadEvent onReload, TQZConfigFileType cfgType)
    : FCfgType(cfgType), FOnReload(std::move(onReload)) {
  QZ_CHECK(static_cast<bool>(FOnReload));
}

TQZCfgFileObserver::~TQZCfgFileObserver() {
  *FAlive = false;
  if (FFileName.empty()) return;
  if (TQZCfgFileObservers* registry = ExistingRegistry()) {
    registry->Unregister(FFileName, CheckEvent(), FCfgType);
  }
}

void TQZCfgFileObserver::SetFileName(const WideString& name) {
  if (name == FFileName) return;
  if (!FFileName.empty()) {
    if (TQZCfgFileObservers* registry = ExistingRegistry()) {
      registry->Unregister(FFileName, CheckEvent(), FCfgType);
    }
  }
  FFileName = name;
  FWriteTime = WriteTimeOf(FFileName);
  if (!FFileName.empty()) CfgFileObservers().Register(FFileName, CheckEvent(), FCfgType);
}

void TQZCfgFileObserver::UpdateWriteTime() {
  FWriteTime = WriteTimeOf(FFileName);
  ++FWriteTimeUpdates;
}

bool TQZCfgFileObserver::Check(void* sender, void*) {
  const TDateTime current = WriteTimeOf(FFileName);
  if (!IsSameDateTime(current, FWriteTime)) {
    // The handler may free this watcher (its owner reloaded away), or move it to another file.
    const std::shared_ptr<bool> alive = FAlive;
    const WideString name = FFileName;
    const TQZReloadEvent reload = FOnReload;
    const uint64_t updates = FWriteTimeUpdates;
    reload(sender);
    // A reload that wrote the file back (an upgrade, a rewritten index) recorded a newer time.
    if (*alive && FFileName == name && FWriteTimeUpdates == updates) FWriteTime = current;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TQZCfgFileObservers
// ---------------------------------------------------------------------------------------------

TQZCfgFileObservers::TQZCfgFileObservers() {
  for (int kind = 0; kind < ConfigFileTypeCount; ++kind) {
    FLists.push_back(std::make_unique<TQZObservers>());
  }
}

TQZCfgFileObservers::~TQZCfgFileObservers() = default;

void TQZCfgFileObservers::Register(const WideString& name, const TQZEvent& event,
                                   TQZConfigFileType kind) {
  GetObservers(kind).Add(name, event);
}

void TQZCfgFileObservers::Unregister(const WideString& name, const TQZEvent& event,
                                     TQZConfigFileType kind) {
  GetObservers(kind).Remove(name, event);
}

void TQZCfgFileObservers::RegisterBeforeNotify(const TQZEvent& event) {
  if (!FBeforeObserver) FBeforeObserver = std::make_shared<TQZObserver>(WideString());
  FBeforeObserver->AddEvent(event);
}

void TQZCfgFileObservers::RegisterAfterNotify(const TQZEvent& event) {
  if (!FAfterObserver) FAfterObserver = std::make_shared<TQZObserver>(WideString());
  FAfterObserver->AddEvent(event);
}

void TQZCfgFileObservers::UnregisterBeforeNotify(const TQZEvent& event) {
  if (FBeforeObserver) FBeforeObserver->RemoveEvent(event);
}

void TQZCfgFileObservers::UnregisterAfterNotify(const TQZEvent& event) {
  if (FAfterObserver) FAfterObserver->RemoveEvent(event);
}

void TQZCfgFileObservers::Changed() {
  for (auto& list : FLists) list->Changed();
}

void TQZCfgFileObservers::Unchanged() {
  for (auto& list : FLists) list->Unchanged();
}

void TQZCfgFileObservers::Notify(void* sender) {
  if (const std::shared_ptr<TQZObserver> before = FBeforeObserver)
    before->NotifyAll(sender, nullptr);
  for (int kind = cftUnknown; kind <= cftRecognizer; ++kind) {
    GetObservers(static_cast<TQZConfigFileType>(kind)).Notify(sender, nullptr);
  }
  if (const std::shared_ptr<TQZObserver> after = FAfterObserver) after->NotifyAll(sender, nullptr);
}

void TQZCfgFileObservers::NotifyAll(void* sender) {
  Changed();
  Notify(sender);
}

TQZCfgFileObservers& CfgFileObservers() { return gRegistry.Get(); }

}  // namespace qz
