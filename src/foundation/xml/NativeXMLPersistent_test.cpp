#include "foundation/xml/NativeXMLPersistent.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/text/WideStrings.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/PublishedKinds.h"
#include "testsupport/TestSupport.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

// ----- the classes of the worked example -------------------------------------------------------

using namespace test;  // TDemoMode, TDemoItems, TKinds and their parts

class TDemo : public TPersistent {
  QZ_PUBLISHED(TDemo, TPersistent);

 public:
  int32_t Size = 0;
  TDemoMode Mode = mdA;
  std::vector<WideString> Names;
  TDemoItems Items;
};
QZ_PUBLISH(TDemo, QZ_PROP(Size, Size, 0), QZ_PROP(Mode, Mode), QZ_PROP(Names, Names),
           QZ_PROP(Items, Items));

std::string WriteDemo(const TDemo& demo, const char* propFormat) {
  auto doc = CreateXmlDocument(u"Root");
  if (propFormat != nullptr)
    XmlNodeAddAttribute(doc->Root(), u"PropFormat", AsciiToWide(propFormat));
  XmlNodeWriteObject(doc->Root(), demo, true);
  return WideToUTF8(XmlSaveToWideString(*doc));
}

void FillExample(TDemo& demo) {
  demo.Size = 5;
  demo.Mode = mdB;
  demo.Names = {u"first", u"second"};
  demo.Items.Add().Title = u"x";
}

TEST(PersistWorkedExampleTest, BothFormatsByteForByte) {
  TDemo demo;
  FillExample(demo);
  EXPECT_EQ(WriteDemo(demo, nullptr),
            "<Root PropFormat=\"node\"><TDemo><Size>5</Size><Mode>mdB</Mode>"
            "<Names Count=\"2\"><l0>first</l0><l1>second</l1></Names>"
            "<Items><o><Title>x</Title></o></Items></TDemo></Root>");
  EXPECT_EQ(WriteDemo(demo, "attr"),
            "<Root PropFormat=\"attr\"><TDemo Size=\"5\" Mode=\"mdB\">"
            "<Names Count=\"2\" l0=\"first\" l1=\"second\"/>"
            "<Items><o Title=\"x\"/></Items></TDemo></Root>");
}

TEST(PersistWorkedExampleTest, DefaultSizeAndEmptyList) {
  TDemo demo;
  FillExample(demo);
  demo.Size = 0;
  demo.Names.clear();
  EXPECT_EQ(WriteDemo(demo, "node"),
            "<Root PropFormat=\"node\"><TDemo><Mode>mdB</Mode><Names Count=\"0\"/>"
            "<Items><o><Title>x</Title></o></Items></TDemo></Root>");
  EXPECT_EQ(WriteDemo(demo, "attr"),
            "<Root PropFormat=\"attr\"><TDemo Mode=\"mdB\"><Names Count=\"0\"/>"
            "<Items><o Title=\"x\"/></Items></TDemo></Root>");
}

TEST(PersistWorkedExampleTest, ReadsBackInBothFormats) {
  for (const char* format : {"node", "attr"}) {
    TDemo demo;
    FillExample(demo);
    const std::string xml = WriteDemo(demo, format);
    TNativeXml doc;
    XmlLoadFromWideString(doc, UTF8ToWide(xml));
    TDemo back;
    back.Items.Add().Title = u"old";
    XmlNodeReadObject(doc.Root(), back, true);
    EXPECT_EQ(back.Size, 5);
    EXPECT_EQ(back.Mode, mdB);
    EXPECT_EQ(back.Names, (std::vector<WideString>{u"first", u"second"}));
    ASSERT_EQ(back.Items.Count(), 1);
    EXPECT_EQ(back.Items.Items(0).Title, u"x");
  }
}

// ----- a class with every kind -----------------------------------------------------------------

// TKinds and its parts come from the shared published kinds.

// Writes an object under a fresh root and returns the class element's serialised children.
std::string Written(const TPersistent& object, bool writeRoot = false) {
  auto doc = CreateXmlDocument(u"R");
  XmlNodeWriteObject(doc->Root(), object, writeRoot);
  return WideToUTF8(XmlSaveToWideString(*doc));
}

