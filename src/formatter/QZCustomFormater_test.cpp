/*
 * Tests the formatter base class without a real output format: a producer that turns what it is
 * given into one log string, and a small subclass whose preparation and output reuse the base's
 * own steps. The fixture wires style, groups, producer and formatter together, and most tests run
 * a table of cases through one method and compare the log. Two orders matter throughout. Text
 * stays in the formatter until the next run or a flush pushes it out, so a test flushes before it
 * reads the log. The formatter also works on a copy of the style, so a change to the fixture's
 * style counts after the next SetStyle, while a change through Style() counts at once.
 */
#include "formatter/QZCustomFormater.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZTranslatedFields.h"
#include "testsupport/StyleHelpers.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// A producer that logs what it receives: "[text]" per run, with "sc" after a run in small
// capitals and "b" after a bold one, and "¶" per paragraph.
class TRecordingProducer : public TQZCustomProducer {
 public:
  int32_t GetPosition() override { return static_cast<int32_t>(FLog.size()); }
  // A fixed word, so a test of GetResult proves that the producer's answer is handed on, while the
  // text written is checked in FLog.
  WideString GetResult() override { return AsciiToWide("result"); }
  void MoveData(int32_t, int32_t, int32_t) override {}
  // Empties the log but leaves FParagraphs alone; a test that indexes the paragraphs clears that
  // list itself.
  void Clear() override {
    FLog.clear();
    ++FClears;
  }
  // A paragraph leaves two traces: the mark in the log gives its place among the runs, the entry
  // in FParagraphs its indents. The values are copied out at once because the formatter goes on
  // changing its own paragraph at a line break.
  void WriteParagraph(const TQZStyleLayoutParagraph& P) override {
    FLog += "¶";
    FParagraphs.push_back({P.LeftIndent(), P.HangingIndent(), P.LayoutStartLength()});
  }
  // The font may be nullptr, for a run without font properties, so it is tested before it is read.
  // A run both bold and in small capitals would log "sc" before "b".
  void WriteText(const WideString& AText, const TQZStyleFont* AFont) override {
    FLog += "[" + U8(AText) + "]";
    if (AFont != nullptr && AFont->SmallCaps()) FLog += "sc";
    if (AFont != nullptr && AFont->Bold()) FLog += "b";
  }

  // The defaulted comparison lets EXPECT_EQ compare the three indents of a paragraph in one go.
  struct Para {
    int32_t Left, Hanging, Start;
    friend bool operator==(const Para&, const Para&) = default;
  };
  std::string FLog;
  std::vector<Para> FParagraphs;
  // Counts direct calls from a test as well as those of a run, so a count of 1 after Execute means
  // something only when the test has not called Clear itself.
  int FClears = 0;
};

// The base with a small run of its own: the preparation takes every reference of every group
// through the base's steps, the output writes each group's first reference through Fields,
// after parsing its names from the author text as a bibliography does.
class TTestFormater : public TQZCustomFormater {
 public:
  using TQZCustomFormater::SetStyleLayer;

  // The template that ExecuteRun writes for each group that has references. Empty unless a test
  // fills it, in which case the output writes nothing but still records authors and parses names.
  TQZStyleTemplateFields Fields;
  // Makes PrepareRun raise at its end, when the references have already been changed, so that the
  // clean-up has something to undo.
  bool FailPrepare = false;
  bool FailExecute = false;
  int Finished = 0;
  // What the author texts were while the output ran.
  std::vector<WideString> AuthorsSeen;
  // Addresses of layers inside the run's copy of the style. They serve for comparison right after
  // a run; another SetStyle replaces that copy.
  std::vector<TQZStyleLayer*> LayersPrepared;
  WideString AnonymousText = u"Anon";

 protected:
  // The base version goes first because it clears the producer and forgets the layer chosen
  // before. The layer is then selected per reference before its other steps. A reference that sits
  // in two groups passes through PrepareAnonymous twice in one run, which the put-back has to
  // survive. Groups() must be set, as Execute makes sure through CanExecute.
  void PrepareRun() override {
    TQZCustomFormater::PrepareRun();
    PrepareLayers();
    for (TFmtRefGroup* group : *Groups()) {
      for (int32_t i = 0; i < group->References().Count(); ++i) {
        TFmtReference& ref = *group->References().GetItems(i);
        SelectStyleLayer(&ref);
        PrepareAnonymous(ref);
        PreparePages(ref);
      }
    }
    if (FailPrepare) throw EWarning(u"preparation failed");
  }
  bool ExecuteRun() override {
    for (TFmtRefGroup* group : *Groups()) {
      // An empty group has no item 0 to fetch.
      if (group->References().Count() == 0) continue;
      TFmtReference& ref = *group->References().GetItems(0);
      // Recorded before the parsing below, this shows whether the quoted title stood as the author
      // while the output ran.
      AuthorsSeen.push_back(ref.Author());
      ref.AuthorNames().Names().Parse(ref.Author());
      for (int32_t k = 0; k < Fields.Count(); ++k) OutputTemplateField(ref, group, Fields.Items(k));
    }
    if (FailExecute) throw EWarning(u"output failed");
    return true;
  }
  void DoFinishOutput() override { ++Finished; }
  void PrepareLayer(TQZStyleLayer& ALayer) override { LayersPrepared.push_back(&ALayer); }
  WideString GetAnonymousText(TFmtReference&) override { return AnonymousText; }
};

using test::AddField;

