#include "formatter/QZFontCharsets.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZWideStrUtils.h"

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

// The search compares printable ASCII names by folding "a" to "z": the collation must take two
// such characters for one exactly when folding does.
TEST_F(FontCharsetsTest, CollationOfPrintableAsciiIsLetterFolding) {
  const auto fold = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  };
  for (char16_t a = 0x20; a <= 0x7E; ++a) {
    for (char16_t b = 0x20; b <= 0x7E; ++b) {
      const WideString sa(1, a);
      const WideString sb(1, b);
      ASSERT_EQ(WideCompareText(sa, sb) == 0, fold(a) == fold(b)) << int(a) << " " << int(b);
    }
  }
}

// The table's search answers what the list's own search by the collation answers, for every
// line of the default table and of a table whose names the collation takes for others (full
// width letters, a soft hyphen, case), asked by each name, its cased forms and other spellings.
TEST_F(FontCharsetsTest, SearchAnswersAsTheCollationDoes) {
  auto tricky = std::make_unique<TFontCharsetTable>();
  for (const char16_t* line : {u"\uFF21rial=5", u"ari\u00ADal=7", u"Arial=0", u"宋体=134",
                               u"新宋体=1", u"TIMES=4", u"Times=3", u"no separator", u"=9",
                               u"Cour ier=2", u"Courier=x", u"ＳｉｍＳｕｎ=8", u"Tahoma=161"}) {
    tricky->Lines().Add(line);
  }
  const std::unique_ptr<TFontCharsetTable> tables[] = {TFontCharsetTable::CreateDefault(),
                                                       std::move(tricky)};
  for (const auto& table : tables) {
    std::vector<WideString> faces = {u"",       u"System",   u"Arial ",      u" Arial",
                                     u"Ar ial", u"Aria",     u"Courier",     u"ＡＲＩＡＬ",
                                     u"arıal",  u"ARİAL",    u"Times\u0301", u"宋",
                                     u"宋体 ",  u"Tahoma\t", u"SIMSUN",      u"simsun"};
    for (int32_t i = 0; i < table->Lines().Count(); ++i) {
      const WideString name = table->Lines().Names(i);
      faces.push_back(name);
      faces.push_back(WideUpperCase(name));
      faces.push_back(WideLowerCase(name));
      faces.push_back(name + u"\u00AD");
    }
    for (const WideString& face : faces) {
      SCOPED_TRACE(WideToUTF8(face));
      const int32_t index = table->Lines().IndexOfName(face);
      int32_t charset = 0;
      const std::optional<int32_t> expected =
          index >= 0 && TryStrToInt(table->Lines().ValueFromIndex(index), charset)
              ? std::optional<int32_t>(charset)
              : std::nullopt;
      EXPECT_EQ(table->CharsetOf(face), expected);
    }
  }
}

}  // namespace
}  // namespace qz
