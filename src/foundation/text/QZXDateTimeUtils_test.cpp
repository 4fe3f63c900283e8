#include "foundation/text/QZXDateTimeUtils.h"

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

// ----- the core -------------------------------------------------------------------------------

TEST(DateTimeCoreTest, KnownDaysEncodeAndDecode) {
  struct Case {
    int32_t y, m, d;
    double serial;
    int32_t dayOfWeek;  // 1 = Sunday
  };
  const Case cases[] = {{1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},
                        {1900, 1, 1, 2, 2},      {1900, 3, 1, 61, 5},
                        {2000, 2, 29, 36585, 3}, {2024, 3, 5, 45356, 3},
                        {1, 1, 1, -693593, 2},   {9999, 12, 31, 2958465, 6},
                        {1899, 12, 29, -1, 6},   {1600, 2, 29, -109512, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    TDateTimeFields f = DecodeDateTime(c.serial);
    EXPECT_EQ(f.Year, c.y);
    EXPECT_EQ(f.Month, c.m);
    EXPECT_EQ(f.Day, c.d);
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek);
  }
}

TEST(DateTimeCoreTest, EveryMillisecondFieldRoundTrips) {
  // Days spread over the whole range, each with times that stress the rounding.
  const int32_t times[][4] = {{0, 0, 0, 0},    {0, 0, 0, 1},      {12, 0, 0, 0},
                              {14, 7, 9, 120}, {23, 59, 59, 999}, {6, 30, 0, 500}};
  for (int32_t year : {1, 1582, 1899, 1900, 1970, 2024, 9999}) {
    for (int32_t month : {1, 2, 12}) {
      for (const auto& t : times) {
        TDateTime v = EncodeDateTime(year, month, 28, t[0], t[1], t[2], t[3]);
        TDateTimeFields f = DecodeDateTime(v);
        SCOPED_TRACE(testing::Message() << year << "-" << month << " " << t[0] << ":" << t[1] << ":"
                                        << t[2] << "." << t[3]);
        EXPECT_EQ(f.Year, year);
        EXPECT_EQ(f.Month, month);
        EXPECT_EQ(f.Day, 28);
        EXPECT_EQ(f.Hour, t[0]);
        EXPECT_EQ(f.Minute, t[1]);
        EXPECT_EQ(f.Second, t[2]);
        EXPECT_EQ(f.Millisecond, t[3]);
      }
    }
  }
}

TEST(DateTimeCoreTest, DatesBeforeTheOriginCountTheirTimeForward) {
  // 1899-12-29 06:00 is -1.25: the day is -1 and the time still a quarter past midnight.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  TDateTimeFields f = DecodeDateTime(-1.25);
  EXPECT_EQ(f.Day, 29);
  EXPECT_EQ(f.Hour, 6);
  EXPECT_EQ(ComposeDateTime(-1.0, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(2.0, 0.25), 2.25);
  EXPECT_EQ(DateOf(-1.25), -1.0);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateTimeCoreTest, RoundingToTheMillisecondCarriesIntoTheNextDay) {
  TDateTime justBeforeMidnight = EncodeDate(2024, 3, 5) + (MSecsPerDay - 0.4) / MSecsPerDay;
  TDateTimeFields f = DecodeDateTime(justBeforeMidnight);
  EXPECT_EQ(f.Day, 6);
  EXPECT_EQ(f.Hour, 0);
  EXPECT_EQ(f.Millisecond, 0);
  EXPECT_EQ(DayOfWeek(justBeforeMidnight), 4);  // the Wednesday it rounds to
  EXPECT_EQ(DateTimeToStrISO(justBeforeMidnight), u"2024-03-06 00:00:00");

  TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 120) + 0.4 * OneMillisecond;
  EXPECT_EQ(DecodeDateTime(v).Millisecond, 120);
  v += 0.2 * OneMillisecond;
  EXPECT_EQ(DecodeDateTime(v).Millisecond, 121);
}

