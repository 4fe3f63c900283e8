#include <gtest/gtest.h>

#include "model/QZStyleClasses.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

WideString LayerNames(const TQZStyleLayers& layers) {
  WideString s;
  for (int i = 0; i < layers.Count(); ++i) s += layers.GetItem(i)->LangID() + u";";
  return s;
}

class StyleTreeTest : public ::testing::Test {
 protected:
  void AddLayers(std::initializer_list<const char16_t*> ids) {
    for (const char16_t* id : ids) style.Layers().Add().SetLangID(id);
  }
  TStyleConfigFile style;
};

TEST_F(StyleTreeTest, CreationValues) {
  EXPECT_EQ(style.PageSeparator(), u"-");
  EXPECT_EQ(style.MultiPageSeparator(), u", ");
  EXPECT_EQ(style.Layers().Count(), 0);
  EXPECT_TRUE(style.DualLanguageOptions().SecondListHeader().Font().Bold());
  EXPECT_EQ(style.DualLanguageOptions().SecondListHeader().Font().Size(), 60);
  EXPECT_EQ(style.GroupOptions().Numbering(), scgnAsciiLower);
  TQZStyleLayer& layer = style.DefaultLayer();
  EXPECT_EQ(layer.LangID(), u"Default");
  EXPECT_EQ(layer.References().Layout().BibTitle(), u"References:");
  EXPECT_EQ(layer.Comments().Layout().BibTitle(), u"References:");
  EXPECT_TRUE(layer.References().Enabled());
  EXPECT_EQ(layer.References().Position(), scfpEndnote);
  EXPECT_FALSE(layer.Comments().Enabled());
  EXPECT_EQ(layer.Comments().Position(), scfpFootnote);
  EXPECT_EQ(layer.References().Citation().NumberRngInterval(), 1);
  EXPECT_EQ(layer.References().Citation().SortType(), scstByBibliography);
  EXPECT_EQ(layer.References().Bibliography().SortType(), scstByAppearance);
}

TEST_F(StyleTreeTest, LayersMadeWhileLoadingKeepLoadDefaults) {
  style.SetLoadingStyle(true);
  TQZStyleLayer& layer = style.Layers().Add();
  EXPECT_TRUE(layer.References().Layout().BibTitle().empty());
  style.SetLoadingStyle(false);
  TQZStyleLayer outside;
  EXPECT_EQ(outside.References().Layout().BibTitle(), u"References:");
  EXPECT_EQ(&outside.Current(), &outside.References());
}

TEST_F(StyleTreeTest, GetLayerAndLayerExists) {
  AddLayers({u"Chinese", u"English"});
  EXPECT_EQ(&style.Layers().GetLayer(u"   "), style.Layers().GetItem(0));
  EXPECT_EQ(&style.Layers().GetLayer(u"english"), style.Layers().GetItem(1));
  EXPECT_EQ(&style.Layers().GetLayer(u"French"), style.Layers().GetItem(0));
  EXPECT_EQ(&style.Layers().GetLayer(u" English"), style.Layers().GetItem(0));  // untrimmed
  EXPECT_TRUE(style.Layers().LayerExists(u"CHINESE", -1));
  EXPECT_FALSE(style.Layers().LayerExists(u"CHINESE", 0));
  EXPECT_EQ(style.Layers().GetItem(2), nullptr);
  EXPECT_EQ(style.Layers().GetItem(-1), nullptr);
}

TEST_F(StyleTreeTest, SetDefaultLayerAndCloneLayer) {
  AddLayers({u"A", u"B", u"C"});
  style.Layers().SetDefaultLayer(0);
  style.Layers().SetDefaultLayer(3);
  EXPECT_EQ(LayerNames(style.Layers()), u"A;B;C;");
  style.Layers().SetDefaultLayer(2);
  EXPECT_EQ(LayerNames(style.Layers()), u"C;A;B;");

  style.Layers().GetItem(1)->References().Citation().SetNumberType(scntRomanUpper);
  EXPECT_FALSE(style.Layers().CloneLayer(1, u"c"));
  EXPECT_FALSE(style.Layers().CloneLayer(3, u"D"));
  EXPECT_TRUE(style.Layers().CloneLayer(1, u"D"));
  EXPECT_EQ(LayerNames(style.Layers()), u"C;A;B;D;");
  EXPECT_EQ(style.Layers().GetItem(3)->References().Citation().NumberType(), scntRomanUpper);
}

TEST_F(StyleTreeTest, CurrentFollowsLayerFormatType) {
  TQZStyleLayer& layer = style.DefaultLayer();
  EXPECT_EQ(&layer.Current(), &layer.References());
  EXPECT_TRUE(layer.Current().GenBib());
  style.SetLayerFormatType(sclftComments);
  EXPECT_EQ(&layer.Current(), &layer.Comments());
  EXPECT_TRUE(layer.Current().GenFootnotes());
  EXPECT_FALSE(layer.Current().GenBib());
  EXPECT_FALSE(layer.Current().IsNumberingPerPage());
  layer.Comments().Footnotes().SetNumberCounting(scfncPerPage);
  EXPECT_TRUE(layer.Current().IsNumberingPerPage());
}

