// Field conditions, the automatic dependences of template text, the style copy of a formatting
// run, and the merging of buffered text runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formatter/QZFmtUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/FixedClock.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// A field of a template as the tests write it.
struct Field {
  TSCFieldType Type;
  // Empty by default, so kinds that need no text here, such as the number, a tab or the cited
  // pages, can be written as {scftBibNum} alone.
  const char16_t* Text = u"";
};

// Builds the field inside the list and answers a reference to it, so a call can be nested in
// AddDependence or the field can be given a plural text or a font afterwards.
TQZStyleTemplateField& AddField(TQZStyleTemplateFields& Fields, const Field& F) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(F.Type);
  field.SetText(F.Text);
  return field;
}

// Sets both ways of naming the target. A test that names a field usually passes -1 as Item, so a
// position of 0 or more after an evaluation shows that the name was looked up. The answered
// reference must stay valid while more dependences are added to the same field: the left-to-right
// test still reads its second dependence after adding a third.
TQZStyleDependence& AddDependence(TQZStyleTemplateField& Field, TSCDependentCondition Condition,
                                  int32_t Item, const char16_t* Name = u"",
                                  TSCDependentRelation Relation = scdrAnd) {
  TQZStyleDependence& dependence = Field.Dependences().Add();
  dependence.SetCondition(Condition);
  dependence.SetDependedItem(Item);
  dependence.SetDependedField(Name);
  dependence.SetRelation(Relation);
  return dependence;
}

// Makes control characters visible in dumps and failure messages. The number after \x is decimal,
// so U+0000 prints as \x0 and U+001F as \x31.
std::string Escaped(WideStringView Text) {
  std::string out;
  for (WideChar c : Text) {
    if (c == u'\t') {
      out += "\\t";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\x" + std::to_string(c);
    } else {
      out += U8(WideString(1, c));
    }
  }
  return out;
}

