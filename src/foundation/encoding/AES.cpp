#include "foundation/encoding/AES.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "base/QZBuildProfile.h"
#include "foundation/files/QZExceptionLog.h"

namespace qz {

static_assert(std::endian::native == std::endian::little,
              "data files hold little-endian lengths and UTF-16LE text");

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kTrailer = 4;

const EVP_CIPHER* CipherOf(int keyBits) noexcept {
  switch (keyBits) {
    case 128:
      return EVP_aes_128_ecb();
    case 192:
      return EVP_aes_192_ecb();
    case 256:
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

// Runs every 16-byte block of the buffer through the cipher twice, in place. ECB keeps no state
// between blocks, so two passes over the whole buffer equal two passes over each block. The key
// schedule lives in the context and is wiped when it is freed.
void CipherTwice(const EVP_CIPHER* cipher, const uint8_t* key, bool encrypt, uint8_t* data,
                 size_t size) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  QZ_CHECK(ctx != nullptr);
  QZ_CHECK(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) == 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  constexpr size_t kChunk = size_t{1} << 30;  // the cipher counts in int
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t done = 0; done < size;) {
      const size_t n = std::min(kChunk, size - done);
      int outLen = 0;
      QZ_CHECK(
          EVP_CipherUpdate(ctx.get(), data + done, &outLen, data + done, static_cast<int>(n)) == 1);
      QZ_CHECK(static_cast<size_t>(outLen) == n);
      done += n;
    }
  }
}

// The plaintext laid out with its gap and length trailer, enciphered. Empty for an empty plaintext
// or an unsupported key length.
std::string EncipherLaidOut(const uint8_t* key, const void* plain, size_t length, int keyBits) {
  const EVP_CIPHER* cipher = CipherOf(keyBits);
  if (length == 0 || cipher == nullptr) return {};
  // The trailer holds the length in 32 bits.
  QZ_CHECK(length <= UINT32_MAX - kBlock - kTrailer);
  const size_t size = (length + kTrailer + kBlock - 1) / kBlock * kBlock;
  std::string buffer(size, '\0');
  auto* data = reinterpret_cast<uint8_t*>(buffer.data());
  std::memcpy(data, plain, length);
  const auto stored = static_cast<uint32_t>(length);
  std::memcpy(data + size - kTrailer, &stored, kTrailer);
  CipherTwice(cipher, key, true, data, size);
  return buffer;
}

// The "ResLen" trace of a trailer that claims more bytes than the file holds: an entry of the
// exception log as a raise would have written it. The decipher then fails on its own check.
void TraceBadTrailer(uint32_t stored, size_t size) {
  const TBuildProfile profile = GetBuildProfile();
  if (profile != TBuildProfile::bpWordAddinX64 && profile != TBuildProfile::bpExportTool) return;
  WideString text =
      Format(u"Exception: ResLen:%u, DatLen:%u", {stored, static_cast<unsigned long long>(size)});
  const WideString stack = GetStackTraceText(1);
  if (!stack.empty()) text += u"\r\n" + stack;
  LogExceptionText(text);
}

// Deciphers Size bytes and answers the stored plaintext length; the plaintext is then at the
// start of Buffer.
size_t DecipherLaidOut(const uint8_t* key, const void* source, size_t size, int keyBits,
                       bool traceBadTrailer, std::string& buffer) {
  const EVP_CIPHER* cipher = CipherOf(keyBits);
  if (cipher == nullptr) return 0;
  QZ_CHECK(size % kBlock == 0);
  buffer.assign(static_cast<const char*>(source), size);
  auto* data = reinterpret_cast<uint8_t*>(buffer.data());
  CipherTwice(cipher, key, false, data, size);
  uint32_t stored = 0;
  std::memcpy(&stored, data + size - kTrailer, kTrailer);
  if (traceBadTrailer && stored > 0 && stored >= size) TraceBadTrailer(stored, size);
  QZ_CHECK(stored != 0 && stored < size);
  return stored;
}

}  // namespace

RawByteString AESEncryptBytes(const uint8_t* key, std::string_view source, int keyBits) {
  return EncipherLaidOut(key, source.data(), source.size(), keyBits);
}

WideString AESEncryptWide(const uint8_t* key, WideStringView source, int keyBits) {
  const std::string bytes =
      EncipherLaidOut(key, source.data(), source.size() * sizeof(WideChar), keyBits);
  WideString result(bytes.size() / sizeof(WideChar), u'\0');
  std::memcpy(result.data(), bytes.data(), bytes.size());
  return result;
}

RawByteString AESDecryptBytes(const uint8_t* key, std::string_view source, int keyBits) {
  if (source.empty()) return {};
  std::string buffer;
  const size_t length = DecipherLaidOut(key, source.data(), source.size(), keyBits, true, buffer);
  buffer.resize(length);
  return buffer;
}

WideString AESDecryptWideBuffer(const uint8_t* key, const void* source, size_t size, int keyBits) {
  if (source == nullptr || size == 0) return {};
  std::string buffer;
  const size_t length = DecipherLaidOut(key, source, size, keyBits, false, buffer);
  WideString result(length / sizeof(WideChar), u'\0');
  std::memcpy(result.data(), buffer.data(), result.size() * sizeof(WideChar));
  return result;
}

}  // namespace qz