// Shared setup for the tests. Googletest makes a new fixture object for each test, so logs, clear
// counts, registered handlers and references never pass from one test to the next; within a test
// the cases of a table do share them.
class FormaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process-wide objects are reset before the standard metadata goes in; the other way round
    // the reset could take it away again.
    ResetProcessObjects();
    test::FillStandardMetaData(*GetItemMetaDataManager());
    // Has to come before SetStyle, which copies the style as it is at that moment.
    FStyle.DefaultLayer().SetLangID(u"English");
    FFormater.SetStyle(&FStyle);
    // The formatter keeps a pointer to the view, so groups that a test adds later are seen without
    // another SetGroups.
    FFormater.SetGroups(&FGroups.View());
    FFormater.SetProducer(&FProducer);
  }
  void TearDown() override { ResetProcessObjects(); }

  // Makes a reference that the pool keeps alive after the local handle goes, so the plain pointer
  // stays good for the test. The id is the pool's count plus one: the first reference gets 1, the
  // second 2, and as the tests never empty the pool, no id comes twice.
  TFmtReference* NewRef(const WideString& Author, const WideString& Title) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(static_cast<int32_t>(FPool.Count()) + 1);
    ref->SetAuthor(Author);
    ref->SetTitle(Title);
    ref->SetYear(2001);
    // An author of nothing but blanks counts as anonymous too, which the test with the author " "
    // relies on.
    ref->SetIsAnonymous(Trim(Author).empty());
    FPool.AddItem(ref);
    return ref.get();
  }
  // The store keeps the group, and the group refers to references that belong to the pool; the
  // same reference may be passed to several groups.
  TFmtRefGroup* NewGroup(std::initializer_list<TFmtReference*> Refs) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    for (TFmtReference* ref : Refs) group->AddReference(ref);
    return group;
  }
  // Shows what has reached the fixture's producer. A run still held back by the formatter is
  // missing until it is flushed.
  std::string Log() const { return FProducer.FLog; }

  test::ModelEnv FEnv;
  TStyleConfigFile FStyle;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FGroups;
  TRecordingProducer FProducer;
  // Declared last and therefore destroyed first: the formatter's destructor ends an open run and
  // writes to references, so the pool, groups and producer must still exist at that point.
  TTestFormater FFormater;
};

// ---------------------------------------------------------------------------------------------
// Buffered output
// ---------------------------------------------------------------------------------------------

