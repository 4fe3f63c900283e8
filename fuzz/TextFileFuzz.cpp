// The text-file loader with encoding detection. The first input byte chooses the system ANSI
// code page and the build profile (which decides the UTF-8 decoder); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/QZBuildProfile.h"
#include "foundation/QZXClasses.h"
#include "foundation/QZXIOUtils.h"
#include "foundation/QZXIconv.h"

namespace {

const std::string& ScratchFile() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qzfuzz-text-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  static const bool registered = [] { return std::atexit([] { unlink(name.c_str()); }) == 0; }();
  static_cast<void>(registered);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int32_t kCodePages[] = {1252, 936, 950, 932, 949, 1251, 874, 1200};
  qz::SetSystemAnsiCodePage(kCodePages[data[0] % 8]);
  qz::SetBuildProfile((data[0] & 0x80) ? qz::TBuildProfile::bpWordAddinX86
                                       : qz::TBuildProfile::bpWordAddinX64);
  ++data;
  --size;

  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  // Detection reads the same way from memory and from the file.
  qz::TMemoryStream stream(qz::TBytes(data, data + size));
  const qz::TTextFileEncoding inMemory = qz::DetectStreamEncoding(stream);
  const qz::WideString name = qz::UTF8ToWide(ScratchFile());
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
