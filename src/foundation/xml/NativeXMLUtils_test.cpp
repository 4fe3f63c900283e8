#include "foundation/xml/NativeXMLUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXmlUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

TEST(XmlValueTextTest, DateTimeTextsChooseTheShortestForm) {
  struct Case {
    TDateTime value;
    const char16_t* text;
    const char16_t* full;
  };
  const Case cases[] = {
      {At(2024, 3, 5), u"2024-03-05", u"2024-03-05T00:00:00.000"},
      {EncodeTime(14, 7, 9, 120), u"14:07:09.120", u"1899-12-30T14:07:09.120"},
      {At(2024, 3, 5, 14, 7, 9, 120), u"2024-03-05T14:07:09.120", u"2024-03-05T14:07:09.120"},
      {0.5, u"12:00:00.000", u"1899-12-30T12:00:00.000"},
      {At(1899, 12, 29, 6), u"1899-12-29T06:00:00.000", u"1899-12-29T06:00:00.000"},
      {At(9999, 12, 31, 23, 59, 59, 999), u"9999-12-31T23:59:59.999", u"9999-12-31T23:59:59.999"},
      // A hair below midnight is the next day, in both forms.
      {At(2024, 3, 5) + 1 - 1e-10, u"2024-03-06", u"2024-03-06T00:00:00.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlDateTimeToText(c.value), c.text);
    EXPECT_EQ(DateTimeToXmlStr(c.value), c.full);
    EXPECT_EQ(XmlDateTimeToFullText(c.value), c.full);
  }
  EXPECT_EQ(XmlDateToText(At(2024, 3, 5, 14)), u"2024-03-05");
  EXPECT_EQ(XmlTimeToText(At(2024, 3, 5, 14, 1, 2, 3)), u"14:01:02.003");
}

TEST(XmlValueTextTest, DateTimeParser) {
  struct Case {
    const char16_t* text;
    TDateTime expected;
  };
  const Case accepted[] = {
      {u"2024-03-05", At(2024, 3, 5)},
      {u"2024-03-05T14:07:09", At(2024, 3, 5, 14, 7, 9)},
      {u"2024-03-05T14:07:09.120", At(2024, 3, 5, 14, 7, 9, 120)},
      {u"14:07:09.120", EncodeTime(14, 7, 9, 120)},
      {u"2024-03-05T", At(2024, 3, 5)},
      {u"T14:07:09", EncodeTime(14, 7, 9, 0)},
      {u" 2024-03-05 T 01:02:03 ", At(2024, 3, 5, 1, 2, 3)},
      {u"00:00:05.5", EncodeTime(0, 0, 5, 5)},
      {u"00:00:05.500", EncodeTime(0, 0, 5, 500)},
      {u"1899-12-29T06:00:00.000", At(1899, 12, 29, 6)},
      {u"", 0},
  };
  for (const Case& c : accepted) {
    TDateTime v = -1;
    EXPECT_TRUE(TryXmlTextToDateTime(c.text, v)) << WideToUTF8(c.text);
    EXPECT_NEAR(v, c.expected, 1e-9) << WideToUTF8(c.text);
    EXPECT_TRUE(TryXmlStrToDateTime(c.text, v));
  }
  const char16_t* rejected[] = {
      u"2024-03-05 14:07:09", u"14:07", u"2024-02-30",   u"2024-13-01", u"2024-03", u"24:00:00",
      u"00:00:00.1000",       u"x",     u"2024-03-05Tx", u"0000-01-01"};
  for (const char16_t* text : rejected) {
    TDateTime v = 42;
    EXPECT_FALSE(TryXmlTextToDateTime(text, v)) << WideToUTF8(text);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(XmlStrToDateTimeDef(text, 7), 7);
  }
}

TEST(XmlValueTextTest, DateTimeTextsRoundTrip) {
  const TDateTime values[] = {At(2024, 3, 5), EncodeTime(23, 59, 59, 999),
                              At(2000, 2, 29, 12, 30, 0, 1), At(1, 1, 1, 0, 0, 0, 1),
                              At(1850, 6, 1, 18)};
  for (TDateTime v : values) {
    TDateTime back = 0;
    ASSERT_TRUE(TryXmlTextToDateTime(XmlDateTimeToText(v), back));
    EXPECT_TRUE(IsSameDateTime(back, v)) << WideToUTF8(XmlDateTimeToText(v));
  }
}

TEST(XmlValueTextTest, FloatTextIsGeneralFormatWithAPoint) {
  struct Case {
    double value;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"0"},
      {1, u"1"},
      {-2.5, u"-2.5"},
      {0.1, u"0.1"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {123456789012345, u"123456789012345"},
      {1234567890123456, u"1.23456789012346E15"},
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {-1.5e-7, u"-1.5E-7"},
      {1e-300, u"1E-300"},
      {999999999999999.9, u"1E15"},
      {std::nan(""), u"NAN"},
      {HUGE_VAL, u"INF"},
      {-HUGE_VAL, u"-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlFloatToText(c.value), c.text) << c.value;
}

TEST(XmlValueTextTest, FloatParser) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case accepted[] = {
      {u"1.5", 1.5},        {u" -2.25 ", -2.25},
      {u"+3", 3},           {u".5", 0.5},
      {u"5.", 5},           {u"1E-5", 1e-5},
      {u"1.5e+20", 1.5e20}, {u"0.333333333333333", 0.333333333333333},
  };
  for (const Case& c : accepted) {
    double v = 0;
    EXPECT_TRUE(TryXmlTextToFloat(c.text, v)) << WideToUTF8(c.text);
    EXPECT_EQ(v, c.value);
  }
  double v = 0;
  EXPECT_TRUE(TryXmlTextToFloat(u"INF", v));
  EXPECT_TRUE(std::isinf(v));
  EXPECT_TRUE(TryXmlTextToFloat(u"nan", v));
  EXPECT_TRUE(std::isnan(v));
  for (const char16_t* text :
       {u"", u"1,5", u"1.2.3", u"e5", u"1e", u"0x10", u"1e999", u"- 1", u"1.5x", u"\u0661"}) {
    v = 42;
    EXPECT_FALSE(TryXmlTextToFloat(text, v)) << WideToUTF8(text);
    EXPECT_EQ(v, 42);
  }
  EXPECT_EQ(XmlTextToFloatDef(u"bad", 7.5), 7.5);
}

// The texts never follow the C library's locale: a decimal comma there changes nothing.
TEST(XmlValueTextTest, FloatTextsIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_EQ(XmlFloatToText(2.5), u"2.5");
  EXPECT_EQ(XmlTextToFloatDef(u"2.5", 0), 2.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlValueTextTest, FloatTextRoundTripsFifteenDigits) {
  const double values[] = {3.14159265358979, -1e-10, 6.02214076e23, 0.1 + 0.2, 1234.5};
  for (double x : values) {
    const double back = XmlTextToFloatDef(XmlFloatToText(x), 0);
    EXPECT_NEAR(back, x, std::fabs(x) * 1e-14);
  }
}

TEST(XmlValueTextTest, IntegerAndBooleanTexts) {
  EXPECT_EQ(XmlIntToText(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(XmlInt64ToText(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(XmlBoolToText(true), u"1");
  EXPECT_EQ(XmlBoolToText(false), u"0");
  int32_t i = 0;
  EXPECT_TRUE(TryXmlTextToInt(u" -12", i));
  EXPECT_EQ(i, -12);
  EXPECT_TRUE(TryXmlTextToInt(u"$1F", i));
  EXPECT_EQ(i, 31);
  EXPECT_FALSE(TryXmlTextToInt(u"2147483648", i));
  EXPECT_FALSE(TryXmlTextToInt(u"1.0", i));
  int64_t l = 0;
  EXPECT_TRUE(TryXmlTextToInt64(u"9223372036854775807", l));
  EXPECT_EQ(l, INT64_MAX);
  EXPECT_FALSE(TryXmlTextToInt64(u"9223372036854775808", l));
  bool b = false;
  EXPECT_TRUE(TryXmlTextToBool(u"1", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(TryXmlTextToBool(u"0", b));
  EXPECT_FALSE(b);
  for (const char16_t* text : {u"true", u"01", u" 1", u"", u"2"}) {
    EXPECT_FALSE(TryXmlTextToBool(text, b)) << WideToUTF8(text);
  }
}

TEST(XmlValueTextTest, AttributeHelpersUseStandardUtf8) {
  auto doc = CreateXmlDocument(u"R");
  TXmlNode r = doc->Root();
  XmlNodeWriteIntAttribute(r, u"Count", 12);
  XmlNodeWriteIntAttribute(r, u"Count", 13);
  XmlNodeWriteAttribute(r, u"Smile", u"\U0001F600");
  XmlNodeWriteAttribute(r, u"Bad", u"1x");
  EXPECT_EQ(r.AttributeCount(), 4);
  EXPECT_EQ(XmlNodeReadIntAttribute(r, u"count", -1), 12);
  EXPECT_EQ(XmlNodeReadIntAttribute(r, u"Bad", -1), -1);
  EXPECT_EQ(XmlNodeReadIntAttribute(r, u"None", -1), -1);
  EXPECT_EQ(std::string(r.AttributeValue(2)), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace qz
