#include "tools/fmtroad/QZFmtRoadProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qz::tools::fmtroad {
namespace {

// A long list shows one line, rewritten at each new whole percent and ended at Close; a short
// list shows nothing.
TEST(TerminalProgressTest, LongListsShowOneLineShortOnesNothing) {
  std::ostringstream out;
  TTerminalProgress progress(out, 200);
  for (int32_t i = 0; i < 400; ++i) progress.Update(399, i);
  progress.Close();
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101);  // 0% to 100%
  EXPECT_EQ(text.substr(0, text.find('\r', 1)), "\rBibliography: 1 of 400 entries (0%)");
  EXPECT_EQ(text.substr(text.rfind('\r')), "\rBibliography: 400 of 400 entries (100%)\n");

  std::ostringstream quiet;
  TTerminalProgress shortList(quiet, 200);
  for (int32_t i = 0; i < 199; ++i) shortList.Update(198, i);
  shortList.Close();
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace qz::tools::fmtroad
