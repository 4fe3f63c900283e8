// Dates and times of the data model.
//
// A TDateTime counts days since 1899-12-30 00:00; its fraction is the time of day. Dates before
// that day are negative, and their time still counts forward from midnight: -1.25 is
// 1899-12-29 06:00. Every conversion to calendar fields rounds to the millisecond first, so a
// value a hair below midnight belongs to the next day, and the date and time texts of one value
// always agree.
//
// Items keep their dates as a count of minutes since 1900-01-01 00:00; configuration files and
// XML values keep them as year-month-day texts that never depend on the user's locale. Only the
// long texts for display follow the user's date format, which is a process-wide setting that
// tests replace.
#pragma once

#include <array>
#include <cstdint>

#include "base/QZXBase.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------
inline constexpr int32_t HoursPerDay = 24;
inline constexpr int32_t MinsPerDay = 24 * 60;
inline constexpr int32_t SecsPerDay = 24 * 60 * 60;
inline constexpr int64_t MSecsPerDay = int64_t{SecsPerDay} * 1000;
// One millisecond in days.
inline constexpr double OneMillisecond = 1.1574074074074074e-8;
// 0001-01-01 and the last millisecond of 9999-12-31: the range the calendar conversions accept.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.99999;
// 1900-01-01 00:00, the origin of the minutes form.
inline constexpr TDateTime MinutesOrigin = 2.0;

// ---------------------------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------------------------
bool IsLeapYear(int32_t year) noexcept;
// Days of the month (28 to 31), or 0 for a month outside 1..12.
int32_t DaysInAMonth(int32_t year, int32_t month) noexcept;
// Year 1..9999, month 1..12 and a day of that month.
bool IsValidDate(int32_t year, int32_t month, int32_t day) noexcept;
// Hour 0..23, minute and second 0..59, millisecond 0..999.
bool IsValidTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) noexcept;

// ---------------------------------------------------------------------------------------------
// Encoding: calendar fields to a date-time. The Try forms answer false for fields that name no
// date or time; the others raise EConvertError.
// ---------------------------------------------------------------------------------------------
bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& value) noexcept;
bool TryEncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
                   TDateTime& value) noexcept;
bool TryEncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second, int32_t millisecond, TDateTime& value) noexcept;
// "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
TDateTime EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
TDateTime EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                         int32_t second, int32_t millisecond);

// A whole-day date and a time of day (0 <= time < 1) joined into one value. Before 1899-12-30
// the time is subtracted, so that the result decodes to that date and time; a plain sum would
// land on the following day.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) noexcept;

// ---------------------------------------------------------------------------------------------
// Decoding: a date-time to calendar fields, rounded to the millisecond.
// ---------------------------------------------------------------------------------------------
struct TDateTimeFields {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
  int32_t Millisecond = 0;
};

// False, with every field 0, for a value that is not a number or lies outside 0001-01-01 ..
// 9999-12-31 after rounding. The plain forms give those zeros too, and never raise: a writer of
// a date text must not fail on a value read from a damaged file.
bool TryDecodeDateTime(TDateTime value, TDateTimeFields& fields) noexcept;
TDateTimeFields DecodeDateTime(TDateTime value) noexcept;
void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day) noexcept;
void DecodeTime(TDateTime value, int32_t& hour, int32_t& minute, int32_t& second,
                int32_t& millisecond) noexcept;
// 1 for Sunday up to 7 for Saturday; 0 for a value that decodes to no date.
int32_t DayOfWeek(TDateTime value) noexcept;

// The date part (whole days, truncated toward zero) and the time of day (the fraction, never
// negative) of a value.
TDateTime DateOf(TDateTime value) noexcept;
TDateTime TimeOf(TDateTime value) noexcept;

// True when the two values lie less than one millisecond apart.
bool IsSameDateTime(TDateTime a, TDateTime b) noexcept;

// ---------------------------------------------------------------------------------------------
// Clock. The current local time comes from the wall clock and the local time zone; both can be
// replaced (nullptr restores the system's) so that tests never depend on either.
// ---------------------------------------------------------------------------------------------
// Seconds east of UTC of the local time zone at the given moment (seconds since 1970 UTC).
using TUtcOffsetFunc = int32_t (*)(int64_t unixSeconds);
void SetUtcOffsetFunc(TUtcOffsetFunc func) noexcept;
// The current moment as seconds and nanoseconds since 1970-01-01 00:00 UTC.
using TWallClockFunc = void (*)(int64_t& unixSeconds, int32_t& nanoseconds);
void SetWallClockFunc(TWallClockFunc func) noexcept;

// A moment given as seconds (and nanoseconds) since 1970-01-01 00:00 UTC, as a UTC date-time
// and as a local one; milliseconds are kept, finer parts dropped.
TDateTime UnixTimeToDateTime(int64_t unixSeconds, int32_t nanoseconds = 0) noexcept;
TDateTime UnixTimeToLocalDateTime(int64_t unixSeconds, int32_t nanoseconds = 0) noexcept;
// The current local date and time.
TDateTime Now() noexcept;