TEST(StyleCitation, SortTypeAndRangeIntervalWriters) {
  TQZStyleCitation citation;
  citation.SetSortType(scstByAppearance);
  EXPECT_EQ(citation.SortType(), scstByBibliography);
  citation.SetSortType(scstByFields);
  EXPECT_EQ(citation.SortType(), scstByFields);
  for (int v : {0, -5}) {
    citation.SetNumberRngInterval(v);
    EXPECT_EQ(citation.NumberRngInterval(), 1);
  }
  citation.SetNumberRngInterval(3);
  EXPECT_EQ(citation.NumberRngInterval(), 3);

  TQZStyleBibliography bib;
  bib.SetSortType(scstByFields);
  EXPECT_EQ(bib.SortType(), scstByAppearance);
  bib.SortOrder().Add().SetText(u"author");
  EXPECT_EQ(bib.SortType(), scstByFields);
}

TEST(StyleCitation, IsOmmitConsecutiveAuthor) {
  auto make = [](const char16_t* text, bool inFirst) {
    auto c = std::make_unique<TQZStyleCitation>();
    c->SetOmitRepeated(true);
    TQZStyleTemplate& first = c->Templates().Add();
    TQZStyleTemplate& second = c->Templates().Add();
    TQZStyleTemplateField& f = (inFirst ? first : second).Fields().Add();
    f.SetFieldType(scftField);
    f.SetText(text);
    return c;
  };
  EXPECT_TRUE(make(u"author", true)->IsOmmitConsecutiveAuthor(false));
  EXPECT_FALSE(make(u"Author", true)->IsOmmitConsecutiveAuthor(false));
  EXPECT_FALSE(make(u"author", false)->IsOmmitConsecutiveAuthor(false));

  auto kept = make(u"author", true);
  EXPECT_TRUE(kept->IsOmmitConsecutiveAuthor(true));  // empty second set: the first
  EXPECT_TRUE(kept->IsOmmitConsecutiveAuthor(false));
  kept->SetOmitRepeated(false);
  EXPECT_TRUE(kept->IsOmmitConsecutiveAuthor(false));  // first answer kept

  TQZStyleCitation empty;
  EXPECT_FALSE(empty.IsOmmitConsecutiveAuthor(false));
  empty.SetOmitRepeated(true);
  EXPECT_FALSE(empty.IsOmmitConsecutiveAuthor(false));  // cached before
  EXPECT_RAISES_MESSAGE(empty.IsOmmitConsecutiveAuthor(true), EListError,
                        u"List index out of bounds (0)");
}

TEST(StyleCitation, ColoursReachEveryFontOfTheirSet) {
  TQZStyleCitation c;
  c.Templates().Add().Fields().Add();
  c.SecondaryTemplates().Add().Fields().Add();
  c.SetSecondaryColor(0x00FF00);
  c.SetColor(0x0000FF);
  EXPECT_EQ(c.Templates().GetItem(0).Fields().GetItem(0)->Font().Color(), 0x0000FFu);
  EXPECT_EQ(c.Suffix().Font().Color(), 0x0000FFu);
  EXPECT_EQ(c.SecondaryTemplates().GetItem(0).Fields().GetItem(0)->Font().Color(), 0x00FF00u);
  EXPECT_EQ(c.SecondarySeparator().Font().Color(), 0x00FF00u);
  EXPECT_EQ(c.Color(), 0x0000FFu);
  EXPECT_EQ(c.SecondaryColor(), 0x00FF00u);
  EXPECT_EQ(&c.CurrentPrefix(true), &c.SecondaryPrefix());
  EXPECT_EQ(&c.CurrentTemplates(false), &c.Templates());
}

TEST(StyleDualLanguage, SingleQueries) {
  TQZStyleDualLanguageSetting d;
  d.SetSingleOption(scdlsAbreast);
  EXPECT_FALSE(d.IsSingleAbreast());
  d.SetEnabled(true);
  EXPECT_TRUE(d.IsSingleAbreast());
  EXPECT_TRUE(d.IsSingleOutputTwice());
  EXPECT_FALSE(d.IsSingleMixed());
  d.SetOutputType(scdltTwin);
  EXPECT_FALSE(d.IsSingleOutputTwice());
}

TEST(StylePropertyTables, OrderOfFormatsFollowsTheFile) {
  auto names = [](const TClassInfo& info) {
    WideString s;
    for (const TPropInfo& p : info.Properties()) s += WideString(p.Name) + u",";
    return s;
  };
  EXPECT_EQ(names(TQZStyleFormatReferences::StaticClassInfo()),
            u"Bibliography,Enabled,Footnotes,Layout,Citation,Position,");
  EXPECT_EQ(names(TQZStyleFormatComments::StaticClassInfo()),
            u"Bibliography,Enabled,Footnotes,Layout,Position,");
  EXPECT_EQ(TQZStyleFormatReferences::StaticClassInfo().Find(u"Enabled")->Default, 1);
  EXPECT_EQ(TQZStyleFormatComments::StaticClassInfo().Find(u"Position")->Default,
            int32_t{scfpFootnote});
  EXPECT_FALSE(
      TQZStyleAuthorLists::StaticClassInfo().Find(u"NameFormat_NameOrderTranslated")->HasDefault());
  EXPECT_EQ(names(TQZStyleBibliography::StaticClassInfo()).substr(0, 32),
            u"AuthorLists,SortOrder,Templates,");
}

}  // namespace
}  // namespace qz