void ReadInto(TPersistent& object, const std::string& xml, bool readRoot = false) {
  TNativeXml doc;
  XmlLoadFromWideString(doc, UTF8ToWide(xml));
  XmlNodeReadObject(doc.Root(), object, readRoot);
}

TEST(PersistWriteTest, EachKindByItsRule) {
  TKinds k;
  k.Plain = 0;
  k.Flag = false;
  k.Mode = mdB;
  k.Flags = {kfOne, kfThree};
  k.Ratio = 2.5;
  k.When = EncodeDate(2024, 3, 5);
  k.Big = -9000000000;
  k.Text = u"a&b";
  k.Hidden = u"h";
  k.Letter = 'Q';
  k.Hotkey = 16457;
  k.Lines.Add(u"one");
  k.Lines.Add(u"");
  k.Lines.Add(u"three");
  k.Font->Bold = true;
  EXPECT_EQ(Written(k),
            "<R PropFormat=\"node\"><Plain>0</Plain><Flag>0</Flag><Hotkey>16457</Hotkey>"
            "<Mode>mdB</Mode><Flags>[kfOne,kfThree]</Flags><Ratio>2.5</Ratio>"
            "<When>2024-03-05</When><Big>-9000000000</Big><Text>a&amp;b</Text>"
            "<Hidden>h</Hidden><Letter>Q</Letter>"
            "<Lines Count=\"3\"><l0>one</l0><l2>three</l2></Lines>"
            "<Font><Bold>1</Bold></Font></R>");
}

TEST(PersistWriteTest, DefaultsZerosAndUnstoredValuesAreLeftOut) {
  TKinds k;
  k.Plain = kNoDefault;  // equals the marker of a missing default
  k.Flag = true;
  k.Mode = mdC;
  k.Flags = {kfTwo};
  k.When = EncodeTime(12, 0, 0, 0);
  k.On = false;
  k.Hidden = u"not written";
  EXPECT_EQ(Written(k),
            "<R PropFormat=\"node\"><Flag>1</Flag><On>0</On><When>12:00:00.000</When>"
            "<Lines Count=\"0\"/></R>");
}

TEST(PersistWriteTest, AnObjectAtItsDefaultsLeavesNoElement) {
  TKindFont font;
  EXPECT_EQ(Written(font, true), "<R PropFormat=\"node\"/>");
  font.Size = 24;
  EXPECT_EQ(Written(font, true),
            "<R PropFormat=\"node\"><TKindFont><Size>24</Size></TKindFont></R>");
  // Read back with readRoot and no element: the object keeps its values.
  TKindFont other;
  other.Bold = true;
  ReadInto(other, "<R><Other/></R>", true);
  EXPECT_TRUE(other.Bold);
  ReadInto(other, "<R><tkindfont><Size>30</Size></tkindfont></R>", true);
  EXPECT_EQ(other.Size, 30);
  EXPECT_FALSE(other.Bold);
}

TEST(PersistWriteTest, EmptyCollectionLeavesNoElementButItemsAreAlwaysWritten) {
  TKinds k;
  const std::string withoutItems = Written(k);
  EXPECT_EQ(withoutItems.find("<Items"), std::string::npos);
  k.Items.Add();
  EXPECT_NE(Written(k).find("<Items><o/></Items>"), std::string::npos);
}

