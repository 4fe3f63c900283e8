// Starting programs and waiting for them. A program is named by an argument vector, never by a
// command line that a shell would interpret.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/QZXBase.h"

namespace platform {

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;
// The exit code a running program reports.
inline constexpr int STILL_ACTIVE = 259;

// A started program as its starter holds it until Close; 0 stands for none.
using TProcessHandle = std::int64_t;

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // Starts argv[0] (looked up on the search path when it holds no "/") with the arguments after
  // it; the window, if any, is shown with showCommand. Answers 0 when it could not start.
  virtual TProcessHandle Start(const std::vector<qz::WideString>& argv, int showCommand) = 0;
  // Waits up to timeoutMs (INFINITE: without limit, 0: only looks) for the program to end and
  // answers its exit code; nothing while it still runs.
  virtual std::optional<int> Wait(TProcessHandle process, uint32_t timeoutMs) = 0;
  // Ends the program at once.
  virtual void Terminate(TProcessHandle process) = 0;
  // Lets go of the program; one still running goes on, and is reaped when it ends.
  virtual void Close(TProcessHandle process) = 0;
};

// For tests: records each start and plays a scripted program.
class TMemoryProcesses : public IProcesses {
 public:
  struct TScript {
    bool Starts = true;
    int ExitCode = 0;
    // How many Wait calls with a finite time-out find the program still running; a wait without
    // limit always sees it end.
    int RunningWaits = 0;
  };
  struct TStart {
    std::vector<qz::WideString> Argv;
    int ShowCommand;
  };

  TProcessHandle Start(const std::vector<qz::WideString>& argv, int showCommand) override;
  std::optional<int> Wait(TProcessHandle process, uint32_t timeoutMs) override;
  void Terminate(TProcessHandle process) override;
  void Close(TProcessHandle process) override;

  // Scripts of the next starts in order; when none is left a program starts and exits with 0.
  std::deque<TScript> Scripts;
  std::vector<TStart> Starts;
  std::vector<uint32_t> WaitTimeouts;
  std::vector<TProcessHandle> Terminated;
  std::vector<TProcessHandle> Closed;

 private:
  std::map<TProcessHandle, TScript> FRunning;
  TProcessHandle FNext = 1;
};

// Linux: posix_spawn with the caller's argument vector; descriptors above the standard three are
// closed in the child, the signal mask is cleared and signal dispositions are reset. A program
// that dies of a signal reports 128 + the signal number, as shells do.
class TLinuxProcesses : public IProcesses {
 public:
  TLinuxProcesses() = default;
  ~TLinuxProcesses() override;
  TLinuxProcesses(const TLinuxProcesses&) = delete;
  TLinuxProcesses& operator=(const TLinuxProcesses&) = delete;

  TProcessHandle Start(const std::vector<qz::WideString>& argv, int showCommand) override;
  std::optional<int> Wait(TProcessHandle process, uint32_t timeoutMs) override;
  void Terminate(TProcessHandle process) override;
  void Close(TProcessHandle process) override;

 private:
  struct TChild {
    int Pid = 0;
    int PidFd = -1;
    std::optional<int> ExitCode;
  };
  std::optional<int> Reap(TChild& child, bool block);

  std::mutex FLock;
  std::map<TProcessHandle, TChild> FChildren;
};

// Starts a helper program (a desktop opener or browser) and gives it waitMs to report: answers
// its exit code when it ended in time, 0 when it still runs (it is reaped in the background),
// and nothing when it could not start.
std::optional<int> LaunchHelperProgram(const std::vector<qz::WideString>& argv, unsigned waitMs);

}  // namespace platform
