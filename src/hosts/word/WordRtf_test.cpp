// The RTF form of the stand-in word processor's documents: written and read back equal, and
// RTF from elsewhere (the formatter's producer, other word processors, anything at all) read
// into sound documents.
#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordRtfWriter.h"
#include "testsupport/RtfTokenizer.h"

namespace qz::hosts::word {
namespace {

std::string U8(qz::WideStringView s) { return qz::WideToUTF8(s); }

// Pastes the RTF over start..end of the main text of the document the markup builds.
qz::WideString Pasted(qz::WideStringView markup, int32_t start, int32_t end, std::string_view rtf,
                      int32_t codePage = 1252) {
  TWordDocModel model;
  BuildWordMarkup(model, markup);
  TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Paste, codePage);
  model.Replace(model.Main(), start, end, content.Main);
  return DescribeWordMarkup(model);
}

TEST(WordRtf, DocumentsReadBackEqual) {
  const char16_t* const cases[] = {
      u"Plain text¶",
      u"Text {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}|(Smith 2001)|<Citation "
      u"x=\"1\"/>} more¶second paragraph¶",
      u"{F| ADDIN QZ.Bib|{¶:li=360,fi=-360}{B:_qzb0A1B}{A:i|Nature} 2001.{/B:_qzb0A1B}{¶:li=360,"
      u"fi=-360}entry two}{¶:li=360,fi=-360}",
      u"{F| ADDIN {F| PAGE |3} x|outer {F|REF y|in}}{F|no result}¶",
      u"Cited{A:super|{N|{A:fs=20|A note with {F|PAGE|4}.}{¶:li=200}}} and{A:super|{N:*|{A:fs=20|"
      u"Starred}¶second¶}} done¶",
      u"{A:f=Arial,fs=21,cf=00FF80,b,i,ul,strike,scaps|styled}{A:super|up}{A:sub|down}"
      u"{A:v|hidden}\\tafter tab\\vline\\fpage{¶:sb=120,sa=60,sl=360,slmult,q=c,tx=720/1440}"
      u"{A:b|{¶:q=r}}",
      u"Unicode \u4E2D\u6587 \U0001F600 \u00E9\u00A0x \\{braces\\} back\\\\slash¶",
      u"multiple spacing without spacing{¶:slmult}{A:fx=0041002C007C0042|a font named A,\\|B}¶",
      u"{B:start}{/B:start}a{B:outer}b{B:_inner}c{/B:_inner}d{/B:outer}{B:atEnd}¶{/B:atEnd}",
      // A paragraph that begins in one field's result and ends in another's.
      u"{F|c|two{¶:li=360}three}{F|d|four¶}five¶",
      // Paragraphs that begin in a field's code and end in its result.
      u"A {F|code¶ more|{¶:li=360}Z}¶",
      u"A {F|x{¶:li=480}y|{¶:li=360}Z}¶",
      u"main¶{T|in a {A:b|frame}{¶:li=100}}{V:qz_stylename|Author-Date}"
      u"{V:QZ.Ref{3F2504E0-4F89-11D3-9A0C-0305E82C3301}| ADDIN QZ.Ref.{x}<Citation>{U:D}"
      u"{U:A}\u4E2D</Citation>}{Y:Footnote Text|Arial|18}{Y:Heading 1|Arial|32}{D:tab=360}"
      u"{M:/docs/chapter one.rtf}",
  };
  for (const char16_t* markup : cases) {
    SCOPED_TRACE(U8(markup));
    TWordDocModel original;
    BuildWordMarkup(original, markup);
    const std::string rtf = WriteWordRtf(original);
    EXPECT_EQ(qz::test::CheckRtfDocument(rtf), "") << rtf;
    TWordDocModel read;
    ReadWordRtfDocument(rtf, read);
    EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(original))) << rtf;
  }
}

// Other readers take a font's name from the font table only as text and Unicode words without
// groups of their own.
TEST(WordRtf, FontNamesAreWrittenAsOtherReadersReadThem) {
  TWordDocModel original;
  BuildWordMarkup(original, u"{A:f=\u5B8B\u4F53|\u4E2D\u6587}{A:f=\uFF2D\uFF33 Gothic|x}¶");
  const std::string rtf = WriteWordRtf(original);
  std::string error;
  EXPECT_EQ(qz::test::RtfFontTableNames(rtf, &error),
            (std::vector<std::u16string>{u"Times New Roman", u"\u5B8B\u4F53",
                                         u"\uFF2D\uFF33 Gothic"}))
      << rtf;
  EXPECT_EQ(error, "") << rtf;
  EXPECT_NE(rtf.find("\\u23435?\\u20307?;}"), std::string::npos) << rtf;
  TWordDocModel read;
  ReadWordRtfDocument(rtf, read);
  EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(original)));
}

