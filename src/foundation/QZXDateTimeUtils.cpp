/*
 * Converts date-times, held as a double of days since 1899-12-30 with the time of day as the
 * fraction, to and from calendar fields, Unix time, minutes since 1900 and ISO texts. Encoders
 * check the fields first and join date and time in ComposeDateTime, while field decoding goes
 * through SplitDateTime, which rounds to the millisecond and refuses values outside years 1 to
 * 9999. Before day 0 the day is negative but its fraction still counts forward from midnight. The
 * clock and the zone come from two replaceable function pointers, where null means the system's
 * own.
 */
#include "foundation/QZXDateTimeUtils.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>

namespace qz {

namespace {

// Day 0 of a date-time is 1899-12-30, which is day -25569 counted from 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;
constexpr int64_t kFirstDay = -693593;  // 0001-01-01
constexpr int64_t kLastDay = 2958465;   // 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year of the range).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) noexcept {
  // Years are counted from March here, so that a leap day is the last day of its year and shifts
  // no other month.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: the 153 comes from the 153 days that any five months from March
  // or August span. 1 March gives 0, and 29 February gives 337 + 28 = 365.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, again with years that begin in March.
void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days so that dividing by 365 cannot run into the next year.
  // On the last day of an era, 146096, it is (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the civil year is one higher.
  year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);
}

// Round to nearest, halves to the even neighbour, whatever the floating-point mode.
double RoundHalfEven(double x) noexcept {
  double r = std::floor(x);
  double diff = x - r;
  if (diff > 0.5) return r + 1.0;
  if (diff < 0.5) return r;
  // An exact half: 2.5 stays at 2, 3.5 goes to 4, and -2.5 (floor -3, odd) goes to -2.
  return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}

// The value as whole days (truncated toward zero) and milliseconds of the day, after rounding
// the whole value to the millisecond. False outside the calendar's range.
bool SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) noexcept {
  // This test comes before the cast below, which would be undefined for NaN or huge values. The
  // day of slack at each end lets in the times of the first and last day, such as -693593.75.
  if (!std::isfinite(value) || value < double(kFirstDay) - 1.0 || value > double(kLastDay) + 1.0)
    return false;
  const int64_t ms = static_cast<int64_t>(RoundHalfEven(value * double(MSecsPerDay)));
  days = ms / MSecsPerDay;
  // The time is the absolute remainder, because it counts forward even on negative days: -1.25 is
  // -108000000 ms, which gives day -1 and 21600000 ms, or 06:00.
  msOfDay = (ms < 0 ? -ms : ms) % MSecsPerDay;
  // Checked again, since rounding may have carried the value into the day after the last one.
  return days >= kFirstDay && days <= kLastDay;
}

// Seconds to add to UTC for local time at that very moment, so daylight saving follows the date
// asked about. Gives 0 if the system cannot convert the time.
int32_t SystemUtcOffset(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

void SystemWallClock(int64_t& unixSeconds, int32_t& nanoseconds) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  unixSeconds = ts.tv_sec;
  nanoseconds = static_cast<int32_t>(ts.tv_nsec);
}

// Null selects SystemUtcOffset and SystemWallClock.
std::atomic<TUtcOffsetFunc> gUtcOffset{nullptr};
std::atomic<TWallClockFunc> gWallClock{nullptr};

}  // namespace

// ----- calendar -------------------------------------------------------------------------------

bool IsLeapYear(int32_t year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DaysInAMonth(int32_t year, int32_t month) noexcept {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The year limits match kFirstDay and kLastDay, so a date accepted here can also be decoded.
bool IsValidDate(int32_t year, int32_t month, int32_t day) noexcept {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInAMonth(year, month);
}

bool IsValidTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) noexcept {
  return hour >= 0 && hour < HoursPerDay && minute >= 0 && minute < 60 && second >= 0 &&
         second < 60 && millisecond >= 0 && millisecond < 1000;
}

// ----- encoding -------------------------------------------------------------------------------

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& value) noexcept {
  // On failure the caller's value stays as it was.
  if (!IsValidDate(year, month, day)) return false;
  value = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDays);
  return true;
}

bool TryEncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
                   TDateTime& value) noexcept {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  // At most 86399999 / 86400000, so the result stays below 1 and cannot spill into the day.
  value = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
  return true;
}

bool TryEncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second, int32_t millisecond, TDateTime& value) noexcept {
  // Both parts go into locals first, so a good date with a bad time leaves value untouched.
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(year, month, day, date) ||
      !TryEncodeTime(hour, minute, second, millisecond, time))
    return false;
  value = ComposeDateTime(date, time);
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime v = 0;
  if (!TryEncodeDate(year, month, day, v))
    throw EConvertError(Translate(u"Invalid argument to date encode"));
  return v;
}

TDateTime EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
  TDateTime v = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, v))
    throw EConvertError(Translate(u"Invalid argument to time encode"));
  return v;
}

TDateTime EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                         int32_t second, int32_t millisecond) {
  return ComposeDateTime(EncodeDate(year, month, day),
                         EncodeTime(hour, minute, second, millisecond));
}

// Expects whole days in date. Before day 0 the time is subtracted: -1 and 0.25 give -1.25, whereas
// adding would give -0.75, which decodes as 18:00 of day 0.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) noexcept {
  return date >= 0 ? date + time : date - time;
}

// ----- decoding -------------------------------------------------------------------------------

bool TryDecodeDateTime(TDateTime value, TDateTimeFields& fields) noexcept {
  // Cleared first, so that a refused value leaves zeros and not the caller's old fields.
  fields = TDateTimeFields{};
  int64_t days = 0, ms = 0;
  if (!SplitDateTime(value, days, ms)) return false;
  CivilFromDays(days - kUnixEpochDays, fields.Year, fields.Month, fields.Day);
  fields.Millisecond = static_cast<int32_t>(ms % 1000);
  ms /= 1000;
  fields.Second = static_cast<int32_t>(ms % 60);
  ms /= 60;
  fields.Minute = static_cast<int32_t>(ms % 60);
  fields.Hour = static_cast<int32_t>(ms / 60);
  return true;
}

