#include "tools/fmtroad/QZRtfDocumentBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formatter/QZRtfProducer.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/RtfTokenizer.h"

namespace qz::tools::fmtroad {
namespace {

std::unique_ptr<TQZStyleFont> Font(const char16_t* Name, TColor Color = 0) {
  auto font = std::make_unique<TQZStyleFont>();
  font->SetPlainName(false);
  font->SetName(Name);
  font->SetColor(Color);
  return font;
}

WideString Ascii(std::string_view Text) { return WideString(Text.begin(), Text.end()); }

// Two producers number the same fonts and colours differently; in the one document each font
// and colour has one number and every run still names its own.
TEST(RtfDocumentBuilderTest, FontsAndColoursTakeTheDocumentsNumbers) {
  const auto arialRed = Font(u"Arial", 0x0000FF);
  const auto times = Font(u"Times New Roman");
  const auto songRed = Font(u"宋体", 0x0000FF);
  TQZRtfProducer first;
  first.WriteText(u"Alpha", arialRed.get());
  first.WriteText(u"Beta", times.get());
  TQZRtfProducer second;
  second.WriteText(u"Gamma", times.get());
  second.WriteParagraph(TQZStyleLayoutParagraph());
  second.WriteText(u"Delta", songRed.get());

  TRtfDocumentBuilder doc;
  doc.AppendDocument(first.GetResult());
  doc.AppendDocument(second.GetResult());
  const std::string rtf = doc.Result();
  ASSERT_TRUE(test::TokenizeRtf(rtf).Ok()) << test::TokenizeRtf(rtf).Error << "\n" << rtf;
  EXPECT_EQ(doc.FontCount(), 3);
  EXPECT_EQ(doc.ColorCount(), 2);
  const std::string head = rtf.substr(0, rtf.find("\\pard\\plain "));
  EXPECT_NE(head.find("{\\f0\\fnil\\fcharset"), std::string::npos) << head;
  EXPECT_NE(head.find("Arial;}{\\f1"), std::string::npos) << head;
  EXPECT_NE(head.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"),
            std::string::npos)
      << head;
  // Gamma was font 0 and colour 1 in its own document.
  EXPECT_NE(rtf.find("{\\f1\\cf2 Gamma}"), std::string::npos) << rtf;
  // Delta is in 宋体: its run selects the face as its double-byte font too.
  EXPECT_NE(rtf.find("{\\f2\\dbch\\af2\\cf1 "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f0\\cf1 Alpha}{\\f1\\cf2 Beta}{\\f1"), std::string::npos) << rtf;
}

// Other word processors show CJK text in its face only when the font table gives the face its
// character set and the run selects the face as its double-byte font too: the builder sees to
// both, also for a face whose character set the producer's map does not know.
TEST(RtfDocumentBuilderTest, CjkTextStandsInItsFaceForOtherReaders) {
  const auto song = Font(u"宋体");
  const auto huawen = Font(u"华文宋体");
  const auto arial = Font(u"Arial");
  TQZRtfProducer producer;
  producer.WriteText(u"中文", song.get());
  producer.WriteText(u"Latin", arial.get());
  producer.WriteText(u"汉字", huawen.get());
  TRtfDocumentBuilder doc;
  doc.AppendDocument(producer.GetResult());
  doc.AppendDocument(producer.GetResult(), "\\footnote\\pard\\plain");
  const std::string rtf = doc.Result();
  ASSERT_TRUE(test::TokenizeRtf(rtf).Ok()) << rtf;
  std::vector<std::string> runs;
  for (const auto& run : test::RtfCjkRuns(rtf)) {
    runs.push_back(WideToUTF8(run.Text) + " in " + WideToUTF8(run.Face) + " " +
                   std::to_string(run.Charset));
  }
  const std::vector<std::string> want = {"中文 in 宋体 134", "汉字 in 华文宋体 134"};
  EXPECT_EQ(runs, (std::vector<std::string>{want[0], want[1], want[0], want[1]})) << rtf;
  EXPECT_NE(rtf.find("\\fcharset0\\fprq2 Arial;"), std::string::npos) << rtf;
}

// A body put into a destination, and a document whose body stands in the default colour's
// group: both stay one balanced group in the result.
TEST(RtfDocumentBuilderTest, DestinationsAndTheDefaultColourGroupStayBalanced) {
  TQZRtfProducer note;
  note.SetUseDefaultColor(true);
  note.SetDefaultFontColor(0x00FF00);
  const auto arial = Font(u"Arial");
  note.WriteText(u"1 Smith, Title.", arial.get());
  TRtfDocumentBuilder doc;
  doc.AppendRaw("Text");
  doc.AppendDocument(note.GetResult(), "\\footnote\\pard\\plain");
  const std::string rtf = doc.Result();
  ASSERT_TRUE(test::TokenizeRtf(rtf).Ok()) << rtf;
  EXPECT_NE(rtf.find("Text{\\footnote\\pard\\plain {\\cf2{\\f0\\cf1 1 Smith, Title.}}}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green255\\blue0;}"),
            std::string::npos)
      << rtf;
}

// A whole document goes to disk, where other readers take a font's name from the font table:
// names outside 7-bit text stand there as Unicode words without groups of their own, and the
// producer's own output (pasted into the word processor) keeps its form.
TEST(RtfDocumentBuilderTest, FontNamesStandAsOtherReadersReadThem) {
  const auto song = Font(u"宋体");
  const auto gothic = Font(u"ＭＳ ゴシック");
  TQZRtfProducer p;
  p.WriteText(u"中文", song.get());
  p.WriteText(u"日本語", gothic.get());
  const std::string produced = test::RtfBytes(p.GetResult());
  EXPECT_NE(produced.find("{\\u23435 ?}{\\u20307 ?};"), std::string::npos) << produced;

  TRtfDocumentBuilder doc;
  doc.AppendDocument(p.GetResult());
  doc.AppendDocument(p.GetResult());
  const std::string rtf = doc.Result();
  EXPECT_EQ(test::CheckRtfDocument(rtf), "") << rtf;
  EXPECT_EQ(test::RtfFontTableNames(rtf), (std::vector<std::u16string>{u"宋体", u"ＭＳ ゴシック"}))
      << rtf;
  EXPECT_NE(rtf.find("\\u23435?\\u20307?;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\u-211?\\u-205? "), std::string::npos) << rtf;  // above 32767
  EXPECT_EQ(doc.FontCount(), 2);
  // Read again, the document keeps its fonts.
  TRtfDocumentBuilder again;
  again.AppendDocument(Ascii(rtf));
  EXPECT_EQ(again.Result(), rtf);
}

// In a body only the font and colour numbers change: words that merely start alike, the
// automatic colour, escapes and long text stay as they were.
TEST(RtfDocumentBuilderTest, OnlyFontAndColourNumbersOfTheBodyChange) {
  TQZRtfProducer p;
  const auto times = Font(u"Times New Roman", 0x00FF00);
  p.WriteText(u"first", times.get());
  TRtfDocumentBuilder doc;
  doc.AppendDocument(p.GetResult());
  const std::string text(1500, 'x');
  const std::string body = "{\\f0\\fs20\\cf0\\cf1\\fi-360 \\'e9\\{\\}\\\\ " + text + "\\par}";
  doc.AppendDocument(
      Ascii("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl;\\red0\\green0\\blue255;}" +
            body + "}"));
  const std::string rtf = doc.Result();
  EXPECT_NE(rtf.find("{\\f1\\fs20\\cf0\\cf2\\fi-360 \\'e9\\{\\}\\\\ " + text + "\\par}"),
            std::string::npos)
      << rtf;
  // A character above 127 past the first stretches of text is still refused.
  WideString late = Ascii("{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}" + body + "}");
  late[late.size() - 300] = u'\u00E9';
  EXPECT_THROW(doc.AppendDocument(late), EConvertError);
  EXPECT_EQ(doc.Result(), rtf);
}

// The builder's own result read back gives the same document.
TEST(RtfDocumentBuilderTest, ItsOwnResultReadsBackUnchanged) {
  TQZRtfProducer p;
  const auto arial = Font(u"Arial", 0x123456);
  p.WriteText(u"{braces} and \\ and é", arial.get());
  TRtfDocumentBuilder once;
  once.AppendDocument(p.GetResult());
  TRtfDocumentBuilder twice;
  twice.AppendDocument(Ascii(once.Result()));
  EXPECT_EQ(twice.Result(), once.Result());
}

// Taking the result gives the same document, made where the body stands, and leaves the
// builder empty.
TEST(RtfDocumentBuilderTest, TakingTheResultGivesTheSameDocumentAndLeavesTheBuilderEmpty) {
  TQZRtfProducer p;
  const auto arial = Font(u"Arial", 0x0000FF);
  p.WriteText(u"Alpha", arial.get());
  TRtfDocumentBuilder doc;
  doc.AppendDocument(p.GetResult());
  doc.AppendRaw("\\par ");
  doc.AppendDocument(p.GetResult(), "\\footnote");
  const std::string whole = doc.Result();
  EXPECT_EQ(doc.TakeResult(), whole);
  EXPECT_EQ(doc.FontCount(), 0);
  EXPECT_EQ(doc.ColorCount(), 0);
  EXPECT_EQ(doc.Result(), TRtfDocumentBuilder().Result());
}

// Documents that repeat the head of the one before keep its numbers; one whose body starts
// with what a head holds, or whose head differs after the same start, is read as its own. The
// same documents with heads made all different (a word more each, which changes nothing) give
// the same document.
TEST(RtfDocumentBuilderTest, RepeatedHeadsGiveTheirNumbersAgain) {
  const std::string arial =
      "\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl;\\red0\\green0\\blue0;}";
  const std::string times =
      "\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Times;}}{\\colortbl;\\red255\\green0\\blue0;}";
  const std::string bare = "\\ansi\\ansicpg1252\\plain";
  const std::vector<std::string> documents = {
      arial + "{\\f0\\cf1 a}}",
      times + "{\\f0\\cf1 b}}",
      times + "{\\f0\\cf1 c}}",
      times + "\\plain{\\f0\\cf1 d}}",
      times + "{\\colortbl;\\red0\\green0\\blue255;}{\\cf2 e}}",
      arial + "{\\f0\\cf1 f}}",
      arial + "{\\f0\\cf1 g}}",
      arial + "{\\f1 refused}}",
      arial + "{\\f0\\cf1 h}}",
      bare + "{i}}",
      bare + "x{j}}",
      bare + " {k}}",
      bare + "{l}}"};
  TRtfDocumentBuilder repeated;
  TRtfDocumentBuilder distinct;
  std::string padding;
  for (const std::string& rest : documents) {
    SCOPED_TRACE(rest);
    padding += "\\ansi";
    const bool refused = rest.find("refused") != std::string::npos;
    for (auto [doc, rtf] : {std::pair{&repeated, "{\\rtf1" + rest},
                            std::pair{&distinct, "{\\rtf1" + padding + rest}}) {
      if (refused) {
        EXPECT_THROW(doc->AppendDocument(Ascii(rtf)), EConvertError);
      } else {
        doc->AppendDocument(Ascii(rtf));
      }
    }
  }
  const std::string rtf = repeated.Result();
  EXPECT_EQ(rtf, distinct.Result());
  EXPECT_NE(rtf.find("{\\f0\\cf1 a}{\\f1\\cf2 b}{\\f1\\cf2 c}{\\f1\\cf2 d}"), std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\f0\\cf1 g}{\\f0\\cf1 h}{i}\\plainx{j}{k}{l}}"), std::string::npos) << rtf;
}

// What is not a producer's document is refused, and the document is left as it was.
TEST(RtfDocumentBuilderTest, ForeignDocumentsAreRefusedWithoutChange) {
  const char* const cases[] = {
      "",
      "plain text",
      "{\\rtf1 open",
      "{\\rtf1 text}}",
      "{\\rtf1 text} more",
      "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\f1 x}}",
      "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}{\\cf2 x}}",
      "{\\rtf1{\\fonttbl{\\fnil Arial;}}x}",
      "{\\rtf1{\\colortbl\\red0;}x}",
      "{\\rtf1 x\\}",
      "{\\rtf1 x\\'4}",
      "{\\rtf1 \\f99999999999 x}",
      "{\\rtf1 \\b- x}",
      "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}\\f-1 x}",
      "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\cf-1 x}",
      "{\\rtf1 x\\",
      // Refused after part of the body was read.
      "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\f0 written}\\f3 x}",
      "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\f0 written} x",
  };
  TQZRtfProducer p;
  const auto arial = Font(u"Arial");
  p.WriteText(u"kept", arial.get());
  TRtfDocumentBuilder doc;
  doc.AppendDocument(p.GetResult());
  const std::string before = doc.Result();
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_THROW(doc.AppendDocument(Ascii(c)), EConvertError);
    EXPECT_EQ(doc.Result(), before);
    EXPECT_THROW(doc.AppendDocument(Ascii(c), "\\footnote"), EConvertError);
    EXPECT_EQ(doc.Result(), before);
  }
  for (const char16_t* c :
       {u"{\\rtf1 é}", u"{\\rtf1{\\fonttbl{\\f0\\fnil Ari€l;}}x}",
        u"{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\f0 written} and é}", u"{\\rtf1 x}\né"}) {
    EXPECT_THROW(doc.AppendDocument(c), EConvertError);
    EXPECT_EQ(doc.Result(), before);
  }
}

}  // namespace
}  // namespace qz::tools::fmtroad
