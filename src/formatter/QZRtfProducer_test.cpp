/*
 * Drives the RTF producer through its public calls and compares what it wrote with literal RTF,
 * either the body alone or the whole document. Fonts and colours are numbered by first use, so the
 * expected numbers follow from the order of the writes, and two tests write empty runs first to
 * fix them. The fixture sets the code page and lends the process a table of character sets,
 * because the document's header and font table depend on both. Document also passes the result
 * through a strict RTF reader, so malformed output fails too. The last two tests exercise that
 * reader and the colour list without the fixture.
 */
#include "formatter/QZRtfProducer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "formatter/QZFontCharsets.h"
#include "formatter/QZRtfMarkup.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// Pins what the document takes from the machine: the ANSI code page 936, and the character sets
// of the faces the tests use.
class RtfProducerTest : public testing::Test {
 protected:
  void SetUp() override {
    SetSystemAnsiCodePage(936);
    auto table = std::make_unique<TFontCharsetTable>();
    table->Add(u"Times New Roman", 0);
    table->Add(u"Arial", 0);
    table->Add(u"Symbol", 2);
    table->Add(u"宋体", 134);
    // Taken before the move below, which leaves the local pointer empty; a test can still add
    // faces through it while the table is lent.
    FCharsets = table.get();
    FLentCharsets.emplace(ProcessFontCharsetMap, std::move(table));
  }
  void TearDown() override {
    // The optional is emptied here, not left to the fixture's destructor, so that the loan ends
    // before the process objects are reset.
    FLentCharsets.reset();
    ResetProcessObjects();
  }

  // The body a producer wrote, as text.
  static std::string Body(TQZRtfProducer& producer) { return producer.Buffer().DataAnsiString(); }
  // The document, checked to be well-formed 7-bit RTF.
  static std::string Document(TQZRtfProducer& producer) {
    const std::string bytes = test::RtfBytes(producer.GetResult());
    // A failed check does not end the test: the bytes are still returned, so the caller's own
    // comparison runs and reports too.
    EXPECT_EQ(test::CheckRtfDocument(bytes), "") << bytes;
    return bytes;
  }

  // Not owned: it points at the table handed to FLentCharsets and must not be used once TearDown
  // has emptied that.
  TFontCharsetTable* FCharsets = nullptr;
  // Optional because the loan starts in SetUp and ends in TearDown, both inside the fixture's own
  // lifetime.
  std::optional<TScopedProcessObject<IFontCharsetMap>> FLentCharsets;
};

// A font of its own name and size.
void SetNamed(TQZStyleFont& font, const WideString& name, int32_t size) {
  font.SetName(name);
  // With the plain flags off, a run takes this name and size even while the producer's default
  // font is in use. The size is in half points, so 24 becomes \fs24.
  font.SetPlainName(false);
  font.SetSize(size);
  font.SetPlainSize(false);
}

// Numbers the faces in order, as runs in them would, and starts a new document; the colour
// black becomes colour 1.
void NumberFaces(TQZRtfProducer& producer, std::initializer_list<const char16_t*> faces) {
  for (const char16_t* face : faces) {
    TQZStyleFont font;
    SetNamed(font, face, 20);
    // An empty text still enters the font, and black while colours are on, into the tables. Clear
    // then drops the body but keeps the numbers, so {Times New Roman, Arial} leaves 0 and 1 taken.
    producer.WriteText(u"", &font);
  }
  producer.Clear();
}

// A producer configured as the add-in configures it for a footnote, fed the runs of the
// worked example: a plain-name run, a run in a named font, and a Chinese and Latin run.
void WriteWorkedExample(TQZRtfProducer& producer) {
  // The defaults must be set before the runs are written, since a plain-name run takes the default
  // name and size in force at that moment.
  producer.SetUseDefaultFont(true);
  producer.SetDefaultFontName(u"Times New Roman");
  producer.SetDefaultFontNameLocal(u"宋体");
  producer.SetDefaultFontSizeRTF(21);
  TQZStyleLayoutParagraph paragraph;
  paragraph.SetAlignment(sclalJustified);
  producer.WriteParagraph(paragraph);
  TQZStyleFont plain;
  producer.WriteText(u"Smith J. ", &plain);
  TQZStyleFont arial;
  SetNamed(arial, u"Arial", 20);
  arial.SetItalic(true);
  producer.WriteText(u"Nature", &arial);
  // The two Chinese characters go into a run of the local font; the space before "text" is below
  // the U+02AF limit and so starts the next run in the default font.
  producer.WriteText(u"\u4E2D\u6587 text", &plain);
}

