#include "platform/ModuleResources.h"

namespace platform {

std::optional<std::span<const uint8_t>> TEmbeddedResources::FindResource(qz::WideStringView type,
                                                                         qz::WideStringView name) {
  for (const TResourceEntry& e : EmbeddedResourceTable()) {
    if (qz::SameText(e.Type, type) && qz::SameText(e.Name, name)) {
      return std::span<const uint8_t>(e.Data, e.Size);
    }
  }
  return std::nullopt;
}

std::optional<std::span<const uint8_t>> TMemoryModuleResources::FindResource(
    qz::WideStringView type, qz::WideStringView name) {
  Lookups.emplace_back(type, name);
  auto it = FResources.find({qz::UpperCase(type), qz::UpperCase(name)});
  if (it == FResources.end()) return std::nullopt;
  return std::span<const uint8_t>(it->second);
}

void TMemoryModuleResources::Add(qz::WideStringView type, qz::WideStringView name,
                                 std::vector<uint8_t> data) {
  FResources[{qz::UpperCase(type), qz::UpperCase(name)}] = std::move(data);
}

}  // namespace platform
