// The style tree as the definition part of a style file, the upgrade of older definitions, the
// style file and the list of styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/config/QZXObservers.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZStyleUpgrade.h"
#include "testsupport/FixedClock.h"

namespace qz {
namespace {

// The "Def" text of a style.
std::string DefText(TStyleConfigFile& style) {
  TNativeXml doc("Style");
  TXmlNode def = doc.Root().NodeNew("Def");
  style.WriteDef(def);
  return std::string(doc.WriteToString());
}

// Reads a style from "<Style><Def>...</Def></Style>" text.
void ReadDefText(TStyleConfigFile& style, const std::string& xml) {
  TNativeXml doc;
  doc.ReadFromString(xml);
  style.ReadDef(doc.Root().NodeByName("Def"));
}

std::string Wrap(const std::string& def) {
  return "<Style PropFormat=\"node\"><Def>" + def + "</Def></Style>";
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

void FillStyle(TStyleConfigFile& style) {
  style.SetAnonymousWorks(scawText);
  style.SetAnonymousWorks_Text(u"Anon.");
  style.SetJournalAbbrev(scjaAbbrev1);
  style.SetSubject(u"Test style \u00E9\u5B8B");
  style.GroupOptions().SetEnabled(true);
  style.GroupOptions().Separator().SetText(u"; ");
  TQZStyleLayer& layer = style.DefaultLayer();
  style.Layers().CloneLayer(0, u"Chinese");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.SetNumberType(scntNumWithCircle);
  cit.SetUseGroupNumber(true);
  cit.SetGroupNumberingSeparator(u",");
  cit.Prefix().SetText(u"[");
  cit.Suffix().SetText(u"]");
  cit.Prefix().Font().SetSuperscript(true);
  TQZStyleTemplate& t = cit.Templates().Add();
  t.SetTypeName(u"Generic");
  TQZStyleTemplateField& f = t.Fields().Add();
  f.SetFieldType(scftBibNum);
  f.Dependences().Add().SetCondition(scdcPlural);
  TQZStyleBibliography& bib = layer.References().Bibliography();
  bib.AuthorLists().AbbrevFirst().SetEnabled(true);
  bib.AuthorLists().AbbrevFirst().SetNumList(3);
  bib.AuthorLists().AbbrevFirst().SetText(u", et al.");
  bib.AuthorLists().SetNameFormat_NameOrderTranslated(scnoSurnameFirst);
  bib.SortOrder().Add().SetText(u"author");
  bib.SetSortType(scstByFields);
  layer.References().Layout().Para().SetLineSpacingSetValue(1500);
  layer.Comments().SetEnabled(true);
}

TEST(StyleDef, SavesAndLoadsBackEqual) {
  TStyleConfigFile style;
  FillStyle(style);
  const std::string first = DefText(style);
  TStyleConfigFile loaded;
  ReadDefText(loaded, first);
  EXPECT_EQ(DefText(loaded), first);
  EXPECT_EQ(loaded.Layers().Count(), 2);
  EXPECT_EQ(loaded.Subject(), u"Test style \u00E9\u5B8B");
  EXPECT_EQ(loaded.DefaultLayer().References().Citation().NumberType(), scntNumWithCircle);
  EXPECT_EQ(loaded.DefaultLayer().References().Bibliography().SortType(), scstByFields);
  EXPECT_TRUE(loaded.DefaultLayer().Comments().Enabled());
  // Reading again over a loaded style gives the same tree, not a doubled one.
  ReadDefText(loaded, first);
  EXPECT_EQ(DefText(loaded), first);
}

TEST(StyleDef, WhatIsWrittenFollowsDefaultsAndStoredTests) {
  TStyleConfigFile style;
  TQZStyleLayer& layer = style.DefaultLayer();
  TQZStyleFont& font = layer.References().Layout().Font();
  font.SetSize(0);
  font.SetPlainSize(false);
  TQZStyleAuthorAbbrev& abbrev = layer.References().Bibliography().AuthorLists().AbbrevFirst();
  abbrev.SetNumList(3);
  abbrev.SetText(u"et al.");
  layer.References().Bibliography().SetSortType(scstByFields);  // empty sort order
  layer.References().Citation().SetGroupNumberingSeparator(u";");
  style.GroupOptions().Separator().SetText(u"/");
  std::string text = DefText(style);
  EXPECT_FALSE(Contains(text, "<Font><Size>0</Size></Font>") &&
               Contains(text, "<PlainSize>0</PlainSize><Size>0"));
  EXPECT_FALSE(Contains(text, "NumList"));
  EXPECT_FALSE(Contains(text, "et al."));
  EXPECT_FALSE(Contains(text, "<SortType>"));
  EXPECT_FALSE(Contains(text, "GroupNumberingSeparator"));
  EXPECT_FALSE(Contains(text, "<GroupOptions>"));
  EXPECT_TRUE(Contains(text, "<NumberType>scntNormal</NumberType>"));  // no default
  EXPECT_TRUE(Contains(text, "<SecondTemplatesEnabled>0</SecondTemplatesEnabled>"));
  EXPECT_TRUE(Contains(text, "<PageSeparator>-</PageSeparator>"));
  abbrev.SetEnabled(true);
  text = DefText(style);
  EXPECT_TRUE(Contains(text, "<Enabled>1</Enabled><NumList>3</NumList><Text>et al.</Text>"));
}

TEST(StyleDef, MissingElementsLoadTheDeclaredDefaults) {
  TStyleConfigFile style;
  FillStyle(style);
  ReadDefText(style, Wrap("<Layers><o><References><Bibliography><AuthorLists><AbbrevFirst>"
                          "<NumList>4</NumList><Text>u. a.</Text></AbbrevFirst></AuthorLists>"
                          "</Bibliography></References></o></Layers><Unknown>1</Unknown>"));
  EXPECT_TRUE(style.PageSeparator().empty());
  EXPECT_TRUE(style.MultiPageSeparator().empty());
  EXPECT_EQ(style.AnonymousWorks(), scawBlank);
  ASSERT_EQ(style.Layers().Count(), 1);
  TQZStyleLayer& layer = *style.Layers().GetItem(0);
  EXPECT_TRUE(layer.References().Layout().BibTitle().empty());  // no layout defaults on load
  const TQZStyleAuthorLists& lists = layer.References().Bibliography().AuthorLists();
  EXPECT_TRUE(lists.TranslatedBefore().empty());
  EXPECT_EQ(lists.AbbrevFirst().NumList(), 4);  // loaded without Enabled
  EXPECT_EQ(lists.AbbrevFirst().Text(), u"u. a.");
  EXPECT_FALSE(layer.Comments().Enabled());
  EXPECT_EQ(layer.Comments().Position(), scfpFootnote);
  EXPECT_TRUE(layer.References().Enabled());
  EXPECT_EQ(layer.References().Citation().NumberType(), scntNormal);
  EXPECT_EQ(layer.References().Citation().Templates().Count(), 0);

  ReadDefText(style, Wrap(""));
  EXPECT_EQ(style.Layers().Count(), 0);
  EXPECT_EQ(style.DefaultLayer().LangID(), u"Default");
}

// A layer whose element holds no author-list elements: every author list of it has the values a
// file without them yields, not the creation values "(", ")" and ",... ".
TEST(StyleDef, ItemsMadeWhileReadingTakeTheLoadDefaults) {
  TStyleConfigFile style;
  ReadDefText(style, Wrap("<Layers><o><References><Citation><Templates><o><Fields><o>"
                          "<Dependences><o/></Dependences></o></Fields></o></Templates></Citation>"
                          "</References></o></Layers>"));
  ASSERT_EQ(style.Layers().Count(), 1);
  TQZStyleLayer& layer = *style.Layers().GetItem(0);
  const TQZStyleAuthorLists* const lists[] = {
      &layer.References().Bibliography().AuthorLists(),
      &layer.References().Bibliography().EditorLists(),
      &layer.References().Citation().AuthorLists(),
      &layer.Comments().Bibliography().AuthorLists(),
      &layer.Comments().Bibliography().EditorLists(),
  };
  for (const TQZStyleAuthorLists* l : lists) {
    EXPECT_EQ(l->TranslatedBefore(), u"");
    EXPECT_EQ(l->TranslatedAfter(), u"");
    EXPECT_EQ(l->KeepLastAuthor().TextInserted(), u"");
    EXPECT_EQ(l->KeepLastAuthor().NumberGEAuthors(), 8);
  }
  const TQZStyleTemplateField& field =
      layer.References().Citation().Templates().GetItem(0).Fields().Items(0);
  EXPECT_EQ(field.FieldType(), scftText);
  EXPECT_TRUE(field.Font().PlainName());
  EXPECT_EQ(field.Dependences().Items(0).DependedItem(), -1);
}

TEST(StyleDef, BadValuesRaise) {
  TStyleConfigFile style;
  EXPECT_ANY_THROW(ReadDefText(style, Wrap("<AnonymousWorks>scawNothing</AnonymousWorks>")));
  EXPECT_ANY_THROW(ReadDefText(style, Wrap("<EnableMultiLang>yes</EnableMultiLang>")));
  EXPECT_ANY_THROW(ReadDefText(
      style, Wrap("<Layers><o><References><Citation><NumberRngInterval>x</NumberRngInterval>"
                  "</Citation></References></o></Layers>")));
}

// ----- upgrade chain ---------------------------------------------------------------------------

struct TUpgraded {
  TNativeXml Doc;
  TXmlNode Def;
  int32_t Version = 0;
};

void Upgrade(TUpgraded& u, const std::string& def, int32_t version) {
  u.Doc.ReadFromString(Wrap(def));
  u.Def = u.Doc.Root().NodeByName("Def");
  u.Version = UpgradeStyleDef(u.Def, version);
}

const char* const kLayer200 =
    "<o><LangID>English</LangID><Bibliography><LayoutStart><o><Text>[</Text></o></LayoutStart>"
    "<LayoutEnd><o><Text>]</Text></o></LayoutEnd><Templates><o><TypeName>Bib</TypeName></o>"
    "</Templates></Bibliography><Citation><NumberType>scntUppercase</NumberType></Citation>"
    "<Footnotes><TemplatesSource>scftsFootnote</TemplatesSource><Templates><o>"
    "<TypeName>Foot</TypeName></o></Templates></Footnotes></o>";

TEST(StyleUpgrade, Version200WithoutFlags) {
  TUpgraded u;
  Upgrade(u, std::string("<Layers>") + kLayer200 + "</Layers>", 200);
  EXPECT_EQ(u.Version, 213);
  TStyleConfigFile style;
  style.ReadDef(u.Def);
  ASSERT_EQ(style.Layers().Count(), 1);
  const TQZStyleLayer& layer = *style.Layers().GetItem(0);
  EXPECT_EQ(layer.LangID(), u"English");
  EXPECT_EQ(layer.References().Position(), scfpEndnote);
  EXPECT_EQ(layer.References().Layout().BibTitle(), u"References:");
  EXPECT_EQ(layer.References().Layout().BibTitleFont().Size(), 40);
  EXPECT_EQ(layer.References().Layout().LocaleFontName(), u"宋体");
  EXPECT_EQ(layer.References().Citation().NumberType(), scntUppercase);
  EXPECT_EQ(layer.References().Bibliography().PrefixFields().GetItem(0)->Text(), u"[");
  EXPECT_EQ(layer.References().Bibliography().SuffixFields().GetItem(0)->Text(), u"]");
  EXPECT_EQ(layer.References().Bibliography().Templates().GetItem(0).TypeName(), u"Bib");
  EXPECT_FALSE(Contains(u.Doc.WriteToString(), "<Comments>"));
  // The converted layout is exactly what a new layer gets.
  TStyleConfigFile fresh;
  TNativeXml a("L");
  TNativeXml b("L");
  XmlNodeWriteObject(a.Root(), layer.References().Layout(), false);
  XmlNodeWriteObject(b.Root(), fresh.DefaultLayer().References().Layout(), false);
  EXPECT_EQ(a.WriteToString(), b.WriteToString());
}

TEST(StyleUpgrade, Version200FlagCombinations) {
  struct Case {
    const char* Flags;
    TSCFormatPosition Position;
    bool HasComments;
    const char16_t* BibTemplate;      // of the references bibliography
    const char16_t* CommentTemplate;  // of the comments bibliography, when there
  };
  const Case cases[] = {
      {"<GenBib>0</GenBib><GenFootnotes>1</GenFootnotes>", scfpFootnote, false, u"Foot", nullptr},
      {"<GenBib>1</GenBib><GenFootnotes>1</GenFootnotes>", scfpEndnote, true, u"Bib", u"Foot"},
      {"<GenBib>0</GenBib>", scfpNowhere, false, u"Bib", nullptr},
      {"<GenBib>1</GenBib><GenFootnotes>0</GenFootnotes>", scfpEndnote, false, u"Bib", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    TUpgraded u;
    Upgrade(u, std::string(c.Flags) + "<Layers>" + kLayer200 + kLayer200 + "</Layers>", 200);
    TStyleConfigFile style;
    style.ReadDef(u.Def);
    ASSERT_EQ(style.Layers().Count(), 2);
    for (int i = 0; i < 2; ++i) {
      const TQZStyleLayer& layer = *style.Layers().GetItem(i);
      EXPECT_EQ(layer.References().Position(), c.Position);
      EXPECT_EQ(layer.References().Bibliography().Templates().GetItem(0).TypeName(), c.BibTemplate);
      if (c.HasComments) {
        EXPECT_FALSE(layer.Comments().Enabled());
        EXPECT_EQ(layer.Comments().Position(), scfpFootnote);
        EXPECT_EQ(layer.Comments().Bibliography().Templates().GetItem(0).TypeName(),
                  c.CommentTemplate);
        EXPECT_EQ(layer.Comments().Bibliography().PrefixFields().Count(), 1);
      } else {
        EXPECT_EQ(layer.Comments().Bibliography().Templates().Count(), 0);
      }
    }
  }
}

TEST(StyleUpgrade, Version210MovesSortSettings) {
  const std::string layer =
      "<o><References><Bibliography><SortOrder><o><Text>year</Text></o></SortOrder>"
      "<SortType>scstByFields</SortType></Bibliography><Citation><SortType>scstDontSort"
      "</SortType></Citation></References></o>";
  TUpgraded without;
  Upgrade(without, "<Layers>" + layer + "</Layers>", 210);
  TStyleConfigFile style;
  style.ReadDef(without.Def);
  const TQZStyleFormatReferences& refs = style.Layers().GetItem(0)->References();
  EXPECT_EQ(refs.Bibliography().SortOrder().Count(), 0);
  EXPECT_EQ(refs.Citation().SortType(), scstByBibliography);

  TUpgraded with;
  Upgrade(with,
          "<BibSortOrder><o><Text>author</Text></o></BibSortOrder><BibSortType>scstByFields"
          "</BibSortType><CitationSortType>scstDontSort</CitationSortType><Layers>" +
              layer + "</Layers>",
          210);
  style.ReadDef(with.Def);
  const TQZStyleFormatReferences& refs2 = style.Layers().GetItem(0)->References();
  ASSERT_EQ(refs2.Bibliography().SortOrder().Count(), 1);
  EXPECT_EQ(refs2.Bibliography().SortOrder().GetItem(0)->Text(), u"author");
  EXPECT_EQ(refs2.Bibliography().SortType(), scstByFields);
  EXPECT_EQ(refs2.Citation().SortType(), scstDontSort);
}

TEST(StyleUpgrade, Version211TitlePosAndHangingIndent) {
  TUpgraded u;
  Upgrade(u,
          "<Layers><o><References><Bibliography><EnableHangingIndent>1</EnableHangingIndent>"
          "<AuthorLists><TitlePos>scntpSurname</TitlePos></AuthorLists><EditorLists>"
          "<titlepos>scntpGivenName</titlepos></EditorLists></Bibliography><Citation>"
          "<AuthorLists><TitlePos>scntpAfterDot</TitlePos></AuthorLists></Citation><Layout/>"
          "</References></o></Layers>",
          211);
  EXPECT_EQ(u.Version, 213);
  TStyleConfigFile style;
  style.ReadDef(u.Def);
  const TQZStyleFormatReferences& refs = style.Layers().GetItem(0)->References();
  EXPECT_EQ(refs.Bibliography().AuthorLists().TitlePos(), scntpBefore);
  EXPECT_EQ(refs.Bibliography().EditorLists().TitlePos(), scntpAfter);
  EXPECT_EQ(refs.Citation().AuthorLists().TitlePos(), scntpAfterDot);
  EXPECT_TRUE(refs.Layout().EnableHangingIndent());
}

TEST(StyleUpgrade, Version212LineSpacing) {
  TUpgraded u;
  Upgrade(u,
          "<A><LineSpacingSetValue>15</LineSpacingSetValue><LineSpacingSetValuePounds>15"
          "</LineSpacingSetValuePounds></A><B><LineSpacingSetValue>0</LineSpacingSetValue></B>"
          "<C><LineSpacingSetValue>abc</LineSpacingSetValue></C><D><LineSpacingSetValue>-3"
          "</LineSpacingSetValue></D><E><LineSpacingSetValue>30000000</LineSpacingSetValue></E>",
          212);
  EXPECT_EQ(u.Version, 213);
  const std::string text = u.Doc.WriteToString();
  EXPECT_TRUE(Contains(text,
                       "<A><LineSpacingSetValue>1500</LineSpacingSetValue>"
                       "<LineSpacingSetValuePounds>15</LineSpacingSetValuePounds>"));
  EXPECT_TRUE(Contains(text, "<B><LineSpacingSetValue>0<"));
  EXPECT_TRUE(Contains(text, "<C><LineSpacingSetValue>abc<"));
  EXPECT_TRUE(Contains(text, "<D><LineSpacingSetValue>-300<"));
  // 3e9 does not fit in 32 bits: left as it was.
  EXPECT_TRUE(Contains(text, "<E><LineSpacingSetValue>30000000<"));
  TNativeXml doc;
  doc.ReadFromString(Wrap("<LineSpacingSetValue>30000000</LineSpacingSetValue>"));
  EXPECT_EQ(UpgradeStyleDef212To213(doc.Root().NodeByName("Def")), 1);
}

TEST(StyleUpgrade, OtherVersionsAreNotConverted) {
  for (int32_t version : {205, 199, 213, 300}) {
    TUpgraded u;
    Upgrade(u, "<LineSpacingSetValue>15</LineSpacingSetValue>", version);
    EXPECT_EQ(u.Version, version);
    EXPECT_TRUE(Contains(u.Doc.WriteToString(), ">15<"));
  }
}

TEST(StyleUpgrade, MalformedOldDefinitionsRaise) {
  struct Case {
    const char* Def;
    int32_t Version;
  };
  const Case cases[] = {
      {"", 200},
      {"<Layers/>", 200},
      {"<Layers><o><Citation/></o></Layers>", 200},
      {"<GenBib>0</GenBib><GenFootnotes>1</GenFootnotes><Layers><o><Bibliography/><Footnotes>"
       "<TemplatesSource>scftsFootnote</TemplatesSource><Templates/></Footnotes></o></Layers>",
       200},
      {"<Layers/>", 210},
      {"<Layers><o><References><Citation/></References></o></Layers>", 210},
      {"<Layers><o><References><Bibliography/></References></o></Layers>", 210},
      {"<References/>", 211},
      {"<References><Bibliography><EnableHangingIndent>1</EnableHangingIndent></Bibliography>"
       "</References>",
       211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Def);
    TUpgraded u;
    EXPECT_THROW(Upgrade(u, c.Def, c.Version), EAssertionFailed);
  }
}


// ----- the style file --------------------------------------------------------------------------

class StyleFileTest : public ::testing::Test {
 protected:
  // A file in the user's style folder.
  WideString UserFile(const std::string& name) {
    const WideString folder = CfgFileInfoMatrices.at(cftStyle)->PathUser();
    std::filesystem::create_directories(std::filesystem::path(WideToUTF8(folder)));
    return folder + UTF8ToWide(name);
  }
  static void WritePlain(const WideString& fileName, const std::string& xml) {
    ASSERT_TRUE(SaveFileBytes(fileName, xml, true));
  }
  static std::string Plain(const WideString& fileName) {
    RawByteString bytes;
    EXPECT_TRUE(LoadFileBytes(fileName, bytes, true));
    return std::string(bytes);
  }
  static std::string StyleFileText(int32_t version, const std::string& def) {
    return "<Style PropFormat=\"node\"><Desc Title=\"Old\" Version=\"" + std::to_string(version) +
           "\"/><Def>" + def + "</Def></Style>";
  }

  test::ModelEnv Env;
  test::TFixedClock Clock{2025, 6, 1, 10, 0, 0};
};

TEST_F(StyleFileTest, SavesAsAStyleFileAndLoadsBackEqual) {
  TStyleConfigFile style;
  FillStyle(style);
  style.SetTitle(u"My style");
  style.TIndependentConfigFile::SetSubject(u"Description subject");
  const WideString file = UserFile("Mine.qzs");
  style.SaveToFile(file);
  const std::string text = Plain(file);
  EXPECT_EQ(text.rfind("<Style PropFormat=\"node\"><Desc ", 0), 0u) << text.substr(0, 80);
  EXPECT_TRUE(Contains(text, "Title=\"My style\" Version=\"213\" Subject=\"Description subject\""));
  EXPECT_TRUE(Contains(text, "\"/><Def><AnonymousWorks>scawText</AnonymousWorks>"));
  EXPECT_TRUE(Contains(text, "<Subject>Test style"));

  TStyleConfigFile loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.Name(), u"Mine");
  EXPECT_EQ(loaded.Title(), u"My style");
  EXPECT_EQ(loaded.Version(), 213);
  EXPECT_FALSE(loaded.IsUpgradePending());
  EXPECT_EQ(loaded.Subject(), u"Test style \u00E9\u5B8B");
  EXPECT_EQ(loaded.TIndependentConfigFile::Subject(), u"Description subject");
  EXPECT_EQ(DefText(loaded), DefText(style));
  EXPECT_EQ(Plain(file), text);  // a current file is not written back
  EXPECT_EQ(loaded.GetDisplayTitle(), u"Mine.qzs");
}

TEST_F(StyleFileTest, OlderFilesLoadUpgradedAndAreSavedBackCurrent) {
  struct Case {
    int32_t Version;
    std::string Def;
    const char* Left;  // an element of the old form that the saved file no longer holds
  };
  const Case cases[] = {
      {200, std::string("<GenBib>0</GenBib><GenFootnotes>1</GenFootnotes><Layers>") + kLayer200 +
                "</Layers>",
       "<GenBib>"},
      {210,
       "<BibSortType>scstByFields</BibSortType><Layers><o><References><Bibliography/><Citation/>"
       "</References></o></Layers>",
       "<BibSortType>"},
      {211,
       "<Layers><o><References><Bibliography><EnableHangingIndent>1</EnableHangingIndent>"
       "<AuthorLists><TitlePos>scntpSurname</TitlePos></AuthorLists></Bibliography><Citation/>"
       "<Layout/></References></o></Layers>",
       "scntpSurname"},
      {212,
       "<Layers><o><References><Layout><Para><LineSpacingSetValue>15</LineSpacingSetValue>"
       "</Para></Layout></References></o></Layers>",
       "<LineSpacingSetValue>15<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    const WideString file = UserFile("Old.qzs");
    WritePlain(file, StyleFileText(c.Version, c.Def));
    TStyleConfigFile style;
    style.LoadFromFile(file);
    EXPECT_TRUE(style.IsUpgradePending());
    EXPECT_EQ(style.Version(), 213);
    const std::string saved = Plain(file);
    EXPECT_TRUE(Contains(saved, "Version=\"213\""));
    EXPECT_FALSE(Contains(saved, c.Left));
    TStyleConfigFile again;
    again.LoadFromFile(file);
    EXPECT_FALSE(again.IsUpgradePending());
    EXPECT_EQ(DefText(again), DefText(style));
    const TQZStyleFormatReferences& refs = again.DefaultLayer().References();
    switch (c.Version) {
      case 200:
        EXPECT_EQ(refs.Position(), scfpFootnote);
        EXPECT_EQ(refs.Bibliography().Templates().GetItem(0).TypeName(), u"Foot");
        break;
      case 210:
        EXPECT_EQ(refs.Bibliography().SortType(), scstByAppearance);  // no sort order moved
        break;
      case 211:
        EXPECT_EQ(refs.Bibliography().AuthorLists().TitlePos(), scntpBefore);
        EXPECT_TRUE(refs.Layout().EnableHangingIndent());
        break;
      case 212:
        EXPECT_EQ(refs.Layout().Para().LineSpacingSetValue(), 1500);
        break;
    }
  }
}

// A reference to no character in an older file reads as U+FFFD and costs nothing after it, in
// the description and in the definition: the file written back after the upgrade keeps the
// rest of the title and loads again.
TEST_F(StyleFileTest, AReferenceToNoCharacterSurvivesTheWriteBackOfAnUpgrade) {
  const WideString file = UserFile("Ref.qzs");
  WritePlain(file,
             "<Style PropFormat=\"node\"><Desc Title=\"Old &#99999999; style\" Version=\"212\"/>"
             "<Def><PageSeparator>&#0;-&#xD800;</PageSeparator><Layers><o><LangID>L&#x110000;"
             "</LangID><References><Layout><Para><LineSpacingSetValue>15</LineSpacingSetValue>"
             "</Para></Layout></References></o></Layers></Def></Style>");
  TStyleConfigFile style;
  style.LoadFromFile(file);
  EXPECT_EQ(style.Title(), u"Old \uFFFD style");
  EXPECT_TRUE(Contains(Plain(file), "Version=\"213\""));
  TStyleConfigFile again;
  ASSERT_NO_THROW(again.LoadFromFile(file));
  EXPECT_EQ(again.Title(), u"Old \uFFFD style");
  EXPECT_EQ(again.PageSeparator(), u"\uFFFD-\uFFFD");
  EXPECT_EQ(again.DefaultLayer().LangID(), u"L\uFFFD");
  EXPECT_EQ(again.DefaultLayer().References().Layout().Para().LineSpacingSetValue(), 1500);
}

TEST_F(StyleFileTest, AVersionWithoutConversionLoadsAsItIsAndKeepsItsVersion) {
  const WideString file = UserFile("Odd.qzs");
  WritePlain(file, StyleFileText(205,
                                 "<Layers><o><References><Layout><Para><LineSpacingSetValue>15"
                                 "</LineSpacingSetValue></Para></Layout></References></o></Layers>"));
  TStyleConfigFile style;
  style.LoadFromFile(file);
  EXPECT_EQ(style.Version(), 205);
  EXPECT_EQ(style.DefaultLayer().References().Layout().Para().LineSpacingSetValue(), 15);
  const std::string saved = Plain(file);
  EXPECT_TRUE(Contains(saved, "Version=\"205\""));
  EXPECT_TRUE(Contains(saved, "<LineSpacingSetValue>15<"));
}

TEST_F(StyleFileTest, AFileThatFailsToLoadIsNotWrittenBack) {
  struct Case {
    const char* What;
    std::string Text;
  };
  const Case cases[] = {
      {"layer without bibliography", StyleFileText(200, "<Layers><o><Citation/></o></Layers>")},
      {"references without citation",
       StyleFileText(210, "<Layers><o><References><Bibliography/></References></o></Layers>")},
      {"unknown value name",
       StyleFileText(212, "<AnonymousWorks>scawNothing</AnonymousWorks><Layers><o/></Layers>")},
      {"another kind's root", "<Theme><Desc Version=\"200\"/><Def/></Theme>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const WideString file = UserFile("Broken.qzs");
    WritePlain(file, c.Text);
    TStyleConfigFile style;
    EXPECT_THROW(style.LoadFromFile(file), Exception);
    EXPECT_EQ(Plain(file), c.Text);
  }
}

// Objects that the reader creates (layers, templates, template fields, dependences) start from
// what a file without their elements yields, not from their creation values: a value cleared or
// changed before the save is what comes back, and the style saves again to the same bytes.
TEST_F(StyleFileTest, SavedLoadedAndSavedAgainGivesTheSameBytes) {
  using Change = void (*)(TStyleConfigFile&);
  struct Case {
    const char* Name;
    Change Apply;
  };
  auto authors = [](TStyleConfigFile& s, int layer) -> TQZStyleAuthorLists& {
    return s.Layers().GetItem(layer)->References().Bibliography().AuthorLists();
  };
  static decltype(authors) Authors = authors;
  const Case cases[] = {
      {"as filled", [](TStyleConfigFile&) {}},
      {"keep-last-author text cleared",
       [](TStyleConfigFile& s) { Authors(s, 0).KeepLastAuthor().SetTextInserted(u""); }},
      {"translated texts cleared",
       [](TStyleConfigFile& s) {
         Authors(s, 0).SetTranslatedBefore(u"");
         Authors(s, 0).SetTranslatedAfter(u"");
       }},
      {"every author list of the second layer cleared",
       [](TStyleConfigFile& s) {
         TQZStyleLayer& layer = *s.Layers().GetItem(1);
         for (TQZStyleFormat* format : {static_cast<TQZStyleFormat*>(&layer.References()),
                                        static_cast<TQZStyleFormat*>(&layer.Comments())}) {
           for (TQZStyleAuthorLists* lists :
                {&format->Bibliography().AuthorLists(), &format->Bibliography().EditorLists()}) {
             lists->SetTranslatedBefore(u"");
             lists->SetTranslatedAfter(u"");
             lists->KeepLastAuthor().SetTextInserted(u"");
           }
         }
         TQZStyleAuthorLists& cit = layer.References().Citation().AuthorLists();
         cit.SetTranslatedBefore(u"");
         cit.SetTranslatedAfter(u"");
         cit.KeepLastAuthor().SetTextInserted(u"");
       }},
      {"changed values",
       [](TStyleConfigFile& s) {
         Authors(s, 0).SetTranslatedBefore(u"[");
         Authors(s, 0).KeepLastAuthor().SetTextInserted(u" ... ");
         Authors(s, 0).KeepLastAuthor().SetNumberGEAuthors(3);
       }},
      {"templates, fields and dependences at their defaults",
       [](TStyleConfigFile& s) {
         TQZStyleCitation& cit = s.Layers().GetItem(1)->References().Citation();
         TQZStyleTemplate& t = cit.SecondaryTemplates().Add();
         t.Fields().Add();
         TQZStyleTemplateField& f = t.Fields().Add();
         f.SetText(u"author");
         f.Dependences().Add();
         f.Font().SetPlainSize(false);
         cit.Templates().Add();
         s.Layers().GetItem(0)->References().Bibliography().PrefixFields().Add();
       }},
      {"a layer left at its creation values", [](TStyleConfigFile& s) { s.Layers().Add(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStyleConfigFile style;
    FillStyle(style);
    c.Apply(style);
    WideString first;
    style.SaveToString(first, u"Round");
    TStyleConfigFile loaded;
    loaded.LoadFromString(first, u"Round");
    EXPECT_EQ(DefText(loaded), DefText(style));
    WideString second;
    loaded.SaveToString(second, u"Round");
    EXPECT_EQ(second, first);
  }
}

TEST_F(StyleFileTest, OwnSubjectMarksTheStyleChangedAndAssignCopiesTheDescription) {
  TStyleConfigFile style;
  style.SetSubject(u"A");
  style.SetIsDirty(false);
  style.SetSubject(u"A");
  EXPECT_FALSE(style.IsDirty());
  style.SetSubject(u"B");
  EXPECT_TRUE(style.IsDirty());

  const WideString file = UserFile("Odd.qzs");
  WritePlain(file, StyleFileText(205, "<PageSeparator>\u2013</PageSeparator>"));
  style.LoadFromFile(file);
  TStyleConfigFile copy;
  copy.Assign(style);
  EXPECT_EQ(copy.Title(), u"Old");
  EXPECT_EQ(copy.Version(), 205);
  EXPECT_EQ(copy.Name(), u"Odd");
  EXPECT_EQ(DefText(copy), DefText(style));

  TQZCustomConfigFile plain;
  plain.SetTitle(u"Plain");
  copy.Assign(plain);  // a configuration file of another class gives its description only
  EXPECT_EQ(copy.Title(), u"Plain");
  EXPECT_EQ(copy.PageSeparator(), style.PageSeparator());
  EXPECT_ANY_THROW(copy.Assign(style.JournalAbbrevFont()));
}

TEST_F(StyleFileTest, StyleListKeepsTheFirstFileOfANameAndRescansFromScratch) {
  auto save = [this](const std::string& name, const char16_t* title) {
    TStyleConfigFile style;
    style.SetTitle(title);
    style.SaveToFile(UserFile(name));
  };
  save("Nature.qzs", u"first");
  save("nature.qzs", u"second");
  save("Science.qzs", u"Science");
  const std::shared_ptr<TStyleConfigList> list = TStyleConfigList::InstanceUser();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->FindByName(u"NATURE")->Title(), u"first");
  EXPECT_TRUE(std::dynamic_pointer_cast<TStyleConfigFile>(list->CfgFileClass().Create()));
  EXPECT_EQ(list->XmlRootName(), u"StyleList");

  std::filesystem::remove(WideToUTF8(UserFile("Science.qzs")));
  list->RefreshCache();
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->FindByName(u"Science"), nullptr);
  EXPECT_EQ(TStyleConfigList::FindByNameAll(u"nature")->Title(), u"first");
}

}  // namespace
}  // namespace qz
