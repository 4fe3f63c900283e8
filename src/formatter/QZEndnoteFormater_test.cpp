// The reference list as the add-ins write it: the endnote list formatter over groups of
// references, with the bibliography formatter's walk, prefix fields, bookmarks and field output
// underneath. Most cases read the list as plain text: "¶" where a paragraph begins, "⟨" and "⟩"
// where a reference's bookmark opens and closes.
#include "formatter/QZEndnoteFormater.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZProcessObject.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZJournalList.h"
#include "platform/TextMeasurer.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

// Logs the list as text, and every run with its font and every paragraph with its indents.
class TListProducer : public TQZCustomProducer {
 public:
  struct TRun {
    std::string Text;
    bool Italic, Bold, SmallCaps;
    WideString FontName;
  };
  struct TPara {
    int32_t Left, Hanging, Start;
  };

  int32_t GetPosition() override { return static_cast<int32_t>(Log.size()); }
  WideString GetResult() override { return UTF8ToWide(Log); }
  void MoveData(int32_t, int32_t, int32_t) override {}
  void Clear() override {
    Log.clear();
    Runs.clear();
    Paras.clear();
    Bookmarks.clear();
  }
  void BookmarkBegin(const RawByteString& AName) override {
    Log += "⟨";
    Bookmarks.push_back(AName);
  }
  void BookmarkEnd() override { Log += "⟩"; }
  void WriteParagraph(const TQZStyleLayoutParagraph& P) override {
    Log += "¶";
    Paras.push_back({P.LeftIndent(), P.HangingIndent(), P.LayoutStartLength()});
  }
  void WriteText(const WideString& AText, const TQZStyleFont* AFont) override {
    Log += test::U8(AText);
    Runs.push_back({test::U8(AText), AFont != nullptr && AFont->Italic(),
                    AFont != nullptr && AFont->Bold(), AFont != nullptr && AFont->SmallCaps(),
                    AFont != nullptr ? AFont->Name() : WideString()});
  }
  // The runs in italics, bold or small capitals, as "i:text", "b:text", "sc:text".
  std::vector<std::string> Styled() const {
    std::vector<std::string> result;
    for (const TRun& run : Runs) {
      if (run.Italic) result.push_back("i:" + run.Text);
      if (run.Bold) result.push_back("b:" + run.Text);
      if (run.SmallCaps) result.push_back("sc:" + run.Text);
    }
    return result;
  }

  std::string Log;
  std::vector<TRun> Runs;
  std::vector<TPara> Paras;
  std::vector<RawByteString> Bookmarks;
};

// Widths from a table: a listed text its width, any other 5 points a character.
class TTableMeasurer : public platform::ITextMeasurer {
 public:
  double TextWidth(WideStringView Text, const platform::TMeasureFont& Font) override {
    Fonts.push_back(Font);
    const auto it = Widths.find(WideString(Text));
    return it != Widths.end() ? it->second : 5.0 * static_cast<double>(Text.size());
  }
  std::map<WideString, double> Widths;
  std::vector<platform::TMeasureFont> Fonts;
};

class TRecordingProgress : public IProgress {
 public:
  void Close() override { Calls.push_back("close"); }
  void Update(int32_t ATotal, int32_t ACurrent) override {
    Calls.push_back("update " + std::to_string(ATotal) + " " + std::to_string(ACurrent));
  }
  std::vector<std::string> Calls;
};

const WideString kListReadings = u"5F20 (zhang1)\r\n4E09 (san1)\r\n674E (li3)\r\n56DB (si4)\r\n";

TQZStyleTemplateField& AddListField(TQZStyleTemplateFields& Fields, TSCFieldType Type,
                                    const WideString& Text = {}) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(Type);
  field.SetText(Text);
  return field;
}

// Author lists "Smith, J. A., Jones, B. & Lee, C.".
void SetListNames(TQZStyleAuthorLists& Lists) {
  Lists.SetNameFormat_NameOrderFirst(scnoSurnameCommaFirst);
  Lists.SetNameFormat_NameOrderOther(scnoSurnameCommaFirst);
  Lists.SetNameFormat_Initials(scniAbbrevDotSpace);
  Lists.Separator1().SetNumEnd(100);
  Lists.Separator1().SetSepBetween(u", ");
  Lists.Separator1().SetSepBeforeLast(u" & ");
}

class EndnoteListTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(SaveUTF8File(FEnv.ConfigFileW("UnicodeMap.dat"), kListReadings, true));
    FEnv.WriteNameLists(u"Dr.", u"van\r\nvan der");
    test::FillStandardMetaData(*GetItemMetaDataManager());
    Layer().SetLangID(u"English");
    SetUpLayer(Layer());
    UseProfile(TBuildProfile::bpWordAddinX64);
  }
  void TearDown() override {
    ResetProcessObjects();
  }

  // The formatter runs as the deliverable of the profile, measuring with the table.
  void UseProfile(TBuildProfile Profile, IProgress* Progress = nullptr) {
    TFmtRunContext context;
    context.BuildProfile = Profile;
    context.TextMeasurer = &FMeasurer;
    context.Progress = Progress;
    FFormater.SetContext(context);
  }

  // A numbered list: "[n]" and a tab before each entry; the generic template writes
  // author ". " title "." and the article template author ". " title ". " journal (italic)
  // ", " year ".".
  static void SetUpLayer(TQZStyleLayer& L) {
    TQZStyleBibliography& bib = L.References().Bibliography();
    AddListField(bib.PrefixFields(), scftText, u"[");
    AddListField(bib.PrefixFields(), scftBibNum);
    AddListField(bib.PrefixFields(), scftText, u"]");
    AddListField(bib.PrefixFields(), scftTab);
    TQZStyleTemplate& generic = bib.Templates().Add();
    generic.SetTypeName(u"Generic");
    AddListField(generic.Fields(), scftField, u"author");
    AddListField(generic.Fields(), scftText, u". ");
    AddListField(generic.Fields(), scftField, u"title");
    AddListField(generic.Fields(), scftText, u".");
    TQZStyleTemplate& article = bib.Templates().Add();
    article.SetTypeName(u"Journal Article");
    AddListField(article.Fields(), scftField, u"author");
    AddListField(article.Fields(), scftText, u". ");
    AddListField(article.Fields(), scftField, u"title");
    AddListField(article.Fields(), scftText, u". ");
    AddListField(article.Fields(), scftField, u"_journal").Font().SetItalic(true);
    AddListField(article.Fields(), scftText, u", ");
    AddListField(article.Fields(), scftField, u"year");
    AddListField(article.Fields(), scftText, u".");
    SetListNames(bib.AuthorLists());
    SetListNames(bib.EditorLists());
    L.References().Layout().SetBibTitle(u"");
  }

  TQZStyleLayer& Layer() { return FStyle.DefaultLayer(); }
  TQZStyleBibliography& Bib() { return Layer().References().Bibliography(); }
  TQZStyleLayout& Layout() { return Layer().References().Layout(); }
  TQZStyleTemplateFields& Template(int Index = 0) {
    return Bib().Templates().Items(Index).Fields();
  }

  TFmtReference* NewRef(const WideString& Author, const WideString& Title, int Year = 2001,
                        const WideString& Type = u"Generic") {
    auto ref = MakeItem<TFmtReference>();
    const int32_t id = static_cast<int32_t>(FPool.Count()) + 1;
    ref->SetID(id);
    ref->SetUID(WideStringToGUID(Format(u"{%.8X-0000-4000-8000-000000000000}", {id})));
    ref->SetAuthor(Author);
    ref->SetTitle(Title);
    ref->SetYear(Year);
    ref->SetMetaTemplateName(Type);
    ref->SetIsAnonymous(Trim(Author).empty());
    FPool.AddItem(ref);
    return ref.get();
  }
  TFmtRefGroup* NewGroup(std::initializer_list<TFmtReference*> Refs) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    for (TFmtReference* ref : Refs) group->AddReference(ref);
    return group;
  }
  TFmtRefGroup* NewMirror(TFmtRefGroup* Main) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    group->SetIsMirror(true);
    group->SetMirrorMain(Main);
    for (int32_t i = 0; i < Main->References().Count(); ++i) {
      group->AddReference(Main->References().Items(i));
    }
    return group;
  }

  // Runs the list as the add-in does; the list as text.
  std::string Run() {
    FFormater.SetStyle(&FStyle);
    FFormater.SetGroups(&FGroups.View());
    FFormater.SetProducer(&FProducer);
    FFormater.OleEditorProp().SetCharSpace(0);
    EXPECT_TRUE(FFormater.Execute());
    FFormater.GetResult();
    return FProducer.Log;
  }

  test::ModelEnv FEnv;
  TStyleConfigFile FStyle;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FGroups;
  TListProducer FProducer;
  TTableMeasurer FMeasurer;
  TEndnoteFormater FFormater;
};