// Other word processors show CJK text in its face only when the font table gives the face its
// character set and the run selects the face as its double-byte font too.
TEST(WordRtf, CjkTextStandsInItsFaceForOtherReaders) {
  TWordDocModel original;
  BuildWordMarkup(original,
                  u"{A:f=\u5B8B\u4F53|\u4E2D\u6587 and \u6C49\u5B57}plain{A:f=SimHei|\u9ED1}"
                  u"{A:f=Arial|Latin}{N|{A:f=\u5B8B\u4F53|\u6CE8}¶}¶");
  const std::string rtf = WriteWordRtf(original);
  EXPECT_EQ(qz::test::CheckRtfDocument(rtf), "") << rtf;
  std::vector<std::string> runs;
  for (const auto& run : qz::test::RtfCjkRuns(rtf)) {
    runs.push_back(U8(run.Text) + " in " + U8(run.Face) + " " + std::to_string(run.Charset));
  }
  EXPECT_EQ(runs, (std::vector<std::string>{U8(u"\u4E2D\u6587\u6C49\u5B57 in \u5B8B\u4F53 134"),
                                            U8(u"\u9ED1 in SimHei 134"),
                                            U8(u"\u6CE8 in \u5B8B\u4F53 134")}))
      << rtf;
  EXPECT_NE(rtf.find("Arial;}"), std::string::npos);
  EXPECT_EQ(rtf.find("\\fcharset134 Arial"), std::string::npos) << rtf;
  TWordDocModel read;
  ReadWordRtfDocument(rtf, read);
  EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(original)));
}

// Other readers apply paragraph words to the paragraph in which they stand: a bookmark that
// begins a paragraph is written after its paragraph's words, never before them.
TEST(WordRtf, BookmarksFollowTheirParagraphsWords) {
  const char16_t* const cases[] = {
      u"one{¶:li=720}{B:b}two{/B:b}{¶:fi=-360}three¶",
      u"{B:first}{/B:first}one{¶:li=720}two¶",
      u"one{¶:li=720}{B:empty}{/B:empty}two{¶:q=c}",
      u"one{¶:li=720}{B:last}{/B:last}{¶:li=100}",
      u"a{N|{¶:li=200}{B:innote}x{/B:innote}¶}b{¶:li=720}{B:c}c{/B:c}¶{T|{¶:li=300}{B:f}f{/B:f}}",
  };
  for (const char16_t* markup : cases) {
    SCOPED_TRACE(U8(markup));
    TWordDocModel original;
    BuildWordMarkup(original, markup);
    const std::string rtf = WriteWordRtf(original);
    const qz::test::TRtfTokens tokens = qz::test::TokenizeRtf(rtf);
    ASSERT_TRUE(tokens.Ok()) << tokens.Error;
    bool paragraphWords = false;  // since the last paragraph mark
    for (const auto& t : tokens.Tokens) {
      if (t.Kind != qz::test::TRtfToken::ControlWord) continue;
      if (t.Value == "par") paragraphWords = false;
      if (t.Value == "pard") paragraphWords = true;
      if (t.Value == "bkmkstart" || t.Value == "bkmkend") {
        EXPECT_TRUE(paragraphWords) << "at " << t.Offset << " of " << rtf;
      }
    }
    TWordDocModel read;
    ReadWordRtfDocument(rtf, read);
    EXPECT_EQ(U8(DescribeWordMarkup(read)), U8(DescribeWordMarkup(original))) << rtf;
  }
}