TEST(PersistReadTest, MissingValuesTakeTheirDefaultsOrTheMarker) {
  TKinds k;
  k.Plain = 5;
  k.Counted = 9;
  k.Flag = true;
  k.On = false;
  k.Hotkey = 12;
  k.Mode = mdA;
  k.Ratio = 1.5;
  k.When = 3;
  k.Big = 4;
  k.Text = u"t";
  k.Hidden = u"kept";  // not stored while On is false: neither written nor cleared
  k.Lines.Add(u"x");
  k.Items.Add();
  ReadInto(k, "<R><Unknown>1</Unknown></R>");
  EXPECT_EQ(k.Plain, kNoDefault);
  EXPECT_EQ(k.Counted, 1);
  EXPECT_FALSE(k.Flag);
  EXPECT_TRUE(k.On);
  EXPECT_EQ(k.Hotkey, 0);
  EXPECT_EQ(k.Mode, mdC);
  EXPECT_EQ(k.Flags, TSet<TKindFlag>{kfTwo});
  EXPECT_EQ(k.Ratio, 0);
  EXPECT_EQ(k.When, 0);
  EXPECT_EQ(k.Big, 0);
  EXPECT_EQ(k.Text, u"");
  EXPECT_EQ(k.Lines.Count(), 0);
  EXPECT_EQ(k.Items.Count(), 0);
}

TEST(PersistReadTest, StoredTestIsMadeWhenThePropertyIsReached) {
  TKinds k;
  k.On = false;
  k.Hidden = u"kept";
  ReadInto(k, "<R><On>0</On></R>");
  EXPECT_EQ(k.Hidden, u"kept");
  ReadInto(k, "<R><On>1</On></R>");
  EXPECT_EQ(k.Hidden, u"");
  // A present value is read whatever the stored test says.
  ReadInto(k, "<R><On>0</On><Hidden>h</Hidden></R>");
  EXPECT_EQ(k.Hidden, u"h");
}

TEST(PersistReadTest, StringListWithEmptyLinesAndForeignNames) {
  TKinds k;
  ReadInto(k,
           "<R><Lines Count=\"4\"><l0>one</l0><l2>three</l2><L3>four</L3><l3>dup</l3>"
           "<l03>no</l03><l9>beyond</l9></Lines></R>");
  ASSERT_EQ(k.Lines.Count(), 4);
  EXPECT_EQ(k.Lines.Strings(0), u"one");
  EXPECT_EQ(k.Lines.Strings(1), u"");
  EXPECT_EQ(k.Lines.Strings(2), u"three");
  EXPECT_EQ(k.Lines.Strings(3), u"four");
  ReadInto(k, "<R><Lines Count=\"x\"><l0>a</l0></Lines></R>");
  EXPECT_EQ(k.Lines.Count(), 0);
  ReadInto(k, "<R><Lines Count=\"-3\"/></R>");
  EXPECT_EQ(k.Lines.Count(), 0);
  ReadInto(k, "<R><Lines Count=\"65536\"><l65535>last</l65535></Lines></R>");
  ASSERT_EQ(k.Lines.Count(), MaxStringListCount);
  EXPECT_EQ(k.Lines.Strings(65535), u"last");
}

TEST(PersistReadTest, ValuesOfBlanksAndLineEndsSurvive) {
  TKinds k;
  k.Text = u" ";
  TKinds back;
  ReadInto(back, Written(k));
  EXPECT_EQ(back.Text, u" ");
  k.Text = u"a\r\nb ";
  ReadInto(back, Written(k));
  EXPECT_EQ(back.Text, u"a\r\nb ");
  // A present but empty text is read as empty.
  back.Text = u"x";
  ReadInto(back, "<R><Text/></R>");
  EXPECT_EQ(back.Text, u"");
}

TEST(PersistReadTest, DocumentFormatWord) {
  TNativeXml doc;
  XmlLoadFromWideString(doc, u"<R PropFormat=\"ATTR\" Counted=\"7\"><Counted>8</Counted></R>");
  EXPECT_EQ(GetDocPropsFormat(doc), pfAttributes);
  TKinds k;
  XmlNodeReadObject(doc.Root(), k, false);
  EXPECT_EQ(k.Counted, 7);

  XmlLoadFromWideString(doc, u"<R><Counted>8</Counted></R>");
  EXPECT_EQ(GetDocPropsFormat(doc), pfNodes);
  XmlNodeReadObject(doc.Root(), k, false);
  EXPECT_EQ(k.Counted, 8);

  XmlLoadFromWideString(doc, u"<R PropFormat=\"whatever\"/>");
  EXPECT_EQ(GetDocPropsFormat(doc), pfNodes);

  XmlLoadFromWideString(doc, u"<R PropFormat=\"auto\"><Counted>9</Counted></R>");
  EXPECT_RAISES_MESSAGE(XmlNodeReadObject(doc.Root(), k, false), ENativeXMLPersistent,
                        u"Auto PropFormat not allowed here.");
  EXPECT_EQ(k.Counted, 8);
  EXPECT_THROW(TNativeXMLReader reader(pfAuto), ENativeXMLPersistent);
  // A writer on such a document writes with the default format and says so.
  XmlNodeWriteObject(doc.Root(), k, true);
  EXPECT_EQ(GetDocPropsFormat(doc), pfNodes);
}

