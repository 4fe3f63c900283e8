#include "model/QZStyleClasses.h"

#include <gtest/gtest.h>

#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

// ----- number texts ----------------------------------------------------------------------------

TEST(NumberTexts, FormatNumberByTypeTable) {
  struct Case {
    TSCNumberType Type;
    int32_t Number;
    WideString Text;
  };
  const Case cases[] = {
      {scntUppercase, 1, u"A"},
      {scntUppercase, 26, u"Z"},
      {scntUppercase, 27, u"27"},
      {scntUppercase, 0, u"0"},
      {scntLowercase, 2, u"b"},
      {scntRomanLower, 4, u"iv"},
      {scntRomanLower, 19, u"xix"},
      {scntRomanLower, 26, u"xxvi"},
      {scntRomanUpper, 9, u"IX"},
      {scntRomanUpper, 14, u"XIV"},
      {scntRomanUpper, 27, u"27"},
      {scntNumWithCircle, 1, u"\u2460"},
      {scntNumWithCircle, 20, u"\u2473"},
      {scntNumWithCircle, 21, u"21"},
      {scntNumWithPoint, 10, u"\u2491"},
      {scntNumWithParenthesis, 20, u"\u2487"},
      {scntNormal, 7, u"7"},
      {scntNormal, 100000, u"100000"},
      {scntNumWithPoint, INT32_MIN, u"-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberByType(c.Type, c.Number), c.Text) << int(c.Type) << " " << c.Number;
  }
  for (int t = 0; t < EnumInfoOf<TSCNumberType>().Count(); ++t) {
    EXPECT_EQ(FormatNumberByType(static_cast<TSCNumberType>(t), -2), u"-2") << t;
  }
}

TEST(NumberTexts, RomanTablesAreSubtractiveAndComplete) {
  const WideString expected[] = {u"i",    u"ii",    u"iii",  u"iv",    u"v",   u"vi",   u"vii",
                                 u"viii", u"ix",    u"x",    u"xi",    u"xii", u"xiii", u"xiv",
                                 u"xv",   u"xvi",   u"xvii", u"xviii", u"xix", u"xx",   u"xxi",
                                 u"xxii", u"xxiii", u"xxiv", u"xxv",   u"xxvi"};
  for (int n = 1; n <= 26; ++n) EXPECT_EQ(FormatNumberByType(scntRomanLower, n), expected[n - 1]);
}

TEST(NumberTexts, FormatGroupNumber) {
  EXPECT_EQ(FormatGroupNumber(scgnAsciiLower, 2), u"b");
  EXPECT_EQ(FormatGroupNumber(scgnAsciiUpper, 2), u"B");
  EXPECT_EQ(FormatGroupNumber(scgnDigits, 2), u"2");
  EXPECT_EQ(FormatGroupNumber(scgnNone, 3), u"3");
  EXPECT_EQ(FormatGroupNumber(scgnRomanLower, 3), u"iii");
  EXPECT_EQ(FormatGroupNumber(scgnRomanUpper, 3), u"III");
}

// ----- fonts -----------------------------------------------------------------------------------

TEST(StyleFont, CreationValuesAndPlainSizeOfSizeZero) {
  TQZStyleFont font;
  EXPECT_TRUE(font.PlainName());
  EXPECT_TRUE(font.PlainSize());
  EXPECT_EQ(font.Size(), 20);
  EXPECT_EQ(font.Color(), 0u);
  EXPECT_TRUE(font.Name().empty());
  font.SetPlainSize(false);
  EXPECT_FALSE(font.PlainSize());
  font.SetSize(0);
  EXPECT_TRUE(font.PlainSize());
  EXPECT_EQ(font.StyleFlags() & TQZStyleFont::sfPlainSize, TQZStyleFont::sfPlainSize);
}

TEST(StyleFont, StyleFlagsPackAndUnpack) {
  TQZStyleFont font;
  font.SetPlainName(false);
  font.SetPlainSize(false);
  font.SetSize(70000);
  font.SetItalic(true);
  font.SetSuperscript(true);
  EXPECT_EQ(font.StyleFlags(), 4464u | TQZStyleFont::sfItalic | TQZStyleFont::sfSuperscript);

  TQZStyleFont unpacked;
  unpacked.SetStyleFlags(1u << 16);
  EXPECT_TRUE(unpacked.Bold());
  EXPECT_EQ(unpacked.Size(), 0);
  EXPECT_FALSE(unpacked.PlainName());
  EXPECT_TRUE(unpacked.PlainSize());  // size 0 answers true
  // Bits outside the packed ones are dropped.
  unpacked.SetStyleFlags(0xFFFFFFFFu);
  EXPECT_EQ(unpacked.StyleFlags(), 0x603FFFFFu);
}

TEST(StyleFont, SameFontLooksOnlyAtItsOwnPlainName) {
  TQZStyleFont a;
  TQZStyleFont b;
  a.SetName(u"Arial");
  b.SetName(u"Times");
  EXPECT_TRUE(a.SameFont(b));
  a.SetPlainName(false);
  EXPECT_FALSE(a.SameFont(b));  // flags differ now (bit 30)
  b.SetPlainName(false);
  EXPECT_FALSE(a.SameFont(b));  // names differ
  b.SetName(u"Arial");
  EXPECT_TRUE(a.SameFont(b));
  b.SetName(u"arial");
  EXPECT_FALSE(a.SameFont(b));  // case counts
}

TEST(StyleFont, AssignVariants) {
  TQZStyleFont source;
  source.SetName(u"Arial");
  source.SetBold(true);
  source.SetColor(0xFF);
  source.SetSize(30);
  source.SetPlainSize(false);

  TQZStyleFont quick;
  quick.SetName(u"Keep");
  quick.QuickAssign(source);  // source PlainName is true: the name stays
  EXPECT_EQ(quick.Name(), u"Keep");
  EXPECT_EQ(quick.Size(), 30);
  EXPECT_TRUE(quick.Bold());
  EXPECT_EQ(quick.Color(), 0xFFu);
  source.SetPlainName(false);
  quick.QuickAssign(source);
  EXPECT_EQ(quick.Name(), u"Arial");

  TQZStyleFont styles;
  styles.AssignFontStyles(&source);
  EXPECT_TRUE(styles.Bold());
  EXPECT_EQ(styles.Color(), 0xFFu);
  EXPECT_EQ(styles.Size(), 20);
  EXPECT_TRUE(styles.PlainName());
  EXPECT_THROW(styles.AssignFontStyles(nullptr), EAssertionFailed);

  TQZStyleFont full;
  full.Assign(source);
  EXPECT_EQ(full.StyleFlags(), source.StyleFlags());
  EXPECT_EQ(full.Name(), u"Arial");
  TQZStyleText text;
  EXPECT_THROW(full.Assign(text), EConvertError);
}

TEST(StyleFont, AssignStyleFontToFontAddsStyles) {
  TQZStyleFont font;
  font.SetName(u"Arial");
  font.SetItalic(true);
  TScreenFont screen;
  screen.Style.Include(fsBold);
  font.AssignStyleFontToFont(&screen);
  EXPECT_EQ(screen.Name, u"Arial");
  EXPECT_LT(screen.Height, 0);
  EXPECT_TRUE(screen.Style.Contains(fsBold));  // never removed
  EXPECT_TRUE(screen.Style.Contains(fsItalic));
  EXPECT_FALSE(screen.Style.Contains(fsUnderline));
  EXPECT_THROW(font.AssignStyleFontToFont(nullptr), EAssertionFailed);
}

// ----- layouts ---------------------------------------------------------------------------------

TEST(StyleLayout, CreationValuesAndLayoutDefaults) {
  TQZStyleLayout layout;
  EXPECT_TRUE(layout.BibTitle().empty());
  EXPECT_EQ(layout.Para().Alignment(), sclalJustified);
  EXPECT_EQ(layout.Para().LineSpacingSetValue(), 3000);
  EXPECT_EQ(layout.Para().LineSpacingSetValuePounds(), 12000);
  layout.SetLayoutDefaults();
  EXPECT_EQ(layout.BibTitle(), u"References:");
  EXPECT_TRUE(layout.BibTitleFont().Bold());
  EXPECT_EQ(layout.BibTitleFont().Size(), 40);
  EXPECT_FALSE(layout.BibTitleFont().PlainName());
  EXPECT_FALSE(layout.BibTitleFont().PlainSize());
  EXPECT_EQ(layout.BibTitlePara().Alignment(), sclalCenter);
  EXPECT_EQ(layout.Font().Name(), u"Times New Roman");
  EXPECT_EQ(layout.LocaleFontName(), u"宋体");

  TQZStyleLayout copy;
  layout.Para().SetLayoutStartLength(17);
  copy.Assign(layout);
  EXPECT_EQ(copy.BibTitle(), u"References:");
  EXPECT_EQ(copy.BibTitleFont().StyleFlags(), layout.BibTitleFont().StyleFlags());
  EXPECT_EQ(copy.Para().LayoutStartLength(), 17);
}

// ----- templates -------------------------------------------------------------------------------

class TemplatesTest : public ::testing::Test {
 protected:
  void AddTemplates(std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names) templates.Add().SetTypeName(n);
  }
  WideString Names() const {
    WideString s;
    for (int i = 0; i < templates.Count(); ++i) s += templates.GetItem(i).TypeName() + u";";
    return s;
  }
  TQZStyleTemplates templates;
};

