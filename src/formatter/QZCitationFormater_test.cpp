/*
 * Formats citations from small reference lists with a real formatter and compares the text, and in
 * places the RTF, with what is expected. The fixture owns the references, the groups and the
 * citations; a case describes them by positions in the reference list, and a builder supplies a
 * fresh style that the case then adjusts. Most cases run a whole document through one formatter,
 * where the list of cited references grows after each citation, so the order of citations affects
 * the result. Other tests drive the formatter step by step to watch when text reaches a producer,
 * which fonts it gets and when formatting is refused.
 */
#include "formatter/QZCitationFormater.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formatter/QZRtfProducer.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZTranslatedFields.h"
#include "testsupport/TextHelpers.h"
#include "testsupport/StyleHelpers.h"

namespace qz {
namespace {

using test::U8;

using test::AddField;

// Surnames only, "Smith & Jones", three names or more "Smith et al." at every citation.
void SetAuthorLists(TQZStyleAuthorLists& Lists) {
  Lists.SetNameFormat_Initials(scniLastName);
  Lists.SetNameFormat_NameOrderFirst(scnoSurnameFirst);
  Lists.SetNameFormat_NameOrderOther(scnoSurnameFirst);
  // Both separators get the same texts, so a joined name list reads the same whichever of the two
  // the formatter picks.
  Lists.Separator1().SetSepBetween(u", ");
  Lists.Separator1().SetSepBeforeLast(u" & ");
  Lists.Separator2().SetSepBetween(u", ");
  Lists.Separator2().SetSepBeforeLast(u" & ");
  // First and later citations start with identical limits. A test that needs them to differ raises
  // the limits of AbbrevFirst alone and leaves AbbrevThereAfter at 3 and 1.
  for (TQZStyleAuthorAbbrev* abbrev : {&Lists.AbbrevFirst(), &Lists.AbbrevThereAfter()}) {
    abbrev->SetEnabled(true);
    // From three names on, only one is listed and the text follows: "Brown, B; Clark, C; Davis, D"
    // gives "Brown et al.", while two names stay below the limit and are joined by " & ".
    abbrev->SetNumMore(3);
    abbrev->SetNumList(1);
    abbrev->SetText(u" et al.");
  }
}

// "(Smith, 2001; Jones, 1999)".
std::unique_ptr<TStyleConfigFile> AuthorYearStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  cit.Prefix().SetText(u"(");
  cit.Separator().SetText(u"; ");
  cit.Suffix().SetText(u")");
  TQZStyleTemplate& t = cit.Templates().Add();
  t.SetTypeName(u"Generic");
  // Tests reach these fields by position: 0 is the author, 1 the comma, 2 the year. A field
  // inserted before them would shift what those tests change.
  AddField(t.Fields(), scftField, u"author");
  AddField(t.Fields(), scftText, u", ");
  AddField(t.Fields(), scftField, u"year");
  SetAuthorLists(cit.AuthorLists());
  return style;
}

// "[1-3,5]".
std::unique_ptr<TStyleConfigFile> NumericStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  TQZStyleCitation& cit = layer.References().Citation();
  // No space follows the comma, and the style has no prefix or suffix, so the brackets in the
  // expected texts come from the template alone.
  cit.Separator().SetText(u",");
  cit.SetUseNumberRange(true);
  TQZStyleTemplate& t = cit.Templates().Add();
  t.SetTypeName(u"Generic");
  // The brackets are fields of the template, at positions 0 and 2 around the number at 1. With
  // ranges the numbers of a citation share one pair, "[1-3,5]"; without them each part brings its
  // own, "[1],[2]".
  AddField(t.Fields(), scftText, u"[");
  AddField(t.Fields(), scftBibNum);
  AddField(t.Fields(), scftText, u"]");
  SetAuthorLists(cit.AuthorLists());
  return style;
}

// Author holds "Surname, Given" names separated by semicolons; a blank one makes the reference an
// anonymous work. The title has a default because it matters only where titles are written or
// works must differ.
struct TRefSpec {
  const char16_t* Author;
  int32_t Year;
  const char16_t* Title = u"A title";
};
// A citation: its groups, each a list of positions in the reference list.
using TCitationSpec = std::vector<std::vector<int>>;

// One case: a style made by a builder and changed by Setup, references and citations (changed by
// Refine), and the citations' texts in one line.
class CitationTest;
// Setup and Refine may be null, which leaves the built style or the references and groups as they
// are. Expected joins the citations with " | ".
struct TStyleCase {
  const char* Name;
  std::function<void(TStyleConfigFile&)> Setup;
  std::vector<TRefSpec> Refs;
  std::vector<TCitationSpec> Citations;
  std::string Expected;
  // Runs once the references and groups exist, so it can set the prefix, suffix or pages of a
  // reference, or rewire a group, before anything is formatted.
  std::function<void(CitationTest&)> Refine = nullptr;
};

// Holds one document at a time. The formatter gets pointers to the pool and the groups, so these
// must stay in place until a formatting has ended.
class CitationTest : public ::testing::Test {
 public:
  void SetUp() override { test::FillStandardMetaData(*GetItemMetaDataManager()); }

