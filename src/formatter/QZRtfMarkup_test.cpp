/*
 * Pins down the character encoding, tag repair and group conversion in two ways. Tables of exact
 * strings fix the known cases, while random texts are held to rules that must hold for any input,
 * such as balanced groups and a second repair that changes nothing. The tracking test carries one
 * list of open tags through successive calls, the way WriteText does when it cuts repaired text
 * into font runs. The last test turns sample texts into seeds for the fuzz corpus.
 */
#include "formatter/QZRtfMarkup.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// Both pointers end at the first NUL, so a text that contains one cannot be a row here; it is
// checked after the loop with an explicit length.
struct EncodeCase {
  const char16_t* Text;
  const char* Rtf;
};

TEST(RtfMarkupTest, EncodesEveryCodeUnitAsSevenBitRtf) {
  // U+00FF and U+0100 sit on either side of the table's last entry. U+1F600 is the surrogate pair
  // D83D DE00, and since encoding goes by code unit it gives two groups, 55357 and 56832.
  const EncodeCase cases[] = {
      {u"plain text 1-2", "plain text 1-2"},
      {u"a\tb", "a\\tab b"},
      {u"a\r\nb", "a\r\n\\par\\pard b"},
      {u"a\n\rb", "a\r\n\\par\\pard \r\n\\par\\pard b"},
      {u"a\rb", "a\r\n\\par\\pard b"},
      {u"a\nb", "a\r\n\\par\\pard b"},
      {u"a\r\r\nb", "a\r\n\\par\\pard \r\n\\par\\pard b"},
      {u"\\{x}", "\\\\\\{x\\}"},
      {u"caf\u00E9", "caf{\\u233 ?}"},
      {u"\uFF0C", "{\\u65292 ?}"},
      {u"\u4E2D\u6587", "{\\u20013 ?}{\\u25991 ?}"},
      {u"\u0100", "{\\u256 ?}"},
      {u"\u00FF", "{\\u255 ?}"},
      {u"\u007F~ ", "\x7F~ "},
      {u"\u0001", "{\\u1 ?}"},
      {u"\U0001F600", "{\\u55357 ?}{\\u56832 ?}"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(EncodeRtfText(c.Text, true), c.Rtf);
  }
  // A NUL inside the text is a character like any other.
  EXPECT_EQ(EncodeRtfText(WideString(u"a\0b", 3), false), "a{\\u0 ?}b");
}

struct RepairCase {
  const char* Why;
  // Plain ASCII without tabs, line breaks, backslashes or braces: the text is widened by
  // AsciiToWide, and encoding it without conversion must give exactly Repaired.
  const char* Text;
  const char* Repaired;
  const char* Converted;
};

TEST(RtfMarkupTest, RepairsAndConvertsMarkup) {
  // In "x[/i]y[/b]" the missing openers go to the front as <I><B>. At [/i] the B is still open
  // inside, so </B> is written before it and <B> after it, giving "<I><B>x</B>[/i]<B>y[/b]".
  const RepairCase cases[] = {
      {"well nested", "[b]a[i]b[/i][/b]", "[b]a[i]b[/i][/b]", "{\\b a{\\i b}}"},
      {"opener left open", "[B]bold", "[B]bold</B>", "{\\b bold}"},
      {"several left open", "[b][i]x", "[b][i]x</I></B>", "{\\b {\\i x}}"},
      {"closer without opener", "bold[/b]", "<B>bold[/b]", "{\\b bold}"},
      {"closers without openers", "x[/i]y[/b]", "<I><B>x</B>[/i]<B>y[/b]", "{\\i {\\b x}}{\\b y}"},
      {"crossed", "[b]a[i]b[/b]c[/i]", "[b]a[i]b</I>[/b]<I>c[/i]", "{\\b a{\\i b}}{\\i c}"},
      {"crossed deeply", "[b][i][u]x[/b]y[/u][/i]", "[b][i][u]x</U></I>[/b]<I><U>y[/u][/i]",
       "{\\b {\\i {\\ul x}}}{\\i {\\ul y}}"},
      {"families close each other", "<b>x[/B]", "<b>x[/B]", "{\\b x}"},
      {"repeated opener", "[b]a[b]b[/b]", "[b]a[b]b[/b]</B>", "{\\b a{\\b b}}"},
      {"strike, sub and sup", "[k]s[/k][SUB]2[/sub]<sup>3</SUP>",
       "[k]s[/k][SUB]2[/sub]<sup>3</SUP>", "{\\strike s}{\\sub 2}{\\super 3}"},
      {"not tags", "[1] <x> [bb] [/sup <b", "[1] <x> [bb] [/sup <b", "[1] <x> [bb] [/sup <b"},
      {"tag at the very end", "ab[u]", "ab[u]</U>", "ab{\\ul }"},
      {"nested brackets", "[[b]b]", "[[b]b]</B>", "[{\\b b]}"},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.Why);
    const WideString text = AsciiToWide(c.Text);
    EXPECT_EQ(RepairRtfMarkup(std::string_view(c.Text)), c.Repaired);
    EXPECT_EQ(RepairRtfMarkup(WideStringView(text)), AsciiToWide(c.Repaired));
    EXPECT_EQ(EncodeRtfText(text, false), c.Repaired);
    EXPECT_EQ(EncodeRtfText(text, true), c.Converted);
  }
}

