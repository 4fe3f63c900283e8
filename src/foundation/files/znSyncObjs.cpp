#include "foundation/files/znSyncObjs.h"

#include "base/QZXBase.h"

namespace qz {

bool TReaderWriterLock::CanRead(std::thread::id self) const {
  if (FWriter == self) return true;
  if (FWriter != std::thread::id()) return false;
  // A thread that already reads goes on reading past a waiting writer.
  if (FWritersWaiting > 0) return FReaderHolds.count(self) != 0;
  return true;
}

bool TReaderWriterLock::CanWrite(std::thread::id self) const {
  if (FWriter == self) return true;
  return FWriter == std::thread::id() && FReaders == 0;
}

void TReaderWriterLock::ReaderLock() {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(FLock);
  FChanged.wait(guard, [&] { return CanRead(self); });
  if (FWriter == self) {
    ++FWriterReads;
  } else {
    ++FReaders;
    ++FReaderHolds[self];
  }
}

bool TReaderWriterLock::TryReaderLock() {
  const auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(FLock);
  if (!CanRead(self)) return false;
  if (FWriter == self) {
    ++FWriterReads;
  } else {
    ++FReaders;
    ++FReaderHolds[self];
  }
  return true;
}

void TReaderWriterLock::WriterLock() {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(FLock);
  if (FWriter != self && FReaderHolds.count(self) != 0) {
    guard.unlock();
    RaiseInternalError(u"A reader cannot take the writer lock");
  }
  if (!CanWrite(self)) {
    ++FWritersWaiting;
    FChanged.wait(guard, [&] { return CanWrite(self); });
    --FWritersWaiting;
  }
  FWriter = self;
  ++FWriterDepth;
}

bool TReaderWriterLock::TryWriterLock() {
  const auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(FLock);
  if (FWriter != self && FReaderHolds.count(self) != 0) return false;
  if (!CanWrite(self)) return false;
  FWriter = self;
  ++FWriterDepth;
  return true;
}

void TReaderWriterLock::Unlock() {
  const auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(FLock);
  if (FWriter == self) {
    if (FWriterReads > 0) {
      --FWriterReads;
      return;
    }
    if (--FWriterDepth == 0) {
      FWriter = std::thread::id();
      FChanged.notify_all();
    }
    return;
  }
  auto it = FReaderHolds.find(self);
  if (it == FReaderHolds.end()) return;
  if (--it->second == 0) FReaderHolds.erase(it);
  if (--FReaders == 0) FChanged.notify_all();
}

}  // namespace qz
