// Process-wide objects. Each is made on first use, joins the list of the process's objects when
// it is made, and goes again with ResetProcessObjects() (tests start afresh with it) or at
// process exit, the newest first, so that an object made while another was being made outlives
// it. A unit holds one as a constinit global beside its accessor:
//
//   namespace {
//   constinit TProcessObject<TNameParser> gNameParser;          // made with new TNameParser()
//   constinit TProcessObject<TJournalManagerCombined> gJournals([] {
//     auto made = std::make_unique<TJournalManagerCombined>();
//     made->Load();                                            // a raise keeps nothing
//     return made;
//   });
//   }  // namespace
//   TNameParser& GetNameParser() { return gNameParser.Get(); }
//
// Two threads that ask at once get the same object, made once. An object asked for again on the
// thread that is making it (its making reaches its own accessor) is an internal error, except
// from the step that runs after making (AfterMake below), which sees the kept object.
//
// Tests lend an object of their own with TScopedProcessObject: while the scope lives the process
// object answers it, and ResetProcessObjects() leaves it alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qz {

// Frees every process-wide object made so far, the newest first; the next use of each makes it
// again. For tests and process exit: no other thread may use the objects meanwhile.
void ResetProcessObjects() noexcept;

// The part of a process object that does not depend on its type.
class TProcessObjectBase {
 public:
  TProcessObjectBase(const TProcessObjectBase&) = delete;
  TProcessObjectBase& operator=(const TProcessObjectBase&) = delete;

  // Frees the object made or set (not one lent by a scope); the next use makes it again.
  void Reset() noexcept;

 protected:
  struct TOps {
    void* (*Make)(TProcessObjectBase& self);
    void (*AfterMake)(TProcessObjectBase& self, void* object);
    void (*Delete)(void* object) noexcept;
  };

  constexpr explicit TProcessObjectBase(const TOps* ops) noexcept : FOps(ops) {}
  // Never destroyed before the process ends: an object freed at exit may still ask for another.
  ~TProcessObjectBase() = default;

  void* Current() const noexcept {
    if (void* lent = FLent.load(std::memory_order_acquire)) return lent;
    return FObject.load(std::memory_order_acquire);
  }
  void* GetObject() {
    void* object = Current();
    return object != nullptr ? object : MakeObject();
  }
  // Keeps object in place of the one made or set before, which is freed.
  void SetObject(void* object) noexcept;
  // Answers object in place of the kept one until lent again; answers what was lent before.
  void* LendObject(void* object) noexcept;

 private:
  friend void ResetProcessObjects() noexcept;
  void* MakeObject();
  void Listed() noexcept;
  void Unlisted() noexcept;

  const TOps* FOps;
  std::atomic<void*> FObject{nullptr};
  std::atomic<void*> FLent{nullptr};
  // While an object is made: the making thread, and the object once its AfterMake runs.
  std::atomic<uintptr_t> FMakingThread{0};
  void* FMaking = nullptr;
  std::mutex FLock;
  // The list of objects made, newest first.
  TProcessObjectBase* FNext = nullptr;
  bool FListed = false;
};

template <class T>
class TProcessObject final : public TProcessObjectBase {
 public:
  using TMake = std::unique_ptr<T> (*)();
  using TAfterMake = void (*)(T& object);

  // Made with new T().
  constexpr TProcessObject() noexcept : TProcessObject(&MakeDefault) {}
  // Made by make; a raise there keeps nothing, so the next use tries again. afterMake, when
  // given, runs on the object once it is kept: what it raises leaves the object kept as it is.
  constexpr explicit TProcessObject(TMake make, TAfterMake afterMake = nullptr) noexcept
      : TProcessObjectBase(&kOps), FMake(make), FAfterMake(afterMake) {}

  // The object, made now when there is none.
  T& Get() { return *static_cast<T*>(GetObject()); }
  T& operator*() { return Get(); }
  T* operator->() { return &Get(); }
  // The object if there is one, without making it.
  T* Find() const noexcept { return static_cast<T*>(Current()); }
  // Keeps object from now on (module start, settings); ResetProcessObjects() frees it.
  void Set(std::unique_ptr<T> object) noexcept { SetObject(object.release()); }

 private:
  template <class>
  friend class TScopedProcessObject;
  template <class>
  friend class TBorrowedProcessObject;

  static std::unique_ptr<T> MakeDefault() { return std::make_unique<T>(); }
  static void* Make(TProcessObjectBase& self) {
    return static_cast<TProcessObject&>(self).FMake().release();
  }
  static void AfterMake(TProcessObjectBase& self, void* object) {
    if (TAfterMake step = static_cast<TProcessObject&>(self).FAfterMake) {
      step(*static_cast<T*>(object));
    }
  }
  static void Delete(void* object) noexcept { delete static_cast<T*>(object); }
  static constexpr TOps kOps{&Make, &AfterMake, &Delete};

  TMake FMake;
  TAfterMake FAfterMake;
};

// For tests: lends an object to a process object for the scope's life, then answers what was
// lent before (scopes nest). The scope owns the object it lends.
template <class T>
class TScopedProcessObject {
 public:
  template <class U>
  TScopedProcessObject(TProcessObject<T>& target, std::unique_ptr<U> object)
      : FTarget(target), FObject(std::move(object)), FPrevious(FTarget.LendObject(FObject.get())) {}
  ~TScopedProcessObject() { FTarget.LendObject(FPrevious); }
  TScopedProcessObject(const TScopedProcessObject&) = delete;
  TScopedProcessObject& operator=(const TScopedProcessObject&) = delete;

  T& Object() const noexcept { return *FObject; }

 private:
  TProcessObject<T>& FTarget;
  std::unique_ptr<T> FObject;
  void* FPrevious;
};

// Lends an object that someone else owns to a process object for the scope's life, then
// answers what was lent before: a module loaded into a host takes the host's own object (its
// platform services) instead of making a second one. The object must outlive the scope.
template <class T>
class TBorrowedProcessObject {
 public:
  TBorrowedProcessObject(TProcessObject<T>& target, T& object)
      : FTarget(target), FPrevious(FTarget.LendObject(&object)) {}
  ~TBorrowedProcessObject() { FTarget.LendObject(FPrevious); }
  TBorrowedProcessObject(const TBorrowedProcessObject&) = delete;
  TBorrowedProcessObject& operator=(const TBorrowedProcessObject&) = delete;

 private:
  TProcessObject<T>& FTarget;
  void* FPrevious;
};

}  // namespace qz
