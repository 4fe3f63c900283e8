#include "foundation/text/kdFixedRecSort.h"

#include <algorithm>
#include <limits>
#include <new>

namespace qz {

int32_t TM3Array::Add(void* Item) {
  if (FCount == fCapacity) {
    if (fCapacity > std::numeric_limits<int32_t>::max() - GrowBy)
      throw EArgumentError(u"Pointer array would exceed its largest size");
    SetCapacity(fCapacity + GrowBy);
  }
  FM3Array.get()[FCount] = Item;
  return FCount++;
}

void TM3Array::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= fCapacity)
    throw EArgumentError(
        Format(u"Pointer array index %d out of bounds (0..%d)", {Index, fCapacity - 1}));
}

void* TM3Array::Get(int32_t Index) const {
  CheckIndex(Index);
  return FM3Array.get()[Index];
}

void TM3Array::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  FM3Array.get()[Index] = Item;
}

void* TM3Array::Last() const {
  if (FCount == 0) throw EArgumentError(u"Pointer array is empty");
  return FM3Array.get()[FCount - 1];
}

void TM3Array::Clear() noexcept {
  FM3Array.reset();
  FCount = 0;
  fCapacity = 0;
}

void TM3Array::SetCount(int32_t Value) {
  if (Value < 0 || Value > fCapacity)
    throw EArgumentError(
        Format(u"Pointer array count %d out of bounds (0..%d)", {Value, fCapacity}));
  FCount = Value;
}

void TM3Array::SetCapacity(int32_t Value) {
  if (Value < 0) throw EArgumentError(Format(u"Negative pointer array capacity %d", {Value}));
  if (Value == fCapacity) return;
  if (Value == 0) {
    FM3Array.reset();
  } else {
    void* p = std::realloc(FM3Array.get(), static_cast<size_t>(Value) * sizeof(void*));
    if (p == nullptr) throw std::bad_alloc();
    (void)FM3Array.release();
    FM3Array.reset(static_cast<void**>(p));
    if (Value > fCapacity) std::fill(FM3Array.get() + fCapacity, FM3Array.get() + Value, nullptr);
  }
  fCapacity = Value;
  FCount = std::min(FCount, Value);
}

}  // namespace qz
