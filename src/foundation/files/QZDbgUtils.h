// Trace points of the add-ins (connection, registration, error points). They do nothing in
// every build: callers may rely on no output, no failure and no waiting.
#pragma once

#include "base/QZXBase.h"

namespace qz {

inline void DbgTrace(WideStringView /*text*/) noexcept {}
inline void DbgTrace(WideStringView /*message*/, WideStringView /*tag*/) noexcept {}
inline void DbgTrace(WideStringView /*a*/, WideStringView /*b*/, WideStringView /*c*/) noexcept {}

// The add-ins' debug trace of failures they swallow (tag "[WDErr]" and the like): a text with a
// tag, a number with a text, or a format with its arguments. Like the trace points, they do
// nothing, and the arguments are not even formatted.
inline void DebugTrace(WideStringView /*text*/, WideStringView /*tag*/ = {}) noexcept {}
inline void DebugTrace(int64_t /*number*/, WideStringView /*text*/) noexcept {}
inline void DebugTrace(WideStringView /*format*/,
                       std::initializer_list<FormatArg> /*args*/) noexcept {}

}  // namespace qz
