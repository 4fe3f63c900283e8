#include "model/QZPinyin.h"

#include <gtest/gtest.h>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

// A few dozen readings in the table's line form; the last line has no line break, one code is
// written in lower case, and 娜 is listed twice (the later line wins).
const WideString kTable =
    u"738B (wang2)\r\n"
    u"5c0f (xiao3)\r\n"
    u"660E (ming2)\n"
    u"4E2D (zhong1,zhong4)\r"
    u"897F (xi1)\r\n"
    u"5B89 (an1)\r\n"
    u"742A (qi2)\r\n"
    u"6B27 (ou1)\r\n"
    u"9633 (yang2)\r\n"
    u"5A1C (nuo2)\r\n"
    u"5A1C (na4,nuo2)\r\n"
    u"56FD (guo2)\r\n"
    u"79D1 (ke1)\r\n"
    u"5B66 (xue2)\r\n"
    u"5F20 (zhang1)\r\n"
    u"4E09 (san1)\r\n"
    u"674E (li3)\r\n"
    u"7EA2 (hong2,gong1)\r\n"
    u"4E00 (yi1)\r\n"
    u"4E8C (er4)\r\n"
    u"6587 (wen2)\r\n"
    u"96EA (xue3)\r\n"
    u"82B3 (fang1)\r\n"
    u"5218 (liu2)\r\n"
    u"9648 (chen2)\r\n"
    u"6768 (yang2)\r\n"
    u"9EC4 (huang2)\r\n"
    u"8D75 (zhao4)\r\n"
    u"5468 (zhou1)\r\n"
    u"5434 (wu2)\r\n"
    u"5F90 (xu2)\r\n"
    u"5B59 (sun1)\r\n"
    u"9A6C (ma3)\r\n"
    u"6731 (zhu1)\r\n"
    u"80E1 (hu2)\r\n"
    u"6797 (lin2)\r\n"
    u"4F55 (he2)\r\n"
    u"9AD8 (gao1)\r\n"
    u"7F57 (luo2)\r\n"
    u"4E91 ()\r\n"
    u"4E3D";

class PinyinTest : public testing::Test {
 protected:
  void SetUp() override { WriteTable(kTable); }
  void WriteTable(WideStringView text) {
    ASSERT_TRUE(SaveUTF8File(FEnv.ConfigFileW("UnicodeMap.dat"), text, true));
    ResetProcessObjects();
  }
  test::ModelEnv FEnv;
};

TEST_F(PinyinTest, ReadsTheTableLineByLine) {
  TQZPinyinTranslator& t = GetPinyinTranslator();
  EXPECT_EQ(t.Count(), 40);  // 41 lines, 娜 twice
  struct Case {
    WideChar C;
    bool Upper;
    const char16_t* Pinyin;
  };
  const Case cases[] = {
      {u'A', true, u"A"},       {u'-', false, u"-"},        {0x4E2D, false, u"zhong"},
      {0x4E2D, true, u"Zhong"}, {0x5C0F, false, u"xiao"},   {0x5A1C, false, u"na"},
      {0x7EA2, true, u"Hong"},  {0x4E91, false, u" "},      {0x4E3D, false, u" "},
      {0x9999, false, u" "},    {0xD800, false, u"\xD800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.C));
    EXPECT_EQ(t.GetCharPinyin(c.C, c.Upper), c.Pinyin);
  }
}

// A table read again replaces and adds readings; a code that is no four hexadecimal digits is
// held but never a character's; a reading outside ASCII is cased by the full mapping.
TEST_F(PinyinTest, ATableReadAgainReplacesAndAddsReadings) {
  TQZPinyinTranslator& t = GetPinyinTranslator();
  t.LoadFromText(u"4E2D (ZHONG4)\r\n5415 (L\u00DC3)\r\n4E2 (x1)\r\n4e2g (y1)");
  EXPECT_EQ(t.Count(), 43);
  EXPECT_EQ(t.GetCharPinyin(0x4E2D, false), u"zhong");
  EXPECT_EQ(t.GetCharPinyin(0x4E2D, true), u"Zhong");
  EXPECT_EQ(t.GetCharPinyin(0x5415, false), u"l\u00FC");
  EXPECT_EQ(t.GetCharPinyin(0x5415, true), u"L\u00FC");
  EXPECT_EQ(t.GetCharPinyin(0x738B, true), u"Wang");  // kept from the first reading
  EXPECT_EQ(t.GetCharPinyin(0x4E20, false), u" ");
}

TEST_F(PinyinTest, TransliteratesTextsSyllableBySyllable) {
  struct Case {
    const char16_t* Text;
    bool Upper;
    bool Spaced;
    const char16_t* Pinyin;
  };
  const Case cases[] = {
      {u"小明", true, false, u"Xiaoming"},
      {u"小明", false, false, u"xiaoming"},
      {u"小明", true, true, u"Xiao Ming"},
      {u"西安", true, false, u"Xi'an"},
      {u"安琪", true, false, u"'Anqi"},
      {u"安琪", true, true, u"An Qi"},
      {u"欧-阳", true, false, u"'Ou-Yang"},
      {u"欧-阳", true, true, u"Ou-Yang"},
      {u"王 小明", true, false, u"Wang Xiaoming"},
      {u"Dr. 王", true, true, u"Dr. Wang"},
      {u"小9明", true, true, u"Xiao 9ming"},
      {u"王一二", true, false, u"Wangyi'er"},
      {u"王云明", true, true, u"Wang   Ming"},
      {u"", true, true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Text));
    EXPECT_EQ(StringToPinyin(c.Text, c.Upper, c.Spaced), c.Pinyin);
    EXPECT_EQ(GetPinyinTranslator().GetStringPinyin(c.Text, c.Upper, c.Spaced), c.Pinyin);
  }
}