TEST_F(FormaterTest, RunsAreHeldBackAndMergedAtTheSeam) {
  struct Case {
    const char* Name;
    std::vector<WideString> Runs;  // each output with OutputText, flush off; then a flush
    std::string Log;
  };
  // In the first case "Smith." is held when ". Jones" arrives; the seam would read "..", so the
  // new run loses its full stop and goes on as " Jones". In the second the new run is "." alone,
  // nothing is left of it, and "Smith." stays held until " 2001" comes. The merge can also cut the
  // held run: "a " loses its blank before ")".
  const Case cases[] = {
      {"the second full stop goes", {u"Smith.", u". Jones"}, "[Smith.][ Jones]"},
      {"a run merged away leaves the held run", {u"Smith.", u".", u" 2001"}, "[Smith.][ 2001]"},
      {"brackets that close at once vanish", {u"(", u")", u"x"}, "[x]"},
      {"a blank gives way to a closing bracket", {u"a ", u")"}, "[a][)]"},
      {"plain runs pass as they are", {u"a", u"b", u"c"}, "[a][b][c]"},
      {"empty texts write nothing", {u"", u"a", u""}, "[a]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FProducer.Clear();
    for (const WideString& run : c.Runs) FFormater.OutputText(run, nullptr, false);
    // Besides completing the log, the flush empties the buffer, so the next case does not merge
    // with the last run of this one.
    FFormater.FlushText();
    EXPECT_EQ(Log(), c.Log);
    EXPECT_EQ(FFormater.BufferedText(), u"");
  }
}

TEST_F(FormaterTest, ARunMergedAwayKeepsTheHeldRunAndItsFont) {
  TQZStyleFont bold;
  bold.SetBold(true);
  TQZStyleFont plain;
  // The two fonts differ so that the log shows whose font survives: had the swallowed full stop
  // replaced the held font, the "b" after "Smith." would be missing.
  FFormater.OutputText(u"Smith.", &bold, false);
  FFormater.OutputText(u".", &plain, false);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(FFormater.BufferedText(), u"Smith.");
  EXPECT_TRUE(FFormater.BufferedFont().Bold());
  // A flush flag has no effect on a text that is not empty; an empty text without it nothing.
  FFormater.OutputText(u" x", &plain, true);
  FFormater.OutputText(u"", &plain, false);
  // The arrival of " x" pushed "Smith." out; " x" itself is now the held run and is written by the
  // flush that follows.
  EXPECT_EQ(Log(), "[Smith.]b");
  FFormater.OutputText(u"", nullptr, true);
  EXPECT_EQ(Log(), "[Smith.]b[ x]");
}

TEST_F(FormaterTest, TextRunsSplitAtEscapesAndLineBreaks) {
  struct Case {
    WideString Text;
    std::string Log;
  };
  // A doubled backslash in these literals is one character of text, so the first case is the four
  // characters a, backslash, n, b, while "a\n" holds a real line feed. Two break characters in a
  // row make one break whatever their order, so three line feeds give two: a pair and a single
  // one. With two backslashes before the n, the pair is used up first and writes one backslash,
  // leaving n as plain text.
  const Case cases[] = {
      {u"a\\nb", "[a]¶[b]"},
      {u"a\\\\b", "[a][\\][b]"},
      {u"a\\tb", "[a][\t][b]"},
      {u"a\\qb", "[a\\qb]"},
      {u"a\n", "[a\n]"},  // the last character is never a break
      {u"a\r\nb", "[a]¶[b]"},
      {u"a\n\rb", "[a]¶[b]"},
      {u"a\n\nb", "[a]¶[b]"},
      {u"a\n\n\nb", "[a]¶¶[b]"},
      {u"\\nb", "¶[b]"},
      {u"a\\", "[a\\]"},
      {u"\\", "[\\]"},
      {u"a\\\\n", "[a][\\][n]"},  // an escaped backslash does not start another escape
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    FProducer.Clear();
    // No layout paragraph has been written in this test, so a break also has to work from the
    // formatter's initial paragraph.
    FFormater.OutputTextRuns(c.Text, nullptr, false);
    FFormater.FlushText();
    EXPECT_EQ(Log(), c.Log);
  }
}

TEST_F(FormaterTest, ALineBreakMovesTheHangingPartIntoTheLeftIndent) {
  // First and Second are the paragraphs expected after the first and the second line break.
  struct Case {
    const char* Name;
    int32_t Left, Hanging, Start;
    TRecordingProducer::Para First, Second;
  };
  // With left 10, hanging 20 and layout start 30 the start length wins: 10 + 30 = 40. Without it
  // the hanging indent counts: 10 + 20 = 30. Both parts are zero afterwards, so the second break
  // finds nothing to add and repeats the same indent. In the last case the sum would overflow an
  // int32_t and stops at INT_MAX.
  const Case cases[] = {
      {"layout start first", 10, 20, 30, {40, 0, 0}, {40, 0, 0}},
      {"else the hanging indent", 10, 20, 0, {30, 0, 0}, {30, 0, 0}},
      {"nothing to move", 10, 0, 0, {10, 0, 0}, {10, 0, 0}},
      {"never past the largest indent", INT_MAX - 1, 20, 0, {INT_MAX, 0, 0}, {INT_MAX, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the paragraphs but not the log, which goes on growing over the cases and is searched
    // after the loop.
    FProducer.FParagraphs.clear();
    TQZStyleLayoutParagraph para;
    para.SetLeftIndent(c.Left);
    para.SetHangingIndent(c.Hanging);
    para.SetLayoutStartLength(c.Start);
    FFormater.WriteLayoutParagraph(para);
    FFormater.OutputText(u"entry", nullptr, false);
    FFormater.WriteLineBreak();
    FFormater.WriteLineBreak();
    // One paragraph from WriteLayoutParagraph and one from each of the two breaks.
    ASSERT_EQ(FProducer.FParagraphs.size(), 3u);
    EXPECT_EQ(FProducer.FParagraphs[0], (TRecordingProducer::Para{c.Left, c.Hanging, c.Start}));
    EXPECT_EQ(FProducer.FParagraphs[1], c.First);
    EXPECT_EQ(FProducer.FParagraphs[2], c.Second);
    EXPECT_EQ(para.LeftIndent(), c.Left);  // the caller's paragraph stays as it was
  }
  EXPECT_NE(Log().find("[entry]¶"), std::string::npos);  // the break flushes first
}

TEST_F(FormaterTest, SettingAnotherProducerWritesTheHeldRunIntoTheFormerOne) {
  TRecordingProducer second;
  // No flush follows, so the text can reach the first producer only through the change of producer
  // below.
  FFormater.OutputText(u"(Smith, 2001)", nullptr, false);
  FFormater.SetProducer(&second);
  EXPECT_EQ(Log(), "[(Smith, 2001)]");
  EXPECT_EQ(second.FLog, "");
  FFormater.OutputText(u"[1]", nullptr, false);
  // Flushes "[1]" into the second producer, calls DoFinishOutput once and returns the producer's
  // fixed word. The doubled brackets in the log are the text's own inside those of the log.
  EXPECT_EQ(FFormater.GetResult(), u"result");
  EXPECT_EQ(second.FLog, "[[1]]");
  EXPECT_EQ(FFormater.Finished, 1);
}

// ---------------------------------------------------------------------------------------------
// Template fields, names and field texts
// ---------------------------------------------------------------------------------------------

TEST_F(FormaterTest, EachTemplateFieldTypeWritesItsValue) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  ref->SetUID(WideStringToGUID(u"{0000002A-0001-0002-0304-05060708090A}"));
  // The raw "_pages" value has a hyphen and the prepared Pages an en dash, so the expected text
  // tells whether the handler or the plain field value was written.
  ref->SetValues(u"_pages", u"12-15");
  ref->SetCitPages(u"p. 7");
  ref->SetPages(u"12–15");
  TFmtRefGroup* group = NewGroup({ref});
  group->SetBibNum(4);
  // Set on the run's copy, because the fixture's style was copied in SetUp and a change there
  // would not arrive. With the group's number 4 this gives "iv".
  FFormater.Style()->DefaultLayer().References().Citation().SetNumberType(scntRomanLower);

  struct Case {
    TSCFieldType Type;
    WideString Text;
    std::string Log;
    WideString Plural = {};
    bool UsePlural = false;
  };
  // A field type is written from the reference, the group or the field's own text, whichever it
  // needs. The plural text alone is not enough: without UsePlural the field still writes "page". A
  // data field without a value, here "_journal", writes no run at all.
  const Case cases[] = {
      {scftText, u"a\\nb", "[a]¶[b]"},
      {scftText, u"page", "[pages]", u"pages", true},
      {scftText, u"page", "[page]", u"pages", false},
      {scftTab, u"", "[\t]"},
      {scftPara, u"", "¶"},
      {scftRefType, u"", "[Generic]"},
      {scftRefUID, u"", "[{0000002A-0001-0002-0304-05060708090A}]"},
      {scftRecNum, u"", "[1]"},
      {scftBibNum, u"", "[iv]"},
      {scftCitedPages, u"", "[p. 7]"},
      {scftField, u"_pages", "[12–15]"},  // the base's handler: the prepared pages
      {scftField, u"title", "[A title]"},
      {scftField, u"_journal", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text) + " type " + std::to_string(c.Type));
    FProducer.Clear();
    TQZStyleTemplateFields fields;
    TQZStyleTemplateField& field = AddField(fields, c.Type, c.Text);
    field.SetPluralText(c.Plural);
    field.SetUsePlural(c.UsePlural);
    FFormater.OutputTemplateField(*ref, group, field);
    FFormater.FlushText();
    EXPECT_EQ(Log(), c.Log);
  }
  // OutputTemplateField refuses these types instead of skipping them, so code that meets such
  // fields in a template has to deal with them before it calls this method.
  for (TSCFieldType type : {scftLink, scftSeparator, scftPlural, scftAuthorCount}) {
    TQZStyleTemplateFields fields;
    EXPECT_THROW(FFormater.OutputTemplateField(*ref, group, AddField(fields, type, u"x")),
                 EAssertionFailed);
  }
}

TEST_F(FormaterTest, HandlersAreLookedUpByExactNameAndALaterOneReplacesAnEarlierOne) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  ref->SetPages(u"5");
  // Adding a handler first registers those of the class, so this one comes on top of "_pages" and
  // does not stand in its place.
  FFormater.RegisterFieldHandler(
      u"title", [](TQZCustomFormater& F, TFmtReference& R, TQZStyleTemplateField& E) {
        F.OutputText(u"«" + R.Title() + u"»", &E.Font(), false);
      });
  EXPECT_NE(FFormater.FindFieldHandler(u"_pages"), nullptr);  // the base's stays
  EXPECT_EQ(FFormater.FindFieldHandler(u"Title"), nullptr);
  TQZStyleTemplateFields fields;
  AddField(fields, scftField, u"title");
  AddField(fields, scftField, u"Title");
  AddField(fields, scftField, u"_pages");
  // "Title" finds no handler and falls back to GetFieldText, which finds no such field, so nothing
  // is written between the other two. The group may be nullptr here because none of the fields
  // needs a number.
  for (int32_t k = 0; k < fields.Count(); ++k) {
    FFormater.OutputTemplateField(*ref, nullptr, fields.Items(k));
  }
  FFormater.FlushText();
  EXPECT_EQ(Log(), "[«A title»][5]");  // "Title" is no field of the reference
}

