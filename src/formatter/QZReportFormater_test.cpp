#include "formatter/QZReportFormater.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "formatter/QZRtfProducer.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

WideString ReportUid(int N) { return Format(u"{%.8X-0000-0000-0000-00000000000A}", {N}); }

TQZStyleTemplateField& AddReportField(TQZStyleTemplateFields& Fields, TSCFieldType Type,
                                      const WideString& Text = {}, bool Required = false) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(Type);
  field.SetText(Text);
  field.SetRequired(Required);
  return field;
}

// The header as the report writes it, for a style titled "Numbered".
WideString Header(int Count, int Incorrect) {
  return Format(
      u"Proofread Report\r\nThe current use style is [Numbered]\r\nReference in current document "
      u"is %d\r\nThere is %d reference which contain incorrect field.\r\n",
      {Count, Incorrect});
}

// A numbered style: citations "[" number "]"; the reference list template author ". " title
// ". " year, with author and year required (and a text field marked required, which no check
// reads).
class ReportFormaterTest : public ::testing::Test {
 public:  // the case tables build through the fixture
  void SetUp() override { Reset(); }
  void TearDown() override {
    FGroups.Clear();
    FPool.Clear();
    ResetProcessObjects();
    SetTranslator(nullptr);
  }
  // A fresh start for each case of a table: no references, groups or citations, fresh process
  // objects and a new style; the formatter and the producer stay, as the add-ins keep theirs.
  void Reset() {
    FGroups.Clear();
    FPool.Clear();
    FMap.Clear();
    ResetProcessObjects();
    test::FillStandardMetaData(*GetItemMetaDataManager());
    FStyle = std::make_unique<TStyleConfigFile>();
    FStyle->SetTitle(u"Numbered");
    TQZStyleCitation& citation = FStyle->DefaultLayer().References().Citation();
    citation.Prefix().SetText(u"[");
    citation.Suffix().SetText(u"]");
    TQZStyleTemplate& cit = citation.Templates().Add();
    AddReportField(cit.Fields(), scftText, u"[");
    AddReportField(cit.Fields(), scftBibNum);
    AddReportField(cit.Fields(), scftText, u"]");
    TQZStyleTemplate& bib = FStyle->DefaultLayer().References().Bibliography().Templates().Add();
    bib.SetTypeName(u"Generic");
    AddReportField(bib.Fields(), scftField, u"author", true);
    AddReportField(bib.Fields(), scftText, u". ", true);
    AddReportField(bib.Fields(), scftField, u"title");
    AddReportField(bib.Fields(), scftText, u". ");
    AddReportField(bib.Fields(), scftField, u"year", true);
  }
  TQZStyleTemplateFields& BibFields() {
    return FStyle->DefaultLayer().References().Bibliography().Templates().GetItem(0).Fields();
  }

  // Reference N of the pool: "Author N", "Title N", year 2000 + N unless given.
  TFmtReference* NewRef(int N, const WideString& Author = {}, const WideString& Title = {},
                        int Year = -1) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(N);
    ref->SetUID(WideStringToGUID(ReportUid(N)));
    ref->SetAuthor(Author.empty() ? u"Author " + IntToStr(N) : Author);
    ref->SetTitle(Title.empty() ? u"Title " + IntToStr(N) : Title);
    ref->SetYear(Year < 0 ? 2000 + N : Year);
    FPool.AddItem(ref);
    return ref.get();
  }
  TFmtRefGroup* NewGroup(std::initializer_list<TFmtReference*> Refs) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    for (TFmtReference* ref : Refs) group->AddReference(ref);
    return group;
  }
  // One group per reference, each numbered and cited as "[N]" by the reference's ID.
  void CiteEachAlone(std::initializer_list<TFmtReference*> Refs) {
    for (TFmtReference* ref : Refs) {
      NewGroup({ref})->SetBibNum(ref->ID());
      Cite(ref, u"[" + IntToStr(ref->ID()) + u"]", ref->ID());
    }
  }
  void Cite(const TFmtReference* Ref, const WideString& Text, int BibNum = 0, int GroupCount = 1,
            int Page = 0) {
    FMap.Add(Ref->UID(), TCitationReportInfo{Text, Page, BibNum, GroupCount});
  }
  // Execute, FillCitationResult, GetResult; the RTF must read strictly. Answers the plain text.
  std::string Run() {
    FReport.SetStyle(FStyle.get());
    FReport.SetGroups(&FGroups.View());
    FReport.SetProducer(&FProducer);
    EXPECT_TRUE(FReport.Execute());
    FReport.FillCitationResult(FMap);
    FRtf = FReport.GetResult();
    EXPECT_EQ(test::CheckRtfDocument(test::RtfBytes(FRtf)), "");
    return U8(FProducer.PureText());
  }
  const TReportItem& Item(const TFmtReference* Ref) {
    const TReportItem* item = FReport.FindItem(Ref->UID());
    EXPECT_NE(item, nullptr);
    static const TReportItem none;
    return item != nullptr ? *item : none;
  }

  test::ModelEnv FEnv;
  std::unique_ptr<TStyleConfigFile> FStyle;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FGroups;
  TCitationReportMap FMap{101};
  TQZRtfProducer FProducer;
  TReportFormater FReport;
  WideString FRtf;
};

