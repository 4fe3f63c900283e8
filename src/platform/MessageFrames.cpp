#include "platform/MessageFrames.h"

#include <cstring>

namespace platform {

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'W', 'M'};
constexpr uint16_t kVersion = 1;

template <typename T>
void Put(qz::RawByteString& out, T value) {
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>(bits & 0xFF));
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
}

template <typename T>
T Get(std::string_view bytes, size_t offset) {
  std::make_unsigned_t<T> bits = 0;
  for (size_t i = sizeof(T); i > 0; --i) {
    bits = static_cast<decltype(bits)>((bits << 8) | static_cast<uint8_t>(bytes[offset + i - 1]));
  }
  return static_cast<T>(bits);
}

}  // namespace

qz::RawByteString EncodeMessageFrame(const TMessageFrame& frame) {
  const TWindowMessage& m = frame.Message;
  qz::RawByteString out(kMagic, sizeof kMagic);
  Put<uint16_t>(out, kVersion);
  Put<uint16_t>(out, static_cast<uint16_t>(frame.Kind));
  Put<uint32_t>(out, m.Msg);
  Put<uint32_t>(out, static_cast<uint32_t>(m.CopyData.size()));
  Put<uint64_t>(out, m.WParam);
  Put<int64_t>(out, m.LParam);
  Put<uint64_t>(out, m.CopyDataId);
  out += m.CopyData;
  return out;
}

TFrameStatus DecodeFrameHeader(std::string_view header, TMessageFrame& frame,
                               uint32_t& payloadSize) {
  if (header.size() < kFrameHeaderSize) return TFrameStatus::fsShort;
  if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return TFrameStatus::fsMalformed;
  if (Get<uint16_t>(header, 4) != kVersion) return TFrameStatus::fsMalformed;
  const auto kind = Get<uint16_t>(header, 6);
  if (kind != static_cast<uint16_t>(TFrameKind::fkSend) &&
      kind != static_cast<uint16_t>(TFrameKind::fkPost)) {
    return TFrameStatus::fsMalformed;
  }
  TMessageFrame f;
  f.Kind = static_cast<TFrameKind>(kind);
  f.Message.Msg = Get<uint32_t>(header, 8);
  const auto size = Get<uint32_t>(header, 12);
  f.Message.WParam = Get<uint64_t>(header, 16);
  f.Message.LParam = Get<int64_t>(header, 24);
  f.Message.CopyDataId = Get<uint64_t>(header, 32);
  if (size > kMaxFramePayload) return TFrameStatus::fsTooLong;
  const bool copyData = f.Message.Msg == WM_COPYDATA;
  if (copyData && f.Kind == TFrameKind::fkPost) return TFrameStatus::fsMalformed;
  if (!copyData && (size != 0 || f.Message.CopyDataId != 0)) return TFrameStatus::fsMalformed;
  frame = std::move(f);
  payloadSize = size;
  return TFrameStatus::fsComplete;
}

TFrameStatus DecodeMessageFrame(std::string_view bytes, TMessageFrame& frame) {
  TMessageFrame f;
  uint32_t size = 0;
  const TFrameStatus header = DecodeFrameHeader(bytes, f, size);
  if (header != TFrameStatus::fsComplete) return header;
  const size_t total = kFrameHeaderSize + size;
  if (bytes.size() < total) return TFrameStatus::fsShort;
  if (bytes.size() > total) return TFrameStatus::fsMalformed;
  f.Message.CopyData.assign(bytes.substr(kFrameHeaderSize));
  frame = std::move(f);
  return TFrameStatus::fsComplete;
}

qz::RawByteString EncodeFrameAnswer(LRESULT result) {
  qz::RawByteString out;
  Put<int64_t>(out, result);
  return out;
}

std::optional<LRESULT> DecodeFrameAnswer(std::string_view bytes) {
  if (bytes.size() != sizeof(LRESULT)) return std::nullopt;
  return Get<int64_t>(bytes, 0);
}

}  // namespace platform
