#include "base/QZProcessObject.h"

#include "base/QZScopeGuard.h"
#include "base/QZXBase.h"

namespace qz {

static_assert(std::is_trivially_destructible_v<TProcessObject<int>>,
              "process objects stay usable until the process ends");

namespace {

// The objects made so far, newest first. Both are constant-initialised and never destroyed.
constinit std::mutex gListLock;
constinit TProcessObjectBase* gNewest = nullptr;

// A token of the calling thread: the address of a variable each thread has its own of.
uintptr_t ThisThread() noexcept {
  thread_local char token;
  return reinterpret_cast<uintptr_t>(&token);
}

// Frees what is left when the process ends, newest first, as the objects' owners did before.
struct TExitReset {
  ~TExitReset() { ResetProcessObjects(); }
} gExitReset;

}  // namespace

void ResetProcessObjects() noexcept {
  for (;;) {
    TProcessObjectBase* newest;
    {
      std::lock_guard<std::mutex> guard(gListLock);
      newest = gNewest;
    }
    if (newest == nullptr) return;
    // Freeing one object may make another (its destructor asks for it): that one is newer and
    // goes in a later round.
    newest->Reset();
  }
}

void TProcessObjectBase::Listed() noexcept {
  std::lock_guard<std::mutex> guard(gListLock);
  if (FListed) return;
  FNext = gNewest;
  gNewest = this;
  FListed = true;
}

void TProcessObjectBase::Unlisted() noexcept {
  std::lock_guard<std::mutex> guard(gListLock);
  if (!FListed) return;
  for (TProcessObjectBase** link = &gNewest; *link != nullptr; link = &(*link)->FNext) {
    if (*link == this) {
      *link = FNext;
      break;
    }
  }
  FNext = nullptr;
  FListed = false;
}

void* TProcessObjectBase::MakeObject() {
  if (FMakingThread.load(std::memory_order_acquire) == ThisThread()) {
    if (FMaking != nullptr) return FMaking;
    // Not through Translate: the translation catalogue is a process object itself.
    throw EAssertionFailed(u"Internal error: a process object was asked for while it was made");
  }
  std::lock_guard<std::mutex> guard(FLock);
  if (void* object = Current()) return object;  // made by another thread meanwhile
  FMakingThread.store(ThisThread(), std::memory_order_release);
  auto making = OnScopeExit([this] {
    FMaking = nullptr;
    FMakingThread.store(0, std::memory_order_release);
  });
  void* object = FOps->Make(*this);
  FMaking = object;
  // Kept before AfterMake runs and also when it raises; other threads see it only then.
  auto keep = OnScopeExit([this, object] {
    FObject.store(object, std::memory_order_release);
    Listed();
  });
  FOps->AfterMake(*this, object);
  return object;
}

void TProcessObjectBase::SetObject(void* object) noexcept {
  void* previous;
  {
    std::lock_guard<std::mutex> guard(FLock);
    previous = FObject.exchange(object, std::memory_order_acq_rel);
  }
  // A new object is the newest one.
  Unlisted();
  if (object != nullptr) Listed();
  if (previous != nullptr) FOps->Delete(previous);
}

void TProcessObjectBase::Reset() noexcept {
  void* previous;
  {
    std::lock_guard<std::mutex> guard(FLock);
    previous = FObject.exchange(nullptr, std::memory_order_acq_rel);
  }
  Unlisted();
  if (previous != nullptr) FOps->Delete(previous);
}

void* TProcessObjectBase::LendObject(void* object) noexcept {
  return FLent.exchange(object, std::memory_order_acq_rel);
}

}  // namespace qz
