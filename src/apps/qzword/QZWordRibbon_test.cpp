// qzword's ribbon: the web host's ribbon front end, whose style menu offers only its entries,
// and the documents the word processor tells it of.
#include "apps/qzword/QZWordRibbon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "apps/qzword/QZWordFixture_test.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;
using testing_support::QZWordWebTest;

// The style menu lists the recently used styles by index, and a pick takes only one of them:
// before a first style was chosen the menu says it has none, and an index past its entries is
// refused with its line, never handed to the host (whose answer is an internal error). The runs
// share the user folder: the styles chosen stay recent.
TEST_F(QZWordWebTest, TheStyleMenuOffersOnlyItsEntries) {
  RunCases({
      {"no style used yet",
       "new\nmenu QZW.StyleMenu\n",
       {"QZW.StyleMenu has no entries: no style has been used yet (\"click "
        "QZW.StyleMenuMore\" chooses one)\n"}},
      {"a pick before a first style",
       "new\npick QZW.StyleMenu 1\nshow\n",
       {"line 2: QZW.StyleMenu has no entries"},
       {"Internal error", "Box Error"},
       1},
      {"a pick past the entries",
       "new\ntype Text \nrefs 101\nclick QZW.InsertCitation\nanswer style Numbered\n"
       "click QZW.StyleMenuMore\nmenu QZW.StyleMenu\npick QZW.StyleMenu 7\n",
       {"* 0  Numbered\n  1  Author-Date\n",
        "line 8: QZW.StyleMenu has no entry 7: its entries are 0 to 1 (\"menu QZW.StyleMenu\" "
        "lists them)\n"},
       {"List index out of bounds", "Box Error"},
       1},
      {"a pick of a word",
       "new\npick QZW.StyleMenu first\n",
       {"line 2: pick takes the number of a menu's entry, not \"first\"\n"},
       {},
       1},
      {"a pick of an entry",
       "new\ntype Text \nrefs 101\nclick QZW.InsertCitation\nanswer style Author-Date\n"
       "click QZW.StyleMenuMore\nmenu QZW.StyleMenu\npick QZW.StyleMenu 1\nshow\n",
       {"* 0  Author-Date\n  1  Numbered\n", "Text [1]"},
       {"line "}},
  });
}

// The classic add-in's menu refuses an entry it does not list, with its line.
TEST_F(QZWordTest, TheAddinsMenuOffersOnlyItsEntries) {
  RunCases({{"an entry past the list",
             "new\nmenu QZ2StyleMenu\npick s_7\n",
             {"  s_0  Author-Date\n", "line 3: "},
             {"Box Error"},
             1}});
}

// Each document closed is let go by the web host: the word processor tells it of the change,
// so open, format and close cycles keep no document alive.
TEST_F(QZWordWebTest, ClosedDocumentsAreLetGo) {
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::vector<std::weak_ptr<hosts::word::IWordDocument>> closed;
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::istringstream script(
        "new\ntype Text \nrefs 101\nclick QZW.InsertCitation\nclick QZW.FormatBibliography\nok\n");
    EXPECT_EQ(session.RunScript(script), 0) << out.str();
    closed.push_back(session.Application()->ActiveDocument());
    std::istringstream close("close\n");
    EXPECT_EQ(session.RunScript(close), 0) << out.str();
  }
  std::istringstream last("new\ntype Text \nrefs 101\nclick QZW.InsertCitation\n");
  EXPECT_EQ(session.RunScript(last), 0) << out.str();
  for (const auto& document : closed) EXPECT_TRUE(document.expired()) << out.str();
}

}  // namespace
}  // namespace qz::apps::qzword
