// The frame in which a window message travels between processes: one frame per connection to
// the receiving window's socket, all integers little-endian.
//
//    0  "QZWM"          4 bytes
//    4  version         16 bits, 1
//    6  kind            16 bits: 1 send (answered), 2 post (not answered)
//    8  message         32 bits
//   12  payload size    32 bits, at most kMaxFramePayload
//   16  wParam          64 bits
//   24  lParam          64 bits, signed
//   32  copy-data id    64 bits (the record's dwData)
//   40  payload         the copy-data bytes
//
// Only WM_COPYDATA carries a payload or an id, and it is only ever sent, never posted. A send is
// answered with 8 bytes, the procedure's result as a signed 64-bit integer.
//
// Frames come from other processes: a frame that breaks any of these rules, is cut short or is
// followed by more bytes is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/WindowMessages.h"

namespace platform {

inline constexpr size_t kFrameHeaderSize = 40;
inline constexpr uint32_t kMaxFramePayload = 1u << 20;

enum class TFrameKind : uint16_t { fkSend = 1, fkPost = 2 };

struct TMessageFrame {
  TFrameKind Kind = TFrameKind::fkSend;
  TWindowMessage Message;
};

enum class TFrameStatus {
  fsComplete,   // the bytes are exactly one good frame
  fsShort,      // the bytes end inside the frame
  fsTooLong,    // the header announces more than kMaxFramePayload
  fsMalformed,  // any other breach, trailing bytes included
};

// The frame's bytes; the message must follow the rules above (EncodeMessageFrame does not
// check them: DecodeMessageFrame of its result tells).
qz::RawByteString EncodeMessageFrame(const TMessageFrame& frame);

// Checks the first kFrameHeaderSize bytes; on fsComplete PayloadSize is what must follow.
TFrameStatus DecodeFrameHeader(std::string_view header, TMessageFrame& frame,
                               uint32_t& payloadSize);
// Reads a whole frame; Frame is filled only on fsComplete.
TFrameStatus DecodeMessageFrame(std::string_view bytes, TMessageFrame& frame);

qz::RawByteString EncodeFrameAnswer(LRESULT result);
// The answer of 8 bytes exactly; nothing for any other size.
std::optional<LRESULT> DecodeFrameAnswer(std::string_view bytes);

}  // namespace platform
