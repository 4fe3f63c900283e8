// The sample styles of the demo, built with the style model. Each is checked to save and load
// back equal and to be what samples/styles/ holds (the style file and its readable XML beside
// it); with QZ_WRITE_STYLE_SAMPLES set the test writes them there anew instead, and with
// QZ_WRITE_FUZZ_SEEDS set the seeds of the style-load fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleUpgrade.h"
#include "testsupport/FixedClock.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

TQZStyleTemplateField& AddField(TQZStyleTemplate& t, TSCFieldType type, const char16_t* text) {
  TQZStyleTemplateField& f = t.Fields().Add();
  f.SetFieldType(type);
  f.SetText(text);
  return f;
}

// A new template of the type that opens with "author (year). title. " (author-year) or
// "author. title. " (numeric).
TQZStyleTemplate& AddTemplateOpening(TQZStyleTemplates& templates, const char16_t* typeName,
                                     bool authorYear) {
  TQZStyleTemplate& t = templates.Add();
  t.SetTypeName(typeName);
  AddField(t, scftField, u"author");
  if (authorYear) {
    AddField(t, scftText, u" (");
    AddField(t, scftField, u"year");
    AddField(t, scftText, u"). ");
  } else {
    AddField(t, scftText, u". ");
  }
  AddField(t, scftField, u"title");
  AddField(t, scftText, u". ");
  return t;
}

void AddBibTemplates(TQZStyleTemplates& templates, bool authorYear) {
  TQZStyleTemplate& generic = AddTemplateOpening(templates, u"Generic", authorYear);
  AddField(generic, scftField, u"publisher");
  if (!authorYear) {
    AddField(generic, scftText, u", ");
    AddField(generic, scftField, u"year");
  }
  AddField(generic, scftText, u".");

  TQZStyleTemplate& article = AddTemplateOpening(templates, u"Journal Article", authorYear);
  AddField(article, scftField, u"_journal").Font().SetItalic(true);
  AddField(article, scftText, u", ");
  if (!authorYear) {
    AddField(article, scftField, u"year");
    AddField(article, scftText, u", ");
  }
  AddField(article, scftField, u"volume").Font().SetBold(true);
  TQZStyleTemplateField& issue = AddField(article, scftText, u"(");
  TQZStyleDependence& dep = issue.Dependences().Add();
  dep.SetDependedField(u"issue");
  dep.SetCondition(scdcNotEmpty);
  AddField(article, scftField, u"issue");
  AddField(article, scftText, u")").Dependences().Add().Assign(dep);
  AddField(article, scftText, u": ");
  AddField(article, scftField, u"pages");
  AddField(article, scftText, u".");
}

void SetAuthorLists(TQZStyleAuthorLists& lists) {
  lists.SetNameFormat_NameOrderFirst(scnoSurnameCommaFirst);
  lists.SetNameFormat_NameOrderOther(scnoSurnameCommaFirst);
  lists.SetNameFormat_Initials(scniAbbrevDotSpace);
  lists.Separator1().SetNumEnd(2);
  lists.Separator1().SetSepBetween(u", ");
  lists.Separator1().SetSepBeforeLast(u" & ");
  lists.Separator2().SetNumStart(3);
  lists.Separator2().SetSepBetween(u", ");
  lists.Separator2().SetSepBeforeLast(u", & ");
  lists.AbbrevFirst().SetEnabled(true);
  lists.AbbrevFirst().SetNumMore(7);
  lists.AbbrevFirst().SetNumList(6);
  lists.AbbrevFirst().SetText(u", et al.");
}

// Numbers in order of appearance, in square brackets.
std::unique_ptr<TStyleConfigFile> MakeNumericStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  style->SetSubject(u"Numeric, order of appearance");
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.Prefix().SetText(u"[");
  cit.Separator().SetText(u",");
  cit.Suffix().SetText(u"]");
  cit.SetUseNumberRange(true);
  cit.SetNumberRngConn(u"-");
  cit.SetNumberRngInterval(2);
  TQZStyleTemplate& ct = cit.Templates().Add();
  ct.SetTypeName(u"Generic");
  AddField(ct, scftBibNum, u"");
  TQZStyleBibliography& bib = layer.References().Bibliography();
  bib.SetSortType(scstByAppearance);
  TQZStyleTemplateField& num = bib.PrefixFields().Add();
  num.SetFieldType(scftText);
  num.SetText(u"[");
  bib.PrefixFields().Add().SetFieldType(scftBibNum);
  bib.PrefixFields().Add().SetText(u"]");
  bib.PrefixFields().Add().SetFieldType(scftTab);
  AddBibTemplates(bib.Templates(), false);
  SetAuthorLists(bib.AuthorLists());
  layer.References().Layout().SetEnableHangingIndent(true);
  style->Layers().CloneLayer(0, u"Chinese");
  style->Layers().GetItem(1)->References().Layout().SetBibTitle(u"参考文献");
  return style;
}