// A document knows a style by its name: one named in the RTF replaces the document's of that
// name, one named twice is the later, and the styles every document has stay.
TEST(WordRtf, StylesAreKnownByName) {
  TWordDocModel model;
  ReadWordRtfDocument(
      "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\stylesheet{\\s1\\f1\\fs32 "
      "Heading 1;}{\\s0\\f1\\fs22 Normal;}{\\s2\\fs28 heading 1;}{\\s3\\f1 NORMAL;}}x}",
      model);
  const std::vector<TWordStyleDef> want = {{u"NORMAL", u"Arial", 24},
                                           {u"Footnote Text", u"Times New Roman", 20},
                                           {u"heading 1", u"Times New Roman", 28}};
  EXPECT_EQ(model.Styles, want);
  const qz::WideString described = DescribeWordMarkup(model);
  TWordDocModel rebuilt;
  BuildWordMarkup(rebuilt, described);
  EXPECT_EQ(rebuilt.Styles, want);
  TWordDocModel opened;
  ReadWordRtfDocument(WriteWordRtf(model), opened);
  EXPECT_EQ(opened.Styles, want);
}

// What the formatter's RTF producer writes (its worked example, code page 936).
constexpr char kProducerExample[] =
    "{\\rtf1\\ansi\\ansicpg936\\pard\\plain{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Times New "
    "Roman;}{\\f1\\fnil\\fcharset0\\fprq2 Arial;}{\\f2\\fnil\\fcharset134\\fprq2 {\\u23435 "
    "?}{\\u20307 ?};}}{\\colortbl;\\red0\\green0\\blue0;}\\par\\pard\\plain "
    "\\qj{\\f0\\fs21\\cf1 Smith J. }{\\f1\\fs20\\i\\cf1 Nature}{\\f2\\fs21\\cf1 {\\u20013 "
    "?}{\\u25991 ?}}{\\f0\\fs21\\cf1  text}}";

TEST(WordRtf, PastesTheFormattersRtf) {
  EXPECT_EQ(U8(Pasted(u"a{F|ADDIN QZ.Bib|old}b¶", 15, 18, kProducerExample)),
            U8(u"a{F|ADDIN QZ.Bib|¶{A:fs=21,cf=000000|Smith J. }{A:f=Arial,fs=20,cf=000000,i|"
               u"Nature}{A:f=\u5B8B\u4F53,fs=21,cf=000000|\u4E2D\u6587}{A:fs=21,cf=000000| "
               u"text}}b{¶:q=j}"));
  // An inline citation: no paragraph mark, so the paragraph keeps its own format.
  EXPECT_EQ(U8(Pasted(u"(x){¶:li=720}", 0, 3,
                      "{\\rtf1\\ansi\\ansicpg1252\\pard\\plain{\\fonttbl{\\f0\\fnil Times New "
                      "Roman;}}{\\f0\\fs24 (Smith {\\i et al.} 2001)}}")),
            U8(u"(Smith {A:i|et al.} 2001){¶:li=720}"));
}

TEST(WordRtf, ReadsTheListedFeatures) {
  struct Case {
    const char* Name;
    const char* Rtf;
    const char16_t* Want;  // the document after pasting into "¶"
    int32_t CodePage = 1252;
  };
  const Case cases[] = {
      {"unicode with fallbacks", "{\\rtf1\\uc1\\u-28440?\\u8212-\\uc2\\u20013\\'d6\\'d0x}",
       u"\u90E8\u2014\u4E2Dx¶"},
      {"a control word ends a fallback", "{\\rtf1\\u233\\par x}", u"\u00E9¶x¶"},
      {"code page bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'93q\\'94}",
       u"caf\u00E9 \u201Cq\u201D¶"},
      {"double-byte code page", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4!}",
       u"\u4E2D\u6587!¶"},
      {"the caller's code page", "{\\rtf1 \\'d6\\'d0}", u"\u4E2D¶", 936},
      {"special characters",
       "{\\rtf1 a\\tab b\\line "
       "c\\~d\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
       u"a\\tb\\vc\u00A0d\u2014\u2013\u2018\u2019\u201C\u201D\u2022¶"},
      {"skipped destinations",
       "{\\rtf1{\\info{\\title T}}{\\header H}{\\*\\unknown U}{\\pict 0a0b}{\\*\\generator G}"
       "\\bin3 }{}x{\\*\\bkmkend nothing}}",
       u"x¶"},
      {"bookmarks over the pasted text",
       "{\\rtf1 a{\\*\\bkmkstart _qzb1}bc{\\*\\bkmkend _qzb1}{\\bkmkstart bad name}d}",
       u"a{B:_qzb1}bc{/B:_qzb1}d¶"},
      {"fields with data",
       "{\\rtf1{\\field{\\*\\fldinst { ADDIN QZ.Ref.\\{x\\}}{\\*\\datafield 410062004300}}"
       "{\\fldrslt {\\b (1)}}}.}",
       u"{F| ADDIN QZ.Ref.{x}|{A:b|(1)}|AbC}.¶"},
      {"a field without result and one left open",
       "{\\rtf1{\\field{\\*\\fldinst PAGE}}{\\field{\\*\\fldinst REF}{\\fldrslt open",
       u"{F|PAGE}{F|REF|open}¶"},
      {"footnotes, automatic and custom",
       "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} one}b{\\super "
       "\\'86{\\footnote\\pard\\plain {\\super \\'86} two}}c{\\footnote no mark}}",
       u"a{A:super|{N|one¶}}b{A:super|{N:\u2020|two¶}}c{N||no mark¶}¶"},
      {"a note's text that begins with its custom mark in plain type",
       "{\\rtf1 a{\\super 1{\\footnote\\pard\\plain 1 Smith}}}",
       u"a{A:super|{N:1||1 Smith¶}}¶"},
      {"colour table without an automatic entry",
       "{\\rtf1{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\cf0 r}{\\cf1 b}"
       "{\\cf7 x}}",
       u"{A:cf=FF0000|r}{A:cf=0000FF|b}x¶"},
      {"paragraphs take the state at their mark",
       "{\\rtf1\\pard\\li100 one\\par\\pard\\qc two\\par three}",
       u"one{¶:li=100}two{¶:q=c}three{¶:q=c}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(U8(Pasted(u"¶", 0, 0, c.Rtf, c.CodePage)), U8(c.Want));
  }
}

