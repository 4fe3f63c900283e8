/*
 * Runs the word-processor routines on small documents written as markup strings, then compares the
 * answer, the selection or the whole document with what is expected. A test builds its document
 * with NewDoc, places the cursor through App's selection, calls one routine and checks the result,
 * often as Describe's text against expected markup passed through Canon. App, Services and
 * Failures come from the fixture and are shared by the steps of a test, so counters, pauses and
 * planned failures carry over from one loop turn to the next unless they are reset. A planned
 * failure names an operation and has to be set before the call it should hit.
 */
#include "wordstore/WordAutomation.h"

#include "wordstore/WordFixture_test.h"

namespace qz::wordstore::test {
namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

// The code text of a citation field: the kind QZ.Ref, a dot and the reference's ID. Tests that
// expect an ID back from this code compare it with kG1 alone, without the kind.
const WideString kCite = u" ADDIN QZ.Ref." + WideString(kG1);

class AutomationTest : public WordFixture {};

// The same fixture with the word processor reporting 14.0. Times ten that is 140, below the 150
// where the newer way of pasting begins, so these tests take the older route.
class OldWordTest : public WordFixture {
 protected:
  OldWordTest() : WordFixture(u"14.0") {}
};

// ----- the field under the cursor -------------------------------------------------------------

TEST_F(AutomationTest, TheFieldAtTheCursorAtEveryBoundaryOfCodeAndResult) {
  // A cursor place is given as a field marker and an offset from it, so the cases hold whatever
  // the length of the code or the result.
  struct Case {
    const char* Name;
    WideString Result;
    int32_t Offset;  // from the place named
    char Place;      // B begin marker, S separator, E end marker
    bool InField;
  };
  // A filled result holds the cursor up to one past the end marker's position, so offset 1 is
  // inside and 2 is outside. An empty result is first taken one character wider, which moves the
  // limit one further: 2 is still inside and 3 is outside. The begin marker itself belongs to the
  // text before the field.
  const Case cases[] = {
      {"before the field", u"(Smith)", -1, 'B', false},
      {"at its begin marker", u"(Smith)", 0, 'B', false},
      {"at the code's start", u"(Smith)", 1, 'B', true},
      {"at the separator", u"(Smith)", 0, 'S', true},
      {"at the result's start", u"(Smith)", 1, 'S', true},
      {"at the end marker", u"(Smith)", 0, 'E', true},
      {"just after the field", u"(Smith)", 1, 'E', true},
      {"one further", u"(Smith)", 2, 'E', false},
      {"after a field with an empty result", u"", 1, 'E', true},
      {"two after a field with an empty result", u"", 2, 'E', true},
      {"three after a field with an empty result", u"", 3, 'E', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(u"ab {F|" + kCite + u"|" + c.Result + u"} cd efgh¶Next {F| PAGE |1}¶");
    auto field = FirstField(*doc);
    // The markers have no range of their own and are found from their neighbours. In this text the
    // begin marker stands at 3, after "ab ", and the code starts at 4; the separator stands where
    // the code ends and the end marker where the result ends.
    const int32_t begin = field->Code()->Start() - 1;
    const int32_t separator = field->Code()->End();
    const int32_t end = field->Result()->End();
    const int32_t at = (c.Place == 'B' ? begin : c.Place == 'S' ? separator : end) + c.Offset;
    // Equal start and end make an insertion point. A wider selection would take the other branch
    // of GetCurrentWordField, which counts fields instead of looking for the one around the
    // cursor.
    App->Selection()->SetRange(at, at);
    const TCurrentWordField current = GetCurrentWordField(*doc);
    EXPECT_EQ(current.Kind, c.InField ? oftCitation : oftNone);
    EXPECT_EQ(current.Field != nullptr, c.InField);
  }
}

// Several fields in one paragraph: the one that holds the cursor answers, whichever fields
// stand before or after it.
TEST_F(AutomationTest, TheFieldAtTheCursorAmongSeveralOfOneParagraph) {
  auto doc = NewDoc(u"ab {F| ADDIN QZ.Bib|x} cd {F|" + kCite + u"|(Smith)} ef {F| ADDIN QZ.Cmt." +
                    WideString(kG2) + u"|(note)} gh¶");
  // The text has to include the field codes and markers for an index in it to serve as a document
  // position; the search for "Bib", which stands only in a code, depends on this.
  const WideString text = doc->Content()->Text();
  struct Case {
    const char16_t* After;  // the cursor goes just after the first occurrence of this text
    TOleFieldType Kind;
  };
  // The places between fields are searched with the letter after the space, because a field still
  // answers just past its end marker. The first field ends at 19 and answers up to 20; the cursor
  // after " c" stands at 22 and so finds nothing.
  const Case cases[] = {
      {u"a", oftNone},    {u"Bib", oftBib},     {u" c", oftNone}, {u"(Sm", oftCitation},
      {u" e", oftNone},   {u"(no", oftComment}, {u" g", oftNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "after " << WideToUTF8(c.After));
    const auto at = static_cast<int32_t>(text.find(c.After) + WideStringView(c.After).size());
    App->Selection()->SetRange(at, at);
    const TCurrentWordField current = GetCurrentWordField(*doc);
    EXPECT_EQ(current.Kind, c.Kind);
    EXPECT_EQ(current.Field != nullptr, c.Kind != oftNone);
  }
}

// A field counts as soon as the selection reaches into it. The first field runs from 3 to 19 and
// the second starts at 24, so 0..2 touches none, 0..8 ends inside the first one's code and gives
// its kind, and 0..40 ends inside the second one's code and gives the plain oftField.
TEST_F(AutomationTest, ASelectionCountsTheFieldsInIt) {
  auto doc = NewDoc(u"ab {F| ADDIN QZ.Bib|x} cd {F|" + kCite + u"|y} ef {F| PAGE |1}¶");
  struct Case {
    int32_t Start, End;
    TOleFieldType Kind;
  };
  const Case cases[] = {{0, 2, oftText}, {0, 8, oftBib}, {0, 40, oftField}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Start << ".." << c.End);
    App->Selection()->SetRange(c.Start, c.End);
    EXPECT_EQ(GetCurrentWordField(*doc).Kind, c.Kind);
  }
}

TEST_F(AutomationTest, SelectedCitationIDsTakeCitationsAndComments) {
  auto doc = NewDoc(u"{F|" + kCite + u"|x} {F| ADDIN QZ.Cmt." + WideString(kG2) +
                    u"|y} {F| ADDIN QZ.Bib|z} {F| PAGE |1}¶");
  auto selection = App->Selection();
  // The leftover entry tells two outcomes apart: an insertion point returns false and leaves the
  // list as it was, while an extended selection replaces its content, so "stale" is missing from
  // the later results.
  std::vector<WideString> ids{u"stale"};
  selection->SetRange(0, 0);
  EXPECT_FALSE(GetSelectedCitationIDs(*selection, ids));  // an insertion point
  EXPECT_EQ(ids.size(), 1u);
  // Stops before the last paragraph mark, yet covers all four fields. The bibliography and the
  // page number are passed over, which leaves two IDs in document order.
  selection->SetRange(0, doc->Content()->End() - 1);
  EXPECT_TRUE(GetSelectedCitationIDs(*selection, ids));
  EXPECT_EQ(ids, (std::vector<WideString>{WideString(kG1), WideString(kG2)}));
  // A code that cannot be read is no field.
  Failures->Fail(u"Field.Code");
  EXPECT_TRUE(GetSelectedCitationIDs(*selection, ids));
  EXPECT_EQ(ids, (std::vector<WideString>{WideString(kG2)}));
}

// Items count from 1. Going forward from the first field, the search passes the bibliography and
// the page number and stops at item 4; going back from item 4 it ends at item 1. Beyond the
// outermost citation or comment the answer has no field and the kind oftNone.
TEST_F(AutomationTest, NeighbouringCitationsPassOverOtherFields) {
  auto doc = NewDoc(u"{F|" + kCite + u"|x} {F| ADDIN QZ.Bib|z} {F| PAGE |1} {F| ADDIN QZ.Cmt." +
                    WideString(kG2) + u"|y}¶");
  auto fields = doc->Fields();
  const TCurrentWordField after = NeighbourCitationField(*fields->Item(1), true);
  ASSERT_TRUE(after.Field);
  EXPECT_EQ(after.Kind, oftComment);
  EXPECT_EQ(after.Field->Code()->Text(), fields->Item(4)->Code()->Text());
  const TCurrentWordField before = NeighbourCitationField(*fields->Item(4), false);
  ASSERT_TRUE(before.Field);
  EXPECT_EQ(before.Kind, oftCitation);
  EXPECT_FALSE(NeighbourCitationField(*fields->Item(4), true).Field);
  EXPECT_EQ(NeighbourCitationField(*fields->Item(1), false).Kind, oftNone);
}

TEST_F(AutomationTest, ANewAddinFieldTakesTheKindAsItsCode) {
  // The caret mark puts the insertion point after "ab", so the range handed over is empty and the
  // new field lands between "ab" and the space, with an empty result.
  auto doc = NewDoc(u"ab{^} cd¶");
  auto field = InsertAddinField(*doc, *App->Selection()->Range(), u"QZ.Ref");
  // Updated once, it is an ADDIN field to the word processor.
  EXPECT_EQ(U8(Describe(*doc)), U8(Canon(u"ab{F| ADDIN QZ.Ref|} cd¶")));
  EXPECT_EQ(field->Type(), wdFieldAddin);
}

// ----- moving the cursor ----------------------------------------------------------------------

TEST_F(AutomationTest, TheCursorMovesPastAField) {
  auto doc = NewDoc(u"ab {F|" + kCite + u"|(x)} cd¶");
  auto field = FirstField(*doc);
  MoveAfterField(*field);
  // The result ends at the end marker's position, so one more is the first place outside the
  // field. Start and end are both compared, since a selection still stretched over the result
  // would end there too.
  const int32_t after = field->Result()->End() + 1;
  EXPECT_EQ(App->Selection()->Start(), after);
  EXPECT_EQ(App->Selection()->End(), after);
  App->Selection()->SetRange(0, 2);
  CollapseSelectionToEnd(*App);
  EXPECT_EQ(App->Selection()->Start(), 2);
  MoveSelectionOneCharacter(*App);
  EXPECT_EQ(App->Selection()->Start(), 3);
}

// ----- pasting RTF ----------------------------------------------------------------------------

TEST_F(AutomationTest, PastingReplacesOnlyTheRangeOnEitherWordVersion) {
  // The versions lie on both sides of the limit: 16.0 gives 160 and 15.0 exactly 150, both new,
  // while 14.0 gives 140. The unreadable "x" counts as 10, thus 100, and takes the older route.
  // The document must come out the same either way.
  for (const WideString version : {u"16.0", u"14.0", u"15.0", u"x"}) {
    SCOPED_TRACE(U8(version));
    auto app = CreateWordApplication(
        {.Clipboard = Services.Clipboard, .Failures = Failures, .Version = version});
    // A fresh policy for each version, because the policy remembers the first answer about the
    // version; one shared by the whole loop would keep 16.0's answer for the others.
    TWordStorePolicy policy = ClassicWordPolicy();
    policy.Sleeper = &Services.Sleep;
    auto doc = app->Documents()->Add();
    BuildWordDocument(*doc, u"abc {F|" + kCite + u"|OLD} def¶ghi OLD jkl¶");
    auto field = doc->Fields()->Item(1);
    PasteRTFIntoRange(*field->Result(), u"{\\rtf1 NEW}", policy);
    // Counted back from the end, the paragraph mark takes one place, "jkl" three and the space
    // one, so the range from 8 to 5 before the end is exactly "OLD". The text on both sides must
    // stay, and the bold of the pasted RTF must arrive.
    PasteRTFIntoRange(*doc->Range(doc->Content()->End() - 8, doc->Content()->End() - 5),
                      u"{\\rtf1 {\\b bold}}", policy);
    EXPECT_EQ(U8(DescribeWordDocument(*doc)),
              U8(Canon(u"abc {F|" + kCite + u"|NEW} def¶ghi {A:b|bold} jkl¶")));
    EXPECT_EQ(policy.Version->NewWord, version == u"16.0" || version == u"15.0");
  }
}

TEST_F(AutomationTest, TheWordVersionIsReadOncePerMemo) {
  auto doc = NewDoc(u"abc¶");
  // Counting is switched on before the first paste, as that is the call that reads the version.
  // The second paste finds the answer in the memo of the same policy, so the count stays at 1.
  Failures->SetCounting(true);
  PasteRTFIntoRange(*doc->Range(0, 1), u"{\\rtf1 x}", Classic);
  PasteRTFIntoRange(*doc->Range(0, 1), u"{\\rtf1 y}", Classic);
  EXPECT_EQ(Failures->Calls(u"Application.Version"), 1);
  EXPECT_EQ(U8(Describe(*doc)), "ybc\xC2\xB6");
}

TEST_F(AutomationTest, PastesAreTriedNineteenTimesAndFailuresSwallowed) {
  struct Case {
    const char* Name;
    bool WebHost;
    int Failures;
    bool Pasted;
    size_t Pauses;
  };
  // The classic policy tries 19 times and pauses 50 between tries. There is no pause after the
  // last one, so both 18 failures with a success and 19 failures give 18 pauses. The web policy's
  // single try leaves nothing to wait for.
  const Case cases[] = {
      {"18 failures, then success", false, 18, true, 18},
      {"19 failures", false, 19, false, 18},
      {"the web host tries once", true, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The recorded pauses belong to the fixture and would add up over the cases.
    Services.Sleep.Pauses.clear();
    auto doc = NewDoc(u"abc {F|" + kCite + u"|OLD} def¶");
    Failures->Fail(u"Range.Paste", c.Failures);
    PasteRTFIntoRange(*FirstField(*doc)->Result(), u"{\\rtf1 NEW}", c.WebHost ? Web : Classic);
    // Drops failures that were not used up, so that they cannot strike in the description or in
    // the next case.
    Failures->Clear();
    // A paste that never succeeds leaves OLD in place, because on this route the old content is
    // removed only after the new has gone in before it.
    EXPECT_EQ(U8(Describe(*doc)),
              U8(Canon(u"abc {F|" + kCite + (c.Pasted ? u"|NEW" : u"|OLD") + u"} def¶")));
    EXPECT_EQ(Services.Sleep.Pauses, std::vector<unsigned>(c.Pauses, 50u));
  }
}

// The retry count is the same on the older route, but the range is emptied before the first try. A
// paste that fails 19 times therefore cannot keep the old text, and the last call shows only that
// the failure does not reach the caller.
TEST_F(OldWordTest, OlderWordEmptiesTheRangeAndPastesIntoIt) {
  auto doc = NewDoc(u"abc {F|" + kCite + u"|OLD} def¶");
  Failures->Fail(u"Range.Paste", 18);
  PasteRTFIntoRange(*FirstField(*doc)->Result(), u"{\\rtf1 NEW}", Classic);
  EXPECT_EQ(U8(Describe(*doc)), U8(Canon(u"abc {F|" + kCite + u"|NEW} def¶")));
  EXPECT_EQ(Services.Sleep.Pauses.size(), 18u);
  Failures->Fail(u"Range.Paste", 19);
  PasteRTFIntoRange(*FirstField(*doc)->Result(), u"{\\rtf1 NEWER}", Classic);  // swallowed
}

TEST_F(AutomationTest, RtfOfWideCharactersIsWrittenInTheAnsiCodePage) {
  // Set before pasting, since the wide text is turned into bytes by this code page. In 1252 the é
  // becomes the single byte E9, the same character that the escape \'e9 names, so both must read
  // back as é.
  SetSystemAnsiCodePage(1252);
  auto doc = NewDoc(u"abc¶");
  PasteRTFIntoRange(*doc->Range(0, 3), u"{\\rtf1 caf\u00e9 \\'e9}", Classic);
  EXPECT_EQ(U8(Describe(*doc)), "caf\xC3\xA9 \xC3\xA9\xC2\xB6");
}

TEST_F(AutomationTest, RtfAtTheSelection) {
  // The selection covers "cd". It is collapsed to its end before the paste, so "cd" is kept, "XY"
  // follows it and the cursor ends up behind the new text.
  auto doc = NewDoc(u"ab{^}cd{/^}ef¶");
  EXPECT_TRUE(InsertRTFAtSelection(*doc, u"{\\rtf1 XY}", Classic));
  EXPECT_EQ(U8(Describe(*doc)), U8(Canon(u"abcdXY{^}{/^}ef¶")));
  // Unlike the paste over a range, whose failures vanish, this one reports a failed paste to its
  // caller as false.
  Failures->Fail(u"Selection.Paste");
  EXPECT_FALSE(InsertRTFAtSelection(*doc, u"{\\rtf1 Z}", Classic));
}

// ----- bookmarks and views --------------------------------------------------------------------

TEST_F(AutomationTest, TemporaryBookmarksRememberTheCursor) {
  auto doc = NewDoc(u"ab{^}cd ef¶");
  AddTempBookmark(*App, u"");
  AddTempBookmark(*App, u"Here");
  App->Selection()->SetRange(5, 5);
  AddTempBookmark(*App, u"Here");  // moves it
  App->Selection()->SetRange(0, 0);
  // A count of one proves two things: the empty name made no bookmark, and the second "Here" moved
  // the first from 2 to 5 instead of adding another.
  EXPECT_EQ(doc->Bookmarks()->Count(), 1);
  GoToAndDeleteBookmark(*App, u"Here");
  EXPECT_EQ(App->Selection()->Start(), 5);
  EXPECT_FALSE(doc->Bookmarks()->Exists(u"Here"));
  GoToAndDeleteBookmark(*App, u"Here");  // gone: nothing
  EXPECT_EQ(App->Selection()->Start(), 5);
}

TEST_F(AutomationTest, GoingToABookmarkShowsItsStory) {
  // One bookmark stands in a footnote and one in the main text. The first name starts with an
  // underscore, which makes it a hidden bookmark in Word, and it must be found all the same.
  auto doc = NewDoc(u"Text{N|In the {B:_qzbnote}note{/B:_qzbnote}¶} {B:main}x{/B:main}¶");
  EXPECT_FALSE(GoToBookmark(*doc, u"none"));
  EXPECT_TRUE(GoToBookmark(*doc, u"_qzbnote"));
  EXPECT_EQ(App->Selection()->StoryType(), wdFootnotesStory);
  EXPECT_EQ(U8(App->Selection()->Text()), "note");
  // The selection alone is not enough: the pane must also show the footnotes, or the selected note
  // would stay out of view.
  EXPECT_EQ(App->ActiveWindow()->ActivePane()->View()->SeekView(), wdSeekFootnotes);
  EXPECT_TRUE(GoToBookmark(*doc, u"main"));
  EXPECT_EQ(App->Selection()->StoryType(), wdMainTextStory);
}

TEST_F(AutomationTest, StoryViewsLeaveNormalViewAndSplitPanes) {
  NewDoc(u"Text¶");
  auto window = App->ActiveWindow();
  // The window starts in the state that SwitchToStoryView has to undo, a normal view with a
  // split-off footnote pane. The view is read through the active pane again afterwards, since
  // closing the split can change which pane that is.
  window->View()->SetType(wdNormalView);
  window->View()->SetSplitSpecial(wdPaneFootnotes);
  EXPECT_TRUE(SwitchToStoryView(*App, wdSeekFootnotes));
  EXPECT_EQ(window->View()->SplitSpecial(), wdPaneNone);
  EXPECT_EQ(window->ActivePane()->View()->Type(), wdPrintView);
  EXPECT_EQ(window->ActivePane()->View()->SeekView(), wdSeekFootnotes);
  EXPECT_EQ(SeekViewOfStory(wdFootnotesStory), wdSeekFootnotes);
  EXPECT_EQ(SeekViewOfStory(wdTextFrameStory), wdSeekMainDocument);
  Failures->Fail(u"View.SeekView");
  EXPECT_FALSE(SwitchToStoryView(*App, wdSeekMainDocument));
}

TEST_F(AutomationTest, TheBibliographyEntryAtTheCursor) {
  // A bookmark name carries the GUID after a four-character prefix, with underscores for the
  // hyphens and without braces. "_qzfAAAAAAAA_2222_3333_4444_555555555555" thus gives
  // "{AAAAAAAA-2222-3333-4444-555555555555}".
  const WideString b1 = u"_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301";
  const WideString b2 = u"_qzb11111111_2222_3333_4444_555555555555";
  auto doc = NewDoc(u"{B:other}x{/B:other} {B:" + b2 + u"}{B:" + b1 + u"}Smith{^}{/B:" + b1 +
                    u"}{/B:" + b2 + u"}¶Next{B:_qzfAAAAAAAA_2222_3333_4444_555555555555}" +
                    u"{/B:_qzfAAAAAAAA_2222_3333_4444_555555555555}¶");
  EXPECT_EQ(U8(GetCurrentBibUID(*doc)), U8(kG2));  // the collection's order: by start
  // Hidden bookmarks have to be listed to find these names, and the setting must be back at its
  // old value afterwards.
  EXPECT_FALSE(doc->Bookmarks()->ShowHidden());
  App->Selection()->SetRange(0, 0);
  EXPECT_EQ(U8(GetCurrentBibUID(*doc)), U8(kG2));  // the same paragraph
  // Two before the end is inside the word "Next", one character before the empty bookmark. The
  // entry is still found, because the cursor's paragraph decides and not the exact place.
  App->Selection()->SetRange(doc->Content()->End() - 2, doc->Content()->End() - 2);
  EXPECT_EQ(U8(GetCurrentBibUID(*doc)), "{AAAAAAAA-2222-3333-4444-555555555555}");
  auto plain = NewDoc(u"{B:other}x{/B:other}¶");
  EXPECT_EQ(GetCurrentBibUID(*plain), u"");
}

// ----- fonts ----------------------------------------------------------------------------------

TEST_F(AutomationTest, AFieldsFontFallsBackOnMixedSizes) {
  struct Case {
    WideString Markup;
    const char* Name;
    double Size;
  };
  // Each case goes one step further down the fallback. A uniform result gives its own 24; a result
  // mixed of 24 and 28 gives the code's 20; when the code is mixed too, as its first five
  // characters alone have size 20, the answer is 18. The name is uniform in all three cases and
  // needs no fallback.
  const Case cases[] = {
      {u"{F|" + kCite + u"|{A:f=Arial,fs=24|(Smith)}}¶", "Arial", 24},
      {u"{F|{A:fs=20|" + kCite + u"}|{A:fs=24|(Sm}{A:fs=28|ith)}}¶", "Times New Roman", 20},
      {u"{F|{A:fs=20|" + kCite.substr(0, 5) + u"}" + kCite.substr(5) +
           u"|{A:fs=24|(Sm}{A:fs=28|ith)}}¶",
       "Times New Roman", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Markup));
    auto doc = NewDoc(c.Markup);
    WideString name = u"x";
    double size = 0;
    GetFieldFont(FirstField(*doc).get(), name, size);
    EXPECT_EQ(U8(name), c.Name);
    EXPECT_EQ(size, c.Size);
  }
  // The variables start with values that differ from the answer, so the check shows that a missing
  // field overwrites both instead of leaving them alone.
  WideString name = u"x";
  double size = 0;
  GetFieldFont(nullptr, name, size);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(size, 18);
}

TEST_F(AutomationTest, TheFootnoteStyleByItsTranslatedNameFirst) {
  auto doc = NewDoc(u"Text¶{Y:脚注文本|SimSun|18}");
  WideString name;
  double size = 7;
  GetFootnoteFont(*doc, u"脚注文本", name, size, Classic);
  EXPECT_EQ(U8(name), "SimSun");
  EXPECT_EQ(size, 18);
  GetFootnoteFont(*doc, u"Fußnotentext", name, size, Classic);  // falls back
  EXPECT_EQ(U8(name), U8(doc->Styles()->Item(u"Footnote Text")->Font()->Name()));
  // Two failures are needed, one for the translated name and one for "Footnote Text". The name
  // left by the step before must then be emptied, while the size keeps the 7 set here.
  Failures->Fail(u"Styles.Item", 2);
  size = 7;
  GetFootnoteFont(*doc, u"脚注文本", name, size, Web);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(size, 7);
}

// ----- the update bracket ---------------------------------------------------------------------

TEST_F(AutomationTest, TheUpdateBracketPutsTheOptionsBack) {
  NewDoc(u"Text¶");
  App->Options()->SetSmartCutPaste(true);
  // The option's old value travels through the caller: what BeginWordUpdate returns has to be
  // handed to the matching EndWordUpdate, or the user's setting is lost.
  const bool saved = BeginWordUpdate(*App, Classic);
  EXPECT_TRUE(saved);
  EXPECT_FALSE(App->ScreenUpdating());
  EXPECT_FALSE(App->Options()->SmartCutPaste());
  EndWordUpdate(*App, saved, Classic);
  EXPECT_TRUE(App->ScreenUpdating());
  EXPECT_TRUE(App->Options()->SmartCutPaste());
  TWordStorePolicy wps = Classic;
  wps.WPSHost = true;
  // Under WPS Office the answer is false although the option is on. EndWordUpdate must therefore
  // not write that value back, or it would switch the option off.
  EXPECT_FALSE(BeginWordUpdate(*App, wps));
  EXPECT_TRUE(App->Options()->SmartCutPaste());  // left alone
  EndWordUpdate(*App, false, wps);
  EXPECT_TRUE(App->Options()->SmartCutPaste());
}

// ----- documents ------------------------------------------------------------------------------

TEST_F(AutomationTest, StoryRangesThatAreMissingAnswerFalse) {
  auto doc = NewDoc(u"Text¶");
  TRef<IWordRange> range;
  EXPECT_TRUE(GetStoryRange(*doc, range, wdMainTextStory));
  // The range still holds the main text from the call before; a story that is missing must clear
  // it, so that a caller who ignores the answer does not work on the wrong story.
  EXPECT_FALSE(GetStoryRange(*doc, range, wdFootnotesStory));
  EXPECT_EQ(range, nullptr);
}

}  // namespace
}  // namespace qz::wordstore::test

