// A fixed clock for tests: while one lives, "now" is the local date-time it was set to, and the
// local time zone is UTC, so that written dates and file times never depend on the machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/QZXBase.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz::test {

class TFixedClock {
 public:
  TFixedClock(int year, int month, int day, int hour, int minute, int second) {
    SetUtcOffsetFunc([](int64_t) -> int32_t { return 0; });
    SetWallClockFunc([](int64_t& seconds, int32_t& nanoseconds) {
      seconds = Seconds();
      nanoseconds = 0;
    });
    Set(year, month, day, hour, minute, second);
  }
  ~TFixedClock() {
    SetWallClockFunc(nullptr);
    SetUtcOffsetFunc(nullptr);
  }
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;

  void Set(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    Seconds() = static_cast<int64_t>(::timegm(&t));
  }

 private:
  static int64_t& Seconds() {
    static int64_t seconds = 0;
    return seconds;
  }
};

// A UTF-16 copy of an ASCII or UTF-8 path built by a test.
inline WideString Wide(const std::string& text) { return WideString(text.begin(), text.end()); }

}  // namespace qz::test
