#include "foundation/text/QZXUnicode.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/text/UnicodeInfo.h"

namespace qz {
namespace {

namespace table {
#include "foundation/text/UnicodeInfoTable.inc"
}  // namespace table

TEST(UnicodeInfoTest, CategoriesAreThoseOfUnicode5) {
  const struct {
    char16_t c;
    uint16_t category;
  } cases[] = {
      {u'A', gcLu},   {u'a', gcLl},   {0x01C5, gcLt}, {0x02B0, gcLm}, {0x13A0, gcLo},
      {0x13F4, gcLo}, {0x0301, gcMn}, {u'7', gcNd},   {u'_', gcPc},   {u'(', gcPs},
      {u')', gcPe},   {0x00AB, gcPi}, {u'+', gcSm},   {u'$', gcSc},   {u' ', gcZs},
      {0x180E, gcZs}, {0x2028, gcZl}, {0x2029, gcZp}, {0x0007, gcCc}, {0x200B, gcCf},
      {0xD800, gcCs}, {0xDBFF, gcCs}, {0xDFFF, gcCs}, {0xE000, gcCo}, {0xF8FF, gcCo},
      {0x20B9, gcCn}, {0x0378, gcCn}, {0xFFFE, gcCn}, {0xFFFF, gcCn}, {0x4E00, gcLo},
      {0x9FBB, gcLo}, {0x9FBC, gcCn}, {0xAC00, gcLo}, {0xD7A3, gcLo}, {0xD7A4, gcCn},
      {0x3400, gcLo}, {0x4DB5, gcLo}, {0x4DB6, gcCn},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetUnicodeInfo(c.c).Category, c.category) << std::hex << static_cast<int>(c.c);
  }
}

TEST(UnicodeInfoTest, UnassignedUnitsShareRecordZeroAndIdenticalBlocksAreStoredOnce) {
  EXPECT_EQ(&GetUnicodeInfo(0x20B9), &GetUnicodeInfo(0xFFFE));
  EXPECT_EQ(table::kCharInfoRecords[0].Category, gcCn);
  EXPECT_EQ(table::kCharInfoRecords[table::kSecondLevel[table::kFirstLevel[0xFF] + 0xFE]].Category,
            gcCn);
  EXPECT_EQ(table::kSecondLevel[table::kFirstLevel[0xFF] + 0xFE], 0);
  EXPECT_EQ(GetUnicodeInfo(0xFFFE).UpperCase, -1);
  const std::set<uint16_t> blocks(std::begin(table::kFirstLevel), std::end(table::kFirstLevel));
  EXPECT_EQ(blocks.size(), 67u);
}

TEST(QZXUnicodeTest, UpperCaseUsesTheSimpleMapping) {
  const std::pair<char16_t, char16_t> cases[] = {
      {0x00B5, 0x039C}, {0x01C5, 0x01C4}, {0x00FF, 0x0178}, {0x00DF, 0x00DF},
      {u'7', u'7'},     {u'a', u'A'},     {u'Z', u'Z'},     {0x0450, 0x0400},
  };
  for (const auto& [c, upper] : cases) EXPECT_EQ(WideUpCaseChar(c), upper) << int(c);
  EXPECT_EQ(GetUnicodeInfo(u'A').LowerCase, u'a');
}

TEST(QZXUnicodeTest, CharacterClasses) {
  for (char16_t c : {u'\'', u'-', char16_t(0x00B7), char16_t(0x0301), u'x', char16_t(0x4E2D),
                     char16_t(0x02B0)}) {
    EXPECT_TRUE(IsWordChar(c)) << int(c);
  }
  // U+0370 became a letter after 5.0.
  for (char16_t c : {u'_', u'0', u' ', char16_t(0x0370), char16_t(0x20B9), char16_t(0xD800)}) {
    EXPECT_FALSE(IsWordChar(c)) << int(c);
  }
  for (char16_t c : {u'\t', u'\r', char16_t(0x0085), char16_t(0x00A0), char16_t(0x3000),
                     char16_t(0x2028), char16_t(0x180E)}) {
    EXPECT_TRUE(IsWhiteSpaceChar(c)) << int(c);
  }
  EXPECT_FALSE(IsWhiteSpaceChar(0x200B));
  EXPECT_FALSE(IsWhiteSpaceChar(0x0007));
  EXPECT_TRUE(IsWhiteSpaceOrControl(0x0007));
  EXPECT_FALSE(IsWhiteSpaceOrControl(u'a'));

  EXPECT_TRUE(IsCasedLetterChar(0x01C5));
  EXPECT_FALSE(IsCasedLetterChar(0x13A0));
  EXPECT_TRUE(IsLetterChar(0x13A0));
  EXPECT_FALSE(IsLetterChar(0x20B9));
  EXPECT_TRUE(IsLowerChar(0x00DF));
  EXPECT_FALSE(IsLowerChar(u'A'));
  EXPECT_TRUE(IsOpenPunctuation(u'['));
  EXPECT_TRUE(IsClosePunctuation(0x300B));
  EXPECT_FALSE(IsOpenPunctuation(0x20B9));

  EXPECT_TRUE(IsSurrogateChar(0xDC00));
  EXPECT_TRUE(IsHighSurrogate(0xDBFF));
  EXPECT_FALSE(IsHighSurrogate(0xDC00));
  EXPECT_TRUE(IsLowSurrogate(0xDC00));
  EXPECT_FALSE(IsLetterChar(0xD800));
  EXPECT_FALSE(IsCJKChar(0xD800));

  const TCharCategorySet punct = MakeCategorySet({gcPs, gcPe, 300});
  EXPECT_TRUE(IsCharInCategories(u'(', punct));
  EXPECT_FALSE(IsCharInCategories(u'a', punct));
}

TEST(QZXUnicodeTest, CJKRangesAreFixed) {
  for (char16_t c : {0x3000, 0x3029, 0x3040, 0x30FF, 0x3400, 0x4DBF, 0x4E00, 0x9FFF, 0xAC00, 0xD7FF,
                     0xF900, 0xFAFF}) {
    EXPECT_TRUE(IsCJKChar(c)) << std::hex << int(c);
  }
  for (char16_t c : {0x2FFF, 0x302A, 0x303F, 0x3100, 0x33FF, 0x4DC0, 0xD800, 0xF8FF, 0xFB00}) {
    EXPECT_FALSE(IsCJKChar(c)) << std::hex << int(c);
  }
  EXPECT_TRUE(IsCJKText(u"", false));
  EXPECT_FALSE(ContainsCJKChar(u""));
  EXPECT_TRUE(IsCJKText(u"\u4E2D\u6587", false));
  EXPECT_FALSE(IsCJKText(u"\u4E2D-\u6587", false));
  EXPECT_TRUE(IsCJKText(u"\u4E2D-\u6587", true));
  EXPECT_FALSE(IsCJKText(u"\u4E2Da", true));
  EXPECT_TRUE(ContainsCJKChar(u"abc \uAC00"));
  EXPECT_FALSE(ContainsCJKChar(u"abc-"));
}

}  // namespace
}  // namespace qz