struct BadValue {
  const char* xml;
  const char16_t* message;
};

// A value that does not convert raises, and the object is left exactly as it was: also the
// values before the bad one, the list and the collection.
TEST(PersistReadTest, InvalidValuesRaiseAndChangeNothing) {
  const BadValue cases[] = {
      {"<Mode>mdB</Mode><Flag>true</Flag>", u"Invalid boolean value (true)."},
      {"<Plain>12x</Plain>", u"Invalid integer value (12x)."},
      {"<Big>1.5</Big>", u"Invalid int64 value (1.5)."},
      {"<When>2024-03-05 14:07:09</When>", u"Error in datetime property When"},
      {"<Mode>mdZ</Mode>", u"Invalid property element: mdZ"},
      {"<Flags>[kfOne,kfNine]</Flags>", u"Invalid property element: kfNine"},
      {"<Lines Count=\"65537\"/>", u"Invalid string list count (65537)."},
      {"<Font><Size>big</Size></Font>", u"Invalid integer value (big)."},
      {"<Items><o><Title>a</Title></o><o/></Items><Flag>2</Flag>", u"Invalid boolean value (2)."},
  };
  for (const BadValue& c : cases) {
    TKinds k;
    k.Counted = 5;
    k.Mode = mdA;
    k.Text = u"before";
    k.Lines.Add(u"line");
    k.Font->Size = 11;
    k.Items.Add().Title = u"item";
    try {
      ReadInto(k, std::string("<R><Counted>6</Counted>") + c.xml + "<Text>after</Text></R>");
      ADD_FAILURE() << c.xml << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.xml;
      const bool rightClass = dynamic_cast<const ENativeXMLPersistent*>(&e) != nullptr ||
                              dynamic_cast<const EPropertyConvertError*>(&e) != nullptr;
      EXPECT_TRUE(rightClass) << c.xml;
    }
    EXPECT_EQ(k.Counted, 5) << c.xml;
    EXPECT_EQ(k.Mode, mdA) << c.xml;
    EXPECT_EQ(k.Text, u"before") << c.xml;
    EXPECT_EQ(k.Lines.Count(), 1) << c.xml;
    EXPECT_EQ(k.Font->Size, 11) << c.xml;
    ASSERT_EQ(k.Items.Count(), 1) << c.xml;
    EXPECT_EQ(k.Items.Items(0).Title, u"item") << c.xml;
  }
}

// Elements are looked up through a list read once (few values) or a hash (many); both must find
// what a scan of the document finds: the first of names equal but for case, and under Unicode
// case folding when a name is not ASCII.
TEST(PersistReadTest, ValuesAreFoundAsAScanFindsThem) {
  TKinds k;
  for (int fillers : {0, 5, 20}) {
    SCOPED_TRACE(fillers);
    std::string filler;
    for (int i = 0; i < fillers; ++i) filler += "<F" + std::to_string(i) + "/>";
    k.Text.clear();
    ReadInto(k, "<R>" + filler + "<COUNTED>7</COUNTED><Counted>8</Counted><TEXT>a</TEXT></R>");
    EXPECT_EQ(k.Counted, 7);
    EXPECT_EQ(k.Text, u"a");
    // A name that is not ASCII (U+212A KELVIN SIGN, which folds to "k") makes the lookups scan.
    ReadInto(k, "<R>" + filler + "<\xE2\x84\xAA>1</\xE2\x84\xAA><coUNTed>9</coUNTed></R>");
    EXPECT_EQ(k.Counted, 9);
  }

  std::string attrs;
  for (int i = 0; i < 20; ++i) attrs += " A" + std::to_string(i) + "=\"\"";
  ReadInto(k, "<R PropFormat=\"attr\"" + attrs + " counted=\"5\" Counted=\"6\" \xC3\x84=\"x\"/>");
  EXPECT_EQ(k.Counted, 5);
}

