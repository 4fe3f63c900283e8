// The clipboard: data in named formats, held by one opener at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/QZXBase.h"

namespace platform {

// Standard formats; registered formats get numbers from 0xC000 up.
inline constexpr uint32_t CF_TEXT = 1;          // code-page text, NUL-terminated
inline constexpr uint32_t CF_UNICODETEXT = 13;  // UTF-16LE text, NUL-terminated

using TClipboardData = std::vector<uint8_t>;

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // The number of a format by name (names compare without regard to case); 0 on failure.
  virtual uint32_t RegisterFormat(qz::WideStringView name) = 0;
  // Opens the clipboard for this thread; false while someone else has it open.
  virtual bool Open() = 0;
  // Removes every format; needs the clipboard open.
  virtual bool Empty() = 0;
  // Puts data in a format; needs the clipboard open.
  virtual bool SetData(uint32_t format, TClipboardData data) = 0;
  virtual bool Close() = 0;
  // The data in a format, when the clipboard holds it.
  virtual std::optional<TClipboardData> GetData(uint32_t format) = 0;
  // The same data shared rather than copied (nullptr when the clipboard holds none): it stays as
  // it is, whatever is put on the clipboard afterwards. A paste of a long text reads it in place.
  virtual std::shared_ptr<const TClipboardData> ShareData(uint32_t format) {
    auto data = GetData(format);
    return data ? std::make_shared<const TClipboardData>(std::move(*data)) : nullptr;
  }
  // The formats the clipboard holds, in ascending order (registered ones from 0xC000).
  virtual std::vector<uint32_t> EnumFormats() = 0;
};

// The clipboard of this process, shared by everything in it (the in-memory word processor pastes
// from it). On Linux it is the implementation; tests use it with a script of failures.
class TProcessClipboard : public IClipboard {
 public:
  uint32_t RegisterFormat(qz::WideStringView name) override;
  bool Open() override;
  bool Empty() override;
  bool SetData(uint32_t format, TClipboardData data) override;
  bool Close() override;
  std::optional<TClipboardData> GetData(uint32_t format) override;
  std::shared_ptr<const TClipboardData> ShareData(uint32_t format) override;
  std::vector<uint32_t> EnumFormats() override;

 protected:
  bool OpenedByCaller() const;

  std::mutex FLock;
  std::map<std::u16string, uint32_t> FFormats;  // by upper-case name
  // Data once set never changes: a reader may hold it while new data replaces it.
  std::map<uint32_t, std::shared_ptr<const TClipboardData>> FData;
  std::thread::id FOpener;
  bool FOpen = false;
};

// For tests: the process clipboard with a script of failures and a record of the calls.
class TMemoryClipboard : public TProcessClipboard {
 public:
  bool Open() override;
  bool SetData(uint32_t format, TClipboardData data) override;
  bool Empty() override;
  bool Close() override;

  // Number of Open calls that find the clipboard held by another program (-1: always).
  int LockedOpens = 0;
  bool FailSetData = false;
  int OpenCalls = 0;
  int CloseCalls = 0;
  std::vector<std::string> Log;
};

}  // namespace platform
