#include "testsupport/LayerCheck.h"

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace qz::test {
namespace {

TEST(IncludeLayers, TheTreeIncludesOnlyDownward) {
  const auto violations = CheckIncludeLayers(QZ_SOURCE_DIR);
  for (const auto& v : violations) {
    ADD_FAILURE() << v.File << ":" << v.Line << ": \"" << v.Include << "\": " << v.Reason;
  }
}

TEST(IncludeLayers, CrossingIncludesAreFound) {
  struct Case {
    const char* File;
    const char* Include;
    bool Allowed;
  };
  const Case cases[] = {
      {"src/base/A.cpp", "base/B.h", true},
      {"src/base/A.cpp", "platform/P.h", false},
      {"src/platform/A.cpp", "foundation/text/W.h", false},
      {"src/foundation/xml/A.cpp", "platform/P.h", true},
      {"src/foundation/xml/A.cpp", "model/M.h", false},
      {"src/model/A.h", "formatter/F.h", false},
      {"src/model/A_test.cpp", "testsupport/T.h", true},
      {"src/model/A.cpp", "testsupport/T.h", false},
      {"src/hosts/A.cpp", "model/M.h", true},
      {"src/hosts/A.cpp", "formatter/F.h", false},
      {"src/formatter/A.cpp", "hosts/H.h", false},
      {"src/addin/A.cpp", "hosts/H.h", true},
      {"src/addin/A.cpp", "webhost/W.h", false},
      {"src/webhost/pub/A.cpp", "wordstore/W.h", true},
      {"src/webhost/addin/A.cpp", "formatter/F.h", true},
      {"src/webhost/A.cpp", "addin/A.h", false},
      {"src/apps/A_test.cpp", "addin/A.h", true},
      {"src/apps/A_test.cpp", "webhost/W.h", true},
      {"src/tools/export/A.cpp", "model/M.h", true},
      {"src/tools/export/A.cpp", "tools/open/O.h", false},
      {"src/tools/export/A.cpp", "addin/A.h", false},
      {"src/formatter/A.cpp", "../model/M.h", false},
      {"src/elsewhere/A.cpp", "base/B.h", false},
      {"bench/A_bench.cpp", "addin/A.h", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " includes " + c.Include);
    TempDir tree;
    const auto file = tree.Path() / c.File;
    std::filesystem::create_directories(file.parent_path());
    WriteFileBytes(file, "// a unit\n#include <vector>\n  #  include \"" + std::string(c.Include) +
                             "\"  // why\n");
    const auto violations = CheckIncludeLayers(tree.Path());
    EXPECT_EQ(violations.empty(), c.Allowed);
    if (!violations.empty()) {
      EXPECT_EQ(violations[0].File, c.File);
      EXPECT_EQ(violations[0].Line, 3);
    }
  }
}

}  // namespace
}  // namespace qz::test