constexpr char kWorkedExample[] =
    "{\\rtf1\\ansi\\ansicpg936\\pard\\plain{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Times New "
    "Roman;}{\\f1\\fnil\\fcharset0\\fprq2 Arial;}{\\f2\\fnil\\fcharset134\\fprq2 {\\u23435 "
    "?}{\\u20307 ?};}}{\\colortbl;\\red0\\green0\\blue0;}\\par\\pard\\plain "
    "\\qj{\\f0\\fs21\\cf1 Smith J. }{\\f1\\fs20\\i\\cf1 Nature}{\\f2\\fs21\\cf1 {\\u20013 "
    "?}{\\u25991 ?}}{\\f0\\fs21\\cf1  text}}";

TEST_F(RtfProducerTest, WritesTheWorkedExampleByteForByte) {
  TQZRtfProducer producer;
  WriteWorkedExample(producer);
  EXPECT_EQ(Document(producer), kWorkedExample);
  // PureText has the text before it was split by script, with no trace of the runs.
  EXPECT_EQ(producer.PureText(), u"Smith J. Nature\u4E2D\u6587 text");
}

// Reading the result used to add the default colour to the table each time: a producer read
// once per footnote grew its colour table, and the second footnote named another colour.
TEST_F(RtfProducerTest, ReadingTheResultChangesNothing) {
  TQZRtfProducer producer;
  WriteWorkedExample(producer);
  EXPECT_EQ(U8(producer.GetResult()), kWorkedExample);
  EXPECT_EQ(U8(producer.GetResult()), kWorkedExample);

  producer.SetUseDefaultColor(true);
  // Red is the low byte, so 0x0000FF is \red255. Black, the table's only colour, is replaced by
  // it, and the result then adds the default as a second entry although the two are equal; hence
  // \cf2 around the body.
  producer.SetDefaultFontColor(0x0000FF);
  const std::string first = Document(producer);
  EXPECT_NE(first.find("{\\colortbl;\\red255\\green0\\blue0;\\red255\\green0\\blue0;}{\\cf2\\par"),
            std::string::npos)
      << first;
  // The first brace closes the default colour's group, the second the document.
  EXPECT_EQ(first.substr(first.size() - 2), "}}");
  EXPECT_EQ(Document(producer), first);
  // The second colour exists only in the text that GetResult returned; the producer's own list
  // still has one.
  EXPECT_EQ(producer.Colors().Count(), 1);

  // One producer, one footnote after another.
  producer.Clear();
  // A null font gives a run without font words. The table survived Clear, so the default colour is
  // entry 2 again, as in the footnote before.
  producer.WriteText(u"2", nullptr);
  EXPECT_NE(Document(producer).find("{\\colortbl;\\red255\\green0\\blue0;\\red255\\green0\\blue0;}"
                                    "{\\cf2{2}}}"),
            std::string::npos);
}

TEST_F(RtfProducerTest, DefaultColourReplacesTheFirstColourOnlyWhenThereIsOne) {
  TQZRtfProducer producer;
  producer.SetDefaultFontColor(0x00FF00);  // no colour yet: only stored
  EXPECT_EQ(producer.DefaultFontColor(), 0x00FF00u);
  EXPECT_EQ(producer.Colors().Count(), 0);

  TQZStyleFont font;
  font.SetColor(0x112233);
  producer.WriteText(u"x", &font);
  // The first entry is replaced whatever put it there: 0x112233 came from a run, not from the
  // earlier default. Runs that already name \cf1 therefore change colour with it.
  producer.SetDefaultFontColor(0x445566);
  EXPECT_EQ(producer.Colors().Count(), 1);
  EXPECT_EQ(producer.Colors().Items(0), 0x445566u);
  producer.SetDefaultFontColor(0x445566);  // unchanged: nothing happens
  EXPECT_EQ(producer.Colors().Items(0), 0x445566u);
}

struct ParagraphCase {
  const char* Why;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*Set)(TQZStyleLayoutParagraph&);
  const char* Rtf;
};

