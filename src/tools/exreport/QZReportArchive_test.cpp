#include "tools/exreport/QZReportArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "tools/exreport/ReportPeers_test.h"

namespace qz::tools::exreport {
namespace {

using namespace std::string_literals;

TEST(ReportArchiveTest, OneItemHoldsTheReportAsUtf16LE) {
  struct Case {
    const char* Name;
    WideString ItemName;
    WideString Text;
    std::string Bytes;
  };
  const std::vector<Case> cases = {
      {"ASCII", u"QZ ExReport (3_1) 20240102030405.exrpt", u"QZ Infos:\r\n",
       "Q\0Z\0 \0I\0n\0f\0o\0s\0:\0\r\0\n\0"s},
      {"beyond ASCII", u"QZ ExReport (\x7248\x672C) 1.exrpt", u"\x8BBF\xD83D\xDE00",
       "\xBF\x8B\x3D\xD8\x00\xDE"s},
      {"empty", u"QZ ExReport () 1.exrpt", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RawByteString packed = PackReport(c.ItemName, c.Text, 1704164645);
    EXPECT_TRUE(packed.starts_with("7z\xBC\xAF\x27\x1C"));
    const auto items = test::ReadArchive(packed);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, WideToSysPath(c.ItemName));
    EXPECT_EQ(items[0].Content, c.Bytes);
    EXPECT_EQ(items[0].ModificationTime, 1704164645);
    EXPECT_EQ(ReportTextBytes(c.Text), c.Bytes);
  }
}

TEST(ReportArchiveTest, ALargeLogIsCompressed) {
  WideString text;
  for (int i = 0; i < 5000; ++i) text += u"Exception: access violation at address 0x0040ABCD\r\n";
  const RawByteString packed = PackReport(u"r.exrpt", text, 0);
  EXPECT_LT(packed.size(), ReportTextBytes(text).size() / 50);
  EXPECT_EQ(test::ReadArchive(packed).at(0).Content, ReportTextBytes(text));
}

}  // namespace
}  // namespace qz::tools::exreport
