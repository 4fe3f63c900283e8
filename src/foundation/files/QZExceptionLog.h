// The exception log of a module: every exception of the system's family is written with its
// stack when it is raised, so that a user who meets an error can send the log with a report.
// The log is a file in the user's private temporary folder named after the module with its
// extension replaced by "_ExLog.log"; entries are written by a real-time logger (time stamp,
// message, a line of 42 "=", UTF-8 without byte-order mark).
//
// Aborts (EAbort and below) are never written. Exceptions from outside the family are written
// where the entry points catch them (LogForeignException, LogCurrentException). An operating-
// system fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) writes an "OS Exception: " entry and then lets
// the process die, so the next start finds the log left behind.
#pragma once

#include <exception>
#include <string>

#include "base/QZXBase.h"

namespace qz {

// Module start: names the log file, creates its logger, starts logging raised exceptions and
// catching faults. Starting a started module changes nothing.
void ExceptionLogStart();
// Module stop, in reverse: faults and raises are no longer logged, the logger goes and the name
// is forgotten. The file stays (the crash hand-off deletes it).
void ExceptionLogStop();
bool ExceptionLogStarted();

// The full name of the log file; empty while the module is stopped or when the user has no
// private temporary folder.
WideString GetExceptionLogFileName();
// Writes one entry with Text as its message. Never raises; an unavailable file loses the entry.
void LogExceptionText(WideStringView text);

// Writes an entry for an exception from outside the system's family: its type name, ": ", its
// text and the stack of the caller. An exception of the family was written when raised and is
// not written again.
void LogForeignException(const std::exception& e) noexcept;
// Inside a catch block: writes the caught exception when it is foreign (see above); an unknown
// object is written as "Unknown exception".
void LogCurrentException() noexcept;

// Inside its scope no raise of the calling thread is written: for an exception that is made
// only to be shown, whose text the caller writes itself.
class TExceptionLogSilence {
 public:
  TExceptionLogSilence();
  ~TExceptionLogSilence();
  TExceptionLogSilence(const TExceptionLogSilence&) = delete;
  TExceptionLogSilence& operator=(const TExceptionLogSilence&) = delete;
};

// The calling thread's stack, one line per frame: the module's file name, "+0x" and the offset
// in the module, then the procedure and the offset in it when the module names it. The first
// Skip frames (of the caller's own machinery) are left out.
WideString GetStackTraceText(int skip = 0);

}  // namespace qz
