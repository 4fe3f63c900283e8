// The end of every failed command of the web host: one message box, or none for an abort. The
// web host keeps no exception log; the class, message and stack of a failure go to the debug
// trace, a seam that writes nothing unless a trace is installed. Stack traces are not
// captured on this platform, so the stack text is empty.
#pragma once

#include <exception>
#include <functional>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"

namespace qzw::wa::pub {

struct TDebugTrace {
  std::function<void(::qz::WideStringView text)> Write;
};
extern constinit ::qz::TProcessObject<TDebugTrace> DebugTraceSeam;
void DebugTrace(::qz::WideStringView text);

// Nothing for no exception. Otherwise the trace gets `Class: "message"` and the stack; an abort
// ends there; the web host's EWarning (and the suite's) shows its message in a warning box;
// anything else in an error box. The message is shown as raised, without class or stack.
void HandleCommandException(const std::exception_ptr& error);

}  // namespace qzw::wa::pub
