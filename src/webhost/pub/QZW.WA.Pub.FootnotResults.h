// The footnote results a footnote formatter hands to the web host: the one type the whole suite
// shares, so a result written by one add-in compares equal in the other.
#pragma once

#include "foundation/addin/QZAddinConsts.h"

namespace qzw::wa::pub {

using TQZFootnoteResult = ::qz::TQZFootnoteResult;
using TQZFootnoteResults = ::qz::TQZFootnoteResults;

}  // namespace qzw::wa::pub