// ---------------------------------------------------------------------------------------------
// The lines of the report
// ---------------------------------------------------------------------------------------------

TEST_F(ReportFormaterTest, LinesNameMissingFieldsAndSuspectedCopies) {
  struct Case {
    const char* Name;
    std::function<void(ReportFormaterTest&)> Build;
    int Count;
    int Incorrect;
    std::u16string Lines;
  };
  const Case cases[] = {
      {"complete and distinct references",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone({t.NewRef(1), t.NewRef(2), t.NewRef(3)});
       },
       3, 0, u"All references are correct"},
      {"references 2 and 5 lack their year (numbered style)",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone({t.NewRef(1), t.NewRef(2, {}, {}, 0), t.NewRef(3), t.NewRef(4),
                          t.NewRef(5, {}, {}, 0)});
       },
       5, 2,
       u"Refernce [2] : Field (year) Missed; \r\n"
       u"Refernce [5] : Field (year) Missed; \r\n"},
      {"every further missing field stands on a line of its own",
       [](ReportFormaterTest& t) {
         TFmtReference* ref = t.NewRef(1, {}, {}, 0);
         ref->SetAuthor(u"");
         t.CiteEachAlone({ref});
       },
       1, 1, u"Refernce [1] : Field (author) Missed; \r\nField (year) Missed; \r\n"},
      {"a reference that no citation cites keeps an empty citation text",
       [](ReportFormaterTest& t) { t.NewGroup({t.NewRef(1, {}, {}, 0)}); }, 1, 1,
       u"Refernce  : Field (year) Missed; \r\n"},
      {"a reference cited in two groups is one reference with one line",
       [](ReportFormaterTest& t) {
         TFmtReference* ref = t.NewRef(1, {}, {}, 0);
         t.CiteEachAlone({ref, t.NewRef(2)});
         t.NewGroup({ref});
       },
       2, 1, u"Refernce [1] : Field (year) Missed; \r\n"},
      {"two references alike under different identifiers form one set",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone({t.NewRef(1, u"Smith", u"Same", 2001), t.NewRef(2),
                          t.NewRef(3, u"Smith", u"Same", 2001)});
       },
       3, 0, u"\r\nReferences [1] And [3] are suspected to be repeated references\r\n"},
      {"three alike references form one set of three",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone({t.NewRef(1, u"Smith", u"Same", 2001),
                          t.NewRef(2, u"Smith", u"Same", 2001),
                          t.NewRef(3, u"Smith", u"Same", 2001)});
       },
       3, 0, u"\r\nReferences [1] And [2] And [3] are suspected to be repeated references\r\n"},
      {"two sets, and a missing field: no blank line before the sets",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone({t.NewRef(1, u"Smith", u"Same", 2001), t.NewRef(2, u"Jones", u"Twin", 0),
                          t.NewRef(3, u"Smith", u"Same", 2001), t.NewRef(4, u"Jones", u"Twin", 0)});
       },
       4, 2,
       u"Refernce [2] : Field (year) Missed; \r\n"
       u"Refernce [4] : Field (year) Missed; \r\n"
       u"References [1] And [3] are suspected to be repeated references\r\n"
       u"References [2] And [4] are suspected to be repeated references\r\n"},
      {"alike in author and title but not in year: no set",
       [](ReportFormaterTest& t) {
         t.CiteEachAlone(
             {t.NewRef(1, u"Smith", u"Same", 2001), t.NewRef(2, u"Smith", u"Same", 2002)});
       },
       2, 0, u"All references are correct"},
      {"a required field that is not a data field is never checked",
       [](ReportFormaterTest& t) {
         AddReportField(t.BibFields(), scftCitedPages, u"_pages", true);
         t.CiteEachAlone({t.NewRef(1)});
       },
       1, 0, u"All references are correct"},
      {"a style without reference list templates requires nothing",
       [](ReportFormaterTest& t) {
         t.FStyle->DefaultLayer().References().Bibliography().Templates().Clear();
         t.CiteEachAlone({t.NewRef(1, {}, {}, 0)});
       },
       1, 0, u"All references are correct"},
      {"the field's title comes from the reference type's definitions",
       [](ReportFormaterTest& t) {
         GetReferenceTemplates()->FindTemplate(u"Generic")->GetFields(u"year")->SetTitle(u"Year");
         t.CiteEachAlone({t.NewRef(1, {}, {}, 0)});
       },
       1, 1, u"Refernce [1] : Field (Year) Missed; \r\n"},
      {"a field the definitions lack is named by its name",
       [](ReportFormaterTest& t) {
         AddReportField(t.BibFields(), scftField, u"_volume", true);
         t.CiteEachAlone({t.NewRef(1)});
       },
       1, 1, u"Refernce [1] : Field (_volume) Missed; \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    c.Build(*this);
    EXPECT_EQ(Run(), U8(Header(c.Count, c.Incorrect) + c.Lines));
  }
}

