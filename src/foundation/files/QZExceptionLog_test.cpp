#include "foundation/files/QZExceptionLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "foundation/files/ExceptionLogTestEnv_test.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/files/QZXLoggers.h"
#include "platform/SystemFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

QZ_DECLARE_EXCEPTION(ECancelled, EAbort);

// The clock stands at 14:07:09.600; the log writes whole seconds.
const std::string kStamp = "2024/3/5 14:07:09\r\n";
const std::string& kLine = test::kExLogLine;

using ExceptionLogTest = test::ExceptionLogFixture;

// Entry is one exception entry: time stamp, the first line, one line per frame naming a module
// and offsets (never an absolute address), the separator.
void ExpectExceptionEntry(const std::string& entry, const std::string& firstLine) {
  const std::string head = kStamp + firstLine + "\r\n";
  ASSERT_EQ(entry.rfind(head, 0), 0u) << entry;
  ASSERT_GE(entry.size(), head.size() + kLine.size());
  EXPECT_EQ(entry.substr(entry.size() - kLine.size()), kLine);
  const std::string stack = entry.substr(head.size(), entry.size() - head.size() - kLine.size());
  const std::regex frames(R"((([^ \r\n]+\+0x[0-9a-f]+( \(.+\))?|<unknown module>)\r\n)+)");
  EXPECT_TRUE(std::regex_match(stack, frames)) << stack;
  EXPECT_NE(stack.find("qz_foundation_tests+0x"), std::string::npos) << stack;
}

TEST_F(ExceptionLogTest, FileNameAndTextEntries) {
  EXPECT_EQ(GetExceptionLogFileName(), SysPathToWide(dir.Dir() + "run/libQZWordAddin2_ExLog.log"));
  LogExceptionText(u"Application Start");
  LogExceptionText(u"trailing blanks go \t\r\n ");
  EXPECT_EQ(LogBytes(),
            kStamp + "Application Start\r\n" + kLine + kStamp + "trailing blanks go\r\n" + kLine);
}

TEST_F(ExceptionLogTest, CaughtConversionErrorIsWrittenWithItsStack) {
  try {
    StrToInt(u"abc");
  } catch (const EConvertError&) {
  }
  ExpectExceptionEntry(LogBytes(), "EConvertError: 'abc' is not a valid integer value");
}

TEST_F(ExceptionLogTest, FailedCheckReadsAsInternalError) {
  try {
    QZ_CHECK(1 + 1 == 3);
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Internal error, please contact us: Assertion failure");
  }
  ExpectExceptionEntry(LogBytes(),
                       "EAssertionFailed: Internal error, please contact us: Assertion failure");
}

TEST_F(ExceptionLogTest, AbortsAndSilencedRaisesWriteNothing) {
  EXPECT_THROW(Abort(), EAbort);
  EXPECT_THROW(throw EAbort(u"cancel"), EAbort);
  EXPECT_THROW(throw ECancelled(u"user cancelled"), EAbort);
  {
    TExceptionLogSilence silence;
    EXPECT_THROW(throw EWarning(u"shown only"), EWarning);
  }
  EXPECT_FALSE(fs::exists(LogPath()));
  EXPECT_THROW(throw EWarning(u"now written"), EWarning);
  EXPECT_NE(LogBytes().find("EWarning: now written"), std::string::npos);
}

TEST_F(ExceptionLogTest, ForeignExceptionsAreWrittenWhereCaught) {
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    LogCurrentException();
  }
  ExpectExceptionEntry(LogBytes(), "std::runtime_error: boom");
  fs::remove(LogPath());
  try {
    throw EInOutError(u"own");
  } catch (...) {
    fs::remove(LogPath());  // written at the raise; catching writes nothing more
    LogCurrentException();
  }
  EXPECT_FALSE(fs::exists(LogPath()));
  try {
    throw 42;
  } catch (...) {
    LogCurrentException();
  }
  EXPECT_EQ(LogBytes().rfind(kStamp + "Unknown exception\r\n", 0), 0u);
}

TEST_F(ExceptionLogTest, StopEndsLoggingAndForgetsTheName) {
  ExceptionLogStop();
  EXPECT_FALSE(ExceptionLogStarted());
  EXPECT_EQ(GetExceptionLogFileName(), u"");
  EXPECT_THROW(throw EWarning(u"after stop"), EWarning);
  LogExceptionText(u"after stop");
  EXPECT_FALSE(fs::exists(LogPath()));
  ExceptionLogStart();
  LogExceptionText(u"again");
  EXPECT_EQ(LogBytes(), kStamp + "again\r\n" + kLine);
}

TEST_F(ExceptionLogTest, WithoutPrivateTemporaryFolderNothingIsWritten) {
  ExceptionLogStop();
  dir.Folders().FModuleFileName = dir.Dir() + "bin/prog";
  dir.Folders().FModuleIsLibrary = false;
  dir.Folders().FTemp.clear();
  ExceptionLogStart();
  EXPECT_EQ(GetExceptionLogFileName(), u"");
  EXPECT_NO_THROW(LogExceptionText(u"lost"));
  EXPECT_THROW(throw EWarning(u"lost"), EWarning);
}

using test::DiedAbnormally;

// The fault entry of a process that died: time stamp, "OS Exception: " line, stack, separator.
void ExpectFaultEntry(const std::string& entry, const std::string& description) {
  const std::regex form(R"(\d{4}/\d{1,2}/\d{1,2}( \d{1,2}:\d\d:\d\d)?\r\n)"
                        "OS Exception: " +
                        description +
                        R"(\r\n(([^ \r\n]+\+0x[0-9a-f]+|<unknown module>)\r\n)+={42}\r\n)");
  EXPECT_TRUE(std::regex_match(entry, form)) << entry;
  EXPECT_NE(entry.find("qz_foundation_tests+0x"), std::string::npos) << entry;
}

TEST_F(ExceptionLogTest, OperatingSystemFaultsWriteAnEntryAndTheProcessDies) {
  const struct {
    int signal;
    const char* description;
  } cases[] = {
      {SIGSEGV, R"(Access violation \(signal 11\))"},
      {SIGBUS, R"(Bus error \(signal 7\))"},
      {SIGFPE, R"(Floating point exception \(signal 8\))"},
      {SIGILL, R"(Illegal instruction \(signal 4\))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    fs::remove(LogPath());
    EXPECT_EXIT(raise(c.signal), DiedAbnormally, "");
    ExpectFaultEntry(LogBytes(), c.description);
  }
}

TEST_F(ExceptionLogTest, RealAccessViolationNamesTheAddress) {
  volatile uintptr_t bad = 0x10;
  EXPECT_EXIT(*reinterpret_cast<volatile int*>(bad) = 1, DiedAbnormally, "");
  ExpectFaultEntry(LogBytes(), R"(Access violation \(signal 11\) accessing address 0x10)");
}

}  // namespace
}  // namespace qz
