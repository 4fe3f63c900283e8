// Shared by the tests of the exception log and of the report built on it: the log of a module
// library in <scratch>/bin, kept in the private temporary folder <scratch>/run and started as the
// add-in starts it, under a clock fixed at 2024-03-05 14:07:09.600 in a UTC time zone.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/files/QZExceptionLog.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace qz::test {

// The separator line that closes every log entry.
inline const std::string kExLogLine = std::string(42, '=') + "\r\n";

// For death tests: the child ended by a signal or with a failing exit code.
inline bool DiedAbnormally(int status) {
  return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

class ExceptionLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWallClockFunc(&FixedClock);
    SetUtcOffsetFunc(&Utc);
    ExceptionLogStart();
  }
  void TearDown() override {
    ExceptionLogStop();
    SetWallClockFunc(nullptr);
    SetUtcOffsetFunc(nullptr);
  }
  std::filesystem::path LogPath() const { return dir.Path() / "run/libQZWordAddin2_ExLog.log"; }
  std::string LogBytes() const {
    return std::filesystem::exists(LogPath()) ? ReadFileBytes(LogPath()) : std::string();
  }

  TScratchFolders dir{
      {.Module = "bin/libQZWordAddin2.so", .AppData = "", .Documents = "", .Temp = "run"}};

 private:
  static void FixedClock(int64_t& seconds, int32_t& nanoseconds) {
    seconds = 1709647629;
    nanoseconds = 600000000;
  }
  static int32_t Utc(int64_t) { return 0; }
};

}  // namespace qz::test
