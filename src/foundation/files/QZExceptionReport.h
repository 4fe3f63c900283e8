// The crash hand-off of the add-in: at its start it deals with a log left from a run that did
// not stop normally and opens the new log with "Application Start"; at its stop it deletes the
// log, so after a normal run no log remains. It stands on the exception log, which starts first.
#pragma once

#include <functional>

#include "base/QZXBase.h"

namespace qz {

// The earlier run of a program ended without stopping its log.
class ETerminatedUnexpected : public Exception {
 public:
  // "It is detected that Bibrix was terminated unexpectedly" (translated).
  ETerminatedUnexpected();
  const char* ClassName() const noexcept override { return "ETerminatedUnexpected"; }
};

// The application's handler of exceptions that entry points catch (its dialogs and the hand-off
// to the error-report sender belong to the add-in).
using TApplicationExceptionHandler = std::function<void(const Exception& e)>;

// When the log file exists it is left from an earlier run: inside a program (not a library) an
// entry "It is detected that Bibrix was terminated unexpectedly" is written and the earlier run
// is handed to Handler as an ETerminatedUnexpected; inside a library nothing is reported. The
// file is then deleted, the entry "Application Start" written, and Handler becomes the
// application's handler. Raises nothing.
void ExceptionReportStart(TApplicationExceptionHandler handler = {});
// Forgets the handler and deletes the log file; a missing or locked file is left without error.
void ExceptionReportStop();

// Inside a catch block of an entry point: writes a foreign exception to the log and hands the
// exception to the application's handler; an abort is silent, and without a handler nothing is
// shown. Raises nothing.
void HandleCurrentException() noexcept;

}  // namespace qz
