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

TLoggerVex::TLoggerVex(std::shared_ptr<platform::IWindowMessages> windows, bool inert,
                       TLoggerVexOptions options)
    : FWindows(std::move(windows)), FInert(inert), FOptions(std::move(options)) {
  if (!FOptions.Clock) FOptions.Clock = std::make_shared<platform::TSystemClock>();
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
    for (const TCacheEntry& entry : FCache) {
      if (entry.Caption == caption && !refresh) return entry.Window;
    }
  }
  // Looked up outside the lock: a viewer in this process may log while it is asked.
  const platform::HWND window = FWindows->FindWindow(std::nullopt, caption);
  std::lock_guard<std::mutex> guard(FCacheLock);
  for (TCacheEntry& entry : FCache) {
    if (entry.Caption == caption) {
      entry.Window = window;
      return window;
    }
  }
  FCache.push_back({WideString(caption), window, 0});
  return window;
}

bool TLoggerVex::Quiet(WideStringView caption) {
  const uint64_t now = FOptions.Clock->NowMs();
  std::lock_guard<std::mutex> guard(FCacheLock);
  for (const TCacheEntry& entry : FCache) {
    if (entry.Caption == caption && now < entry.QuietUntilMs) {
      ++FDropped;
      return true;
    }
  }
  return false;
}

platform::TTimedSend TLoggerVex::Send(WideStringView caption, platform::HWND window, uint64_t kind,
                                      std::string_view payload) {
  const platform::TTimedSend sent =
      FWindows->SendCopyDataTimeout(window, 0, kind, payload, FOptions.SendTimeoutMs);
  if (sent.Outcome == platform::TSendOutcome::soNoAnswer) {
    const uint64_t until = FOptions.Clock->NowMs() + FOptions.QuietMs;
    std::lock_guard<std::mutex> guard(FCacheLock);
    ++FDropped;
    for (TCacheEntry& entry : FCache) {
      if (entry.Caption == caption) entry.QuietUntilMs = until;
    }
  }
  return sent;
}

bool TLoggerVex::SendLogText(uint64_t kind, std::string_view payload, WideStringView caption) {
  if (FInert || !FWindows) return false;
  platform::HWND window = WindowOf(caption, false);
  if (window == platform::kNoWindow || Quiet(caption)) return false;
  platform::TTimedSend sent = Send(caption, window, kind, payload);
  if (sent.Outcome == platform::TSendOutcome::soAnswered && sent.Result != 0) return true;
  // A viewer that did not answer in time is not asked twice.
  if (sent.Outcome == platform::TSendOutcome::soNoAnswer) return false;
  window = WindowOf(caption, true);
  sent = Send(caption, window, kind, payload);
  return sent.Outcome == platform::TSendOutcome::soAnswered && sent.Result != 0;
}

uint64_t TLoggerVex::Dropped() const {
  std::lock_guard<std::mutex> guard(FCacheLock);
  return FDropped;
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
