#include "foundation/text/QZXDateTimeUtils.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "base/QZProcessObject.h"

namespace qz {

namespace {

// Day 0 of a date-time is 1899-12-30, which is day -25569 counted from 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;
constexpr int64_t kFirstDay = -693593;  // 0001-01-01
constexpr int64_t kLastDay = 2958465;   // 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year of the range).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) noexcept {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);
}

// The value as whole days (truncated toward zero) and milliseconds of the day, after rounding
// the whole value to the millisecond. False outside the calendar's range.
bool SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) noexcept {
  if (!std::isfinite(value) || value < double(kFirstDay) - 1.0 || value > double(kLastDay) + 1.0)
    return false;
  const int64_t ms = static_cast<int64_t>(RoundHalfEven(value * double(MSecsPerDay)));
  days = ms / MSecsPerDay;
  msOfDay = (ms < 0 ? -ms : ms) % MSecsPerDay;
  return days >= kFirstDay && days <= kLastDay;
}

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
  if (!IsValidDate(year, month, day)) return false;
  value = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDays);
  return true;
}

bool TryEncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
                   TDateTime& value) noexcept {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  value = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
  return true;
}

bool TryEncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second, int32_t millisecond, TDateTime& value) noexcept {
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

TDateTime ComposeDateTime(TDateTime date, TDateTime time) noexcept {
  return date >= 0 ? date + time : date - time;
}

// ----- decoding -------------------------------------------------------------------------------

bool TryDecodeDateTime(TDateTime value, TDateTimeFields& fields) noexcept {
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

int32_t DayOfWeek(TDateTime value) noexcept {
  int64_t days = 0, ms = 0;
  if (!SplitDateTime(value, days, ms)) return 0;
  // 1899-12-30 was a Saturday (7); days before it count backwards.
  int64_t r = (days + 6) % 7;
  if (r < 0) r += 7;
  return static_cast<int32_t>(r + 1);
}

TDateTime DateOf(TDateTime value) noexcept { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) noexcept { return std::fabs(value - std::trunc(value)); }

bool IsSameDateTime(TDateTime a, TDateTime b) noexcept { return std::fabs(a - b) < OneMillisecond; }

// ----- clock ----------------------------------------------------------------------------------

void SetUtcOffsetFunc(TUtcOffsetFunc func) noexcept { gUtcOffset.store(func); }
void SetWallClockFunc(TWallClockFunc func) noexcept { gWallClock.store(func); }

TDateTime UnixTimeToDateTime(int64_t unixSeconds, int32_t nanoseconds) noexcept {
  const int64_t ms = unixSeconds * 1000 + nanoseconds / 1000000;
  int64_t days = ms / MSecsPerDay;
  int64_t msOfDay = ms % MSecsPerDay;
  if (msOfDay < 0) {
    msOfDay += MSecsPerDay;
    --days;
  }
  return ComposeDateTime(static_cast<double>(days + kUnixEpochDays),
                         static_cast<double>(msOfDay) / static_cast<double>(MSecsPerDay));
}

TDateTime UnixTimeToLocalDateTime(int64_t unixSeconds, int32_t nanoseconds) noexcept {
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
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

WideString DateTimeToMinutesStr(TDateTime value) {
  const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(DateTimeToMinutes(value)));
  return IntToStr(wrapped);
}

// ----- locale-independent texts ---------------------------------------------------------------

WideString DateToStrISO(TDateTime value) {
  TDateTimeFields f = DecodeDateTime(value);
  return Format(u"%.4d-%.2d-%.2d", {f.Year, f.Month, f.Day});
}

WideString TimeToStrISO(TDateTime value) {
  TDateTimeFields f = DecodeDateTime(value);
  return Format(u"%.2d:%.2d:%.2d", {f.Hour, f.Minute, f.Second});
}

WideString DateTimeToStrISO(TDateTime value) {
  WideString s = DateToStrISO(value);
  if (TimeOf(value) != 0.0) {
    s += u' ';
    s += TimeToStrISO(value);
  }
  return s;
}

// ----- reading dates --------------------------------------------------------------------------

namespace {

bool IsDigit(WideChar c) noexcept { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(WideChar c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
WideChar LowerAZ(WideChar c) noexcept { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

// The month of an English name told by its first three letters.
int32_t MonthOfName(WideChar first, WideChar second, WideChar third) noexcept {
  switch (LowerAZ(third)) {
    case u'b':
      return 2;
    case u'c':
      return 12;
    case u'g':
      return 8;
    case u'l':
      return 7;
    case u'n':
      return LowerAZ(second) == u'a' ? 1 : 6;
    case u'p':
      return 9;
    case u'r':
      return LowerAZ(first) == u'a' ? 4 : 3;
    case u't':
      return 10;
    case u'v':
      return 11;
    case u'y':
      return 5;
    default:
      return 1;
  }
}

enum class TDateField { Year, Month, Day };

}  // namespace

TDateTime ParseDateText(WideStringView Text, const TDateTextFormat& Format, TDateTime Default) {
  const TDateTime fallback = DateOf(Default);
  if (Text.empty()) return fallback;

  using F = TDateField;
  struct TFieldOrder {
    TDateField Fields[3];
    size_t Count;
  };
  static constexpr TFieldOrder kOrders[] = {{{F::Month, F::Day, F::Year}, 3},   // doMDY
                                            {{F::Year, F::Month, F::Day}, 3},   // doYMD
                                            {{F::Day, F::Month, F::Year}, 3},   // doDMY
                                            {{F::Month, F::Year, F::Day}, 2}};  // doMY: day 1
  const TFieldOrder& order = kOrders[static_cast<size_t>(Format.Order)];

  int32_t year = 1990, month = 1, day = 1;
  const size_t n = Text.size();
  size_t pos = 0;
  for (size_t k = 0; k < order.Count; ++k) {
    const TDateField field = order.Fields[k];
    if (field == F::Month && Format.MonthForm == TDateMonthForm::mfNone) continue;
    if (field == F::Month && Format.MonthForm == TDateMonthForm::mfName) {
      // Three letters in a row name the month; anything less leaves month 1 and the text
      // unread for the next field.
      size_t p = pos;
      while (p < n && !IsAsciiLetter(Text[p])) ++p;
      size_t letters = 0;
      while (p + letters < n && letters < 3 && IsAsciiLetter(Text[p + letters])) ++letters;
      if (letters == 3) {
        month = MonthOfName(Text[p], Text[p + 1], Text[p + 2]);
        pos = p + 3;
      }
      continue;
    }
    while (pos < n && !IsDigit(Text[pos])) ++pos;
    if (pos == n) {
      // A text without the leading number names no date at all; one that merely ends early
      // keeps the starting values of the fields it lacks.
      const bool leading = (Format.Order == TDateFieldOrder::doMDY &&
                            Format.MonthForm == TDateMonthForm::mfNumber && field == F::Month) ||
                           (Format.Order == TDateFieldOrder::doYMD && field == F::Year) ||
                           (Format.Order == TDateFieldOrder::doDMY && field == F::Day);
      if (leading) return fallback;
      break;
    }
    const size_t maxDigits = field == F::Year && Format.FourDigitYear ? 4 : 2;
    int32_t value = 0;
    for (size_t d = 0; d < maxDigits && pos < n && IsDigit(Text[pos]); ++d, ++pos)
      value = value * 10 + (Text[pos] - u'0');
    (field == F::Year ? year : field == F::Month ? month : day) = value;
  }

  if (!Format.FourDigitYear) {
    if (year < 20)
      year += 2000;
    else if (year < 100)
      year += 1900;
  } else if (Format.Order == TDateFieldOrder::doMDY && year < 100) {
    // "December 1999" and "12/1999": the first two digits of the year went to the day.
    year = day * 100 + year;
    day = 1;
  }
  TDateTime result = 0;
  return TryEncodeDate(year, month, day, result) ? result : fallback;
}

TDateTime StrToDateDef(WideStringView Text, TDateTime Default) {
  return ParseDateText(Text, SystemDateTextFormat, Default);
}

TDateTime ParseTimeText(WideStringView Text, TDateTime Default) {
  const WideString t = Trim(Text);
  const WideStringView v(t);
  const size_t c1 = v.find(u':');
  if (c1 == WideStringView::npos || c1 == 0) return TimeOf(Default);
  const size_t c2 = v.find(u':', c1 + 1);
  if (c2 == WideStringView::npos || c2 == c1 + 1) return TimeOf(Default);
  int32_t hour = 0, minute = 0, second = 0;
  TDateTime time = 0;
  if (TryStrToInt(v.substr(0, c1), hour) && TryStrToInt(v.substr(c1 + 1, c2 - c1 - 1), minute) &&
      TryStrToInt(v.substr(c2 + 1), second) && TryEncodeTime(hour, minute, second, 0, time))
    return time;
  return TimeOf(Default);
}

TDateTime StrToDateTimeDef(WideStringView Text, TDateTime Default) {
  // The largest date-time marks a failed read: no date parses to 9999-12-31 and no whole-second
  // time to its fraction.
  const TDateTime marker = MaxDateTime;
  const TDateTime noDate = DateOf(marker);
  const WideString t = Trim(Text);
  const WideStringView v(t);
  const size_t blank = v.find(u' ');
  const TDateTime date = StrToDateDef(v.substr(0, blank), marker);
  if (date == noDate) return Default;
  if (blank == WideStringView::npos) return date;
  const TDateTime time = ParseTimeText(v.substr(blank + 1), marker);
  if (time == TimeOf(marker)) return Default;
  return ComposeDateTime(date, time);
}

// ----- texts in the user's date format --------------------------------------------------------

namespace {

WideString FromIcu(const icu::UnicodeString& s) {
  return WideString(reinterpret_cast<const char16_t*>(s.getBuffer()),
                    static_cast<size_t>(s.length()));
}

// An ICU date pattern in the letters of TDateFormatSettings. Fields without a counterpart (era,
// time zone, week numbers) are left out.
WideString ConvertIcuPattern(const icu::UnicodeString& pattern) {
  const WideString p = FromIcu(pattern);
  WideString out, literal;
  auto flush = [&] {
    if (literal.empty()) return;
    const WideChar quote = literal.find(u'"') == WideString::npos ? u'"' : u'\'';
    out += quote;
    for (WideChar c : literal) {
      if (c == quote) {  // a text holding both quotes: this one in the other quotes
        out += quote;
        out += quote == u'"' ? u"'\"'" : u"\"'\"";
        out += quote;
      } else {
        out += c;
      }
    }
    out += quote;
    literal.clear();
  };
  size_t i = 0;
  while (i < p.size()) {
    const WideChar c = p[i];
    if (c == u'\'') {
      if (i + 1 < p.size() && p[i + 1] == u'\'') {
        literal += u'\'';
        i += 2;
        continue;
      }
      for (++i; i < p.size(); ++i) {
        if (p[i] == u'\'') {
          if (i + 1 < p.size() && p[i + 1] == u'\'') {
            literal += u'\'';
            ++i;
            continue;
          }
          break;
        }
        literal += p[i];
      }
      ++i;
      continue;
    }
    if (!IsAsciiLetter(c)) {
      literal += c;
      ++i;
      continue;
    }
    size_t count = 1;
    while (i + count < p.size() && p[i + count] == c) ++count;
    i += count;
    const char16_t* field = nullptr;
    switch (c) {
      case u'y':
      case u'u':
      case u'Y':
      case u'U':
      case u'r':
        field = count == 2 ? u"yy" : u"yyyy";
        break;
      case u'M':
      case u'L':
        field = count == 1                 ? u"m"
                : count == 2               ? u"mm"
                : count == 3 || count == 5 ? u"mmm"
                                           : u"mmmm";
        break;
      case u'd':
        field = count == 1 ? u"d" : u"dd";
        break;
      case u'E':
      case u'c':
      case u'e':
        field = count >= 4 && count != 5 ? u"dddd" : u"ddd";
        break;
      case u'h':
      case u'H':
      case u'K':
      case u'k':
        field = count == 1 ? u"h" : u"hh";
        break;
      case u'm':
        field = count == 1 ? u"n" : u"nn";
        break;
      case u's':
        field = count == 1 ? u"s" : u"ss";
        break;
      case u'S':
        field = count == 1 ? u"z" : u"zzz";
        break;
      case u'a':
      case u'b':
      case u'B':
        field = u"AMPM";
        break;
      default:
        break;
    }
    if (field == nullptr) continue;
    flush();
    out += field;
  }
  flush();
  return Trim(out);
}

WideString IcuPattern(icu::DateFormat* format) {
  std::unique_ptr<icu::DateFormat> owned(format);
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get());
  if (simple == nullptr) return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return ConvertIcuPattern(pattern);
}

}  // namespace

TDateFormatSettings LocaleDateFormatSettings(const char* localeName) {
  TDateFormatSettings fs;
  const icu::Locale locale = (localeName == nullptr || *localeName == 0) ? icu::Locale::getDefault()
                                                                         : icu::Locale(localeName);
  auto take = [](WideString& slot, WideString value) {
    if (!value.empty()) slot = std::move(value);
  };
  take(fs.ShortDateFormat,
       IcuPattern(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale)));
  take(fs.LongDateFormat,
       IcuPattern(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale)));
  take(fs.ShortTimeFormat,
       IcuPattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale)));
  take(fs.LongTimeFormat,
       IcuPattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale)));

  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return fs;
  auto names = [&](auto& slots, const icu::UnicodeString* list, int32_t count, int32_t first) {
    for (size_t k = 0; k < slots.size() && first + static_cast<int32_t>(k) < count; ++k)
      take(slots[k], FromIcu(list[first + static_cast<int32_t>(k)]));
  };
  int32_t count = 0;
  using S = icu::DateFormatSymbols;
  const icu::UnicodeString* list = symbols.getMonths(count, S::FORMAT, S::ABBREVIATED);
  names(fs.ShortMonthNames, list, count, 0);
  list = symbols.getMonths(count, S::FORMAT, S::WIDE);
  names(fs.LongMonthNames, list, count, 0);
  // ICU counts the week days from 1 (Sunday).
  list = symbols.getWeekdays(count, S::FORMAT, S::ABBREVIATED);
  names(fs.ShortDayNames, list, count, 1);
  list = symbols.getWeekdays(count, S::FORMAT, S::WIDE);
  names(fs.LongDayNames, list, count, 1);
  list = symbols.getAmPmStrings(count);
  if (count >= 2) {
    take(fs.TimeAMString, FromIcu(list[0]));
    take(fs.TimePMString, FromIcu(list[1]));
  }
  return fs;
}

