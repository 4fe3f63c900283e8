// The sample styles of the demo, built with the style model. Each is checked to save and load
// back equal and to be what samples/styles/ holds (the style file and its readable XML beside
// it); with QZ_WRITE_STYLE_SAMPLES set the test writes them there anew instead, and with
// QZ_WRITE_FUZZ_SEEDS set the seeds of the style-load fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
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
  AddField(t, scftField, u"author").SetRequired(true);
  if (authorYear) {
    AddField(t, scftText, u" (");
    AddField(t, scftField, u"year").SetRequired(true);
    AddField(t, scftText, u"). ");
  } else {
    AddField(t, scftText, u". ");
  }
  AddField(t, scftField, u"title");
  AddField(t, scftText, u". ");
  return t;
}

// A field that shows only when one of the other fields has a value (all of them with scdrAnd):
// the punctuation that belongs to a field, which the automatic dependences would cut apart and
// leave dangling ("In:", "(accessed", "Place:") when the field is empty.
TQZStyleTemplateField& AddFieldIf(TQZStyleTemplate& t, TSCFieldType type, const char16_t* text,
                                  const std::vector<const char16_t*>& dependedFields,
                                  TSCDependentRelation relation = scdrOr) {
  TQZStyleTemplateField& f = AddField(t, type, text);
  for (const char16_t* field : dependedFields) {
    TQZStyleDependence& dep = f.Dependences().Add();
    dep.SetDependedField(field);
    dep.SetCondition(scdcNotEmpty);
    if (f.Dependences().Count() > 1) dep.SetRelation(relation);
  }
  return f;
}

// A text (", " by default) and the cited pages, the text shown only with cited pages.
void AddCitedPages(TQZStyleTemplate& t, const char16_t* text = u", ") {
  TQZStyleTemplateField& comma = AddField(t, scftText, text);
  TQZStyleDependence& dep = comma.Dependences().Add();
  dep.SetDependedItem(t.Fields().Count());
  dep.SetCondition(scdcNotEmpty);
  AddField(t, scftCitedPages, u"");
}

// The closing part of a template: ", year." in numeric styles, "." in author-year ones (the
// year stands after the authors there). The comma stands only with one of the fields of
// CommaWith when they are given (it would follow the title's full stop without them).
void AddTemplateClosing(TQZStyleTemplate& t, bool authorYear,
                        const std::vector<const char16_t*>& commaWith = {}) {
  if (!authorYear) {
    AddFieldIf(t, scftText, u", ", commaWith);
    AddField(t, scftField, u"year").SetRequired(true);
  }
  AddField(t, scftText, u".");
}

// The reference types of the samples, each with the system's own field names.
void AddBibTemplates(TQZStyleTemplates& templates, bool authorYear) {
  TQZStyleTemplate& generic = AddTemplateOpening(templates, u"Generic", authorYear);
  AddField(generic, scftField, u"_publisher");
  AddTemplateClosing(generic, authorYear);

  TQZStyleTemplate& article = AddTemplateOpening(templates, u"Journal Article", authorYear);
  TQZStyleTemplateField& journal = AddField(article, scftField, u"_journal");
  journal.Font().SetItalic(true);
  journal.SetRequired(true);
  AddField(article, scftText, u", ");
  if (!authorYear) {
    AddField(article, scftField, u"year").SetRequired(true);
    AddField(article, scftText, u", ");
  }
  AddField(article, scftField, u"_volume").Font().SetBold(true);
  AddFieldIf(article, scftText, u"(", {u"_issue"});
  AddField(article, scftField, u"_issue");
  AddFieldIf(article, scftText, u")", {u"_issue"});
  AddField(article, scftText, u": ");
  AddField(article, scftField, u"_pages");
  AddField(article, scftText, u".");

  TQZStyleTemplate& book = AddTemplateOpening(templates, u"Book", authorYear);
  // "Place: Publisher", either alone without the colon.
  AddField(book, scftField, u"_place_published");
  AddFieldIf(book, scftText, u": ", {u"_place_published", u"_publisher"}, scdrAnd);
  AddField(book, scftField, u"_publisher");
  if (authorYear) {
    // Left to the automatic dependences, the full stop would go with the publisher alone.
    AddFieldIf(book, scftText, u".", {u"_place_published", u"_publisher"});
  } else {
    AddTemplateClosing(book, authorYear, {u"_place_published", u"_publisher"});
  }

  TQZStyleTemplate& section = AddTemplateOpening(templates, u"Book Section", authorYear);
  AddFieldIf(section, scftText, u"In: ", {u"_secondary_author", u"_secondary_title"});
  AddField(section, scftField, u"_secondary_author");
  AddFieldIf(section, scftText, u" (Eds.), ", {u"_secondary_author"});
  AddField(section, scftField, u"_secondary_title").Font().SetItalic(true);
  AddFieldIf(section, scftText, u", ", {u"_secondary_title"});
  AddFieldIf(section, scftText, u"pp. ", {u"_pages"});
  AddField(section, scftField, u"_pages");
  AddField(section, scftText, u". ");
  AddField(section, scftField, u"_publisher");
  AddTemplateClosing(section, authorYear);

  TQZStyleTemplate& thesis = AddTemplateOpening(templates, u"Thesis", authorYear);
  AddField(thesis, scftField, u"_volume");
  AddField(thesis, scftText, u". ");
  AddField(thesis, scftField, u"_publisher");
  AddTemplateClosing(thesis, authorYear);

  TQZStyleTemplate& web = AddTemplateOpening(templates, u"Web Page", authorYear);
  AddField(web, scftField, u"_url");
  AddFieldIf(web, scftText, u" (accessed ", {u"_date"});
  AddField(web, scftField, u"_date");
  AddFieldIf(web, scftText, u")", {u"_date"});
  AddTemplateClosing(web, authorYear, {u"_url", u"_date"});
}

