// The common value types, for headers that need no more than to name them: UTF-16 text, raw
// bytes and the date-time.
#pragma once

#include <string>
#include <string_view>

namespace qz {

using WideChar = char16_t;
using WideString = std::u16string;
using WideStringView = std::u16string_view;
// Bytes as they stand in a file or on a wire (UTF-8, code-page text, binary).
using RawByteString = std::string;

// Days since 1899-12-30 00:00; the fraction is the time of day (see QZXDateTimeUtils).
using TDateTime = double;

}  // namespace qz