namespace {
constinit TProcessObject<TDateFormatSettings> gDateFormatSettings([] {
  return std::make_unique<TDateFormatSettings>(LocaleDateFormatSettings());
});
}  // namespace

const TDateFormatSettings& DateFormatSettings() { return gDateFormatSettings.Get(); }

void SetDateFormatSettings(const TDateFormatSettings& settings) {
  gDateFormatSettings.Set(std::make_unique<TDateFormatSettings>(settings));
}

namespace {

WideChar UpperAZ(WideChar c) noexcept { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

bool StartsTextAt(WideStringView s, size_t i, WideStringView prefix) noexcept {
  return s.size() - i >= prefix.size() && SameText(s.substr(i, prefix.size()), prefix);
}

void AppendNumber(WideString& out, int32_t value, int digits) {
  out += Format(u"%.*d", {digits, value});
}

void AppendFormatted(WideString& out, WideStringView fmt, TDateTime value,
                     const TDateFormatSettings& fs, int depth) {
  // Formats that name other formats ("c", "ddddd", "t") nest at most two deep.
  if (depth > 2) return;
  const TDateTimeFields f = DecodeDateTime(value);
  const int32_t dow = DayOfWeek(value);
  const size_t n = fmt.size();
  WideChar lastToken = 0;
  size_t i = 0;
  auto run = [&](WideChar upper) {
    size_t k = i;
    while (k < n && UpperAZ(fmt[k]) == upper) ++k;
    size_t count = k - i;
    i = k;
    return count;
  };
  while (i < n) {
    const WideChar c = fmt[i];
    WideChar token = UpperAZ(c);
    if (token >= u'A' && token <= u'Z') {
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    switch (token) {
      case u'Y': {
        const size_t count = run(u'Y');
        if (count <= 2)
          AppendNumber(out, f.Year % 100, 2);
        else
          AppendNumber(out, f.Year, 4);
        break;
      }
      case u'M': {
        const size_t count = run(u'M');
        if (count <= 2) {
          AppendNumber(out, f.Month, static_cast<int>(count));
        } else if (f.Month >= 1) {
          out += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[f.Month - 1];
        }
        break;
      }
      case u'D': {
        const size_t count = run(u'D');
        if (count <= 2) {
          AppendNumber(out, f.Day, static_cast<int>(count));
        } else if (count <= 4) {
          if (dow >= 1) out += (count == 3 ? fs.ShortDayNames : fs.LongDayNames)[dow - 1];
        } else {
          AppendFormatted(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, value, fs,
                          depth + 1);
        }
        break;
      }
      case u'H': {
        const size_t hourStart = i;
        const size_t count = std::min<size_t>(run(u'H'), 2);
        // A 12-hour clock when an am/pm marker follows before the next hour, or (as some
        // locales write it) stands before this hour and after the previous one.
        bool twelve = false, quoted = false;
        for (size_t k = 0; k < hourStart; ++k) {
          const WideChar a = fmt[k];
          if (a == u'\'' || a == u'"') {
            quoted = !quoted;
          } else if (!quoted && (a == u'H' || a == u'h')) {
            twelve = false;
          } else if (!quoted && (a == u'A' || a == u'a')) {
            twelve = twelve || StartsTextAt(fmt, k, u"AM/PM") || StartsTextAt(fmt, k, u"A/P") ||
                     StartsTextAt(fmt, k, u"AMPM");
          }
        }
        quoted = false;
        for (size_t k = i; k < n && !twelve; ++k) {
          const WideChar a = fmt[k];
          if (a == u'\'' || a == u'"') {
            quoted = !quoted;
          } else if (!quoted && (a == u'A' || a == u'a')) {
            twelve = StartsTextAt(fmt, k, u"AM/PM") || StartsTextAt(fmt, k, u"A/P") ||
                     StartsTextAt(fmt, k, u"AMPM");
            break;
          } else if (!quoted && (a == u'H' || a == u'h')) {
            break;
          }
        }
        int32_t hour = f.Hour;
        if (twelve) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
        AppendNumber(out, hour, static_cast<int>(count));
        break;
      }
      case u'N': {
        const size_t count = std::min<size_t>(run(UpperAZ(c)), 2);
        AppendNumber(out, f.Minute, static_cast<int>(count));
        break;
      }
      case u'S': {
        const size_t count = std::min<size_t>(run(u'S'), 2);
        AppendNumber(out, f.Second, static_cast<int>(count));
        break;
      }
      case u'Z': {
        const size_t count = run(u'Z');
        AppendNumber(out, f.Millisecond, count > 1 ? 3 : 1);
        break;
      }
      case u'T': {
        const size_t count = run(u'T');
        AppendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                        depth + 1);
        break;
      }
      case u'C': {
        run(u'C');
        AppendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1);
        if (f.Hour != 0 || f.Minute != 0 || f.Second != 0 || f.Millisecond != 0) {
          out += u' ';
          AppendFormatted(out, fs.LongTimeFormat, value, fs, depth + 1);
        }
        break;
      }
      case u'A': {
        const bool pm = f.Hour >= 12;
        if (StartsTextAt(fmt, i, u"AM/PM")) {
          out += fmt.substr(pm ? i + 3 : i, 2);
          i += 5;
        } else if (StartsTextAt(fmt, i, u"A/P")) {
          out += fmt[pm ? i + 2 : i];
          i += 3;
        } else if (StartsTextAt(fmt, i, u"AMPM")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          out += c;
          ++i;
        }
        break;
      }
      case u'\'':
      case u'"': {
        const size_t close = fmt.find(c, i + 1);
        const size_t end = close == WideStringView::npos ? n : close;
        out += fmt.substr(i + 1, end - i - 1);
        i = close == WideStringView::npos ? n : close + 1;
        break;
      }
      case u'/':
        out += fs.DateSeparator;
        ++i;
        break;
      case u':':
        out += fs.TimeSeparator;
        ++i;
        break;
      default:
        out += c;
        ++i;
        break;
    }
  }
}

}  // namespace

WideString FormatDateTime(WideStringView format, TDateTime value,
                          const TDateFormatSettings& settings) {
  WideString out;
  AppendFormatted(out, format, value, settings, 0);
  return out;
}

WideString FormatDateTime(WideStringView format, TDateTime value) {
  return FormatDateTime(format, value, DateFormatSettings());
}

WideString DateToLongStr(TDateTime Value) {
  const TDateFormatSettings& fs = DateFormatSettings();
  return FormatDateTime(fs.LongDateFormat, Value, fs);
}

WideString DateTimeToLongStr(TDateTime Value) {
  const TDateFormatSettings& fs = DateFormatSettings();
  WideString date = FormatDateTime(fs.LongDateFormat, Value, fs);
  WideString time = FormatDateTime(fs.LongTimeFormat, Value, fs);
  if (date.empty()) return time;
  return date + u" " + time;
}

}  // namespace qz