  // ID and UID come from the position in the pool, counted from 1, so they are unique within a
  // document and start again at 1 after the pool is cleared.
  TFmtReference* AddRef(const TRefSpec& Spec) {
    auto ref = MakeItem<TFmtReference>();
    const int32_t n = FPool.Count() + 1;
    ref->SetID(n);
    // The number fills the first eight hexadecimal digits: the first reference gets
    // {00000001-0000-4000-8000-000000000000}, the tenth begins with 0000000A. The UIDs matter
    // because earlier citations are recognised by them.
    ref->SetUID(WideStringToGUID(Format(u"{%.8X-0000-4000-8000-000000000000}", {n})));
    ref->SetAuthor(Spec.Author);
    // An author text of spaces alone counts as anonymous too, because it is trimmed before the
    // check.
    ref->SetIsAnonymous(Trim(WideString(Spec.Author)).empty());
    ref->SetYear(Spec.Year);
    ref->SetTitle(Spec.Title);
    FPool.AddItem(ref);
    return ref.get();
  }
  void AddRefs(std::initializer_list<TRefSpec> Specs) {
    for (const TRefSpec& spec : Specs) AddRef(spec);
  }
  TFmtReference* Ref(int Index) { return FPool.GetItems(Index); }
  TFmtRefGroupStore& AllGroups() { return FAllGroups; }

  // The document's citations, numbered in order of appearance: a group that cites references
  // grouped the same way before is a mirror of the first such group.
  void SetCitations(const std::vector<TCitationSpec>& Citations) {
    // The key is the list of positions in its order, so {0, 2} and {2, 0} would be two separate
    // groups with two numbers.
    std::map<std::vector<int>, TFmtRefGroup*> mains;
    int32_t number = 0;
    for (const TCitationSpec& spec : Citations) {
      // Citations are appended to those already there. To describe another document, the old
      // citations, groups and references have to be cleared first, as RunCases does.
      auto& list = FCitations.emplace_back(std::make_unique<TFmtRefGroups>());
      for (const std::vector<int>& refs : spec) {
        TFmtRefGroup* group = FAllGroups.Add(TFmtRefGroup::New());
        for (int index : refs) group->AddReference(Ref(index));
        if (auto main = mains.find(refs); main != mains.end()) {
          // A mirror repeats its main group's number and does not advance the counter. For the
          // citations {{0}} and {{1}, {0}} the groups are numbered 1, 2 and 1.
          group->SetIsMirror(true);
          group->SetMirrorMain(main->second);
          group->SetBibNum(main->second->BibNum());
        } else {
          mains.emplace(refs, group);
          group->SetBibNum(++number);
        }
        list->Add(group);
      }
    }
  }

  // Formats every citation as the add-in does, one formatter for the document, and answers
  // the text of each ("-" for a citation that cannot be formatted).
  std::vector<std::string> FormatAll(const TStyleConfigFile& Style) {
    // A new formatter per call means that whatever carries over between two calls can only sit on
    // the references, the groups or the citations of the fixture.
    TCitationFormater formater;
    formater.SetStyle(&Style);
    formater.SetReferences(&FPool);
    TWideStringList cited;
    formater.SetCitedRefUIDs(&cited);
    formater.DoPrepareForAll();
    formater.SetAllRefGroups(&FAllGroups.View());
    std::vector<std::unique_ptr<TQZRtfProducer>> producers;
    for (const auto& citation : FCitations) {
      formater.SetGroups(citation.get());
      formater.SetUseSecondTemplates(false);
      // Each producer is allocated on its own, so its address holds while the vector grows. The
      // formatter still points to the producer of the citation before until the next SetProducer.
      TQZRtfProducer& producer = *producers.emplace_back(std::make_unique<TQZRtfProducer>());
      formater.SetProducer(&producer);
      // The producer is already in the list at this point, so the answered texts keep the same
      // positions as the citations even when one is skipped.
      if (!formater.CanExecute()) continue;
      formater.DoPrepare();
      formater.SetCurrentPositionFontName(u"Times New Roman");
      // The size is in half points, so 24 is 12 point text.
      formater.SetCurrentPositionFontSize(24);
      formater.DoExecute();
      // The UIDs are added only after the citation is written, so its own references still count
      // as cited for the first time in it. All members of a group are added, not just the first,
      // which is the one an author-year citation shows.
      for (TFmtRefGroup* group : *citation) {
        for (int32_t j = 0; j < group->References().Count(); ++j) {
          cited.Add(GUIDToWideString(group->References().GetItems(j)->UID()));
        }
      }
    }
    // This must come before the texts are read, or the last citation would lack its end. It also
    // detaches the formatter from the producers, which are declared after it and so are destroyed
    // first.
    formater.SetProducer(nullptr);  // the last citation's held-back run goes into its producer
    std::vector<std::string> texts;
    for (const auto& producer : producers) texts.push_back(U8(producer->PureText()));
    return texts;
  }
  // The citations in one line, " | " between them.
  std::string FormatLine(const TStyleConfigFile& Style) {
    std::string line;
    // The separator is written only once the line has content, so an empty first text leaves no
    // trace: "" followed by "(A)" gives "(A)".
    for (const std::string& text : FormatAll(Style)) line += (line.empty() ? "" : " | ") + text;
    return line;
  }
  // Make is called anew for each case, so what one Setup changes never reaches the next case.
  void RunCases(std::unique_ptr<TStyleConfigFile> (*Make)(), const std::vector<TStyleCase>& Cases) {
    for (const TStyleCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      // Cleared from the outside in: the citations point to groups, and the groups refer to
      // references, so nothing is left pointing at something already removed.
      FCitations.clear();
      FAllGroups.Clear();
      FPool.Clear();
      for (const TRefSpec& spec : c.Refs) AddRef(spec);
      SetCitations(c.Citations);
      if (c.Refine) c.Refine(*this);
      std::unique_ptr<TStyleConfigFile> style = Make();
      if (c.Setup) c.Setup(*style);
      EXPECT_EQ(FormatLine(*style), c.Expected);
    }
  }
  // A snapshot of the stored references; equal snapshots before and after a formatting show that
  // nothing it worked out ended up in the saved data.
  WideString PoolXml() const {
    WideString xml;
    FPool.SaveToXML(xml);
    return xml;
  }

