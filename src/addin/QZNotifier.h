// The notification hub of the add-in's user-interface layer. A sender names a notification and
// passes two pointer-sized parameters; every handler registered for it is called. Synchronous
// handlers run at once, in the sender's thread, and can stop the notification; queued handlers
// run later, in order, when the thread that created the hub pumps the hub's message queue.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "addin/QZNotifierIDs.h"
#include "foundation/files/QZXSyncObjs.h"
#include "foundation/files/znSyncObjs.h"
#include "platform/MessageQueue.h"

namespace qz::addin {

// A parameter of a notification: an integer or a pointer, at pointer width.
using TNotifyParam = std::intptr_t;

template <typename T>
TNotifyParam NotifyParamOf(T* pointer) noexcept {
  return reinterpret_cast<TNotifyParam>(pointer);
}

// A handler: a member function bound to its object, called with (Param1, Param2, GoOn). Two
// handlers are the same handler when both the object and the member function are the same.
class TNotifyEvent {
 public:
  template <typename T, void (T::*Method)(TNotifyParam, TNotifyParam, bool&)>
  static TNotifyEvent Of(T* object) {
    TNotifyEvent e;
    e.FObject = object;
    e.FClass = &typeid(T);
    e.FCall = [](void* o, TNotifyParam p1, TNotifyParam p2, bool& goOn) {
      (static_cast<T*>(o)->*Method)(p1, p2, goOn);
    };
    auto method = Method;
    static_assert(sizeof method <= sizeof e.FMethod);
    std::memcpy(e.FMethod, &method, sizeof method);
    return e;
  }

  void operator()(TNotifyParam p1, TNotifyParam p2, bool& goOn) const {
    FCall(FObject, p1, p2, goOn);
  }
  friend bool operator==(const TNotifyEvent& a, const TNotifyEvent& b) noexcept {
    return a.FObject == b.FObject && *a.FClass == *b.FClass &&
           std::memcmp(a.FMethod, b.FMethod, sizeof a.FMethod) == 0;
  }

 private:
  TNotifyEvent() = default;

  void* FObject = nullptr;
  const std::type_info* FClass = nullptr;
  void (*FCall)(void*, TNotifyParam, TNotifyParam, bool&) = nullptr;
  // The member function's own value, so that equality does not depend on how the compiler lays
  // out the calling stubs.
  alignas(void*) unsigned char FMethod[2 * sizeof(void*)] = {};
};

// The four declared handler shapes differ only in how their parameters are read; all carry
// pointer-sized values and are stored and called alike.
using TNotifyEventIntInt = TNotifyEvent;
using TNotifyEventIntPtr = TNotifyEvent;
using TNotifyEventPtrInt = TNotifyEvent;
using TNotifyEventPtrPtr = TNotifyEvent;

// The handlers of one notification, in registration order. Duplicates stay and are called as
// often as they were added.
class TNotifyEventList {
 public:
  void Add(const TNotifyEvent& event) { FItems.push_back(event); }
  // Removes the most recently added copy of the handler, nothing else; false when none.
  bool Delete(const TNotifyEvent& event);
  std::unique_ptr<TNotifyEventList> Clone() const {
    return std::make_unique<TNotifyEventList>(*this);
  }
  const TNotifyEvent& GetMethod(int index) const { return FItems.at(index); }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  void Clear() noexcept { FItems.clear(); }

 private:
  std::vector<TNotifyEvent> FItems;
};

class TNotifier {
 public:
  // The hub's queued handlers run in the thread that creates it, when that thread pumps the
  // hub's queue.
  TNotifier();
  // Queued notifications still pending are dropped.
  ~TNotifier();
  TNotifier(const TNotifier&) = delete;
  TNotifier& operator=(const TNotifier&) = delete;

  // Sync: a synchronous handler, else a queued one. Any thread may register and unregister.
  void RegisterNotifier(TNotifierID id, const TNotifyEvent& event, bool sync);
  // Removes the most recently added copy of the handler from that kind's list; nothing when it
  // is not there.
  void UnregisterNotifier(TNotifierID id, const TNotifyEvent& event, bool sync);
  // Runs the synchronous handlers in registration order, each with GoOn true; the first that
  // leaves GoOn false stops the notification: the rest are not called, nothing is queued and
  // the answer is false. Otherwise the notification is queued for the queued handlers (also
  // when there are none) and the answer is true. Handlers run on copies of the lists, so what
  // they register or unregister does not change the delivery in progress. What a synchronous
  // handler raises reaches the sender, and nothing is queued.
  bool Notify(TNotifierID id, TNotifyParam param1, TNotifyParam param2);

  // The hub's queue, which the creating thread's message loop pumps; every queued handler of a
  // notification runs in one message, with GoOn true for each and its answer ignored. What a
  // queued handler raises leaves the pump; the notification's slot is already free by then.
  platform::TThreadMessageQueue& Queue() noexcept { return FWindow; }
  int Pump() { return FWindow.Pump(); }

  // The slot of the latest queued notification (0 while none is pending) and the number
  // pending. The first 31 pending notifications take fixed slots 1 to 31; later ones take slots
  // of a list that grows by 32 and keeps its size.
  int32_t SlotsIndex() const;
  int32_t SlotsUsed() const;

 private:
  struct TSlot {
    TNotifyParam Param1 = 0;
    TNotifyParam Param2 = 0;
  };
  using TLists = std::array<std::unique_ptr<TNotifyEventList>, NotifierIDCount>;

  // A copy of the handlers of id in lists, taken under the reader lock; nullptr when none.
  std::unique_ptr<TNotifyEventList> CloneHandlers(const TLists& lists, TNotifierID id);
  void Enqueue(TNotifierID id, TNotifyParam param1, TNotifyParam param2);
  // The hidden window's answer to a queued notification.
  void Deliver(TNotifierID id, int32_t slot);

  TReaderWriterLock FRWList;
  mutable TQZCriticalSection FCSSlot;
  TLists FEventsAsync;
  TLists FEventsSync;
  int32_t FSlotsIndex = 0;
  std::vector<TSlot> FSlotsDynamic;
  std::array<TSlot, 32> FSlotsStatic{};
  int32_t FSlotsUsed = 0;
  platform::TThreadMessageQueue FWindow;
};

}  // namespace qz::addin