TEST_F(ReportFormaterTest, SetsHoldTheirMembersInListOrder) {
  TFmtReference* a = NewRef(1, u"Smith", u"Same", 2001);
  TFmtReference* b = NewRef(2, u"Smith", u"Same", 2001);
  TFmtReference* c = NewRef(3, u"Smith", u"Same", 2001);
  CiteEachAlone({a, NewRef(4), b, c});
  NewGroup({b});  // cited again: no member twice
  Run();
  ASSERT_EQ(FReport.RepeatItemCount(), 1);
  EXPECT_EQ(FReport.ReportItems().ReapeatCount(), 1);
  const TReportItems& set = FReport.RepeatItems(0);
  ASSERT_EQ(set.Count(), 3);
  EXPECT_EQ(set.ReapeatCount(), 3);
  EXPECT_EQ(&set.Items(0), &Item(a));
  EXPECT_EQ(&set.Items(1), &Item(b));
  EXPECT_EQ(&set.Items(2), &Item(c));
}

TEST_F(ReportFormaterTest, TheWpsWebHostReportsNoCopies) {
  TFmtRunContext wps;
  wps.BuildProfile = TBuildProfile::bpWebHostWPS;
  FReport.SetContext(wps);
  CiteEachAlone({NewRef(1, u"Smith", u"Same", 2001), NewRef(2, u"Smith", u"Same", 2001)});
  EXPECT_EQ(Run(), U8(Header(2, 0) + u"All references are correct"));
  EXPECT_EQ(FReport.RepeatItemCount(), 0);
}

TEST_F(ReportFormaterTest, TextsPassTheCatalogue) {
  SetTranslator([](WideStringView Text) -> WideString {
    if (Text == u"And") return u"和";
    if (Text == u"All references are correct") return u"全部正确";
    return WideString(Text);
  });
  CiteEachAlone({NewRef(1, u"Smith", u"Same", 2001), NewRef(2, u"Smith", u"Same", 2001)});
  EXPECT_EQ(Run(), U8(Header(2, 0) +
                      u"\r\nReferences [1] 和 [2] are suspected to be repeated references\r\n"));
}

TEST_F(ReportFormaterTest, ItemsDescribeTheirReferences) {
  TFmtReference* a = NewRef(1, u"Smith, J", u"On Things", 1999);
  a->SetMetaTemplateName(u"Journal Article");
  TFmtReference* b = NewRef(2);
  NewGroup({b, a});
  Run();
  const TReportItem& item = Item(a);
  EXPECT_EQ(item.GroupIndex, 0);
  EXPECT_EQ(item.RefIndex, 1);
  EXPECT_EQ(U8(item.Desc), "(Smith, J, 1999)");
  EXPECT_EQ(U8(item.TypeName), "Journal Article");
  EXPECT_EQ(item.Year, 1999);
  EXPECT_TRUE(item.MissedFields.empty());
}

// ---------------------------------------------------------------------------------------------
// The citation texts
// ---------------------------------------------------------------------------------------------