// ---------------------------------------------------------------------------------------------
// Minutes since 1900-01-01 00:00, the form in which items keep their dates.
// ---------------------------------------------------------------------------------------------
TDateTime MinutesToDateTime(int32_t minutes) noexcept;
// Text that is no 32-bit integer counts as 0 minutes.
TDateTime MinutesStrToDateTime(WideStringView text) noexcept;
// Rounded to the nearest minute, halves to the even neighbour; a value that is not a number
// gives 0, one beyond the 64-bit range the nearest end of it.
int64_t DateTimeToMinutes(TDateTime value) noexcept;
// The stored form is a 32-bit integer: the count wraps to it.
WideString DateTimeToMinutesStr(TDateTime value);

// ---------------------------------------------------------------------------------------------
// Locale-independent texts: "2024-03-05", "14:07:09" (milliseconds dropped), and the two joined
// by a blank unless the time part is exactly 0.
// ---------------------------------------------------------------------------------------------
WideString DateToStrISO(TDateTime value);
WideString TimeToStrISO(TDateTime value);
WideString DateTimeToStrISO(TDateTime value);

// ---------------------------------------------------------------------------------------------
// Reading dates that users and old records wrote.
// ---------------------------------------------------------------------------------------------

// The layout the free-form parser expects.
enum class TDateMonthForm {
  mfNumber,  // up to two digits
  mfName,    // an English month name or its first three letters
  mfNone     // no month field: month 1
};
enum class TDateFieldOrder { doMDY, doYMD, doDMY, doMY /* day 1 */ };
struct TDateTextFormat {
  bool FourDigitYear = true;  // the year has up to 4 digits, else up to 2
  TDateMonthForm MonthForm = TDateMonthForm::mfNumber;
  TDateFieldOrder Order = TDateFieldOrder::doYMD;
};
// The layout the system reads with: year, month, day; numeric month; four-digit year.
inline constexpr TDateTextFormat SystemDateTextFormat{};

// A date from whatever text a date field holds: the fields are cut from the runs of ASCII digits
// by count (so "2024-03-05", "2024/3/5" and "20240305" agree); every other character separates.
// The result has no time part; text that names no date gives the date part of Default.
TDateTime ParseDateText(WideStringView Text, const TDateTextFormat& Format, TDateTime Default);
// ParseDateText with the system's layout.
TDateTime StrToDateDef(WideStringView Text, TDateTime Default);
// A time of day "h:m:s" (whole seconds, each part an integer); else the time part of Default.
TDateTime ParseTimeText(WideStringView Text, TDateTime Default);
// A date, or a date, a blank and a time; Default for anything else. The date 9999-12-31 reads
// as Default too: it marks a failed read.
TDateTime StrToDateTimeDef(WideStringView Text, TDateTime Default);

// ---------------------------------------------------------------------------------------------
// Texts in the user's date format, for display.
// ---------------------------------------------------------------------------------------------

// Date and time formats use the letters, case ignored: y/yy (two-digit year), yyy.. (four-
// digit year); m, mm, mmm (short month name), mmmm (long month name); m right after an hour
// means minutes; d, dd, ddd (short day name), dddd (long day name), ddddd (short date format),
// dddddd (long date format); h, hh (12-hour when am/pm, a/p or ampm follows the hour, or
// stands before it and after any earlier hour); n, nn (minutes);
// s, ss; z, zzz (milliseconds); t (short time format), tt (long time format); c (short date,
// and the long time unless it is midnight); am/pm and a/p (in the format's own letters), ampm
// (the AM and PM texts below); "/" and ":" are the separators below; text in single or double
// quotes is copied; any other character stands for itself.
struct TDateFormatSettings {
  WideString ShortDateFormat = u"m/d/yyyy";
  WideString LongDateFormat = u"dddd, mmmm d, yyyy";
  WideString ShortTimeFormat = u"h:nn AMPM";
  WideString LongTimeFormat = u"h:nn:ss AMPM";
  WideChar DateSeparator = u'/';
  WideChar TimeSeparator = u':';
  WideString TimeAMString = u"AM";
  WideString TimePMString = u"PM";
  std::array<WideString, 12> ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<WideString, 12> LongMonthNames = {u"January",   u"February", u"March",    u"April",
                                               u"May",       u"June",     u"July",     u"August",
                                               u"September", u"October",  u"November", u"December"};
  // Sunday first.
  std::array<WideString, 7> ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                             u"Thu", u"Fri", u"Sat"};
  std::array<WideString, 7> LongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                            u"Thursday", u"Friday", u"Saturday"};
};

// The formats and names of a locale ("zh_CN", "de_DE"; empty: the user's locale) as the
// platform's locale data gives them.
TDateFormatSettings LocaleDateFormatSettings(const char* localeName = "");
// The process-wide settings (a process object): the user's locale until set;
// ResetProcessObjects() goes back to it.
const TDateFormatSettings& DateFormatSettings();
void SetDateFormatSettings(const TDateFormatSettings& settings);

WideString FormatDateTime(WideStringView format, TDateTime value,
                          const TDateFormatSettings& settings);
WideString FormatDateTime(WideStringView format, TDateTime value);
// The date in the long date format.
WideString DateToLongStr(TDateTime Value);
// The long date, a blank and the long time; the time alone when the date text is empty.
WideString DateTimeToLongStr(TDateTime Value);

}  // namespace qz
