#include "foundation/text/znStrBuff.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qz {

namespace {
[[noreturn]] void RaiseBufferTooLarge() {
  throw EArgumentError(u"String buffer would exceed its largest size");
}
}  // namespace

void TWideStringBuffer::Grow(int32_t Count) {
  // The storage grows by at least SizeDelta units; an exact fit grows as well, so that free
  // room always remains after an append.
  const int64_t grown = int64_t{FEnd} + std::max<int64_t>(Count, FSizeDelta);
  if (grown > std::numeric_limits<int32_t>::max()) RaiseBufferTooLarge();
  void* p = std::realloc(FStart.get(), static_cast<size_t>(grown) * sizeof(WideChar));
  if (p == nullptr) throw std::bad_alloc();
  (void)FStart.release();
  FStart.reset(static_cast<WideChar*>(p));
  FEnd = static_cast<int32_t>(grown);
}

void TWideStringBuffer::Add(const WideChar* S, int32_t Count) {
  if (Count < 0)
    throw EArgumentError(Format(u"Negative count %d added to a string buffer", {Count}));
  if (Count == 0) return;
  if (S == nullptr) throw EArgumentError(u"No text added to a string buffer");
  if (Count >= FEnd - FPosition) Grow(Count);
  std::memcpy(FStart.get() + FPosition, S, static_cast<size_t>(Count) * sizeof(WideChar));
  FPosition += Count;
}

void TWideStringBuffer::Add(WideStringView S) {
  if (S.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) RaiseBufferTooLarge();
  Add(S.data(), static_cast<int32_t>(S.size()));
}

void TWideStringBuffer::Clear() {
  FStart.reset();
  FPosition = 0;
  FEnd = 0;
}

WideString TWideStringBuffer::AsString() const {
  if (FPosition == 0) return {};
  return WideString(FStart.get(), static_cast<size_t>(FPosition));
}

}  // namespace qz
