// The text-file loader with encoding detection. The first input byte chooses the system ANSI
// code page and the build profile (which decides the UTF-8 decoder); the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "base/QZBuildProfile.h"
#include "base/QZXClasses.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace {

constexpr const char* kScratch = "qzfuzz-text";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int32_t kCodePages[] = {1252, 936, 950, 932, 949, 1251, 874, 1200};
  qz::SetSystemAnsiCodePage(kCodePages[data[0] % 8]);
  qz::SetBuildProfile((data[0] & 0x80) ? qz::TBuildProfile::bpWordAddinX86
                                       : qz::TBuildProfile::bpWordAddinX64);
  ++data;
  --size;

  qz::fuzz::WriteScratchFile(kScratch, data, size);

  // Detection reads the same way from memory and from the file.
  qz::TMemoryStream stream(qz::TBytes(data, data + size));
  const qz::TTextFileEncoding inMemory = qz::DetectStreamEncoding(stream);
  const qz::WideString name = qz::UTF8ToWide(qz::fuzz::ScratchFile(kScratch));
  if (qz::DetectFileEncoding(name) != inMemory) std::abort();

  qz::WideString text;
  if (!qz::LoadTextFile(name, text)) std::abort();
  for (auto encoding : {qz::TTextFileEncoding::tfeAnsi, qz::TTextFileEncoding::tfeUtf16LE,
                        qz::TTextFileEncoding::tfeUtf16BE, qz::TTextFileEncoding::tfeUtf8}) {
    if (!qz::LoadTextFileAs(name, encoding, text)) std::abort();
  }

  // The system's own UTF-8: every unit sequence survives the round trip.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qz::UTF8ToWide(bytes);
  qz::WideString units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  if (qz::UTF8ToWide(qz::WideToUTF8(units)) != units) std::abort();
  return 0;
}
