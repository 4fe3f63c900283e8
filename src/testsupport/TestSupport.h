// Helpers shared by the test and benchmark programs.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace qz::test {

// A fresh scratch folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The folder as text with a trailing "/", the form the system's folder functions return.
  std::string Dir() const { return FPath.string() + "/"; }

 private:
  std::filesystem::path FPath;
};

// The process's file-creation mask set for the object's life; the usual 022 unless told.
class TScopedUmask {
 public:
  explicit TScopedUmask(mode_t mask = 022) : FSaved(::umask(mask)) {}
  ~TScopedUmask() { ::umask(FSaved); }
  TScopedUmask(const TScopedUmask&) = delete;
  TScopedUmask& operator=(const TScopedUmask&) = delete;

 private:
  mode_t FSaved;
};

std::string ReadFileBytes(const std::filesystem::path& name);
void WriteFileBytes(const std::filesystem::path& name, const std::string& bytes);

}  // namespace qz::test
