// Small pieces that several fuzz targets share. Each target is its own program (and its own
// replay program), so the scratch file below is one per process.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/QZXBase.h"

namespace qz::fuzz {

// A property the target holds the code to; breaking it is a finding.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Bytes as UTF-16LE code units; a last odd byte is dropped.
inline WideString Utf16LEText(const uint8_t* data, size_t size) {
  WideString text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<WideChar>(data[i] | (data[i + 1] << 8));
  }
  return text;
}

// The process's scratch file in $TMPDIR (else /tmp), made on first use under a name that begins
// with Prefix and removed at exit.
inline const std::string& ScratchFile(const char* Prefix) {
  static const std::string name = [Prefix] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + Prefix + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  static const bool registered = [] { return std::atexit([] { unlink(name.c_str()); }) == 0; }();
  static_cast<void>(registered);
  return name;
}

// Replaces the scratch file's contents with the bytes.
inline void WriteScratchFile(const char* Prefix, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchFile(Prefix).c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace qz::fuzz
