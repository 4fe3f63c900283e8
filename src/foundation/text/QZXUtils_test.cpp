#include "foundation/text/QZXUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/text/WideStrings.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

TEST(ScanIntegerTest, ReadsTheFirstNumberWithAnAdjacentSign) {
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"", 0},
      {u"abc", 0},
      {u"abc-12x", -12},
      {u"- 5", 5},
      {u"42", 42},
      {u"-7", -7},
      {u"x 12 34", 12},
      {u"--3", -3},
      {u"page 0012", 12},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", INT32_MIN},  // wraps like a 32-bit register
      {u"4294967297", 1},
      {u"99999999999", 1215752191},  // 99999999999 mod 2^32
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ScanInteger(text), value) << int(text[0]);
  EXPECT_EQ(ScanInteger(nullptr), 0);
}

using test::Lines;

TEST(SplitWideTextTest, SplitsAtSeparatorsAndTrimsItems) {
  TWideStringList list;
  TObject tag;
  const int32_t n = SplitWideText(u"  a ; b\uFF1Bc\r\n\r\n d\t;", &list, &tag);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"a", u"b", u"c", u"d"}));
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Objects(i), &tag);

  // Inner tabs and blanks stay; quotes stay; separators trail-trimmed only at the end.
  list.Clear();
  EXPECT_EQ(SplitWideText(u"x\ty z ;\"q\"\n", &list, nullptr), 2);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"x\ty z", u"\"q\""}));
}

TEST(SplitWideTextTest, EmptyInputsAddNothing) {
  TWideStringList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  EXPECT_EQ(SplitWideText(u";;", &list, nullptr), 0);
  EXPECT_EQ(SplitWideText(u"   ", &list, nullptr), 0);
  EXPECT_EQ(list.Count(), 0);
  changes = 0;
  EXPECT_EQ(SplitWideText(nullptr, &list, nullptr), 0);
  EXPECT_EQ(SplitWideText(u"", &list, nullptr), 0);
  EXPECT_EQ(SplitWideText(u"a;b", nullptr, nullptr), 0);
  EXPECT_EQ(changes, 0);  // nothing called on the list

  // Items are appended to what the list holds, in one batch.
  list.Add(u"old");
  changes = 0;
  EXPECT_EQ(SplitWideText(u"n1;n2", &list, nullptr), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"old", u"n1", u"n2"}));
}

TEST(SplitWideTextTest, QuotedVariantStraightensCurlyQuotes) {
  TWideStringList list;
  EXPECT_EQ(SplitWideTextQuoted(u"\u201CSmith, J.\u201D; Doe", &list, nullptr), 2);
  EXPECT_EQ(Lines(list), (std::vector<WideString>{u"\"Smith, J.\"", u"Doe"}));
}

TEST(SplitWideTextTest, ItemsOneByOneAreThoseOfTheQuotedSplit) {
  const WideString withNul(u"a;b\0c", 5);
  for (const WideString& text :
       {WideString(u"  a ; b\uFF1Bc\r\n\r\n d\t;"), WideString(u"\u201CSmith, J.\u201D; Doe"),
        WideString(u";;"), WideString(u"   "), WideString(), WideString(u"x\ty z ;\"q\"\n"),
        withNul}) {
    SCOPED_TRACE(test::U8(text));
    TWideStringList split;
    const int32_t n = SplitWideTextQuoted(text, &split, nullptr);
    std::vector<WideString> items;
    EXPECT_EQ(ForEachWideTextItemQuoted(text, [&](const WideString& item) {
                items.push_back(item);
              }),
              n);
    EXPECT_EQ(items, Lines(split));
  }
}

TEST(GUIDTest, TextFormRoundTripsInUsualByteOrder) {
  TGUID g;
  g.D1 = 0x01234567;
  g.D2 = 0x89AB;
  g.D3 = 0xCDEF;
  const uint8_t d4[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  std::copy(std::begin(d4), std::end(d4), g.D4);
  const WideString text = GUIDToWideString(g);
  EXPECT_EQ(text, u"{01234567-89AB-CDEF-1032-547698BADCFE}");
  EXPECT_EQ(WideStringToGUID(text), g);
  EXPECT_EQ(WideStringToGUID(u"{01234567-89ab-cdef-1032-547698badcfe}"), g);

  uint8_t bytes[16];
  GUIDToBytes(g, bytes);
  EXPECT_EQ(bytes[0], 0x67);
  EXPECT_EQ(bytes[4], 0xAB);
  EXPECT_EQ(bytes[6], 0xEF);
  EXPECT_EQ(bytes[8], 0x10);
}

TEST(GUIDTest, MalformedTextRaisesConvertError) {
  const char16_t* bad[] = {
      u"01234567-89AB-CDEF-1032-547698BADCFE",     // no braces
      u"{01234567-89AB-CDEF-1032-547698BADCFE",    // too short
      u"{01234567-89AB-CDEF-1032-547698BADCFE}}",  // too long
      u"(01234567-89AB-CDEF-1032-547698BADCFE}",   // no opening brace
      u"{01234567-89AB-CDEF-1032-547698BADCFE)",   // no closing brace
      u"{0123456G-89AB-CDEF-1032-547698BADCFE}",   // not hexadecimal
      u"{01234567+89AB-CDEF-1032-547698BADCFE}",   // missing "-"
      u"{01234567-89AB-CDEF-10325-47698BADCFE}",   // "-" misplaced
      u"",
  };
  for (const char16_t* text : bad) {
    try {
      WideStringToGUID(text);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + WideString(text) + u"' is not a valid GUID value");
    }
  }
}

TEST(GUIDTest, NewGUIDsAreVersion4AndDistinct) {
  std::set<WideString> seen;
  for (int i = 0; i < 50; ++i) {
    TGUID g;
    CreateGUIDValue(g);
    EXPECT_FALSE(IsEmptyGUID(g));
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    seen.insert(GUIDToWideString(g));
  }
  EXPECT_EQ(seen.size(), 50u);
  const WideString s = CreateGUIDString();
  EXPECT_EQ(s.size(), 38u);
  EXPECT_EQ(s[15], u'4');

  TGUID a = WideStringToGUID(s);
  TGUID b = a;
  EXPECT_TRUE(SameGUID(a, b));
  b.D4[7] ^= 1;
  EXPECT_FALSE(SameGUID(a, b));
  EXPECT_TRUE(IsEmptyGUID(TGUID{}));
}

TEST(MiscUtilsTest, DoubleQuotedAndSameMethod) {
  EXPECT_TRUE(IsDoubleQuoted(u"\"\""));
  EXPECT_TRUE(IsDoubleQuoted(u"\"a b\""));
  EXPECT_FALSE(IsDoubleQuoted(u"\""));
  EXPECT_FALSE(IsDoubleQuoted(u"\"a"));
  EXPECT_FALSE(IsDoubleQuoted(u"\u201Ca\u201D"));

  int x = 0, y = 0;
  const void* code = reinterpret_cast<const void*>(&ScanInteger);
  EXPECT_TRUE(SameMethod({code, &x}, {code, &x}));
  EXPECT_FALSE(SameMethod({code, &x}, {code, &y}));
  EXPECT_FALSE(SameMethod({code, &x}, {nullptr, &x}));
}

}  // namespace
}  // namespace qz