TEST_F(TemplatesTest, GetItemByTypeName) {
  EXPECT_THROW(templates.GetItemByTypeName(u"x"), EAssertionFailed);
  AddTemplates({u"Book", u"Journal Article", u"Stra\u00DFe"});
  EXPECT_EQ(&templates.GetItemByTypeName(u"journal article"), &templates.GetItem(1));
  EXPECT_EQ(&templates.GetItemByTypeName(u"Unknown"), &templates.GetItem(0));
  EXPECT_EQ(&templates.GetItemByTypeName(u"STRA\u00DFE"), &templates.GetItem(2));
  EXPECT_EQ(&templates.GetItemByTypeName(u"Journal"), &templates.GetItem(0));  // length counts
  EXPECT_RAISES_MESSAGE(templates.GetItem(3), EListError, u"List index out of bounds (3)");
}

TEST_F(TemplatesTest, AdjustOrderMovesFirstGeneric) {
  EXPECT_FALSE(templates.AdjustOrder());
  AddTemplates({u"Book", u"generic", u"Generic"});
  EXPECT_TRUE(templates.AdjustOrder());
  EXPECT_EQ(Names(), u"generic;Book;Generic;");
  EXPECT_TRUE(templates.AdjustOrder());  // already first
  EXPECT_EQ(Names(), u"generic;Book;Generic;");
}