TEST(DateTimeCoreTest, InvalidFieldsAreRefused) {
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2024, 2, 30, v));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(2024, 1, 0, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 2, 30, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 2, 3, 0, 0, 0, -1, v));

  EXPECT_RAISES_MESSAGE(EncodeDate(2024, 2, 30), EConvertError, u"Invalid argument to date encode");
  EXPECT_RAISES_MESSAGE(EncodeTime(25, 0, 0, 0), EConvertError, u"Invalid argument to time encode");
}

TEST(DateTimeCoreTest, ValuesOutsideTheCalendarDecodeToZerosWithoutFailing) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        1e300,
                        -1e300,
                        MinDateTime - 1,
                        2958466.0,
                        MaxDateTime + 0.5};
  for (double v : bad) {
    SCOPED_TRACE(v);
    TDateTimeFields f;
    EXPECT_FALSE(TryDecodeDateTime(v, f));
    EXPECT_EQ(f.Year, 0);
    EXPECT_EQ(f.Hour, 0);
    EXPECT_EQ(DayOfWeek(v), 0);
    EXPECT_EQ(DateToStrISO(v), u"0000-00-00");
    EXPECT_NO_THROW(DateTimeToMinutesStr(v));
  }
  TDateTimeFields f;
  EXPECT_TRUE(TryDecodeDateTime(MinDateTime, f));
  EXPECT_TRUE(TryDecodeDateTime(MaxDateTime, f));
  EXPECT_EQ(f.Millisecond, 136);  // .99999 of a day is 23:59:59.136
}

TEST(DateTimeCoreTest, SameDateTimeWithinOneMillisecond) {
  TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_TRUE(IsSameDateTime(t, t + 0.9 * OneMillisecond));
  EXPECT_TRUE(IsSameDateTime(t + 0.9 * OneMillisecond, t));
  EXPECT_FALSE(IsSameDateTime(t, t + 1.1 * OneMillisecond));
  EXPECT_FALSE(IsSameDateTime(t - 1.1 * OneMillisecond, t));
}

// ----- clock ----------------------------------------------------------------------------------

class ClockTest : public testing::Test {
 protected:
  void TearDown() override {
    SetUtcOffsetFunc(nullptr);
    SetWallClockFunc(nullptr);
  }
};

TEST_F(ClockTest, UnixTimeConvertsWithTheInjectedZoneAndClock) {
  EXPECT_EQ(UnixTimeToDateTime(0), 25569.0);
  // 2024-03-05 14:07:09.120 UTC.
  const int64_t moment = 1709647629;
  EXPECT_EQ(DateTimeToStrISO(UnixTimeToDateTime(moment, 120999999)), u"2024-03-05 14:07:09");
  EXPECT_EQ(DecodeDateTime(UnixTimeToDateTime(moment, 120999999)).Millisecond, 120);
  // Before 1899-12-30 the day is still counted as this system counts it.
  EXPECT_EQ(UnixTimeToDateTime(-25570 * int64_t{86400} + 6 * 3600), -1.25);

  SetUtcOffsetFunc([](int64_t) -> int32_t { return 8 * 3600; });
  EXPECT_EQ(DateTimeToStrISO(UnixTimeToLocalDateTime(moment)), u"2024-03-05 22:07:09");
  SetWallClockFunc([](int64_t& s, int32_t& ns) {
    s = 1709647629;
    ns = 0;
  });
  EXPECT_EQ(DateTimeToStrISO(Now()), u"2024-03-05 22:07:09");
}

// ----- minutes since 1900 ---------------------------------------------------------------------

