// The seed corpora of the fuzz targets are written by our own writers. A test hands the seeds
// its writers make today to CheckFuzzCorpus, which keeps the committed corpus honest: each seed
// must stand in fuzz/corpus/<Target>/ byte for byte. With QZ_WRITE_FUZZ_SEEDS set it writes them
// anew instead, after a change of a format. Test programs only (needs QZ_SOURCE_DIR).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/TestSupport.h"

namespace qz::test {

// A seed: its file name in the corpus folder (with its extension) and its bytes.
using FuzzSeed = std::pair<std::string, std::string>;

inline void CheckFuzzCorpus(const std::string& Target, const std::vector<FuzzSeed>& Seeds) {
  const std::filesystem::path dir =
      std::filesystem::path(QZ_SOURCE_DIR) / "fuzz" / "corpus" / Target;
  const bool write = std::getenv("QZ_WRITE_FUZZ_SEEDS") != nullptr;
  if (write) std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : Seeds) {
    const std::filesystem::path file = dir / name;
    if (write) {
      WriteFileBytes(file, bytes);
    } else {
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      EXPECT_EQ(ReadFileBytes(file), bytes) << file;
    }
  }
}

// Text as the fuzz targets that read UTF-16 take it: little-endian code units.
inline std::string Utf16LEBytes(std::u16string_view Text) {
  std::string bytes;
  bytes.reserve(Text.size() * 2);
  for (char16_t c : Text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace qz::test
