#include "foundation/text/QZWideStrUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/encoding/QZXIconv.h"

namespace qz {
namespace {

TEST(WideStrUtilsTest, WideStrNewCopiesWithTerminator) {
  EXPECT_EQ(WideStrNew(nullptr), nullptr);
  auto copy = WideStrNew(u"cmd /c");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(WideString(copy.get()), u"cmd /c");
  EXPECT_EQ(copy[6], u'\0');
  EXPECT_EQ(WideStrNew(u"")[0], u'\0');
}

TEST(WideStrUtilsTest, BoundedComparisonStopsAtMaxLenOrTerminator) {
  EXPECT_EQ(WideStrLComp(u"QZ.Ref", u"QZ.R", 4), 0);
  EXPECT_EQ(WideStrLComp(u"QZ.Ref", u"QZ.R", 5), u'e' - 0);
  EXPECT_EQ(WideStrLComp(u"QZ.R", u"QZ.Ref", 5), 0 - u'e');
  EXPECT_EQ(WideStrLComp(u"abc", u"abc", 100), 0);
  EXPECT_EQ(WideStrLComp(u"abc", u"abd", 0), 0);
  EXPECT_EQ(WideStrLComp(nullptr, u"", 3), 0);
  // Units are compared as unsigned 16-bit values.
  EXPECT_GT(WideStrLComp(u"\uFFFF", u"a", 1), 0);

  EXPECT_EQ(WideStrLIComp(u"abc", u"ABC", 3), 0);
  EXPECT_EQ(WideStrLIComp(u"a", u"b", 1), u'A' - u'B');
  EXPECT_NE(WideStrLIComp(u"\u00E9", u"\u00C9", 1), 0);
  // Only a-z fold, and they fold to upper case: "[" (after "Z") is above folded "a".
  EXPECT_GT(WideStrLIComp(u"[", u"a", 1), 0);
}

TEST(WideStrUtilsTest, LocaleComparisonIgnoresCaseNotAccents) {
  EXPECT_EQ(WideCompareText(u"Nature", u"NATURE"), 0);
  EXPECT_TRUE(WideSameText(u"\u00C9t\u00E9", u"\u00E9T\u00C9"));
  EXPECT_NE(WideCompareText(u"resume", u"r\u00E9sum\u00E9"), 0);
  EXPECT_LT(WideCompareText(u"apple", u"Banana"), 0);
  EXPECT_LT(WideCompareText(u"\u00E9clair", u"zebra"), 0);  // not code-unit order

  EXPECT_NE(WideCompareStr(u"Nature", u"NATURE"), 0);
  EXPECT_LT(WideCompareStr(u"apple", u"Banana"), 0);
  EXPECT_EQ(WideCompareStr(u"x", u"x"), 0);
  // Texts the collation cannot tell apart still differ.
  const WideString a(u"a\u0001", 2);
  EXPECT_NE(WideCompareStr(a, u"a"), 0);
  EXPECT_EQ(WideCompareStr(a, u"a"), -WideCompareStr(u"a", a));
}

// WideSameText answers some pairs without the collation; every answer must be the collation's.
TEST(WideStrUtilsTest, SameTextAnswersAsTheCollation) {
  std::vector<WideString> texts = {
      u"",           u"Arial",      u"ARIAL", u"arial ",      u"ari\u00ADal",  u"\uFF21rial",
      u"ar\u0131al", u"AR\u0130AL", u"Times", u"Times\u0301", u"\u5B8B\u4F53", u"\u5B8B\u4F53 ",
      u"a-b",        u"ab",         u"a_b",   u"Tahoma\t",    u"Tahoma",       u"_Author",
      u"_AUTHOR",    u"author"};
  texts.push_back(WideString(u"Ari\u0001al"));
  // Every pair of printable ASCII units: the rule the shortcut rests on.
  for (WideChar c = 0x20; c <= 0x7E; ++c) texts.push_back(WideString(1, c));
  for (const WideString& a : texts) {
    for (const WideString& b : texts) {
      EXPECT_EQ(WideSameText(a, b), WideCompareText(a, b) == 0)
          << WideToUTF8(a) << " / " << WideToUTF8(b);
    }
  }
}

TEST(WideStrUtilsTest, CaseConversionIsFullUnicode) {
  EXPECT_EQ(WideUpperCase(u"stra\u00DFe \u00E9t\u00E9"), u"STRASSE \u00C9T\u00C9");
  EXPECT_EQ(WideLowerCase(u"\u0391BC"), u"\u03B1bc");
  EXPECT_EQ(WideUpperCase(u""), u"");
  EXPECT_EQ(WideUpperCase(u"\uFB03"), u"FFI");  // grows beyond the first buffer
}

// Texts of ASCII alone take a shorter way; both ways agree on every ASCII character.
TEST(WideStrUtilsTest, AsciiTextsMapAsTheLibraryMapsThem) {
  WideString ascii;
  for (WideChar c = 1; c < 0x80; ++c) ascii += c;
  const WideString upper = WideUpperCase(ascii);
  const WideString lower = WideLowerCase(ascii);
  EXPECT_EQ(WideUpperCase(ascii + u"\u00E9"), upper + u"\u00C9");
  EXPECT_EQ(WideLowerCase(ascii + u"\u00C9"), lower + u"\u00E9");
  EXPECT_EQ(WideUpperCase(u"Journal of Documentation 75"), u"JOURNAL OF DOCUMENTATION 75");
  EXPECT_EQ(WideLowerCase(u"_Translated_Author"), u"_translated_author");
}

}  // namespace
}  // namespace qz