 protected:
  // Members are destroyed in reverse order of declaration, so the environment outlives the
  // references and groups, and the citation lists go before the groups they point to.
  test::ModelEnv FEnv;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FAllGroups;
  std::vector<std::unique_ptr<TFmtRefGroups>> FCitations;
};

// ---------------------------------------------------------------------------------------------
// Author-year citations
// ---------------------------------------------------------------------------------------------

TQZStyleCitation& CitationOf(TStyleConfigFile& Style) {
  return Style.DefaultLayer().References().Citation();
}
// Only the first template is reached, which is the only one the two builders add. AddField
// appends, so a field added through this lands after the year or the closing bracket.
TQZStyleTemplateFields& FieldsOf(TStyleConfigFile& Style) {
  return CitationOf(Style).Templates().GetItem(0).Fields();
}
// Has the signature of a Setup, so cases pass it directly when omission is the only change they
// need.
void OmitRepeated(TStyleConfigFile& Style) { CitationOf(Style).SetOmitRepeated(true); }

TEST_F(CitationTest, AuthorYearCitationsWriteEachGroupsFirstReference) {
  // A part shows only the first reference of its group: the group {0, 1, 2} gives one part,
  // "Smith, 2001". Two names are both written, three fall under the abbreviation.
  RunCases(AuthorYearStyle,
           {
               {"two authors",
                nullptr,
                {{u"Smith, J", 2001}, {u"Jones, A", 1999}},
                {{{0}, {1}}},
                "(Smith, 2001; Jones, 1999)"},
               {"two names and three",
                nullptr,
                {{u"Smith, J; Jones, A", 2001}, {u"Brown, B; Clark, C; Davis, D", 1999}},
                {{{0}, {1}}},
                "(Smith & Jones, 2001; Brown et al., 1999)"},
               {"a group of three writes its first",
                nullptr,
                {{u"Smith, J", 2001}, {u"Jones, A", 1999}, {u"Brown, B", 1998}},
                {{{0, 1, 2}}},
                "(Smith, 2001)"},
               {"the citation's own prefix, suffix and pages",
                [](TStyleConfigFile& S) {
                  // Only the first reference has pages, so its part ends in ", p. 5", while the
                  // second part shows neither this text nor a page.
                  AddField(FieldsOf(S), scftText, u" ,*p.*");  // goes with the pages
                  AddField(FieldsOf(S), scftCitedPages);
                },
                {{u"Smith, J", 2001}, {u"Jones, A", 1999}},
                {{{0}, {1}}},
                "(see Smith, 2001, p. 5; Jones, 1999 and others)",
                [](CitationTest& T) {
                  // The citation's own prefix belongs to its part and so stands inside the style's
                  // bracket, "(see Smith"; the suffix of the last part likewise comes before the
                  // closing one.
                  T.Ref(0)->SetCitPrefix(u"see ");
                  T.Ref(0)->SetCitPages(u"5");
                  T.Ref(1)->SetCitSuffix(u" and others");
                }},
               {"two-digit years",
                [](TStyleConfigFile& S) { CitationOf(S).SetYearFormat(scyfTwoDigits); },
                {{u"Smith, J", 2001}, {u"Jones, A", 1999}},
                {{{0}, {1}}},
                "(Smith, '01; Jones, '99)"},
               {"the citation leaves author and year out",
                nullptr,
                {{u"Smith, J", 2001}},
                {{{0}}},
                "",  // "(" and ")" meet and vanish
                [](CitationTest& T) {
                  // With both fields empty the ", " between them is dropped as well, which leaves
                  // nothing between the style's prefix and suffix.
                  T.Ref(0)->SetCitOmitAuthors(true);
                  T.Ref(0)->SetCitOmitYear(true);
                }},
           });
}

TEST_F(CitationTest, ARepeatedAuthorIsLeftOutOfTheNextPart) {
  // Here the brackets belong to the template and the style's own prefix and suffix are emptied.
  // When the second part drops its author, the ")" of the first part and the " (" of the second go
  // too, so both years share one pair: "Smith (2001; 2003)".
  auto narrative = [](TStyleConfigFile& S) {
    OmitRepeated(S);
    TQZStyleCitation& c = CitationOf(S);
    c.Prefix().SetText(u"");
    c.Suffix().SetText(u"");
    TQZStyleTemplateFields& f = FieldsOf(S);
    f.Clear();
    AddField(f, scftField, u"author");
    AddField(f, scftText, u" (");
    AddField(f, scftField, u"year");
    AddField(f, scftText, u")");
  };
  // Positions 0 and 1 share an author but not a year, so they need no ambiguity mark and omission
  // is the only thing that can change their parts. Position 2 breaks the sequence.
  const std::vector<TRefSpec> smiths = {
      {u"Smith, J", 2001, u"One"}, {u"Smith, J", 2003, u"Two"}, {u"Jones, A", 1999}};
  // A part is compared with the one just before it in the same citation. In {0}, {2}, {1} another
  // author stands between, so the name is written again; a new citation starts afresh; and after
  // the group {0, 2}, which holds two references, the author is kept as well.
  RunCases(AuthorYearStyle,
           {
               {"without omission", nullptr, smiths, {{{0}, {1}}}, "(Smith, 2001; Smith, 2003)"},
               {"omitted", OmitRepeated, smiths, {{{0}, {1}}}, "(Smith, 2001; 2003)"},
               {"omitted with its own separator",
                [](TStyleConfigFile& S) {
                  OmitRepeated(S);
                  // Replaces the "; " only in front of a part whose author is left out, so parts
                  // by different authors keep the normal separator.
                  CitationOf(S).SetOmitRepeated_Sep(u", ");
                },
                smiths,
                {{{0}, {1}}},
                "(Smith, 2001, 2003)"},
               {"only after the same author",
                OmitRepeated,
                smiths,
                {{{0}, {2}, {1}}},
                "(Smith, 2001; Jones, 1999; Smith, 2003)"},
               {"never the first part",
                OmitRepeated,
                smiths,
                {{{0}}, {{1}}},
                "(Smith, 2001) | (Smith, 2003)"},
               {"not after a group of two",
                OmitRepeated,
                smiths,
                {{{0, 2}, {1}}},
                "(Smith, 2001; Smith, 2003)"},
               {"narrative", narrative, smiths, {{{0}, {1}}}, "Smith (2001; 2003)"},
           });
}

