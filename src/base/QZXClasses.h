// The stream base that file, memory and string streams share, and the event type of change
// notifications.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/QZXBase.h"

namespace qz {

QZ_DECLARE_EXCEPTION(EStreamError, Exception);
QZ_DECLARE_EXCEPTION(EReadError, EStreamError);
QZ_DECLARE_EXCEPTION(EWriteError, EStreamError);
// A position outside a list or collection ("List index out of bounds (%d)").
QZ_DECLARE_EXCEPTION(EListError, Exception);

// The index error of every list: "List index out of bounds (%d)", translated, raised as E, which
// is EListError or the class of a list family of its own (EStringListError for string lists).
WideString ListIndexErrorMessage(int64_t index);
template <class E = EListError>
[[noreturn]] void RaiseListIndexError(int64_t index) {
  throw E(ListIndexErrorMessage(index));
}
// Raises the index error unless 0 <= index < count.
template <class E = EListError>
void CheckListIndex(int64_t index, int64_t count) {
  if (index < 0 || index >= count) RaiseListIndexError<E>(index);
}

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

using TBytes = std::vector<uint8_t>;

// Root of the classes whose objects ride along with list entries (the object of a string-list
// line, the data of a map entry): a list that owns its objects frees them through this base.
class TObject {
 public:
  virtual ~TObject() = default;
};
// A parameterless change notification (Delphi's TNotifyEvent without the sender).
using TNotifyEvent = std::function<void()>;

// Byte stream: Read and Write move the position and answer how many bytes moved.
class TStream {
 public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Answers the new position; a position before the start raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize();
  virtual void SetSize(int64_t size);

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Read or write exactly count bytes, else EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (0: the whole source from its start); answers the count.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : FData(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t size) override;

  void Clear();
  const TBytes& Bytes() const { return FData; }
  TBytes& Bytes() { return FData; }

 private:
  TBytes FData;
  int64_t FPosition = 0;
};

}  // namespace qz