TEST(PersistReadTest, EnumerationNamesIgnoreLetterCase) {
  TKinds k;
  ReadInto(k, "<R><Mode>MDB</Mode><Flags>[KFTHREE]</Flags></R>");
  EXPECT_EQ(k.Mode, mdB);
  EXPECT_EQ(k.Flags, TSet<TKindFlag>{kfThree});
}

TEST(PersistReadTest, ANilNodeChangesNothing) {
  TKinds k;
  k.Counted = 42;
  XmlNodeReadObject(TXmlNode(), k, true);
  EXPECT_EQ(k.Counted, 42);
}

// ----- round trips ----------------------------------------------------------------------------

TEST(PersistRoundTripTest, EveryKindComesBackInBothFormats) {
  TKinds k;
  k.Plain = -7;
  k.Counted = 0;
  k.Flag = true;
  k.On = false;
  k.Hotkey = 65535;
  k.Mode = mdA;
  k.Flags = {};
  k.Ratio = -1.25e-7;
  k.When = EncodeDateTime(1850, 6, 1, 18, 30, 15, 250);
  k.Big = INT64_MIN;
  k.Text = u"<\"&'>\r\n\t \U0001F600";
  k.Letter = '&';
  k.Lines.Add(u" ");
  k.Lines.Add(u"");
  k.Lines.Add(u"\r\n");
  k.Font->Bold = true;
  k.Font->Size = 0;
  k.Items.Add().Title = u" ";
  k.Items.Add();
  for (TPropsFormat format : {pfNodes, pfAttributes}) {
    WideString xml;
    TNativeXMLWriter::SaveXML(k, xml, format, format == pfNodes ? ofIndent : ofFlat);
    TKinds back;
    TNativeXMLReader::LoadXML(back, xml);
    EXPECT_EQ(back.Plain, k.Plain);
    EXPECT_EQ(back.Counted, k.Counted);
    EXPECT_EQ(back.Flag, k.Flag);
    EXPECT_EQ(back.On, k.On);
    EXPECT_EQ(back.Hotkey, k.Hotkey);
    EXPECT_EQ(back.Mode, k.Mode);
    EXPECT_EQ(back.Flags, k.Flags);
    EXPECT_EQ(back.Ratio, k.Ratio);
    EXPECT_TRUE(IsSameDateTime(back.When, k.When));
    EXPECT_EQ(back.Big, k.Big);
    EXPECT_EQ(back.Text, k.Text);
    EXPECT_EQ(back.Letter, k.Letter);
    ASSERT_EQ(back.Lines.Count(), 3);
    EXPECT_EQ(back.Lines.Strings(0), u" ");
    EXPECT_EQ(back.Lines.Strings(2), u"\r\n");
    EXPECT_TRUE(back.Font->Bold);
    EXPECT_EQ(back.Font->Size, 0);
    ASSERT_EQ(back.Items.Count(), 2);
    EXPECT_EQ(back.Items.Items(0).Title, u" ");
  }
}

