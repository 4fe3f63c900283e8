#include "foundation/files/QZExceptionLog.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXLoggers.h"
#include "platform/PlatformInfo.h"

namespace qz {

namespace {

constexpr int kMaxFrames = 64;

std::mutex gLock;
std::shared_ptr<TQZRealtimeLogger> gLogger;
WideString gLogFileName;
bool gStarted = false;
thread_local int gSilence = 0;

std::shared_ptr<TQZRealtimeLogger> Logger() {
  std::lock_guard<std::mutex> guard(gLock);
  return gLogger;
}

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::string Demangle(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = (status == 0 && text) ? text : name;
  std::free(text);
  return result;
}

std::string Hex(uintptr_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
  return buf;
}

WideString RenderFrames(void* const* frames, int count) {
  std::string text;
  const std::string program = BaseName(platform::ProgramFileName().c_str());
  for (int i = 0; i < count; ++i) {
    const auto addr = reinterpret_cast<uintptr_t>(frames[i]);
    Dl_info info{};
    void* extra = nullptr;
    if (i > 0) text += "\r\n";
    if (dladdr1(frames[i], &info, &extra, RTLD_DL_LINKMAP) == 0) {
      text += "<unknown module>";
      continue;
    }
    const auto* map = static_cast<const link_map*>(extra);
    // The program's own entry has no name.
    std::string module = (map && map->l_name && map->l_name[0]) ? BaseName(map->l_name) : program;
    text += module + "+" + Hex(addr - reinterpret_cast<uintptr_t>(info.dli_fbase));
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
      text += " (" + Demangle(info.dli_sname) + "+" +
              Hex(addr - reinterpret_cast<uintptr_t>(info.dli_saddr)) + ")";
    }
  }
  return UTF8ToWide(text);
}

void WriteEntry(WideStringView text) {
  if (auto logger = Logger()) logger->Log(TrimRight(text));
}

// ----- faults ---------------------------------------------------------------------------------
//
// The handler may only use what is safe inside a signal handler, so everything it needs (the
// file name in bytes, the UTC offset, the address ranges of the loaded modules) is prepared at
// start, and it formats into a buffer on its own stack.

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];
constexpr size_t kMaxModules = 256;

struct TModuleRange {
  uintptr_t Start = 0, End = 0, Base = 0;
  char Name[128] = {};
};

struct TFaultState {
  char LogName[4096] = {};
  int64_t UtcOffset = 0;
  TModuleRange Modules[kMaxModules];
  size_t ModuleCount = 0;
  struct sigaction Previous[kSignalCount];
  bool Installed = false;
  bool OwnAltStack = false;
};

TFaultState gFault;
alignas(16) char gAltStack[64 * 1024];

int CollectModule(dl_phdr_info* info, size_t, void* data) {
  auto* state = static_cast<TFaultState*>(data);
  if (state->ModuleCount >= kMaxModules) return 1;
  TModuleRange range;
  bool any = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    const uintptr_t end = start + ph.p_memsz;
    if (!any || start < range.Start) range.Start = start;
    if (!any || end > range.End) range.End = end;
    any = true;
  }
  if (!any) return 0;
  range.Base = info->dlpi_addr;
  std::string name = (info->dlpi_name && info->dlpi_name[0])
                         ? BaseName(info->dlpi_name)
                         : BaseName(platform::ProgramFileName().c_str());
  std::strncpy(range.Name, name.c_str(), sizeof range.Name - 1);
  state->Modules[state->ModuleCount++] = range;
  return 0;
}

// A byte buffer that never grows past its end.
struct TFaultText {
  char Data[8192];
  size_t Length = 0;

  void Add(const char* s) {
    while (*s && Length < sizeof Data) Data[Length++] = *s++;
  }
  void AddHex(uintptr_t v) {
    char digits[2 + 2 * sizeof v];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    Add("0x");
    while (n > 0 && Length < sizeof Data) Data[Length++] = digits[--n];
  }
  void AddNumber(int v) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0 && Length < sizeof Data) Data[Length++] = digits[--n];
  }
};

const char* FaultDescription(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV:
      return "Access violation";
    case SIGBUS:
      return "Bus error";
    case SIGILL:
      return "Illegal instruction";
    default:
      break;
  }
  switch (info ? info->si_code : 0) {
    case FPE_INTDIV:
      return "Division by zero";
    case FPE_INTOVF:
      return "Integer overflow";
    case FPE_FLTDIV:
      return "Floating point division by zero";
    case FPE_FLTOVF:
      return "Floating point overflow";
    case FPE_FLTUND:
      return "Floating point underflow";
    case FPE_FLTRES:
      return "Floating point inexact result";
    case FPE_FLTINV:
      return "Invalid floating point operation";
    default:
      return "Floating point exception";
  }
}

