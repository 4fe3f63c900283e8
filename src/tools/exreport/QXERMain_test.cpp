#include "tools/exreport/QXERMain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "testsupport/TestSupport.h"

namespace qz::tools::exreport {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class ReportParamsTest : public ::testing::Test {
 protected:
  ReportParamsTest() {
    SetBuildProfile(TBuildProfile::bpReportSender);
    SetSystemAnsiCodePage(1252);
    Log("log.txt", "Exception: access violation\r\n");
  }
  ~ReportParamsTest() override { SetBuildProfile(TBuildProfile::bpWordAddinX64); }

  WideString Log(const std::string& name, const std::string& bytes) {
    qz::test::WriteFileBytes(Dir.Path() / name, bytes);
    return Path(name);
  }
  WideString Path(const std::string& name) const {
    return SysPathToWide((Dir.Path() / name).string());
  }

  qz::test::TempDir Dir;
};

TEST_F(ReportParamsTest, ExactlyTheThreeSwitchesInTheirOrderAreTaken) {
  const WideString f = u"-f" + Path("log.txt");
  const WideString message = u"Access \"violation\" at 0x00\r\n\r\n\r\nIs this an error?";
  struct Case {
    const char* Name;
    std::vector<WideString> Args;
    TParseResult Result;
  };
  const std::vector<Case> cases = {
      {"the three in order", {f, u"-n3.1 Pro", u"-e" + message}, TParseResult::prOk},
      {"empty version and message", {f, u"-n", u"-e"}, TParseResult::prOk},
      {"wrong order", {u"-n3.1", f, u"-eX"}, TParseResult::prBadCommandLine},
      {"two", {f, u"-n3.1"}, TParseResult::prBadCommandLine},
      {"four", {f, u"-n3.1", u"-eX", u"-eY"}, TParseResult::prBadCommandLine},
      {"none", {}, TParseResult::prBadCommandLine},
      {"a switch in upper case",
       {u"-F" + Path("log.txt"), u"-n3.1", u"-eX"},
       TParseResult::prBadCommandLine},
      {"a blank before a switch", {f, u"-n", u" -eX"}, TParseResult::prBadCommandLine},
      {"a log that is gone",
       {u"-f" + Path("gone.txt"), u"-n3.1", u"-eX"},
       TParseResult::prUnreadableLog},
      {"a folder for a log",
       {u"-f" + SysPathToWide(Dir.Path().string()), u"-n3.1", u"-eX"},
       TParseResult::prUnreadableLog},
      {"no log name", {u"-f", u"-n3.1", u"-eX"}, TParseResult::prUnreadableLog},
      {"a quoted log name is a name with quotes",
       {u"-f\"" + Path("log.txt") + u"\"", u"-n3.1", u"-eX"},
       TParseResult::prUnreadableLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportParams params;
    params.Version = u"untouched";
    EXPECT_EQ(ParseReportParams(c.Args, params), c.Result);
    if (c.Result != TParseResult::prOk) {
      EXPECT_EQ(params.Version, u"untouched");
    }
  }
  TReportParams params;
  ASSERT_EQ(ParseReportParams({f, u"-n3.1 Pro", u"-e" + message}, params), TParseResult::prOk);
  EXPECT_EQ(params.Version, u"3.1 Pro");
  EXPECT_EQ(params.Message, message) << "taken as given, quotes and line breaks included";
  EXPECT_EQ(params.LogText, u"Exception: access violation\r\n");
}

TEST_F(ReportParamsTest, TheExceptionTimeIsTheLogsLastWriteTime) {
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Dir.Path() / "log.txt").c_str(), times, 0), 0);
  TReportParams params;
  ASSERT_EQ(ParseReportParams({u"-f" + Path("log.txt"), u"-n1", u"-e"}, params),
            TParseResult::prOk);
  EXPECT_EQ(params.ExceptionUnixTime, 1700000000);
  EXPECT_DOUBLE_EQ(params.ExceptionTime, UnixTimeToLocalDateTime(1700000000));
}