// The separators of a name list: Between between the names, BeforeLastOfTwo between the two of a
// list of two, BeforeLast before the last of a longer one, as "A & B" and "A, B, & C". The
// first set serves up to two names, the second from three on (the two sets meet at two).
void SetSeparators(TQZStyleAuthorLists& lists, const char16_t* between,
                   const char16_t* beforeLastOfTwo, const char16_t* beforeLast) {
  lists.Separator1().SetNumEnd(2);
  lists.Separator1().SetSepBetween(between);
  lists.Separator1().SetSepBeforeLast(beforeLastOfTwo);
  lists.Separator2().SetNumStart(2);
  lists.Separator2().SetSepBetween(between);
  lists.Separator2().SetSepBeforeLast(beforeLast);
}

// Authors, surname first: "Smith, J. A., King, M. L., Jr., & Berg, A.".
void SetAuthorLists(TQZStyleAuthorLists& lists) {
  lists.SetNameFormat_NameOrderFirst(scnoSurnameCommaFirst);
  lists.SetNameFormat_NameOrderOther(scnoSurnameCommaFirst);
  lists.SetNameFormat_Initials(scniAbbrevDotSpace);
  lists.SetTitlePos(scntpAfterDot);
  SetSeparators(lists, u", ", u" & ", u", & ");
  lists.AbbrevFirst().SetEnabled(true);
  lists.AbbrevFirst().SetNumMore(7);
  lists.AbbrevFirst().SetNumList(6);
  lists.AbbrevFirst().SetText(u", et al.");
}

// Names given names first, a title after the name: "M. Jones & K. O'Brien", "A. Rogers, I. van
// den Kelly, & M. L. King Jr.", with the words between the last two names given.
void SetGivenNameFirstLists(TQZStyleAuthorLists& lists, const char16_t* beforeLastOfTwo,
                            const char16_t* beforeLast) {
  lists.SetNameFormat_NameOrderFirst(scnoGivennameFirst);
  lists.SetNameFormat_NameOrderOther(scnoGivennameFirst);
  lists.SetNameFormat_Initials(scniAbbrevDotSpace);
  lists.SetTitlePos(scntpAfter);
  SetSeparators(lists, u", ", beforeLastOfTwo, beforeLast);
}

// Editors: "M. Jones & K. O'Brien".
void SetEditorLists(TQZStyleAuthorLists& lists) { SetGivenNameFirstLists(lists, u" & ", u", & "); }

// Numbers in order of appearance, in square brackets.
std::unique_ptr<TStyleConfigFile> MakeNumericStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  style->SetSubject(u"Numeric, order of appearance");
  style->SetPageNumberFormat(scpnFull);
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.Prefix().SetText(u"[");
  cit.Separator().SetText(u",");
  cit.Suffix().SetText(u"]");
  cit.SetUseNumberRange(true);
  cit.SetNumberRngConn(u"-");
  cit.SetNumberRngInterval(2);
  // The groups of a citation in the order of their numbers.
  cit.SetSortType(scstByBibliography);
  cit.SortOrder().Add().SetFieldType(scftBibNum);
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
  SetEditorLists(bib.EditorLists());
  layer.References().Layout().SetEnableHangingIndent(true);
  style->Layers().CloneLayer(0, u"Chinese");
  style->Layers().GetItem(1)->References().Layout().SetBibTitle(u"参考文献");
  return style;
}

