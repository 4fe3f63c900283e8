#include "platform/Processes.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "base/QZXSysPath.h"

extern char** environ;

namespace platform {

// ----- in memory ------------------------------------------------------------------------------

TProcessHandle TMemoryProcesses::Start(const std::vector<qz::WideString>& argv, int showCommand) {
  Starts.push_back({argv, showCommand});
  TScript script;
  if (!Scripts.empty()) {
    script = Scripts.front();
    Scripts.pop_front();
  }
  if (!script.Starts) return 0;
  const TProcessHandle handle = FNext++;
  FRunning[handle] = script;
  return handle;
}

std::optional<int> TMemoryProcesses::Wait(TProcessHandle process, uint32_t timeoutMs) {
  WaitTimeouts.push_back(timeoutMs);
  auto it = FRunning.find(process);
  if (it == FRunning.end()) return std::nullopt;
  if (timeoutMs != INFINITE && it->second.RunningWaits > 0) {
    --it->second.RunningWaits;
    return std::nullopt;
  }
  return it->second.ExitCode;
}

void TMemoryProcesses::Terminate(TProcessHandle process) { Terminated.push_back(process); }

void TMemoryProcesses::Close(TProcessHandle process) {
  Closed.push_back(process);
  FRunning.erase(process);
}

// ----- Linux ----------------------------------------------------------------------------------

namespace {

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A child let go while still running is waited for on a thread of its own, so that it never
// lingers as a zombie.
void ReapInBackground(int pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

class TSpawnSettings {
 public:
  TSpawnSettings() {
    posix_spawn_file_actions_init(&FActions);
    posix_spawnattr_init(&FAttr);
    // Descriptors of this process, whoever opened them, never reach the child.
    posix_spawn_file_actions_addclosefrom_np(&FActions, 3);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&FAttr, &mask);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&FAttr, &defaults);
    posix_spawnattr_setflags(&FAttr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~TSpawnSettings() {
    posix_spawnattr_destroy(&FAttr);
    posix_spawn_file_actions_destroy(&FActions);
  }
  TSpawnSettings(const TSpawnSettings&) = delete;
  TSpawnSettings& operator=(const TSpawnSettings&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &FActions; }
  const posix_spawnattr_t* Attr() const { return &FAttr; }

 private:
  posix_spawn_file_actions_t FActions;
  posix_spawnattr_t FAttr;
};

// Starts the program; answers its pid, or 0.
int SpawnProgram(const std::vector<qz::WideString>& argv) {
  if (argv.empty() || argv[0].empty()) return 0;
  std::vector<std::string> args;
  args.reserve(argv.size());
  for (const auto& a : argv) {
    // An argument cannot carry a NUL to the program; cutting it would pass something else.
    if (a.find(u'\0') != qz::WideString::npos) return 0;
    args.push_back(qz::WideToSysPath(a));
  }
  std::vector<char*> cargv;
  cargv.reserve(args.size() + 1);
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  TSpawnSettings settings;
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0].c_str(), settings.Actions(), settings.Attr(), cargv.data(),
                   environ) != 0) {
    return 0;
  }
  return pid;
}

// A descriptor that becomes readable when the child ends; -1 on kernels without pidfd, where
// waiting falls back to polling.
int OpenPidFd(int pid) {
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
}

// Waits until the pid can be reaped or the time is up; true when it can.
bool WaitReady(int pid, int pidFd, uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const bool unlimited = timeoutMs == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
  auto remaining = [&]() -> int {
    if (unlimited) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
  };
  if (pidFd >= 0) {
    while (true) {
      pollfd p{pidFd, POLLIN, 0};
      const int rc = poll(&p, 1, remaining());
      if (rc > 0) return true;
      if (rc == 0) return false;
      if (errno != EINTR) break;  // fall back to polling below
    }
  }
  int pause = 1;
  while (true) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    const int left = remaining();
    if (left == 0) return false;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(left < 0 ? pause : std::min(pause, left)));
    pause = std::min(pause * 2, 20);
  }
}

}  // namespace

TLinuxProcesses::~TLinuxProcesses() {
  for (auto& [handle, child] : FChildren) {
    if (child.PidFd >= 0) close(child.PidFd);
    if (!child.ExitCode) ReapInBackground(child.Pid);
  }
}

TProcessHandle TLinuxProcesses::Start(const std::vector<qz::WideString>& argv, int) {
  const int pid = SpawnProgram(argv);
  if (pid <= 0) return 0;
  std::lock_guard<std::mutex> guard(FLock);
  FChildren[pid] = TChild{pid, OpenPidFd(pid), std::nullopt};
  return pid;
}

std::optional<int> TLinuxProcesses::Reap(TChild& child, bool block) {
  if (child.ExitCode) return child.ExitCode;
  int status = 0;
  pid_t rc;
  do {
    rc = waitpid(child.Pid, &status, block ? 0 : WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc == child.Pid) {
    child.ExitCode = ExitCodeOf(status);
  } else if (rc < 0) {
    // Someone else reaped it (for example a SIGCHLD set to be ignored): it has ended, with an
    // exit code nobody can tell.
    child.ExitCode = -1;
  }
  return child.ExitCode;
}

std::optional<int> TLinuxProcesses::Wait(TProcessHandle process, uint32_t timeoutMs) {
  int pid = 0;
  int pidFd = -1;
  {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FChildren.find(process);
    if (it == FChildren.end()) return std::nullopt;
    if (it->second.ExitCode) return it->second.ExitCode;
    pid = it->second.Pid;
    pidFd = it->second.PidFd;
  }
  if (!WaitReady(pid, pidFd, timeoutMs)) return std::nullopt;
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FChildren.find(process);
  if (it == FChildren.end()) return std::nullopt;
  return Reap(it->second, false);
}

void TLinuxProcesses::Terminate(TProcessHandle process) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FChildren.find(process);
  if (it == FChildren.end() || it->second.ExitCode) return;
  kill(it->second.Pid, SIGKILL);
  Reap(it->second, true);
}

void TLinuxProcesses::Close(TProcessHandle process) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FChildren.find(process);
  if (it == FChildren.end()) return;
  TChild& child = it->second;
  if (child.PidFd >= 0) close(child.PidFd);
  if (!Reap(child, false)) ReapInBackground(child.Pid);
  FChildren.erase(it);
}

std::optional<int> LaunchHelperProgram(const std::vector<qz::WideString>& argv, unsigned waitMs) {
  TLinuxProcesses processes;
  const TProcessHandle p = processes.Start(argv, 1);
  if (p == 0) return std::nullopt;
  std::optional<int> code = processes.Wait(p, waitMs);
  processes.Close(p);
  return code ? *code : 0;
}

}  // namespace platform
