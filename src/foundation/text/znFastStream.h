// A stream over one growable byte buffer. Large texts (whole RTF documents, XML text, note
// contents) are written through it by many small writes and taken once at the end.
//
// Positions, sizes and offsets are 32-bit, as the stored callers expect. The position always
// lies within the content (0..Size): a seek or move outside it raises EStreamError instead of
// reaching memory the stream does not hold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"

namespace qz {

class TFastStringStream : public TStream {
 public:
  // Empty, nothing allocated.
  TFastStringStream() = default;
  // The bytes of AString; capacity is its size + SizeDelta, the spare room zero, position 0.
  explicit TFastStringStream(std::string_view AString);
  // The UTF-16 code units of AString in little-endian order (no byte-order mark).
  explicit TFastStringStream(WideStringView AString);
  ~TFastStringStream() override = default;
  TFastStringStream(const TFastStringStream&) = delete;
  TFastStringStream& operator=(const TFastStringStream&) = delete;

  // Up to Count bytes from the position; 0 at the end or for a Count below 1.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Count bytes at the position, overwriting or extending the content; 0 for a Count below 1.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // soBeginning: Offset; soCurrent: position + Offset; soEnd: Size - Offset (the offset counts
  // back from the end as a non-negative number). A result outside 0..Size raises EStreamError.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  // Capacity becomes NewSize + SizeDelta; new content bytes are zero; a position beyond the new
  // size moves back to it. A negative size raises EStreamError.
  void SetSize(int64_t NewSize) override;

  // Up to Count bytes from the position, as a byte string.
  RawByteString ReadAnsiString(int32_t Count);
  // Up to Count whole UTF-16 code units from the position; an odd last byte stays unread.
  WideString ReadWideString(int32_t Count);
  // The bytes, or the code units in little-endian order, at the position; no length, no end mark.
  void WriteAnsiString(std::string_view AString);
  void WriteWideString(WideStringView AString);

  // Replaces the content with the whole of AStream (read from its beginning); position 0.
  // A failed read leaves this stream as it was.
  void LoadFromStream(TStream& AStream);
  // Writes the whole content, wherever the position stands.
  void SaveToStream(TStream& AStream);

  // Moves the ABytes bytes at AFrom to ATo, shifting the bytes from ATo up by ABytes; the size
  // stays, so the last ABytes bytes of the content drop off. With AFrom + ABytes = Size this
  // moves the tail of the content to ATo. The position moves to the end of the content.
  // Nothing for ABytes below 1; a range outside the content raises EStreamError.
  void MoveData(int32_t AFrom, int32_t ATo, int32_t ABytes);

  int32_t Capacity() const noexcept { return FCapacity; }
  // Reallocates to Capacity bytes, keeping the content; content beyond the new capacity is cut
  // off (size and position with it). A negative capacity raises EStreamError.
  void SetCapacity(int32_t Value);
  // The content as bytes, and as UTF-16 (Size div 2 code units, little-endian).
  RawByteString DataAnsiString() const;
  WideString DataWideString() const;
  // The buffer's start; nullptr while nothing is allocated.
  const uint8_t* Memory() const noexcept { return FStart.get(); }
  uint8_t* Memory() noexcept { return FStart.get(); }
  int32_t Position() const noexcept { return FPosition; }
  int32_t Size() const noexcept { return FSize; }
  // Spare room added whenever the buffer grows; a negative value raises EStreamError.
  int32_t SizeDelta() const noexcept { return FSizeDelta; }
  void SetSizeDelta(int32_t Value);

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
  };

  void Reallocate(int32_t NewCapacity);
  // Makes room for Count bytes at the position: the size grows to cover them, and the capacity
  // to cover them plus SizeDelta when they reach beyond it.
  void MakeRoom(int64_t Count);
  void WriteBytes(const void* Buffer, int32_t Count);

  std::unique_ptr<uint8_t, FreeDeleter> FStart;
  int32_t FPosition = 0;
  int32_t FCapacity = 0;
  int32_t FSize = 0;
  int32_t FSizeDelta = 2048;
};

}  // namespace qz
