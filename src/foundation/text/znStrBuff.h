// An append-only UTF-16 buffer: texts built from many small pieces (name lists, journal titles,
// formatted fields) are appended here and taken once at the end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/QZXBase.h"

namespace qz {

class TWideStringBuffer {
 public:
  TWideStringBuffer() = default;
  virtual ~TWideStringBuffer() = default;
  TWideStringBuffer(const TWideStringBuffer&) = delete;
  TWideStringBuffer& operator=(const TWideStringBuffer&) = delete;

  // Appends Count code units from S. A negative Count, or a missing S with a positive Count,
  // raises EArgumentError; so does growth beyond the 32-bit range.
  void Add(const WideChar* S, int32_t Count);
  // Appends the whole of S (nothing for an empty text).
  void Add(WideStringView S);
  // Frees the storage: the buffer is empty and holds nothing allocated.
  virtual void Clear();

  WideString AsString() const;
  int32_t Length() const noexcept { return FPosition; }
  // Code units allocated (0 while nothing is allocated).
  int32_t Capacity() const noexcept { return FEnd; }
  // The least number of code units by which the storage grows.
  int32_t SizeDelta() const noexcept { return FSizeDelta; }
  void SetSizeDelta(int32_t Value) noexcept { FSizeDelta = Value; }

 private:
  struct FreeDeleter {
    void operator()(WideChar* p) const noexcept { std::free(p); }
  };

  void Grow(int32_t Count);

  // realloc lets a large buffer grow in place (glibc remaps big blocks), so the fixed growth
  // step does not turn into copying the whole text at every step.
  std::unique_ptr<WideChar, FreeDeleter> FStart;
  int32_t FPosition = 0;  // next free code unit
  int32_t FEnd = 0;       // allocated code units
  int32_t FSizeDelta = 2048;
};

}  // namespace qz