// Bytes are text in the code page of their font's character set, as other word processors
// write the names of fonts in the font table and text in those fonts.
TEST(WordRtf, BytesAreReadInTheirFontsCharacterSet) {
  struct Case {
    const char* Name;
    const char* Rtf;
    const char16_t* Want;
  };
  const Case cases[] = {
      {"a font's name",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
       "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}{\\f1 x}}",
       u"{A:f=\u5B8B\u4F53|x}¶"},
      {"text in the font",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset134 "
       "SimSun;}}\\f0 caf\\'e9 {\\f1 \\'d6\\'d0\\'ce\\'c4}}",
       u"{A:f=Arial|caf\u00E9 }{A:f=SimSun|\u4E2D\u6587}¶"},
      {"a single-byte set in a double-byte document",
       "{\\rtf1\\ansi\\ansicpg936\\deff1{\\fonttbl{\\f1\\fcharset134 SimSun;}{\\f2\\fcharset204 "
       "Arial Cyr;}}\\'d6\\'d0{\\f2 \\'cf\\'f0\\'e8}}",
       u"{A:f=SimSun|\u4E2D}{A:f=Arial Cyr|\u041F\u0440\u0438}¶"},
      {"the ANSI set keeps the document's code page",
       "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 \\'cb\\'ce\\'cc\\'e5;}}"
       "\\f0 \\'d6\\'d0}",
       u"{A:f=\u5B8B\u4F53|\u4E2D}¶"},
      {"a font not in the table",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset134 SimSun;}}"
       "{\\f9 \\'d6\\'d0}}",
       u"{A:f=SimSun|\u4E2D}¶"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(U8(Pasted(u"¶", 0, 0, c.Rtf)), U8(c.Want));
  }
}

// A note written in a field's code is not a note, however deep the field whose result holds it
// is nested in the code; the code keeps its text.
TEST(WordRtf, NoCodeHoldsANote) {
  EXPECT_EQ(U8(Pasted(u"¶", 0, 0,
                      "{\\rtf1{\\field{\\*\\fldinst {\\field{\\*\\fldinst PAGE}{\\fldrslt "
                      "{\\chftn{\\footnote x}}}}}{\\fldrslt r}}}")),
            U8(u"{F|{F|PAGE|}|r}¶"));
  EXPECT_EQ(U8(Pasted(u"¶", 0, 0,
                      "{\\rtf1{\\field{\\*\\fldinst A {\\field{\\*\\fldinst B "
                      "{\\field{\\*\\fldinst C}{\\fldrslt c{\\super *}{\\footnote x}}}}"
                      "{\\fldrslt b}} D}{\\fldrslt {\\chftn{\\footnote y}}}}}")),
            U8(u"{F|A {F|B {F|C|c{A:super|*}}|b} D|{N||y¶}}¶"));
  // Pasted into a code, a note loses its reference and its text.
  EXPECT_EQ(U8(Pasted(u"a{F|code|res}b¶", 3, 3, "{\\rtf1 x{\\chftn{\\footnote n}}y}")),
            U8(u"a{F|cxyode|res}b¶"));
}