TEST_F(FormaterTest, FieldTextsCarryTheirMarksUnlessTheTwinHasAValue) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A brave new world");
  struct Case {
    const char* Name;
    WideString Marks;
    WideString Twin;
    WideString Given;
    WideString Expected;
  };
  // A mark reads code, start, length, with the start counted from 1: in "A brave new world" i|3|5
  // begins at the b and covers the five letters of "brave". Marks are parted by tabs and a field's
  // entry ends with a line break. Ranges apply to the text really written, so i|1|4 on a given
  // "Some text" marks "Some". The text has 17 characters, hence a length of 500 does not fit and
  // the marks are dropped.
  const Case cases[] = {
      {"no marks", u"", u"", u"", u"A brave new world"},
      {"marked", u"title;i|3|5\t\r\n", u"", u"", u"A <i>brave</i> new world"},
      {"two marks", u"title;b|1|1\ti|3|5\t\r\n", u"", u"", u"<b>A</b> <i>brave</i> new world"},
      {"another field's marks", u"_journal;i|1|2\t\r\n", u"", u"", u"A brave new world"},
      {"a twin value", u"title;i|3|5\t\r\n", u"Schöne neue Welt", u"", u"A brave new world"},
      {"a given text", u"title;i|1|4\t\r\n", u"", u"Some text", u"<i>Some</i> text"},
      // Values from a document that do not read leave the text unmarked.
      {"a range at 0", u"title;i|0|5\t\r\n", u"", u"", u"A brave new world"},
      {"a range of two parts", u"title;i|3\t\r\n", u"", u"", u"A brave new world"},
      {"a range past the end", u"title;i|3|500\t\r\n", u"", u"", u"A brave new world"},
      {"overlapping ranges of one code", u"title;i|1|5\ti|3|5\t\r\n", u"", u"",
       u"A brave new world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both values are set in each case, also when empty, because the reference is shared and would
    // otherwise keep the marks or twin of the case before.
    ref->SetValues(u"_marked_fields", c.Marks);
    ref->SetValues(u"_translated_title", c.Twin);
    EXPECT_EQ(FFormater.GetFieldText(*ref, u"title", c.Given), c.Expected);
  }
}