TEST(RtfMarkupTest, TagsStayWholeAroundEscapedText) {
  // The closer becomes a bare brace while the text's own braces are escaped, so only the tag's
  // brace ends the group.
  EXPECT_EQ(EncodeRtfText(u"[i]\u4E2D{x}[/i]", true), "{\\i {\\u20013 ?}\\{x\\}}");
  EXPECT_EQ(EncodeRtfText(u"[b]a\r\nb[/b]", true), "{\\b a\r\n\\par\\pard b}");
}

// A text without tags has none in its encoding either: no character's entry starts or ends a
// tag, so the producer writes such a text by its characters alone. Checked on texts made of
// the pieces of tags and of the characters the table writes as words.
TEST(RtfMarkupTest, TextWithoutTagsEncodesAsItsCharacters) {
  const std::u16string alphabet = u"[]<>/biuksupBx\\{}\t\r\n \u00E9\u4E2D\u0001";
  // The fixed seed repeats the run, but the distributions' mapping is left to the standard
  // library, so another library may draw other texts.
  std::mt19937 random(20261217);
  // Both bounds are inclusive, hence size() - 1.
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<size_t> length(0, 12);
  int checked = 0;
  for (int n = 0; n < 20000; ++n) {
    WideString text;
    for (size_t k = length(random); k > 0; --k) text += alphabet[pick(random)];
    if (HasRtfMarkup(WideStringView(text))) continue;
    ++checked;
    RawByteString chars;
    AppendRtfChars(chars, text);
    ASSERT_EQ(chars, EncodeRtfText(text, true)) << U8(text);
    ASSERT_EQ(chars, EncodeRtfText(text, false)) << U8(text);
  }
  // Guards against the skip above swallowing nearly every text, which would let the loop pass with
  // almost nothing compared.
  EXPECT_GT(checked, 1000);
}

TEST(RtfMarkupTest, TracksTheTagsOpenAcrossPieces) {
  std::vector<int> open;
  TrackRtfMarkup(u"[b]x[i]y", open);
  EXPECT_EQ(open, (std::vector<int>{0, 2}));
  EXPECT_EQ(RtfMarkupOpeners(open), u"<B><I>");
  // This piece is not balanced alone: [/i] removes index 2, opened by the previous call, and <sup>
  // then adds 10 behind the 0 that is still open.
  TrackRtfMarkup(u"z[/i]<sup>", open);
  EXPECT_EQ(open, (std::vector<int>{0, 10}));
  EXPECT_EQ(RtfMarkupOpeners(open), u"<B><SUP>");
  TrackRtfMarkup(u"</SUP>[/B]", open);
  EXPECT_TRUE(open.empty());
}

// Tag soup of every kind: whatever the mix, converted markup is well-formed RTF, and repair
// leaves repaired text alone.
TEST(RtfMarkupTest, AnyMarkupConvertsToBalancedRtf) {
  // Loose fragments can join into tags, as "[" followed by "/b]" does.
  const char16_t* pieces[] = {u"[b]",    u"[/b]",  u"<i>",    u"</I>",  u"[u]",    u"</u>", u"[k]",
                              u"[/K]",   u"<sub>", u"[/sub]", u"[SUP]", u"</sup>", u"x",    u" ",
                              u"\u4E2D", u"{",     u"\\",     u"\r\n",  u"[",      u"<",    u"/b]"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    WideString text;
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(U8(text));
    const RawByteString converted = EncodeRtfText(text, true);
    EXPECT_EQ(test::CheckRtfFragment(converted), "") << converted;
    const RawByteString repaired = EncodeRtfText(text, false);
    // GetResult may repair the finished document, encoded font names included, so a second pass
    // must not alter repaired text.
    EXPECT_EQ(RepairRtfMarkup(std::string_view(repaired)), repaired);
    const WideString wide = RepairRtfMarkup(WideStringView(text));
    EXPECT_EQ(RepairRtfMarkup(WideStringView(wide)), wide);
  }
}

TEST(RtfMarkupTest, CharacterTableCoversEveryByte) {
  // An int counter, because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const std::string_view entry = RtfCharEntry(static_cast<uint8_t>(c));
    ASSERT_FALSE(entry.empty());
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast.
    for (const char b : entry) EXPECT_LT(static_cast<unsigned char>(b), 0x80);
  }
}

// The seeds of fuzz/corpus/RtfMarkupFuzz are texts as formatters hand them to the producer, as
// UTF-16LE. With QZ_WRITE_FUZZ_SEEDS set this test rewrites them.
TEST(RtfMarkupTest, FuzzSeedsAreFormattedTexts) {
  const std::pair<const char*, const char16_t*> texts[] = {
      {"worked-example", u"Smith J. Nature\u4E2D\u6587 text"},
      {"marked-title", u"On [i]Escherichia coli[/i] in H[sub]2[/sub]O at 10[sup]3[/sup] K"},
      {"angle-tags", u"<b>Bold</b> <u>under</u> <k>struck</k> <sup>1</sup>"},
      {"crossed", u"[b]a[i]b[/b]c[/i] [/u]x<SUB>y"},
      {"mixed-scripts", u"[b]\u57FA\u4E8E[i]Nature[/i]\u7684\u7814\u7A76[/b]\uFF0C2024"},
      {"escapes", u"{\\}\ttab\r\nline\n\rcaf\u00E9 \u007F\u0001end"},
      {"not-tags", u"[1-3,5] <x> [bb] [/sup <b [[b]b]"},
  };
  std::vector<test::FuzzSeed> seeds;
  for (const auto& [name, text] : texts) {
    seeds.emplace_back(std::string(name) + ".bin", test::Utf16LEBytes(text));
  }
  test::CheckFuzzCorpus("RtfMarkupFuzz", seeds);
}

}  // namespace
}  // namespace qz