// ---------------------------------------------------------------------------------------------
// Entries, numbering, paragraphs
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, EachGroupIsANumberedEntryWithItsReferencesInBookmarks) {
  TFmtReference* a = NewRef(u"Smith, John A.; van der Berg, Anna", u"Citation practice");
  TFmtReference* b = NewRef(u"Dupont, Marie", u"Reference managers", 2021, u"Journal Article");
  b->SetValues(u"_journal", u"Journal of Documentation");
  TFmtRefGroup* first = NewGroup({a});
  NewGroup({});  // a group without references writes its paragraph and nothing else
  NewGroup({b});
  NewMirror(first);  // a repeated citation: not in the list again
  FFormater.SetStartingNumber(3);
  EXPECT_EQ(Run(),
            "¶[3]\t⟨Smith, J. A. & van der Berg, A. Citation practice.⟩"
            "¶"
            "¶[4]\t⟨Dupont, M. Reference managers. Journal of Documentation, 2021.⟩"
            "¶");
  EXPECT_EQ(FProducer.Styled(), std::vector<std::string>{"i:Journal of Documentation"});
  EXPECT_EQ(FProducer.Bookmarks,
            (std::vector<RawByteString>{WideToAscii(GUIDToBookmarkName(a->UID())),
                                        WideToAscii(GUIDToBookmarkName(b->UID()))}));
  EXPECT_EQ(FGroups.Items(3)->BibNum(), 3);  // the mirror takes its main group's number
  // The style the caller keeps is not touched by the run.
  EXPECT_EQ(Template().Count(), 4);
}