namespace qz::wordstore::test {
namespace {

// Builds the results for one call of WriteFootnoteCitations, one per pair of mark and text, with
// the text wrapped as RTF. The caller owns them; used as a temporary, they live until the end of
// the full statement, which covers the call.
std::unique_ptr<TQZFootnoteResults> Notes(
    bool automatic, std::initializer_list<std::pair<WideString, WideString>> items,
    int32_t indent = 0) {
  auto owned = std::make_unique<TQZFootnoteResults>();
  TQZFootnoteResults& results = *owned;
  results.SetAutoNumbering(automatic);
  results.SetHangingIndent(indent);
  for (const auto& [mark, text] : items) {
    auto& r = results.Add();
    r.SetNumbering(mark);
    r.SetOutput(u"{\\rtf1 " + text + u"}");
  }
  return owned;
}

// Puts the given markup into the result of a citation field between fixed text. Start and expected
// documents are both built here, so a change outside the result shows up as a difference.
WideString NoteField(WideStringView result) {
  return u"Text{F|" + kCite + u"|" + WideString(result) + u"} end¶";
}

TEST_F(AutomationTest, FootnoteCitationsAreReusedOnlyWhenTheyMatchInNumber) {
  const WideString note = u"{A:fs=20|¶}";
  struct Step {
    bool Automatic;
    std::vector<std::pair<WideString, WideString>> Items;
    int AddedNotes;  // notes made by this step
    WideString Result;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
  };
  // The steps of a case write into the same field, so the second one meets the notes of the first.
  // Custom marks in equal number are reused and add none. Automatic numbers are made anew even
  // when the number matches, hence 2 in both steps. One note against two results, or two against
  // one, also leads to new notes for all results.
  const Case cases[] = {
      {"automatic numbers, written twice",
       {{true,
         {{u"1", u"One"}, {u"2", u"Two"}},
         2,
         u"{A:super|{N|One" + note + u"}}{A:super|{N|Two" + note + u"}}"},
        {true,
         {{u"1", u"Uno"}, {u"2", u"Dos"}},
         2,
         u"{A:super|{N|Uno" + note + u"}}{A:super|{N|Dos" + note + u"}}"}}},
      {"custom marks, hidden in the text, reused",
       {{false,
         {{u"a", u"One"}, {u"bb", u"Two"}},
         2,
         u"{A:super,v|{N:a||One" + note + u"}}{A:super,v|{N:bb||Two" + note + u"}}"},
        {false,
         {{u"a", u"Uno"}, {u"bb", u"Dos"}},
         0,
         u"{A:super,v|{N:a||Uno" + note + u"}}{A:super,v|{N:bb||Dos" + note + u"}}"}}},
      {"more results than notes: made anew",
       {{false, {{u"a", u"One"}}, 1, u"{A:super,v|{N:a||One" + note + u"}}"},
        {false,
         {{u"a", u"Uno"}, {u"b", u"Dos"}},
         2,
         u"{A:super,v|{N:a||Uno" + note + u"}}{A:super,v|{N:b||Dos" + note + u"}}"}}},
      {"fewer results than notes: no stale notes",
       {{false,
         {{u"a", u"One"}, {u"b", u"Two"}},
         2,
         u"{A:super,v|{N:a||One" + note + u"}}{A:super,v|{N:b||Two" + note + u"}}"},
        {false, {{u"c", u"Tres"}}, 1, u"{A:super,v|{N:c||Tres" + note + u"}}"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(NoteField(u""));
    auto field = FirstField(*doc);
    for (const Step& step : c.Steps) {
      auto results = std::make_unique<TQZFootnoteResults>();
      results->SetAutoNumbering(step.Automatic);
      for (const auto& [mark, text] : step.Items) {
        auto& r = results->Add();
        r.SetNumbering(mark);
        r.SetOutput(u"{\\rtf1 " + text + u"}");
      }
      Failures->SetCounting(true);
      // Calls are measured as a difference, since earlier steps have added to the same counter.
      const int before = Failures->Calls(u"Footnotes.Add");
      WriteFootnoteCitations(*field, *results, Classic);
      EXPECT_EQ(Failures->Calls(u"Footnotes.Add") - before, step.AddedNotes);
      EXPECT_EQ(U8(Describe(*doc)), U8(Canon(NoteField(step.Result))));
      // The number of notes in the document must equal the results of this step, which catches old
      // notes left behind in the document.
      EXPECT_EQ(doc->Footnotes()->Count(), static_cast<int32_t>(step.Items.size()));
    }
  }
}

TEST_F(AutomationTest, FootnoteMarksHiddenAndIndented) {
  // The hanging indent of 20 passed below arrives as a left indent of 400 and a first line of
  // -400, twenty to one as twips are to a point; the two cancel out for the first line.
  const WideString note = u"{A:fs=20|{¶:li=400,fi=-400}}";
  struct Case {
    const char* Name;
    bool WPS;
    WideString Result;
  };
  // The text "(xy)" stands in the result beforehand and follows the new marks. Under WPS Office
  // hiding takes in one more character per note, so two notes also hide "(x" and leave "y)"
  // visible.
  const Case cases[] = {
      {"Word", false,
       u"{A:super,v|{N:a||One" + note + u"}}{A:super,v|{N:bb||Two" + note + u"}}(xy)"},
      {"WPS Office hides one more per note", true,
       u"{A:super,v|{N:a||One" + note + u"}}{A:super,v|{N:bb||Two" + note + u"}}{A:v|(x}y)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(NoteField(u"(xy)"));
    // Hidden text is shown at first, to prove that writing custom marks turns this off; otherwise
    // the marks hidden in the text would still be seen.
    App->ActiveWindow()->View()->SetShowHiddenText(true);
    TWordStorePolicy policy = Classic;
    policy.WPSHost = c.WPS;
    WriteFootnoteCitations(*FirstField(*doc), *Notes(false, {{u"a", u"One"}, {u"bb", u"Two"}}, 20),
                           policy);
    EXPECT_EQ(U8(Describe(*doc)), U8(Canon(NoteField(c.Result))));
    EXPECT_FALSE(App->ActiveWindow()->View()->ShowHiddenText());
  }
}

}  // namespace
}  // namespace qz::wordstore::test

namespace qz::wordstore::test {
namespace {

// A clipboard that will not take the RTF is not pasted from: what it held before would
// replace the range.
TEST_F(AutomationTest, NothingIsPastedWhenTheClipboardRefusesTheRtf) {
  auto doc = NewDoc(u"abc {F|" + kCite + u"|OLD} def¶");
  // This paste succeeds and leaves its RTF on the clipboard. Without it the later check would
  // prove little, as there would be nothing old to paste by mistake.
  PasteRTFIntoRange(*doc->Range(0, 3), u"{\\rtf1 STALE}", Classic);
  const WideString before = Describe(*doc);
  // The value -1 keeps the clipboard locked for all attempts until it is set back to 0, so trying
  // again does not help either routine. The range version stays silent, while the selection
  // version answers false.
  Services.Clipboard.LockedOpens = -1;  // another program holds it: the stale RTF stays there
  PasteRTFIntoRange(*FirstField(*doc)->Result(), u"{\\rtf1 NEW}", Classic);
  EXPECT_FALSE(InsertRTFAtSelection(*doc, u"{\\rtf1 NEW}", Classic));
  Services.Clipboard.LockedOpens = 0;
  EXPECT_EQ(U8(Describe(*doc)), U8(before));
}

}  // namespace
}  // namespace qz::wordstore::test
