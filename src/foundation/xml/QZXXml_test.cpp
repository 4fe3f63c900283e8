#include "foundation/xml/QZXXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

WideString Path(const test::TempDir& dir, const char* name) {
  return AsciiToWide(dir.Dir() + name);
}

std::string Plain(const std::unique_ptr<TNativeXml>& doc) {
  return WideToUTF8(XmlSaveToWideString(*doc));
}

// Values that a careless parse or write would change: blanks only, line ends inside the value,
// characters that need escaping, control characters, surrogate pairs and a lone surrogate.
const std::vector<WideString>& TrickyValues() {
  static const std::vector<WideString> values = {
      u" ",
      u"   ",
      u"\t",
      u"\r\n",
      u"line 1\r\nline 2\nline 3\r",
      u"  leading and trailing  ",
      u"<a href=\"x\">&amp; 'q'</a> ]]> &lt;",
      u"&unknown; &#65;",
      u"\x01\x1F",
      u"\u00e9\u4e2d\uffff",
      u"\U0001F600 and \U00020000",
      WideString(1, char16_t(0xD800)) + u"x",
  };
  return values;
}

TEST(XmlDocumentTest, ValuesAndNamesRoundTripThroughAnEncryptedFile) {
  test::TempDir dir;
  auto doc = CreateXmlDocument(u"Root\u4e2d");
  TXmlNode root = doc->Root();
  const auto& values = TrickyValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    TXmlNode child = XmlNodeAddChild(root, u"V" + IntToStr(static_cast<int64_t>(i)));
    XmlNodeSetValue(child, values[i]);
    XmlNodeAddAttribute(child, u"a", values[i]);
  }
  XmlNodeAddChild(root, u"Empty");
  const WideString file = Path(dir, "doc.dat");
  ASSERT_TRUE(XmlSaveToFile(*doc, file, true));

  TNativeXml loaded;
  ASSERT_TRUE(XmlLoadFromFile(loaded, file, true));
  TXmlNode r = loaded.Root();
  EXPECT_EQ(XmlNodeGetName(r), u"Root\u4e2d");
  ASSERT_EQ(r.NodeCount(), static_cast<int>(values.size()) + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    TXmlNode child = r.Nodes(static_cast<int>(i));
    EXPECT_EQ(XmlNodeGetValue(child), values[i]) << "element value " << i;
    EXPECT_EQ(XmlNodeGetAttribute(child, u"a"), values[i]) << "attribute value " << i;
  }
  EXPECT_EQ(XmlNodeGetValue(r.Nodes(static_cast<int>(values.size()))), u"");

  // The same document saved again gives the same bytes.
  EXPECT_EQ(XmlSaveToWideString(loaded), XmlSaveToWideString(*doc));
}

TEST(XmlDocumentTest, SavedTextIsCompactUtf8WithoutDeclarationOrMark) {
  auto doc = CreateXmlDocument(u"Root");
  XmlNodeSetValue(XmlNodeAddChild(XmlNodeAddChild(doc->Root(), u"A"), u"B"), u"x");
  XmlNodeAddIntAttribute(doc->Root(), u"n", -5);
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"C"), u"\U0001F600");
  EXPECT_EQ(Plain(doc), "<Root n=\"-5\"><A><B>x</B></A><C>\xED\xA0\xBD\xED\xB8\x80</C></Root>");
  // The declaration that a new document carries is gone for good.
  EXPECT_EQ(doc->RootNodes(0).ElementType(), xeNormal);
  EXPECT_EQ(doc->RootNodeCount(), 1);
}

// ">" in an attribute value is written "&gt;", so that "/>" never stands inside a value (the
// configuration lists find the end of a file's description by it); comments, CDATA sections and
// processing instructions keep what they hold.
TEST(XmlDocumentTest, GreaterThanInAttributeValuesIsEscaped) {
  auto doc = CreateXmlDocument(u"R");
  XmlNodeAddAttribute(doc->Root(), u"Title", u"a/>b>c");
  XmlNodeAddAttribute(doc->Root(), u"Memo", u"line<br/>line 'q' \"d\"");
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"T"), u"x/>y");
  EXPECT_EQ(Plain(doc),
            "<R Title=\"a/&gt;b&gt;c\" Memo=\"line&lt;br/&gt;line 'q' &quot;d&quot;\">"
            "<T>x/&gt;y</T></R>");
  doc->XmlFormat = xfReadable;
  EXPECT_EQ(Plain(doc).find("/>b"), std::string::npos);

  TNativeXml kept;
  kept.KeepComments = true;
  const WideString text =
      u"<!-- a=\"1>2\" --><R a=\"1&gt;2\"><?pi b=\"3>4\"?><![CDATA[ c=\"5>6\" ]]><S d='7&gt;8'/>"
      u"</R>";
  XmlLoadFromWideString(kept, text);
  EXPECT_EQ(XmlSaveToWideString(kept),
            u"<!-- a=\"1>2\" --><R a=\"1&gt;2\"><?pi b=\"3>4\"?><![CDATA[ c=\"5>6\" ]]>"
            u"<S d=\"7&gt;8\"/></R>");
}