TEST_F(PinyinTest, TranslatesTheCJKNamesOfAList) {
  FEnv.WriteNameLists(u"Dr.", u"van");
  struct Case {
    const char16_t* Names;
    const char16_t* Pinyin;
  };
  const Case cases[] = {
      {u"王小明; Smith, John", u"Wang, Xiaoming;Smith, John"},
      {u"Smith, J; 李红\r\nJan P. van Berg", u"Smith, J.;Li, Hong;van Berg, Jan P."},
      {u"欧-阳, 娜", u"Ou-Yang, Na"},
      {u"欧阳, 小明", u"Ouyang, Xiaoming"},
      {u"欧阳娜娜, 小明", u"Ou Yang Na Na, Xiaoming"},
      {u"欧阳小明", u"Ou, Yangxiaoming"},
      {u"安琪", u"An, Qi"},
      {u"西安", u"Xi, An"},
      {u"王云", u"Wang"},  // no reading: the blank ends the word
      {u"\"中国科学\"", u"\"Zhong Guo Ke Xue\""},
      {u"\u201C中国科学\u201D", u"Zhong Guo Ke Xue"},
      {u"Smith, John; Doe, J.", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Names));
    EXPECT_EQ(TranslateNamesToPinyin(c.Names), c.Pinyin);
  }
}

// The table is read once per process: every later use, of any name list, answers from the
// translator made first, even when the file is gone meanwhile.
TEST_F(PinyinTest, TheTableIsReadOncePerProcess) {
  const WideString first = TranslateNamesToPinyin(u"王小明; Smith, John");
  TQZPinyinTranslator* made = &GetPinyinTranslator();
  std::filesystem::remove(FEnv.ConfigFile("UnicodeMap.dat"));
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(&GetPinyinTranslator(), made);
    EXPECT_EQ(TranslateNamesToPinyin(u"王小明; Smith, John"), first);
    EXPECT_EQ(StringToPinyin(u"西安", true, false), u"Xi'an");
  }
  EXPECT_EQ(first, u"Wang, Xiaoming;Smith, John");
  // A new process (here: the objects freed) reads the file again.
  ResetProcessObjects();
  EXPECT_THROW(TranslateNamesToPinyin(u"王小明"), EPinyinMapError);
}

TEST_F(PinyinTest, AMissingTableRaisesAndIsTriedAgain) {
  std::filesystem::remove(FEnv.ConfigFile("UnicodeMap.dat"));
  ResetProcessObjects();
  // A list without CJK names does not need the table.
  EXPECT_EQ(TranslateNamesToPinyin(u"Smith, John"), u"");
  EXPECT_RAISES_MESSAGE(TranslateNamesToPinyin(u"王小明"), EPinyinMapError,
                        u"Pinyin map file missed!");
  EXPECT_RAISES_MESSAGE(StringToPinyin(u"王", true, false), EPinyinMapError,
                        u"Pinyin map file missed!");
  WriteTable(kTable);
  EXPECT_EQ(TranslateNamesToPinyin(u"王小明"), u"Wang, Xiaoming");
}

TEST_F(PinyinTest, ATableThatDoesNotDecryptLetsItsErrorThrough) {
  FEnv.WriteConfigBytes("UnicodeMap.dat", WideToUTF8(kTable));
  ResetProcessObjects();
  EXPECT_RAISES_MESSAGE(GetPinyinTranslator(), EDecodeFileError,
                        u"Config file broken:\r\n\r\n" + FEnv.ConfigFileW("UnicodeMap.dat") +
                            u"\r\n\r\nyou need to reinstall");
  EXPECT_THROW(TranslateNamesToPinyin(u"王小明"), EDecodeFileError);
}

}  // namespace
}  // namespace qz
