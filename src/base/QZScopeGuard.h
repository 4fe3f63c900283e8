// The try/finally of this code: a step that runs when a scope is left, however it is left.
//
//   list.BeginUpdate();
//   auto endUpdate = OnScopeExit([&] { list.EndUpdate(); });
//
// Release() drops the step, for work that is undone only when the scope fails:
//
//   AppendItem(item);
//   auto drop = OnScopeExit([&] { Delete(Count() - 1); });
//   item->LoadFromNode(node);
//   drop.Release();
//
// A step that raises while the scope is left normally raises on to the caller. While the scope is
// left by an exception, what the step raises is dropped, so that the first failure travels on.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace qz {

template <class F>
class [[nodiscard]] TScopeGuard {
 public:
  explicit TScopeGuard(F step) noexcept(std::is_nothrow_move_constructible_v<F>)
      : FStep(std::move(step)), FUncaught(std::uncaught_exceptions()) {}
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;
  ~TScopeGuard() noexcept(false) {
    if (!FArmed) return;
    if (std::uncaught_exceptions() <= FUncaught) {
      FStep();
      return;
    }
    try {
      FStep();
    } catch (...) {
    }
  }

  // The scope is left without the step.
  void Release() noexcept { FArmed = false; }

 private:
  F FStep;
  int FUncaught;
  bool FArmed = true;
};

// The guard of step for the enclosing scope.
template <class F>
TScopeGuard<std::decay_t<F>> OnScopeExit(F&& step) {
  return TScopeGuard<std::decay_t<F>>(std::forward<F>(step));
}

}  // namespace qz