// Text read before a font or colour table takes the table's fonts and colours once they are
// known: a state met before the table is not given its old format after it.
TEST(WordRtf, ALateTableNamesTheFormatsAfterIt) {
  EXPECT_EQ(U8(Pasted(u"¶", 0, 0,
                      "{\\rtf1{\\f0 x}{\\fonttbl{\\f0 Arial;}}{\\f0 y}{\\cf1 a}"
                      "{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 b}\\deff1"
                      "{\\fonttbl{\\f1 Courier;}}{\\f7 c}}")),
            U8(u"x{A:f=Arial|ya}{A:f=Arial,cf=FF0000|b}{A:f=Courier|c}¶"));
}

// The RTF with a line break before every group's end: the reader skips line breaks, so the
// text reads the same, but no group is then read at once as a run of formatted text.
std::string GroupByGroup(std::string_view rtf) {
  std::string out;
  size_t backslashes = 0;
  for (const char c : rtf) {
    if (c == '}' && backslashes % 2 == 0) out += '\n';
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  return out;
}

// The RTF with a line break after every unit of text and every brace: no run of text is then
// read at once either.
std::string UnitByUnit(std::string_view rtf) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::string out;
  for (size_t k = 0; k < rtf.size(); ++k) {
    out += rtf[k];
    if (rtf[k] != '\\') {
      out += '\n';
      continue;
    }
    if (k + 1 >= rtf.size()) break;
    const char s = rtf[++k];
    out += s;
    if (s == '\'') {
      out += rtf.substr(k + 1, 2);
      k += std::min<size_t>(2, rtf.size() - k - 1);
    } else if (letter(s)) {
      while (k + 1 < rtf.size() && (letter(rtf[k + 1]) || rtf[k + 1] == '-' ||
                                    (rtf[k + 1] >= '0' && rtf[k + 1] <= '9'))) {
        out += rtf[++k];
      }
    }
  }
  return out;
}

// What a read gives, down to the indexes of the formats and the order they were made in.
std::string Described(const TWordFragment& fragment) {
  std::string out;
  for (const TWordCell& cell : fragment.Cells) {
    out += std::to_string(cell.Ch) + "/" + std::to_string(cell.Fmt) + "/" +
           std::to_string(cell.Para) + "/" + std::to_string(cell.Obj) + " ";
  }
  for (const auto& b : fragment.Bookmarks) {
    out += "[" + U8(b.Name) + " " + std::to_string(b.Start) + "-" + std::to_string(b.End) + "]";
  }
  for (const TWordFragmentObject& o : fragment.Objects) {
    out += "<" + std::to_string(o.IsNote) + std::to_string(o.FieldType) + U8(o.Data) + U8(o.Mark);
    if (o.Body) out += "{" + Described(*o.Body) + "}";
    out += ">";
  }
  out += " final " + std::to_string(fragment.FinalPara.value_or(99999)) + "/" +
         std::to_string(fragment.FinalFmt) + "/" + std::to_string(fragment.BodyOffset);
  return out;
}

std::string ReadAndDescribed(std::string_view rtf, TWordRtfMode mode) {
  TWordFormats formats;
  const TWordRtfContent content = ReadWordRtf(rtf, formats, mode);
  std::string out = Described(content.Main) + "\n";
  for (uint32_t k = 0; k < formats.CharCount(); ++k) {
    const TWordCharFormat& f = formats.CharAt(k);
    out += U8(f.FontName) + "," + std::to_string(f.Size) + "," + std::to_string(f.Color) + "," +
           std::to_string(f.Flags) + ";";
  }
  return out + " paras " + std::to_string(formats.ParaCount());
}

