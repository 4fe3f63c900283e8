#include "foundation/text/znFastStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace qz {

namespace {

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

[[noreturn]] void TooLarge() { throw EStreamError(u"String stream would exceed its largest size"); }

void StoreUnits(uint8_t* dst, WideStringView s) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, s.data(), s.size() * 2);
  } else {
    for (WideChar c : s) {
      *dst++ = static_cast<uint8_t>(c & 0xFF);
      *dst++ = static_cast<uint8_t>(c >> 8);
    }
  }
}

WideString LoadUnits(const uint8_t* src, size_t units) {
  WideString s(units, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(s.data(), src, units * 2);
  } else {
    for (size_t i = 0; i < units; ++i)
      s[i] = static_cast<WideChar>(src[2 * i] | (src[2 * i + 1] << 8));
  }
  return s;
}

}  // namespace

TFastStringStream::TFastStringStream(std::string_view AString) {
  if (static_cast<int64_t>(AString.size()) > kMaxSize - FSizeDelta) TooLarge();
  const auto n = static_cast<int32_t>(AString.size());
  Reallocate(n + FSizeDelta);
  std::memset(FStart.get(), 0, static_cast<size_t>(FCapacity));
  if (n > 0) std::memcpy(FStart.get(), AString.data(), static_cast<size_t>(n));
  FSize = n;
}

TFastStringStream::TFastStringStream(WideStringView AString) {
  if (static_cast<int64_t>(AString.size()) * 2 > kMaxSize - FSizeDelta) TooLarge();
  const auto n = static_cast<int32_t>(AString.size() * 2);
  Reallocate(n + FSizeDelta);
  std::memset(FStart.get(), 0, static_cast<size_t>(FCapacity));
  StoreUnits(FStart.get(), AString);
  FSize = n;
}

void TFastStringStream::Reallocate(int32_t NewCapacity) {
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    FStart.reset();
  } else {
    void* p = std::realloc(FStart.get(), static_cast<size_t>(NewCapacity));
    if (p == nullptr) throw std::bad_alloc();
    (void)FStart.release();
    FStart.reset(static_cast<uint8_t*>(p));
  }
  FCapacity = NewCapacity;
}

void TFastStringStream::MakeRoom(int64_t Count) {
  const int64_t target = int64_t{FPosition} + Count;
  if (target > kMaxSize) TooLarge();
  if (target > FCapacity) Reallocate(static_cast<int32_t>(std::min(target + FSizeDelta, kMaxSize)));
  if (target > FSize) FSize = static_cast<int32_t>(target);
}

void TFastStringStream::WriteBytes(const void* Buffer, int32_t Count) {
  // A caller may write bytes of this very buffer; growing may move it, so keep the source as
  // an offset across the reallocation.
  const auto* src = static_cast<const uint8_t*>(Buffer);
  const uint8_t* start = FStart.get();
  const bool inside = start != nullptr && std::less_equal<const uint8_t*>()(start, src) &&
                      std::less<const uint8_t*>()(src, start + FCapacity);
  const size_t offset = inside ? static_cast<size_t>(src - start) : 0;
  MakeRoom(Count);
  if (inside) src = FStart.get() + offset;
  std::memmove(FStart.get() + FPosition, src, static_cast<size_t>(Count));
  FPosition += Count;
}

int64_t TFastStringStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memmove(Buffer, FStart.get() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TFastStringStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (Count > kMaxSize) TooLarge();
  WriteBytes(Buffer, static_cast<int32_t>(Count));
  return Count;
}

int64_t TFastStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t target = 0;
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      target = Offset;
      break;
    case TSeekOrigin::soCurrent:
      target = int64_t{FPosition} + Offset;
      break;
    case TSeekOrigin::soEnd:
      target = int64_t{FSize} - Offset;
      break;
  }
  if (target < 0 || target > FSize)
    throw EStreamError(Format(u"Stream position %d is outside the content (0..%d)",
                              {static_cast<long long>(target), FSize}));
  FPosition = static_cast<int32_t>(target);
  return FPosition;
}

void TFastStringStream::SetSize(int64_t NewSize) {
  if (NewSize < 0)
    throw EStreamError(Format(u"Negative stream size %d", {static_cast<long long>(NewSize)}));
  if (NewSize > kMaxSize - FSizeDelta) TooLarge();
  const auto n = static_cast<int32_t>(NewSize);
  const int32_t oldSize = std::min(FSize, n);
  Reallocate(n + FSizeDelta);
  if (n > oldSize) std::memset(FStart.get() + oldSize, 0, static_cast<size_t>(n - oldSize));
  FSize = n;
  FPosition = std::min(FPosition, n);
}