// The sort order by the authors, then the year.
void SortByAuthorAndYear(TQZStyleTemplateFields& order) {
  for (const char16_t* field : {u"author", u"year"}) {
    TQZStyleTemplateField& key = order.Add();
    key.SetFieldType(scftField);
    key.SetText(field);
  }
}

// Author and year, sorted by author, year letters for ambiguous citations (also for works of
// one first author and year with other co-authors), cited pages marked "p." or "pp.".
std::unique_ptr<TStyleConfigFile> MakeAuthorYearStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  style->SetSubject(u"Author-year");
  style->SetAnonymousWorks(scawFullTitle);
  style->SetPageNumberFormat(scpnFull);
  style->AmbiguousCitationSetting().SetAddLetterForYear(scaylYearLetter);
  style->AmbiguousCitationSetting().SetAddLetterForYearDiffAuthor(true);
  style->AmbiguousCitationSetting().SetIncludeNameInitials(scniAbbrevDotSpace);
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.Prefix().SetText(u"(");
  cit.Separator().SetText(u"; ");
  cit.Suffix().SetText(u")");
  // A repeated author is left out, but kept where a part has cited pages, which would read as
  // another work: (Smith, 2019a, p. 5; Smith, 2019b).
  cit.SetOmitRepeated(true);
  cit.SetOmitRepeated_NoOmit(true);
  cit.SetOmitRepeated_Sep(u", ");
  // The works of a citation by author and year, as the list.
  cit.SetSortType(scstByFields);
  SortByAuthorAndYear(cit.SortOrder());
  TQZStyleTemplate& ct = cit.Templates().Add();
  ct.SetTypeName(u"Generic");
  AddField(ct, scftField, u"author");
  AddField(ct, scftText, u", ");
  AddField(ct, scftField, u"year");
  AddCitedPages(ct, u", p.^pp. ");
  cit.AuthorLists().AbbrevFirst().SetEnabled(true);
  cit.AuthorLists().AbbrevFirst().SetNumMore(3);
  cit.AuthorLists().AbbrevFirst().SetNumList(1);
  cit.AuthorLists().AbbrevFirst().SetText(u" et al.");
  cit.AuthorLists().SetNameFormat_Initials(scniLastName);
  cit.AuthorLists().SetTitlePos(scntpAfter);
  // Names added to tell citations apart are separated as in the list.
  SetSeparators(cit.AuthorLists(), u", ", u" & ", u", & ");
  TQZStyleBibliography& bib = layer.References().Bibliography();
  SortByAuthorAndYear(bib.SortOrder());
  bib.SetSortType(scstByFields);
  bib.SetSubsequentSameAuthor(scsaAsIs);
  AddBibTemplates(bib.Templates(), true);
  SetAuthorLists(bib.AuthorLists());
  SetEditorLists(bib.EditorLists());
  layer.References().Layout().SetEnableHangingIndent(true);
  layer.References().Layout().Para().SetHangingIndent(24);
  return style;
}

// A piece of a footnote template: a data field (a name that begins with "_", or "year") or a
// text, the text shown only when one of the fields of If has a value (always without any).
struct TNotePiece {
  const char16_t* Text;
  std::vector<const char16_t*> If = {};
};

// A footnote template: "author, title, " the type's own pieces, the cited pages, ".".
TQZStyleTemplate& AddFootnoteTemplate(TQZStyleTemplates& templates, const char16_t* typeName,
                                      std::initializer_list<TNotePiece> middle) {
  TQZStyleTemplate& t = templates.Add();
  t.SetTypeName(typeName);
  AddField(t, scftField, u"author");
  AddField(t, scftText, u", ");
  AddField(t, scftField, u"title").Font().SetItalic(true);
  for (const TNotePiece& piece : middle) {
    if (piece.Text[0] == u'_' || WideStringView(piece.Text) == u"year") {
      AddField(t, scftField, piece.Text);
    } else {
      AddFieldIf(t, scftText, piece.Text, piece.If);
    }
  }
  AddCitedPages(t);
  // Shown with the title, so that it does not go with missing cited pages.
  AddFieldIf(t, scftText, u".", {u"title"});
  return t;
}

