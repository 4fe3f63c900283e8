#include "foundation/files/QZXLoggers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/QZXFileUtils.h"
#include "testsupport/TestSupport.h"
#include "foundation/text/QZXDateTimeUtils.h"

namespace qz {
namespace {

// 2024-03-05 14:07:09.600 local time, in a zone 8 hours east of UTC.
void FixedClock(int64_t& seconds, int32_t& nanoseconds) {
  seconds = 1709647629 - 8 * 3600;
  nanoseconds = 600000000;
}
int32_t EastEight(int64_t) { return 8 * 3600; }

const std::string kSeparator(42, '=');

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWallClockFunc(&FixedClock);
    SetUtcOffsetFunc(&EastEight);
    SetDefaultDateTimeFormat(u"yyyy/m/d", u"h:nn:ss");
  }
  void TearDown() override {
    SetWallClockFunc(nullptr);
    SetUtcOffsetFunc(nullptr);
    SetDefaultDateTimeFormat(u"yyyy/m/d", u"h:nn:ss");
  }
  WideString LogName() const { return SysPathToWide(dir.Dir() + "test.log"); }
  std::string LogBytes() const { return test::ReadFileBytes(dir.Path() / "test.log"); }

  test::TempDir dir;
};

TEST_F(LoggerTest, EntryBytes) {
  TQZRealtimeLogger log(LogName());
  log.Log(u"hello");
  log.Log(u"second", u"X");
  log.Log(u"third", u"", u"--");
  EXPECT_EQ(LogBytes(), "2024/3/5 14:07:09\r\nhello\r\n" + kSeparator +
                            "\r\n"
                            "[X] 2024/3/5 14:07:09\r\nsecond\r\n" +
                            kSeparator +
                            "\r\n"
                            "2024/3/5 14:07:09\r\nthird\r\n--\r\n");
}

TEST_F(LoggerTest, TextIsUTF8WithoutByteOrderMarkOneSequencePerUnit) {
  TQZRealtimeLogger log(LogName());
  log.Log(u"\u00e9\u4e2d\U0001F600");
  // U+1F600 is the pair D83D DE00, each unit written on its own.
  EXPECT_EQ(LogBytes(), "2024/3/5 14:07:09\r\n\xC3\xA9\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80\r\n" +
                            kSeparator + "\r\n");
}

TEST_F(LoggerTest, DateTimeFormats) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 4, 7, 9, 45);
  const struct {
    const char16_t* date;
    const char16_t* time;
    const char16_t* expected;
  } cases[] = {
      {u"yyyy/m/d", u"h:nn:ss", u"2024/3/5 4:07:09"},
      {u"yyyy-MM-dd", u"HH:mm:ss.zzz", u"2024-03-05 04:07:09.045"},  // m after h: minutes
      {u"d.m.yy", u"h:n:s", u"5.3.24 4:7:9"},
      {u"'Day' d 'of' m", u"\"at\" hh", u"Day 5 of 3 at 04"},
  };
  for (const auto& c : cases) {
    SetDefaultDateTimeFormat(c.date, c.time);
    EXPECT_EQ(DefaultDateTimeText(t), WideString(c.expected)) << WideToAscii(c.date);
  }
  // At midnight exactly the time is left out.
  SetDefaultDateTimeFormat(u"yyyy/m/d", u"h:nn:ss");
  EXPECT_EQ(DefaultDateTimeText(EncodeDate(2024, 3, 5)), u"2024/3/5");
  EXPECT_EQ(DefaultDateTimeText(EncodeDateTime(2024, 3, 5, 0, 0, 0, 1)), u"2024/3/5 0:00:00");

  char buf[64];
  SetDefaultDateTimeFormat(u"yyyy\u5e74m\u6708d\u65e5", u"h:nn:ss");
  size_t n = DefaultDateTimeTextUTF8(t, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n),
            "2024\xE5\xB9\xB4"
            "3\xE6\x9C\x88"
            "5\xE6\x97\xA5 4:07:09");
  EXPECT_EQ(DefaultDateTimeTextUTF8(t, buf, 5), 5u);  // never past the buffer
}

TEST_F(LoggerTest, MaxSizeEmptiesALongerLogFirst) {
  test::WriteFileBytes(dir.Path() / "test.log", std::string(150, 'x'));
  TQZRealtimeLogger log(LogName());
  log.SetMaxSize(100);
  log.Log(u"m");
  const std::string one = "2024/3/5 14:07:09\r\nm\r\n" + kSeparator + "\r\n";
  EXPECT_EQ(LogBytes(), one);

  TQZRealtimeLogger unlimited(LogName());
  for (int i = 0; i < 3; ++i) unlimited.Log(u"m");
  EXPECT_EQ(LogBytes(), one + one + one + one);
}

TEST_F(LoggerTest, FileInUseLosesTheEntryWithoutError) {
  test::WriteFileBytes(dir.Path() / "test.log", "old");
  TQZRealtimeLogger log(LogName());
  {
    TWideFileStream holder(LogName(), fmOpenReadWrite | fmShareExclusive);
    EXPECT_NO_THROW(log.Log(u"lost"));
  }
  EXPECT_EQ(LogBytes(), "old");
}

TEST_F(LoggerTest, NewLogIsPrivateAndNeverWrittenThroughALink) {
  TQZRealtimeLogger log(LogName());
  log.Log(u"x");
  struct stat st {};
  ASSERT_EQ(stat((dir.Dir() + "test.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  test::WriteFileBytes(dir.Path() / "target", "keep");
  std::filesystem::create_symlink(dir.Path() / "target", dir.Path() / "link.log");
  TQZRealtimeLogger linked(SysPathToWide(dir.Dir() + "link.log"));
  EXPECT_NO_THROW(linked.Log(u"x"));
  EXPECT_EQ(test::ReadFileBytes(dir.Path() / "target"), "keep");
}

TEST_F(LoggerTest, EntriesOfManyThreadsDoNotInterleave) {
  TQZRealtimeLogger log(LogName());
  const int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const WideString msg = u"thread " + IntToStr(t) + u" " + WideString(200, u'a' + t);
      for (int i = 0; i < kEach; ++i) log.Log(msg);
    });
  }
  for (auto& th : threads) th.join();
  const std::string bytes = LogBytes();
  std::vector<int> counts(kThreads, 0);
  size_t pos = 0;
  const std::string stamp = "2024/3/5 14:07:09\r\nthread ";
  while (pos < bytes.size()) {
    ASSERT_EQ(bytes.compare(pos, stamp.size(), stamp), 0) << "at " << pos;
    const int t = bytes[pos + stamp.size()] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads);
    const std::string entry =
        stamp + std::to_string(t) + " " + std::string(200, 'a' + t) + "\r\n" + kSeparator + "\r\n";
    ASSERT_EQ(bytes.compare(pos, entry.size(), entry), 0) << "at " << pos;
    ++counts[t];
    pos += entry.size();
  }
  for (int c : counts) EXPECT_EQ(c, kEach);
}

}  // namespace
}  // namespace qz