TEST_F(EndnoteListTest, GroupsAreNumberedFromTheStartingNumberUnlessTheListNumbersPerPage) {
  struct Case {
    const char* Name;
    int Groups;
    int32_t Start;
    bool PerPage;
    int32_t FirstNumber, LastNumber, MaxLength;
  };
  const Case cases[] = {
      {"120 groups from 1", 120, 1, false, 1, 120, 3},
      {"a single group from 0", 1, 0, false, 0, 0, 1},
      {"nine groups from 2", 9, 2, false, 2, 10, 2},
      {"per page: the caller's numbers stay", 3, 1, true, 40, 42, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FGroups.Clear();
    for (int i = 0; i < c.Groups; ++i) NewGroup({NewRef(u"Smith, J.", u"T")})->SetBibNum(40 + i);
    Layer().References().SetPosition(c.PerPage ? scfpFootnote : scfpEndnote);
    Layer().References().Footnotes().SetNumberCounting(c.PerPage ? scfncPerPage : scfncContinuous);
    FFormater.SetStartingNumber(c.Start);
    Run();
    EXPECT_EQ(FGroups.Items(0)->BibNum(), c.FirstNumber);
    EXPECT_EQ(FGroups.Items(c.Groups - 1)->BibNum(), c.LastNumber);
    EXPECT_EQ(FFormater.MaxBibNumLength(), c.MaxLength);
  }
}

TEST_F(EndnoteListTest, TheAddInNumbersAgainAfterSortingBetweenPreparationAndOutput) {
  NewGroup({NewRef(u"Berg, A.", u"First")});
  NewGroup({NewRef(u"Adams, B.", u"Second")});
  FFormater.SetStyle(&FStyle);
  FFormater.SetGroups(&FGroups.View());
  FFormater.SetProducer(&FProducer);
  ASSERT_TRUE(FFormater.CanExecute());
  FFormater.DoPrepare();
  // The caller's sort: Adams before Berg.
  TFmtRefGroups sorted;
  sorted.Add(FGroups.Items(1));
  sorted.Add(FGroups.Items(0));
  FFormater.SetGroups(&sorted);
  FFormater.SetStartingNumber(5);
  FFormater.CalculateBibNumberings();
  ASSERT_TRUE(FFormater.DoExecute());
  EXPECT_EQ(FProducer.Log, "¶[5]\t⟨Adams, B. Second.⟩¶[6]\t⟨Berg, A. First.⟩¶");
}

TEST_F(EndnoteListTest, ListTitleAndParagraphs) {
  struct Case {
    const char* Name;
    WideString Title;
    bool OmitParaLayout;
    bool Wps;
    std::string Log;
  };
  const Case cases[] = {
      {"title before the entries", u"References", false, false,
       "¶References¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Jones, B. Two.⟩¶"},
      {"a blank title is not written", u" \t ", false, false,
       "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Jones, B. Two.⟩¶"},
      {"the WPS web host writes a blank title", u" ", false, true,
       "¶ ¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Jones, B. Two.⟩¶"},
      {"without paragraph layouts the first entry continues the paragraph", u"References", true,
       false, "[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Jones, B. Two.⟩"},
  };
  NewGroup({NewRef(u"Smith, J.", u"One")});
  NewGroup({NewRef(u"Jones, B.", u"Two")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseProfile(c.Wps ? TBuildProfile::bpWebHostWPS : TBuildProfile::bpWordAddinX64);
    Layout().SetBibTitle(c.Title);
    FFormater.SetOmitParaLayout(c.OmitParaLayout);
    EXPECT_EQ(Run(), c.Log);
  }
}

TEST_F(EndnoteListTest, AStyleWithoutListTemplatesWritesNothing) {
  NewGroup({NewRef(u"Smith, J.", u"One")});
  Bib().Templates().Clear();
  FFormater.SetStyle(&FStyle);
  FFormater.SetGroups(&FGroups.View());
  FFormater.SetProducer(&FProducer);
  EXPECT_FALSE(FFormater.CanExecute());
  EXPECT_FALSE(FFormater.Execute());
  EXPECT_EQ(FProducer.Log, "");
}

TEST_F(EndnoteListTest, ProgressIsToldBeforeEveryGroupToTheEventAndTheProgressDisplay) {
  TFmtRefGroup* main = NewGroup({NewRef(u"Smith, J.", u"One")});
  NewMirror(main);
  NewGroup({NewRef(u"Jones, B.", u"Two")});
  std::vector<std::string> events;
  FFormater.SetOnProgress([&events](int32_t APosition, int32_t ARange) {
    events.push_back(std::to_string(APosition) + "/" + std::to_string(ARange));
  });
  TRecordingProgress display;
  UseProfile(TBuildProfile::bpWordAddinX64, &display);
  Run();
  EXPECT_EQ(events, (std::vector<std::string>{"0/2", "1/2", "2/2"}));
  // The display takes the last position first, and stays open for its owner to close.
  EXPECT_EQ(display.Calls, (std::vector<std::string>{"update 2 0", "update 2 1", "update 2 2"}));
}

// ---------------------------------------------------------------------------------------------
// Prefix fields: padding, omitted numbers, hanging indent
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, NumberPaddingLinesTheNumbersUp) {
  struct Case {
    const char* Name;
    TSCBibNumberSpacing Spacing;
    std::string Seventh, Twelfth;
  };
  const Case cases[] = {
      {"before", scbnsBefore, "¶ [7]\t⟨Smith, J. T.⟩", "¶[12]\t⟨Smith, J. T.⟩"},
      {"after", scbnsAfter, "¶[7]\t ⟨Smith, J. T.⟩", "¶[12]\t⟨Smith, J. T.⟩"},
      {"none", scbnsNone, "¶[7]\t⟨Smith, J. T.⟩", "¶[12]\t⟨Smith, J. T.⟩"},
  };
  for (int i = 0; i < 12; ++i) NewGroup({NewRef(u"Smith, J.", u"T")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bib().SetNumberSpacing(c.Spacing);
    const std::string log = Run();
    EXPECT_EQ(FFormater.MaxBibNumLength(), 2);
    EXPECT_NE(log.find(c.Seventh + "¶"), std::string::npos) << log;
    EXPECT_NE(log.find(c.Twelfth + "¶"), std::string::npos) << log;
  }
  // The padding is a run of its own.
  Bib().SetNumberSpacing(scbnsBefore);
  Run();
  EXPECT_EQ(FProducer.Runs[0].Text, " ");
}

TEST_F(EndnoteListTest, OmittingTheLayoutStartSkipsUpToTheNumberAndOneSpaceAfterIt) {
  struct Case {
    const char* Name;
    std::vector<std::pair<TSCFieldType, WideString>> Prefix;
    std::string Entry;
  };
  const Case cases[] = {
      {"brackets and a space",
       {{scftText, u"["}, {scftBibNum, u""}, {scftText, u"]"}, {scftText, u" "}},
       "] ⟨Smith, J. T.⟩"},
      {"number, space, tab",
       {{scftBibNum, u""}, {scftText, u" "}, {scftTab, u""}},
       "\t⟨Smith, J. T.⟩"},
      {"another text stays", {{scftBibNum, u""}, {scftText, u". "}}, ". ⟨Smith, J. T.⟩"},
      {"no number: nothing of the prefix", {{scftText, u"- "}}, "⟨Smith, J. T.⟩"},
  };
  NewGroup({NewRef(u"Smith, J.", u"T")});
  FFormater.SetOmitLayoutStartBeforeBibNumber(true);
  Bib().SetNumberSpacing(scbnsNone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bib().PrefixFields().Clear();
    for (const auto& [type, text] : c.Prefix) AddListField(Bib().PrefixFields(), type, text);
    EXPECT_EQ(Run(), "¶" + c.Entry + "¶");
  }
}

TEST_F(EndnoteListTest, TheNumberColumnIsMeasuredForTheHangingIndent) {
  struct Case {
    const char* Name;
    std::vector<std::pair<TSCFieldType, WideString>> Prefix;
    std::map<WideString, double> Widths;
    bool Enabled;
    int32_t Width;
  };
  const Case cases[] = {
      {"a number short of the stop moves to it",
       {{scftBibNum, u""}, {scftTab, u""}},
       {{u"12", 7.5}},
       true,
       21},
      {"a number on the stop moves a whole stop on",
       {{scftBibNum, u""}, {scftTab, u""}},
       {{u"12", 21}},
       true,
       42},
      {"brackets and the widest number",
       {{scftText, u"["}, {scftBibNum, u""}, {scftText, u"]"}},
       {{u"[", 3}, {u"12", 10}, {u"]", 3.5}},
       true,
       16},
      {"halves round to the even neighbour",
       {{scftText, u"["}, {scftBibNum, u""}},
       {{u"[", 3}, {u"12", 7.5}},
       true,
       10},
      {"a tab inside a text", {{scftText, u"ab\tc"}}, {{u"ab", 30}, {u"c", 4}}, true, 46},
      {"the highest record number",
       {{scftRecNum, u""}, {scftText, u" "}},
       {{u"12", 9}, {u" ", 2.5}},
       true,
       12},
      {"no hanging indent", {{scftBibNum, u""}, {scftTab, u""}}, {{u"12", 7.5}}, false, 0},
  };
  for (int i = 0; i < 12; ++i) NewGroup({NewRef(u"Smith, J.", u"T")});
  FFormater.OleEditorProp().SetTabStop(21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bib().PrefixFields().Clear();
    for (const auto& [type, text] : c.Prefix) AddListField(Bib().PrefixFields(), type, text);
    Layout().SetEnableHangingIndent(c.Enabled);
    FMeasurer.Widths = c.Widths;
    Run();
    // Every entry's paragraph carries the width as its hanging indent.
    ASSERT_FALSE(FProducer.Paras.empty());
    EXPECT_EQ(FProducer.Paras[0].Start, c.Width);
    EXPECT_EQ(FProducer.Paras.back().Start, c.Width);
  }
}

TEST_F(EndnoteListTest, MeasuringUsesTheListFontForPlainFontsAndCountsCharacterSpacing) {
  NewGroup({NewRef(u"Smith, J.", u"T")});
  Bib().PrefixFields().Clear();
  TQZStyleTemplateField& number = AddListField(Bib().PrefixFields(), scftBibNum);
  number.Font().SetBold(true);
  TQZStyleTemplateField& text = AddListField(Bib().PrefixFields(), scftText, u". ");
  text.Font().SetPlainName(false);
  text.Font().SetName(u"Arial");
  text.Font().SetPlainSize(false);
  text.Font().SetSize(24);
  Layout().SetEnableHangingIndent(true);
  Layout().Font().SetName(u"Times New Roman");
  Layout().Font().SetSize(21);
  FMeasurer.Widths = {{u"1", 5}, {u". ", 4}};
  FFormater.SetStyle(&FStyle);
  FFormater.SetGroups(&FGroups.View());
  FFormater.SetProducer(&FProducer);
  FFormater.OleEditorProp().SetCharSpace(0.5);
  ASSERT_TRUE(FFormater.Execute());
  ASSERT_EQ(FMeasurer.Fonts.size(), 2u);
  EXPECT_EQ(FMeasurer.Fonts[0].Name, u"Times New Roman");
  EXPECT_EQ(FMeasurer.Fonts[0].Size, 10.5);
  EXPECT_TRUE(FMeasurer.Fonts[0].Bold);
  EXPECT_EQ(FMeasurer.Fonts[1].Name, u"Arial");
  EXPECT_EQ(FMeasurer.Fonts[1].Size, 12);
  // 5 + 0.5 for "1", 4 + 2 × 0.5 for ". ": 10.5, to the even 10.
  EXPECT_EQ(FProducer.Paras[0].Start, 10);
}

TEST_F(EndnoteListTest, ALineBreakInsideAnEntryIndentsTheContinuationUnderTheText) {
  NewGroup({NewRef(u"Smith, J.", u"T")});
  AddListField(Template(), scftText, u"\\nsecond line");
  Bib().PrefixFields().Clear();
  AddListField(Bib().PrefixFields(), scftBibNum);
  AddListField(Bib().PrefixFields(), scftTab);
  Layout().SetEnableHangingIndent(true);
  Layout().Para().SetLeftIndent(6);
  FMeasurer.Widths = {{u"1", 5}};
  FFormater.OleEditorProp().SetTabStop(21);
  EXPECT_EQ(Run(), "¶1\t⟨Smith, J. T.¶second line⟩¶");
  ASSERT_EQ(FProducer.Paras.size(), 3u);
  EXPECT_EQ(FProducer.Paras[0].Left, 6);
  EXPECT_EQ(FProducer.Paras[0].Start, 21);
  EXPECT_EQ(FProducer.Paras[1].Left, 27);
  EXPECT_EQ(FProducer.Paras[1].Start, 0);
  EXPECT_EQ(FProducer.Paras[2].Start, 21);  // the next entry hangs again
}

// ---------------------------------------------------------------------------------------------
// Groups of several references
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, ReferencesOfAGroupAreSeparatedAndNumbered) {
  struct Case {
    const char* Name;
    TSCGroupNumbering Numbering;
    bool Wps;
    std::string Log;
  };
  const Case cases[] = {
      {"separator inside the bookmark before it, a lone full stop dropped", scgnNone, false,
       "¶[1]\t⟨Smith, J. One; ⟩⟨Jones, B. Two; ⟩⟨Lee, C. Three.⟩¶"},
      {"member numbers", scgnAsciiLower, false,
       "¶[1]\ta) ⟨Smith, J. One; ⟩b) ⟨Jones, B. Two; ⟩c) ⟨Lee, C. Three.⟩¶"},
      {"the WPS web host: separator outside, before the next", scgnNone, true,
       "¶¶[1]\t⟨Smith, J. One⟩; ⟨Jones, B. Two⟩; ⟨Lee, C. Three.⟩¶"},
  };
  NewGroup(
      {NewRef(u"Smith, J.", u"One"), NewRef(u"Jones, B.", u"Two"), NewRef(u"Lee, C.", u"Three")});
  NewGroup({NewRef(u"Adams, D.", u"Alone")});
  TQZStyleGroupOptions& options = FStyle.GroupOptions();
  options.SetEnabled(true);
  options.Separator().SetText(u"; ");
  options.NumberingSuffix().SetText(u") ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseProfile(c.Wps ? TBuildProfile::bpWebHostWPS : TBuildProfile::bpWordAddinX64);
    options.SetNumbering(c.Numbering);
    const std::string log = Run();
    // A group of one reference takes no member number.
    EXPECT_EQ(log, c.Log + "[2]\t⟨Adams, D. Alone.⟩¶");
  }
}

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, RepeatedAuthorsOfConsecutiveSingleReferenceGroups) {
  struct Case {
    const char* Name;
    TSCSubsequentAuthor Rule;
    std::function<void(EndnoteListTest&)> Groups;
    std::string Log;
  };
  const auto three = [](EndnoteListTest& t) {
    t.NewGroup({t.NewRef(u"Smith, J.", u"One")});
    t.NewGroup({t.NewRef(u"Smith, J.", u"Two")});
    t.NewGroup({t.NewRef(u"Smith, J.", u"Three")});
  };
  const Case cases[] = {
      {"a dash line", scsaText, three,
       "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨———. Two.⟩¶[3]\t⟨———. Three.⟩¶"},
      // The author position is empty; the template's own text after it stays.
      {"omitted", scsaOmit, three, "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨. Two.⟩¶[3]\t⟨. Three.⟩¶"},
      {"as is", scsaAsIs, three,
       "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Smith, J. Two.⟩¶[3]\t⟨Smith, J. Three.⟩¶"},
      {"a group of two counts for nothing", scsaText,
       [](EndnoteListTest& t) {
         t.NewGroup({t.NewRef(u"Smith, J.", u"One"), t.NewRef(u"Jones, B.", u"Two")});
         t.NewGroup({t.NewRef(u"Jones, B.", u"Three")});
       },
       "¶[1]\t⟨Smith, J. One.⟩⟨Jones, B. Two.⟩¶[2]\t⟨Jones, B. Three.⟩¶"},
      // A repeated citation of the first entry stands after the second; the first entry still
      // shows its authors.
      {"a mirror is not an entry", scsaText,
       [](EndnoteListTest& t) {
         TFmtRefGroup* first = t.NewGroup({t.NewRef(u"Smith, J.", u"One")});
         t.NewGroup({t.NewRef(u"Smith, J.", u"Two")});
         t.NewMirror(first);
         t.NewGroup({t.NewRef(u"Smith, J.", u"Three")});
       },
       "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨———. Two.⟩¶[3]\t⟨———. Three.⟩¶"},
  };
  Bib().SetSubsequentSameAuthorText(u"———");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FGroups.Clear();
    c.Groups(*this);
    Bib().SetSubsequentSameAuthor(c.Rule);
    EXPECT_EQ(Run(), c.Log);
  }
}