// Author and year, sorted by author, year letters for ambiguous citations.
std::unique_ptr<TStyleConfigFile> MakeAuthorYearStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  style->SetSubject(u"Author-year");
  style->AmbiguousCitationSetting().SetAddLetterForYear(scaylYearLetter);
  style->AmbiguousCitationSetting().SetIncludeNameInitials(scniAbbrevDot);
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.Prefix().SetText(u"(");
  cit.Separator().SetText(u"; ");
  cit.Suffix().SetText(u")");
  cit.SetOmitRepeated(true);
  cit.SetOmitRepeated_Sep(u", ");
  TQZStyleTemplate& ct = cit.Templates().Add();
  ct.SetTypeName(u"Generic");
  AddField(ct, scftField, u"author");
  AddField(ct, scftText, u", ");
  AddField(ct, scftField, u"year");
  cit.AuthorLists().AbbrevFirst().SetEnabled(true);
  cit.AuthorLists().AbbrevFirst().SetNumMore(3);
  cit.AuthorLists().AbbrevFirst().SetNumList(1);
  cit.AuthorLists().AbbrevFirst().SetText(u" et al.");
  cit.AuthorLists().SetNameFormat_Initials(scniLastName);
  cit.AuthorLists().Separator1().SetSepBeforeLast(u" & ");
  TQZStyleBibliography& bib = layer.References().Bibliography();
  TQZStyleTemplateField& k1 = bib.SortOrder().Add();
  k1.SetFieldType(scftField);
  k1.SetText(u"author");
  TQZStyleTemplateField& k2 = bib.SortOrder().Add();
  k2.SetFieldType(scftField);
  k2.SetText(u"year");
  bib.SetSortType(scstByFields);
  bib.SetSubsequentSameAuthor(scsaAsIs);
  AddBibTemplates(bib.Templates(), true);
  SetAuthorLists(bib.AuthorLists());
  layer.References().Layout().SetEnableHangingIndent(true);
  layer.References().Layout().Para().SetHangingIndent(24);
  return style;
}

std::string DefOf(TStyleConfigFile& style) {
  TNativeXml doc("Def");
  style.WriteDef(doc.Root());
  return doc.WriteToString();
}

// Each sample saves and loads back equal, and the committed sample files and fuzz seeds are
// what the model writes today.
TEST(StyleSamples, BuildSaveAndLoadBackEqual) {
  struct Sample {
    const char* Name;
    std::unique_ptr<TStyleConfigFile> Style;
  };
  Sample samples[] = {{"Numeric", MakeNumericStyle()}, {"AuthorYear", MakeAuthorYearStyle()}};
  namespace fs = std::filesystem;
  const bool write = std::getenv("QZ_WRITE_STYLE_SAMPLES") != nullptr;
  const fs::path folder = fs::path(QZ_SOURCE_DIR) / "samples" / "styles";
  test::TempDir dir;
  test::TFixedClock clock{2026, 1, 15, 9, 30, 0};
  std::vector<test::FuzzSeed> seeds;
  for (Sample& s : samples) {
    SCOPED_TRACE(s.Name);
    const WideString fileName = test::Wide(dir.Dir() + s.Name + ".qzs");
    s.Style->SetTitle(AsciiToWide(s.Name));
    s.Style->SetCreator(u"qz sample generator");
    s.Style->SaveToFile(fileName);
    TStyleConfigFile loaded;
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(DefOf(loaded), DefOf(*s.Style));
    EXPECT_EQ(loaded.Title(), AsciiToWide(s.Name));
    EXPECT_FALSE(loaded.IsUpgradePending());

    WideString plain;
    ASSERT_TRUE(LoadUTF8File(fileName, plain, true));
    const std::string text = WideToUTF8(plain);
    seeds.emplace_back(std::string(s.Name) + ".xml", text);
    const fs::path sample = folder / (std::string(s.Name) + ".qzs");
    const fs::path readable = folder / (std::string(s.Name) + ".xml");
    if (write) {
      fs::create_directories(folder);
      fs::copy_file(fs::path(dir.Dir() + s.Name + ".qzs"), sample,
                    fs::copy_options::overwrite_existing);
      test::WriteFileBytes(readable, text);
      continue;
    }
    EXPECT_EQ(test::ReadFileBytes(readable), text);
    // The sample files are enciphered with the demo key; a build with another key cannot read
    // them and leaves them unchecked.
    WideString committed;
    if (LoadUTF8File(test::Wide(sample.string()), committed, true)) {
      EXPECT_EQ(committed, plain);
    }
  }
  // Older definitions for the upgrade chain.
  const char* const old[][2] = {
      {"v200.xml",
       "<Style><Desc Version=\"200\"/><Def><GenBib>1</GenBib><GenFootnotes>1</GenFootnotes>"
       "<Layers><o><Bibliography><LayoutStart><o><Text>[</Text></o></LayoutStart><Templates><o>"
       "<TypeName>Generic</TypeName></o></Templates></Bibliography><Citation/><Footnotes>"
       "<TemplatesSource>scftsFootnote</TemplatesSource><Templates><o><TypeName>F</TypeName>"
       "</o></Templates></Footnotes></o></Layers></Def></Style>"},
      {"v210.xml",
       "<Style><Desc Version=\"210\"/><Def><BibSortType>scstByFields</BibSortType><Layers><o>"
       "<References><Bibliography/><Citation/></References></o></Layers></Def></Style>"},
      {"v211.xml",
       "<Style><Desc Version=\"211\"/><Def><Layers><o><References><Bibliography>"
       "<EnableHangingIndent>1</EnableHangingIndent><AuthorLists><TitlePos>scntpSurname"
       "</TitlePos></AuthorLists></Bibliography><Citation/><Layout/></References></o></Layers>"
       "</Def></Style>"},
      {"v212.xml",
       "<Style><Desc Version=\"212\"/><Def><Layers><o><References><Layout><Para>"
       "<LineSpacingSetValue>15</LineSpacingSetValue></Para></Layout></References></o>"
       "</Layers></Def></Style>"},
      {"v200-bad.xml", "<Style><Desc Version=\"200\"/><Def><Layers><o/></Layers></Def></Style>"},
  };
  for (const auto& o : old) seeds.emplace_back(o[0], o[1]);
  test::CheckFuzzCorpus("StyleLoadFuzz", seeds);
}

}  // namespace
}  // namespace qz