TEST(MinutesTest, StoredFormConvertsBothWays) {
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(1900, 1, 1)), u"0");
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(1900, 1, 2)), u"1440");
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDateTime(1899, 12, 31, 23, 59, 0, 0)), u"-1");
  EXPECT_EQ(MinutesStrToDateTime(u"1440"), EncodeDate(1900, 1, 2));
  EXPECT_EQ(MinutesStrToDateTime(u"no number"), EncodeDate(1900, 1, 1));
  EXPECT_EQ(MinutesStrToDateTime(u""), EncodeDate(1900, 1, 1));
  EXPECT_EQ(MinutesToDateTime(-1440), EncodeDate(1899, 12, 31));

  // Half a minute rounds to the even neighbour (1/64 day is exactly 22.5 minutes).
  EXPECT_EQ(DateTimeToMinutes(MinutesOrigin + 1.0 / 64), 22);
  EXPECT_EQ(DateTimeToMinutes(MinutesOrigin + 3.0 / 64), 68);
  EXPECT_EQ(DateTimeToMinutes(MinutesOrigin - 1.0 / 64), -22);
  EXPECT_EQ(DateTimeToMinutes(MinutesToDateTime(11) + 0.49 / MinsPerDay), 11);
  EXPECT_EQ(DateTimeToMinutes(MinutesToDateTime(11) + 0.51 / MinsPerDay), 12);

  // Every stored minute of a modern date survives the round trip.
  for (int32_t m : {0, 1, 59, 1439, 65'000'000, 2'147'483'647, -2'147'483'647}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(DateTimeToMinutes(MinutesToDateTime(m)), m);
    EXPECT_EQ(DateTimeToMinutesStr(MinutesStrToDateTime(IntToStr(m))), IntToStr(m));
  }
}

