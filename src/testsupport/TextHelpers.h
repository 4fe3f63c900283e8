// Small text helpers of the test programs: readable forms of UTF-16 texts and string lists for
// assertions and traces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/WideStrings.h"

namespace qz::test {

// The UTF-8 form of a text, for messages that gtest prints.
inline std::string U8(WideStringView s) { return WideToUTF8(s); }

// The lines of a string list, in order.
inline std::vector<WideString> Lines(const TWideStringList& list) {
  std::vector<WideString> result;
  for (int32_t i = 0; i < list.Count(); ++i) result.push_back(list.Strings(i));
  return result;
}

}  // namespace qz::test
