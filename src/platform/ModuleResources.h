// Resources carried inside the running module (named data blocks such as the default translation
// catalogue), found by type and name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/QZXBase.h"

namespace platform {

struct TResourceEntry {
  const char16_t* Type;
  const char16_t* Name;
  const uint8_t* Data;
  size_t Size;
};

class IModuleResources {
 public:
  virtual ~IModuleResources() = default;
  // The bytes of the resource; type and name compare without regard to case. The bytes stay
  // valid as long as this object.
  virtual std::optional<std::span<const uint8_t>> FindResource(qz::WideStringView type,
                                                               qz::WideStringView name) = 0;
};

// The resources built into this module (generated from the files the build lists).
std::span<const TResourceEntry> EmbeddedResourceTable();

// Linux: looks in the table built into the module.
class TEmbeddedResources : public IModuleResources {
 public:
  std::optional<std::span<const uint8_t>> FindResource(qz::WideStringView type,
                                                       qz::WideStringView name) override;
};

// For tests: resources added by the test; every lookup is recorded.
class TMemoryModuleResources : public IModuleResources {
 public:
  std::optional<std::span<const uint8_t>> FindResource(qz::WideStringView type,
                                                       qz::WideStringView name) override;
  void Add(qz::WideStringView type, qz::WideStringView name, std::vector<uint8_t> data);

  std::vector<std::pair<qz::WideString, qz::WideString>> Lookups;

 private:
  std::map<std::pair<qz::WideString, qz::WideString>, std::vector<uint8_t>> FResources;
};

}  // namespace platform