// A group of formatting words and plain text is read at once (the runs of a formatted
// bibliography), and so are a bookmark's start or end and a run of plain text: each must read as
// it does group by group and unit by unit, wherever it stands and whatever it holds.
TEST(WordRtf, RunGroupsReadAsGroupByGroup) {
  // Groups kept to the deepest, and one past it.
  auto nested = [](size_t depth) {
    return std::string(depth, '{') + "{\\b x}{\\bkmkstart m}{\\i y}{\\bkmkend m}" +
           std::string(depth, '}');
  };
  const std::string cases[] = {
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}{\\f1"
      "\\fnil\\fcharset134 \\u23435?\\u20307?;}}{\\colortbl;\\red0\\green0\\blue0;}\\pard\\plain "
      "\\fi-840\\li840\\qj{\\f0\\fs20\\cf1 [}{\\f0\\fs20\\cf1 1}{\\f0\\fs20\\cf1 ]\\tab }"
      "{\\bkmkstart _qzb1}{\\f0\\fs20\\cf1 Klein, R.}{\\f1\\fs20\\cf1 {\\u35832 ?}{\\u33883 ?}}"
      "{\\f0\\fs20\\i\\cf1 Physical Review E}{\\f0\\fs20\\b\\cf1 5}{\\bkmkend _qzb1}\\par}",
      "{\\rtf1{\\b0 a}{\\b b}{\\b1 c}{\\ul0 d}{\\ulnone e}{\\uldb f}{\\plain\\b g}{\\fs0 h}"
      "{\\fs99999 i}{\\fs-3 j}{\\f k}{\\cf l}{\\super\\sub m}{\\sub\\nosupersub n}{\\v o}"
      "{\\scaps\\strike p}{\\striked1 q}{\\i-1 r}{\\f99999999999 s}{\\fs20 \\b t}}",
      // The same opening words again: alone, before more words, on another state, lengthened.
      "{\\rtf1{\\f0\\fs20 a}{\\f0\\fs20 \\b b}{\\b{\\f0\\fs20 c}{\\plain\\f0 d}}{\\f0\\fs201 e}"
      "{\\f0\\fs20 f}{\\plain\\f0 g}{\\f0\\fs20 \\fs30 h}{\\f0\\fs20 \\tab i}}",
      "{\\rtf1\\b\\i\\fs30 {\\plain x}{\\b0 y}{\\fs20 z} after {\\cf2 }{\\b}{}{\\b }w}",
      "{\\rtf1\\ansi caf\\'e9{\\b x}\\'e9\\'e9{\\i y}caf\xe9{\\b z}}",
      "{\\rtf1\\ansi\\ansicpg936 \\'d6{\\b x}\\'d6\\'d0{\\i y}}",
      "{\\rtf1\\uc2\\u1234{\\b x}y\\u1234 ab{\\i c}d}",
      "{\\rtf1{\\foo x}{\\*\\foo y}{\\b x\\par}{\\b a\tb}{\\b a\nb}{\\b\\*\\bkmkstart m}z"
      "{\\b\\tab}}",
      // Bookmarks: names trimmed, one started twice, ends without a start or in another story,
      // in a field's code and result, a word with a parameter, empty, in skipped destinations.
      "{\\rtf1 a{\\*\\bkmkstart  two words }b{\\bkmkend two words}{\\bkmkstart x}c{\\bkmkstart x}"
      "d{\\*\\bkmkend x}{\\bkmkend none}e{\\bkmkstart n}{\\footnote f{\\bkmkend n}}g{\\bkmkend n}"
      "{\\field{\\*\\fldinst P{\\bkmkstart c}Q{\\bkmkend c}}{\\fldrslt {\\bkmkstart r}R{\\bkmkend "
      "r}}}"
      "{\\bkmkstart5 p}{\\bkmkend5 p}{\\bkmkstart}{\\bkmkend }{\\*\\foo {\\bkmkstart s}}"
      "{\\fonttbl{\\bkmkstart t}{\\f0 Arial;}}{\\*\\bkmkstart u}{\\*\\\\bkmkend u}{\\*\\bkmkend "
      "u}h}",
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1{\\b Times};}}{\\f1 x}{\\colortbl;{\\b z};}"
      "{\\stylesheet{\\s1 {\\b Heading};}}{\\*\\bkmkstart {\\b m}}q{\\*\\bkmkend m}}",
      "{\\rtf1{\\field{\\*\\fldinst {\\b PAGE}{\\*\\datafield {\\b 4100}}}{\\fldrslt {\\i 3}}}"
      "{\\field{\\*\\fldinst A {\\field{\\*\\fldinst B}{\\fldrslt {\\b b}}}}{\\fldrslt r}}}",
      "{\\rtf1 a{\\super {\\b x}{\\footnote {\\i n}}}b{\\super \\chftn{\\footnote {\\b m}}}"
      "{\\super {\\b 12345678901}{\\footnote o}}}",
      "{\\rtf1{\\header {\\b h}}{\\shp{\\*\\shpinst{\\shptxt {\\b t}}}}{\\info{\\title {\\b T}}}"
      "{\\*\\docvar {n}{\\b v}}{\\upr{\\b a}{\\*\\ud{\\b u}}}x\\sect {\\b y}}",
      "{\\f0 top}{\\rtf1 x}{\\b after}",
      "{\\rtf1{\\b unterminated",
      "{\\rtf1{\\b x}}{\\i after the end}",
      nested(510),
      nested(511),
      nested(512),
  };
  for (const std::string& rtf : cases) {
    SCOPED_TRACE(rtf.substr(0, 80));
    for (const TWordRtfMode mode : {TWordRtfMode::Paste, TWordRtfMode::Document}) {
      const std::string read = ReadAndDescribed(rtf, mode);
      EXPECT_EQ(read, ReadAndDescribed(GroupByGroup(rtf), mode));
      EXPECT_EQ(read, ReadAndDescribed(UnitByUnit(rtf), mode));
    }
  }
}

