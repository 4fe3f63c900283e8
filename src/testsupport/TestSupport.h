// Helpers shared by the test and benchmark programs.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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

// What a program that a test ran did: how it ended and what it wrote.
struct TProgramRun {
  int Status = -1;  // the wait status; -1 when it could not be started
  std::string Out;
  std::string Err;
  // The exit code; -1 when the program did not end by itself.
  int ExitCode() const;
};
// Runs Argv (argv[0] the program's path) to its end, with Input on its standard input. Env, when
// given, is its whole environment; otherwise it inherits the test's.
TProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input = {},
                       const std::vector<std::string>* env = nullptr);

}  // namespace qz::test