TEST_F(EndnoteListTest, ARepeatedAuthorIsToldByTheNamesNotByWhatFormattedThemBefore) {
  // The citations shortened both lists to one name and "et al."; in the list every name shows,
  // and the second entry still repeats the first's authors.
  TFmtReference* a = NewRef(u"Smith, J.; Jones, B.; Lee, C.", u"One");
  TFmtReference* b = NewRef(u"Smith, J.; Jones, B.; Lee, C.", u"Two");
  for (TFmtReference* ref : {a, b}) {
    ref->AuthorNames().Names().Parse(ref->Author());
    ref->AuthorNames().SetSuffix(u" et al.");
  }
  NewGroup({a});
  NewGroup({b});
  Bib().AuthorLists().AbbrevFirst().SetEnabled(true);
  Bib().AuthorLists().AbbrevFirst().SetNumMore(7);
  Bib().AuthorLists().AbbrevFirst().SetNumList(6);
  Bib().AuthorLists().AbbrevFirst().SetText(u", et al.");
  Bib().SetSubsequentSameAuthor(scsaText);
  Bib().SetSubsequentSameAuthorText(u"———");
  EXPECT_EQ(Run(), "¶[1]\t⟨Smith, J., Jones, B. & Lee, C. One.⟩¶[2]\t⟨———. Two.⟩¶");
  EXPECT_EQ(b->AuthorNames().Suffix(), u"");
}