TEST(MinutesTest, CountsBeyondThirtyTwoBitsWrapAndNonNumbersGiveZero) {
  // 9999-12-31 lies beyond 2^31 minutes: the stored text wraps, as the 32-bit form must.
  const int64_t m = DateTimeToMinutes(EncodeDate(9999, 12, 31));
  EXPECT_GT(m, 2147483647);
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(9999, 12, 31)),
            IntToStr(static_cast<int32_t>(static_cast<uint32_t>(m))));
  EXPECT_EQ(DateTimeToMinutes(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(DateTimeToMinutes(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(DateTimeToMinutes(-1e300), std::numeric_limits<int64_t>::min());
}

// ----- locale-independent texts ---------------------------------------------------------------

TEST(IsoTextTest, DateAndTimeTexts) {
  EXPECT_EQ(DateTimeToStrISO(EncodeDate(2024, 3, 5)), u"2024-03-05");
  EXPECT_EQ(DateTimeToStrISO(EncodeDateTime(2024, 3, 5, 14, 7, 9, 600)), u"2024-03-05 14:07:09");
  EXPECT_EQ(DateToStrISO(EncodeDate(24, 3, 5)), u"0024-03-05");
  EXPECT_EQ(TimeToStrISO(EncodeTime(4, 5, 6, 999)), u"04:05:06");
  EXPECT_EQ(DateTimeToStrISO(EncodeTime(4, 5, 6, 0)), u"1899-12-30 04:05:06");
  EXPECT_EQ(DateTimeToStrISO(-1.25), u"1899-12-29 06:00:00");
}

// ----- reading dates --------------------------------------------------------------------------

std::string Iso(TDateTime v) { return WideToAscii(DateTimeToStrISO(v)); }

const TDateTime kDefault = EncodeDateTime(2000, 1, 2, 3, 4, 5, 0);

struct ParseCase {
  const char16_t* text;
  const char* expected;  // "default": the date part of kDefault
};

void ExpectParses(const TDateTextFormat& format, std::initializer_list<ParseCase> cases) {
  for (const auto& c : cases) {
    const std::string expected = std::string(c.expected) == "default" ? "2000-01-02" : c.expected;
    EXPECT_EQ(Iso(ParseDateText(c.text, format, kDefault)), expected)
        << "text: " << WideToAscii(c.text);
  }
}

TEST(ParseDateTextTest, SystemLayoutCutsDigitsByCount) {
  ExpectParses(SystemDateTextFormat,
               {{u"2024-03-05", "2024-03-05"},
                {u"2024/3/5", "2024-03-05"},
                {u"2024.03.05", "2024-03-05"},
                {u"20240305", "2024-03-05"},
                {u"2024\u5E743\u67085\u65E5", "2024-03-05"},
                {u"  2024 - 3 - 5  ", "2024-03-05"},
                {u"2024", "2024-01-01"},
                {u"2024-03", "2024-03-01"},
                {u"March 2024", "2024-01-01"},
                {u"12345", "1234-05-01"},
                {u"24-3-5", "0024-03-05"},
                {u"2024-03-05T14:07:09", "2024-03-05"},
                {u"2024-02-29", "2024-02-29"},
                {u"2024-02-30", "default"},
                {u"2023-02-29", "default"},
                {u"2024-13-01", "default"},
                {u"2024-00-01", "default"},
                {u"0000-01-01", "default"},
                {u"no digits", "default"},
                {u"\uFF12\uFF10\uFF12\uFF14", "default"},  // full-width digits separate
                {u"", "default"}});
  // The result never carries a time, neither a parsed one nor the default's.
  EXPECT_EQ(StrToDateDef(u"2024-03-05", 0.5), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateDef(u"x", 100.75), 100.0);
  EXPECT_EQ(StrToDateDef(u"x", -100.75), -100.0);
}

TEST(ParseDateTextTest, OtherLayouts) {
  using MF = TDateMonthForm;
  using DO = TDateFieldOrder;
  ExpectParses({true, MF::mfName, DO::doMDY}, {{u"Dec 31 1999", "1999-12-31"},
                                               {u"December 1999", "1999-12-01"},
                                               {u"Jun 5 2001", "2001-06-05"},
                                               {u"Jan 5 2001", "2001-01-05"},
                                               {u"Mar 1 2000", "2000-03-01"},
                                               {u"Apr 1 2000", "2000-04-01"},
                                               {u"may 7, 2003", "2003-05-07"},
                                               {u"SEPTEMBER 9 2001", "2001-09-09"},
                                               {u"Feb 3 2001", "2001-02-03"},
                                               {u"Jul 4 1976", "1976-07-04"},
                                               {u"Aug 4 1976", "1976-08-04"},
                                               {u"Oct 4 1976", "1976-10-04"},
                                               {u"Nov 4 1976", "1976-11-04"},
                                               {u"Xyz 4 1976", "1976-01-04"},
                                               {u"Ma 5 2001", "2001-01-05"},  // too short
                                               {u"5 2001", "2001-01-05"},
                                               {u"Dec", "1990-12-01"},
                                               {u"", "default"}});
  ExpectParses({true, MF::mfNumber, DO::doMDY},
               {{u"12/1999", "1999-12-01"}, {u"3/5/2024", "2024-03-05"}, {u"none", "default"}});
  ExpectParses({false, MF::mfNumber, DO::doDMY}, {{u"5.3.19", "2019-03-05"},
                                                  {u"5.3.20", "1920-03-05"},
                                                  {u"5.3.00", "2000-03-05"},
                                                  {u"5.3", "1990-03-05"},  // no year read
                                                  {u"x", "default"}});
  ExpectParses({true, MF::mfNumber, DO::doMY},
               {{u"no digits", "1990-01-01"}, {u"3/2024", "2024-03-01"}});
  ExpectParses({true, MF::mfNone, DO::doDMY}, {{u"5 2001", "2001-01-05"}});
}

TEST(ParseTimeTextTest, WholeSecondsOnly) {
  const TDateTime def = 3.25;  // its time part is 06:00
  struct Case {
    const char16_t* text;
    const char* expected;
  };
  const Case cases[] = {
      {u"14:07:09", "14:07:09"}, {u" 1:2:3 ", "01:02:03"}, {u"$A:0:0", "10:00:00"},
      {u"23:59:59", "23:59:59"}, {u"14:07", "06:00:00"},   {u"14:07:09.5", "06:00:00"},
      {u":07:09", "06:00:00"},   {u"14::09", "06:00:00"},  {u"14:07:", "06:00:00"},
      {u"24:00:00", "06:00:00"}, {u"1:60:00", "06:00:00"}, {u"-1:00:00", "06:00:00"},
      {u"1:2:3:4", "06:00:00"},  {u"", "06:00:00"}};
  for (const auto& c : cases) {
    TDateTime t = ParseTimeText(c.text, def);
    EXPECT_LT(t, 1.0);
    EXPECT_EQ(WideToAscii(TimeToStrISO(t)), c.expected) << WideToAscii(c.text);
  }
}

TEST(StrToDateTimeDefTest, DateAndTimeOrDefault) {
  const TDateTime def = 12345.5;
  EXPECT_EQ(StrToDateTimeDef(u"2024-03-05 14:07:09", def), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTimeDef(u"  2024-03-05   14:07:09 ", def),
            EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTimeDef(u"2024-03-05", def), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTimeDef(u" 2024-03-05 ", def), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTimeDef(u"2024-03-05T14:07:09", def), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTimeDef(u"2024-03-05 00:00:00", def), EncodeDate(2024, 3, 5));
  // Dates before 1899-12-30 keep their time of day.
  EXPECT_EQ(Iso(StrToDateTimeDef(u"1850-06-01 06:30:00", def)), "1850-06-01 06:30:00");
  for (const char16_t* bad :
       {u"2024-03-05 14:07", u"2024-03-05 24:00:00", u"9999-12-31", u"9999-12-31 01:02:03",
        u"garbage", u"", u"garbage 14:07:09", u"2024-02-30 14:07:09"}) {
    EXPECT_EQ(StrToDateTimeDef(bad, def), def) << WideToAscii(bad);
  }
}

// ----- texts in the user's date format --------------------------------------------------------

class LongTextTest : public testing::Test {
 protected:
  void SetUp() override { SetDateFormatSettings(TDateFormatSettings{}); }
  void TearDown() override { ResetProcessObjects(); }
};

TEST_F(LongTextTest, LongTextsFollowTheSettings) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 120);
  EXPECT_EQ(DateToLongStr(v), u"Tuesday, March 5, 2024");
  EXPECT_EQ(DateTimeToLongStr(v), u"Tuesday, March 5, 2024 2:07:09 PM");

  TDateFormatSettings zh;
  zh.LongDateFormat = u"yyyy'\u5E74'm'\u6708'd'\u65E5'";
  zh.LongTimeFormat = u"hh:nn:ss";
  SetDateFormatSettings(zh);
  EXPECT_EQ(DateTimeToLongStr(v), u"2024\u5E743\u67085\u65E5 14:07:09");

  zh.LongDateFormat = u"";
  SetDateFormatSettings(zh);
  EXPECT_EQ(DateTimeToLongStr(v), u"14:07:09");
}

TEST_F(LongTextTest, FormatLetters) {
  TDateFormatSettings fs;
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u'-';
  fs.ShortDateFormat = u"d/m/yy";
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 12);
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  struct Case {
    const char16_t* format;
    TDateTime value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"yy yyy yyyy Y", v, u"24 2024 2024 24"},
      {u"m mm mmm mmmm mmmmm", v, u"3 03 Mar March March"},
      {u"d dd ddd dddd", v, u"5 05 Tue Tuesday"},
      {u"ddddd", v, u"5.3.24"},
      {u"dddddd", v, u"Tuesday, March 5, 2024"},
      {u"h:mm hh:m", v, u"14-07 14-7"},  // m after an hour is the minute
      {u"n nn s ss z zzz", v, u"7 07 9 09 12 012"},
      {u"h AM/PM", v, u"2 PM"},
      {u"h am/pm", midnight, u"12 am"},
      {u"hh a/p", v, u"02 p"},
      {u"h ampm", v, u"2 PM"},
      {u"h 'am/pm' hh", v, u"14 am/pm 14"},  // a quoted marker is no marker
      {u"c", v, u"5.3.24 2-07-09 PM"},
      {u"c", midnight, u"5.3.24"},
      {u"t | tt", v, u"2-07 PM | 2-07-09 PM"},
      {u"'yyyy' \"mm\" \"open", v, u"yyyy mm open"},
      {u"amx", v, u"a3x"},  // a lone "a" is text, and "m" then the month
      {u"AMPM h", v, u"PM 2"},
      {u"yyyy-mm-dd", std::numeric_limits<double>::quiet_NaN(), u"0000-00-00"},
      {u"ddd mmm", std::numeric_limits<double>::quiet_NaN(), u" "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, c.value, fs), c.expected) << WideToAscii(c.format);

  // Formats that name each other stop instead of recursing without end.
  fs.ShortDateFormat = u"c";
  fs.LongTimeFormat = u"tt";
  EXPECT_NO_THROW(FormatDateTime(u"c ddddd", v, fs));
}

