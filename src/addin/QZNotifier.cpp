#include "addin/QZNotifier.h"

#include <mutex>

namespace qz::addin {

namespace {

class TReadHold {
 public:
  explicit TReadHold(TReaderWriterLock& lock) : FLock(lock) { FLock.ReaderLock(); }
  ~TReadHold() { FLock.Unlock(); }
  TReadHold(const TReadHold&) = delete;
  TReadHold& operator=(const TReadHold&) = delete;

 private:
  TReaderWriterLock& FLock;
};

class TWriteHold {
 public:
  explicit TWriteHold(TReaderWriterLock& lock) : FLock(lock) { FLock.WriterLock(); }
  ~TWriteHold() { FLock.Unlock(); }
  TWriteHold(const TWriteHold&) = delete;
  TWriteHold& operator=(const TWriteHold&) = delete;

 private:
  TReaderWriterLock& FLock;
};

// Slots 0 to 31 are fixed; slot 0 is never taken.
constexpr int32_t kStaticSlots = 32;

}  // namespace

bool TNotifyEventList::Delete(const TNotifyEvent& event) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    if (*it == event) {
      FItems.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

TNotifier::TNotifier() = default;

TNotifier::~TNotifier() {
  TWriteHold hold(FRWList);
  for (auto* lists : {&FEventsAsync, &FEventsSync}) {
    for (auto& list : *lists) list.reset();
  }
}

void TNotifier::RegisterNotifier(TNotifierID id, const TNotifyEvent& event, bool sync) {
  TWriteHold hold(FRWList);
  auto& list = (sync ? FEventsSync : FEventsAsync)[id];
  if (!list) list = std::make_unique<TNotifyEventList>();
  list->Add(event);
}

void TNotifier::UnregisterNotifier(TNotifierID id, const TNotifyEvent& event, bool sync) {
  TWriteHold hold(FRWList);
  auto& list = (sync ? FEventsSync : FEventsAsync)[id];
  if (list) list->Delete(event);
}

std::unique_ptr<TNotifyEventList> TNotifier::CloneHandlers(const TLists& lists, TNotifierID id) {
  TReadHold hold(FRWList);
  const auto& list = lists[id];
  return list && list->Count() > 0 ? list->Clone() : nullptr;
}

bool TNotifier::Notify(TNotifierID id, TNotifyParam param1, TNotifyParam param2) {
  if (const auto handlers = CloneHandlers(FEventsSync, id)) {
    bool goOn = true;
    for (int i = 0; i < handlers->Count(); ++i) {
      handlers->GetMethod(i)(param1, param2, goOn);
      if (!goOn) return false;
    }
  }
  Enqueue(id, param1, param2);
  return true;
}

void TNotifier::Enqueue(TNotifierID id, TNotifyParam param1, TNotifyParam param2) {
  std::lock_guard<TQZCriticalSection> hold(FCSSlot);
  const int32_t slot = ++FSlotsIndex;
  ++FSlotsUsed;
  if (slot < kStaticSlots) {
    FSlotsStatic[slot] = {param1, param2};
  } else {
    const size_t index = static_cast<size_t>(slot - kStaticSlots);
    if (index >= FSlotsDynamic.size()) FSlotsDynamic.resize(FSlotsDynamic.size() + 32);
    FSlotsDynamic[index] = {param1, param2};
  }
  // Posted inside the section, so the messages keep the order of their slots.
  FWindow.Post([this, id, slot] { Deliver(id, slot); });
}

void TNotifier::Deliver(TNotifierID id, int32_t slot) {
  TSlot params;
  {
    std::lock_guard<TQZCriticalSection> hold(FCSSlot);
    params = slot < kStaticSlots ? FSlotsStatic[slot] : FSlotsDynamic[slot - kStaticSlots];
    // Numbering starts again at 1 only once every pending notification has been delivered.
    if (--FSlotsUsed <= 0) FSlotsIndex = 0;
  }
  if (const auto handlers = CloneHandlers(FEventsAsync, id)) {
    for (int i = 0; i < handlers->Count(); ++i) {
      bool goOn = true;
      handlers->GetMethod(i)(params.Param1, params.Param2, goOn);
    }
  }
}

int32_t TNotifier::SlotsIndex() const {
  std::lock_guard<TQZCriticalSection> hold(FCSSlot);
  return FSlotsIndex;
}

int32_t TNotifier::SlotsUsed() const {
  std::lock_guard<TQZCriticalSection> hold(FCSSlot);
  return FSlotsUsed;
}

}  // namespace qz::addin