// A field list in one line: <name> for a data field, <#> for the number, <tab> and <para>,
// 'text' for a text field, then ^'plural', * for an automatic field and each dependence as
// @position or @name, with the condition when it is not "visible".
std::string Dump(const TQZStyleTemplateFields& Fields) {
  // Indexed directly by the condition's value in the loop below, so the entries must keep the
  // order of TSCDependentCondition. The first one is empty, which keeps the common "visible"
  // dependence down to a bare @position.
  static const char* const kConditions[] = {"",       ":invisible", ":notempty",
                                            ":empty", ":single",    ":plural"};
  std::string out;
  for (int32_t k = 0; k < Fields.Count(); ++k) {
    const TQZStyleTemplateField& f = Fields.Items(k);
    if (k > 0) out += " ";
    switch (f.FieldType()) {
      case scftText:
        out += "'" + Escaped(f.Text()) + "'";
        break;
      case scftBibNum:
        out += "<#>";
        break;
      case scftTab:
        out += "<tab>";
        break;
      case scftPara:
        out += "<para>";
        break;
      default:
        // Takes every kind without a case of its own, the cited pages as well as named fields. A
        // field without text prints as <>.
        out += "<" + U8(f.Text()) + ">";
    }
    if (!f.PluralText().empty()) out += "^'" + Escaped(f.PluralText()) + "'";
    if (f.Dependences().Auto()) out += "*";
    for (int32_t d = 0; d < f.Dependences().Count(); ++d) {
      const TQZStyleDependence& dep = f.Dependences().GetItems(d);
      // A name wins over the position, so the dump of a named dependence does not show which
      // position an evaluation found for it.
      out += "@" + (dep.DependedField().empty() ? std::to_string(dep.DependedItem())
                                                : U8(dep.DependedField()));
      out += kConditions[dep.Condition()];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Field conditions
// ---------------------------------------------------------------------------------------------

class FieldConditionsTest : public ::testing::Test {
 protected:
  // Also called by hand between the cases of a table, so it has to set up everything a case may
  // have changed. It does so by replacing the reference with a new one instead of resetting single
  // values.
  void SetUp() override {
    test::FillStandardMetaData(*GetItemMetaDataManager());
    FRef = MakeItem<TFmtReference>();
    FRef->SetAuthor(u"Berg, Jan");
    FRef->SetYear(2001);
    FRef->SetTitle(u"A title");
    FRef->SetValues(u"_pages", u"12-15");
    // Set by hand to match 12-15, which is 15 - 12 + 1 = 4 pages. The singular and plural
    // conditions follow this count and not the text: the plural test below changes just the count,
    // leaves the text at 12-15, and expects another answer.
    FRef->SetPageCount(4);
  }

  // The status of the field at Index after an evaluation.
  TSCFieldStatus StatusOf(TQZStyleTemplateFields& Fields, int32_t Index, bool IsCitation = true) {
    // Evaluates the whole list, not just the field at Index. A test may therefore read the status
    // of the other fields directly after one call.
    EvaluateTemplateFields(*FRef, Fields, IsCitation);
    return Fields.Items(Index).Status();
  }

  // Declared before FRef: members are destroyed in reverse order, so the reference is released
  // while the environment still exists.
  test::ModelEnv FEnv;
  TItemPtr<TFmtReference> FRef;
};

// Each case evaluates a list of one field, so the status comes from the value alone and no
// dependence can play a part. The cases for omitted authors and years come in pairs that set the
// same flag and differ in IsCitation: SetCitOmitAuthors skips the author in a citation, while the
// bibliography still writes it.
TEST_F(FieldConditionsTest, DataFieldsWithoutValueAreSkipped) {
  struct Case {
    const char* What;
    // Changes the fresh reference before the evaluation; the cases that test it unchanged pass the
    // empty function below.
    std::function<void(TFmtReference&)> Set;
    Field Data;
    bool IsCitation;
    TSCFieldStatus Status;
  };
  const auto none = [](TFmtReference&) {};
  const Case cases[] = {
      {"author", none, {scftField, u"author"}, true, scfsNormal},
      {"no author",
       [](TFmtReference& r) { r.SetAuthor(u""); },
       {scftField, u"author"},
       true,
       scfsSkip},
      {"anonymous text stands for the author",
       [](TFmtReference& r) {
         r.SetAuthor(u"");
         r.AuthorNames().SetAnonymousText(u"Anon.");
       },
       {scftField, u"author"},
       true,
       scfsNormal},
      {"citation omits the author",
       [](TFmtReference& r) { r.SetCitOmitAuthors(true); },
       {scftField, u"author"},
       true,
       scfsSkip},
      {"bibliography keeps it",
       [](TFmtReference& r) { r.SetCitOmitAuthors(true); },
       {scftField, u"author"},
       false,
       scfsNormal},
      {"repeated author omitted",
       [](TFmtReference& r) { r.SetOmitAuthors(true); },
       {scftField, u"author"},
       false,
       scfsSkip},
      {"year", none, {scftField, u"year"}, true, scfsNormal},
      {"year 0", [](TFmtReference& r) { r.SetYear(0); }, {scftField, u"year"}, false, scfsSkip},
      {"citation omits the year",
       [](TFmtReference& r) { r.SetCitOmitYear(true); },
       {scftField, u"year"},
       true,
       scfsSkip},
      {"bibliography keeps the year",
       [](TFmtReference& r) { r.SetCitOmitYear(true); },
       {scftField, u"year"},
       false,
       scfsNormal},
      {"cited pages",
       [](TFmtReference& r) { r.SetCitPages(u"3"); },
       {scftCitedPages},
       true,
       scfsNormal},
      {"no cited pages", none, {scftCitedPages}, true, scfsSkip},
      {"a detail value", none, {scftField, u"_pages"}, true, scfsNormal},
      {"an empty detail value", none, {scftField, u"_journal"}, true, scfsSkip},
      {"title", none, {scftField, u"title"}, true, scfsNormal},
      {"text", none, {scftText, u""}, true, scfsNormal},
      {"number", none, {scftBibNum}, true, scfsNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The fixture has run this once before the test body. Running it again for each case keeps a
    // change such as an emptied author from reaching the cases after it.
    SetUp();
    c.Set(*FRef);
    TQZStyleTemplateFields fields;
    AddField(fields, c.Data);
    EXPECT_EQ(StatusOf(fields, 0, c.IsCitation), c.Status);
  }
}

// Runs six conditions against five targets. Field 0 is the target and field 1 the dependent text,
// whose status is checked. The text has no other dependence, so its status is the answer of that
// one condition.
TEST_F(FieldConditionsTest, ConditionTable) {
  // Targets: pages with one value, with several, without value; another kind; none at all.
  struct Target {
    const char* What;
    const char16_t* Pages;
    int32_t PageCount;
    TSCFieldType Type;
    // The position the text depends on. The list has two fields, so 7 in the last row points
    // outside it and stands for a target that does not exist.
    int32_t Item;
  };
  const Target targets[] = {{"one page", u"12", 1, scftField, 0},
                            {"several pages", u"12-15", 4, scftField, 0},
                            {"no pages", u"", 0, scftField, 0},
                            {"number field", u"12", 1, scftBibNum, 0},
                            {"no field", u"12", 1, scftField, 7}};
  struct Case {
    TSCDependentCondition Condition;
    // One answer for each entry of targets, in the same order. A new target needs a new column
    // here and a higher bound in the loop below.
    bool Written[5];
  };
  // The rows form three pairs of exact opposites: visible and invisible, not empty and empty,
  // single and plural. Two columns are easy to get wrong. Pages without a value count as single,
  // since a count of 0 is not several. A target outside the list meets invisible, empty and
  // plural, the negative half of each pair.
  const Case cases[] = {
      {scdcVisible, {true, true, false, true, false}},
      {scdcInvisible, {false, false, true, false, true}},
      {scdcNotEmpty, {true, true, false, true, false}},
      {scdcEmpty, {false, false, true, false, true}},
      {scdcSingle, {true, false, true, true, false}},
      {scdcPlural, {false, true, false, false, true}},
  };
  for (const Case& c : cases) {
    for (int t = 0; t < 5; ++t) {
      SCOPED_TRACE(std::string(targets[t].What) + ", condition " + std::to_string(c.Condition));
      // Text and count are set together because they are separate values of the reference: a
      // changed text does not stand in for a changed count.
      FRef->SetValues(u"_pages", targets[t].Pages);
      FRef->SetPageCount(targets[t].PageCount);
      TQZStyleTemplateFields fields;
      AddField(fields, {targets[t].Type, u"_pages"});
      AddDependence(AddField(fields, {scftText, u", "}), c.Condition, targets[t].Item);
      EXPECT_EQ(StatusOf(fields, 1), c.Written[t] ? scfsNormal : scfsSkip);
    }
  }
}

TEST_F(FieldConditionsTest, DependencesCombineLeftToRightAndStopWhenDecided) {
  // A "and" B "or" C reads (A and B) or C; a condition whose answer cannot change the result is
  // not looked at, which shows in the position it would look up by name.
  for (int bits = 0; bits < 8; ++bits) {
    // Each of the three low bits of the counter is one truth value, so the eight rounds cover all
    // combinations. Round 3, for example, has A and B true and C false.
    const bool a = bits & 1;
    const bool b = bits & 2;
    const bool c = bits & 4;
    SCOPED_TRACE(std::to_string(a) + std::to_string(b) + std::to_string(c));
    TQZStyleTemplateFields fields;
    AddField(fields, {scftField, u"title"});     // has a value
    AddField(fields, {scftField, u"_journal"});  // has none
    TQZStyleTemplateField& text = AddField(fields, {scftText, u"x"});
    // Both names exist in the list, title at position 0 and _journal at 1. A lookup therefore
    // succeeds whether the condition turns out true or false, and a position that stays -1 can
    // just mean that the condition was not looked at.
    AddDependence(text, scdcNotEmpty, -1, a ? u"title" : u"_journal");
    TQZStyleDependence& depB =
        AddDependence(text, scdcNotEmpty, -1, b ? u"title" : u"_journal", scdrAnd);
    TQZStyleDependence& depC =
        AddDependence(text, scdcNotEmpty, -1, c ? u"title" : u"_journal", scdrOr);
    EXPECT_EQ(StatusOf(fields, 2), ((a && b) || c) ? scfsNormal : scfsSkip);
    // With A false, "A and B" is false whatever B says, so B keeps its -1. With A true the answer
    // depends on B, and its name is resolved.
    EXPECT_EQ(depB.DependedItem() >= 0, a);
    // Once "A and B" is true, "or C" cannot change it, so C is left alone. With A true and B
    // false, C decides: it is looked up, and the text is written exactly when C names the title.
    EXPECT_EQ(depC.DependedItem() >= 0, !(a && b));
  }
}

TEST_F(FieldConditionsTest, TextGoesWithTheFieldItDependsOn) {
  // Leaves the field at position 0 without a value, so both rounds ask about a skipped field:
  // "visible" fails and the comma goes, "invisible" holds and it stays.
  FRef->SetAuthor(u"");
  for (TSCDependentCondition condition : {scdcVisible, scdcInvisible}) {
    TQZStyleTemplateFields fields;
    AddField(fields, {scftField, u"author"});
    AddDependence(AddField(fields, {scftText, u", "}), condition, 0);
    AddField(fields, {scftField, u"title"});
    EXPECT_EQ(StatusOf(fields, 1), condition == scdcVisible ? scfsSkip : scfsNormal);
    // The author has no dependence and is skipped for its missing value, whichever condition the
    // text has. The title after it shows that a skipped neighbour does not affect a field that
    // does not depend on it.
    EXPECT_EQ(fields.Items(0).Status(), scfsSkip);
    EXPECT_EQ(fields.Items(2).Status(), scfsNormal);
  }
}

TEST_F(FieldConditionsTest, NamesAreLookedUpAmongTheReferenceFields) {
  TQZStyleTemplateFields fields;
  // A decoy: its text is "year" but it is a text field, so the lookup must pass over it and find
  // the data field at position 1.
  AddField(fields, {scftText, u"year"});
  AddField(fields, {scftField, u"year"});
  TQZStyleTemplateField& text = AddField(fields, {scftText, u"x"});
  // Starts with position 0, the decoy, to show that the name decides and that the evaluation
  // overwrites a position given beside it.
  TQZStyleDependence& exact = AddDependence(text, scdcNotEmpty, 0, u"year");
  EvaluateTemplateFields(*FRef, fields, true);
  EXPECT_EQ(exact.DependedItem(), 1);
  EXPECT_EQ(text.Status(), scfsNormal);
  exact.SetDependedField(u"Year");  // letter case counts: no such field
  // Evaluates the same list again. The position 1 found in the first run must not survive when the
  // new name finds nothing; it becomes -1, and "not empty" then fails as for any missing field.
  EvaluateTemplateFields(*FRef, fields, true);
  EXPECT_EQ(exact.DependedItem(), -1);
  EXPECT_EQ(text.Status(), scfsSkip);
}

TEST_F(FieldConditionsTest, PluralTextFollowsItsOnlyDataDependence) {
  struct Case {
    const char* What;
    int32_t PageCount;
    std::function<void(TQZStyleTemplateField&)> Depend;
    bool UsePlural;
  };
  // The reference keeps the pages 12-15 in every case, so the first two differ in the page count
  // alone. In the case with position 9 the condition is "empty", which a missing field meets: the
  // text is written, yet there is no data field to take a number from, so it stays singular.
  const Case cases[] = {
      {"several pages", 4,
       [](TQZStyleTemplateField& f) { AddDependence(f, scdcVisible, -1, u"_pages"); }, true},
      {"one page", 1,
       [](TQZStyleTemplateField& f) { AddDependence(f, scdcVisible, -1, u"_pages"); }, false},
      {"two dependences", 4,
       [](TQZStyleTemplateField& f) {
         AddDependence(f, scdcVisible, -1, u"_pages");
         AddDependence(f, scdcVisible, 0);
       },
       false},
      {"a dependence on the number", 4,
       [](TQZStyleTemplateField& f) { AddDependence(f, scdcVisible, 2); }, false},
      {"a dependence on no field", 4,
       [](TQZStyleTemplateField& f) { AddDependence(f, scdcEmpty, 9); }, false},
      {"no dependence", 4, [](TQZStyleTemplateField&) {}, false},
      {"cited pages 3, 7", 0, [](TQZStyleTemplateField& f) { AddDependence(f, scdcVisible, 3); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    FRef->SetPageCount(c.PageCount);
    // Two cited pages, which the last case reads as plural although its page count is 0: the cited
    // pages are judged by their own text.
    FRef->SetCitPages(u"3, 7");
    TQZStyleTemplateFields fields;
    // The cases address these fields by position: year 0, pages 1, number 2, cited pages 3, and
    // the text itself 4. A field inserted here would shift them all.
    AddField(fields, {scftField, u"year"});
    AddField(fields, {scftField, u"_pages"});
    AddField(fields, {scftBibNum});
    AddField(fields, {scftCitedPages});
    TQZStyleTemplateField& text = AddField(fields, {scftText, u"p."});
    text.SetPluralText(u"pp.");
    // Starts from the opposite of the expected answer, so the check fails if the evaluation leaves
    // the flag untouched instead of writing it.
    text.SetUsePlural(!c.UsePlural);
    c.Depend(text);
    // Runs the evaluation and makes sure the text is written at all, since the plural flag is set
    // for visible fields and would prove nothing on a skipped one.
    EXPECT_EQ(StatusOf(fields, 4), scfsNormal);
    EXPECT_EQ(text.UsePlural(), c.UsePlural);
  }
}

// Covers a circle of two, of one and of 3000 fields. In the pair, "a" asks "b", which asks "a"
// again; "a" is under way and counts as not skipped, so "b" is visible and then "a" is as well.
TEST_F(FieldConditionsTest, FieldsThatDependOnEachOtherInACircleAreEvaluatedOnce) {
  TQZStyleTemplateFields pair;
  AddDependence(AddField(pair, {scftText, u"a"}), scdcVisible, 1);
  AddDependence(AddField(pair, {scftText, u"b"}), scdcVisible, 0);
  EvaluateTemplateFields(*FRef, pair, true);
  EXPECT_EQ(pair.Items(0).Status(), scfsNormal);
  EXPECT_EQ(pair.Items(1).Status(), scfsNormal);

  TQZStyleTemplateFields self;
  // The field asks whether it is invisible itself. While under way it counts as not skipped, so
  // the condition fails and the field ends up skipped, against the answer it gave about itself.
  AddDependence(AddField(self, {scftText, u"a"}), scdcInvisible, 0);
  EvaluateTemplateFields(*FRef, self, true);
  EXPECT_EQ(self.Items(0).Status(), scfsSkip);

  // A long chain, each field asking the next one.
  TQZStyleTemplateFields chain;
  const int32_t n = 3000;
  for (int32_t k = 0; k < n; ++k) {
    // The modulo makes the last field ask the first, which closes the circle: asking about field 0
    // leads through all 3000 before it comes back. The test wants the evaluation to survive that
    // depth and to leave no field undecided.
    AddDependence(AddField(chain, {scftText, u"x"}), scdcVisible, (k + 1) % n);
  }
  EvaluateTemplateFields(*FRef, chain, true);
  for (int32_t k = 0; k < n; ++k) EXPECT_NE(chain.Items(k).Status(), scfsUnknown);
}

// ---------------------------------------------------------------------------------------------
// Template preparation
// ---------------------------------------------------------------------------------------------

TEST(TemplatePreparation, CutsLiteralTextByTheNeighbouringDataFields) {
  struct Case {
    const char* What;
    std::vector<Field> Fields;
    // The expected list as Dump writes it. Positions after @ count in the prepared list, not in
    // the input, so they include the pieces cut before them.
    const char* Prepared;
  };
  // Between two data fields, " (ed.). " breaks at both blanks: the first goes with the editor at
  // 0, "(ed.)." depends on nothing, and the last goes with the title, now at 4. With the single
  // break of ". " the whole text stays with the field before. A star is a blank that does not
  // break, so "*(ed.). " has one break left and goes with the editor in one piece. Around "^",
  // text before the first letter and a star at the end are added to both forms: "p.^pp.*" gives
  // "p. " and "pp. ".
  const Case cases[] = {
      {"full stop and space after author",
       {{scftField, u"author"}, {scftText, u". "}, {scftField, u"title"}},
       "<author> '. '*@0 <title>"},
      {"editor mark between two spaces",
       {{scftField, u"editor"}, {scftText, u" (ed.). "}, {scftField, u"title"}},
       "<editor> ' '*@0 '(ed.).'* ' '*@4 <title>"},
      {"star glues the editor mark to the editor",
       {{scftField, u"editor"}, {scftText, u"*(ed.). "}, {scftField, u"title"}},
       "<editor> ' (ed.). '*@0 <title>"},
      {"no break: goes with the field before",
       {{scftField, u"author"}, {scftText, u"."}, {scftField, u"title"}},
       "<author> '.'*@0 <title>"},
      {"text first in the template",
       {{scftText, u"See also "}, {scftField, u"author"}},
       "'See also '* <author>"},
      {"text first, piece after the last break",
       {{scftText, u"See ("}, {scftField, u"author"}},
       "'See '* '('*@2 <author>"},
      {"after the number: always written", {{scftBibNum}, {scftText, u". "}}, "<#> '. '*"},
      {"only text", {{scftText, u"abc"}}, "'abc'*"},
      {"empty text",
       {{scftField, u"author"}, {scftText, u""}, {scftField, u"title"}},
       "<author> <title>"},
      {"singular and plural in the middle",
       {{scftField, u"year"}, {scftText, u", p.^pp. "}, {scftField, u"_pages"}},
       "<year> ', '*@0 'p.'^'pp.'* ' '*@4 <_pages>"},
      {"plural glued to the pages",
       {{scftText, u"p.^pp.*"}, {scftField, u"_pages"}},
       "'p. '^'pp. '*@1 <_pages>"},
      {"plural keeps what stands before the first letter",
       {{scftBibNum}, {scftText, u",*p.^pp."}, {scftField, u"_pages"}},
       "<#> ', p.'^', pp.'* <_pages>"},
      {"leftmost division wins",
       {{scftText, u"a^b^c*"}, {scftField, u"_pages"}},
       "'a '^'b^c '*@1 <_pages>"},
      {"quoted text does not break",
       {{scftField, u"author"}, {scftText, u"`a b`"}, {scftField, u"title"}},
       "<author> 'a b'*@0 <title>"},
      {"quoted markup stays",
       {{scftField, u"author"}, {scftText, u"`*|^`"}, {scftField, u"title"}},
       "<author> '*|^'*@0 <title>"},
      {"two quote marks stand for one",
       {{scftField, u"author"}, {scftText, u"``. "}, {scftField, u"title"}},
       "<author> '`. '*@0 <title>"},
      {"an unbalanced quote is closed",
       {{scftField, u"author"}, {scftText, u"`a b"}, {scftField, u"title"}},
       "<author> 'a b'*@0 <title>"},
      {"an unbalanced last quote goes",
       {{scftField, u"author"}, {scftText, u"a b`"}, {scftField, u"title"}},
       "<author> 'a '*@0 'b'*@3 <title>"},
      {"an invisible break alone",
       {{scftField, u"author"}, {scftText, u"|"}, {scftField, u"title"}},
       "<author> <title>"},
      {"an invisible break splits",
       {{scftField, u"author"}, {scftText, u".|("}, {scftField, u"title"}},
       "<author> '.'*@0 '('*@3 <title>"},
      {"text across fields",
       {{scftField, u"author"}, {scftText, u". "}, {scftText, u"In: "}, {scftField, u"title"}},
       "<author> '. '*@0 'In:'* ' '*@4 <title>"},
      {"tabs and paragraphs become text",
       {{scftText, u"["}, {scftBibNum}, {scftText, u"]"}, {scftTab}},
       "'['* <#> ']\\t'*"},
      {"a paragraph after a field",
       {{scftField, u"author"}, {scftPara}, {scftField, u"title"}},
       "<author> '\\r\\n'*@0 <title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TQZStyleTemplateFields fields;
    for (const Field& f : c.Fields) AddField(fields, f);
    PrepareTemplateFields(fields);
    EXPECT_EQ(Dump(fields), c.Prepared);
    // A second preparation leaves the list as it is.
    PrepareTemplateFields(fields);
    EXPECT_EQ(Dump(fields), c.Prepared);
  }
}

// The two brackets carry dependences of their own, so they keep them, get no automatic mark and
// are not joined with the text beside them. The ": " is cut into a colon that depends on nothing
// and a blank that goes with the pages, which moves them from position 6 to 7.
TEST(TemplatePreparation, ConditionalFieldsStayAmongThePieces) {
  TQZStyleTemplateFields fields;
  AddField(fields, {scftField, u"author"});
  AddField(fields, {scftText, u", "});
  AddDependence(AddField(fields, {scftText, u"("}), scdcNotEmpty, -1, u"issue");
  AddField(fields, {scftField, u"issue"});
  AddDependence(AddField(fields, {scftText, u")"}), scdcNotEmpty, -1, u"issue");
  AddField(fields, {scftText, u": "});
  AddField(fields, {scftField, u"_pages"});
  PrepareTemplateFields(fields);
  EXPECT_EQ(Dump(fields),
            "<author> ', '*@0 '('@issue:notempty <issue> ')'@issue:notempty ':'* ' '*@7 "
            "<_pages>");
}

// Cutting " / " into three pieces moves the year from position 4 to 6. The title's dependence was
// written as 4 and has to be renumbered to 6, or it would ask about the slash.
TEST(TemplatePreparation, PositionalDependencesFollowTheirFields) {
  TQZStyleTemplateFields fields;
  AddField(fields, {scftField, u"author"});
  AddField(fields, {scftText, u". "});
  AddDependence(AddField(fields, {scftField, u"title"}), scdcVisible, 4);  // the year
  AddField(fields, {scftText, u" / "});
  AddField(fields, {scftField, u"year"});
  PrepareTemplateFields(fields);
  EXPECT_EQ(Dump(fields), "<author> '. '*@0 <title>@6 ' '*@2 '/'* ' '*@6 <year>");
}

// Unlike the unconditional tab and paragraph of the table above, which turn into text, these keep
// their kind and their own dependence on the author. The ". " behind them is cut on its own, and
// its blank goes with the title at position 4.
TEST(TemplatePreparation, ConditionalTabsAndParagraphsStay) {
  // Their text is empty, yet they write a tab or a paragraph: the markup must not drop them.
  for (TSCFieldType type : {scftTab, scftPara}) {
    TQZStyleTemplateFields fields;
    AddField(fields, {scftField, u"author"});
    AddDependence(AddField(fields, {type}), scdcVisible, 0);
    AddField(fields, {scftText, u". "});
    AddField(fields, {scftField, u"title"});
    PrepareTemplateFields(fields);
    EXPECT_EQ(Dump(fields), std::string("<author> ") + (type == scftTab ? "<tab>" : "<para>") +
                                "@0 '.'* ' '*@4 <title>");
  }
}

// The quote opens in one text field and closes in another, with the conditional "x" between them.
// The quoted text is still cut there: "a" goes with the author at 0, "b" with the title at 4, and
// "x" keeps the dependence it came with.
TEST(TemplatePreparation, AQuoteAroundAConditionalFieldLeavesNoPlaceholderInText) {
  TQZStyleTemplateFields fields;
  AddField(fields, {scftField, u"author"});
  AddField(fields, {scftText, u"`a"});
  AddDependence(AddField(fields, {scftText, u"x"}), scdcVisible, 0);
  AddField(fields, {scftText, u"b`"});
  AddField(fields, {scftField, u"title"});
  PrepareTemplateFields(fields);
  EXPECT_EQ(Dump(fields), "<author> 'a'*@0 'x'@0 'b'*@4 <title>");
}

TEST(TemplatePreparation, AListPreparedBeforeKeepsItsLiteralMarkup) {
  // Automatic fields without a dependence mark the list as prepared too: a second pass would
  // take the quoted star as markup and turn it into a blank.
  TQZStyleTemplateFields fields;
  AddField(fields, {scftBibNum});
  AddField(fields, {scftText, u"`*`"});
  PrepareTemplateFields(fields);
  EXPECT_EQ(Dump(fields), "<#> '*'*");
  PrepareTemplateFields(fields);
  EXPECT_EQ(Dump(fields), "<#> '*'*");
}

TEST(TemplatePreparation, NewFieldsTakeTheFontsOfTheirText) {
  struct Part {
    const char16_t* Text;
    bool Bold;
    bool Italic;
  };
  struct Case {
    const char* What;
    std::vector<Part> Texts;
    const char* Prepared;
    // Entry k belongs to field k + 1 of the prepared list, because field 0 is the author. The
    // title at the end is not listed.
    std::vector<std::pair<bool, bool>> Fonts;  // bold and italic of each new field
  };
  // The second case holds no break, yet gives two fields: one field has one font, so a change of
  // font cuts a piece, and both halves go with the author. The third case is the reverse, two
  // input fields in the same font that become one piece.
  const Case cases[] = {
      {"one piece in each font",
       {{u". ", true, false}, {u"(", false, true}},
       "<author> '. '*@0 '('*@3 <title>",
       {{true, false}, {false, true}}},
      {"a piece cut where the font changes",
       {{u".", true, false}, {u",", false, true}},
       "<author> '.'*@0 ','*@0 <title>",
       {{true, false}, {false, true}}},
      {"one font over two fields",
       {{u".", true, false}, {u" ", true, false}},
       "<author> '. '*@0 <title>",
       {{true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TQZStyleTemplateFields fields;
    AddField(fields, {scftField, u"author"});
    for (const Part& p : c.Texts) {
      TQZStyleTemplateField& f = AddField(fields, {scftText, p.Text});
      f.Font().SetBold(p.Bold);
      f.Font().SetItalic(p.Italic);
    }
    AddField(fields, {scftField, u"title"});
    PrepareTemplateFields(fields);
    // Stops the test when the list differs, because the font checks below address fields by
    // position and could reach past the end of a shorter list.
    ASSERT_EQ(Dump(fields), c.Prepared);
    for (std::size_t k = 0; k < c.Fonts.size(); ++k) {
      const TQZStyleFont& font = fields.Items(static_cast<int32_t>(k) + 1).Font();
      EXPECT_EQ(font.Bold(), c.Fonts[k].first) << k;
      EXPECT_EQ(font.Italic(), c.Fonts[k].second) << k;
    }
  }
}

TEST(TemplatePreparation, PrepareTemplatesPreparesEveryTemplate) {
  TQZStyleTemplates templates;
  for (int k = 0; k < 2; ++k) {
    TQZStyleTemplateFields& fields = templates.Add().Fields();
    AddField(fields, {scftField, u"author"});
    // The text ends its template, so there is no data field after it and the whole piece goes with
    // the author.
    AddField(fields, {scftText, u". "});
  }
  PrepareTemplates(templates);
  EXPECT_EQ(Dump(templates.GetItem(0).Fields()), "<author> '. '*@0");
  EXPECT_EQ(Dump(templates.GetItem(1).Fields()), "<author> '. '*@0");
}

// A seeded mix of what preparation meets: text with every kind of markup over stretches of one
// or more fields in two fonts, tabs, paragraphs, data fields, conditional fields, positional
// dependences before, inside, after and outside the list. One line per template: the prepared
// list, then the fonts of its fields ("b" bold). The lines were taken from the preparation that
// deleted and inserted one field at a time; they pin that preparing in one pass changes nothing.
std::string SeededPreparations() {
  // The order and number of these entries decide what each random draw means. Adding, removing or
  // moving one changes the templates built here and so the kept lines.
  static const char16_t* const kPieces[] = {u". ",  u", ", u"(",  u")",   u"*", u"|",
                                            u"^",   u"`",  u"p.", u"pp.", u" ", u"In: ",
                                            u"ed.", u"``", u";",  u":",   u"\t"};
  static const char16_t* const kNames[] = {u"author", u"title", u"year", u"_pages"};
  // The seed is fixed, and the C++ standard defines the numbers mt19937 gives for it, so the same
  // templates arise on every platform.
  std::mt19937 rng(20240611);
  // A plain remainder, not a standard distribution, whose results may differ between library
  // implementations and would not fit one kept file. The slight bias of the remainder does not
  // matter here.
  auto pick = [&](uint32_t n) { return static_cast<int32_t>(rng() % n); };
  std::string out;
  for (int t = 0; t < 80; ++t) {
    TQZStyleTemplateFields fields;
    // The first 60 templates have 4 to 17 fields, the last 20 have 20 to 79, so that renumbering
    // over long lists is covered too.
    const int32_t count = t < 60 ? 4 + pick(14) : 20 + pick(60);
    for (int32_t k = 0; k < count; ++k) {
      // Five of ten values give text, one a tab, one a paragraph, two a data field and one the
      // number.
      const int32_t kind = pick(10);
      TQZStyleTemplateField& field = fields.Add();
      if (kind <= 4) {
        WideString text;
        for (int32_t p = 1 + pick(3); p > 0; --p) text += kPieces[pick(std::size(kPieces))];
        field.SetFieldType(scftText);
        field.SetText(text);
        field.Font().SetBold(pick(3) == 0);
      } else if (kind <= 6) {
        field.SetFieldType(kind == 5 ? scftTab : scftPara);
      } else if (kind <= 8) {
        field.SetFieldType(scftField);
        field.SetText(kNames[pick(std::size(kNames))]);
      } else {
        field.SetFieldType(scftBibNum);
      }
      if (pick(4) == 0) {
        // One time in five the position is outside on purpose, -1 or 99, which lies past the
        // longest input of 79 fields. Otherwise pick(count + 2) runs from 0 to count + 1, so the
        // two highest values point just behind the list as well.
        const int32_t item = pick(5) == 0 ? (pick(2) == 0 ? -1 : 99) : pick(count + 2);
        AddDependence(field, scdcVisible, item);
      } else if (pick(10) == 0) {
        // No entry of kNames is "issue", so this dependence names a field the list does not have.
        // It still makes the field conditional.
        AddDependence(field, scdcNotEmpty, -1, u"issue");
      }
    }
    PrepareTemplateFields(fields);
    out += Dump(fields) + " |";
    for (int32_t k = 0; k < fields.Count(); ++k) out += fields.Items(k).Font().Bold() ? "b" : ".";
    out += "\n";
  }
  return out;
}

// The lines are kept in testdata/prepare/; with QZ_WRITE_GOLDEN set the test writes them anew.
TEST(TemplatePreparation, SeededTemplatesPrepareAsBefore) {
  const std::filesystem::path file =
      std::filesystem::path(QZ_TESTDATA_DIR) / "prepare" / "seeded_templates.txt";
  const std::string actual = SeededPreparations();
  // The variable counts as set even when it is empty. This branch returns without comparing
  // anything, so a run with it set says nothing about whether the preparation still behaves as
  // before.
  if (std::getenv("QZ_WRITE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(file.parent_path());
    test::WriteFileBytes(file, actual);
    return;
  }
  // Stops before the file is read, so a missing file is reported as such and not as a difference.
  ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing; QZ_WRITE_GOLDEN=1 writes it";
  EXPECT_EQ(test::ReadFileBytes(file), actual) << "differs from " << file;
}

TEST_F(FieldConditionsTest, APreparedTemplateWritesThePunctuationOfPresentFields) {
  TQZStyleTemplateFields fields;
  for (const Field& f :
       {Field{scftField, u"author"}, Field{scftText, u". "}, Field{scftField, u"_journal"},
        Field{scftText, u", "}, Field{scftField, u"year"}}) {
    AddField(fields, f);
  }
  // Joins the two halves tested apart above: the preparation ties each mark to the field before
  // it, and the evaluation then skips the marks of skipped fields. The reference has no journal,
  // so field 2 goes and takes the ", " at position 3 with it, while the ". " stays with the
  // author.
  PrepareTemplateFields(fields);
  ASSERT_EQ(Dump(fields), "<author> '. '*@0 <_journal> ', '*@2 <year>");
  EvaluateTemplateFields(*FRef, fields, false);
  std::string written;
  for (int32_t k = 0; k < fields.Count(); ++k) {
    // Collects the template text of the fields, so data fields appear by their names and not by
    // the values of the reference.
    if (fields.Items(k).Status() == scfsNormal) written += U8(fields.Items(k).Text()) + "|";
  }
  EXPECT_EQ(written, "author|. |year|");
}

// ---------------------------------------------------------------------------------------------
// The style of a formatting run
// ---------------------------------------------------------------------------------------------

void FillStyle(TStyleConfigFile& Style) {
  Style.SetTitle(u"Run copy");
  TQZStyleLayer& layer = Style.DefaultLayer();
  TQZStyleCitation& cit = layer.References().Citation();
  // Fills both template sets of the citation alike, so that PrepareStyle finds text to cut in each
  // of them.
  for (TQZStyleTemplates* set : {&cit.Templates(), &cit.SecondaryTemplates()}) {
    TQZStyleTemplateFields& fields = set->Add().Fields();
    AddField(fields, {scftField, u"author"});
    AddField(fields, {scftText, u", "});
    AddField(fields, {scftField, u"year"});
  }
  TQZStyleBibliography& bib = layer.References().Bibliography();
  AddField(bib.PrefixFields(), {scftText, u"["});
  AddField(bib.PrefixFields(), {scftBibNum});
  AddField(bib.PrefixFields(), {scftText, u"]"});
  AddField(bib.PrefixFields(), {scftTab});
  TQZStyleTemplateFields& fields = bib.Templates().Add().Fields();
  AddField(fields, {scftField, u"author"});
  AddField(fields, {scftText, u". "});
  AddField(fields, {scftField, u"title"});
  AddField(fields, {scftText, u", p.^pp. "});
  AddField(fields, {scftField, u"_pages"});
  // The quoted star becomes a literal star when prepared, so the prepared suffix is written
  // differently from the one filled in here.
  AddField(bib.SuffixFields(), {scftText, u" `*`"});
  // Adds a second layer once the field lists are filled, so that the style a run copies has more
  // than one layer to prepare.
  Style.Layers().CloneLayer(0, u"Chinese");
  // Uses the reference taken before the clone, so the colours go to the default layer's citation.
  // The two values differ, which would expose a copy that swaps them.
  cit.SetSecondaryColor(0x00FF00);
  cit.SetColor(0x0000FF);
}

// Every field list that the formatters prepare.
void PrepareStyle(TStyleConfigFile& Style) {
  for (int32_t k = 0; k < Style.Layers().Count(); ++k) {
    TQZStyleLayer& layer = *Style.Layers().GetItem(k);
    TQZStyleBibliography& bib = layer.Current().Bibliography();
    PrepareTemplateFields(bib.PrefixFields());
    PrepareTemplates(bib.Templates());
    PrepareTemplateFields(bib.SuffixFields());
    PrepareTemplates(layer.References().Citation().Templates());
    PrepareTemplates(layer.References().Citation().SecondaryTemplates());
  }
}

// Writes the definition into a new XML document in memory, so the state of a style at two moments,
// or of two styles, can be compared as strings.
std::string DefText(TStyleConfigFile& Style) {
  TNativeXml doc("Def");
  Style.WriteDef(doc.Root());
  return doc.WriteToString();
}

TEST_F(FieldConditionsTest, ARunPreparesItsCopyAndTheStyleSavesTheSameBytes) {
  // Holds the time still over both saves, so the comparison of the files does not depend on when
  // each was written.
  test::TFixedClock clock{2026, 3, 1, 12, 0, 0};
  test::TempDir dir;
  TStyleConfigFile style;
  FillStyle(style);
  const WideString before = test::Wide(dir.Dir() + "before.qzs");
  const WideString after = test::Wide(dir.Dir() + "after.qzs");
  style.SaveToFile(before);
  // Taken before the copy is made. It is the yardstick for the fresh copy, the prepared copy and
  // the style after the run.
  const std::string def = DefText(style);

  std::unique_ptr<TStyleConfigFile> run = CopyStyleForRun(style);
  // Checked before the copy is prepared: from here on, a difference between the two definitions
  // comes from the preparation and not from the copying.
  EXPECT_EQ(DefText(*run), def);
  PrepareStyle(*run);
  TQZStyleTemplateFields& citation =
      run->DefaultLayer().References().Citation().Templates().GetItem(0).Fields();
  EvaluateTemplateFields(*FRef, citation, true);
  EXPECT_EQ(Dump(citation), "<author> ', '*@0 <year>");
  // Shows that preparing really changes what a style writes. Without it, the unchanged definition
  // of the caller's style below could simply mean that nothing had happened.
  EXPECT_NE(DefText(*run), def);
  // The run formats with the colours the caller gave the style.
  EXPECT_EQ(run->DefaultLayer().References().Citation().Color(), 0x0000FF);
  EXPECT_EQ(run->DefaultLayer().References().Citation().SecondaryColor(), 0x00FF00);

  // Saved after the copy was prepared and evaluated, so a field list shared between copy and style
  // would show up in this file.
  style.SaveToFile(after);
  EXPECT_EQ(DefText(style), def);
  EXPECT_EQ(test::ReadFileBytes(dir.Path() / "after.qzs"),
            test::ReadFileBytes(dir.Path() / "before.qzs"));

  // What the copy spares the style: prepared in place, it would save another definition.
  PrepareStyle(style);
  EXPECT_NE(DefText(style), def);
}

// ---------------------------------------------------------------------------------------------
// Run merging
// ---------------------------------------------------------------------------------------------

TEST(RunMerging, MergeTable) {
  struct Case {
    // Strings with a length instead of pointers, because some cases hold U+0000, at which a plain
    // literal would end.
    WideString Buffer;
    WideString NewText;
    WideString Kept;
    int32_t Dropped;
  };
  // Which side gives way differs. A doubled full stop or comma is dropped from the new text, but
  // for "x;" and ";" the buffer loses its semicolon and nothing is dropped. Trimming goes on while
  // the seam still clashes: "x , " before ". y" loses the blank, the comma and the other blank,
  // and ends as "x". Blanks already doubled inside the buffer stay, as "  " before "  x" shows;
  // both new ones go.
  const Case cases[] = {
      {u"a, ", u", b", u"a,", 1},  // one comma and one space remain
      {u"a.", u".", u"a.", 1},
      {u"(", u")", u"", 1},
      {u"a (", u")b", u"a ", 1},  // both go; then the blank meets "b"
      {u"?", u".", u"?", 1},
      {u".", u"?", u".", 0},
      {u"a (", u" b", u"a (", 1},
      {u"a (", u"?!", u"a (", 2},
      {u"x ", u")", u"x", 0},
      {u"x;", u";", u"x", 0},
      {u"x , ", u". y", u"x", 0},
      {u"  ", u"  x", u"  ", 2},
      {u".", u"...", u".", 3},
      {u"x", u"", u"x", 0},
      {u"", u"abc", u"", 0},
      {u"abc", u"def", u"abc", 0},
      // U+0000 ends the merging on either side.
      {WideString(u"a,\0", 3), u",", WideString(u"a,\0", 3), 0},
      {u",", WideString(u",\0,", 3), u",", 1},
      {WideString(u"\0 ", 2), u")", WideString(u"\0", 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.Buffer) + " + " + Escaped(c.NewText));
    // A copy, since the merging trims its first argument in place and the table is constant.
    WideString buffer = c.Buffer;
    EXPECT_EQ(MergeBufferedRun(buffer, c.NewText), c.Dropped);
    EXPECT_EQ(buffer, c.Kept);
  }
}

// ---------------------------------------------------------------------------------------------
// Fuzz seeds
// ---------------------------------------------------------------------------------------------

// A field as the template-fields fuzz target reads it: kind, dependence ("-" for none, else
// the condition plus six times the position plus one), text.
WideString Piece(WideChar Kind, const WideString& Text, int32_t Item = -2,
                 TSCDependentCondition Condition = scdcVisible) {
  // The default Item of -2 means no dependence. From -1 on, position and condition share one
  // character: position 3 with "not empty", whose value is 2, gives 2 + 6 * 4 = 26. Adding one to
  // the position lets -1, a dependence on no field, be written as well.
  const WideChar dependence = Item < -1 ? u'-' : static_cast<WideChar>(Condition + 6 * (Item + 1));
  return WideString(1, Kind) + dependence + Text;
}

TEST(TemplatePreparation, FuzzSeedsAreTheTemplatesOfTheseTests) {
  // Templates in the shape of those tested above, among them a quote around a conditional field, a
  // plural glued to the pages and two texts that depend on each other. The dependences count
  // positions within their own template, so in "conditional" the 3 is the issue field.
  const std::vector<std::pair<std::string, std::vector<WideString>>> templates = {
      {"author-year",
       {Piece(u'F', u"author"), Piece(u'T', u" ("), Piece(u'F', u"year"), Piece(u'T', u"). "),
        Piece(u'F', u"title"), Piece(u'T', u". ")}},
      {"editor", {Piece(u'F', u"editor"), Piece(u'T', u"*(ed.). "), Piece(u'F', u"title")}},
      {"plural", {Piece(u'F', u"year"), Piece(u'T', u", p.^pp.*"), Piece(u'F', u"_pages")}},
      {"quotes",
       {Piece(u'F', u"author"), Piece(u'T', u"`a"), Piece(u'T', u"x", 0), Piece(u'T', u"b` |``"),
        Piece(u'F', u"title")}},
      {"conditional",
       {Piece(u'F', u"author"), Piece(u'T', u", "), Piece(u'T', u"(", 3, scdcNotEmpty),
        Piece(u'F', u"issue"), Piece(u'T', u")", 3, scdcNotEmpty), Piece(u'T', u": "),
        Piece(u'S', u"", 0), Piece(u'C', u"")}},
      {"numbered",
       {Piece(u'T', u"["), Piece(u'B', u""), Piece(u'T', u"]"), Piece(u'S', u""), Piece(u'P', u""),
        Piece(u'T', u"`*`")}},
      {"circle", {Piece(u'T', u"a", 1), Piece(u'T', u"b", 0, scdcInvisible)}},
  };
  std::vector<test::FuzzSeed> seeds;
  for (const auto& [name, pieces] : templates) {
    WideString text;
    // A vertical tab separates the pieces. A piece holds at least its kind and its dependence, so
    // the text is empty just before the first one, and no separator is written there.
    for (const WideString& piece : pieces) text += (text.empty() ? u"" : u"\v") + piece;
    seeds.emplace_back(name, test::Utf16LEBytes(text));
  }
  test::CheckFuzzCorpus("TemplateFieldsFuzz", seeds);
}

}  // namespace
}  // namespace qz