// Ignores the failure result: a value outside the calendar yields fields of zero, on which
// DecodeDate, DecodeTime and the ISO texts rely.
TDateTimeFields DecodeDateTime(TDateTime value) noexcept {
  TDateTimeFields f;
  TryDecodeDateTime(value, f);
  return f;
}

void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day) noexcept {
  TDateTimeFields f = DecodeDateTime(value);
  year = f.Year;
  month = f.Month;
  day = f.Day;
}

void DecodeTime(TDateTime value, int32_t& hour, int32_t& minute, int32_t& second,
                int32_t& millisecond) noexcept {
  TDateTimeFields f = DecodeDateTime(value);
  hour = f.Hour;
  minute = f.Minute;
  second = f.Second;
  millisecond = f.Millisecond;
}

// 1 is Sunday and 7 Saturday, taken from the day after rounding to the millisecond; 0 means
// outside the calendar.
int32_t DayOfWeek(TDateTime value) noexcept {
  int64_t days = 0, ms = 0;
  if (!SplitDateTime(value, days, ms)) return 0;
  // 1899-12-30 was a Saturday (7); days before it count backwards.
  int64_t r = (days + 6) % 7;
  // The remainder takes the sign of the dividend: day -7 gives -1, which becomes 6 and so Saturday
  // again.
  if (r < 0) r += 7;
  return static_cast<int32_t>(r + 1);
}

// Cuts the raw value without rounding, so within half a millisecond of midnight it can name the
// day before the one DecodeDate gives.
TDateTime DateOf(TDateTime value) noexcept { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) noexcept { return std::fabs(value - std::trunc(value)); }

bool IsSameDateTime(TDateTime a, TDateTime b) noexcept { return std::fabs(a - b) < OneMillisecond; }

// ----- clock ----------------------------------------------------------------------------------

void SetUtcOffsetFunc(TUtcOffsetFunc func) noexcept { gUtcOffset.store(func); }
void SetWallClockFunc(TWallClockFunc func) noexcept { gWallClock.store(func); }

TDateTime UnixTimeToDateTime(int64_t unixSeconds, int32_t nanoseconds) noexcept {
  // Nanoseconds are cut, not rounded, to milliseconds: 120999999 gives 120.
  const int64_t ms = unixSeconds * 1000 + nanoseconds / 1000000;
  int64_t days = ms / MSecsPerDay;
  int64_t msOfDay = ms % MSecsPerDay;
  // Division truncates toward zero, so a moment before 1970 needs flooring: -1 s becomes day -1
  // with 86399000 ms.
  if (msOfDay < 0) {
    msOfDay += MSecsPerDay;
    --days;
  }
  return ComposeDateTime(static_cast<double>(days + kUnixEpochDays),
                         static_cast<double>(msOfDay) / static_cast<double>(MSecsPerDay));
}

TDateTime UnixTimeToLocalDateTime(int64_t unixSeconds, int32_t nanoseconds) noexcept {
  // Loaded once into a local, so a change from another thread cannot fall between the test and the
  // call.
  TUtcOffsetFunc offset = gUtcOffset.load();
  int32_t shift = offset ? offset(unixSeconds) : SystemUtcOffset(unixSeconds);
  return UnixTimeToDateTime(unixSeconds + shift, nanoseconds);
}

TDateTime Now() noexcept {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
  TWallClockFunc clock = gWallClock.load();
  (clock ? clock : SystemWallClock)(seconds, nanoseconds);
  return UnixTimeToLocalDateTime(seconds, nanoseconds);
}

// ----- minutes since 1900 ---------------------------------------------------------------------

TDateTime MinutesToDateTime(int32_t minutes) noexcept {
  return MinutesOrigin + static_cast<double>(minutes) / MinsPerDay;
}

TDateTime MinutesStrToDateTime(WideStringView text) noexcept {
  int32_t minutes = 0;
  if (!TryStrToInt(text, minutes)) minutes = 0;
  return MinutesToDateTime(minutes);
}

int64_t DateTimeToMinutes(TDateTime value) noexcept {
  const double x = RoundHalfEven((value - MinutesOrigin) * MinsPerDay);
  // NaN passes every comparison below as false and would reach the cast, so it is caught first.
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // Strictly less, since -2^63 itself fits the type.
  if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

WideString DateTimeToMinutesStr(TDateTime value) {
  // Keeps the low 32 bits: a count of 2^31 turns into -2147483648.
  const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(DateTimeToMinutes(value)));
  return IntToStr(wrapped);
}

// ----- locale-independent texts ---------------------------------------------------------------

WideString DateToStrISO(TDateTime value) {
  TDateTimeFields f = DecodeDateTime(value);
  return Format(u"%.4d-%.2d-%.2d", {f.Year, f.Month, f.Day});
}

// Milliseconds are dropped, so 14:07:09.600 reads 14:07:09.
WideString TimeToStrISO(TDateTime value) {
  TDateTimeFields f = DecodeDateTime(value);
  return Format(u"%.2d:%.2d:%.2d", {f.Hour, f.Minute, f.Second});
}

WideString DateTimeToStrISO(TDateTime value) {
  WideString s = DateToStrISO(value);
  // Asks the unrounded value: one that rounds up to midnight still gets its 00:00:00.
  if (TimeOf(value) != 0.0) {
    s += u' ';
    s += TimeToStrISO(value);
  }
  return s;
}

}  // namespace qz