void OnFault(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  TFaultText text;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const TDateTime stamp =
      UnixTimeToDateTime(now.tv_sec + gFault.UtcOffset, static_cast<int32_t>(now.tv_nsec));
  text.Length = DefaultDateTimeTextUTF8(stamp, text.Data, sizeof text.Data);
  text.Add("\r\nOS Exception: ");
  text.Add(FaultDescription(sig, info));
  text.Add(" (signal ");
  text.AddNumber(sig);
  text.Add(")");
  if ((sig == SIGSEGV || sig == SIGBUS) && info != nullptr && info->si_code > 0) {
    text.Add(" accessing address ");
    text.AddHex(reinterpret_cast<uintptr_t>(info->si_addr));
  }
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this handler.
  for (int i = 1; i < count; ++i) {
    const auto addr = reinterpret_cast<uintptr_t>(frames[i]);
    text.Add("\r\n");
    const TModuleRange* module = nullptr;
    for (size_t m = 0; m < gFault.ModuleCount; ++m) {
      if (addr >= gFault.Modules[m].Start && addr < gFault.Modules[m].End) {
        module = &gFault.Modules[m];
        break;
      }
    }
    if (module == nullptr) {
      text.Add("<unknown module>");
      continue;
    }
    text.Add(module->Name);
    text.Add("+");
    text.AddHex(addr - module->Base);
  }
  text.Add("\r\n==========================================\r\n");
  const int fd = open(gFault.LogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    for (size_t done = 0; done < text.Length;) {
      const ssize_t n = write(fd, text.Data + done, text.Length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  // The handler that was there before takes over (the default one ends the process). A real
  // fault happens again when the instruction is retried; a signal sent by a program is sent
  // again.
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFaultSignals[i] == sig) sigaction(sig, &gFault.Previous[i], nullptr);
  }
  if (info == nullptr || info->si_code <= 0) raise(sig);
  errno = savedErrno;
}

void InstallFaultHandlers(const WideString& logName) {
  const std::string name = WideToSysPath(logName);
  if (name.empty() || name.size() >= sizeof gFault.LogName) return;
  std::memcpy(gFault.LogName, name.c_str(), name.size() + 1);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  gFault.UtcOffset = local.tm_gmtoff;
  gFault.ModuleCount = 0;
  dl_iterate_phdr(&CollectModule, &gFault);
  // The first call of backtrace loads the unwinder, which a signal handler must not do.
  void* warm[2];
  backtrace(warm, 2);
  char scratch[64];
  DefaultDateTimeTextUTF8(0, scratch, sizeof scratch);

  // A stack overflow needs a stack of its own to report on.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = gAltStack;
    own.ss_size = sizeof gAltStack;
    gFault.OwnAltStack = sigaltstack(&own, nullptr) == 0;
  }
  struct sigaction action {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kFaultSignals[i], &action, &gFault.Previous[i]);
  }
  gFault.Installed = true;
}

void RemoveFaultHandlers() {
  if (!gFault.Installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &gFault.Previous[i], nullptr);
  if (gFault.OwnAltStack) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == gAltStack &&
        !(current.ss_flags & SS_ONSTACK)) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    gFault.OwnAltStack = false;
  }
  gFault.Installed = false;
}

// ----- the raise notifier ---------------------------------------------------------------------

__attribute__((noinline)) void OnRaise(const Exception& e, const char* className) {
  if (gSilence > 0) return;
  if (!Logger()) return;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this notifier.
  const WideString stack = count > 1 ? RenderFrames(frames + 1, count - 1) : WideString();
  WideString text = AsciiToWide(className ? className : "Exception") + u": " + e.Message();
  if (!stack.empty()) text += u"\r\n" + stack;
  WriteEntry(text);
}

}  // namespace

// ----- module start and stop ------------------------------------------------------------------

void ExceptionLogStart() {
  if (ExceptionLogStarted()) return;
  // Failed internal checks already raise EAssertionFailed with the fixed message (QZ_CHECK).
  // The name is made before the lock is taken: a raise while making it must reach OnRaise.
  const WideString temp = GetTempFolder();
  WideString name;
  if (!temp.empty()) {
    name = temp + WideExtractFileName(WideChangeFileExt(GetThisModuleFileName(), u"_ExLog.log"));
  }
  std::lock_guard<std::mutex> guard(gLock);
  if (gStarted) return;
  if (!name.empty()) {
    gLogFileName = name;
    gLogger = std::make_shared<TQZRealtimeLogger>(name);
    InstallFaultHandlers(name);
  }
  SetRaiseNotifier(&OnRaise);
  gStarted = true;
}

void ExceptionLogStop() {
  std::lock_guard<std::mutex> guard(gLock);
  if (!gStarted) return;
  RemoveFaultHandlers();
  if (GetRaiseNotifier() == &OnRaise) SetRaiseNotifier(nullptr);
  gLogger.reset();
  gLogFileName.clear();
  gStarted = false;
}

bool ExceptionLogStarted() {
  std::lock_guard<std::mutex> guard(gLock);
  return gStarted;
}

WideString GetExceptionLogFileName() {
  std::lock_guard<std::mutex> guard(gLock);
  return gLogFileName;
}

void LogExceptionText(WideStringView text) {
  try {
    WriteEntry(text);
  } catch (...) {
  }
}

void LogForeignException(const std::exception& e) noexcept {
  if (dynamic_cast<const Exception*>(&e) != nullptr) return;
  try {
    WideString text = UTF8ToWide(Demangle(typeid(e).name())) + u": " + UTF8ToWide(e.what());
    const WideString stack = GetStackTraceText(1);
    if (!stack.empty()) text += u"\r\n" + stack;
    WriteEntry(text);
  } catch (...) {
  }
}

void LogCurrentException() noexcept {
  try {
    throw;
  } catch (const Exception&) {
    // Written when it was raised (or silent).
  } catch (const std::exception& e) {
    LogForeignException(e);
  } catch (...) {
    try {
      WriteEntry(u"Unknown exception\r\n" + GetStackTraceText(1));
    } catch (...) {
    }
  }
}

TExceptionLogSilence::TExceptionLogSilence() { ++gSilence; }
TExceptionLogSilence::~TExceptionLogSilence() { --gSilence; }

__attribute__((noinline)) WideString GetStackTraceText(int skip) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this function.
  const int first = 1 + (skip > 0 ? skip : 0);
  return count > first ? RenderFrames(frames + first, count - first) : WideString();
}

}  // namespace qz