TEST_F(CitationTest, AnOmittedAuthorComesBackBesideCitedPagesAndOmissionNeedsEmptySuffixes) {
  // One author in all three parts: without pages or suffixes only the first part shows the name,
  // so each name that comes back is due to the case.
  AddRefs({{u"Smith, J", 2001, u"One"}, {u"Smith, J", 2003, u"Two"}, {u"Smith, J", 2005, u"3"}});
  SetCitations({{{0}, {1}, {2}}});
  auto style = AuthorYearStyle();
  OmitRepeated(*style);
  // With this on, pages bring the author back in their own part and in the part after it. Pages on
  // the second part give "Smith, 2003: 7; Smith, 2005"; pages on the third leave the second part
  // as the bare "2003".
  CitationOf(*style).SetOmitRepeated_NoOmit(true);
  AddField(FieldsOf(*style), scftText, u" :*");  // goes with the pages
  AddField(FieldsOf(*style), scftCitedPages);
  struct Case {
    const char* Name;
    int PagesOn;   // the reference with cited pages, -1 none
    int SuffixOn;  // the reference with a suffix, -1 none
    std::string Expected;
  };
  const Case cases[] = {
      {"no pages", -1, -1, "(Smith, 2001; 2003; 2005)"},
      {"pages on the second part", 1, -1, "(Smith, 2001; Smith, 2003: 7; Smith, 2005)"},
      {"pages on the third part", 2, -1, "(Smith, 2001; 2003; Smith, 2005: 7)"},
      {"a suffix on the second part", -1, 1, "(Smith, 2001; Smith, 2003 ff.; Smith, 2005)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int i = 0; i < 3; ++i) {
      // Pages and suffix are set on all three references in every round, which also wipes what the
      // case before had set. An index of -1 matches no reference and so leaves all of them empty.
      Ref(i)->SetCitPages(i == c.PagesOn ? u"7" : u"");
      Ref(i)->SetCitSuffix(i == c.SuffixOn ? u" ff." : u"");
    }
    EXPECT_EQ(FormatLine(*style), c.Expected);
  }
}

TEST_F(CitationTest, NamesAreAbbreviatedOnceTheReferenceWasCitedBefore) {
  // Three names stay below a limit of six, so a first citation lists them in full. Later citations
  // keep the limit of three and shorten to one name.
  auto fullFirst = [](TStyleConfigFile& S) {
    TQZStyleAuthorAbbrev& first = CitationOf(S).AuthorLists().AbbrevFirst();
    first.SetNumMore(6);
    first.SetNumList(6);
  };
  const std::vector<TRefSpec> refs = {{u"Smith, J; Jones, A; Brown, B", 2001},
                                      {u"Clark, C; Davis, D; Evans, E", 2002}};
  // In the second citation the first reference was cited before and is shortened, while the second
  // is new and written in full. In the third citation both are known, so both are shortened,
  // whatever their order.
  RunCases(AuthorYearStyle,
           {
               {"the same at every citation",
                nullptr,
                refs,
                {{{0}}, {{0}, {1}}, {{1}}},
                "(Smith et al., 2001) | (Smith et al., 2001; Clark et al., 2002) | "
                "(Clark et al., 2002)"},
               {"in full at the first",
                fullFirst,
                refs,
                {{{0}}, {{0}, {1}}, {{1}, {0}}},
                "(Smith, Jones & Brown, 2001) | (Smith et al., 2001; Clark, Davis & Evans, 2002) "
                "| (Clark et al., 2002; Smith et al., 2001)"},
           });
}

