// Named observers, and on top of them the registry of watched configuration and data files.
//
// Files that the main application may rewrite while an add-in runs are not watched in the
// background: every object that loaded such a file registers a check under the file's name with
// the file's last-write time, and whoever needs fresh data calls CfgFileObservers().NotifyAll.
// Each registered file whose write time moved by a millisecond or more is then reloaded by its
// owner, through the owner's OnReload handler.
//
// Lifetime rules (the configuration lists, the formatter and the add-ins rely on them):
// - An event removed from an observer is never called afterwards, also not by a notification
//   that is already running: notifications walk a snapshot of the registrations, but every event
//   of the snapshot is called only while it is still registered. Events added while a
//   notification runs are called from the next notification on.
// - A TQZCfgFileObserver unregisters itself when it is destroyed or gets another file name, so a
//   destroyed watcher is never called. A handler may destroy its own watcher (or any other):
//   the registry keeps the observers it is walking alive until the walk is done.
// - The registry created by CfgFileObservers() is a process object: it lives until
//   ResetProcessObjects() or the end of the process; watchers that outlive it unregister from
//   nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/config/QZConsts.h"
#include "base/QZXBase.h"

namespace qz {

// A method reference: the code and the object it runs on. Two events are equal when both parts
// are equal, which is how a registration is found again. The result tells whether to go on.
struct TQZEvent {
  using TCode = bool (*)(void* object, void* param1, void* param2);

  TCode Code = nullptr;
  void* Object = nullptr;

  bool operator==(const TQZEvent&) const = default;
  bool operator()(void* param1, void* param2) const { return Code(Object, param1, param2); }

  // The event that calls object->Method(param1, param2); the same method and object always give
  // an equal event.
  template <auto Method, class T>
  static TQZEvent Of(T* object) {
    return TQZEvent{&Invoke<Method, T>, object};
  }

 private:
  template <auto Method, class T>
  static bool Invoke(void* object, void* param1, void* param2) {
    return (static_cast<T*>(object)->*Method)(param1, param2);
  }
};

// One named observer: a registration list of events and the snapshot notifications run over.
class TQZObserver {
 public:
  explicit TQZObserver(WideString name);
  TQZObserver(const TQZObserver&) = delete;
  TQZObserver& operator=(const TQZObserver&) = delete;

  // Appends the event unless it is registered already.
  void AddEvent(const TQZEvent& event);
  // Removes the event, keeping the order of the others; nothing when it is not registered.
  void RemoveEvent(const TQZEvent& event);

  void Changed() { FIsChanged = true; }
  void Unchanged() { FIsChanged = false; }
  // When a notification is due: clears it and calls the registered events from the most
  // recently added to the first; false as soon as one answers false. True when nothing was due.
  bool Notify(void* param1, void* param2);
  // Changed, then Notify.
  bool NotifyAll(void* param1, void* param2);

  bool IsChanged() const { return FIsChanged; }
  void SetIsChanged(bool value) { FIsChanged = value; }
  const WideString& Name() const { return FName; }
  void SetName(WideString value) { FName = std::move(value); }
  // The number of events in the snapshot of the last notification.
  int EventCount() const { return static_cast<int>(FEvents.size()); }
  // The number of events registered now.
  int RegisteredCount() const { return static_cast<int>(FBackgroundEvents.size()); }
  bool IsRegistered(const TQZEvent& event) const;

 private:
  bool FIsDirty = false;
  bool FIsChanged = false;
  std::vector<TQZEvent> FEvents;
  std::vector<TQZEvent> FBackgroundEvents;
  WideString FName;
};

// Observers by name, in creation order. An observer lives while at least one event is
// registered under its name.
class TQZObservers {
 public:
  TQZObservers() = default;
  TQZObservers(const TQZObservers&) = delete;
  TQZObservers& operator=(const TQZObservers&) = delete;