TEST_F(ReportFormaterTest, FillCitationResultNamesTheCitation) {
  struct Case {
    const char* Name;
    std::function<void(TStyleConfigFile&)> Style;
    TCitationReportInfo Info;
    int RefIndex;  // position of the reference in its group
    std::u16string Expected;
  };
  auto noBibNum = [](TStyleConfigFile& S) {
    S.DefaultLayer().References().Citation().Templates().GetItem(0).Fields().Clear();
  };
  const Case cases[] = {
      {"bibliography number between the citation prefix and suffix",
       nullptr,
       {u"[1-3]", 0, 7, 1},
       0,
       u"[7]"},
      {"one group: the citation text", noBibNum, {u"(Smith, 2001)", 0, 7, 1}, 0, u"(Smith, 2001)"},
      {"several groups: the citation text and the reference",
       noBibNum,
       {u"(Smith, 2001; Jones, 1999)", 0, 7, 2},
       0,
       u"(Smith, 2001; Jones, 1999) Refernce (Author 1, 2001) "},
      {"group numbering: the first half of the text and the number in the group",
       [](TStyleConfigFile& S) {
         S.GroupOptions().SetEnabled(true);
         S.GroupOptions().SetNumbering(scgnAsciiLower);
         S.GroupOptions().NumberingSuffix().SetText(u"]");
       },
       {u"[3]", 0, 3, 1},
       1,
       u"[3b]"},
      {"footnote style: the page first",
       [](TStyleConfigFile& S) { S.DefaultLayer().References().SetPosition(scfpFootnote); },
       {u"[1]", 4, 7, 1},
       0,
       u"in page 4 :[7]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    if (c.Style) c.Style(*FStyle);
    TFmtReference* ref = NewRef(1);
    TFmtReference* other = NewRef(2);
    if (c.RefIndex == 0) {
      NewGroup({ref, other});
    } else {
      NewGroup({other, ref});
    }
    FMap.Add(ref->UID(), c.Info);
    Run();
    EXPECT_EQ(U8(Item(ref).CitationOutput), U8(c.Expected));
    EXPECT_EQ(U8(Item(other).CitationOutput), "");  // not in the map
  }
}

TEST_F(ReportFormaterTest, EachEntryCarriesItsOwnPage) {
  FStyle->DefaultLayer().References().SetPosition(scfpFootnote);
  TFmtReference* a = NewRef(1, {}, {}, 0);
  TFmtReference* b = NewRef(2);
  TFmtReference* c = NewRef(3, {}, {}, 0);
  NewGroup({a});
  NewGroup({b});
  NewGroup({c});
  Cite(a, u"[1]", 1, 1, 4);
  Cite(c, u"[3]", 3, 1, 9);
  EXPECT_EQ(Run(), U8(Header(3, 2) + u"Refernce in page 4 :[1] : Field (year) Missed; \r\n"
                                     u"Refernce in page 9 :[3] : Field (year) Missed; \r\n"));
  EXPECT_EQ(U8(Item(b).CitationOutput), "");
}

// ---------------------------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------------------------

// The title in bold red 30-point type in a centred paragraph, the rest in 10-point black in a
// left-aligned one; the sizes hold whatever default size the producer has.
TEST_F(ReportFormaterTest, TheHeaderHasItsOwnSizesAndColours) {
  FProducer.SetUseDefaultFont(true);
  FProducer.SetDefaultFontSizeRTF(24);
  CiteEachAlone({NewRef(1)});
  Run();
  const std::string rtfText = test::RtfBytes(FRtf);
  EXPECT_NE(rtfText.find("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"),
            std::string::npos)
      << rtfText;
  EXPECT_NE(rtfText.find("\\par\\pard\\plain \\qc{\\fs60\\b\\cf1 Proofread Report}"),
            std::string::npos)
      << rtfText;
  EXPECT_NE(
      rtfText.find("\\par\\pard\\plain \\ql{\\fs20\\cf2 The current use style is [Numbered]}"),
      std::string::npos)
      << rtfText;
  // The lines take the producer's default size.
  EXPECT_NE(rtfText.find("{\\fs24\\cf2 All references are correct}"), std::string::npos) << rtfText;
}

TEST_F(ReportFormaterTest, TheLinesAreWrittenOncePerRun) {
  CiteEachAlone({NewRef(1, {}, {}, 0)});
  const std::string first = Run();
  FReport.GetResult();
  EXPECT_EQ(U8(FProducer.PureText()), first);
  // A new run starts a new report.
  EXPECT_EQ(Run(), first);
}

TEST_F(ReportFormaterTest, NothingWithoutStyleGroupsOrProducer) {
  FReport.SetGroups(&FGroups.View());
  FReport.SetProducer(&FProducer);
  EXPECT_FALSE(FReport.Execute());
  FReport.FillCitationResult(FMap);
  FReport.GetResult();
  EXPECT_EQ(U8(FProducer.PureText()), "");
}

}  // namespace
}  // namespace qz
