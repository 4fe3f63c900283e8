#include "testsupport/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kCore = {"base", "platform", "foundation", "model", "formatter",
                                     "hosts"};

// The libraries each library may include, its own among them.
const std::map<std::string, std::set<std::string>>& Allowed() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"base", {"base"}},
      {"platform", {"base", "platform"}},
      {"foundation", {"base", "platform", "foundation"}},
      {"model", {"base", "platform", "foundation", "model"}},
      {"formatter", {"base", "platform", "foundation", "model", "formatter"}},
      {"hosts", {"base", "platform", "foundation", "model", "hosts"}},
      {"wordstore", {"base", "platform", "foundation", "model", "formatter", "hosts", "wordstore"}},
      {"addin",
       {"base", "platform", "foundation", "model", "formatter", "hosts", "wordstore", "addin"}},
      {"webhost",
       {"base", "platform", "foundation", "model", "formatter", "hosts", "wordstore", "webhost"}},
      {"apps",
       {"base", "platform", "foundation", "model", "formatter", "hosts", "wordstore", "addin",
        "webhost", "apps"}},
      {"wizard",
       {"base", "platform", "foundation", "model", "formatter", "hosts", "wordstore", "addin",
        "wizard"}},
      {"testsupport",
       {"base", "platform", "foundation", "model", "formatter", "hosts", "testsupport"}},
  };
  return allowed;
}

// The library of a file, from its path below the root ("" for code that may include anything).
std::string LibraryOf(const fs::path& relative) {
  auto it = relative.begin();
  if (it == relative.end() || *it != "src") return "";  // bench/, fuzz/
  if (++it == relative.end()) return "";
  const std::string first = it->string();
  if (first == "demo") return "";
  if (first == "tools" && ++it != relative.end()) return "tools/" + it->string();
  return first;
}

// The library an include names: its first folder ("tools/<program>" for a program).
std::string LibraryNamed(const std::string& include) {
  const size_t slash = include.find('/');
  if (slash == std::string::npos) return "";
  const std::string first = include.substr(0, slash);
  if (first == "tools") {
    const size_t next = include.find('/', slash + 1);
    return next == std::string::npos ? "" : include.substr(0, next);
  }
  return first;
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

bool IsTest(const fs::path& p) {
  const std::string stem = p.stem().string();
  return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "_test") == 0;
}

std::set<std::string> AllowedFor(const std::string& library, bool test) {
  std::set<std::string> result;
  if (library.rfind("tools/", 0) == 0) {
    result = kCore;
    result.insert(library);
  } else if (auto it = Allowed().find(library); it != Allowed().end()) {
    result = it->second;
  }
  if (test) result.insert("testsupport");
  return result;
}

}  // namespace

std::vector<TLayerViolation> CheckIncludeLayers(const fs::path& root) {
  static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<fs::path> files;
  for (const char* top : {"src", "bench", "fuzz"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  std::vector<TLayerViolation> violations;
  for (const fs::path& file : files) {
    const fs::path relative = fs::relative(file, root);
    const std::string library = LibraryOf(relative);
    const bool unrestricted = library.empty();
    const std::set<std::string> allowed = AllowedFor(library, IsTest(file));
    const bool knownLibrary = unrestricted || !allowed.empty();
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, includeLine)) continue;
      const std::string include = m[1];
      auto report = [&](std::string reason) {
        violations.push_back({relative.generic_string(), number, include, std::move(reason)});
      };
      if (include.find("..") != std::string::npos) {
        report("climbs out of the include roots");
        continue;
      }
      if (!knownLibrary) {
        report("file lies in no known library: " + library);
        continue;
      }
      const std::string named = LibraryNamed(include);
      if (named.empty()) continue;  // a header of another project, such as "pugixml.hpp"
      if (unrestricted) continue;
      if (allowed.count(named) == 0) report(library + " may not include " + named);
    }
  }
  return violations;
}

}  // namespace qz::test
