// The other processes of the machine: which program each runs for which user, and ending one.
// Starting programs and waiting for them is IProcesses' (Processes.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TProcessInfo {
  int Pid = 0;
  uint32_t User = 0;  // the real user id it runs for
  // The file name (no folder) of the program it runs, and the short name the process goes by
  // (for a script, the script's name); either may be empty when the system does not tell.
  std::string Name;
  std::string Comm;
  // When it started (clock ticks since boot); with Pid it names this process and no later one
  // that was given the same id.
  uint64_t StartTime = 0;
};

class IProcessControl {
 public:
  virtual ~IProcessControl() = default;
  // A snapshot of the processes that can be seen; ended ones may linger in it.
  virtual std::vector<TProcessInfo> ListProcesses() = 0;
  virtual uint32_t CurrentUser() = 0;
  virtual int CurrentProcess() = 0;
  // Ends the process at once, as the operating system's hard termination does. False when it
  // has already ended, its id now names another process, or it may not be ended.
  virtual bool Terminate(const TProcessInfo& process) = 0;
};

// For tests: a scripted process table; Terminate removes the entry and records it.
class TMemoryProcessControl : public IProcessControl {
 public:
  std::vector<TProcessInfo> ListProcesses() override { return Processes; }
  uint32_t CurrentUser() override { return User; }
  int CurrentProcess() override { return Self; }
  bool Terminate(const TProcessInfo& process) override;

  std::vector<TProcessInfo> Processes;
  uint32_t User = 1000;
  int Self = 1;
  std::vector<int> Terminated;
};

// Linux: the table of /proc. Termination is SIGKILL through a process descriptor taken after
// the start time was checked again, so a reused id is never hit.
class TLinuxProcessControl : public IProcessControl {
 public:
  std::vector<TProcessInfo> ListProcesses() override;
  uint32_t CurrentUser() override;
  int CurrentProcess() override;
  bool Terminate(const TProcessInfo& process) override;
};

// The processes of User that run the program Name (its file name or its short name equals
// Name, ASCII letters compared without case), the calling process left out.
std::vector<TProcessInfo> FindUserProcesses(IProcessControl& control, std::string_view name,
                                            uint32_t user);

}  // namespace platform
