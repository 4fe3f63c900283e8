#include "platform/ProcessControl.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace platform {

// ----- in memory ------------------------------------------------------------------------------

bool TMemoryProcessControl::Terminate(const TProcessInfo& process) {
  auto it = std::find_if(Processes.begin(), Processes.end(), [&](const TProcessInfo& p) {
    return p.Pid == process.Pid && p.StartTime == process.StartTime;
  });
  if (it == Processes.end()) return false;
  Terminated.push_back(process.Pid);
  Processes.erase(it);
  return true;
}

// ----- Linux ----------------------------------------------------------------------------------

namespace {

std::string ProcFile(int pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

std::string ReadSmallFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The start time from /proc/<pid>/stat: the 20th field after the name's closing parenthesis
// (the name itself may hold blanks and parentheses).
std::optional<uint64_t> StartTimeOf(int pid) {
  const std::string stat = ReadSmallFile(ProcFile(pid, "stat"));
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  try {
    return std::stoull(field);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The real user id from the "Uid:" line of /proc/<pid>/status.
std::optional<uint32_t> RealUserOf(int pid) {
  std::ifstream in(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream values(line.substr(4));
    unsigned long uid = 0;
    if (values >> uid) return static_cast<uint32_t>(uid);
  }
  return std::nullopt;
}

std::string ProgramNameOf(int pid) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(ProcFile(pid, "exe").c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() &&
      target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    target.resize(target.size() - kDeleted.size());
  }
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

bool IsPidName(const char* name) {
  if (*name == '\0') return false;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// A descriptor closed when it goes out of scope.
struct TOwnedFd {
  explicit TOwnedFd(int fd) : Fd(fd) {}
  ~TOwnedFd() {
    if (Fd >= 0) close(Fd);
  }
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  int Fd;
};

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<TProcessInfo> TLinuxProcessControl::ListProcesses() {
  std::vector<TProcessInfo> result;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc"), closedir);
  if (!dir) return result;
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsPidName(entry->d_name)) continue;
    TProcessInfo info;
    info.Pid = std::atoi(entry->d_name);
    const auto user = RealUserOf(info.Pid);
    const auto start = StartTimeOf(info.Pid);
    if (!user || !start) continue;  // ended while the table was read
    info.User = *user;
    info.StartTime = *start;
    info.Name = ProgramNameOf(info.Pid);
    info.Comm = ReadSmallFile(ProcFile(info.Pid, "comm"));
    if (!info.Comm.empty() && info.Comm.back() == '\n') info.Comm.pop_back();
    result.push_back(std::move(info));
  }
  std::sort(result.begin(), result.end(),
            [](const TProcessInfo& a, const TProcessInfo& b) { return a.Pid < b.Pid; });
  return result;
}

uint32_t TLinuxProcessControl::CurrentUser() { return static_cast<uint32_t>(getuid()); }

int TLinuxProcessControl::CurrentProcess() { return static_cast<int>(getpid()); }

bool TLinuxProcessControl::Terminate(const TProcessInfo& process) {
  if (process.Pid <= 0) return false;
  // Holding a descriptor pins the process: once the start time matches, the signal reaches it
  // even if it ends and its id is reused meanwhile.
  const long fd = syscall(SYS_pidfd_open, process.Pid, 0);
  if (fd < 0) {
    if (errno != ENOSYS) return false;
    const auto start = StartTimeOf(process.Pid);
    return start && *start == process.StartTime && kill(process.Pid, SIGKILL) == 0;
  }
  const TOwnedFd pidFd(static_cast<int>(fd));
  const auto start = StartTimeOf(process.Pid);
  if (!start || *start != process.StartTime) return false;
  return syscall(SYS_pidfd_send_signal, pidFd.Fd, SIGKILL, nullptr, 0) == 0;
}

std::vector<TProcessInfo> FindUserProcesses(IProcessControl& control, std::string_view name,
                                            uint32_t user) {
  std::vector<TProcessInfo> result;
  if (name.empty()) return result;
  const int self = control.CurrentProcess();
  for (TProcessInfo& p : control.ListProcesses()) {
    if (p.User != user || p.Pid == self) continue;
    if (SameNameNoCase(p.Name, name) || SameNameNoCase(p.Comm, name)) result.push_back(p);
  }
  return result;
}

}  // namespace platform
