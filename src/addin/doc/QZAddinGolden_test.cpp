// End to end through the document model: a fixture document of the stand-in word processor,
// three citations inserted from the sample library served by the stand-in main application,
// formatted with the numbered and then the author-date sample style, and saved as RTF. What the
// document shows (citation results, bibliography, report, document variables) and the saved
// RTF are compared with the golden files in testdata/addin/ (field IDs, which are new at every
// run, numbered in order of appearance; the sample library's UIDs stay); with QZ_WRITE_GOLDEN set the test writes them anew.
// Formatting a second time changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "addin/doc/DocTestEnv_test.h"

namespace qz::addin::test {
namespace {

class GoldenTest : public DocTest {
 protected:
  // Field IDs numbered in order of first appearance: {ID1}, {ID2}, ...
  std::string Normalize(const std::string& text) {
    static const std::regex guid(R"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), guid);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
      const std::string found = it->str();
      out += text.substr(last, static_cast<size_t>(it->position()) - last);
      last = static_cast<size_t>(it->position() + it->length());
      bool sample = false;
      for (const char16_t* uid : kSampleUIDs) sample = sample || U8(uid) == "{" + found + "}";
      if (sample || found.find("-4000-8000-") != std::string::npos) {
        out += found;
        continue;
      }
      auto [pos, added] = FIds.try_emplace(found, FIds.size() + 1);
      out += "ID" + std::to_string(pos->second);
    }
    return out + text.substr(last);
  }
  // What the document shows, section by section.
  std::string Shown(TQZDoc& doc) {
    std::string text = "[citations]\n" + Citations(doc) + "[bibliography]\n" +
                       Bibliography(doc) + "\n[report]\n";
    TQZOleFields& reports = doc.OleDoc().RefFields().ReportFields();
    if (reports.Count() > 0) text += U8(reports.Fields(0)->Result());
    text += "\n[variables]\n";
    auto variables = Word->Variables();
    std::map<std::string, std::string> sorted;
    for (int32_t i = 1; i <= variables->Count(); ++i) {
      sorted[Normalize(U8(variables->Item(i)->Name()))] = Normalize(U8(variables->Item(i)->Value()));
    }
    for (const auto& [name, value] : sorted) text += name + " = " + value + "\n";
    return Normalize(text);
  }
  std::string SavedRtf() {
    const std::string file = Temp.Dir() + "golden.rtf";
    Word->SaveAs(UTF8ToWide(file));
    return Normalize(qz::test::ReadFileBytes(file));
  }
  void Compare(const std::string& name, const std::string& text) {
    const std::filesystem::path file =
        std::filesystem::path(QZ_SOURCE_DIR) / "testdata" / "addin" / name;
    if (std::getenv("QZ_WRITE_GOLDEN") != nullptr) {
      std::filesystem::create_directories(file.parent_path());
      qz::test::WriteFileBytes(file, text);
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing; QZ_WRITE_GOLDEN=1 writes it";
    EXPECT_EQ(qz::test::ReadFileBytes(file), text) << name;
  }

  std::map<std::string, size_t> FIds;
  qz::test::TempDir Temp;
};

TEST_F(GoldenTest, ThreeCitationsNumberedThenAuthorDate) {
  Settings.SetGenerateReport(true);
  TQZDoc& doc = Open(Mark(
      u"Reference managers AAA help writers. Long documents BBB cite many works, some twice "
      u"CCC.¶The end.¶"),
      u"Numbered");
  int step = 0;
  for (const auto& [word, refs] : {std::pair{u"AAA", Refs({0, 1})}, std::pair{u"BBB", Refs({2})},
                                   std::pair{u"CCC", Refs({3, 0})}}) {
    Command(doc);
    CursorBefore(word);
    doc.OleInsertCitation(refs, u"DB1");
    ++step;
  }
  Command(doc);
  doc.OleFormat();
  const std::string numbered = Shown(doc);
  Compare("Numbered.txt", numbered);
  Compare("Numbered.rtf", SavedRtf());
  const WideString once = Describe(*Word);
  Command(doc);
  doc.OleFormat();
  EXPECT_EQ(U8(Describe(*Word)), U8(once));

  Command(doc);
  doc.OleSwitchStyle(u"Author-Date");
  const std::string authorDate = Shown(doc);
  Compare("Author-Date.txt", authorDate);
  Compare("Author-Date.rtf", SavedRtf());
  const WideString twice = Describe(*Word);
  Command(doc);
  doc.OleFormat();
  EXPECT_EQ(U8(Describe(*Word)), U8(twice));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace qz::addin::test
