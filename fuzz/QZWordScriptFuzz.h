// qzword's scripts, as a user types them at the terminal, run in the stand-in word processor with
// an add-in loaded as qzword loads it (its library registered, found through the registry,
// opened with dlopen and connected). The input is the script. Every input starts in a fresh user
// folder set up as qzword_run.sh sets it up (the add-in's data files, the sample name lists,
// styles and library), so that one input's settings and documents never reach the next.
//
// The script may name the work folder as "@WORK@/" and a copy of the samples folder as
// "@SAMPLES@/", as the scripts of qzword's tests do. It reaches no other file: every other "/"
// and every ".." of the input is made harmless, and so is every "\" outside the "type" and
// "note" lines that need it, and relative names go to the work folder. Helper programs (the
// desktop's opener and browser) are not found. Nothing may fail: the add-in loads, and whatever
// the lines hold, the script runs to its end and the session quits.
//
// The add-in's library stays loaded from one input to the next, as in a word processor that
// connects it again, and keeps the build's rules it was first loaded under: the classic add-in
// runs under the x64 build's rules only (the x86 build is a library of its own in the product).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "FuzzSupport.h"
#include "ScratchFolders.h"
#include "apps/qzword/QZWordSession.h"
#include "base/QZProcessObject.h"
#include "base/QZXSysPath.h"

namespace qz::fuzz {

// The longest script tried: a longer one only repeats what shorter ones reach, more slowly.
inline constexpr size_t kMaxQZWordScript = 4096;

// The scratch root, short so that the message bus's sockets under it stay within their 108
// bytes; made once and removed at exit. The process's helper programs are looked up in an empty
// folder of it.
inline const std::filesystem::path& QZWordScratchRoot() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path made = MadeScratchFolder("/tmp/qzwf-XXXXXX");
    std::filesystem::create_directories(made / "bin");
    setenv("PATH", (made / "bin").c_str(), 1);
    return made;
  }();
  return root;
}

// The script with its placeholders made the scratch folders and every other way out closed.
inline std::string ContainedQZWordScript(std::string_view Text, const std::string& Work,
                                         const std::string& Samples) {
  std::string out;
  size_t lineStart = 0;
  bool keepBackslash = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (i == lineStart) {
      const size_t word = Text.find_first_not_of(" \t", i);
      const std::string_view rest = word == std::string_view::npos ? "" : Text.substr(word);
      keepBackslash = rest.substr(0, 5) == "type " || rest.substr(0, 5) == "note ";
    }
    const std::string_view here = Text.substr(i);
    if (here.substr(0, 7) == "@WORK@/") {
      out += Work + "/";
      i += 6;
      continue;
    }
    if (here.substr(0, 10) == "@SAMPLES@/") {
      out += Samples + "/";
      i += 9;
      continue;
    }
    const char c = Text[i];
    if (c == '/' || (c == '\\' && !keepBackslash) || (c == '.' && here.substr(0, 2) == "..")) {
      out += '_';
    } else {
      out += c;
    }
    if (c == '\n') lineStart = i + 1;
  }
  return out;
}

// Runs the script with the classic add-in (WebHost false) or the web host loaded.
inline void RunQZWordScript(const uint8_t* data, size_t size, bool WebHost) {
  namespace fs = std::filesystem;
  if (size > kMaxQZWordScript) return;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const fs::path user = QZWordScratchRoot() / "u";
  std::error_code ec;
  fs::remove_all(user, ec);
  const fs::path config = user / "config" / "Bibrix" / "Config";
  const fs::path styles = user / "config" / "Bibrix" / "Styles";
  const fs::path work = user / "work";
  const fs::path samples = user / "samples";
  for (const fs::path& folder : {user / "home", user / "cache", config, styles, work, samples}) {
    fs::create_directories(folder);
  }
  const fs::path dataFolder = QZ_DATA_DIR;
  const fs::path source = QZ_SAMPLES_DIR;
  fs::copy_file(dataFolder / "WORDCustomUI.dat", config / "WORDCustomUI.dat");
  fs::copy_file(dataFolder / "UnicodeMap.dat", config / "UnicodeMap.dat");
  for (const auto& entry : fs::directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), samples / entry.path().filename());
    if (entry.path().extension() == ".dat") {
      fs::copy_file(entry.path(), config / entry.path().filename());
    }
  }
  for (const auto& entry : fs::directory_iterator(source / "styles")) {
    if (entry.path().extension() == ".qzs") {
      fs::copy_file(entry.path(), styles / entry.path().filename());
    }
  }
  // The add-in's library reads its folders from the environment, as on a desktop.
  setenv("HOME", (user / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (user / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (user / "cache").c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_DOCUMENTS_DIR");
  if (chdir(work.c_str()) != 0) std::abort();
  ResetProcessObjects();

  apps::qzword::TQZWordOptions options;
  options.RegistryFile = SysPathToWide((user / "Registry.xml").string());
  options.DataFolder = SysPathToWide(dataFolder.string());
  options.LibraryFile = SysPathToWide((samples / "references.xml").string());
  options.RegisterModule = SysPathToWide(WebHost ? QZ_WEBHOST_LIBRARY : QZ_ADDIN_LIBRARY);
  options.WebHost = WebHost;
  // As typed at the terminal: a mistake is said and the lines after it still run.
  options.TypedInput = true;
  std::istringstream script(ContainedQZWordScript(text, work.string(), samples.string()));
  std::ostringstream shown;
  {
    apps::qzword::TQZWordSession session(options, shown);
    Check(session.LoadAddins() >= 1);
    session.RunScript(script);
    session.Quit();
  }
  ResetProcessObjects();
}

}  // namespace qz::fuzz
