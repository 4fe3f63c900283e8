#include "platform/ProcessControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/Processes.h"

namespace platform {
namespace {

TEST(ProcessControlTest, FindUserProcessesMatchesNameAndUserAndLeavesItselfOut) {
  TMemoryProcessControl control;
  control.User = 1000;
  control.Self = 10;
  control.Processes = {
      {10, 1000, "Bibrix.exe", "Bibrix.exe", 1},  // the caller itself
      {11, 1000, "bibrix.EXE", "bibrix.EXE", 2},  // letters compared without case
      {12, 1001, "Bibrix.exe", "Bibrix.exe", 3},  // another user's
      {13, 1000, "sh", "Bibrix.exe", 4},          // a script of that name
      {14, 1000, "Bibrix.exe.bak", "Bibrix.exe.b", 5},
      {15, 1000, "", "", 6},
  };
  std::vector<int> pids;
  for (const TProcessInfo& p : FindUserProcesses(control, "Bibrix.exe", 1000)) {
    pids.push_back(p.Pid);
  }
  EXPECT_EQ(pids, (std::vector<int>{11, 13}));
  EXPECT_TRUE(FindUserProcesses(control, "", 1000).empty());
}

TEST(LinuxProcessControlTest, FindsAndEndsAProgramOfThisUserAndNoLaterOne) {
  TLinuxProcesses processes;
  const TProcessHandle child = processes.Start({u"/bin/sleep", u"30"}, SW_SHOWNORMAL);
  ASSERT_NE(child, 0);
  TLinuxProcessControl control;
  const std::vector<TProcessInfo> found =
      FindUserProcesses(control, "SLEEP", control.CurrentUser());
  auto it = std::find_if(found.begin(), found.end(),
                         [&](const TProcessInfo& p) { return p.Pid == child; });
  ASSERT_NE(it, found.end());
  EXPECT_EQ(it->Name, "sleep");
  EXPECT_GT(it->StartTime, 0u);
  for (const TProcessInfo& p : FindUserProcesses(control, "sleep", control.CurrentUser() + 1)) {
    EXPECT_NE(p.Pid, child);
  }

  // Another start time names another process: it is left alone.
  TProcessInfo other = *it;
  other.StartTime += 1;
  EXPECT_FALSE(control.Terminate(other));
  EXPECT_EQ(processes.Wait(child, 0), std::nullopt);

  EXPECT_TRUE(control.Terminate(*it));
  EXPECT_EQ(processes.Wait(child, 5000), 128 + 9);
  EXPECT_FALSE(control.Terminate(*it));  // ended and reaped
  processes.Close(child);
}

}  // namespace
}  // namespace platform
