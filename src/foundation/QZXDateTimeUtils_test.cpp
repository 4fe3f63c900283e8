/*
 * Checks the date-time conversions against known day numbers, the edges of the calendar, the
 * rounding rules, the replaceable clock and zone, the stored minutes and the ISO texts. Doubles
 * are compared for equality where the expected value is a whole day or a binary fraction such as a
 * quarter, or where both sides come from the same arithmetic. The clock tests share a fixture that
 * restores the system sources, because those hooks belong to the whole process.
 */
#include "foundation/QZXDateTimeUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qz {
namespace {

// ----- the core -------------------------------------------------------------------------------

TEST(DateTimeCoreTest, KnownDaysEncodeAndDecode) {
  struct Case {
    int32_t y, m, d;
    double serial;
    int32_t dayOfWeek;  // 1 = Sunday
  };
  // The rows take day 0 and its neighbours, both ends of the calendar and the leap days of two
  // years divisible by 400. 1900-03-01 is 61 because 1900 has no leap day: 2 for 1 January, plus
  // 31, plus 28.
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
    // Day 28 exists in each of these months, February included, so every combination is a valid
    // date.
    for (int32_t month : {1, 2, 12}) {
      for (const auto& t : times) {
        // Most of these times have no exact binary fraction, so they come back only through
        // rounding. Even in 9999 neighbouring doubles lie about 0.04 ms apart, well under the half
        // millisecond that would change a field.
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
  // DateOf keeps the sign and TimeOf drops it, so ComposeDateTime can join the two again.
  EXPECT_EQ(DateOf(-1.25), -1.0);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateTimeCoreTest, RoundingToTheMillisecondCarriesIntoTheNextDay) {
  // 0.4 ms before midnight rounds to the full 86400000 ms, which must raise the day and not show
  // as hour 24.
  TDateTime justBeforeMidnight = EncodeDate(2024, 3, 5) + (MSecsPerDay - 0.4) / MSecsPerDay;
  TDateTimeFields f = DecodeDateTime(justBeforeMidnight);
  EXPECT_EQ(f.Day, 6);
  EXPECT_EQ(f.Hour, 0);
  EXPECT_EQ(f.Millisecond, 0);
  EXPECT_EQ(DayOfWeek(justBeforeMidnight), 4);  // the Wednesday it rounds to
  // The time is printed although it reads midnight, because the raw value still has a fraction.
  EXPECT_EQ(DateTimeToStrISO(justBeforeMidnight), u"2024-03-06 00:00:00");

  // 120.4 ms rounds down to 120, and with 0.2 more, 120.6 rounds up to 121.
  TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 120) + 0.4 * OneMillisecond;
  EXPECT_EQ(DecodeDateTime(v).Millisecond, 120);
  v += 0.2 * OneMillisecond;
  EXPECT_EQ(DecodeDateTime(v).Millisecond, 121);
}

TEST(DateTimeCoreTest, InvalidFieldsAreRefused) {
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 has one.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2024, 2, 30, v));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(2024, 1, 0, v));
  // Neither 24:00 nor a sixtieth second is accepted.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, v));
  // One bad part is enough: first the date is wrong, then only the millisecond.
  EXPECT_FALSE(TryEncodeDateTime(2024, 2, 30, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 2, 3, 0, 0, 0, -1, v));

  try {
    EncodeDate(2024, 2, 30);
    // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
  }
  try {
    EncodeTime(25, 0, 0, 0);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to time encode");
  }
}

TEST(DateTimeCoreTest, ValuesOutsideTheCalendarDecodeToZerosWithoutFailing) {
  // 2958466.0 lies exactly on the limit of the first test in SplitDateTime and is refused only by
  // the check of the day after rounding.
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
    // The minute count does not depend on the calendar range: NaN gives 0, and 1e300 saturates and
    // then wraps to -1.
    EXPECT_NO_THROW(DateTimeToMinutesStr(v));
  }
  TDateTimeFields f;
  EXPECT_TRUE(TryDecodeDateTime(MinDateTime, f));
  EXPECT_TRUE(TryDecodeDateTime(MaxDateTime, f));
  EXPECT_EQ(f.Millisecond, 136);  // .99999 of a day is 23:59:59.136
}

