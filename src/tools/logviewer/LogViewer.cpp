#include "tools/logviewer/LogViewer.h"

#include <sys/stat.h>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/uLoggerVex.h"

namespace qz::tools::logviewer {

bool ParseLogPayload(std::string_view payload, RawByteString& tag, RawByteString& text) {
  const size_t feed = payload.find('\n');
  if (feed == std::string_view::npos || payload.empty() || payload.back() != '\0') return false;
  tag.assign(payload.substr(0, feed));
  std::string_view rest = payload.substr(feed + 1);
  text.assign(rest.substr(0, rest.find('\0')));
  return true;
}

TLogOutput::TLogOutput(const WideString& fileName)
    : FStream(fileName, fmOpenWrite | fmOpenOrCreate | fmShareDenyNone, 0600) {
  struct stat st {};
  FSeekable = fstat(FStream.Handle(), &st) == 0 && S_ISREG(st.st_mode);
}

void TLogOutput::WriteLine(WideStringView text) {
  const std::string line = WideToUTF8(text) + "\n";
  // Appended, also after whatever another writer added meanwhile.
  if (FSeekable) FStream.Seek(0, TSeekOrigin::soEnd);
  FStream.Write(line.data(), static_cast<int64_t>(line.size()));
}

TLogViewer::TLogViewer(platform::IWindowMessages& windows, WideString caption, int32_t codePage,
                       TOnLine onLine)
    : FWindows(windows),
      FCaption(std::move(caption)),
      FCodePage(codePage),
      FOnLine(std::move(onLine)) {}

bool TLogViewer::Open() {
  FWindow = FWindows.CreateMessageWindow(
      u"TFormDebuggerVex", FCaption,
      [this](const platform::TWindowMessage& message) { return Receive(message); });
  return FWindow != nullptr;
}

platform::HWND TLogViewer::Window() const {
  return FWindow ? FWindow->Handle() : platform::kNoWindow;
}

int TLogViewer::ProcessMessages(uint32_t waitMs) {
  const int before = FLines;
  if (FWindow) FWindow->ProcessMessages(waitMs);
  return FLines - before;
}

platform::LRESULT TLogViewer::Receive(const platform::TWindowMessage& message) {
  RawByteString tag, text;
  if (message.Msg != platform::WM_COPYDATA || message.CopyDataId != kLogTextKind ||
      !ParseLogPayload(message.CopyData, tag, text)) {
    ++FRefused;
    return 0;
  }
  ++FLines;
  if (FOnLine) FOnLine(CodePageToWide(text.data(), static_cast<int32_t>(text.size()), FCodePage));
  return 1;
}

}  // namespace qz::tools::logviewer
