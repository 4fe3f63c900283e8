// The two-phase pattern every formattable object of the web host follows: format first (work
// out the texts), write the output afterwards. The classic add-in runs its objects the same way,
// so both take the formatter's one.
#pragma once

#include "formatter/QZFmtFormatable.h"

namespace qzw::wa::addin {

using ::qz::EPrepareFailed;
using TFormatable = ::qz::TFmtFormatable;

}  // namespace qzw::wa::addin