TEST(DateTimeCoreTest, SameDateTimeWithinOneMillisecond) {
  TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  // The limit itself is not tested: near this date doubles are about 0.0006 ms apart, so a sum of
  // exactly one millisecond could fall on either side.
  EXPECT_TRUE(IsSameDateTime(t, t + 0.9 * OneMillisecond));
  EXPECT_TRUE(IsSameDateTime(t + 0.9 * OneMillisecond, t));
  EXPECT_FALSE(IsSameDateTime(t, t + 1.1 * OneMillisecond));
  EXPECT_FALSE(IsSameDateTime(t - 1.1 * OneMillisecond, t));
}

// ----- clock ----------------------------------------------------------------------------------

class ClockTest : public testing::Test {
 protected:
  // The hooks are process-wide, so a zone or clock left in place would change the results of later
  // tests.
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

  // Eight hours east moves 14:07:09 to 22:07:09 on the same day.
  SetUtcOffsetFunc([](int64_t) -> int32_t { return 8 * 3600; });
  EXPECT_EQ(DateTimeToStrISO(UnixTimeToLocalDateTime(moment)), u"2024-03-05 22:07:09");
  SetWallClockFunc([](int64_t& s, int32_t& ns) {
    s = 1709647629;
    ns = 0;
  });
  // Now takes the moment from the injected clock and then the shift from the injected zone.
  EXPECT_EQ(DateTimeToStrISO(Now()), u"2024-03-05 22:07:09");
}

// ----- minutes since 1900 ---------------------------------------------------------------------

TEST(MinutesTest, StoredFormConvertsBothWays) {
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(1900, 1, 1)), u"0");
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(1900, 1, 2)), u"1440");
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDateTime(1899, 12, 31, 23, 59, 0, 0)), u"-1");
  EXPECT_EQ(MinutesStrToDateTime(u"1440"), EncodeDate(1900, 1, 2));
  // Text that is no number, or is empty, counts as minute 0.
  EXPECT_EQ(MinutesStrToDateTime(u"no number"), EncodeDate(1900, 1, 1));
  EXPECT_EQ(MinutesStrToDateTime(u""), EncodeDate(1900, 1, 1));
  EXPECT_EQ(MinutesToDateTime(-1440), EncodeDate(1899, 12, 31));

  // Half a minute rounds to the even neighbour (1/64 day is exactly 22.5 minutes).
  EXPECT_EQ(DateTimeToMinutes(MinutesOrigin + 1.0 / 64), 22);
  // 67.5 goes up to 68 and -22.5 to -22: the even neighbour decides, not the direction.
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
  // The count is 2958463 * 1440 = 4260186720; less 2^32 the stored text is -34780576.
  EXPECT_GT(m, 2147483647);
  EXPECT_EQ(DateTimeToMinutesStr(EncodeDate(9999, 12, 31)),
            IntToStr(static_cast<int32_t>(static_cast<uint32_t>(m))));
  EXPECT_EQ(DateTimeToMinutes(std::numeric_limits<double>::quiet_NaN()), 0);
  // Saturation happens in the 64-bit count, before any wrapping for the text.
  EXPECT_EQ(DateTimeToMinutes(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(DateTimeToMinutes(-1e300), std::numeric_limits<int64_t>::min());
}

// ----- locale-independent texts ---------------------------------------------------------------

TEST(IsoTextTest, DateAndTimeTexts) {
  EXPECT_EQ(DateTimeToStrISO(EncodeDate(2024, 3, 5)), u"2024-03-05");
  EXPECT_EQ(DateTimeToStrISO(EncodeDateTime(2024, 3, 5, 14, 7, 9, 600)), u"2024-03-05 14:07:09");
  // The year is padded to four digits and taken literally, as year 24.
  EXPECT_EQ(DateToStrISO(EncodeDate(24, 3, 5)), u"0024-03-05");
  EXPECT_EQ(TimeToStrISO(EncodeTime(4, 5, 6, 999)), u"04:05:06");
  // A time alone lies on day 0, so its date part reads 1899-12-30.
  EXPECT_EQ(DateTimeToStrISO(EncodeTime(4, 5, 6, 0)), u"1899-12-30 04:05:06");
  EXPECT_EQ(DateTimeToStrISO(-1.25), u"1899-12-29 06:00:00");
}

}  // namespace
}  // namespace qz
