#include "foundation/encoding/QZXIconv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"

namespace qz {
namespace {

using namespace std::string_literals;

TEST(WideToUTF8Test, EachCodeUnitOnItsOwn) {
  const std::vector<std::pair<WideString, RawByteString>> cases = {
      {u"", ""},
      {u"A\x7F", "A\x7F"},
      {u"\x80\x7FF", "\xC2\x80\xDF\xBF"},
      {u"\x800\xFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\x4F60\x597D", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {WideString(1, u'\0'), "\0"s},
      // U+1F600 as a surrogate pair: two three-byte sequences, never F0 9F 98 80.
      {u"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
      // A lone surrogate is written like any other unit.
      {u"\xDC00x", "\xED\xB0\x80x"},
  };
  for (const auto& [wide, utf8] : cases) {
    EXPECT_EQ(WideToUTF8(wide), utf8);
    EXPECT_EQ(UTF8ToWide(utf8), wide);
  }
}

TEST(UTF8ToWideTest, LeadByteDecidesAndNothingIsValidated) {
  const std::vector<std::pair<RawByteString, WideString>> cases = {
      // A four-byte sequence becomes a surrogate pair.
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      // Above U+10FFFF: U+FFFD.
      {"\xF4\x90\x80\x80", u"\xFFFD"},
      {"\xF8\x88\x80\x80\x80", u"\xFFFD"},
      {"\xFC\x84\x80\x80\x80\x80", u"\xFFFD"},
      // Stray continuation bytes stand for the unit of the same value.
      {"\x80\xBF", u"\x80\xBF"},
      // Continuation bytes are not checked: "C3 41" sums like a two-byte sequence.
      {"\xC3\x41", WideString(1, static_cast<WideChar>(((0xC3 << 6) + 0x41 - 0x3080) & 0xFFFF))},
      // Overlong forms decode to their value.
      {"\xC0\x80", WideString(1, u'\0')},
      {"\xE0\x81\x81", u"A"},
      // A six-byte form of a small value wraps modulo 2^32 back to it.
      {"\xFC\x80\x80\x80\x81\x81", u"A"},
  };
  for (const auto& [utf8, wide] : cases) EXPECT_EQ(UTF8ToWide(utf8), wide) << utf8;
}

TEST(UTF8ToWideTest, SequenceCutShortAtTheEndNeverReadsPastIt) {
  // Each input is copied into a buffer of exactly its size, so a read past the end is caught by
  // AddressSanitizer.
  const std::vector<std::pair<RawByteString, WideString>> cases = {
      {"a\xC3", u"a\xFFFD"},       {"a\xE4\xBD", u"a\xFFFD"},
      {"\xF0\x9F\x98", u"\xFFFD"}, {"\xFC\x80\x80\x80\x80", u"\xFFFD"},
      {"\xE4", u"\xFFFD"},
  };
  for (const auto& [utf8, wide] : cases) {
    std::vector<char> exact(utf8.begin(), utf8.end());
    EXPECT_EQ(UTF8ToWide(std::string_view(exact.data(), exact.size())), wide);
  }
}

// The conversions step over runs of ASCII several units at a time; they must answer exactly as
// converting unit by unit (and byte by byte) does, wherever a run starts, stops or is cut.
RawByteString UnitByUnitUTF8(WideStringView text) {
  RawByteString out;
  for (WideChar u : text) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

TEST(WideToUTF8Test, AsciiRunsAnswerAsUnitByUnit) {
  const WideChar others[] = {0x80, 0x7FF, 0x4F60, 0xD83D, 0xFFFF};
  for (size_t length = 0; length <= 20; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (WideChar other : others) {
        WideString text(length, u'a');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<WideChar>(u'!' + i);
        if (at < length) text[at] = other;
        // A second one further on, after another run.
        if (at + 9 < length) text[at + 9] = u'\x00E9';
        SCOPED_TRACE(testing::Message() << length << " " << at << " " << int{other});
        // Copied into a buffer of exactly its size, so a read past the end is caught.
        std::vector<WideChar> exact(text.begin(), text.end());
        const RawByteString utf8 = WideToUTF8(WideStringView(exact.data(), exact.size()));
        EXPECT_EQ(utf8, UnitByUnitUTF8(text));
        std::vector<char> bytes(utf8.begin(), utf8.end());
        EXPECT_EQ(UTF8ToWide(std::string_view(bytes.data(), bytes.size())), text);
        // Cut inside the last sequence: the cut sequence alone becomes U+FFFD.
        if (!utf8.empty() && static_cast<unsigned char>(utf8.back()) >= 0x80) {
          const size_t cut = utf8.size() - 1;
          std::vector<char> shorter(utf8.begin(), utf8.begin() + static_cast<ptrdiff_t>(cut));
          const WideString read = UTF8ToWide(std::string_view(shorter.data(), shorter.size()));
          ASSERT_FALSE(read.empty());
          EXPECT_EQ(read.back(), u'\xFFFD');
          EXPECT_EQ(read.substr(0, read.size() - 1), text.substr(0, text.size() - 1));
        }
      }
    }
  }
}

TEST(SwapWideByteOrderTest, SwapsTheWholeTextIncludingZeroUnits) {
  WideString text(u"\x4100\0\x4200\x1234", 4);
  SwapWideByteOrder(text);
  EXPECT_EQ(text, WideString(u"A\0B\x3412", 4));
  SwapWideByteOrder(text);
  EXPECT_EQ(text, WideString(u"\x4100\0\x4200\x1234", 4));
}

TEST(CodePageToWideTest, Utf16CodePages) {
  const char le[] = {'A', 0, 0, 0, 'B', 0, 'x'};  // odd last byte ignored
  EXPECT_EQ(CodePageToWide(le, sizeof le, 1200), WideString(u"A\0B", 3));
  const char be[] = {0, 'A', 0, 0, 0, 'B'};
  // Big-endian text is swapped whole: the zero unit does not stop the swap.
  EXPECT_EQ(CodePageToWide(be, sizeof be, 1201), WideString(u"A\0B", 3));
  EXPECT_EQ(CodePageToWide(nullptr, 4, 1200), u"");
  EXPECT_EQ(CodePageToWide(le, 0, 1200), u"");
  EXPECT_EQ(CodePageToWide(le, -3, 1252), u"");
}

TEST(CodePageToWideTest, AnsiCodePagesThroughIcu) {
  struct Case {
    int32_t codePage;
    RawByteString bytes;
    WideString text;
  };
  const std::vector<Case> cases = {
      // 0x81 has no character in 1252 and maps to U+0081 as Windows does.
      {1252, "caf\xE9 \x80\x81\x9F", u"caf\xE9 \x20AC\x81\x178"},
      {936, "\xC4\xE3\xBA\xC3", u"\x4F60\x597D"},
      {950, "\xA7\x41\xA6\x6E", u"\x4F60\x597D"},
      {932, "\x82\xA0\x83\x41\xB1", u"\x3042\x30A2\xFF71"},
      {949, "\xC7\xD1\xB1\xDB", u"\xD55C\xAE00"},
      {1251, "\xCF\xF0\xE8", u"\x41F\x440\x438"},
      {28592, "\xA1", u"\x104"},
      {65001, "\xE2\x82\xAC", u"\x20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToWide(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.codePage),
              c.text)
        << c.codePage;
    EXPECT_TRUE(IsConvertibleCodePage(c.codePage)) << c.codePage;
  }
  // A code page nobody knows converts to nothing, as the platform call fails.
  EXPECT_EQ(CodePageToWide("abc", 3, 4242), u"");
  EXPECT_FALSE(IsConvertibleCodePage(4242));
  EXPECT_FALSE(IsConvertibleCodePage(99999));
  EXPECT_TRUE(IsConvertibleCodePage(1200));
  EXPECT_TRUE(IsConvertibleCodePage(1201));
}

TEST(AnsiCodePageTest, FollowsTheLocaleUnlessSet) {
  const std::vector<std::pair<const char*, int32_t>> cases = {
      {"zh_CN.UTF-8", 936}, {"zh_SG", 936},       {"zh", 936},          {"zh_TW.UTF-8", 950},
      {"zh_HK", 950},       {"zh_MO.UTF-8", 950}, {"ja_JP.UTF-8", 932}, {"ko_KR.EUC-KR", 949},
      {"de_DE@euro", 1252}, {"C", 1252},          {"POSIX", 1252},      {"", 1252},
      {"en_US", 1252},
  };
  for (const auto& [locale, cp] : cases) EXPECT_EQ(AnsiCodePageOfLocale(locale), cp) << locale;

  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  SetSystemAnsiCodePage(949);
  EXPECT_EQ(GetSystemAnsiCodePage(), 949);
  ResetProcessObjects();
  EXPECT_EQ(GetSystemAnsiCodePage(), 932);
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  SetSystemAnsiCodePage(1252);
}

TEST(WideToCodePageTest, CodePagesAndUnmappableCharacters) {
  struct Case {
    int32_t CodePage;
    WideString Text;
    RawByteString Bytes;
  };
  const std::vector<Case> cases = {
      {1252, u"caf\xE9 \x20AC", "caf\xE9 \x80"},
      {1252, u"\x4F60!", "?!"},  // the platform's default character
      {936, u"\x4F60\x597D", "\xC4\xE3\xBA\xC3"},
      {1200, u"A\x4F60", "A\0\x60\x4F"s},
      {1201, u"A\x4F60", "\0A\x4F\x60"s},
      {1252, u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToCodePage(c.Text, c.CodePage), c.Bytes) << c.CodePage;
    if (c.Bytes.find('?') == RawByteString::npos) {
      EXPECT_EQ(CodePageToWide(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()), c.CodePage),
                c.Text);
    }
  }
  EXPECT_EQ(WideToCodePage(u"x", 99999), "");
}

// Plain ASCII text is written without the converter for the ANSI code pages and UTF-8: the
// bytes must be what the converter makes of it, which reading them back through it shows, and a
// text with one more character must still go through the converter whole.
TEST(WideToCodePageTest, PlainAsciiKeepsItsBytes) {
  const WideString ascii = u"{\\rtf1\\ansi ~Tab\there|\r\nx_y`z}";
  const RawByteString bytes = "{\\rtf1\\ansi ~Tab\there|\r\nx_y`z}";
  for (const int32_t codePage : {874, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                                 1257, 1258, 65001}) {
    EXPECT_EQ(WideToCodePage(ascii, codePage), bytes) << codePage;
    EXPECT_EQ(CodePageToWide(bytes.data(), static_cast<int32_t>(bytes.size()), codePage), ascii)
        << codePage;
    const RawByteString withMore = WideToCodePage(ascii + u"\x4E02", codePage);
    EXPECT_GT(withMore.size(), bytes.size()) << codePage;
    EXPECT_EQ(withMore.substr(0, bytes.size()), bytes) << codePage;
  }
}

// Long ASCII text is read a chunk at a time: whatever the length and wherever a unit the fast
// way cannot take stands (at a chunk's start or end, in the tail), the bytes are those of the
// converter, and appending to a buffer gives the same bytes after what it held.
TEST(WideToCodePageTest, LongTextAnswersAsTheConverterWherever) {
  struct Odd {
    WideChar Unit;
    int32_t CodePage;
  };
  const Odd odds[] = {{u'\t', 1252}, {u'\r', 65001}, {u'\n', 936}, {0x00E9, 1252},
                      {0x00E9, 65001}, {0x4E02, 936}, {0x001F, 1252}, {0x007F, 1252},
                      {0x0000, 1252}, {0x20AC, 1251}};
  for (const size_t length : {1u, 63u, 64u, 65u, 127u, 128u, 200u}) {
    WideString base;
    for (size_t k = 0; k < length; ++k) base += static_cast<WideChar>(u'!' + k % 90);
    for (const Odd& odd : odds) {
      for (const size_t at : {size_t{0}, length / 2, length - 1, size_t{63}, size_t{64}}) {
        if (at >= length) continue;
        WideString text = base;
        text[at] = odd.Unit;
        const RawByteString unit = WideToCodePage(WideString(1, odd.Unit), odd.CodePage);
        RawByteString expected(base.begin(), base.begin() + static_cast<ptrdiff_t>(at));
        expected += odd.Unit == 0 ? RawByteString(1, '\0') : unit;
        expected.append(base.begin() + static_cast<ptrdiff_t>(at) + 1, base.end());
        EXPECT_EQ(WideToCodePage(text, odd.CodePage), expected) << length << " " << at;
        std::vector<uint8_t> buffer{'x', 'y'};
        AppendWideToCodePage(text, odd.CodePage, buffer);
        EXPECT_EQ(RawByteString(buffer.begin(), buffer.end()), "xy" + expected)
            << length << " " << at;
      }
    }
    std::vector<uint8_t> buffer;
    AppendWideToCodePage(base, 1252, buffer);
    EXPECT_EQ(RawByteString(buffer.begin(), buffer.end()), WideToCodePage(base, 1252));
  }
}

TEST(TryWideToCodePageTest, TellsWhetherTheTextCameThroughWhole) {
  struct Case {
    int32_t CodePage;
    WideString Text;
    bool Lossless;
    std::optional<RawByteString> Bytes;  // nothing: whatever the converter makes of it
  };
  const std::vector<Case> cases = {
      {1252, u"/home/a/caf\xE9.qzmd", true, "/home/a/caf\xE9.qzmd"},
      {1252, u"a?b", true, "a?b"},                // a question mark of its own is no loss
      {1252, u"\x4F60.qzmd", false, "?.qzmd"},   // no mapping
      {1252, u"\x0100", false, std::nullopt},    // substituted or fitted, the letter is lost
      {936, u"\x4F60\x597D", true, "\xC4\xE3\xBA\xC3"},
      {936, u"\xD83D\xDE00", false, "?"},        // outside the code page
      {1252, u"", true, ""},
      {99999, u"x", false, ""},                   // a code page nobody knows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    RawByteString bytes = "old";
    EXPECT_EQ(TryWideToCodePage(c.Text, c.CodePage, bytes), c.Lossless);
    if (c.Bytes) {
      EXPECT_EQ(bytes, *c.Bytes);
    }
  }
}

}  // namespace
}  // namespace qz
