// The integrity level of the add-in's own process, which the main-application link compares
// with the level the running main application reports on its instance port: the last
// sub-authority of the process token's integrity SID on Windows (0x2000 medium, 0x3000 high;
// 0 when it cannot be read). Linux has no integrity levels: every process of a user counts as
// medium, so the provider of a Linux run answers a fixed value. Tests give any value.
#pragma once

#include <cstdint>

namespace qz::addin {

inline constexpr uint32_t kMediumIntegrityLevel = 0x2000;
inline constexpr uint32_t kHighIntegrityLevel = 0x3000;

class IIntegrityLevelProvider {
 public:
  virtual ~IIntegrityLevelProvider() = default;
  virtual uint32_t GetProcessIntegrityLevel() = 0;
};

class TFixedIntegrityLevel : public IIntegrityLevelProvider {
 public:
  explicit TFixedIntegrityLevel(uint32_t level = kMediumIntegrityLevel) noexcept : FLevel(level) {}
  uint32_t GetProcessIntegrityLevel() override { return FLevel; }

 private:
  uint32_t FLevel;
};

}  // namespace qz::addin
