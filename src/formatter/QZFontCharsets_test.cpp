#include "formatter/QZFontCharsets.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/encoding/QZXIconv.h"

namespace qz {
namespace {

class FontCharsetsTest : public testing::Test {
 protected:
  void TearDown() override { ResetProcessObjects(); }
};

TEST_F(FontCharsetsTest, TableAnswersTheFirstLineOfAFace) {
  TFontCharsetTable table;
  table.Add(u"Arial", 0);
  table.Add(u"MS Mincho", 128);
  table.Add(u"arial", 161);
  EXPECT_EQ(table.CharsetOf(u"Arial"), 0);
  EXPECT_EQ(table.CharsetOf(u"ARIAL"), 0);
  EXPECT_EQ(table.CharsetOf(u"ms mincho"), 128);
  EXPECT_EQ(table.CharsetOf(u"Courier"), std::nullopt);
  EXPECT_EQ(table.CharsetOf(u""), std::nullopt);
}

TEST_F(FontCharsetsTest, SystemCharsetIsTheSystemFaceElseTheCodePages) {
  TFontCharsetTable table;
  const struct {
    int32_t CodePage;
    int32_t Charset;
  } cases[] = {{1252, 0}, {936, 134}, {950, 136}, {932, 128}, {949, 129}, {1251, 204}, {437, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    SetSystemAnsiCodePage(c.CodePage);
    EXPECT_EQ(table.SystemCharset(), c.Charset);
  }
  table.Add(u"System", 136);
  EXPECT_EQ(table.SystemCharset(), 136);
}

TEST_F(FontCharsetsTest, DefaultTableKnowsChineseAndWesternFaces) {
  const auto table = TFontCharsetTable::CreateDefault();
  EXPECT_EQ(table->CharsetOf(u"宋体"), 134);
  EXPECT_EQ(table->CharsetOf(u"SimSun"), 134);
  EXPECT_EQ(table->CharsetOf(u"Microsoft YaHei"), 134);
  EXPECT_EQ(table->CharsetOf(u"Times New Roman"), 0);
  EXPECT_EQ(table->CharsetOf(u"Arial"), 0);
  EXPECT_EQ(table->CharsetOf(u"No Such Face"), std::nullopt);
}

TEST_F(FontCharsetsTest, InstalledMapIsTheOneInForce) {
  auto mine = std::make_unique<TFontCharsetTable>();
  mine->Add(u"Arial", 7);
  {
    TScopedProcessObject<IFontCharsetMap> lent(ProcessFontCharsetMap, std::move(mine));
    EXPECT_EQ(GetFontCharsetMap().CharsetOf(u"Arial"), 7);
  }
  EXPECT_EQ(GetFontCharsetMap().CharsetOf(u"Arial"), 0);  // the default table again
}

}  // namespace
}  // namespace qz
