// Trace points of the add-ins (connection, registration, error points). They do nothing in
// every build: callers may rely on no output, no failure and no waiting.
#pragma once

#include "base/QZXBase.h"

namespace qz {

inline void DbgTrace(WideStringView /*text*/) noexcept {}
inline void DbgTrace(WideStringView /*message*/, WideStringView /*tag*/) noexcept {}
inline void DbgTrace(WideStringView /*a*/, WideStringView /*b*/, WideStringView /*c*/) noexcept {}

}  // namespace qz