TEST_F(FormaterTest, NameListsTakeSmallCapitalsOnNamesOnlyAndTheSuffixWhenAbbreviated) {
  TFmtPersonNames names;
  // The number beside each piece is its tag: 0 for a name, 1 for a separator.
  names.NamesFmt() = {{u"Smith", 0}, {u" & ", 1}, {u"Jones", 0}};
  names.SetSuffix(u" et al.");
  TQZStyleAuthorAbbrev abbrev;
  struct Case {
    bool SmallCaps;
    bool AbbrevEnabled;
    std::string Log;
  };
  const Case cases[] = {
      {true, true, "[Smith]sc[ & ][Jones]sc[ et al.]"},
      {false, true, "[Smith][ & ][Jones][ et al.]"},
      {true, false, "[Smith]sc[ & ][Jones]sc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Log);
    FProducer.Clear();
    abbrev.SetEnabled(c.AbbrevEnabled);
    TQZStyleFont font;
    FFormater.OutputNameList(names, font, c.SmallCaps, &abbrev);
    FFormater.FlushText();
    EXPECT_EQ(Log(), c.Log);
    // Small capitals asked for by the argument must not stay on the caller's font, which may be
    // used for other text afterwards.
    EXPECT_FALSE(font.SmallCaps());
  }
  // The opposite start: the font has small capitals and the call asks for none. Switching the
  // setting off at the end instead of restoring it would pass the loop above but fail here.
  TQZStyleFont smallCaps;
  smallCaps.SetSmallCaps(true);
  FFormater.OutputNameList(names, smallCaps, false, nullptr);
  EXPECT_TRUE(smallCaps.SmallCaps());
}

// ---------------------------------------------------------------------------------------------
// Layers and per-reference preparation
// ---------------------------------------------------------------------------------------------

TEST_F(FormaterTest, TheLayerFollowsTheTitleOnlyInMultiLanguageStylesWithSeveralLayers) {
  TStyleConfigFile style;
  style.DefaultLayer().SetLangID(u"English");
  // Copies the default layer under a second language, giving the style the two layers that a
  // choice needs.
  style.Layers().CloneLayer(0, u"Chinese");
  TFmtReference* latin = NewRef(u"Berg, Jan", u"A title");
  TFmtReference* cjk = NewRef(u"王小明", u"中文标题");
  struct Case {
    const char* Name;
    bool MultiLang;
    bool OneLayer;
    TFmtReference* Ref;
    TBuildProfile Profile;
    bool Translated;
    WideString Layer;
    WideString Other;  // "-" for none
  };
  // The two translated cases differ in the build profile alone: the same CJK title takes "Chinese"
  // in the Word add-in and "English" in the WPS web host. The last three cases each lack one
  // condition for a choice (multi-language output, a second layer, a reference) and end on the
  // default layer with no other layer.
  const Case cases[] = {
      {"latin title", true, false, latin, TBuildProfile::bpWordAddinX64, false, u"English",
       u"Chinese"},
      {"CJK title", true, false, cjk, TBuildProfile::bpWordAddinX64, false, u"Chinese", u"English"},
      {"translated output elsewhere", true, false, cjk, TBuildProfile::bpWordAddinX64, true,
       u"Chinese", u"English"},
      {"translated output for WPS", true, false, cjk, TBuildProfile::bpWebHostWPS, true, u"English",
       u"Chinese"},
      {"without multi-language output", false, false, cjk, TBuildProfile::bpWordAddinX64, false,
       u"English", u"-"},
      {"one layer", true, true, cjk, TBuildProfile::bpWordAddinX64, false, u"English", u"-"},
      {"no reference", true, false, nullptr, TBuildProfile::bpWordAddinX64, false, u"English",
       u"-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    style.SetEnableMultiLang(c.MultiLang);
    // The layers are removed from a copy, as the two-layer style is needed again by later cases.
    TStyleConfigFile one;
    one.Assign(style);
    while (c.OneLayer && one.Layers().Count() > 1) one.Layers().Delete(1);
    FFormater.SetStyle(c.OneLayer ? &one : &style);
    TFmtRunContext context;
    context.BuildProfile = c.Profile;
    FFormater.SetContext(context);
    // Set in each case, since the flag stays on the formatter and would carry over from a
    // translated case.
    FFormater.SetOutputTranslated(c.Translated);
    FFormater.SelectStyleLayer(c.Ref);
    ASSERT_NE(FFormater.StyleLayer(), nullptr);
    EXPECT_EQ(FFormater.StyleLayer()->LangID(), c.Layer);
    EXPECT_EQ(FFormater.OtherStyleLayer() ? FFormater.OtherStyleLayer()->LangID() : u"-", c.Other);
  }
  // A style that does not choose by reference keeps the layer chosen before.
  style.SetEnableMultiLang(true);
  FFormater.SetStyle(&style);
  FFormater.SelectStyleLayer(cjk);
  TQZStyleLayer* chinese = FFormater.StyleLayer();
  // Switched off on the run's copy on purpose: another SetStyle would make new layers, and the
  // pointer kept above could no longer be compared.
  FFormater.Style()->SetEnableMultiLang(false);
  FFormater.SelectStyleLayer(latin);
  EXPECT_EQ(FFormater.StyleLayer(), chinese);
}

TEST_F(FormaterTest, AnonymousWorksTakeTheTextOfTheStyleRule) {
  struct Case {
    TSCAnonymousWorks Rule;
    bool Anonymous;
    WideString AnonymousText;
    WideString AuthorDuringRun;
  };
  // The full title and APA rules also put their text, in double quotes, in the author's place; the
  // short title and the fixed text fill AnonymousText and leave the author empty. The last case
  // has an author, so the rule does not apply and the author stays.
  const Case cases[] = {
      {scawBlank, true, u"", u""},           {scawFullTitle, true, u"A title", u"\"A title\""},
      {scawShortTitle, true, u"Short", u""}, {scawAPA, true, u"Anon", u"\"Anon\""},
      {scawText, true, u"Anonymous", u""},   {scawFullTitle, false, u"", u"Berg, Jan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rule) + (c.Anonymous ? " anonymous" : " with authors"));
    // Drops the group of the case before, so the run prepares this case's reference alone.
    FGroups.Clear();
    FStyle.SetAnonymousWorks(c.Rule);
    FStyle.SetAnonymousWorks_Text(u"Anonymous");
    FFormater.SetStyle(&FStyle);
    TFmtReference* ref = NewRef(c.Anonymous ? u"" : u"Berg, Jan", u"A title");
    ref->SetValues(u"_short_title", u"Short");
    // A leftover that the preparation must overwrite in every case, also where the result is
    // empty: under the blank rule and for a work with an author.
    ref->AuthorNames().SetAnonymousText(u"left from before");
    NewGroup({ref});
    FFormater.DoPrepare();
    EXPECT_EQ(ref->AuthorNames().AnonymousText(), c.AnonymousText);
    EXPECT_EQ(ref->Author(), c.AuthorDuringRun);
    EXPECT_TRUE(FFormater.DoExecute());
    EXPECT_EQ(ref->Author(), c.Anonymous ? u"" : u"Berg, Jan");
  }
}

TEST_F(FormaterTest, PagesAreWrittenInTheStylesPageFormat) {
  struct Case {
    WideString Pages;
    TSCPageNumbering Format;
    WideString Template;
    WideString Connector;
    WideString Separator;
    WideString Expected;
    int32_t Count;
  };
  // The count comes from the ranges, not from the text written: "123-125; 130" is 3 + 1 = 4 pages
  // though it is written "123–5; 130", and a journal article that shows just its first page,
  // "123", still counts 3. Text without a range or number that reads, such as "xii", passes
  // unchanged with a count of 0. Empty connector and separator fall back to "-" and ", ".
  const Case cases[] = {
      {u"", scpnAsIs, u"Generic", u"-", u", ", u"", 0},
      {u"", scpnFull, u"Generic", u"-", u", ", u"", 0},
      {u"", scpnJournal, u"Journal Article", u"-", u", ", u"", 0},
      {u"5-9", scpnAsIs, u"Generic", u"-", u", ", u"5-9", 5},
      {u"xii", scpnFull, u"Generic", u"-", u", ", u"xii", 0},  // no ranges: as it is
      {u"123-125; 130", scpnAbbrevLast, u"Generic", u"–", u"; ", u"123–5; 130", 4},
      {u"123-125", scpnJournal, u"Journal Article", u"-", u", ", u"123", 3},
      {u"123-125", scpnJournal, u"Generic", u"-", u", ", u"123-125", 3},
      {u"123-125, 7", scpnFull, u"Generic", u"", u"", u"123-125, 7", 4},  // the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Pages) + " format " + std::to_string(c.Format));
    FStyle.SetPageNumberFormat(c.Format);
    FStyle.SetPageSeparator(c.Connector);
    FStyle.SetMultiPageSeparator(c.Separator);
    FFormater.SetStyle(&FStyle);
    TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
    ref->SetMetaTemplateName(c.Template);
    ref->SetValues(u"_pages", c.Pages);
    // A wrong count put in beforehand, so the cases that expect 0 prove that the count is written
    // and not merely left alone.
    ref->SetPageCount(99);
    FFormater.PreparePages(*ref);
    EXPECT_EQ(ref->Pages(), c.Expected);
    EXPECT_EQ(ref->PageCount(), c.Count);
  }
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  // Volumes 3, 4 and 5 and volume 8 make 4.
  ref->SetValues(u"_volume", u"3-5, 8");
  FFormater.PrepareVolumeCount(*ref);
  EXPECT_EQ(ref->VolumeCount(), 4);
}

TEST_F(FormaterTest, ThePublisherGivesWayToTheReplacementWhenItIsTheAuthor) {
  struct Case {
    const char* Name;
    bool Replace;
    WideString Author;
    WideString Publisher;
    WideString Expected;
  };
  // The publisher in the first case has blanks around it and still counts as the same as the
  // author. In the last case both are empty and so equal, yet no replacement text may appear.
  const Case cases[] = {
      {"the author publishes", true, u"World Bank", u" World Bank ", u"Author"},
      {"another publisher", true, u"World Bank", u"Elsevier", u"Elsevier"},
      {"no replacement", false, u"World Bank", u"World Bank", u"World Bank"},
      // Nothing to replace for a work without publisher, even when it has no author.
      {"neither author nor publisher", true, u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // No layer has been selected in this test, so the default layer's lists are the ones that
    // PreparePublisher reads.
    TQZStyleAuthorLists& lists =
        FFormater.Style()->DefaultLayer().References().Bibliography().AuthorLists();
    lists.SetReplacePublisherEnabled(c.Replace);
    lists.SetReplacePublisherText(u"Author");
    TFmtReference* ref = NewRef(c.Author, u"A title");
    ref->SetValues(u"_publisher", c.Publisher);
    ref->SetValues(u"_translated_publisher", u"Twin");
    // A marker that tells two outcomes apart: when the replacement text is used, the translated
    // publisher is not touched and "left" remains; otherwise the twin's value overwrites it.
    ref->SetTranslatedPublisherText(u"left");
    FFormater.PreparePublisher(*ref);
    EXPECT_EQ(ref->PublisherText(), c.Expected);
    const bool replaced = c.Expected == u"Author";
    EXPECT_EQ(ref->TranslatedPublisherText(), replaced ? u"left" : u"Twin");
  }
}

// ---------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------

TEST_F(FormaterTest, ExecuteNeedsStyleGroupsAndProducerAndRunsTheStepsInOrder) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  NewGroup({ref});
  AddField(FFormater.Fields, scftField, u"title");
  // Starts with nothing set, then gets style and groups but no producer. Both attempts must stop
  // before the preparation, which the empty LayersPrepared confirms.
  TTestFormater bare;
  EXPECT_FALSE(bare.Execute());
  bare.SetStyle(&FStyle);
  bare.SetGroups(&FGroups.View());
  EXPECT_FALSE(bare.Execute());
  EXPECT_TRUE(bare.LayersPrepared.empty());

  FProducer.FLog = "earlier output";
  FFormater.OutputText(u"held from before", nullptr, false);
  ASSERT_TRUE(FFormater.Execute());
  EXPECT_EQ(FProducer.FClears, 1);
  EXPECT_EQ(FFormater.LayersPrepared.size(), 1u);
  // The layer belongs to the run's copy of the style, so it is compared with Style() and not with
  // the fixture's style.
  EXPECT_EQ(FFormater.LayersPrepared[0], &FFormater.Style()->DefaultLayer());
  EXPECT_EQ(Log(), "");  // the title is held back until the result is read
  FFormater.GetResult();
  EXPECT_EQ(Log(), "[A title]");
}

// The quoted title that stands as the author of an anonymous work, and the names a
// bibliography parses from it, never outlive the run, however the caller drives it and however
// the run ends: references are stored in documents, and a quoted title stored as the author
// makes the work a work with an author for good.
TEST_F(FormaterTest, ARunPutsTheAuthorOfAnAnonymousWorkBackOnEveryPath) {
  // Drive takes a formatter through one way of starting and ending a run; the checks after it are
  // the same for all ways.
  struct Case {
    const char* Name;
    std::function<void(TTestFormater&)> Drive;
  };
  const Case cases[] = {
      {"Execute", [](TTestFormater& F) { EXPECT_TRUE(F.Execute()); }},
      {"DoPrepare and DoExecute",
       [](TTestFormater& F) {
         F.DoPrepare();
         EXPECT_TRUE(F.DoExecute());
       }},
      {"the output raises",
       [](TTestFormater& F) {
         // Set before the preparation, but it takes effect in ExecuteRun, so the run fails with
         // the names already parsed.
         F.FailExecute = true;
         F.DoPrepare();
         EXPECT_THROW(F.DoExecute(), EWarning);
       }},
      {"the output raises inside Execute",
       [](TTestFormater& F) {
         F.FailExecute = true;
         EXPECT_THROW(F.Execute(), EWarning);
       }},
      {"the preparation raises",
       [](TTestFormater& F) {
         F.FailPrepare = true;
         EXPECT_THROW(F.DoPrepare(), EWarning);
       }},
      {"prepared, then cleared up without output",
       [](TTestFormater& F) {
         // No output runs on this path, so AuthorsSeen stays empty and the put-back rests on
         // DoClearup alone.
         F.DoPrepare();
         F.DoClearup();
       }},
      {"prepared twice",
       [](TTestFormater& F) {
         F.DoPrepare();
         // The second preparation has to end the first run before it starts. Otherwise it would
         // take the quoted title for the original author and put that back at the end.
         F.DoPrepare();
         F.DoClearup();
       }},
  };
  FStyle.SetAnonymousWorks(scawFullTitle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FGroups.Clear();
    TFmtReference* anonymous = NewRef(u"", u"Annual report");
    TFmtReference* authored = NewRef(u"Berg, Jan", u"A title");
    // The setters in NewRef come first and the flag is cleared after them, so a reference found
    // dirty at the end was made so by the run.
    anonymous->SetIsDirty(false);
    anonymous->AuthorNames().Names().Parse(u"");
    NewGroup({anonymous});
    // The second meeting with the reference finds the quoted title already in the author's place;
    // what is put back must be the value from before the first.
    NewGroup({authored, anonymous});  // one reference in two groups
    // A formatter of its own for each case, so that a failure flag set by one path does not reach
    // the next.
    TTestFormater formater;
    formater.SetStyle(&FStyle);
    formater.SetGroups(&FGroups.View());
    formater.SetProducer(&FProducer);
    c.Drive(formater);
    EXPECT_FALSE(formater.RunOpen());
    EXPECT_EQ(anonymous->Author(), u"");
    EXPECT_TRUE(anonymous->IsAnonymous());
    EXPECT_FALSE(anonymous->IsDirty());
    EXPECT_EQ(anonymous->AuthorNames().Names().Count(), 0);
    EXPECT_EQ(authored->Author(), u"Berg, Jan");
    // The second group contributes the work with an author, whose name is not empty either, so the
    // check holds for both groups.
    for (const WideString& seen : formater.AuthorsSeen) {
      EXPECT_NE(seen, u"");  // while the output ran, the title stood as the author
    }
    // What a document stores of the references holds no stand-in author.
    WideString xml;
    FPool.SaveToXML(xml);
    // The quotes may be stored escaped or as they are, so both spellings are searched. The title
    // without quotes is expected in the file and must not be what the search finds.
    EXPECT_EQ(xml.find(u"&quot;Annual report&quot;"), WideString::npos) << U8(xml);
    EXPECT_EQ(xml.find(u"\"Annual report\""), WideString::npos) << U8(xml);
  }
}

TEST_F(FormaterTest, AFormaterThatGoesPutsTheReferencesBack) {
  FStyle.SetAnonymousWorks(scawAPA);
  // The author is one blank and not empty text, so the check at the end shows that the exact
  // former value comes back and not just an empty one.
  TFmtReference* anonymous = NewRef(u" ", u"Annual report");
  NewGroup({anonymous});
  {
    TTestFormater formater;
    formater.SetStyle(&FStyle);
    formater.SetGroups(&FGroups.View());
    formater.SetProducer(&FProducer);
    // Nothing ends this run; the formatter's destructor at the end of the block has to do it.
    formater.DoPrepare();
    EXPECT_EQ(anonymous->Author(), u"\"Anon\"");
  }
  EXPECT_EQ(anonymous->Author(), u" ");
}

TEST_F(FormaterTest, ARunPreparesItsOwnCopyOfTheStyle) {
  TQZStyleTemplate& t = FStyle.DefaultLayer().References().Citation().Templates().Add();
  AddField(t.Fields(), scftText, u"(");
  // Writes a style's whole definition to text, so a change anywhere in what is stored shows up as
  // a difference.
  auto defText = [](TStyleConfigFile& Style) {
    TNativeXml doc("Def");
    Style.WriteDef(doc.Root());
    return doc.WriteToString();
  };
  // Taken after the template was added and before the formatter sees the style.
  const std::string before = defText(FStyle);
  FFormater.SetStyle(&FStyle);
  ASSERT_NE(FFormater.Style(), &FStyle);
  FFormater.Style()
      ->DefaultLayer()
      .References()
      .Citation()
      .Templates()
      .GetItem(0)
      .Fields()
      .Items(0)
      .SetText(u"[");
  NewGroup({NewRef(u"Berg, Jan", u"A title")});
  EXPECT_TRUE(FFormater.Execute());
  EXPECT_EQ(defText(FStyle), before);
  // A style without layers stays without them; the run's copy makes its default layer.
  TStyleConfigFile empty;
  // Making the copy must not call for a default layer on the caller's style, where that would
  // create one; the count below stays 0.
  FFormater.SetStyle(&empty);
  EXPECT_EQ(empty.Layers().Count(), 0);
  FFormater.SetStyle(nullptr);
  EXPECT_EQ(FFormater.Style(), nullptr);
  EXPECT_FALSE(FFormater.CanExecute());
}

// ---------------------------------------------------------------------------------------------
// Numbering and measuring
// ---------------------------------------------------------------------------------------------

TEST_F(FormaterTest, GroupsAreNumberedInOrderAndMirrorsTakeTheirMainsNumber) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  TFmtRefGroup* first = NewGroup({ref});
  TFmtRefGroup* empty = NewGroup({});
  // A number that the numbering would not give by itself, so it is plain that the empty group was
  // passed over.
  empty->SetBibNum(42);
  TFmtRefGroup* mirror = NewGroup({ref});
  mirror->SetIsMirror(true);
  mirror->SetMirrorMain(first);
  TFmtRefGroup* second = NewGroup({ref});
  // From 3 on: the first group takes 3, the empty one keeps 42, the mirror repeats 3 and the
  // second takes 4. Neither the empty group nor the mirror uses up a number.
  FFormater.SetStartingNumber(3);
  FFormater.NumberGroups();
  EXPECT_EQ(first->BibNum(), 3);
  EXPECT_EQ(empty->BibNum(), 42);
  EXPECT_EQ(mirror->BibNum(), 3);
  EXPECT_EQ(second->BibNum(), 4);
  mirror->SetMirrorMain(nullptr);
  EXPECT_THROW(FFormater.NumberGroups(), EAssertionFailed);
}

TEST_F(FormaterTest, GroupsPerPageCountTheGroupsBeforeThemOnTheirPage) {
  TFmtReference* ref = NewRef(u"Berg, Jan", u"A title");
  const int32_t pages[] = {1, 2, 1, 1};
  std::vector<TFmtRefGroup*> groups;
  for (int32_t page : pages) {
    groups.push_back(NewGroup({ref}));
    groups.back()->SetPageNumber(page);
  }
  // The third group turns into a mirror on page 1, so it takes no part in the count for groups
  // after it. For the fourth group that leaves the first one alone: 1 + 1 = 2. The mirror itself
  // also has the first group before it and gets 2.
  groups[2]->SetIsMirror(true);
  groups[2]->SetMirrorMain(groups[0]);
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(groups[3], &FGroups.View()), 2);
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(groups[2], &FGroups.View()), 2);
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(groups[1], &FGroups.View()), 1);
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(nullptr, &FGroups.View()), 0);
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(groups[0], nullptr), 0);
  TFmtRefGroup outside;
  EXPECT_EQ(TQZCustomFormater::GetGroupNumberOnPage(&outside, &FGroups.View()), 0);

  // The formatter's groups are some of all groups; each gets its number on its page.
  TFmtRefGroups some;
  // In the reverse of the document's order, and with a group that is not in the document at all:
  // the number must come from the place among all groups, not from the place in this list.
  some.Add(groups[3]);
  some.Add(groups[1]);
  some.Add(&outside);
  FFormater.SetGroups(&some);
  FFormater.NumberGroupsPerPage();  // without all groups nothing changes
  EXPECT_EQ(groups[3]->BibNum(), 0);
  FFormater.SetAllRefGroups(&FGroups.View());
  FFormater.NumberGroupsPerPage();
  for (TFmtRefGroup* group : some) {
    EXPECT_EQ(group->BibNum(), TQZCustomFormater::GetGroupNumberOnPage(group, &FGroups.View()));
  }
  EXPECT_EQ(groups[3]->BibNum(), 2);
}