TEST_F(CitationTest, YearLettersTitlesInitialsAndAuthorsTellAlikeCitationsApart) {
  // Builds a Setup from a letter rule and a choice about omission. The ", " separator is set in
  // either case but shows only before a part without its author, so without omission the parts are
  // still joined by "; ".
  auto letters = [](TSCAmbYearLetter Rule, bool Omit) {
    // Captured by value because the returned function runs after this call has ended.
    return [Rule, Omit](TStyleConfigFile& S) {
      S.AmbiguousCitationSetting().SetAddLetterForYear(Rule);
      CitationOf(S).SetOmitRepeated_Sep(u", ");
      if (Omit) OmitRepeated(S);
    };
  };
  // The first two agree in author and year and differ only in title. They get "a" and "b" in the
  // order of the reference list, while the third shares its year but not its author and gets no
  // letter.
  const std::vector<TRefSpec> twoSmiths = {
      {u"Smith, J", 2001, u"One"}, {u"Smith, J", 2001, u"Two"}, {u"Jones, A", 2001, u"Three"}};
  // Two authors with two works each in the same year, so that an "a" or "b" of one author can come
  // right after a year of the other.
  const std::vector<TRefSpec> twoPairs = {{u"Lee, K", 2001, u"One"},
                                          {u"Lee, K", 2001, u"Two"},
                                          {u"Smith, J", 2001, u"Three"},
                                          {u"Smith, J", 2001, u"Four"}};
  // For the same two works one rule repeats the year, "2001a, 2001b", and the other leaves it out
  // after the first, "2001a, b". In the last case both works would read "Smith et al."; one more
  // name each, Jones and Clark, is enough to tell them apart.
  RunCases(AuthorYearStyle,
           {
               {"no rule", nullptr, twoSmiths, {{{0}, {1}}}, "(Smith, 2001; Smith, 2001)"},
               {"year and letter",
                letters(scaylYearLetter, true),
                twoSmiths,
                {{{0}, {1}, {2}}},
                "(Smith, 2001a, 2001b; Jones, 2001)"},
               {"letters after the year",
                letters(scaylLetter, true),
                twoSmiths,
                {{{0}, {1}}},
                "(Smith, 2001a, b)"},
               {"the letter alone needs the left-out author",
                letters(scaylLetter, false),
                twoSmiths,
                {{{0}, {1}}},
                "(Smith, 2001a; Smith, 2001b)"},
               // After another author's year the letter would read as belonging to that year.
               {"the letter alone never follows another author",
                letters(scaylLetter, true),
                twoPairs,
                {{{0}, {3}}, {{1}, {2}}},
                "(Lee, 2001a; Smith, 2001b) | (Lee, 2001b; Smith, 2001a)"},
               {"titles",
                [](TStyleConfigFile& S) { S.AmbiguousCitationSetting().SetAddTitle(scaatFull); },
                twoSmiths,
                {{{0}}, {{1}}},
                "(Smith, 2001, One) | (Smith, 2001, Two)"},
               {"initials",
                [](TStyleConfigFile& S) {
                  // Only the two authors who share surname and year get an initial; the third is
                  // unique by surname and stays without one.
                  S.AmbiguousCitationSetting().SetIncludeNameInitials(scniAbbrev);
                },
                {{u"Smith, John", 2001}, {u"Smith, Paul", 2001}, {u"Jones, A", 2001}},
                {{{0}, {1}, {2}}},
                "(Smith J, 2001; Smith P, 2001; Jones, 2001)"},
               {"more authors",
                [](TStyleConfigFile& S) { S.AmbiguousCitationSetting().SetAddAuthors(true); },
                {{u"Smith, J; Jones, A; Brown, B", 2001}, {u"Smith, J; Clark, C; Davis, D", 2001}},
                {{{0}, {1}}},
                "(Smith, Jones et al., 2001; Smith, Clark et al., 2001)"},
           });
}

// A mark told two references apart by what their first citation shows; later citations keep
// that form even where the style abbreviates further at later citations.
TEST_F(CitationTest, InitialsTellTwoReferencesApartAtEveryCitation) {
  // The first two are alike as long as only surnames show. The third has no counterpart and shows
  // how an unmarked reference behaves under the same limits.
  AddRefs({{u"Smith, John; Jones, A; Brown, B", 2001},
           {u"Smith, Paul; Jones, A; Brown, B", 2001},
           {u"Lee, K; Jones, A; Brown, B", 2001}});
  // Each reference is cited twice. The third one is written in full and then as "Lee et al.",
  // which proves that the shorter later form is in force while the marked pair keeps its long
  // form.
  SetCitations({{{0}, {1}}, {{1}, {0}}, {{2}}, {{2}}});
  auto style = AuthorYearStyle();
  style->AmbiguousCitationSetting().SetIncludeNameInitials(scniAbbrev);
  TQZStyleAuthorAbbrev& first = CitationOf(*style).AuthorLists().AbbrevFirst();
  first.SetNumMore(6);
  first.SetNumList(6);
  EXPECT_EQ(FormatLine(*style),
            "(Smith J, Jones A & Brown B, 2001; Smith P, Jones A & Brown B, 2001) | "
            "(Smith P, Jones A & Brown B, 2001; Smith J, Jones A & Brown B, 2001) | "
            "(Lee, Jones & Brown, 2001) | (Lee et al., 2001)");
}

TEST_F(CitationTest, AnonymousWorksAreCitedByTheirTitleWithoutATitleTwice) {
  AddRefs({{u"", 2001, u"Annual report"}, {u"Smith, J", 2002, u"Methods"}});
  SetCitations({{{0}, {1}}, {{0}}});
  auto style = AuthorYearStyle();
  // The title takes the author's place, so the title field of the same part stays empty and its ",
  // " goes with it: "Annual report, 2001". The reference with an author still shows its title.
  style->SetAnonymousWorks(scawFullTitle);
  AddField(FieldsOf(*style), scftText, u", ");
  AddField(FieldsOf(*style), scftField, u"title");
  EXPECT_EQ(FormatLine(*style),
            "(Annual report, 2001; Smith, 2002, Methods) | (Annual report, 2001)");
  // A fixed text does not use up the title, so here the part shows both: "Anon., 2001, Annual
  // report".
  style->SetAnonymousWorks(scawText);
  style->SetAnonymousWorks_Text(u"Anon.");
  EXPECT_EQ(FormatLine(*style),
            "(Anon., 2001, Annual report; Smith, 2002, Methods) | (Anon., 2001, Annual report)");
  // A citation that leaves the author out writes the title: the anonymous text written by an
  // earlier citation does not stand for it here.
  style->SetAnonymousWorks(scawFullTitle);
  // The flag sits on the reference, not on one citation, so both citations of this work now leave
  // the author out. The check below reads the second one.
  Ref(0)->SetCitOmitAuthors(true);
  // This state lives on the shared reference and outlasts the formatter that set it, so the next
  // formatting starts with it true and must still write the title.
  EXPECT_EQ(Ref(0)->AnonymousOutputed(), true);  // left by the first formatting
  EXPECT_EQ(FormatAll(*style)[1], "(2001, Annual report)");
}