// Lengths are given in points and written in twips, 20 to the point: a hanging indent of 21
// becomes 420. For the line multiples, 240 stands for one line, so one and a half lines are 360.
TEST_F(RtfProducerTest, WritesParagraphPropertiesInTwips) {
  const ParagraphCase cases[] = {
      {"defaults", [](TQZStyleLayoutParagraph&) {}, "\\par\\pard\\plain \\qj"},
      {"hanging indent", [](TQZStyleLayoutParagraph& p) { p.SetHangingIndent(21); },
       "\\par\\pard\\plain \\fi-420\\li420\\qj"},
      {"measured start over hanging indent",
       [](TQZStyleLayoutParagraph& p) {
         p.SetHangingIndent(21);
         // The measured length wins over the hanging indent: 30 * 20 = 600 is written, not 21 * 20
         // = 420.
         p.SetLayoutStartLength(30);
       },
       "\\par\\pard\\plain \\fi-600\\li600\\qj"},
      {"hanging indent adds to the left indent",
       [](TQZStyleLayoutParagraph& p) {
         // The left edge is the sum, (10 + 5) * 20 = 300, while the first line goes back by the
         // hanging part only, 10 * 20 = 200. The first-line indent of 2 follows as a word of its
         // own, \fi40.
         p.SetHangingIndent(10);
         p.SetLeftIndent(5);
         p.SetFirstLineIndent(2);
       },
       "\\par\\pard\\plain \\fi-200\\li300\\fi40\\qj"},
      {"indents and spaces",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLeftIndent(12);
         p.SetRightIndent(6);
         p.SetSpaceBefore(3);
         p.SetSpaceAfter(4);
         p.SetAlignment(sclalLeft);
       },
       "\\par\\pard\\plain \\li240\\ri120\\sb60\\sa80\\ql"},
      {"negative lengths are left out",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLeftIndent(-5);
         p.SetHangingIndent(-3);
         p.SetSpaceAfter(-1);
         p.SetAlignment(sclalCenter);
       },
       "\\par\\pard\\plain \\qc"},
      {"one and a half lines",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLineSpaceing(scllsOneAndHalf);
         p.SetAlignment(sclalRight);
       },
       "\\par\\pard\\plain \\sl360\\slmult1\\qr"},
      {"double",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLineSpaceing(scllsDouble);
         p.SetAlignment(sclalDistributed);
       },
       "\\par\\pard\\plain \\sl480\\slmult1\\qd"},
      {"multiple",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLineSpaceing(scllsMultiple);
         // The value is in thousandths of a line: 1150 * 240 / 1000 = 276.
         p.SetLineSpacingSetValue(1150);
       },
       "\\par\\pard\\plain \\sl276\\slmult1\\qj"},
      {"multiple truncates",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLineSpaceing(scllsMultiple);
         // 1003 * 240 / 1000 is 240.72; the fraction is dropped, not rounded up to 241.
         p.SetLineSpacingSetValue(1003);
       },
       "\\par\\pard\\plain \\sl240\\slmult1\\qj"},
      // An exact height is a negative \sl, an at-least height a positive one; both are lengths,
      // not multiples of a line.
      {"exact",
       [](TQZStyleLayoutParagraph& p) {
         p.SetLineSpaceing(scllsExact);
         // The value is in thousandths of a point: 15500 * 20 / 1000 = 310 twips, negated for an
         // exact height.
         p.SetLineSpacingSetValuePounds(15500);
       },
       "\\par\\pard\\plain \\sl-310\\slmult0\\qj"},
      {"at least", [](TQZStyleLayoutParagraph& p) { p.SetLineSpaceing(scllsAtleast); },
       "\\par\\pard\\plain \\sl240\\slmult0\\qj"},
      {"lengths beyond 32 bits saturate",
       [](TQZStyleLayoutParagraph& p) {
         // 2000000000 * 20 does not fit in 32 bits, and neither does the sum of the two indents.
         // Both words stop at the limit, and the negative one at -2147483647, the mirror of the
         // positive limit.
         p.SetLeftIndent(2000000000);
         p.SetHangingIndent(2000000000);
       },
       "\\par\\pard\\plain \\fi-2147483647\\li2147483647\\qj"},
  };
  for (const ParagraphCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TQZStyleLayoutParagraph paragraph;
    c.Set(paragraph);
    // Read before the write, because a hanging indent is added to the left indent on the way out
    // and that sum must not end up in the caller's object.
    const int32_t leftIndent = paragraph.LeftIndent();
    TQZRtfProducer producer;
    producer.WriteParagraph(paragraph);
    EXPECT_EQ(Body(producer), c.Rtf);
    EXPECT_EQ(paragraph.LeftIndent(), leftIndent);  // the caller's paragraph stays
    // Called for its check alone: the paragraph must also be well formed inside a whole document.
    Document(producer);
  }
}

struct RunCase {
  const char* Why;
  bool UseDefaultFont;
  bool UseColor;
  void (*Set)(TQZStyleFont&);
  const char16_t* Text;
  const char* Rtf;
};