// The locale's own formats, read from the platform's locale data, render as the platform's
// formatter renders them.
TEST_F(LongTextTest, LocaleSettingsMatchThePlatformFormatter) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  const UDate moment = (v - 25569.0) * 86400000.0;
  for (const char* name : {"en_US", "zh_CN", "de_DE", "ja_JP", "fr_FR", "en_GB", "ko_KR"}) {
    SCOPED_TRACE(name);
    const TDateFormatSettings fs = LocaleDateFormatSettings(name);
    const icu::Locale locale(name);
    auto icuText = [&](icu::DateFormat* f) {
      std::unique_ptr<icu::DateFormat> owned(f);
      owned->setTimeZone(*icu::TimeZone::getGMT());
      icu::UnicodeString out;
      owned->format(moment, out);
      return WideString(reinterpret_cast<const char16_t*>(out.getBuffer()),
                        static_cast<size_t>(out.length()));
    };
    EXPECT_EQ(FormatDateTime(fs.LongDateFormat, v, fs),
              icuText(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale)));
    EXPECT_EQ(FormatDateTime(fs.LongTimeFormat, v, fs),
              icuText(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale)));
    EXPECT_EQ(FormatDateTime(fs.ShortDateFormat, v, fs),
              icuText(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale)));
  }
  const TDateFormatSettings zh = LocaleDateFormatSettings("zh_CN");
  EXPECT_EQ(zh.LongMonthNames[2], u"\u4E09\u6708");
  EXPECT_EQ(zh.LongDayNames[0], u"\u661F\u671F\u65E5");
}