TEST_F(CitationTest, TranslatedAuthorsAreFormattedLikeTheAuthors) {
  AddRefs({{u"王, 小明; 李, 红; 张, 伟", 2001}, {u"王, 小明", 2002}});
  // The translated names use the same "Surname, Given" form with semicolons, so they can be split,
  // abbreviated and joined by the rules for authors: three names become "Wang et al.", one stays
  // "Wang".
  Ref(0)->SetValues(u"_translated_author", u"Wang, Xiaoming; Li, Hong; Zhang, Wei");
  Ref(1)->SetValues(u"_translated_author", u"Wang, Xiaoming");
  SetCitations({{{0}, {1}}});
  auto style = AuthorYearStyle();
  // Redirects the author field at position 0 to the translated names; the names in the author text
  // then appear nowhere in the result.
  FieldsOf(*style).Items(0).SetText(u"_translated_author");
  EXPECT_EQ(FormatLine(*style), "(Wang et al., 2001; Wang, 2002)");
}

// ---------------------------------------------------------------------------------------------
// Numbered citations
// ---------------------------------------------------------------------------------------------

TEST_F(CitationTest, NumbersOfACitationBecomeRanges) {
  const std::vector<TRefSpec> refs = {
      {u"A, A", 2001}, {u"B, B", 2001}, {u"C, C", 2001}, {u"D, D", 2001}, {u"E, E", 2001}};
  // Builds a Setup that changes only the range interval, to compare it with the style's default on
  // the same citation.
  auto interval = [](int32_t N) {
    return [N](TStyleConfigFile& S) { CitationOf(S).SetNumberRngInterval(N); };
  };
  // The citations number the references 1 to 5 in order of appearance first.
  const TCitationSpec all = {{0}, {1}, {2}, {3}, {4}};
  // Numbers follow first appearance, so this opening citation fixes position 0 as 1 up to position
  // 4 as 5. The citation after it can then pick numbers with gaps or out of order.
  RunCases(NumericStyle,
           {
               {"1, 2, 3 and 5", nullptr, refs, {all, {{0}, {1}, {2}, {4}}}, "[1-5] | [1-3,5]"},
               {"1, 2 and 5", nullptr, refs, {all, {{0}, {1}, {4}}}, "[1-5] | [1-2,5]"},
               {"interval 2", interval(2), refs, {all, {{0}, {1}, {4}}}, "[1-5] | [1,2,5]"},
               {"out of order", nullptr, refs, {all, {{2}, {0}, {1}}}, "[1-5] | [3,1-2]"},
               {"without ranges",
                [](TStyleConfigFile& S) { CitationOf(S).SetUseNumberRange(false); },
                refs,
                {all, {{0}, {1}, {2}, {4}}},
                "[1],[2],[3],[4],[5] | [1],[2],[3],[5]"},
               {"ranges but no number field",
                [](TStyleConfigFile& S) {
                  // Ranges stay switched on, but without a number field the citation is written
                  // part by part, so each year has its own brackets and is not compressed.
                  FieldsOf(S).Items(1).SetFieldType(scftField);
                  FieldsOf(S).Items(1).SetText(u"year");
                },
                refs,
                {{{0}, {1}}},
                "[2001],[2001]"},
               {"the citation's own prefix and suffix",
                nullptr,
                refs,
                {all, {{0}, {1}, {2}, {4}}},
                "see [1],[2-4],[5], p. 5 | see [1],[2-3],[5], p. 5",
                [](CitationTest& T) {
                  // A number with its own prefix or suffix cannot join a range, as that text has
                  // to stand outside the brackets. Of 1 to 5 only 2 to 4 are compressed: "see
                  // [1],[2-4],[5], p. 5". Both citations hold these references, so both show it.
                  T.Ref(0)->SetCitPrefix(u"see ");
                  T.Ref(4)->SetCitSuffix(u", p. 5");
                }},
           });
}

TEST_F(CitationTest, GroupsOfReferencesAreNumberedByGroupOrMember) {
  const std::vector<TRefSpec> refs = {
      {u"A, A", 2001}, {u"B, B", 2001}, {u"C, C", 2001}, {u"D, D", 2001}};
  // Builds a Setup that switches group numbering on; without it a group counts as a single number
  // however many references it holds.
  auto groups = [](TSCGroupNumbering Numbering) {
    return [Numbering](TStyleConfigFile& S) {
      S.GroupOptions().SetEnabled(true);
      S.GroupOptions().SetNumbering(Numbering);
    };
  };
  // The group {1, 2, 3} has number 2. Cited whole it is just "2", even with letters on, and joins
  // 1 as "1-2". Letters appear only when some members are cited.
  RunCases(NumericStyle, {
                             {"group numbering off", nullptr, refs, {{{0}, {1, 2, 3}}}, "[1-2]"},
                             {"members in letters, all cited",
                              groups(scgnAsciiLower),
                              refs,
                              {{{0}, {1, 2, 3}}},
                              "[1-2]"},
                             {"members in letters, some cited",
                              groups(scgnAsciiLower),
                              refs,
                              {{{0}, {1, 2, 3}}, {{1, 3}}},
                              "[1-2] | [2a,c]",
                              [](CitationTest& T) {
                                // Groups are stored in order of citation, so 2 is the group {1, 3}
                                // of the second citation and 1 is the full group. SetCitations saw
                                // {1, 3} as new and numbered it 3; linked to its main group it is
                                // written as 2, with the letters of the first and third member,
                                // "2a,c".
                                TFmtRefGroup* some = T.AllGroups().Items(2);
                                some->SetIsMirror(true);
                                some->SetMirrorMain(T.AllGroups().Items(1));
                              }},
                         });
}

TEST_F(CitationTest, AMirrorWithoutItsMainGroupStopsTheNumberedCitation) {
  AddRefs({{u"A, A", 2001}, {u"B, B", 2001}});
  SetCitations({{{0}}, {{1}, {0}}});
  // Group 2 is the second mention of the first reference. It still says it is a mirror but no
  // longer has a main group to take its number from, and formatting stops with an exception
  // instead of writing a number.
  FAllGroups.Items(2)->SetMirrorMain(nullptr);
  EXPECT_THROW(FormatAll(*NumericStyle()), EAssertionFailed);
}