TEST_F(EndnoteListTest, RepeatedAuthorsAreFoundInTheOrderTheCallerSorted) {
  // Sorted by fields: the names are formatted in the preparation for the caller's sort, and
  // the repeated authors are those of the sorted list.
  TQZStyleTemplateField& key = Bib().SortOrder().Add();
  key.SetFieldType(scftField);
  key.SetText(u"author");
  Bib().SetSortType(scstByFields);
  Bib().SetSubsequentSameAuthor(scsaText);
  Bib().SetSubsequentSameAuthorText(u"———");
  NewGroup({NewRef(u"Smith, J.", u"One")});
  NewGroup({NewRef(u"Adams, B.", u"Two")});
  NewGroup({NewRef(u"Smith, J.", u"Three")});
  FFormater.SetStyle(&FStyle);
  FFormater.SetGroups(&FGroups.View());
  FFormater.SetProducer(&FProducer);
  FFormater.DoPrepare();
  EXPECT_EQ(FGroups.Items(2)->References().Items(0)->AuthorNames().NamesFmt().size(), 1u);
  TFmtRefGroups sorted;
  for (int i : {1, 0, 2}) sorted.Add(FGroups.Items(i));
  FFormater.SetGroups(&sorted);
  FFormater.CalculateBibNumberings();
  ASSERT_TRUE(FFormater.DoExecute());
  EXPECT_EQ(FProducer.Log, "¶[1]\t⟨Adams, B. Two.⟩¶[2]\t⟨Smith, J. One.⟩¶[3]\t⟨———. Three.⟩¶");
}

TEST_F(EndnoteListTest, TheDashOfARepeatedAuthorIsWrittenWithoutSmallCapitals) {
  NewGroup({NewRef(u"Smith, J.", u"One")});
  NewGroup({NewRef(u"Smith, J.", u"Two")});
  Bib().AuthorLists().SetNameFormat_Capitalization(scncSmallCaps);
  Bib().SetSubsequentSameAuthor(scsaText);
  Bib().SetSubsequentSameAuthorText(u"———");
  Run();
  std::vector<std::string> smallCaps;
  for (const auto& run : FProducer.Runs) {
    if (run.SmallCaps) smallCaps.push_back(run.Text);
  }
  EXPECT_EQ(smallCaps, (std::vector<std::string>{"Smith, J."}));
}

TEST_F(EndnoteListTest, AmbiguityMarksOfTheCitationsShowInTheList) {
  // The citation formatter found Smith J and Smith P alike in one year and marked them for
  // initials; the list writes surnames only otherwise.
  Bib().AuthorLists().SetNameFormat_Initials(scniLastName);
  FStyle.AmbiguousCitationSetting().SetIncludeNameInitials(scniAbbrevDot);
  TFmtReference* j = NewRef(u"Smith, John", u"One");
  TFmtReference* p = NewRef(u"Smith, Paul", u"Two");
  TFmtReference* w = NewRef(u"Wu, Anna", u"Three");
  TFmtReference* again = NewRef(u"Smith, Paul", u"Four", 2005);
  j->SetAmbAddInitial(1);
  p->SetAmbAddInitial(1);
  again->SetAmbAddInitial(2);
  for (TFmtReference* ref : {j, p, w, again}) NewGroup({ref});
  Bib().SetSubsequentSameAuthor(scsaText);
  Bib().SetSubsequentSameAuthorText(u"———");
  // The fourth entry repeats the third's authors... not: it follows Wu. Put a repeat after it.
  NewGroup({NewRef(u"Smith, Paul", u"Five", 2005)})->References().Items(0)->SetAmbAddInitial(2);
  EXPECT_EQ(Run(),
            "¶[1]\t⟨Smith, J. One.⟩¶[2]\t⟨Smith, P. Two.⟩¶[3]\t⟨Wu. Three.⟩"
            "¶[4]\t⟨Smith, P. Four.⟩¶[5]\t⟨———. Five.⟩¶");
}

TEST_F(EndnoteListTest, EditorsAndTranslatedAuthorsHaveHandlersOfTheirOwn) {
  TQZStyleTemplateFields& fields = Template();
  fields.Clear();
  AddListField(fields, scftField, u"author");
  AddListField(fields, scftText, u". Ed. by ");
  AddListField(fields, scftField, u"_secondary_author");
  AddListField(fields, scftText, u". [");
  AddListField(fields, scftField, u"_translated_author");
  AddListField(fields, scftText, u"]");
  Bib().EditorLists().SetNameFormat_NameOrderFirst(scnoGivennameFirst);
  Bib().EditorLists().SetNameFormat_NameOrderOther(scnoGivennameFirst);
  Bib().AuthorLists().SetNameFormat_NameOrderTranslated(scnoSurnameFirst);
  TFmtReference* ref = NewRef(u"张三", u"T");
  ref->SetValues(u"_secondary_author", u"Berg, Anna; Lee, Chris");
  NewGroup({ref});
  // The translated authors come from the readings table (Zhang San), written in the
  // translated order.
  EXPECT_EQ(Run(), "¶[1]\t⟨张三. Ed. by A. Berg & C. Lee. [Zhang S.]⟩¶");
}

