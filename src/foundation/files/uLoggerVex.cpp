#include "foundation/files/uLoggerVex.h"

#include "foundation/encoding/QZXIconv.h"
#include "platform/SocketWindowMessages.h"

namespace qz {

RawByteString BuildLogPayload(WideStringView tag, WideStringView text, int32_t codePage) {
  RawByteString payload = WideToCodePage(tag, codePage);
  payload += '\n';
  payload += WideToCodePage(text, codePage);
  payload += '\0';
  return payload;
}

TLoggerVex::TLoggerVex(std::shared_ptr<platform::IWindowMessages> windows, bool inert)
    : FWindows(std::move(windows)), FInert(inert) {
  WriteDebugLog(u"(^@^): VexLogger Started!");
}

TLoggerVex::~TLoggerVex() {
  ReceiverTag.clear();
  ReceiverCaption.clear();
}

void TLoggerVex::WriteDebugLog(WideStringView text) {
  if (FInert || !FWindows) return;
  SendLogText(kLogTextKind, BuildLogPayload(ReceiverTag, text, GetSystemAnsiCodePage()),
              ReceiverCaption);
}

platform::HWND TLoggerVex::WindowOf(WideStringView caption, bool refresh) {
  {
    std::lock_guard<std::mutex> guard(FCacheLock);
    for (const auto& [name, window] : FCache) {
      if (name == caption && !refresh) return window;
    }
  }
  // Looked up outside the lock: a viewer in this process may log while it is asked.
  const platform::HWND window = FWindows->FindWindow(std::nullopt, caption);
  std::lock_guard<std::mutex> guard(FCacheLock);
  for (auto& [name, cached] : FCache) {
    if (name == caption) {
      cached = window;
      return window;
    }
  }
  FCache.emplace_back(WideString(caption), window);
  return window;
}

bool TLoggerVex::SendLogText(uint64_t kind, std::string_view payload, WideStringView caption) {
  if (FInert || !FWindows) return false;
  platform::HWND window = WindowOf(caption, false);
  if (window == platform::kNoWindow) return false;
  if (FWindows->SendCopyData(window, 0, kind, payload) != 0) return true;
  window = WindowOf(caption, true);
  return FWindows->SendCopyData(window, 0, kind, payload) != 0;
}

bool IsInertLoggerProfile(TBuildProfile profile) noexcept {
  return profile == TBuildProfile::bpWordAddinX86 || profile == TBuildProfile::bpMigrateTool;
}

constinit TProcessObject<TLoggerVex> ProcessLoggerVex([] {
  // An inert logger never reaches for the window folder.
  const bool inert = IsInertLoggerProfile(GetBuildProfile());
  return std::make_unique<TLoggerVex>(
      inert ? nullptr : std::make_shared<platform::TSocketWindowMessages>(), inert);
});

void WriteDebugLog(WideStringView text) { LoggerVex().WriteDebugLog(text); }

bool SendLogText(uint64_t kind, std::string_view payload, WideStringView caption) {
  return LoggerVex().SendLogText(kind, payload, caption);
}

}  // namespace qz
