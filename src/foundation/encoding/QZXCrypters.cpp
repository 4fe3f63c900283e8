#include "foundation/encoding/QZXCrypters.h"

#include <array>
#include <cstdint>

#include "foundation/encoding/AES.h"

namespace qz {

namespace {

constexpr int kKeyBits = 128;

constexpr bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return static_cast<uint8_t>(c - 'A' + 10);
}

constexpr bool IsKeyText(std::string_view hex) {
  if (hex.size() != 32) return false;
  for (char c : hex) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

constexpr std::array<uint8_t, 16> KeyOfText(std::string_view hex) {
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
  }
  return key;
}

// The data-file key is a setting of the build (its hexadecimal text arrives as a compile
// definition of this library); this is the one place that turns it into key bytes.
constexpr std::string_view kDataKeyText = QZ_DATA_KEY_HEX;
static_assert(IsKeyText(kDataKeyText), "the data-file key must be 32 hexadecimal digits");
constexpr std::array<uint8_t, 16> kDataKey = KeyOfText(kDataKeyText);

}  // namespace

RawByteString EncryptBytes(std::string_view plain) {
  return AESEncryptBytes(kDataKey.data(), plain, kKeyBits);
}

WideString EncryptWide(WideStringView plain) {
  return AESEncryptWide(kDataKey.data(), plain, kKeyBits);
}

RawByteString DecryptBytes(std::string_view cipher) {
  return AESDecryptBytes(kDataKey.data(), cipher, kKeyBits);
}

WideString DecryptWideBuffer(const void* cipher, size_t count) {
  return AESDecryptWideBuffer(kDataKey.data(), cipher, count * sizeof(WideChar), kKeyBits);
}

}  // namespace qz