TEST(PersistRoundTripTest, PlainFilesNameThemselvesInErrors) {
  test::TempDir dir;
  const WideString file = AsciiToWide(dir.Dir() + "kinds.xml");
  TKinds k;
  k.Counted = 3;
  TNativeXMLWriter::SaveToFile(k, file);
  EXPECT_EQ(test::ReadFileBytes(dir.Path() / "kinds.xml"),
            "<data PropFormat=\"node\"><TKinds><Plain>0</Plain><Counted>3</Counted>"
            "<Flag>0</Flag><Mode>mdA</Mode><Flags>[]</Flags><Lines Count=\"0\"/></TKinds></data>");
  TKinds back;
  TNativeXMLReader::LoadFromFile(back, file);
  EXPECT_EQ(back.Counted, 3);

  test::WriteFileBytes(dir.Path() / "bad.xml",
                       "<data><TKinds><Counted>3</Counted><Flag>yes</Flag></TKinds></data>");
  const WideString bad = AsciiToWide(dir.Dir() + "bad.xml");
  EXPECT_RAISES_MESSAGE(TNativeXMLReader::LoadFromFile(back, bad), ENativeXMLPersistent,
                        bad + u": Invalid boolean value (yes).");
  EXPECT_THROW(TNativeXMLReader::LoadFromFile(back, AsciiToWide(dir.Dir() + "none.xml")),
               ENativeXMLPersistent);
  const WideString unwritable = AsciiToWide(dir.Dir() + "no/dir.xml");
  try {
    TNativeXMLWriter::SaveToFile(k, unwritable);
    FAIL() << "no error";
  } catch (const ENativeXMLPersistent& e) {
    EXPECT_EQ(e.Message(),
              u"Cannot create file \"" + unwritable + u"\". " + SysErrorMessage(ENOENT));
  }
}

TEST(PersistRoundTripTest, CollectionAsTheInstance) {
  TDemoItems items;
  items.Add().Title = u"a";
  items.Add().Title = u"b";
  WideString xml;
  TNativeXMLWriter::SaveXML(items, xml);
  EXPECT_EQ(xml,
            u"<TDemoItems PropFormat=\"node\"><o><Title>a</Title></o><o><Title>b</Title></o>"
            u"</TDemoItems>");
  TDemoItems back;
  TNativeXMLReader::LoadXML(back, xml + u"");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(1).Title, u"b");
  // Only children named exactly "o" are items.
  TNativeXMLReader::LoadXML(back, u"<X><o/><O/><item/><o/></X>");
  EXPECT_EQ(back.Count(), 2);
}

// ----- a settings object as the settings files hold it ----------------------------------------

class TSettingsLike : public TPersistent {
  QZ_PUBLISHED(TSettingsLike, TPersistent);

 public:
  bool AutoClose = false;
  bool KeyBinding = true;
  TWideStringList RecentStyles;
  WideString StyleName;
  int32_t StartingNumber = 1;
  int32_t TemplateColor = -16777208;
  bool GenerateReport = false;
};
QZ_PUBLISH(TSettingsLike, QZ_PROP(AutoClose, AutoClose, false),
           QZ_PROP(KeyBinding, KeyBinding, true), QZ_PROP(RecentStyles, RecentStyles),
           QZ_PROP(StyleName, StyleName), QZ_PROP(StartingNumber, StartingNumber, 1),
           QZ_PROP(TemplateColor, TemplateColor, -16777208),
           QZ_PROP(GenerateReport, GenerateReport, true));

TEST(PersistSettingsTest, SettingsFileLayout) {
  TSettingsLike s;
  auto doc = CreateXmlDocument(u"QZAddinUser");
  XmlNodeWriteObject(doc->Root(), s, true);
  EXPECT_EQ(XmlSaveToWideString(*doc),
            u"<QZAddinUser PropFormat=\"node\"><TSettingsLike><RecentStyles Count=\"0\"/>"
            u"<GenerateReport>0</GenerateReport></TSettingsLike></QZAddinUser>");

  s.StyleName = u"APA";
  s.RecentStyles.Add(u"APA");
  s.GenerateReport = true;
  test::TempDir dir;
  const WideString file = AsciiToWide(dir.Dir() + "WordAddinConfig.dat");
  doc = CreateXmlDocument(u"QZAddinUser");
  XmlNodeWriteObject(doc->Root(), s, true);
  ASSERT_TRUE(XmlSaveToFile(*doc, file, true));

  TNativeXml loaded;
  ASSERT_TRUE(XmlLoadFromFile(loaded, file, true));
  EXPECT_EQ(XmlSaveToWideString(loaded),
            u"<QZAddinUser PropFormat=\"node\"><TSettingsLike><RecentStyles Count=\"1\">"
            u"<l0>APA</l0></RecentStyles><StyleName>APA</StyleName></TSettingsLike>"
            u"</QZAddinUser>");
  TSettingsLike back;
  XmlNodeReadObject(loaded.Root(), back, true);
  EXPECT_TRUE(back.GenerateReport);  // missing: the declared default, not the constructed value
  EXPECT_EQ(back.StyleName, u"APA");
  ASSERT_EQ(back.RecentStyles.Count(), 1);
  EXPECT_EQ(back.RecentStyles.Strings(0), u"APA");
}