// ---------------------------------------------------------------------------------------------
// Other field handlers
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, TheYearTakesItsLetterInTheYearLetterFont) {
  TFmtReference* ref = NewRef(u"Smith, J.", u"T", 2001, u"Journal Article");
  ref->SetValues(u"_journal", u"J");
  ref->SetAmbYearLetter(2);
  NewGroup({ref});
  FStyle.AmbiguousCitationSetting().YearLetterFont().SetBold(true);
  EXPECT_EQ(Run(), "¶[1]\t⟨Smith, J. T. J, 2001b.⟩¶");
  EXPECT_EQ(FProducer.Styled(), (std::vector<std::string>{"i:J", "b:b"}));

  // A year of 0 is written as 0 (a template leaves the field out for want of a value).
  FFormater.SetStyle(&FStyle);
  FProducer.Clear();
  TQZStyleTemplateField year;
  year.SetFieldType(scftField);
  year.SetText(u"year");
  ref->SetYear(0);
  ref->SetAmbYearLetter(0);
  FFormater.OutputTemplateField(*ref, nullptr, year);
  FFormater.FlushText();
  EXPECT_EQ(FProducer.Log, "0");
  // Names written outside a list take the reference's layer.
  TQZStyleTemplateField author;
  author.SetFieldType(scftField);
  author.SetText(u"author");
  FFormater.SetStyle(&FStyle);
  FFormater.OutputTemplateField(*ref, nullptr, author);
  FFormater.FlushText();
  EXPECT_EQ(FProducer.Log, "0Smith, J.");
}

TEST_F(EndnoteListTest, DatesOtherTitlesPublishersAndVolumes) {
  struct Case {
    const char* Name;
    WideString Field;
    std::vector<std::pair<WideString, WideString>> Values;
    std::string Written;
  };
  const Case cases[] = {
      {"the date as stored", u"_date", {{u"_date", u"May 2001"}}, "May 2001"},
      {"a series title",
       u"_secondary_title",
       {{u"_secondary_title", u"Lecture Notes"}},
       "Lecture Notes"},
      {"a tertiary title",
       u"_tertiary_title",
       {{u"_tertiary_title", u"Proceedings"}},
       "Proceedings"},
      {"the publisher", u"_publisher", {{u"_publisher", u"Academic Press"}}, "Academic Press"},
      {"the publisher when the author is the publisher",
       u"_publisher",
       {{u"_publisher", u" Smith, J. "}},
       "the author"},
      {"a volume is written without escapes", u"_volume", {{u"_volume", u"2\\n3"}}, "2\\n3"},
  };
  Bib().AuthorLists().SetReplacePublisherEnabled(true);
  Bib().AuthorLists().SetReplacePublisherText(u"the author");
  TQZStyleTemplateFields& fields = Template();
  TFmtReference* ref = NewRef(u"Smith, J.", u"T");
  NewGroup({ref});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fields.Clear();
    AddListField(fields, scftField, c.Field);
    for (const auto& [name, value] : c.Values) ref->SetValues(name, value);
    EXPECT_EQ(Run(), "¶[1]\t⟨" + c.Written + "⟩¶");
    for (const auto& [name, value] : c.Values) ref->SetValues(name, u"");
  }
}

TEST_F(EndnoteListTest, TitlesAreCapitalisedAsTheLayerAsks) {
  struct Case {
    const char* Name;
    TSCCapitalization Rule;
    std::string Title;
  };
  const Case cases[] = {
      {"as is", sccAsIs, "the art OF citing in DNA studies"},
      {"headline", sccHandling, "The Art of Citing in DNA Studies"},
      {"sentence", sccSentence, "The art of citing in DNA studies"},
  };
  FEnv.WriteConfigText("CasePref.dat", u"of\r\nin\r\nDNA");
  test::FillStandardMetaData(*GetItemMetaDataManager());
  NewGroup({NewRef(u"Smith, J.", u"the art OF citing in DNA studies")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bib().SetTitleCapitalization(c.Rule);
    EXPECT_EQ(Run(), "¶[1]\t⟨Smith, J. " + c.Title + ".⟩¶");
  }
}

TEST_F(EndnoteListTest, JournalNamesAsTheStyleAbbreviatesThem) {
  struct Case {
    const char* Name;
    TSCJournalAbbrev Mode;
    bool Period, OnlyArticles, UseFont;
    TSCJournalCapitalization Caps;
    WideString Type, Journal;
    std::string Written;
    bool AbbrevFont;
  };
  const WideString full = u"Journal of the American Chemical Society";
  const Case cases[] = {
      {"as stored", scjaAsIs, false, false, true, scjcAsIs, u"Journal Article", u"J Am Chem Soc",
       "J Am Chem Soc", false},
      {"full name from an abbreviation", scjaFull, false, false, true, scjcAsIs, u"Journal Article",
       u"J Am Chem Soc", "Journal of the American Chemical Society", false},
      {"first abbreviation in its font", scjaAbbrev1, false, false, true, scjcAsIs,
       u"Journal Article", full, "J Am Chem Soc", true},
      {"without the font option", scjaAbbrev1, false, false, false, scjcAsIs, u"Journal Article",
       full, "J Am Chem Soc", false},
      {"with full stops", scjaAbbrev1, true, false, true, scjcAsIs, u"Journal Article", full,
       "J. Am. Chem. Soc.", true},
      {"second abbreviation", scjaAbbrev2, false, false, true, scjcAsIs, u"Journal Article", full,
       "JACS", true},
      {"an unknown journal as stored", scjaAbbrev1, false, false, true, scjcAsIs,
       u"Journal Article", u"Unknown Letters", "Unknown Letters", false},
      {"an empty abbreviation gives the stored name", scjaAbbrev3, false, false, true, scjcAsIs,
       u"Journal Article", full, "Journal of the American Chemical Society", false},
      {"journals only: a book keeps its series", scjaAbbrev1, false, true, true, scjcAsIs,
       u"Generic", full, "Journal of the American Chemical Society", false},
      {"upper case", scjaAbbrev1, false, false, true, scjcAllUppercase, u"Journal Article", full,
       "J AM CHEM SOC", true},
      {"headline case", scjaAsIs, false, false, true, scjcHandling, u"Journal Article",
       u"journal of documentation", "Journal Of Documentation", false},
  };
  TJournalItemPtr journal = TJournalItem::Create(nullptr, full);
  journal->SetAbbrev1(u"J Am Chem Soc");
  journal->SetAbbrev2(u"JACS");
  GetJournalManager().JournalManagerUser().AddJournal(journal);
  FStyle.JournalAbbrevFont().SetBold(true);
  for (int t = 0; t < 2; ++t) {
    Template(t).Clear();
    AddListField(Template(t), scftField, u"_journal");
  }
  TFmtReference* ref = NewRef(u"Smith, J.", u"T");
  NewGroup({ref});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FStyle.SetJournalAbbrev(c.Mode);
    FStyle.SetJournalAbbrevAddPeriod(c.Period);
    FStyle.SetJournalAbbrevJournalsOnly(c.OnlyArticles);
    FStyle.SetJournalAbbrevUseFont(c.UseFont);
    FStyle.SetJournalCapitalization(c.Caps);
    ref->SetMetaTemplateName(c.Type);
    ref->SetValues(u"_journal", c.Journal);
    EXPECT_EQ(Run(), "¶[1]\t⟨" + c.Written + "⟩¶");
    EXPECT_EQ(ref->JournalUseAbbrevFont(), c.AbbrevFont);
    EXPECT_EQ(FProducer.Styled().size(), c.AbbrevFont ? 1u : 0u);
  }
}

