// Text-file loggers: an entry is a time stamp, the message and a separator line; a critical
// section keeps the entries of one process from interleaving. The exception log is the one
// real-time logger of a module.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/QZXBase.h"
#include "foundation/files/QZXSyncObjs.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Time stamps (the clock is the date-time core's Now, which tests replace)
// ---------------------------------------------------------------------------------------------

// The default date-time text of the user (the platform's DateTimeToStr): the short date
// format, a blank and the long time format; the time is left out at midnight exactly. Format
// letters, case ignored: y, yy, yyyy; m, mm (month, or minutes right after an hour); d, dd; h,
// hh; n, nn (minutes); s, ss; z, zzz; text in single or double quotes is copied. Until set:
// "yyyy/m/d" and "h:nn:ss".
void SetDefaultDateTimeFormat(WideStringView shortDateFormat, WideStringView longTimeFormat);
WideString DefaultDateTimeText(TDateTime value);
// The same text as UTF-8, written into Buffer without allocating (safe inside a signal
// handler); answers the number of bytes, at most Capacity.
size_t DefaultDateTimeTextUTF8(TDateTime value, char* buffer, size_t capacity) noexcept;

// ---------------------------------------------------------------------------------------------
// Loggers
// ---------------------------------------------------------------------------------------------

class TQZCustomLogger {
 public:
  explicit TQZCustomLogger(WideString fileName);
  virtual ~TQZCustomLogger() = default;
  TQZCustomLogger(const TQZCustomLogger&) = delete;
  TQZCustomLogger& operator=(const TQZCustomLogger&) = delete;

  // Writes the entry "[Name] time stamp" CR LF Msg CR LF Sep CR LF; without Name the first line
  // is the time stamp alone, without Sep the last line is 42 "=". May be called from any thread.
  void Log(WideStringView msg, WideStringView name = {}, WideStringView sep = {});

  // Size limit in bytes, 0 for none.
  int64_t MaxSize() const { return FMaxSize.load(); }
  void SetMaxSize(int64_t value) { FMaxSize.store(value); }
  const WideString& FileName() const { return FFileName; }

 protected:
  // Writes one formatted entry; called inside the critical section.
  virtual void WriteText(const WideString& text) = 0;

  WideString FFileName;

 private:
  TQZCriticalSection FCS;
  std::atomic<int64_t> FMaxSize{0};
};

// Appends each entry to its file at once, as UTF-8 without byte-order mark. The file is opened
// for every entry (so others may read it between entries), created private to the user (0600)
// and never through a symbolic link. A file in use by another process loses the entry, and a
// file longer than MaxSize is emptied before the entry is written.
class TQZRealtimeLogger : public TQZCustomLogger {
 public:
  using TQZCustomLogger::TQZCustomLogger;

 protected:
  void WriteText(const WideString& text) override;
};

}  // namespace qz
