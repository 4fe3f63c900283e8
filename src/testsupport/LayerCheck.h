// The layers of the code and the includes they may make. A unit belongs to the library of its
// folder; it may include headers of its own library and of the libraries below it, never above
// or beside. Tests may also include the test helpers.
//
//   base <- platform <- foundation <- model <- formatter
//                                      model <- hosts
//   addin, webhost, wizard        on formatter and hosts (the wizard also on addin)
//   tools/<program>               on anything from base to hosts
//   demo, bench/, fuzz/           on anything
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qz::test {

struct TLayerViolation {
  std::string File;     // relative to the tree's root
  int Line = 0;
  std::string Include;  // the included path as written
  std::string Reason;
};

// Reads every source and header under Root/src, Root/bench and Root/fuzz and answers each
// include that crosses the layers the wrong way, names an unknown library, or climbs with "..".
std::vector<TLayerViolation> CheckIncludeLayers(const std::filesystem::path& root);

}  // namespace qz::test
