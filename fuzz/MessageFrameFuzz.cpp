// Window messages from other processes arrive as frames on the window's socket. The input is one
// connection's bytes: a frame that decodes must encode back to exactly those bytes, and the
// header check must agree with the whole-frame check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/MessageFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TMessageFrame frame;
  const TFrameStatus whole = DecodeMessageFrame(bytes, frame);
  if (whole == TFrameStatus::fsComplete) {
    qz::fuzz::Check(EncodeMessageFrame(frame) == bytes);
    qz::fuzz::Check(frame.Message.CopyData.size() <= kMaxFramePayload);
    qz::fuzz::Check(frame.Message.Msg == WM_COPYDATA || frame.Message.CopyData.empty());
  }

  TMessageFrame header;
  uint32_t payloadSize = 0;
  const TFrameStatus head = DecodeFrameHeader(bytes, header, payloadSize);
  if (head != TFrameStatus::fsComplete) {
    qz::fuzz::Check(whole == head);
  } else {
    const size_t total = kFrameHeaderSize + payloadSize;
    qz::fuzz::Check(payloadSize <= kMaxFramePayload);
    qz::fuzz::Check((size == total) == (whole == TFrameStatus::fsComplete));
    qz::fuzz::Check(size >= total || whole == TFrameStatus::fsShort);
  }

  if (const auto answer = DecodeFrameAnswer(bytes)) {
    qz::fuzz::Check(EncodeFrameAnswer(*answer) == bytes);
  }
  return 0;
}
