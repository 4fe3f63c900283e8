// QZLogViewer: shows the debug lines that programs send to the window captioned "DebuggerVex".
//
//   QZLogViewer [--caption TEXT] [--count N] [--timeout-ms MS] [--output FILE]
//               [--codepage N] [--folder DIR]
//
// Each line is printed as UTF-8 on standard output, or appended to FILE, which the viewer
// creates readable by the user alone. With --count the viewer ends after N lines, and with
// --timeout-ms after that time; it ends with exit code 1 when the time ran out before N lines
// came, or when its window or FILE cannot be had, and 2 for a wrong command line (a code page
// that this system cannot convert included). SIGINT and SIGTERM end it with 0.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/Clock.h"
#include "platform/SocketWindowMessages.h"
#include "tools/logviewer/LogViewer.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int) { gStop = 1; }

struct TArguments {
  std::string Caption = "DebuggerVex";
  long Count = 0;      // 0: no limit
  long TimeoutMs = 0;  // 0: no limit
  std::string Output;
  long CodePage = 0;  // 0: the system ANSI code page
  std::string Folder;
};

bool ParseNumber(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

bool ParseArguments(int argc, char** argv, TArguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--caption") {
      args.Caption = value;
    } else if (name == "--count") {
      if (!ParseNumber(value, args.Count)) return false;
    } else if (name == "--timeout-ms") {
      if (!ParseNumber(value, args.TimeoutMs)) return false;
    } else if (name == "--output") {
      args.Output = value;
    } else if (name == "--codepage") {
      if (!ParseNumber(value, args.CodePage)) return false;
    } else if (name == "--folder") {
      args.Folder = value;
    } else {
      return false;
    }
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: QZLogViewer [--caption TEXT] [--count N] [--timeout-ms MS] "
               "[--output FILE] [--codepage N] [--folder DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qz;
  TArguments args;
  if (!ParseArguments(argc, argv, args)) return Usage();
  // A code page without a converter would turn every line into nothing.
  if (args.CodePage != 0 &&
      (args.CodePage > INT32_MAX || !IsConvertibleCodePage(static_cast<int32_t>(args.CodePage)))) {
    std::fprintf(stderr, "QZLogViewer: code page %ld cannot be converted on this system\n",
                 args.CodePage);
    return Usage();
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  std::unique_ptr<tools::logviewer::TLogOutput> output;
  if (!args.Output.empty()) {
    try {
      output = std::make_unique<tools::logviewer::TLogOutput>(SysPathToWide(args.Output));
    } catch (const Exception& e) {
      std::fprintf(stderr, "QZLogViewer: %s\n", WideToSysPath(e.Message()).c_str());
      return 1;
    }
  }
  platform::TSocketWindowMessages::TOptions options;
  options.Folder = args.Folder;
  platform::TSocketWindowMessages windows(options);
  const int32_t codePage =
      args.CodePage ? static_cast<int32_t>(args.CodePage) : GetSystemAnsiCodePage();
  tools::logviewer::TLogViewer viewer(windows, SysPathToWide(args.Caption), codePage,
                                      [&output](const WideString& text) {
                                        if (output) {
                                          output->WriteLine(text);
                                          return;
                                        }
                                        std::fprintf(stdout, "%s\n", WideToSysPath(text).c_str());
                                        std::fflush(stdout);
                                      });
  if (!viewer.Open()) {
    std::fprintf(stderr, "QZLogViewer: cannot open a window captioned \"%s\"\n",
                 args.Caption.c_str());
    return 1;
  }
  platform::TSystemClock clock;
  const uint64_t end = clock.NowMs() + static_cast<uint64_t>(args.TimeoutMs);
  while (!gStop && (args.Count == 0 || viewer.Lines() < args.Count)) {
    uint32_t wait = 200;
    if (args.TimeoutMs > 0) {
      const uint64_t now = clock.NowMs();
      if (now >= end) break;
      wait = static_cast<uint32_t>(std::min<uint64_t>(wait, end - now));
    }
    viewer.ProcessMessages(wait);
  }
  output.reset();
  if (args.Count > 0 && viewer.Lines() < args.Count && !gStop) {
    std::fprintf(stderr, "QZLogViewer: %d of %ld lines arrived before the time ran out\n",
                 viewer.Lines(), args.Count);
    return 1;
  }
  return 0;
}
