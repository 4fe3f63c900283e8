#include "tools/exreport/QZSysInfo.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/QZXSysPath.h"

namespace qz::tools::exreport {
namespace {

// Two processors of two cores with two threads each, as x86 kernels list them.
std::string IntelCpuInfo() {
  std::string text;
  int processor = 0;
  for (int package = 0; package < 2; ++package) {
    for (int thread = 0; thread < 2; ++thread) {
      for (int core = 0; core < 2; ++core) {
        text += "processor\t: " + std::to_string(processor++) + "\n";
        text += "vendor_id\t: GenuineIntel\n";
        text += "model name\t: Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz\n";
        text += "physical id\t: " + std::to_string(package) + "\n";
        text += "siblings\t: 4\n";
        text += "core id\t\t: " + std::to_string(core) + "\n";
        text += "cpu cores\t: 2\n";
        text += "flags\t\t: fpu vme de pse tsc msr pae mce cx8 apic sep ht tm pbe\n\n";
      }
    }
  }
  return text;
}

TEST(SysInfoTest, TheProcessorLineCountsThreadsAndCores) {
  struct Case {
    const char* Name;
    std::string CpuInfo;
    std::string Line;
  };
  const std::vector<Case> cases = {
      {"two packages with threads", IntelCpuInfo(),
       "CPU: Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz, 8 LCore, 4 PCore, with HT"},
      {"a virtual machine without core ids",
       "processor\t: 0\nmodel name\t: AMD EPYC 7B12\ncpu cores\t: 2\nflags\t\t: fpu sse\n\n"
       "processor\t: 1\nmodel name\t: AMD EPYC 7B12\ncpu cores\t: 2\nflags\t\t: fpu sse\n",
       "CPU: AMD EPYC 7B12, 2 LCore, 2 PCore, without HT"},
      {"ARM without a model name",
       "processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\n\nprocessor\t: 1\n"
       "BogoMIPS\t: 48.00\n\nHardware\t: BCM2835\n",
       "CPU: BCM2835, 2 LCore, 2 PCore, without HT"},
      {"a name beyond 48 characters",
       "processor\t: 0\nmodel name\t: " + std::string(40, 'x') + "        yyyyyyyyyy\n",
       "CPU: " + std::string(40, 'x') + ", 1 LCore, 1 PCore, without HT"},
      {"nothing known", "", "CPU: Unknown, 0 LCore, 0 PCore, without HT"},
      {"a flag that only begins with ht", "processor : 0\nflags : fpu htx\n",
       "CPU: Unknown, 1 LCore, 1 PCore, without HT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WideToSysPath(CpuLineFromCpuInfo(c.CpuInfo)), c.Line);
  }
}

TEST(SysInfoTest, MemoryFiguresAreSixtyFourBitTotals) {
  struct Case {
    const char* Name;
    std::string MemInfo;
    std::string Line;
  };
  const std::vector<Case> cases = {
      {"64 GiB",
       "MemTotal:       67108864 kB\nMemFree:         1024 kB\nMemAvailable:   33554944 kB\n",
       "Memory: 65536.00M Total, 32768.50M Free"},
      {"2 TiB", "MemTotal: 2147483648 kB\nMemAvailable: 2147483648 kB\n",
       "Memory: 2097152.00M Total, 2097152.00M Free"},
      {"an old kernel without MemAvailable", "MemTotal: 1048576 kB\nMemFree: 524288 kB\n",
       "Memory: 1024.00M Total, 512.00M Free"},
      {"nothing", "", "Memory: 0.00M Total, 0.00M Free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WideToSysPath(MemoryLineFromMemInfo(c.MemInfo)), c.Line);
  }
}

TEST(SysInfoTest, TheSystemLineNamesDistributionKernelAndMachine) {
  struct Case {
    TOsFacts Facts;
    std::string Line;
  };
  const std::vector<Case> cases = {
      {{u"Debian GNU/Linux 12 (bookworm)", u"Linux", u"6.1.0-18-amd64", u"x86_64"},
       "Debian GNU/Linux 12 (bookworm) (Linux 6.1, Build 0: 6.1.0-18-amd64 x86_64)"},
      {{u"", u"Linux", u"5.15.146.1-microsoft-standard-WSL2", u"x86_64"},
       "Unknown (Linux 5.15, Build 146: 5.15.146.1-microsoft-standard-WSL2 x86_64)"},
      {{u"Alpine", u"Linux", u"6", u""}, "Alpine (Linux 6.0, Build 0: 6)"},
      {{u"", u"", u"", u""}, "Unknown (Unknown 0.0, Build 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(WideToSysPath(OsLineFromFacts(c.Facts)), c.Line);
  }
  EXPECT_EQ(PrettyNameFromOsRelease("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                    "(bookworm)\"\nID=debian\n"),
            u"Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME='Say \"hi\"'\n"), u"Say \"hi\"");
  EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME=\"A \\\"quoted\\\" one\"\n"), u"A \"quoted\" one");
  EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME=Plain\n"), u"Plain");
  EXPECT_EQ(PrettyNameFromOsRelease("NAME=x\n"), u"");
}

TEST(SysInfoTest, TheRunningMachineGivesLinesOfTheirShape) {
  TLinuxSysInfo info;
  EXPECT_TRUE(std::regex_match(WideToSysPath(info.CpuLine()),
                               std::regex(R"(CPU: .+, \d+ LCore, \d+ PCore, with(out)? HT)")));
  EXPECT_TRUE(std::regex_match(WideToSysPath(info.MemoryLine()),
                               std::regex(R"(Memory: \d+\.\d\dM Total, \d+\.\d\dM Free)")));
  EXPECT_TRUE(std::regex_match(WideToSysPath(info.OsLine()),
                               std::regex(R"(.+ \(Linux \d+\.\d+, Build \d+: .+\))")));
}

}  // namespace
}  // namespace qz::tools::exreport