// Nothing stands between the units of a note's reference: bookmarks read there stand after it,
// where the saved document has them, in the one order of bookmarks at one place.
TEST(WordRtf, BookmarksInANotesReferenceStandAfterIt) {
  const std::string cases[] = {
      "{\\rtf1 *{\\bkmkstart t}{\\bkmkend t}x{\\bkmkstart outer}{\\bkmkend outer}{\\footnote}}",
      "{\\rtf1 *{\\bkmkstart t}x{\\bkmkend t}{\\bkmkstart outer}{\\bkmkend outer}{\\footnote}}",
  };
  for (const std::string& rtf : cases) {
    SCOPED_TRACE(rtf);
    TWordDocModel model;
    ReadWordRtfDocument(rtf, model);
    const std::string described = U8(DescribeWordMarkup(model));
    EXPECT_EQ(described, U8(u"{N:*x||¶}{B:outer}{B:t}{/B:outer}{/B:t}¶"));
    TWordDocModel rebuilt;
    BuildWordMarkup(rebuilt, DescribeWordMarkup(model));
    EXPECT_EQ(U8(DescribeWordMarkup(rebuilt)), described);
    TWordDocModel reopened;
    ReadWordRtfDocument(WriteWordRtf(model), reopened);
    EXPECT_EQ(U8(DescribeWordMarkup(reopened)), described);
  }
}

TEST(WordRtf, AnyInputGivesASoundDocument) {
  const std::string cases[] = {
      "",
      "{",
      "}",
      "\\",
      "{\\rtf1\\u",
      "{\\rtf1\\'",
      "{\\rtf1\\'4",
      "{\\rtf1\\bin999999 ab}",
      std::string(5000, '{') + "x" + std::string(5000, '}'),
      "{\\rtf1{\\field{\\*\\fldinst{\\field{\\*\\fldinst x}{\\fldrslt y}}}{\\fldrslt "
      "{\\footnote{\\footnote z}}}}}",
      "{\\rtf1\\li99999999999999999999\\fs-5\\uc-4\\u99999999\\'zz\\upr{a{\\*\\ud b}}}",
      "{\\rtf1{\\fldrslt orphan}{\\fldinst orphan}\\chftn\\chftn{\\*\\datafield 00}}",
      std::string("{\\rtf1 \x00\x01\x02\x13\x14\x15\xff tail}", 20),
  };
  for (const std::string& rtf : cases) {
    SCOPED_TRACE(rtf.substr(0, 60));
    TWordDocModel model;
    TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Paste);
    model.Replace(model.Main(), 0, 0, content.Main);
    const qz::WideString described = DescribeWordMarkup(model);
    // What the description shows builds the same document again.
    TWordDocModel again;
    BuildWordMarkup(again, described);
    EXPECT_EQ(DescribeWordMarkup(again), described);
  }
}

}  // namespace
}  // namespace qz::hosts::word
