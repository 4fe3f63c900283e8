// The web host's own warning: a failure whose message the command's handler shows in a warning
// box rather than an error box.
#pragma once

#include "base/QZXBase.h"

namespace qzw::wa::pub {

QZ_DECLARE_EXCEPTION(EWarning, ::qz::Exception);

}  // namespace qzw::wa::pub