TEST_F(FormaterTest, TheBibliographyNumberFieldIsFound) {
  TQZStyleTemplateFields fields;
  // An arbitrary start value that shows the position is left untouched when there is no such
  // field.
  int32_t pos = -7;
  EXPECT_FALSE(TQZCustomFormater::FindBibNumField(fields, &pos));
  EXPECT_EQ(pos, -7);
  AddField(fields, scftText, u"[");
  AddField(fields, scftBibNum);
  AddField(fields, scftBibNum);
  EXPECT_TRUE(TQZCustomFormater::FindBibNumField(fields, &pos));
  // Positions count from 0, so the field after the text is at 1; the second number field at 2 is
  // not reported. The position may also be left out, as in the call below.
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(TQZCustomFormater::FindBibNumField(fields));
}

TEST_F(FormaterTest, ATabMovesToTheNextStopAndAStopOfNoWidthMovesNothing) {
  struct Case {
    double TabStop;
    double Width;
    double Expected;
  };
  // With stops every 21 points, 7.5 goes to 21 and 43, past the stop at 42, goes to 63. A width of
  // 21 or 0 lies on a stop already and moves one whole stop on, to 42 and 21. With a tab stop of 0
  // or below there is no grid to move on, so the width comes back as it was.
  const Case cases[] = {
      {21, 7.5, 21}, {21, 21, 42},    {21, 0, 21}, {21, 43, 63},
      {0, 7.5, 7.5}, {-21, 7.5, 7.5}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.TabStop) + " " + std::to_string(c.Width));
    FFormater.OleEditorProp().SetTabStop(c.TabStop);
    EXPECT_DOUBLE_EQ(FFormater.NextTabStop(c.Width), c.Expected);
  }
}

}  // namespace
}  // namespace qz