TEST_F(EndnoteListTest, TheAbbreviationFontGoesWithTheJournalNameWritten) {
  // The journal's translated twin is "_tertiary_title". Under the full-English option the twin
  // is written; the font follows the name written, whichever of the two was abbreviated.
  struct Case {
    const char* Name;
    TSCDualLangSingleOption Option;
    WideString Journal, Twin;
    std::string Written;
    bool AbbrevFont;
  };
  const Case cases[] = {
      {"the twin written, abbreviated", scdlsFullEnglish, u"中国科学", u"Science China",
       "Sci China", true},
      {"the twin written, the value abbreviated", scdlsFullEnglish, u"Science China", u"中国科学",
       "中国科学", false},
      {"no twin: the value's flag", scdlsFullEnglish, u"Science China", u"", "Sci China", true},
      {"both written, one abbreviated", scdlsMixedAuthorCross, u"中国科学", u"Science China",
       "中国科学 [Sci China]", false},
  };
  TJournalItemPtr journal = TJournalItem::Create(nullptr, u"Science China");
  journal->SetAbbrev1(u"Sci China");
  GetJournalManager().JournalManagerUser().AddJournal(journal);
  FStyle.SetJournalAbbrev(scjaAbbrev1);
  FStyle.SetJournalAbbrevUseFont(true);
  FStyle.JournalAbbrevFont().SetBold(true);
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  dual.SetEnabled(true);
  dual.TranslatedPrefix().SetText(u" [");
  dual.TranslatedSuffix().SetText(u"]");
  TQZStyleTemplateFields& fields = Template();
  fields.Clear();
  AddListField(fields, scftField, u"_journal");
  TFmtReference* ref = NewRef(u"Smith, J.", u"T");
  NewGroup({ref});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    dual.SetSingleOption(c.Option);
    ref->SetValues(u"_journal", c.Journal);
    ref->SetValues(u"_tertiary_title", c.Twin);
    EXPECT_EQ(Run(), "¶[1]\t⟨" + c.Written + "⟩¶");
    EXPECT_EQ(ref->JournalUseAbbrevFont(), c.AbbrevFont);
  }
}

// ---------------------------------------------------------------------------------------------
// Anonymous works
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, AnonymousWorks) {
  struct Case {
    const char* Name;
    TSCAnonymousWorks Rule;
    std::string Entry;
  };
  const Case cases[] = {
      {"the full title stands for the author", scawFullTitle, "A Field Guide. 2001."},
      {"the short title", scawShortTitle, "Guide. A Field Guide. 2001."},
      {"a text", scawText, "Anon. A Field Guide. 2001."},
      {"nothing", scawBlank, "A Field Guide. 2001."},
  };
  TQZStyleTemplateFields& fields = Template();
  AddListField(fields, scftText, u" ");
  AddListField(fields, scftField, u"year");
  AddListField(fields, scftText, u".");
  TFmtReference* ref = NewRef(u"", u"A Field Guide");
  ref->SetValues(u"_short_title", u"Guide");
  NewGroup({ref});
  FStyle.SetAnonymousWorks_Text(u"Anon");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FStyle.SetAnonymousWorks(c.Rule);
    EXPECT_EQ(Run(), "¶[1]\t⟨" + c.Entry + "⟩¶");
    // The run gives the reference back as it found it.
    EXPECT_EQ(ref->Author(), u"");
    EXPECT_EQ(ref->AuthorNames().Names().Count(), 0);
  }
  EXPECT_TRUE(ref->IsAnonymous());
}

TEST_F(EndnoteListTest, AnEntryWithoutAuthorWritesTheTitleOfAnAnonymousWorkCitedBefore) {
  // A citation wrote the work's title as its author; the list's template for it writes no
  // author, and the title must not go missing.
  TFmtReference* ref = NewRef(u"", u"A Field Guide", 2001, u"Journal Article");
  ref->SetValues(u"_journal", u"Nature");
  ref->SetAnonymousOutputed(true);
  NewGroup({ref});
  TQZStyleTemplateFields& article = Template(1);
  article.Delete(0);  // author
  article.Delete(0);  // ". "
  FStyle.SetAnonymousWorks(scawFullTitle);
  EXPECT_EQ(Run(), "¶[1]\t⟨A Field Guide. Nature, 2001.⟩¶");
}

// ---------------------------------------------------------------------------------------------
// Dual-language output
// ---------------------------------------------------------------------------------------------

class DualLanguageTest : public EndnoteListTest {
 protected:
  void SetUp() override {
    EndnoteListTest::SetUp();
    TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
    dual.SetEnabled(true);
    dual.TranslatedPrefix().SetText(u" [");
    dual.TranslatedSuffix().SetText(u"]");
    TQZStyleTemplateFields& fields = Template();
    fields.Clear();
    AddListField(fields, scftField, u"title");
    AddListField(fields, scftText, u". ");
    AddListField(fields, scftField, u"_publisher");
    AddListField(fields, scftText, u".");
    FChinese = NewRef(u"", u"文献管理");
    FChinese->SetValues(u"_translated_title", u"Reference Management");
    FChinese->SetValues(u"_publisher", u"科学出版社");
    FChinese->SetValues(u"_translated_publisher", u"Science Press");
    FEnglish = NewRef(u"", u"Citing");
    FEnglish->SetValues(u"_publisher", u"Academic Press");
    NewGroup({FChinese});
    NewGroup({FEnglish});
  }
  TFmtReference* FChinese = nullptr;
  TFmtReference* FEnglish = nullptr;
};

TEST_F(DualLanguageTest, FieldsWithATranslatedTwin) {
  struct Case {
    const char* Name;
    TSCDualLangType Type;
    TSCDualLangSingleOption Option;
    TSCDualLangOutputOrder Order;
    bool Wps;
    std::string Log;
  };
  const Case cases[] = {
      {"mixed, author first", scdltSingle, scdlsMixedAuthorCross, scdloAuthorFirst, false,
       "¶[1]\t⟨文献管理 [Reference Management]. 科学出版社 [Science Press].⟩"
       "¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"mixed, translated first", scdltSingle, scdlsMixedAuthorTied, scdloTranslatedFirst, false,
       "¶[1]\t⟨ [Reference Management]文献管理. [Science Press]科学出版社.⟩"
       "¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"mixed, translated first, WPS (with its title paragraph)", scdltSingle,
       scdlsMixedAuthorCross, scdloTranslatedFirst, true,
       "¶¶[1]\t⟨Reference Management [文献管理]. Science Press [科学出版社].⟩"
       "¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"full English", scdltSingle, scdlsFullEnglish, scdloAuthorFirst, false,
       "¶[1]\t⟨Reference Management. Science Press.⟩¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"twice, abreast: a line break and the translated form", scdltSingle, scdlsAbreast,
       scdloAuthorFirst, false,
       "¶[1]\t⟨文献管理. 科学出版社.¶ [Reference Management. Science Press.]⟩"
       "¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"twice, translated form first", scdltSingle, scdlsConjection, scdloTranslatedFirst, false,
       "¶[1]\t⟨Reference Management. Science Press. [文献管理. 科学出版社.]⟩"
       "¶[2]\t⟨Citing. Academic Press.⟩¶"},
      {"twin lists, the translated list second", scdltTwin, scdlsMixedAuthorCross, scdloAuthorFirst,
       false,
       "¶[1]\t⟨文献管理. 科学出版社.⟩¶[2]\t⟨Citing. Academic Press.⟩¶"
       "¶Translated¶[1]\t⟨Reference Management. Science Press.⟩¶[2]\t⟨Citing. Academic Press.⟩¶"},
  };
  FStyle.DualLanguageOptions().SecondListHeader().SetText(u"Translated");
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UseProfile(c.Wps ? TBuildProfile::bpWebHostWPS : TBuildProfile::bpWordAddinX64);
    dual.SetOutputType(c.Type);
    dual.SetSingleOption(c.Option);
    dual.SetOutputOrder(c.Order);
    EXPECT_EQ(Run(), c.Log);
  }
}