TEST(TemplateFields, IndexOfFieldGetItemAndSiblings) {
  TQZStyleTemplateFields fields;
  auto add = [&](TSCFieldType type, const char16_t* text) {
    TQZStyleTemplateField& f = fields.Add();
    f.SetFieldType(type);
    f.SetText(text);
  };
  add(scftField, u"author");
  add(scftText, u". ");
  add(scftField, u"Author");
  EXPECT_EQ(fields.IndexOfField(u"Author", scftField), 2);
  EXPECT_EQ(fields.IndexOfField(u"author", scftField), 0);
  EXPECT_EQ(fields.IndexOfField(u"author", scftText), -1);
  EXPECT_EQ(fields.IndexOfFieldType(scftField), 0);
  EXPECT_EQ(fields.IndexOfFieldType(scftText), 1);
  EXPECT_EQ(fields.IndexOfFieldType(scftBibNum), -1);
  add(scftBibNum, u"[");
  EXPECT_EQ(fields.IndexOfFieldType(scftBibNum), 3);  // whatever its text
  fields.Delete(3);
  EXPECT_EQ(fields.GetItem(-1), nullptr);
  EXPECT_EQ(fields.GetItem(3), nullptr);
  EXPECT_EQ(fields.GetItem(0)->NextSibling(), fields.GetItem(1));
  EXPECT_EQ(fields.GetItem(0)->PrevSibling(), nullptr);
  EXPECT_EQ(fields.GetItem(2)->NextSibling(), nullptr);
  EXPECT_TRUE(fields.GetItem(1)->IsTextField());
  fields.GetItem(1)->SetFieldType(scftPara);
  EXPECT_FALSE(fields.GetItem(1)->IsTextField());
  EXPECT_TRUE(fields.GetItem(1)->IsTextOrSpecialTextField());
  EXPECT_FALSE(fields.GetItem(0)->IsTextOrSpecialTextField());

  TQZStyleTemplateField lone;
  EXPECT_EQ(lone.NextSibling(), nullptr);
  EXPECT_EQ(lone.FieldType(), scftText);

  fields.GetItem(0)->Dependences().Add().SetDependedField(u"year");
  fields.GetItem(0)->SetPluralText(u"eds");
  TQZStyleTemplateFields copy;
  copy.Assign(fields);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetItem(0)->Dependences().GetItems(0).DependedField(), u"year");
  EXPECT_EQ(copy.GetItem(0)->Dependences().GetItems(0).DependedItem(), -1);
  EXPECT_EQ(copy.GetItem(0)->PluralText(), u"eds");
  EXPECT_EQ(copy.GetItem(1)->FieldType(), scftPara);
}