// ----- seeds of the fuzz targets ----------------------------------------------------------------

// The seeds of XmlLoadFuzz and PersistReadFuzz are written by the writers above. With
// QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed corpora
// still hold what the writers write.
std::vector<std::pair<std::string, std::string>> PersistSeeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  TDemo demo;
  FillExample(demo);
  seeds.emplace_back("example-node", WriteDemo(demo, "node"));
  seeds.emplace_back("example-attr", WriteDemo(demo, "attr"));
  TKinds k;
  k.Plain = -7;
  k.Flag = true;
  k.Mode = mdB;
  k.Flags = {kfOne, kfThree};
  k.Ratio = 2.5e-7;
  k.When = EncodeDateTime(2024, 3, 5, 14, 7, 9, 120);
  k.Big = -9000000000;
  k.Text = u"a&b <c> \r\n";
  k.Letter = 'Q';
  k.Hotkey = 16457;
  k.Lines.Add(u"one");
  k.Lines.Add(u"");
  k.Lines.Add(u" ");
  k.Font->Bold = true;
  k.Items.Add().Title = u"x";
  k.Items.Add();
  for (TPropsFormat format : {pfNodes, pfAttributes}) {
    WideString xml;
    TNativeXMLWriter::SaveXML(k, xml, format);
    seeds.emplace_back(format == pfNodes ? "kinds-node" : "kinds-attr", WideToUTF8(xml));
  }
  WideString readable;
  TNativeXMLWriter::SaveXML(k, readable, pfNodes, ofIndent);
  seeds.emplace_back("kinds-readable", WideToUTF8(readable));
  TSettingsLike settings;
  settings.StyleName = u"APA";
  settings.RecentStyles.Add(u"APA");
  auto doc = CreateXmlDocument(u"QZAddinUser");
  XmlNodeWriteObject(doc->Root(), settings, true);
  seeds.emplace_back("settings", WideToUTF8(XmlSaveToWideString(*doc)));
  return seeds;
}

std::vector<std::pair<std::string, std::string>> XmlLoadSeeds() {
  std::vector<std::pair<std::string, std::string>> seeds = PersistSeeds();
  auto doc = CreateXmlDocument(u"Root\u4e2d");
  XmlNodeAddAttribute(doc->Root(), u"a", u"\r\n\t<\"&'>");
  XmlNodeAddAttribute(doc->Root(), u"a", u"twice");
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"Sep"), u" ");
  XmlNodeSetValue(XmlNodeAddChild(doc->Root(), u"Smile"), u"\U0001F600\u00e9");
  XmlNodeAddChild(doc->Root(), u"Bin").SetBinaryString(std::string("\0\x01\xFF\x7F", 4));
  seeds.emplace_back("values", WideToUTF8(XmlSaveToWideString(*doc)));
  doc->XmlFormat = xfReadable;
  seeds.emplace_back("values-readable", WideToUTF8(XmlSaveToWideString(*doc)));
  return seeds;
}

void CheckCorpus(const char* target,
                 const std::vector<std::pair<std::string, std::string>>& seeds) {
  std::vector<test::FuzzSeed> files;
  for (const auto& [name, bytes] : seeds) files.emplace_back(name + ".xml", bytes);
  test::CheckFuzzCorpus(target, files);
}

TEST(XmlFuzzSeeds, CorporaMatchTheWriters) {
  CheckCorpus("PersistReadFuzz", PersistSeeds());
  CheckCorpus("XmlLoadFuzz", XmlLoadSeeds());
}

}  // namespace
}  // namespace qz
