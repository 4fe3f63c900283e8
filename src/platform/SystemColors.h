// The colours of the user-interface scheme, by the operating system's index (COLOR_WINDOW, ...).
#pragma once

#include <cstdint>
#include <map>

namespace platform {

inline constexpr uint32_t COLOR_WINDOW = 5;
inline constexpr uint32_t COLOR_WINDOWTEXT = 8;
inline constexpr uint32_t COLOR_HIGHLIGHT = 13;
inline constexpr uint32_t COLOR_HIGHLIGHTTEXT = 14;
inline constexpr uint32_t COLOR_BTNFACE = 15;

class ISystemColors {
 public:
  virtual ~ISystemColors() = default;
  // The colour as 0x00BBGGRR; 0 for an index the scheme does not know.
  virtual uint32_t GetSysColor(uint32_t index) = 0;
};

// The standard light scheme of the desktop the system was written for; the Linux stand-in.
class TStandardSystemColors : public ISystemColors {
 public:
  uint32_t GetSysColor(uint32_t index) override;
};

// For tests: the standard scheme with colours replaced where a test says so.
class TMemorySystemColors : public TStandardSystemColors {
 public:
  uint32_t GetSysColor(uint32_t index) override {
    auto it = Colors.find(index);
    return it != Colors.end() ? it->second : TStandardSystemColors::GetSysColor(index);
  }
  std::map<uint32_t, uint32_t> Colors;
};

}  // namespace platform
