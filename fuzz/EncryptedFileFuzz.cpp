// The decoder of encrypted data files: any bytes given to it as a file either decrypt or raise
// the system's error, and any plaintext survives the trip through the cipher unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/encoding/QZXCrypters.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace {

constexpr const char* kScratch = "qzfuzz-enc";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The input as cipher text.
  try {
    const qz::RawByteString plain = qz::DecryptBytes(bytes);
    if (size > 0 && (plain.empty() || plain.size() >= size)) std::abort();
    qz::UTF8ToWide(plain);
  } catch (const qz::EAssertionFailed&) {
  }
  try {
    qz::DecryptWideBuffer(data, size / 2);
  } catch (const qz::EAssertionFailed&) {
  }

  // The input as a data file on disk.
  qz::fuzz::WriteScratchFile(kScratch, data, size);
  const qz::WideString name = qz::UTF8ToWide(qz::fuzz::ScratchFile(kScratch));
  qz::WideString text;
  try {
    if (!qz::LoadUTF8File(name, text, true)) std::abort();
  } catch (const qz::EDecodeFileError&) {
  }
  try {
    if (!qz::LoadWideFile(name, text, true)) std::abort();
  } catch (const qz::EDecodeFileError&) {
  }

  // The input as plaintext: it must come back as it went in.
  if (qz::DecryptBytes(qz::EncryptBytes(bytes)) != bytes) std::abort();
  return 0;
}