// ---------------------------------------------------------------------------------------------
// A document formatted as a whole
// ---------------------------------------------------------------------------------------------

TEST_F(CitationTest, ADocumentFormattedTwiceComesOutTheSameAndItsReferencesHoldNoStandIns) {
  // Each set of references calls for a different treatment: position 0 is anonymous, 1 and 2 need
  // year letters, 3 and 4 need initials, 5 and 6 need a second author.
  AddRefs({{u"", 2001, u"Annual report"},
           {u"Smith, J", 2001, u"One"},
           {u"Smith, J", 2001, u"Two"},
           {u"Smith, John; Jones, A; Brown, B", 2003},
           {u"Smith, Paul; Jones, A; Brown, B", 2003},
           {u"Lee, K; Clark, C; Davis, D", 2004},
           {u"Lee, K; Evans, E; Davis, D", 2004}});
  // The later citations repeat references in another order or company, so the results depend both
  // on what was cited before and on which part comes first.
  SetCitations({{{0}, {1}, {2}}, {{3}, {4}}, {{5}, {6}}, {{2}, {1}}, {{0}}, {{4}, {3}, {6}}});
  auto style = AuthorYearStyle();
  OmitRepeated(*style);
  style->SetAnonymousWorks(scawFullTitle);
  TQZStyleAmbiguousSetting& amb = style->AmbiguousCitationSetting();
  amb.SetAddLetterForYear(scaylLetter);
  CitationOf(*style).SetOmitRepeated_Sep(u", ");
  amb.SetIncludeNameInitials(scniAbbrev);
  amb.SetAddAuthors(true);
  // Taken before any formatting. The titles written as authors, the letters and the added initials
  // must not show up in the saved form of the references.
  const WideString before = PoolXml();
  const std::vector<std::string> first = FormatAll(*style);
  EXPECT_EQ(PoolXml(), before);
  EXPECT_EQ(Ref(0)->Author(), u"");
  // The second run starts from references that still carry the first run's prepared state, but
  // with a new formatter and an empty list of cited references. Equal texts show that this state
  // is worked out anew.
  const std::vector<std::string> second = FormatAll(*style);
  EXPECT_EQ(second, first);
  EXPECT_EQ(PoolXml(), before);
  // Stops the test here if the count is off, because the lines below index into the vector.
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0], "(Annual report, 2001; Smith, 2001a, b)");
  EXPECT_EQ(first[1], "(Smith J et al., 2003; Smith P et al., 2003)");
  EXPECT_EQ(first[2], "(Lee, Clark et al., 2004; Lee, Evans et al., 2004)");
  EXPECT_EQ(first[3], "(Smith, 2001b, 2001a)");  // only a later letter stands alone
  EXPECT_EQ(first[4], "(Annual report, 2001)");
}

// One formatter serves every citation, each with its own producer: the run a citation holds
// back at its end goes into that citation's producer when the next citation's is set.
TEST_F(CitationTest, TheHeldBackRunOfACitationGoesIntoItsOwnProducer) {
  AddRefs({{u"Smith, J", 2001}, {u"Jones, A", 1999}});
  SetCitations({{{0}}, {{1}}});
  auto style = AuthorYearStyle();
  // The steps of FormatAll are written out here so that the producers can be read between them. No
  // list of cited references is set, so each reference counts as cited for the first time.
  TCitationFormater formater;
  formater.SetStyle(style.get());
  formater.SetReferences(&FPool);
  formater.DoPrepareForAll();
  TQZRtfProducer first;
  TQZRtfProducer second;
  formater.SetGroups(FCitations[0].get());
  formater.SetProducer(&first);
  ASSERT_TRUE(formater.CanExecute());
  formater.DoPrepare();
  ASSERT_TRUE(formater.DoExecute());
  EXPECT_EQ(U8(first.PureText()), "(Smith, 2001");  // ")" is held back
  formater.SetGroups(FCitations[1].get());
  // Changing the producer is what releases the held-back run, and it goes to the old producer.
  // Setting the groups just before has not touched it.
  formater.SetProducer(&second);
  EXPECT_EQ(U8(first.PureText()), "(Smith, 2001)");
  formater.DoPrepare();
  ASSERT_TRUE(formater.DoExecute());
  EXPECT_EQ(U8(first.PureText()), "(Smith, 2001)");
  // Asking for the result also flushes the held-back end of the current citation, so this has to
  // come before the plain text of the second producer is compared.
  EXPECT_EQ(U8(formater.GetResult().substr(0, 5)), "{\\rtf");
  EXPECT_EQ(U8(second.PureText()), "(Jones, 1999)");
  // Reading the first citation's document again: its producer, set again, holds all of it.
  formater.SetProducer(&first);
  const std::string rtf = U8(formater.GetResult());
  // The space ends the last RTF control word of the run, the bracket is its text, and the braces
  // close the run and the document: the suffix is the last thing written.
  EXPECT_NE(rtf.find(" )}}"), std::string::npos) << rtf;
}

