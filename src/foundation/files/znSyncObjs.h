// Many readers or one writer; the add-in's notification hub guards its handler lists with it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace qz {

// A waiting writer keeps new readers out, so arriving readers cannot starve it. The writer's
// thread may take the writer lock again and may also take the reader lock; each hold needs its
// own Unlock, and the writer's hold ends only with its last Unlock. A thread that already reads
// may read again even while a writer waits (it would otherwise wait for itself). A reader that
// asks for the writer lock would wait for itself forever: WriterLock raises EAssertionFailed
// instead, and TryWriterLock answers false.
class TReaderWriterLock {
 public:
  TReaderWriterLock() = default;
  TReaderWriterLock(const TReaderWriterLock&) = delete;
  TReaderWriterLock& operator=(const TReaderWriterLock&) = delete;

  void ReaderLock();
  bool TryReaderLock();
  void WriterLock();
  bool TryWriterLock();
  // Leaves the calling thread's latest kind of hold: a reader hold taken inside the writer lock
  // first, then the writer lock, else one reader hold. A thread that holds nothing changes
  // nothing.
  void Unlock();

 private:
  bool CanRead(std::thread::id self) const;
  bool CanWrite(std::thread::id self) const;

  std::mutex FLock;
  std::condition_variable FChanged;
  int FReaders = 0;  // reader holds of all threads, the writer's nested ones excluded
  std::unordered_map<std::thread::id, int> FReaderHolds;  // per reading thread
  std::thread::id FWriter;                                // default id: no writer
  int FWriterDepth = 0;
  int FWriterReads = 0;  // reader holds the writer took while writing
  int FWritersWaiting = 0;
};

}  // namespace qz
