#include "platform/Clipboard.h"

namespace platform {

uint32_t TProcessClipboard::RegisterFormat(qz::WideStringView name) {
  if (name.empty()) return 0;
  std::lock_guard<std::mutex> guard(FLock);
  const qz::WideString key = qz::UpperCase(name);
  auto it = FFormats.find(key);
  if (it != FFormats.end()) return it->second;
  const auto id = static_cast<uint32_t>(0xC000 + FFormats.size());
  FFormats.emplace(key, id);
  return id;
}

bool TProcessClipboard::OpenedByCaller() const {
  return FOpen && FOpener == std::this_thread::get_id();
}

bool TProcessClipboard::Open() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FOpen && FOpener != std::this_thread::get_id()) return false;
  FOpen = true;
  FOpener = std::this_thread::get_id();
  return true;
}

bool TProcessClipboard::Empty() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!OpenedByCaller()) return false;
  FData.clear();
  return true;
}

bool TProcessClipboard::SetData(uint32_t format, TClipboardData data) {
  std::lock_guard<std::mutex> guard(FLock);
  if (!OpenedByCaller() || format == 0) return false;
  FData[format] = std::make_shared<const TClipboardData>(std::move(data));
  return true;
}

bool TProcessClipboard::Close() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!OpenedByCaller()) return false;
  FOpen = false;
  return true;
}

std::optional<TClipboardData> TProcessClipboard::GetData(uint32_t format) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FData.find(format);
  if (it == FData.end()) return std::nullopt;
  return *it->second;
}

std::shared_ptr<const TClipboardData> TProcessClipboard::ShareData(uint32_t format) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FData.find(format);
  return it == FData.end() ? nullptr : it->second;
}

std::vector<uint32_t> TProcessClipboard::EnumFormats() {
  std::lock_guard<std::mutex> guard(FLock);
  std::vector<uint32_t> formats;
  formats.reserve(FData.size());
  for (const auto& [format, data] : FData) formats.push_back(format);
  return formats;
}

bool TMemoryClipboard::Open() {
  ++OpenCalls;
  Log.push_back("Open");
  if (LockedOpens != 0) {
    if (LockedOpens > 0) --LockedOpens;
    return false;
  }
  return TProcessClipboard::Open();
}

bool TMemoryClipboard::SetData(uint32_t format, TClipboardData data) {
  Log.push_back("SetData " + std::to_string(format));
  if (FailSetData) return false;
  return TProcessClipboard::SetData(format, std::move(data));
}

bool TMemoryClipboard::Empty() {
  Log.push_back("Empty");
  return TProcessClipboard::Empty();
}

bool TMemoryClipboard::Close() {
  ++CloseCalls;
  Log.push_back("Close");
  return TProcessClipboard::Close();
}

}  // namespace platform