// Footnotes: the citation is a superscript number, its footnote the reference with the cited
// pages. Only against the footnote just before it on the same page is a footnote shortened:
// the same work again reads "Ibid.", another work of the same author "Idem, " and the rest of
// the reference; any other repeat is written whole.
std::unique_ptr<TStyleConfigFile> MakeFootnoteStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  style->SetSubject(
      u"Footnotes, Ibid. or Idem after a note of the same work or author on the same page");
  style->SetPageNumberFormat(scpnFull);
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleFormatReferences& refs = layer.References();
  refs.SetPosition(scfpFootnote);
  TQZStyleCitation& cit = refs.Citation();
  cit.Separator().SetText(u",");
  cit.Separator().Font().SetSuperscript(true);
  TQZStyleTemplate& ct = cit.Templates().Add();
  ct.SetTypeName(u"Generic");
  AddField(ct, scftBibNum, u"").Font().SetSuperscript(true);
  TQZStyleBibliography& notes = refs.Bibliography();
  notes.PrefixFields().Add().SetFieldType(scftBibNum);
  notes.PrefixFields().Add().SetText(u" ");
  TQZStyleTemplates& t = notes.Templates();
  // The parentheses of publication stand with any of what they hold.
  const std::vector<const char16_t*> published = {u"_place_published", u"_publisher", u"year"};
  const std::vector<const char16_t*> degree = {u"_volume", u"_publisher", u"year"};
  AddFootnoteTemplate(t, u"Generic", {{u", "}, {u"_publisher"}, {u", "}, {u"year"}});
  AddFootnoteTemplate(
      t, u"Journal Article",
      {{u", "}, {u"_journal"}, {u" "}, {u"_volume"}, {u" ("}, {u"year"}, {u"): "}, {u"_pages"}});
  AddFootnoteTemplate(t, u"Book",
                      {{u" (", published},
                       {u"_place_published"},
                       {u": "},
                       {u"_publisher"},
                       {u", "},
                       {u"year"},
                       {u")", published}});
  AddFootnoteTemplate(t, u"Book Section",
                      {{u", in ", {u"_secondary_title"}},
                       {u"_secondary_title"},
                       {u", ed. ", {u"_secondary_author"}},
                       {u"_secondary_author"},
                       {u" (", published},
                       {u"_publisher"},
                       {u", "},
                       {u"year"},
                       {u")", published}});
  AddFootnoteTemplate(t, u"Thesis",
                      {{u" (", degree},
                       {u"_volume"},
                       {u", "},
                       {u"_publisher"},
                       {u", "},
                       {u"year"},
                       {u")", degree}});
  AddFootnoteTemplate(
      t, u"Web Page",
      {{u", "}, {u"_url"}, {u" (accessed ", {u"_date"}}, {u"_date"}, {u")", {u"_date"}}});
  TQZStyleAuthorLists& names = notes.AuthorLists();
  SetGivenNameFirstLists(names, u" and ", u", and ");
  names.AbbrevFirst().SetEnabled(true);
  names.AbbrevFirst().SetNumMore(4);
  names.AbbrevFirst().SetNumList(1);
  names.AbbrevFirst().SetText(u" et al.");
  SetGivenNameFirstLists(notes.EditorLists(), u" and ", u", and ");
  TQZStyleFootnoteRepeated& repeated = refs.Footnotes().Repeated();
  repeated.SetConsecutiveRef(scfcrReplace);
  repeated.ConsecutiveRefText().SetText(u"Ibid.");
  repeated.SetConsecutiveSource(scfcsReplace);
  repeated.ConsecutiveSourceText().SetText(u"Idem, ");
  return style;
}

// The author-year list with each reference's annotation (the notes of the library) under it,
// for annotated bibliographies. The annotation ends each template, where its paragraph can
// stand with it: the list's suffix fields are written whatever their conditions.
std::unique_ptr<TStyleConfigFile> MakeAnnotatedStyle() {
  auto style = MakeAuthorYearStyle();
  style->SetSubject(u"Author-year, annotated");
  TQZStyleTemplates& templates = style->DefaultLayer().References().Bibliography().Templates();
  for (int k = 0; k < templates.Count(); ++k) {
    TQZStyleTemplate& t = templates.GetItem(k);
    AddFieldIf(t, scftPara, u"", {u"_notes"});
    AddField(t, scftField, u"_notes").Font().SetItalic(true);
  }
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
    bool Seed = true;
  };
  // The add-ins load "Author-Date", "Numbered" and "Annotated" by name when nothing else is
  // chosen; they are no new cases for the style reader's fuzz target.
  Sample samples[] = {{"Numeric", MakeNumericStyle()},
                      {"AuthorYear", MakeAuthorYearStyle()},
                      {"Footnote", MakeFootnoteStyle()},
                      {"Author-Date", MakeAuthorYearStyle(), false},
                      {"Numbered", MakeNumericStyle(), false},
                      {"Annotated", MakeAnnotatedStyle(), false}};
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
    if (s.Seed) seeds.emplace_back(std::string(s.Name) + ".xml", text);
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