// ----- fuzz seeds -----------------------------------------------------------------------------

// The seeds of the date-parser fuzz target are texts our own writers produce, each behind the
// layout byte the fuzz target reads. With QZ_WRITE_FUZZ_SEEDS set this test rewrites them;
// otherwise it checks that the committed corpus still holds what the writers write.
std::vector<std::pair<std::string, std::string>> DateParseSeeds() {
  auto seed = [](uint8_t layout, WideStringView text) {
    return std::string(1, static_cast<char>(layout)) + test::Utf16LEBytes(text);
  };
  const TDateFormatSettings english;
  TDateFormatSettings chinese;
  chinese.LongDateFormat = u"yyyy'\u5E74'm'\u6708'd'\u65E5'";
  chinese.LongTimeFormat = u"hh:nn:ss";
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 120);
  const uint8_t system = 0x00, mdyName = 0x0A, dmyTwoDigit = 0x11, my = 0x18, dmyNoMonth = 0x14;
  return {
      {"iso_date", seed(system, DateToStrISO(v))},
      {"iso_datetime", seed(system, DateTimeToStrISO(v))},
      {"iso_before_1900", seed(system, DateTimeToStrISO(EncodeDateTime(1850, 6, 1, 6, 30, 0, 0)))},
      {"iso_time", seed(system, TimeToStrISO(v))},
      {"minutes", seed(system, DateTimeToMinutesStr(v))},
      {"long_zh", seed(system, FormatDateTime(chinese.LongDateFormat, v, chinese) + u" " +
                                   FormatDateTime(chinese.LongTimeFormat, v, chinese))},
      {"long_en_mdy", seed(mdyName, FormatDateTime(english.LongDateFormat, v, english))},
      {"short_name_mdy", seed(mdyName, FormatDateTime(u"mmm d yyyy", v, english))},
      {"month_year_mdy", seed(mdyName, FormatDateTime(u"mmmm yyyy", v, english))},
      {"dmy_two_digit", seed(dmyTwoDigit, FormatDateTime(u"d.m.yy", v, english))},
      {"month_year", seed(my, FormatDateTime(u"m/yyyy", v, english))},
      {"day_year", seed(dmyNoMonth, FormatDateTime(u"d yyyy", v, english))},
      {"display_format", seed(system, english.LongDateFormat + u" " + english.LongTimeFormat)},
  };
}

TEST(DateParseFuzzSeeds, CorpusMatchesTheWriters) {
  std::vector<test::FuzzSeed> files;
  for (const auto& [name, bytes] : DateParseSeeds()) files.emplace_back(name + ".bin", bytes);
  test::CheckFuzzCorpus("DateParseFuzz", files);
}

}  // namespace
}  // namespace qz
