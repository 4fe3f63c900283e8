#include "foundation/files/QZExceptionReport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/files/ExceptionLogTestEnv_test.h"
#include "foundation/files/QZExceptionLog.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

const std::string kStartEntry = "2024/3/5 14:07:09\r\nApplication Start\r\n" + test::kExLogLine;

// The exception log of a module in <scratch>/bin, started as the add-in starts it.
class ExceptionReportTest : public test::ExceptionLogFixture {
 protected:
  void TearDown() override {
    ExceptionReportStop();
    ExceptionLogFixture::TearDown();
  }
  // A handler that records what it is shown and what the log held at that moment.
  TApplicationExceptionHandler Recorder() {
    return [this](const Exception& e) {
      shown.push_back(WideToAscii(e.Message()) + "|" + e.ClassName());
      logAtShow = LogBytes();
    };
  }

  std::vector<std::string> shown;
  std::string logAtShow;
};

TEST_F(ExceptionReportTest, NormalStartAndStop) {
  ExceptionReportStart(Recorder());
  EXPECT_EQ(LogBytes(), kStartEntry);
  EXPECT_TRUE(shown.empty());
  ExceptionReportStop();
  EXPECT_FALSE(fs::exists(LogPath()));
  EXPECT_NO_THROW(ExceptionReportStop());  // a missing file is no error
}

TEST_F(ExceptionReportTest, LeftoverLogInALibraryIsDeletedWithoutReport) {
  test::WriteFileBytes(LogPath(), "from the run before\r\n");
  ExceptionReportStart(Recorder());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(LogBytes(), kStartEntry);
}

TEST_F(ExceptionReportTest, LeftoverLogInAProgramIsReportedFirst) {
  dir.Folders().FModuleIsLibrary = false;
  test::WriteFileBytes(LogPath(), "from the run before\r\n");
  ExceptionReportStart(Recorder());
  const std::string message = "It is detected that Bibrix was terminated unexpectedly";
  EXPECT_EQ(shown, std::vector<std::string>{message + "|ETerminatedUnexpected"});
  // The report saw the old log with the new entry (a plain text, no stack) at its end.
  EXPECT_EQ(logAtShow, "from the run before\r\n2024/3/5 14:07:09\r\n" + message + "\r\n" + test::kExLogLine);
  EXPECT_EQ(LogBytes(), kStartEntry);
}

using test::DiedAbnormally;

TEST_F(ExceptionReportTest, CrashedRunLeavesItsLogForTheNextStart) {
  EXPECT_EXIT(
      {
        ExceptionReportStart();
        raise(SIGSEGV);
      },
      DiedAbnormally, "");
  const std::string left = LogBytes();
  EXPECT_EQ(left.rfind(kStartEntry, 0), 0u) << left;
  EXPECT_NE(left.find("\r\nOS Exception: Access violation"), std::string::npos) << left;

  // The next start of the add-in (a library) removes it silently.
  ExceptionReportStart(Recorder());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(LogBytes(), kStartEntry);
}

TEST_F(ExceptionReportTest, EntryPointsHandOnWhatTheyCatch) {
  ExceptionReportStart(Recorder());
  const auto run = [](auto&& body) {
    try {
      body();
    } catch (...) {
      HandleCurrentException();
    }
  };
  run([] { throw EWarning(u"careful"); });
  run([] { Abort(); });
  run([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(shown, (std::vector<std::string>{"careful|EWarning", "boom|Exception"}));
  // The foreign exception is written once, under its own type.
  const std::string log = LogBytes();
  const size_t at = log.find("std::runtime_error: boom");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("std::runtime_error: boom", at + 1), std::string::npos);
  EXPECT_EQ(log.find("Exception: boom"), std::string::npos);
}

}  // namespace
}  // namespace qz