// A template part in a plain font takes the face and size of the text at the citation.
TEST_F(CitationTest, PlainFontsTakeTheDocumentFontAtTheCitation) {
  AddRefs({{u"Smith, J", 2001}});
  SetCitations({{{0}}});
  auto style = AuthorYearStyle();
  // Position 2 is the year. Both its face and its size are marked as not plain, so neither may be
  // replaced; the other fields keep the builder's fonts.
  TQZStyleFont& year = FieldsOf(*style).Items(2).Font();
  year.SetName(u"Arial");
  year.SetPlainName(false);
  year.SetSize(16);
  year.SetPlainSize(false);
  TCitationFormater formater;
  formater.SetStyle(style.get());
  formater.SetReferences(&FPool);
  formater.SetGroups(FCitations[0].get());
  TQZRtfProducer producer;
  formater.SetProducer(&producer);
  // DoPrepareForAll has not been called in this test, so this first preparation runs it as well.
  formater.DoPrepare();
  // Can be set after the preparation because the document font is put in when text is written; it
  // only has to be known before DoExecute.
  formater.SetCurrentPositionFontName(u"Courier New");
  formater.SetCurrentPositionFontSize(22);
  ASSERT_TRUE(formater.DoExecute());
  const std::string rtf = U8(formater.GetResult());
  EXPECT_NE(rtf.find("Courier New"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Arial"), std::string::npos) << rtf;
  // RTF gives sizes in half points: the author has the document's font at 22, the year its own
  // font at 16, each with its own entry in the font table.
  EXPECT_NE(rtf.find("{\\f0\\fs22\\cf1 Smith}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\f1\\fs16\\cf1 2001}"), std::string::npos) << rtf;
}

TEST_F(CitationTest, ACitationNeedsItsInputsAndATemplate) {
  AddRefs({{u"Smith, J", 2001}});
  SetCitations({{{0}}});
  auto style = AuthorYearStyle();
  TQZRtfProducer producer;
  TFmtRefGroups none;
  TCitationFormater formater;
  // The inputs are then added one at a time, so each check shows which of them was still lacking.
  EXPECT_FALSE(formater.CanExecute());
  formater.SetStyle(style.get());
  formater.SetGroups(FCitations[0].get());
  formater.SetProducer(&producer);
  EXPECT_FALSE(formater.CanExecute());  // no references
  formater.SetReferences(&FPool);
  EXPECT_TRUE(formater.CanExecute());
  // A list of groups is set but it is empty, which is refused just like having none.
  formater.SetGroups(&none);
  EXPECT_FALSE(formater.CanExecute());
  formater.SetGroups(FCitations[0].get());
  // Secondary templates are used only when the style enables them and has some.
  formater.SetUseSecondTemplates(true);
  // The request is dropped, not remembered: after the style gains secondary templates it has to be
  // made again, as below.
  EXPECT_FALSE(formater.UseSecondTemplates());
  style->DefaultLayer().References().Citation().SetSecondTemplatesEnabled(true);
  // The formatter works on its own copy of the style, so each change made here takes effect only
  // when the style is set again.
  formater.SetStyle(style.get());
  formater.SetUseSecondTemplates(true);
  // Enabling is not enough; as long as the list of secondary templates is empty the first set
  // stays in use.
  EXPECT_FALSE(formater.UseSecondTemplates());
  TQZStyleTemplate& second =
      style->DefaultLayer().References().Citation().SecondaryTemplates().Add();
  AddField(second.Fields(), scftField, u"author");
  formater.SetStyle(style.get());
  formater.SetUseSecondTemplates(true);
  EXPECT_TRUE(formater.UseSecondTemplates());
  EXPECT_TRUE(formater.CanExecute());
  ASSERT_TRUE(formater.Execute());
  // Reading the result first also moves the held-back text into the producer, so that the plain
  // text below is complete.
  EXPECT_EQ(U8(formater.GetResult()).find("Smith, 2001"), std::string::npos);
  EXPECT_EQ(U8(producer.PureText()), "Smith");  // the secondary set has no prefix or suffix
  // A style without citation templates formats nothing.
  TStyleConfigFile empty;
  formater.SetStyle(&empty);
  EXPECT_FALSE(formater.CanExecute());
  // Setting the style cleared the mark left by the formatting above. With no citation template the
  // call returns without doing the preparation, so the mark stays false.
  formater.DoPrepareForAll();
  EXPECT_FALSE(formater.PrepareForAllExecuted());
}

TEST_F(CitationTest, ReferencesCitedBeforeAreFoundAsTheListGrows) {
  AddRefs({{u"Smith, J", 2001}, {u"Jones, A", 1999}});
  TCitationFormater formater;
  // Without a list, no reference counts as cited before.
  EXPECT_FALSE(formater.IsCitedBefore(*Ref(0)));
  TWideStringList cited;
  formater.SetCitedRefUIDs(&cited);
  EXPECT_FALSE(formater.IsCitedBefore(*Ref(0)));
  // Lines that are not a complete GUID are passed over without an error and match no reference,
  // even when only the last digit is lacking.
  cited.Add(u"not a reference");
  cited.Add(u"{00000001-0000-4000-8000-00000000000}");  // one digit short
  EXPECT_FALSE(formater.IsCitedBefore(*Ref(0)));
  // UIDs are compared as GUID values, so the case of the letters in the text does not matter. The
  // line is found without setting the list again, as new lines are read on the next question.
  cited.Add(LowerCase(GUIDToWideString(Ref(0)->UID())));
  EXPECT_TRUE(formater.IsCitedBefore(*Ref(0)));
  EXPECT_FALSE(formater.IsCitedBefore(*Ref(1)));
  cited.Add(GUIDToWideString(Ref(1)->UID()));
  EXPECT_TRUE(formater.IsCitedBefore(*Ref(1)));
  // The list drops from four lines to one between two questions. The shorter length tells the
  // formatter to read it from the start, so the first reference is forgotten and the second is
  // still found.
  cited.Clear();
  cited.Add(GUIDToWideString(Ref(1)->UID()));
  EXPECT_FALSE(formater.IsCitedBefore(*Ref(0)));
  EXPECT_TRUE(formater.IsCitedBefore(*Ref(1)));
}

}  // namespace
}  // namespace qz