// ----- author lists ----------------------------------------------------------------------------

TEST(AuthorLists, CreationValues) {
  TQZStyleAuthorLists lists;
  EXPECT_EQ(lists.TranslatedBefore(), u"(");
  EXPECT_EQ(lists.TranslatedAfter(), u")");
  EXPECT_EQ(lists.NameFormat_Initials(), scniFullName);
  EXPECT_EQ(lists.KeepLastAuthor().TextInserted(), u",... ");
  EXPECT_EQ(lists.KeepLastAuthor().NumberGEAuthors(), 8);
  EXPECT_EQ(lists.KeepLastAuthor().NumberListAuthors(), 6);
  EXPECT_EQ(lists.Separator1().NumStart(), 1);
  EXPECT_EQ(lists.Separator1().NumEnd(), 100);
  EXPECT_FALSE(lists.AbbrevFirst().Enabled());
}

TEST(AuthorLists, FixSeparators) {
  struct Case {
    int S1Start, S1End, S2Start, S2End;
    int R1Start, R1End, R2Start, R2End;
  };
  const Case cases[] = {
      {3, 1, 5, 50, 1, 2, 2, 100},  // an end of 1 also moves the second start to 2
      {1, 3, 5, 100, 1, 5, 5, 100},
      {1, 6, 4, 100, 1, 6, 6, 100},
      {1, 1, 1, 100, 1, 2, 2, 100},
  };
  for (const Case& c : cases) {
    TQZStyleAuthorLists lists;
    lists.Separator1().SetNumStart(c.S1Start);
    lists.Separator1().SetNumEnd(c.S1End);
    lists.Separator2().SetNumStart(c.S2Start);
    lists.Separator2().SetNumEnd(c.S2End);
    lists.FixSeparators();
    EXPECT_EQ(lists.Separator1().NumStart(), c.R1Start);
    EXPECT_EQ(lists.Separator1().NumEnd(), c.R1End);
    EXPECT_EQ(lists.Separator2().NumStart(), c.R2Start);
    EXPECT_EQ(lists.Separator2().NumEnd(), c.R2End);
  }
}

TEST(AuthorLists, AbbrevEqualToAndAssign) {
  TQZStyleAuthorAbbrev a;
  TQZStyleAuthorAbbrev b;
  EXPECT_TRUE(a.EqualTo(b));
  a.SetText(u"et al.");
  EXPECT_FALSE(a.EqualTo(b));
  b.SetText(u"ET AL.");
  EXPECT_FALSE(a.EqualTo(b));
  b.Assign(a);
  EXPECT_TRUE(a.EqualTo(b));

  TQZStyleAuthorLists source;
  source.AbbrevFirst().SetEnabled(true);
  source.SetTitlePos(scntpAfterDot);
  source.Separator2().SetSepBetween(u", ");
  source.SetTranslatedBefore(u"[");
  TQZStyleAuthorLists copy;
  copy.Assign(source);
  EXPECT_TRUE(copy.AbbrevFirst().Enabled());
  EXPECT_EQ(copy.TitlePos(), scntpAfterDot);
  EXPECT_EQ(copy.Separator2().SepBetween(), u", ");
  EXPECT_EQ(copy.TranslatedBefore(), u"[");
}

TEST(StyleConsts, FieldTypeNamesAndMarkers) {
  EXPECT_EQ(SCFieldTypeDisplayName(scftSeparator), u"Force Seperate");
  EXPECT_EQ(SCFieldTypeDisplayName(scftAuthorCount), u"<Num of Authors>");
  EXPECT_TRUE(SCFieldTypeDisplayName(scftField).empty());
  EXPECT_EQ(SCFieldTypeMarker(scftPara), u"\r\n");
  EXPECT_EQ(SCFieldTypeMarker(scftPlural), u"^");
  EXPECT_TRUE(SCFieldTypeMarker(scftBibNum).empty());
  EXPECT_EQ(EnumInfoOf<TSCFieldType>().Count(), 15);
  EXPECT_EQ(EnumInfoOf<TSCNameInitial>().Name(11), u"scniLastNameAsian");
}

}  // namespace
}  // namespace qz