// Both faces are numbered beforehand, so \f0 is Times New Roman and \f1 is Arial in each case,
// whichever of them the run uses. With the default font off, a plain font writes neither a font
// number nor a size.
TEST_F(RtfProducerTest, WritesRunsWithTheirFontWords) {
  const RunCase cases[] = {
      {"plain font, default font off", false, true, [](TQZStyleFont&) {}, u"a", "{\\cf1 a}"},
      {"plain font, default font on", true, true, [](TQZStyleFont&) {}, u"a",
       "{\\f0\\fs22\\cf1 a}"},
      {"named font", false, true, [](TQZStyleFont& f) { SetNamed(f, u"Arial", 24); }, u"a",
       "{\\f1\\fs24\\cf1 a}"},
      {"every effect in order", false, false,
       [](TQZStyleFont& f) {
         // The effects are switched on in the reverse of the order expected in the output, which
         // shows that the words have a fixed order of their own.
         SetNamed(f, u"Arial", 24);
         f.SetSuperscript(true);
         f.SetSubscript(true);
         f.SetSmallCaps(true);
         f.SetUnderlined(true);
         f.SetItalic(true);
         f.SetBold(true);
       },
       u"a", "{\\f1\\fs24\\b\\i\\ul\\scaps\\sub\\super a}"},
      {"size 0 counts as plain size", true, false,
       [](TQZStyleFont& f) { SetNamed(f, u"Arial", 0); }, u"a", "{\\f1\\fs22 a}"},
      {"named font without a name", false, false, [](TQZStyleFont& f) { SetNamed(f, u"", 24); },
       u"a", "{\\fs24 a}"},
      {"plain font, no colour, no default font", false, false, [](TQZStyleFont&) {}, u"a", "{a}"},
      {"colours in order of first use", false, true, [](TQZStyleFont& f) { f.SetColor(0xFF0000); },
       u"a", "{\\cf2 a}"},
      {"markup in the run", false, false, [](TQZStyleFont&) {}, u"[B]bold", "{{\\b bold}}"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TQZRtfProducer producer;
    producer.SetDefaultFontName(u"Times New Roman");
    producer.SetDefaultFontSizeRTF(22);
    // Has to come before SetUseColor: colours are still on here, so black takes number 1 and the
    // blue 0xFF0000 of a later case becomes \cf2.
    NumberFaces(producer, {u"Times New Roman", u"Arial"});
    producer.SetUseDefaultFont(c.UseDefaultFont);
    producer.SetUseColor(c.UseColor);
    TQZStyleFont font;
    c.Set(font);
    producer.WriteText(c.Text, &font);
    EXPECT_EQ(Body(producer), c.Rtf);
    Document(producer);
  }
  TQZRtfProducer producer;
  // Colours are on by default, yet without a font there is no colour to write, and the text
  // follows the brace directly.
  producer.WriteText(u"x", nullptr);
  EXPECT_EQ(Body(producer), "{x}");
}

TEST_F(RtfProducerTest, SplitsLatinAndChineseIntoRunsOnlyWithALocalFont) {
  TQZStyleFont plain;
  TQZRtfProducer producer;
  producer.SetUseDefaultFont(true);
  producer.SetUseColor(false);
  producer.SetDefaultFontName(u"Times New Roman");
  // Without a local font the Chinese character stays in the same run and only its encoding
  // differs.
  producer.WriteText(u"ab\u4E2Dc", &plain);
  EXPECT_EQ(Body(producer), "{\\f0\\fs20 ab{\\u20013 ?}c}");

  producer.Clear();
  producer.SetDefaultFontNameLocal(u"宋体");
  // U+02AF (687) is the last character of the default font and U+02B0 (688) the first of the local
  // one, so the text falls into four runs. Times New Roman kept number 0 across Clear, which makes
  // 宋体 number 1.
  producer.WriteText(u"ab\u4E2D\u02AFc\u02B0", &plain);
  EXPECT_EQ(Body(producer),
            "{\\f0\\fs20 ab}{\\f1\\fs20 {\\u20013 ?}}{\\f0\\fs20 {\\u687 ?}c}{\\f1\\fs20 {\\u688 "
            "?}}");
  producer.Clear();
  // When the text is split by script, an empty one yields no run at all, not even an empty group.
  producer.WriteText(u"", &plain);
  EXPECT_EQ(Body(producer), "");

  // A named font is never split.
  producer.Clear();
  TQZStyleFont arial;
  SetNamed(arial, u"Arial", 20);
  producer.WriteText(u"a\u4E2D", &arial);
  EXPECT_EQ(Body(producer), "{\\f2\\fs20 a{\\u20013 ?}}");
}

// Each script run is a group of its own; markup around Chinese text used to be closed at the
// end of the run that opened it, so the Chinese text lost it.
TEST_F(RtfProducerTest, MarkupCarriesAcrossScriptRuns) {
  struct Case {
    const char16_t* Text;
    const char* Rtf;
  };
  // The tags are ASCII, so they fall into default-font runs of their own, and the opened
  // formatting is repeated in the group of each run it covers. In the third case [/b] closes bold
  // while italic is still open, so italic is opened again outside it for "b". In the last case
  // [/sup] has no opener and counts from the start of the text, which puts an empty \super group
  // before the Chinese run.
  const Case cases[] = {
      {u"[b]\u4E2D[/b]", "{\\f0 {\\b }}{\\f1 {\\b {\\u20013 ?}}}{\\f0 {\\b }}"},
      {u"[i]A \u4E2D\u6587 B[/i]",
       "{\\f0 {\\i A }}{\\f1 {\\i {\\u20013 ?}{\\u25991 ?}}}{\\f0 {\\i  B}}"},
      {u"[b]a[i]\u4E2D[/b]b[/i]",
       "{\\f0 {\\b a{\\i }}}{\\f1 {\\b {\\i {\\u20013 ?}}}}{\\f0 {\\b {\\i }}{\\i b}}"},
      {u"\u4E2D[/sup]x", "{\\f0 {\\super }}{\\f1 {\\super {\\u20013 ?}}}{\\f0 {\\super }x}"},
  };
  TQZStyleFont plain;
  plain.SetPlainSize(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    TQZRtfProducer producer;
    producer.SetUseDefaultFont(true);
    producer.SetUseColor(false);
    producer.SetDefaultFontName(u"Times New Roman");
    producer.SetDefaultFontNameLocal(u"宋体");
    producer.SetDefaultFontSizeRTF(20);
    // Fixes 0 and 1 up front, so that the expected numbers do not depend on which script a text
    // begins with.
    NumberFaces(producer, {u"Times New Roman", u"宋体"});
    producer.WriteText(c.Text, &plain);
    std::string body = Body(producer);
    // Removes the five characters of each size word to keep the expected strings short. The search
    // starts over after each removal and ends when none is left.
    for (size_t p; (p = body.find("\\fs20")) != std::string::npos;) body.erase(p, 5);
    EXPECT_EQ(body, c.Rtf);
    EXPECT_EQ(producer.PureText(), c.Text);
    Document(producer);
  }
}

TEST_F(RtfProducerTest, FontTableNamesEachFaceWithItsCharacterSet) {
  // An unlisted face takes the character set of the "System" entry, which is why "Unknown Face" is
  // expected with 136 below.
  FCharsets->Add(u"System", 136);
  TQZRtfProducer producer;
  producer.SetUseColor(false);
  // Names are matched without regard to case: "arial" reuses number 0, and the table keeps the
  // first spelling, "Arial".
  for (const char16_t* face : {u"Arial", u"Symbol", u"Unknown Face", u"arial"}) {
    TQZStyleFont font;
    SetNamed(font, face, 20);
    producer.WriteText(u"x", &font);
  }
  const std::string table =
      "{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Arial;}{\\f1\\fnil\\fcharset2\\fprq2 Symbol;}"
      "{\\f2\\fnil\\fcharset136\\fprq2 Unknown Face;}}";
  EXPECT_EQ(Document(producer), "{\\rtf1\\ansi\\ansicpg936\\pard\\plain" + table +
                                    "{\\f0\\fs20 x}{\\f1\\fs20 x}{\\f2\\fs20 x}{\\f0\\fs20 x}}");

  // The font table is built when the result is read, so the setting affects fonts already in use.
  // Arial's 0 becomes 136, while Symbol keeps its 2.
  producer.SetPreferDefaultCharset(true);
  EXPECT_NE(
      Document(producer).find("{\\f0\\fnil\\fcharset136\\fprq2 Arial;}{\\f1\\fnil\\fcharset2"),
      std::string::npos);
}

TEST_F(RtfProducerTest, SystemCharacterSetFollowsTheAnsiCodePage) {
  // Overrides the 936 of SetUp. The lent table has no "System" entry here, so the code page
  // decides the character set of an unlisted face.
  SetSystemAnsiCodePage(1252);
  TQZRtfProducer producer;
  TQZStyleFont font;
  SetNamed(font, u"Unknown Face", 20);
  producer.WriteText(u"x", &font);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(Document(producer).rfind("{\\rtf1\\ansi\\ansicpg1252\\pard\\plain{\\fonttbl{\\f0\\fnil"
                                     "\\fcharset0\\fprq2 Unknown Face;}}",
                                     0),
            0u);
  // Both the header and the character set are worked out again at each read: the same producer now
  // answers for 950.
  SetSystemAnsiCodePage(950);
  EXPECT_NE(Document(producer).find("\\ansicpg950\\pard\\plain{\\fonttbl{\\f0\\fnil\\fcharset136"),
            std::string::npos);
}

// Font names that would break the table are escaped even when names are written as they are.
TEST_F(RtfProducerTest, FontNamesAreAlwaysEscaped) {
  TQZRtfProducer producer;
  producer.SetUseColor(false);
  for (const char16_t* face : {u"A{b}\\c", u"宋体"}) {
    TQZStyleFont font;
    SetNamed(font, face, 20);
    producer.WriteText(u"x", &font);
  }
  // Braces and backslashes get a backslash, and the Chinese characters their decimal codes: U+5B8B
  // is 23435 and U+4F53 is 20307.
  EXPECT_NE(Document(producer).find("\\fprq2 A\\{b\\}\\\\c;}{\\f1\\fnil\\fcharset134\\fprq2 "
                                    "{\\u23435 ?}{\\u20307 ?};}"),
            std::string::npos);

  producer.SetEncodeFontNames(false);
  // Read directly instead of through Document: the Chinese name is now written unescaped, so the
  // result is not 7-bit text and would fail that check.
  const WideString result = producer.GetResult();
  EXPECT_NE(result.find(u"\\fprq2 A\\{b\\}\\\\c;}{\\f1\\fnil\\fcharset134\\fprq2 宋体;}"),
            WideString::npos)
      << U8(result);

  // Markup in a name stays inside the name's entry either way.
  for (const bool encode : {true, false}) {
    SCOPED_TRACE(encode);
    TQZRtfProducer marked;
    marked.SetEncodeFontNames(encode);
    TQZStyleFont font;
    SetNamed(font, u"[b]Bold}", 20);
    marked.WriteText(u"x", &font);
    // The name's unclosed [b] gets its closing </B> before the ";" that ends the entry, so the tag
    // cannot pair with one in the body.
    EXPECT_NE(Document(marked).find("\\fprq2 [b]Bold\\}</B>;}}"), std::string::npos);
  }
}

// The document is repaired as one text: tags in its body pair with tags anywhere in it, and
// bytes above 127 (bookmark names) are read as UTF-8, as in a document made in one piece.
TEST_F(RtfProducerTest, TheResultIsTheWholeDocumentRepaired) {
  // The second face puts an open tag into the font table. The added pieces cover closers without
  // openers, an opener inside a group, single characters that only begin a tag, and UTF-8 bytes,
  // alone and after a tag.
  for (const char16_t* face : {u"Arial", u"[b]Bold"}) {
    for (const char* added :
         {"", "plain", "[/b]x", "{[i]open}", "<", "[", "\xC3\xA9", "[/i]\xC3\xA9"}) {
      SCOPED_TRACE(added);
      TQZRtfProducer producer;
      TQZStyleFont font;
      SetNamed(font, face, 20);
      producer.WriteText(u"x", &font);
      producer.SetUseDefaultColor(true);
      const std::string before = U8(producer.GetResult());
      // The document's end is "}}": the body's end and the default colour's group.
      const std::string whole = before.substr(0, before.size() - 2) + added + "}}";
      // Goes straight into the buffer after the run, bypassing WriteText and its encoding, so the
      // bytes reach the repair as they are.
      producer.Buffer().WriteAnsiString(added);
      // The expected text is repaired in one piece with the addition in place. As its starting
      // text was repaired once already, the comparison also relies on a second repair leaving such
      // text alone.
      EXPECT_EQ(U8(producer.GetResult()), RepairRtfMarkup(std::string_view(whole)));
    }
  }
}

TEST_F(RtfProducerTest, ClearKeepsTheTablesAndNumbering) {
  TQZRtfProducer producer;
  TQZStyleFont arial;
  SetNamed(arial, u"Arial", 20);
  TQZStyleFont red;
  SetNamed(red, u"Times New Roman", 20);
  red.SetColor(0x0000FF);
  producer.WriteText(u"a", &arial);
  producer.WriteText(u"b", &red);
  const std::string first = Document(producer);
  producer.Clear();
  EXPECT_EQ(Body(producer), "");
  EXPECT_EQ(producer.PureText(), u"");
  // The same writes must give the same document: had Clear restarted the numbering or added the
  // fonts again, the tables or the \f and \cf numbers would differ from the first.
  producer.WriteText(u"a", &arial);
  producer.WriteText(u"b", &red);
  EXPECT_EQ(Document(producer), first);
  EXPECT_EQ(Body(producer), "{\\f0\\fs20\\cf1 a}{\\f1\\fs20\\cf2 b}");
}

TEST_F(RtfProducerTest, PureTextGathersWhatWasWritten) {
  TQZRtfProducer producer;
  producer.WriteText(u"[b]a[/b]", nullptr);
  producer.WriteText(u"\r\n\u4E2D", nullptr);
  // Tags and line breaks are kept as they came, neither encoded nor removed.
  EXPECT_EQ(producer.PureText(), u"[b]a[/b]\r\n\u4E2D");
  producer.Clear();
  EXPECT_EQ(producer.PureText(), u"");

  // The host for WPS reads the plain text of everything the producer wrote.
  producer.SetKeepPureText(true);
  producer.WriteText(u"a", nullptr);
  producer.Clear();
  producer.WriteText(u"b", nullptr);
  // Clear emptied the body but not the gathered text, so the two now cover different spans of
  // writing.
  EXPECT_EQ(producer.PureText(), u"ab");
  EXPECT_EQ(Body(producer), "{b}");
}

TEST_F(RtfProducerTest, InsertTextPutsTheRunAtThePosition) {
  TQZRtfProducer producer;
  producer.WriteText(u"a", nullptr);
  // 3, just after "{a}"; the third write is to land there, before "{c}".
  const int32_t mark = producer.Position();
  producer.WriteText(u"c", nullptr);
  producer.InsertText(mark, u"b", nullptr);
  EXPECT_EQ(Body(producer), "{a}{b}{c}");
  // After the insertion the position is the end of the body again, three runs of three bytes, so
  // later writes append.
  EXPECT_EQ(producer.Position(), 9);
  // PureText follows the order of the calls, not the order in the document.
  EXPECT_EQ(producer.PureText(), u"acb");
}

// Plain-name runs take the default fonts in force when they are written: a default that
// changes between runs gives the next run the new font's number.
TEST_F(RtfProducerTest, PlainNameRunsFollowTheDefaultFonts) {
  TQZRtfProducer producer;
  producer.SetUseColor(false);
  producer.SetUseDefaultFont(true);
  producer.SetDefaultFontName(u"Times New Roman");
  producer.SetDefaultFontNameLocal(u"宋体");
  const TQZStyleFont plain;
  producer.WriteText(u"a\u4E2D", &plain);
  // The producer remembers the number of its default font, and a new default has to discard it;
  // otherwise "b" would still be written with \f0. Arial is the third font met, hence \f2.
  producer.SetDefaultFontName(u"Arial");
  producer.WriteText(u"b\u4E2D", &plain);
  producer.SetDefaultFontNameLocal(u"Symbol");
  // Going back to an earlier default finds its old number 0 instead of adding the name again.
  // Symbol is new and becomes 3.
  producer.SetDefaultFontName(u"Times New Roman");
  producer.WriteText(u"c\u4E2D", &plain);
  EXPECT_EQ(Body(producer),
            "{\\f0\\fs20 a}{\\f1\\fs20 {\\u20013 ?}}{\\f2\\fs20 b}{\\f1\\fs20 {\\u20013 ?}}"
            "{\\f0\\fs20 c}{\\f3\\fs20 {\\u20013 ?}}");
}

TEST_F(RtfProducerTest, DefaultFontSettersReadThePlainName) {
  TQZRtfProducer producer;
  EXPECT_EQ(producer.DefaultFontSizeRTF(), 20);
  producer.SetDefaultFontName(u"Plain Name");
  producer.SetDefaultFontNameLocal(u"Plain Name");
  EXPECT_EQ(producer.DefaultFontName(), u"Times New Roman");
  EXPECT_EQ(producer.DefaultFontNameLocal(), u"宋体");
  producer.SetDefaultFontName(u"Arial");
  producer.SetDefaultFontNameLocal(u"黑体");
  EXPECT_EQ(producer.DefaultFontName(), u"Arial");
  EXPECT_EQ(producer.DefaultFontNameLocal(), u"黑体");
  producer.SetDefaultFontSizeRTF(0);
  EXPECT_EQ(producer.DefaultFontSizeRTF(), 20);
  producer.SetDefaultFontSizeRTF(24);
  EXPECT_EQ(producer.DefaultFontSizeRTF(), 24);
}

TEST_F(RtfProducerTest, BookmarksOpenOneAtATime) {
  TQZRtfProducerEx producer;
  producer.BookmarkEnd();  // none open: nothing
  producer.BookmarkBegin("_qzb1");
  producer.WriteText(u"entry", nullptr);
  // Caught by hand because the message is checked as well; ADD_FAILURE reports the case where
  // nothing is thrown.
  try {
    producer.BookmarkBegin("_qzb2");
    ADD_FAILURE() << "a second bookmark opened";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Internal error, please contact us: bookmark is not completed");
  }
  // The refused second bookmark left the first one open, so this closes _qzb1, and the call after
  // it finds nothing to close.
  producer.BookmarkEnd();
  producer.BookmarkEnd();
  // An empty name is refused even with no bookmark open, and the body below shows that neither
  // refused call wrote anything.
  EXPECT_THROW(producer.BookmarkBegin(""), EAssertionFailed);
  EXPECT_EQ(Body(producer), "{\\bkmkstart _qzb1}{entry}{\\bkmkend _qzb1}");
  // An empty name is the state in which no bookmark is open.
  EXPECT_EQ(producer.BookmarkName(), "");
  producer.BookmarkBegin("_qzb2");
  EXPECT_EQ(producer.BookmarkName(), "_qzb2");
  producer.BookmarkEnd();
  Document(producer);

  // The plain RTF producer has no bookmarks.
  TQZRtfProducer plain;
  // Both calls are accepted and write nothing, so callers can use them on either producer.
  plain.BookmarkBegin("_qzb1");
  plain.BookmarkEnd();
  EXPECT_EQ(Body(plain), "");
}

TEST_F(RtfProducerTest, ProducerKindsMakeTheirProducers) {
  const TQZCustomProducerClass kinds[] = {&TQZRtfProducer::Create, &TQZRtfProducerEx::Create};
  // The temporary producer lives until the end of the whole expression, so its raw pointer is
  // still valid inside the cast.
  EXPECT_EQ(dynamic_cast<TQZRtfProducerEx*>(kinds[0]().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQZRtfProducerEx*>(kinds[1]().get()), nullptr);
  const auto producer = kinds[1]();
  producer->BookmarkBegin("b");
  producer->BookmarkEnd();
  // "{\bkmkstart b}" has 14 bytes and "{\bkmkend b}" 12; the calls go through the base type and
  // still reach the bookmark producer.
  EXPECT_EQ(producer->Position(), 26);
}

// The strict reader the checks above stand on refuses what a word processor might read
// differently.
TEST(RtfTokenizerTest, RefusesMalformedRtf) {
  const struct {
    const char* Why;
    // A string, not a character pointer, because the case with the overlong word is put together
    // at run time.
    std::string Rtf;
    const char* Error;
  } cases[] = {
      {"sound", "{\\rtf1\\ansi{\\f0\\fs-20 a\\'e9\\{b\\}{\\u20013 ?}}\r\n\\par\\pard }", ""},
      {"group left open", "{\\rtf1 {a}", "group left open"},
      {"closer without group", "{\\rtf1 }}", "closing brace without a group"},
      {"byte above 127", "{\\rtf1 caf\xC3\xA9}", "byte above 127"},
      {"control byte", "{\\rtf1 a\tb}", "control byte in text"},
      {"upper case word", "{\\rtf1 \\Par}", "unknown control symbol"},
      {"upper case inside word", "{\\rtf1 \\paR}", "upper case in control word"},
      {"unknown symbol", "{\\rtf1 \\#}", "unknown control symbol"},
      {"hex escape cut short", "{\\rtf1 \\'4}", "\\' without two hex digits"},
      {"minus without digits", "{\\rtf1 \\fi-x}", "minus sign without digits"},
      {"parameter too large", "{\\rtf1 \\li2147483648}", "parameter outside 32 bits"},
      {"parameter too small", "{\\rtf1 \\fi-2147483649}", "parameter outside 32 bits"},
      {"word too long", "{\\rtf1 \\" + std::string(33, 'a') + "}",
       "control word longer than 32 letters"},
      {"backslash at the end", "{\\rtf1 }\\", "backslash at the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // The reader answers an empty text for sound input and otherwise the reason for its refusal.
    EXPECT_EQ(test::CheckRtfFragment(c.Rtf), c.Error);
  }
  // The lowest 32-bit number is still accepted, one above the refused -2147483649. A fragment also
  // need not be enclosed in a group.
  EXPECT_EQ(test::CheckRtfFragment("\\fi-2147483648 x"), "");
  // A line break may follow the document's closing brace; a second group, as in the next check,
  // may not.
  EXPECT_EQ(test::CheckRtfDocument("{\\rtf1 a}\r\n"), "");
  EXPECT_EQ(test::CheckRtfDocument("{\\rtf1 a}{b}"), "text after the document's group");
  EXPECT_EQ(test::CheckRtfDocument("{\\ansi a}"), "document does not start with {\\rtf");
  // Characters outside ASCII become bytes above 127 here, which is how Document would notice text
  // the producer failed to encode.
  EXPECT_EQ(test::CheckRtfDocument(test::RtfBytes(u"{\\rtf1 \u4E2D}")), "byte above 127");
}

TEST(ColorListTest, KeepsColoursInOrder) {
  TColorList colors;
  EXPECT_EQ(colors.Add(0x10), 0);
  EXPECT_EQ(colors.Add(0x20), 1);
  // A colour already in the list is appended again, so looking for an existing entry first is up
  // to the caller.
  EXPECT_EQ(colors.Add(0x10), 2);
  EXPECT_EQ(colors.IndexOf(0x10), 0);
  EXPECT_EQ(colors.IndexOf(0x30), -1);
  // Takes out the first 0x10 only and moves the rest down: 0x20 is now at 0 and the second 0x10 at
  // 1.
  EXPECT_EQ(colors.Remove(0x10), 0);
  EXPECT_EQ(colors.Remove(0x30), -1);
  EXPECT_EQ(colors.Count(), 2);
  EXPECT_EQ(colors.Items(1), 0x10u);
  colors.SetItems(1, 0x40);
  EXPECT_EQ(colors.Items(1), 0x40u);
  // With two entries left, 2 is the first index past the end; reading and setting both check the
  // range.
  EXPECT_THROW(colors.Items(2), EListError);
  EXPECT_THROW(colors.SetItems(-1, 0), EListError);
}

}  // namespace
}  // namespace qz