  void Add(const WideString& name, const TQZEvent& event);
  // Removes the event; the observer goes when no event is registered under its name any more.
  void Remove(const WideString& name, const TQZEvent& event);
  // Position of the observer of exactly this name (case counts), or -1.
  int IndexOf(WideStringView name) const;
  void Changed();
  void Unchanged();
  // The named observer's Notify / NotifyAll; true when there is no observer of that name.
  bool Notify(WideStringView name, void* param1, void* param2);
  bool NotifyAll(WideStringView name, void* param1, void* param2);
  // Every observer, from the last created to the first; results are ignored.
  void Notify(void* param1, void* param2);
  void NotifyAll(void* param1, void* param2);

  int Count() const { return static_cast<int>(FList.size()); }
  int ChangedCount() const;
  const TQZObserver& Observers(int index) const { return *FList.at(index); }

 private:
  TQZObserver& GetObservers(int index) { return *FList.at(index); }

  std::vector<std::shared_ptr<TQZObserver>> FList;
};

// The reload handler of a watched file; the sender is what the caller of NotifyAll passed.
using TQZReloadEvent = std::function<void(void* sender)>;

// Watches one file under its kind: when a notification finds the file's write time moved, the
// owner's OnReload runs.
class TQZCfgFileObserver {
 public:
  // OnReload must be assigned (internal error otherwise).
  TQZCfgFileObserver(TQZReloadEvent onReload, TQZConfigFileType cfgType);
  ~TQZCfgFileObserver();
  TQZCfgFileObserver(const TQZCfgFileObserver&) = delete;
  TQZCfgFileObserver& operator=(const TQZCfgFileObserver&) = delete;

  TQZConfigFileType CfgType() const { return FCfgType; }
  const WideString& FileName() const { return FFileName; }
  // Nothing when the name is the same. Otherwise moves the registration to the new name and
  // takes the file's current write time (0 when there is no file or no name).
  void SetFileName(const WideString& name);
  // The file's write time when it was registered, last reloaded or last saved by its owner.
  TDateTime WriteTime() const { return FWriteTime; }
  // Takes the file's current write time: called after the owner saved the file it watches, so
  // that it does not reload its own save.
  void UpdateWriteTime();

 private:
  bool Check(void* sender, void* unused);
  TQZEvent CheckEvent() { return TQZEvent::Of<&TQZCfgFileObserver::Check>(this); }

  TQZConfigFileType FCfgType;
  WideString FFileName;
  TQZReloadEvent FOnReload;
  TDateTime FWriteTime = 0;
  uint64_t FWriteTimeUpdates = 0;
  // Cleared by the destructor; a check whose reload destroyed this watcher sees it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The process-wide registry: one observer list per configuration-file kind, plus observers that
// run before and after every notification.
class TQZCfgFileObservers {
 public:
  TQZCfgFileObservers();
  ~TQZCfgFileObservers();
  TQZCfgFileObservers(const TQZCfgFileObservers&) = delete;
  TQZCfgFileObservers& operator=(const TQZCfgFileObservers&) = delete;

  void Register(const WideString& name, const TQZEvent& event, TQZConfigFileType kind);
  void Unregister(const WideString& name, const TQZEvent& event, TQZConfigFileType kind);
  void RegisterBeforeNotify(const TQZEvent& event);
  void RegisterAfterNotify(const TQZEvent& event);
  void UnregisterBeforeNotify(const TQZEvent& event);
  void UnregisterAfterNotify(const TQZEvent& event);
  // On the observers of every kind (not the before and after observers).
  void Changed();
  void Unchanged();
  // The before-observer, the due observers of every kind in kind order, the after-observer.
  void Notify(void* sender);
  // Every observer of every kind made due, then Notify.
  void NotifyAll(void* sender);

  const TQZObservers& Observers(TQZConfigFileType kind) const { return *FLists.at(kind); }

 private:
  TQZObservers& GetObservers(TQZConfigFileType kind) { return *FLists.at(kind); }

  std::shared_ptr<TQZObserver> FAfterObserver;
  std::shared_ptr<TQZObserver> FBeforeObserver;
  std::vector<std::unique_ptr<TQZObservers>> FLists;
};

// The registry of the process, created on the first call (a process object: freed at module stop
// and by ResetProcessObjects()).
TQZCfgFileObservers& CfgFileObservers();

}  // namespace qz
