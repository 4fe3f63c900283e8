#include "foundation/files/QZExceptionReport.h"

#include <memory>
#include <mutex>

#include "foundation/files/QZExceptionLog.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz {

namespace {

std::mutex gReportLock;
TApplicationExceptionHandler gHandler;

TApplicationExceptionHandler Handler() {
  std::lock_guard<std::mutex> guard(gReportLock);
  return gHandler;
}

void Show(const TApplicationExceptionHandler& handler, const Exception& e) {
  if (!handler || e.IsSilent()) return;
  try {
    handler(e);
  } catch (...) {
    LogCurrentException();
  }
}

// An exception that stands for one already written to the log.
Exception Unlogged(WideString message) {
  TExceptionLogSilence silence;
  return Exception(std::move(message));
}

}  // namespace

ETerminatedUnexpected::ETerminatedUnexpected()
    : Exception(
          RaiseInfo{"ETerminatedUnexpected", false},
          Format(Translate(u"It is detected that %s was terminated unexpectedly"), {u"Bibrix"})) {}

void ExceptionReportStart(TApplicationExceptionHandler handler) {
  try {
    const WideString logName = GetExceptionLogFileName();
    if (!logName.empty() && WideFileExists(logName)) {
      if (!ThisModuleIsLibrary()) {
        std::unique_ptr<ETerminatedUnexpected> report;
        {
          // Written below as plain text, not as a raise with a stack.
          TExceptionLogSilence silence;
          report = std::make_unique<ETerminatedUnexpected>();
        }
        LogExceptionText(report->Message());
        // The report reads the log before it is deleted below.
        Show(handler, *report);
      }
      WideDeleteFile(logName);
    }
    LogExceptionText(u"Application Start");
    std::lock_guard<std::mutex> guard(gReportLock);
    gHandler = std::move(handler);
  } catch (...) {
    LogCurrentException();
  }
}

void ExceptionReportStop() {
  {
    std::lock_guard<std::mutex> guard(gReportLock);
    gHandler = nullptr;
  }
  const WideString logName = GetExceptionLogFileName();
  if (!logName.empty()) WideDeleteFile(logName);
}

void HandleCurrentException() noexcept {
  try {
    throw;
  } catch (const Exception& e) {
    Show(Handler(), e);
  } catch (const std::exception& e) {
    LogForeignException(e);
    try {
      Show(Handler(), Unlogged(UTF8ToWide(e.what())));
    } catch (...) {
    }
  } catch (...) {
    LogCurrentException();
    try {
      Show(Handler(), Unlogged(u"Unknown exception"));
    } catch (...) {
    }
  }
}

}  // namespace qz