TEST_F(ReportParamsTest, TheLogIsReadInItsEncoding) {
  struct Case {
    const char* Name;
    std::string Bytes;
    WideString Text;
  };
  const std::vector<Case> cases = {
      {"UTF-16LE with its mark", "\xFF\xFEh\0\xE9\0"s, u"h\x00E9"},
      {"UTF-16LE without a mark", "h\0\xE9\0"s, u"h\x00E9"},
      {"UTF-16BE with its mark", "\xFE\xFF\0h\0\xE9"s, u"h\x00E9"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       u"caf\x00E9"},
      {"UTF-8 without a mark", "caf\xC3\xA9 \xE4\xBD\xA0", u"caf\x00E9 \x4F60"},
      {"ANSI", "caf\xE9", u"caf\x00E9"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportParams params;
    ASSERT_EQ(ParseReportParams({u"-f" + Log("enc.log", c.Bytes), u"-n1", u"-e"}, params),
              TParseResult::prOk);
    EXPECT_EQ(params.LogText, c.Text);
  }
}

TEST(ReportTextTest, SectionsFollowTheChosenContents) {
  TFixedSysInfo sys;
  TReportParams params;
  params.Version = u"3.1 Pro";
  params.LogText = u"Exception: boom\r\n";
  const WideString infos = u"QZ Infos:\r\n  3.1 Pro\r\n\r\nException: boom\r\n";
  const WideString hardware =
      u"Hardware Infos:\r\n  " + sys.Cpu + u"\r\n  " + sys.Memory + u"\r\n\r\n";
  const WideString os = u"OS Infos:\r\n  " + sys.Os + u"\r\n\r\n";
  struct Case {
    const char* Name;
    int Flags;
    WideString Notes;
    WideString Report;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", 0, u"my notes", infos},
      {"hardware", kContentHardware, u"", hardware + infos},
      {"operating system", kContentOS, u"", os + infos},
      {"everything", 7, u"  first\r\nsecond\nthird \r\n\r\n",
       hardware + os + u"Notes:\r\n  first\r\n  second\r\n  third\r\n\r\n" + infos},
      {"notes not chosen", kContentOS, u"my notes", os + infos},
      {"notes left at the default", 7, DefaultNotesText(), hardware + os + infos},
      {"the default with blanks around it", kContentNotes, u"\r\n " + DefaultNotesText() + u"  ",
       infos},
      {"blank notes", kContentNotes, u" \r\n ", infos},
      {"notes with an inner blank line", kContentNotes, u"a\r\n\r\nb",
       u"Notes:\r\n  a\r\n  \r\n  b\r\n\r\n" + infos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BuildReportText(params, c.Flags, c.Notes, sys), c.Report);
  }
}

TEST(ReportTextTest, TheFileNameHoldsNoCharacterAFileNameCannot) {
  struct Case {
    WideString Version;
    WideString Name;
  };
  const std::vector<Case> cases = {
      {u"3.1 Pro", u"QZ ExReport (3_1 Pro) 20240305140709.exrpt"},
      {u"v2:x64/beta", u"QZ ExReport (v2_x64_beta) 20240305140709.exrpt"},
      {u"a\"b*c<d>e?f\\g|h\r\ni", u"QZ ExReport (a_b_c_d_e_f_g_h__i) 20240305140709.exrpt"},
      {u"\x7248\x672C", u"QZ ExReport (\x7248\x672C) 20240305140709.exrpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToSysPath(c.Version));
    TReportParams params;
    params.Version = c.Version;
    params.ExceptionTime = EncodeDateTime(2024, 3, 5, 14, 7, 9, 500);
    EXPECT_EQ(ReportFileName(params), c.Name);
  }
  EXPECT_EQ(FormatReportTime(EncodeDateTime(1999, 12, 31, 23, 59, 58, 0)), u"19991231235958");
}

}  // namespace
}  // namespace qz::tools::exreport