void TFastStringStream::SetCapacity(int32_t Value) {
  if (Value < 0) throw EStreamError(Format(u"Negative stream capacity %d", {Value}));
  Reallocate(Value);
  FSize = std::min(FSize, Value);
  FPosition = std::min(FPosition, Value);
}

void TFastStringStream::SetSizeDelta(int32_t Value) {
  if (Value < 0) throw EStreamError(Format(u"Negative growth step %d", {Value}));
  FSizeDelta = Value;
}

RawByteString TFastStringStream::ReadAnsiString(int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return {};
  const int32_t n = std::min(Count, FSize - FPosition);
  RawByteString s(reinterpret_cast<const char*>(FStart.get() + FPosition), static_cast<size_t>(n));
  FPosition += n;
  return s;
}

WideString TFastStringStream::ReadWideString(int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return {};
  const int64_t left = FSize - FPosition;
  const int64_t units = left < 2 * int64_t{Count} ? left / 2 : Count;
  WideString s = LoadUnits(FStart.get() + FPosition, static_cast<size_t>(units));
  FPosition += static_cast<int32_t>(units * 2);
  return s;
}

void TFastStringStream::WriteAnsiString(std::string_view AString) {
  if (AString.empty()) return;
  if (static_cast<int64_t>(AString.size()) > kMaxSize) TooLarge();
  WriteBytes(AString.data(), static_cast<int32_t>(AString.size()));
}

void TFastStringStream::WriteWideString(WideStringView AString) {
  if (AString.empty()) return;
  const int64_t n = static_cast<int64_t>(AString.size()) * 2;
  if (n > kMaxSize) TooLarge();
  if constexpr (std::endian::native == std::endian::little) {
    WriteBytes(AString.data(), static_cast<int32_t>(n));
  } else {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    StoreUnits(bytes.data(), AString);
    WriteBytes(bytes.data(), static_cast<int32_t>(n));
  }
}

void TFastStringStream::LoadFromStream(TStream& AStream) {
  AStream.Seek(0, TSeekOrigin::soBeginning);
  if (&AStream == this) return;  // already holds its own content, now at position 0
  const int64_t n = AStream.GetSize();
  if (n < 0 || n > kMaxSize - FSizeDelta) TooLarge();
  const auto size = static_cast<int32_t>(n);
  const int32_t capacity = size + FSizeDelta;
  // Read into a fresh buffer so that a short source leaves this stream untouched.
  std::unique_ptr<uint8_t, FreeDeleter> buffer;
  if (capacity > 0) {
    buffer.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity))));
    if (!buffer) throw std::bad_alloc();
  }
  if (size > 0) AStream.ReadBuffer(buffer.get(), size);
  FStart = std::move(buffer);
  FCapacity = capacity;
  FSize = size;
  FPosition = 0;
}

void TFastStringStream::SaveToStream(TStream& AStream) {
  if (FSize == 0) return;
  if (&AStream == this) {
    // Writing the content into itself would read from a buffer that the write reallocates.
    RawByteString copy = DataAnsiString();
    AStream.WriteBuffer(copy.data(), static_cast<int64_t>(copy.size()));
    return;
  }
  AStream.WriteBuffer(FStart.get(), FSize);
}

void TFastStringStream::MoveData(int32_t AFrom, int32_t ATo, int32_t ABytes) {
  if (ABytes <= 0) return;
  if (AFrom < 0 || ATo < 0 || int64_t{AFrom} + ABytes > FSize || int64_t{ATo} + ABytes > FSize)
    throw EStreamError(Format(u"Move of %d bytes from %d to %d is outside the content (0..%d)",
                              {ABytes, AFrom, ATo, FSize}));
  uint8_t* base = FStart.get();
  std::vector<uint8_t> block(base + AFrom, base + AFrom + ABytes);
  std::memmove(base + ATo + ABytes, base + ATo, static_cast<size_t>(FSize - ATo - ABytes));
  std::memcpy(base + ATo, block.data(), block.size());
  FPosition = FSize;
}

RawByteString TFastStringStream::DataAnsiString() const {
  if (!FStart) return {};
  return RawByteString(reinterpret_cast<const char*>(FStart.get()), static_cast<size_t>(FSize));
}

WideString TFastStringStream::DataWideString() const {
  if (!FStart) return {};
  return LoadUnits(FStart.get(), static_cast<size_t>(FSize / 2));
}

}  // namespace qz