TEST(XmlDocumentTest, ReadableLayoutKeepsValuesOfBlanks) {
  auto doc = CreateXmlDocument(u"Root");
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"Sep"), u" ");
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"Text"), u"a\r\nb");
  doc->XmlFormat = xfReadable;
  const WideString text = XmlSaveToWideString(*doc);
  EXPECT_NE(text.find(u"\n  <Sep> </Sep>"), WideString::npos);
  TNativeXml loaded;
  XmlLoadFromWideString(loaded, text);
  ASSERT_EQ(loaded.Root().NodeCount(), 2);
  EXPECT_EQ(XmlNodeGetValue(loaded.Root().Nodes(0)), u" ");
  EXPECT_EQ(XmlNodeGetValue(loaded.Root().Nodes(1)), u"a\r\nb");
}

// Overwrites the stack below the caller, where a dead local's bytes would lie.
[[gnu::noinline]] void ClobberStack() {
  volatile char scratch[8192];
  for (std::size_t i = 0; i < sizeof scratch; ++i) scratch[i] = static_cast<char>(0xA5);
}

// A short text fits into a string object itself; the document must not point into one that
// has gone.
TEST(XmlDocumentTest, AShortDocumentOutlivesTheTextItWasParsedFrom) {
  TNativeXml doc;
  doc.ReadFromString("<ab x=\"1\"/>");
  ClobberStack();
  EXPECT_EQ(doc.Root().Name(), "ab");
  EXPECT_EQ(doc.Root().ReadAttributeString("x"), "1");
}