TEST_F(DualLanguageTest, AStyleWithDualLanguageOffWritesOneListWhateverItsOutputType) {
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  dual.SetOutputType(scdltTwin);
  dual.SetOutputOrder(scdloTranslatedFirst);
  dual.SetEnabled(false);
  EXPECT_EQ(Run(), "¶[1]\t⟨文献管理. 科学出版社.⟩¶[2]\t⟨Citing. Academic Press.⟩¶");
}

TEST_F(DualLanguageTest, TheTranslatedFormOfATwiceWrittenReferenceTakesItsOwnFieldConditions) {
  // In the WPS web host the Chinese layer writes the Chinese form and the English layer the
  // translated form; the English template's fields are judged for this reference, not as the
  // reference before left them (the English work has no publisher).
  UseProfile(TBuildProfile::bpWebHostWPS);
  FStyle.SetEnableMultiLang(true);
  ASSERT_TRUE(FStyle.Layers().CloneLayer(0, u"Chinese"));
  FGroups.Clear();
  NewGroup({FEnglish});
  FEnglish->SetValues(u"_publisher", u"");
  NewGroup({FChinese});
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  dual.SetSingleOption(scdlsConjection);
  dual.SetOutputOrder(scdloAuthorFirst);
  EXPECT_EQ(Run(),
            "¶¶[1]\t⟨Citing. ⟩"
            "¶[2]\t⟨文献管理. 科学出版社. [Reference Management. Science Press.]⟩¶");
}

TEST_F(DualLanguageTest, ThesisDegreesJoinTheVolume) {
  struct Case {
    const char* Name;
    WideString Volume;
    TSCDualLangSingleOption Option;
    std::string Written;
  };
  const Case cases[] = {
      {"doctor, mixed", u"博士学位论文", scdlsMixedAuthorCross, "博士学位论文 [PhD thesis]"},
      {"master, full English", u"硕士学位论文", scdlsFullEnglish, "Master's thesis"},
      {"no bachelor word set", u"学士学位论文", scdlsFullEnglish, "学士学位论文"},
      {"not written twice", u"博士学位论文", scdlsAbreast, "博士学位论文"},
  };
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  dual.SetTranslatedDoctor(u"PhD thesis");
  dual.SetTranslatedMaster(u"Master's thesis");
  TQZStyleTemplateFields& fields = Template();
  fields.Clear();
  AddListField(fields, scftField, u"_volume");
  FGroups.Clear();
  TFmtReference* thesis = NewRef(u"", u"论文", 2001, u"Thesis");
  NewGroup({thesis});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    dual.SetSingleOption(c.Option);
    thesis->SetValues(u"_volume", c.Volume);
    EXPECT_EQ(Run(), "¶[1]\t⟨" + c.Written + "⟩¶");
  }
}

TEST_F(DualLanguageTest, TiedAuthorsWriteTheirTwinsOnlyWhenTheyHaveThem) {
  TQZStyleDualLanguageSetting& dual = FStyle.DualLanguageOptions();
  dual.SetSingleOption(scdlsMixedAuthorTied);
  dual.SetOutputOrder(scdloAuthorFirst);
  TQZStyleTemplateFields& fields = Template();
  fields.Clear();
  AddListField(fields, scftField, u"author");
  FGroups.Clear();
  NewGroup({NewRef(u"Smith, J.", u"Citing")});
  NewGroup({NewRef(u"张三", u"文献")});
  // Names without CJK characters have no readings, so no translated names: the authors alone,
  // without the translated prefix and suffix. The CJK names take their readings.
  EXPECT_EQ(Run(), "¶[1]\t⟨Smith, J.⟩¶[2]\t⟨张三 [S. Zhang]⟩¶");
}

// ---------------------------------------------------------------------------------------------
// RTF
// ---------------------------------------------------------------------------------------------

TEST_F(EndnoteListTest, TheRtfOfASmallListIsWellFormedWithBookmarksAndAHangingIndent) {
  TFmtReference* a =
      NewRef(u"Smith, John A.; van der Berg, Anna", u"Citation practice", 2019, u"Journal Article");
  a->SetValues(u"_journal", u"Journal of Documentation {75}");
  TFmtReference* b = NewRef(u"张三; 李四", u"文献管理软件的使用");
  NewGroup({a});
  NewGroup({b});
  Layout().SetBibTitle(u"References");
  Layout().BibTitleFont().SetBold(true);
  Layout().SetEnableHangingIndent(true);
  FMeasurer.Widths = {{u"[", 3}, {u"2", 5}, {u"]", 3}};
  TQZRtfProducerEx producer;
  FFormater.SetStyle(&FStyle);
  FFormater.SetGroups(&FGroups.View());
  FFormater.SetProducer(&producer);
  FFormater.OleEditorProp().SetTabStop(21);
  ASSERT_TRUE(FFormater.Execute());
  const std::string rtf = WideToAscii(FFormater.GetResult());
  const test::TRtfTokens tokens = test::TokenizeRtf(rtf);
  ASSERT_TRUE(tokens.Ok()) << tokens.Error << " at " << tokens.ErrorOffset << ": " << rtf;
  int starts = 0;
  int ends = 0;
  int hanging = 0;
  for (const test::TRtfToken& token : tokens.Tokens) {
    if (token.Kind != test::TRtfToken::ControlWord) continue;
    if (token.Value == "bkmkstart") ++starts;
    if (token.Value == "bkmkend") ++ends;
    if (token.Value == "fi" && token.Param == -420) ++hanging;  // 21 points
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(hanging, 3);  // both entries and the closing paragraph
  EXPECT_NE(rtf.find(WideToAscii(GUIDToBookmarkName(b->UID()))), std::string::npos);
  EXPECT_NE(rtf.find("References"), std::string::npos);
  EXPECT_EQ(producer.PureText(),
            u"References[1]\tSmith, J. A. & van der Berg, A. Citation practice. Journal of "
            u"Documentation {75}, 2019.[2]\t张三 & 李四. 文献管理软件的使用.");
}

}  // namespace
}  // namespace qz
