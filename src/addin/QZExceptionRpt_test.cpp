// The crash hand-off: which exceptions are serious in which build, the texts of the boxes, and
// the report sender started with an argument vector that keeps quotes and line breaks intact.
#include "addin/QZExceptionRpt.h"

#include <gtest/gtest.h>

#include "foundation/files/QZExceptionReport.h"
#include "platform/PlatformServices.h"

namespace qz::addin {
namespace {

const WideString kQuestion =
    u"\r\n\r\n\r\nException occurred as above, do you think this is an error of Bibrix itself?";

TEST(QZExceptionRptTest, TextsAndBoxesByKind) {
  struct Case {
    const char* Name;
    std::function<void()> Raise;
    TBuildProfile Profile;
    WideString Text;
    WideString Caption;
    uint32_t Flags;
  };
  const Case cases[] = {
      {"assertion x64", [] { throw EAssertionFailed(u"broken"); }, TBuildProfile::bpWordAddinX64,
       u"broken." + kQuestion, u"Bibrix", platform::MB_ICONERROR | platform::MB_YESNO},
      {"terminated x64", [] { throw ETerminatedUnexpected(); }, TBuildProfile::bpWordAddinX64,
       u"It is detected that Bibrix was terminated unexpectedly." + kQuestion, u"Bibrix",
       platform::MB_ICONERROR | platform::MB_YESNO},
      {"assertion x86", [] { throw EAssertionFailed(u"broken."); },
       TBuildProfile::bpWordAddinX86, u"broken.", u"Error", platform::MB_ICONERROR},
      {"warning", [] { throw EWarning(u"careful"); }, TBuildProfile::bpWordAddinX64, u"careful.",
       u"Warning", platform::MB_ICONWARNING},
      {"empty error", [] { throw EArgumentError(u""); }, TBuildProfile::bpWordAddinX64, u"",
       u"Error", platform::MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    platform::TScopedMemoryServices services;
    services.MessageBoxes.Answers = {platform::IDNO};
    TQZExceptionRpt rpt(u"/opt/qz/QZWordAddin2Win64.so", c.Profile);
    try {
      c.Raise();
    } catch (const Exception& e) {
      rpt.HandleException(&e);
    }
    ASSERT_EQ(services.MessageBoxes.Calls.size(), 1u);
    EXPECT_EQ(services.MessageBoxes.Calls[0].Text, c.Text);
    EXPECT_EQ(services.MessageBoxes.Calls[0].Caption, c.Caption);
    EXPECT_EQ(services.MessageBoxes.Calls[0].Flags & 0xFF, c.Flags);
    EXPECT_TRUE(services.Processes.Starts.empty());  // No starts nothing
  }
}

TEST(QZExceptionRptTest, YesStartsTheSenderWithOneArgumentPerSwitch) {
  platform::TScopedMemoryServices services;
  services.MessageBoxes.Answers = {platform::IDYES};
  TQZExceptionRpt rpt(u"/opt/qz/QZWordAddin2Win64.so", TBuildProfile::bpWordAddinX64);
  const WideString message = u"Say \"hi\"\nnow";
  try {
    throw EAssertionFailed(message);
  } catch (const Exception& e) {
    rpt.HandleException(&e);
  }
  ASSERT_EQ(services.Processes.Starts.size(), 1u);
  const auto& argv = services.Processes.Starts[0].Argv;
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[0], u"/opt/qz/qzreport");
  EXPECT_EQ(argv[1].substr(0, 2), u"-f");
  EXPECT_EQ(argv[2], u"-n3.0 Professional");
  EXPECT_EQ(argv[3], u"-e" + message + u"." + kQuestion);
  EXPECT_EQ(services.Processes.WaitTimeouts, (std::vector<uint32_t>{platform::INFINITE}));
  rpt.HandleException(nullptr);  // nothing
  EXPECT_EQ(services.MessageBoxes.Calls.size(), 1u);
}

TEST(QZExceptionRptTest, ASenderThatDoesNotStartChangesNothing) {
  platform::TScopedMemoryServices services;
  services.Processes.Scripts.push_back({.Starts = false});
  TQZExceptionRpt rpt(u"/opt/qz/QZWordAddin2Win64.so", TBuildProfile::bpWordAddinX64);
  EXPECT_NO_THROW(rpt.StartErrorReport(u"text"));
  EXPECT_EQ(ErrorReportCommandLine(u"C:\\qz\\a.dll", u"L", u"V", u"T"),
            (std::vector<WideString>{u"C:\\qz\\qzreport", u"-fL", u"-nV", u"-eT"}));
}

}  // namespace
}  // namespace qz::addin
