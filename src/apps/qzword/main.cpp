// qzword: the stand-in word processor in a terminal, with the Word add-in loaded as the word
// processor loads it. Commands come from a script file, or from the standard input (a pipe or
// the terminal) when none is named; see QZWordSession.h for them.
//
//   qzword [--registry FILE] [--data FOLDER] [--library ITEMS.xml] [--register LIBRARY] [--x86]
//          [--web] [--brief] [SCRIPT]
//
// --register writes the library's own registration (its add-in key and class) into the registry
// first, as installing the add-in does. --x86 loads the add-in under the x86 build's rules (the
// paper-template wizard on new documents made from a template). --web loads the web add-in host
// through its registration in place of the add-in and plays its ribbon front end. --brief shows
// a dialog by its name and the answers it is given, not as a form. The exit code is 0 when every
// line ran, 1 when a line was a mistake (a script stops at its first), 2 for a bad command line.
#include <fstream>
#include <iostream>

#include "apps/qzword/QZWordSession.h"
#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"

namespace {
constexpr const char* kUsage =
    "usage: qzword [--registry FILE] [--data FOLDER] [--library ITEMS.xml] [--register LIBRARY] "
    "[--x86] [--web] [--brief] [SCRIPT]\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace qz::apps::qzword;
  TQZWordOptions options;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](qz::WideString& into) {
      if (i + 1 >= argc) return false;
      into = qz::SysPathToWide(argv[++i]);
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\nCommands, one a line:\n" << TQZWordSession::CommandHelp();
      return 0;
    }
    if (arg == "--registry") {
      ok = value(options.RegistryFile);
    } else if (arg == "--data") {
      ok = value(options.DataFolder);
    } else if (arg == "--library") {
      ok = value(options.LibraryFile);
    } else if (arg == "--register") {
      ok = value(options.RegisterModule);
    } else if (arg == "--web") {
      options.WebHost = true;
    } else if (arg == "--brief") {
      options.Brief = true;
    } else if (arg == "--x86") {
      options.Profile = qz::TBuildProfile::bpWordAddinX86;
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << kUsage << "qzword --help lists the commands\n";
      return 2;
    }
  }
  if (script.empty()) return RunQZWord(options, nullptr, std::cout, std::cerr);
  std::ifstream in(script);
  if (!in) {
    std::cerr << "qzword: cannot read " << script << "\n";
    return 2;
  }
  return RunQZWord(options, &in, std::cout, std::cerr);
}