TEST(XmlDocumentTest, LoadingReplacesContentAndDropsDeclarationOnSave) {
  TNativeXml doc;
  XmlLoadFromWideString(doc,
                        u"\ufeff<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                        u"<!-- note --><Root><A>1</A><?pi x?><B/></Root>");
  EXPECT_EQ(doc.RootNodes(0).ElementType(), xeDeclaration);
  EXPECT_EQ(XmlSaveToWideString(doc), u"<Root><A>1</A><B/></Root>");
  // A text without any element leaves an empty document.
  XmlLoadFromWideString(doc, u"  ");
  EXPECT_FALSE(doc.Root());

  // A document that keeps comments reads them as nodes and writes them back.
  doc.KeepComments = true;
  XmlLoadFromWideString(doc, u"<!-- note --><Root><A>1</A><?pi x?><B/></Root>");
  EXPECT_EQ(doc.RootNodes(0).ElementType(), xeComment);
  EXPECT_EQ(doc.Root().NodeCount(), 2);
  EXPECT_EQ(XmlSaveToWideString(doc), u"<!-- note --><Root><A>1</A><?pi x?><B/></Root>");
}

TEST(XmlDocumentTest, AnEmptyDocumentReadsTextAsADefaultOneDoes) {
  const TNativeXml empty{TNativeXml::TEmpty{}};
  EXPECT_EQ(empty.RootNodeCount(), 0);
  EXPECT_FALSE(empty.Root());
  EXPECT_EQ(empty.WriteToString(), "");
  const std::vector<WideString> texts = {
      u"<Root><A>1</A><B x=\"2\"/></Root>",
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><R>&#x41;&amp;</R>", u"  ",
      u"<a><b></a>"};
  for (const WideString& text : texts) {
    SCOPED_TRACE(qz::WideToUTF8(text));
    TNativeXml fromDefault;
    TNativeXml fromEmpty{TNativeXml::TEmpty{}};
    bool defaultFailed = false, emptyFailed = false;
    try {
      XmlLoadFromWideString(fromDefault, text);
    } catch (const EXmlParseError&) {
      defaultFailed = true;
    }
    try {
      XmlLoadFromWideString(fromEmpty, text);
    } catch (const EXmlParseError&) {
      emptyFailed = true;
    }
    EXPECT_EQ(emptyFailed, defaultFailed);
    if (defaultFailed) continue;
    EXPECT_EQ(fromEmpty.RootNodeCount(), fromDefault.RootNodeCount());
    EXPECT_EQ(fromEmpty.WriteToString(), fromDefault.WriteToString());
    EXPECT_EQ(XmlNodeGetName(fromEmpty.Root()), XmlNodeGetName(fromDefault.Root()));
  }
}

TEST(XmlDocumentTest, EntitiesOfADocumentTypeAreNeverExpanded) {
  TNativeXml doc;
  XmlLoadFromWideString(
      doc,
      u"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY a \"aaaaaaaa\">"
      u"<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r v=\"&b;\">&x;&b;&lt;&#x4E2D;</r>");
  EXPECT_EQ(XmlNodeGetValue(doc.Root()), u"&x;&b;<\u4e2d");
  EXPECT_EQ(XmlNodeGetAttribute(doc.Root(), u"v"), u"&b;");
}

// A character reference to something that is no character (NUL, a surrogate, beyond U+10FFFF,
// or a number too long for any register) reads as U+FFFD, in text and in attributes alike, and
// nothing after it is lost; references to characters, and texts that only look like references,
// read as before. What the document saves then loads again to the same text.
TEST(XmlDocumentTest, ReferencesToNoCharacterReadAsReplacementCharacters) {
  struct Case {
    const char* Reference;
    WideString Value;
  };
  const Case cases[] = {
      {"&#99999999;", u"\uFFFD"},
      {"&#0;", u"\uFFFD"},
      {"&#x0;", u"\uFFFD"},
      {"&#00000;", u"\uFFFD"},
      {"&#xD800;", u"\uFFFD"},
      {"&#xdfff;", u"\uFFFD"},
      {"&#55296;", u"\uFFFD"},
      {"&#x110000;", u"\uFFFD"},
      {"&#x410000;", u"\uFFFD"},     // not U+10000 by an overflowing lead byte
      {"&#4294967361;", u"\uFFFD"},  // not "A" by a 32-bit wrap
      {"&#x100000041;", u"\uFFFD"},
      {"&#99999999999999999999999;", u"\uFFFD"},
      {"&#x10FFFF;", u"\U0010FFFF"},
      {"&#xD7FF;&#xE000;", u"\uD7FF\uE000"},
      {"&#1;&#65;&#x4e2D;&#x1F600;",
       u"\x01"
       u"A\u4E2D\U0001F600"},
      {"&lt;&gt;&amp;&apos;&quot;", u"<>&'\""},
      {"&#;&#x;&#X41;&#12a;&#x1g;&unknown;&amp", u"&#;&#x;&#X41;&#12a;&#x1g;&unknown;&amp"},
      {"&#1&#65;", u"&#1A"},
      // The same beside a reference to no character, which the layer decodes itself.
      {"&#0;&#1;&#65;&#x4e2D;&#x1F600;&lt;&gt;&amp;&apos;&quot;&#;&#x;&#X41;&#12a;&#x1g;"
       "&unknown;&#1&#65;&amp",
       u"\uFFFD\x01"
       u"A\u4E2D\U0001F600<>&'\"&#;&#x;&#X41;&#12a;&#x1g;&unknown;&#1A&amp"},
      {"&#32;&#9;", u" \t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reference);
    const std::string ref = c.Reference;
    TNativeXml doc;
    XmlLoadFromWideString(doc,
                          UTF8ToWide("<r a=\"x" + ref + "y\" b=\"after\">x" + ref + "y<c/></r>"));
    TXmlNode r = doc.Root();
    EXPECT_EQ(XmlNodeGetAttribute(r, u"a"), u"x" + c.Value + u"y");
    EXPECT_EQ(XmlNodeGetAttribute(r, u"b"), u"after");
    EXPECT_EQ(XmlNodeGetValue(r), u"x" + c.Value + u"y");
    EXPECT_TRUE(XmlNodeFindChild(r, u"c"));

    const WideString saved = XmlSaveToWideString(doc);
    TNativeXml again;
    ASSERT_NO_THROW(XmlLoadFromWideString(again, saved)) << WideToUTF8(saved);
    EXPECT_EQ(XmlNodeGetAttribute(again.Root(), u"a"), u"x" + c.Value + u"y");
    EXPECT_EQ(XmlNodeGetValue(again.Root()), u"x" + c.Value + u"y");
    EXPECT_EQ(XmlSaveToWideString(again), saved);
  }
  // Inside CDATA a reference is text; in a comment it is kept as written.
  TNativeXml doc;
  doc.KeepComments = true;
  XmlLoadFromWideString(doc, u"<r><!--&#0;--><![CDATA[&#0;&#99999999;]]></r>");
  EXPECT_EQ(XmlNodeGetValue(doc.Root()), u"&#0;&#99999999;");
  EXPECT_EQ(XmlSaveToWideString(doc), u"<r><!--&#0;--><![CDATA[&#0;&#99999999;]]></r>");
  // Blanks written as references are blanks: beside other nodes they are layout, as they would
  // be when written out and read again; alone in an element they are its value.
  XmlLoadFromWideString(doc, u"<r>&#10;<c>&#32;&#9;</c>&#13;&#10; <d/></r>");
  EXPECT_EQ(XmlSaveToWideString(doc), u"<r><c> \t</c><d/></r>");
}

TEST(XmlDocumentTest, MalformedTextRaisesAndLeavesTheDocument) {
  auto doc = CreateXmlDocument(u"Keep");
  const std::vector<WideString> bad = {u"<a><b></a>", u"<a", u"<a x=1/>", u"<a></a><", u"&x;"};
  for (const WideString& text : bad) {
    EXPECT_THROW(XmlLoadFromWideString(*doc, text), EXmlParseError);
    EXPECT_EQ(XmlNodeGetName(doc->Root()), u"Keep");
  }
}

TEST(XmlDocumentTest, FileErrors) {
  test::TempDir dir;
  auto doc = CreateXmlDocument(u"Keep");
  EXPECT_FALSE(XmlLoadFromFile(*doc, Path(dir, "missing.dat"), true));
  EXPECT_EQ(XmlNodeGetName(doc->Root()), u"Keep");

  const WideString broken = Path(dir, "broken.dat");
  ASSERT_TRUE(SaveUTF8File(broken, u"<a><b></a>", true));
  try {
    XmlLoadFromFile(*doc, broken, true);
    FAIL() << "no error";
  } catch (const EXmlParseError& e) {
    EXPECT_NE(e.Message().find(broken), WideString::npos);
  }
  EXPECT_EQ(XmlNodeGetName(doc->Root()), u"Keep");

  const WideString garbled = Path(dir, "garbled.dat");
  test::WriteFileBytes(dir.Path() / "garbled.dat", std::string(17, 'x'));
  EXPECT_RAISES_MESSAGE(
      XmlLoadFromFile(*doc, garbled, true), EDecodeFileError,
      u"Config file broken:\r\n\r\n" + garbled + u"\r\n\r\nyou need to reinstall");
  EXPECT_EQ(XmlNodeGetName(doc->Root()), u"Keep");

  EXPECT_FALSE(XmlSaveToFile(*doc, Path(dir, "no/such/folder.dat"), true));
}

// Bytes that are not the system's own UTF-8 (a four-byte sequence, a stray continuation byte,
// overlong forms) are read as UTF8ToWide reads them and written back in the system's form;
// the system's own form, lone surrogates included, passes unchanged.
TEST(XmlDocumentTest, ForeignUtf8IsReadAsTheSystemReadsIt) {
  test::TempDir dir;
  const WideString file = Path(dir, "foreign.dat");
  const std::string inner[] = {"\xF0\x9F\x98\x80",     "\x80",         "\xC1\xBF",
                               "\xE0\x81\x81",         "\xED\xA0\x80", "plain ASCII text",
                               "\xE4\xB8\xAD|\xC3\xA9"};
  for (const std::string& bytes : inner) {
    ASSERT_TRUE(SaveFileBytes(file, "<r>" + bytes + "</r>", true));
    TNativeXml doc;
    ASSERT_TRUE(XmlLoadFromFile(doc, file, true));
    EXPECT_EQ(XmlNodeGetValue(doc.Root()), UTF8ToWide(bytes));
    EXPECT_EQ(WideToUTF8(XmlSaveToWideString(doc)), "<r>" + WideToUTF8(UTF8ToWide(bytes)) + "</r>");
    ASSERT_TRUE(XmlSaveToFile(doc, file, false));
    EXPECT_EQ(test::ReadFileBytes(dir.Path() / "foreign.dat"),
              "<r>" + WideToUTF8(UTF8ToWide(bytes)) + "</r>");
  }
}

TEST(XmlNodeTest, AttributesKeepOrderAndDuplicates) {
  auto doc = CreateXmlDocument(u"R");
  TXmlNode r = doc->Root();
  XmlNodeAddAttribute(r, u"Name", u"first");
  XmlNodeAddAttribute(r, u"Other", u"o");
  XmlNodeAddAttribute(r, u"Name", u"second");
  EXPECT_EQ(r.AttributeCount(), 3);
  EXPECT_EQ(XmlNodeGetAttribute(r, u"name"), u"first");
  EXPECT_EQ(XmlNodeGetAttribute(r, u"missing"), u"");
  int32_t index = 7;
  EXPECT_TRUE(XmlNodeFindAttribute(r, u"OTHER", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(XmlNodeFindAttribute(r, u"x", index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(XmlNodeGetAttributeName(r, 2), u"Name");
  EXPECT_EQ(XmlNodeGetAttributeValue(r, 2), u"second");
  EXPECT_EQ(XmlNodeGetAttributeValue(r, 3), u"");
  EXPECT_THROW(XmlNodeGetAttributeValue(r, -1), EAssertionFailed);
  // Attribute names fold the letters a to z only.
  XmlNodeAddAttribute(r, u"\u00c4", u"umlaut");
  EXPECT_EQ(XmlNodeGetAttribute(r, u"\u00e4"), u"");
  EXPECT_EQ(XmlNodeGetAttribute(r, u"\u00c4"), u"umlaut");
  EXPECT_EQ(Plain(doc), "<R Name=\"first\" Other=\"o\" Name=\"second\" \xC3\x84=\"umlaut\"/>");
}

TEST(XmlNodeTest, ChildLookupIgnoresCaseButIsElementDoesNot) {
  auto doc = CreateXmlDocument(u"R");
  TXmlNode r = doc->Root();
  TXmlNode item = XmlNodeAddChild(r, u"Item");
  TXmlNode second = XmlNodeAddChild(r, u"item");
  TXmlNode umlaut = XmlNodeAddChild(r, u"\u00c4rger");
  EXPECT_FALSE(XmlNodeIsElement(item, u"item"));
  EXPECT_TRUE(XmlNodeIsElement(item, u"Item"));
  EXPECT_EQ(XmlNodeFindChild(r, u"item"), item);
  EXPECT_EQ(XmlNodeFindChild(r, u"ITEM"), item);
  EXPECT_EQ(XmlNodeFindChild(r, u"\u00e4RGER"), umlaut);
  EXPECT_FALSE(XmlNodeFindChild(r, u"Items"));
  EXPECT_FALSE(XmlNodeFindChild(TXmlNode(), u"Item"));
  EXPECT_EQ(r.NodeCount(), 3);
  EXPECT_EQ(r.Nodes(1), second);
  XmlNodeSetName(second, u"Renamed");
  EXPECT_EQ(XmlNodeGetName(second), u"Renamed");
  EXPECT_EQ(item.Parent(), r);
  EXPECT_EQ(second.DocumentRoot(), r);
}

TEST(XmlNodeTest, TextAndChildrenOfOneElement) {
  auto doc = CreateXmlDocument(u"R");
  TXmlNode r = doc->Root();
  XmlNodeAddChild(r, u"A");
  XmlNodeSetValue(r, u"text");
  XmlNodeSetValue(r, u"new");
  EXPECT_EQ(Plain(doc), "<R>new<A/></R>");
  XmlNodeSetValue(r, u"");
  EXPECT_EQ(Plain(doc), "<R><A/></R>");
}

TEST(XmlNodeTest, BinaryDataIsHexadecimalInLinesOf76) {
  auto doc = CreateXmlDocument(u"R");
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += static_cast<char>(i * 5);
  doc->Root().SetBinaryString(bytes);
  const std::string text(doc->Root().ValueAsString());
  EXPECT_EQ(text.substr(0, 8), "00050A0F");
  EXPECT_EQ(text.find("\r\n"), 76u);
  EXPECT_EQ(doc->Root().BinaryString(), bytes);
  doc->Root().SetValueAsString("0G");
  EXPECT_EQ(doc->Root().BinaryString(), "");
}

TEST(XmlNodeTest, AttributeReadersAndWriters) {
  auto doc = CreateXmlDocument(u"R");
  TXmlNode r = doc->Root();
  r.WriteAttributeInteger("Count", 3);
  r.WriteAttributeInteger("count", 4);
  EXPECT_EQ(r.AttributeCount(), 1);
  EXPECT_EQ(r.ReadAttributeInteger("COUNT", 0), 4);
  EXPECT_EQ(r.ReadAttributeString("none", "dflt"), "dflt");
  r.WriteAttributeString("Bad", "1x");
  EXPECT_EQ(r.ReadAttributeInteger("Bad", -1), -1);
}

}  // namespace
}  // namespace qz
