// The stand-in word processor through its object model: the boundary rules the add-ins rely
// on, the application events, failure injection, paste, documents on disk, and command bars.
#include "hosts/word/WordApplication.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TestSupport.h"

namespace qz::hosts::word {
namespace {

using qz::WideString;

std::string U8(qz::WideStringView s) { return qz::WideToUTF8(s); }

// The parameter is the common base, so a range, field part or picture can be passed without a cast
// at the call. The dynamic cast yields an empty pointer for an object with no dispatch interface,
// so the variant then holds no object.
TVariant ObjectOf(const std::shared_ptr<IComObject>& object) {
  return TVariant(std::dynamic_pointer_cast<IDispatchObject>(object));
}

// Each test gets a new fixture, and with it its own clipboard, failure list, template store and
// application. Tests reach the failures and the template through the same shared pointers that the
// application was given, so a failure set halfway through a test acts on its next call.
class WordTest : public testing::Test {
 protected:
  // Adding a document makes it the active one, so App->Selection() afterwards means the selection
  // that the markup placed here. The document has to be new when the markup is built into it.
  TRef<IWordDocument> NewDoc(qz::WideStringView markup) {
    auto doc = App->Documents()->Add();
    BuildWordDocument(*doc, markup);
    return doc;
  }
  // Puts RTF on the clipboard as the single format present: Empty() drops what an earlier call
  // left, so a paste cannot pick up old plain text. The bytes end in a zero, as clipboard text
  // does.
  void PutRtf(const std::string& rtf) {
    const uint32_t format = Clipboard.RegisterFormat(u"Rich Text Format");
    // A failed assertion in a helper returns from the helper alone. The calling test would go on
    // with the clipboard as it was.
    ASSERT_TRUE(Clipboard.Open());
    Clipboard.Empty();
    TClipboardData data(rtf.begin(), rtf.end());
    data.push_back(0);
    Clipboard.SetData(format, std::move(data));
    Clipboard.Close();
  }
  // No separator is put between the folder and the name, so Dir() has to end in one.
  std::string File(const char* name) const { return Temp.Dir() + name; }

  // The order of these members matters. They are initialized from top to bottom and destroyed in
  // reverse, and App is made from Clipboard, Failures and Template, so it must stay below them.
  qz::test::TempDir Temp;
  TMemoryClipboard Clipboard;
  std::shared_ptr<TWordFailures> Failures = std::make_shared<TWordFailures>();
  std::shared_ptr<TWordTemplateStore> Template = NewWordTemplateStore();
  std::shared_ptr<IWordApplication> App =
      CreateWordApplication({.Clipboard = Clipboard,
                             .Failures = Failures,
                             .NormalTemplate = Template,
                             .NormalTemplateFile = u"/t/Normal.dotm"});
};

// ----- boundary rules -------------------------------------------------------------------------

TEST_F(WordTest, InRangeIncludesBothEnds) {
  // The main story holds eleven units, ten digits and the paragraph mark, so 0..11 is the whole of
  // it. The text frame is a separate story whose positions start again from zero.
  auto doc = NewDoc(u"0123456789¶{T|frame¶}");
  struct Case {
    int32_t Start, End, OuterStart, OuterEnd;
    bool In;
  };
  // An empty range counts as inside when it stands on either end: 2..2 and 4..4 are both in 2..4,
  // while 5..5 and 1..1 are not. A range that sticks out on one side, as 2..4 does from 3..5 or
  // from 1..3, is outside.
  const Case cases[] = {{2, 4, 2, 4, true},  {2, 4, 1, 5, true},  {2, 4, 3, 5, false},
                        {2, 4, 1, 3, false}, {2, 2, 2, 4, true},  {4, 4, 2, 4, true},
                        {5, 5, 2, 4, false}, {1, 1, 2, 4, false}, {0, 11, 0, 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Start << ".." << c.End << " in " << c.OuterStart << ".." << c.OuterEnd);
    auto inner = doc->Range(c.Start, c.End);
    auto outer = doc->Range(c.OuterStart, c.OuterEnd);
    EXPECT_EQ(inner->InRange(*outer), c.In);
  }
  // Numbers alone must not decide InRange. The two checks that follow compare positions that would
  // fit if the story and the document were ignored, and both have to answer false.
  auto frame = doc->StoryRanges()->Item(wdTextFrameStory);
  EXPECT_FALSE(doc->Range(0, 2)->InRange(*frame));  // another story
  auto other = NewDoc(u"0123456789¶");
  EXPECT_FALSE(doc->Range(2, 3)->InRange(*other->Range(0, 10)));  // another document
}

TEST_F(WordTest, AFieldsCodeAndResultEndAtItsMarkers) {
  // Positions: a at 0, the begin marker at 1, "code" in 2..6, the separator at 6, "res" in 7..10
  // and the end marker at 10. The second field begins at 12, has its code in 13..17 and goes
  // straight to its end marker at 17.
  auto doc = NewDoc(u"a{F|code|res}b{F|bare}c¶");
  auto fields = doc->Fields();
  ASSERT_EQ(fields->Count(), 2);
  auto field = fields->Item(1);
  auto code = field->Code();
  auto result = field->Result();
  EXPECT_EQ(code->Text(), u"code");
  EXPECT_EQ(result->Text(), u"res");
  const WideString text = doc->Content()->Text();
  // Begin, separator and end marker are the characters 0x13, 0x14 and 0x15 in the story's text,
  // each taking one position. Code and result lie between them and include none of their own
  // field's markers.
  EXPECT_EQ(text[code->Start() - 1], u'\x13');
  EXPECT_EQ(text[code->End()], u'\x14');
  EXPECT_EQ(text[result->End()], u'\x15');
  // A longer result: the range the field answers still ends at its end marker.
  result->SetText(u"a longer result");
  EXPECT_EQ(field->Result()->Text(), u"a longer result");
  EXPECT_EQ(doc->Content()->Text()[field->Result()->End()], u'\x15');
  // Without a separator: an empty result at the end marker.
  auto bare = fields->Item(2);
  EXPECT_EQ(bare->Code()->Text(), u"bare");
  EXPECT_EQ(bare->Result()->Start(), bare->Result()->End());
  EXPECT_EQ(doc->Content()->Text()[bare->Result()->End()], u'\x15');
  EXPECT_EQ(bare->Kind(), wdFieldKindNone);
  EXPECT_EQ(field->Kind(), wdFieldKindWarm);
}

// A field without separator has an empty result at its end marker; what is written there
// through the result becomes the result (the separator is made first), while what is written at
// the end of its code stays code.
TEST_F(WordTest, ContentPutIntoTheResultOfAFieldWithoutSeparatorBecomesItsResult) {
  // In "a{F|code}b" the end of the code and the empty result are both the position 6, just before
  // the end marker. Where a write lands therefore cannot be told from the numbers; it depends on
  // whether the range came from Result() or from Code(), and these cases pin that down.
  struct Case {
    const char* Name;
    std::function<void(IWordField&)> Write;
    const char16_t* Want;
    const char16_t* WantCovered;  // the text of the range written to afterwards
  };
  // Want is the whole document afterwards. Writing empty text through the result makes no
  // separator, so that case leaves the field as it was. The text, the paste and the nested field
  // each bring the separator into being first.
  const Case cases[] = {
      {"the result's text", [](IWordField& f) { f.Result()->SetText(u"res"); },
       u"a{F|code|res}b¶", u"res"},
      {"pasted into the result",
       [this](IWordField& f) {
         PutRtf("{\\rtf1 {\\b res}}");
         f.Result()->Paste();
       },
       u"a{F|code|{A:b|res}}b¶", u"res"},
      {"a field added in the result",
       [this](IWordField& f) {
         // The writer is handed the field alone, so it finds the document as the active one. That
         // holds because NewDoc has just made it.
         auto doc = App->ActiveDocument();
         doc->Fields()->Add(*f.Result(), wdFieldPage, u"", false);
       },
       u"a{F|code|{F| PAGE  |}}b¶", nullptr},
      {"nothing written", [](IWordField& f) { f.Result()->SetText(u""); }, u"a{F|code}b¶",
       nullptr},
      {"the end of the code", [](IWordField& f) {
         // Code() is collapsed to 6..6 before the write, the same position as the empty result.
         // The text joins the code, giving "coderes", and no separator appears.
         auto code = f.Code();
         code->Collapse(wdCollapseEnd);
         code->SetText(u"res");
       },
       u"a{F|coderes}b¶", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(u"a{F|code}b¶");
    auto field = doc->Fields()->Item(1);
    c.Write(*field);
    EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(c.Want));
    // These checks apply where plain or pasted text became the result. The field is then asked
    // afresh for its parts: the code must not have grown, and the kind changes to warm once there
    // is a separator.
    if (c.WantCovered != nullptr) {
      EXPECT_EQ(field->Code()->Text(), u"code");
      EXPECT_EQ(field->Result()->Text(), c.WantCovered);
      EXPECT_EQ(field->Kind(), wdFieldKindWarm);
    }
    doc->Close(wdDoNotSaveChanges);
  }
  // The range written to covers the new result, and writing to it again replaces it.
  auto doc = NewDoc(u"a{F|code}b¶");
  // The range is kept across both writes. After "one" it must have widened over the new text,
  // because otherwise "two" would be added beside it and the result would not be just "two".
  auto result = doc->Fields()->Item(1)->Result();
  result->SetText(u"one");
  EXPECT_EQ(result->Text(), u"one");
  result->SetText(u"two");
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"a{F|code|two}b¶"));
}

// A field object that was asked before an edit answers after it as a new one does.
TEST_F(WordTest, AFieldAnswersAfterEachEditAsANewObjectDoes) {
  // The edits run one after another on the same document, so each row starts from what the rows
  // before it left. Erasing 0..1, for example, removes the first letter of the "xyz" put in by the
  // row above. Reordering the rows changes what they test.
  const struct {
    const char* Name;
    std::function<void(IWordDocument&, IWordField&)> Edit;
  } edits[] = {
      {"text before the field", [](IWordDocument& d, IWordField&) { d.Range(0, 0)->SetText(u"xyz"); }},
      {"text before erased", [](IWordDocument& d, IWordField&) { d.Range(0, 1)->SetText(u""); }},
      {"a longer result", [](IWordDocument&, IWordField& f) { f.Result()->SetText(u"a longer one"); }},
      {"a longer code", [](IWordDocument&, IWordField& f) { f.Code()->SetText(u" ADDIN QZ.X "); }},
      {"the separator made by the result",
       [](IWordDocument&, IWordField& f) {
         if (f.Kind() == wdFieldKindNone) f.Result()->SetText(u"made");
       }},
      {"the result emptied", [](IWordDocument&, IWordField& f) { f.Result()->SetText(u""); }},
      {"formats only", [](IWordDocument&, IWordField& f) { f.Code()->Font()->SetHidden(true); }},
      {"text in another story",
       [](IWordDocument& d, IWordField&) {
         d.StoryRanges()->Item(wdTextFrameStory)->SetText(u"frame text");
       }},
      {"nothing", [](IWordDocument&, IWordField&) {}},
  };
  // Collects the kind, the four ends and the result's text in one string, so that one comparison
  // shows any answer that has gone stale. Reading the result's text matters too, since positions
  // can agree while the text behind them differs.
  auto describe = [](IWordField& f) {
    return std::to_string(f.Kind()) + " code " + std::to_string(f.Code()->Start()) + ".." +
           std::to_string(f.Code()->End()) + " result " + std::to_string(f.Result()->Start()) +
           ".." + std::to_string(f.Result()->End()) + " " + U8(f.Result()->Text());
  };
  for (const char16_t* markup : {u"ab{F|code|res}c¶{T|t¶}", u"ab{F|bare}c¶{T|t¶}"}) {
    auto doc = NewDoc(markup);
    // One field object is held through the whole list and read before and after each edit.
    // Anything it remembers from the earlier reading must be dropped or brought up to date when
    // the text moves; the new object fetched for the comparison has nothing to remember.
    auto held = doc->Fields()->Item(1);
    for (const auto& e : edits) {
      SCOPED_TRACE(std::string(e.Name) + " in " + U8(markup));
      (void)describe(*held);  // read before the edit
      e.Edit(*doc, *held);
      EXPECT_EQ(describe(*held), describe(*doc->Fields()->Item(1)));
    }
    doc->Close(wdDoNotSaveChanges);
  }
}

// The rule decides which side of a range an insertion at its edge falls on. With 3..6 and two
// units put in at 3, the range moves to 5..8; put in at 6 they fall outside and it stays 3..6. A
// collapsed range at 4 stays at 4..4, so the new text follows it.
TEST_F(WordTest, TextInsertedAtARangesStartGoesBeforeItUnlessItIsCollapsedThere) {
  struct Case {
    const char* Name;
    int32_t Start, End, At;
    int32_t WantStart, WantEnd;
  };
  // "0123456789", two units inserted at At through another range.
  const Case cases[] = {
      {"at the start of a range", 3, 6, 3, 5, 8}, {"at the end of a range", 3, 6, 6, 3, 6},
      {"inside a range", 3, 6, 4, 3, 8},          {"before a range", 3, 6, 1, 5, 8},
      {"after a range", 3, 6, 8, 3, 6},           {"at a collapsed range", 4, 4, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDoc(u"0123456789¶");
    auto watched = doc->Range(c.Start, c.End);
    auto bookmark = doc->Bookmarks()->Add(u"watched", *watched);
    // The insertion goes through a second range, because a range whose own text is set follows
    // another rule: it covers what was written. The watched range and its bookmark see this as an
    // edit made elsewhere.
    doc->Range(c.At, c.At)->SetText(u"XY");
    EXPECT_EQ(watched->Start(), c.WantStart);
    EXPECT_EQ(watched->End(), c.WantEnd);
    EXPECT_EQ(bookmark->Start(), c.WantStart);  // bookmarks follow the same rule
    EXPECT_EQ(bookmark->End(), c.WantEnd);
    doc->Close(wdDoNotSaveChanges);
  }
  // The selection follows too; a range whose own text is set covers the new text.
  auto doc = NewDoc(u"0123{^}45{/^}6789¶");
  // The selection starts as 4..6, around "45". Two units put in at 0 shift it to 6..8, although
  // the selection object was fetched before the edit.
  auto selection = App->Selection();
  doc->Range(0, 0)->SetText(u"ab");
  EXPECT_EQ(selection->Start(), 6);
  EXPECT_EQ(selection->End(), 8);
  // Here the range makes the insertion itself. Being collapsed at 2 it would stay 2..2 if another
  // range wrote there, but after its own SetText it covers the three new units, 2..5.
  auto own = doc->Range(2, 2);
  own->SetText(u"new");
  EXPECT_EQ(own->Start(), 2);
  EXPECT_EQ(own->End(), 5);
}

TEST_F(WordTest, ExpandTakesACharacterOrWholeParagraphs) {
  // The paragraphs are 0..4, 4..14 and 14..19, each counting its own mark. The story ends at 19.
  auto doc = NewDoc(u"one¶two three¶four¶");
  struct Case {
    const char* Name;
    int32_t Unit, Start, End;
    int32_t WantStart, WantEnd, WantGrowth;
  };
  // WantGrowth is the number of units gained at both ends together: 2..6 becomes 0..14, two in
  // front and eight behind, so 10. A range that ends exactly where a paragraph starts does not
  // take that paragraph in, which is why 5..14 grows by 1 and not to 19. An empty range at the end
  // of the story has nothing to take and answers 0.
  const Case cases[] = {
      {"a non-empty range by a character", wdCharacter, 5, 7, 5, 7, 0},
      {"an empty range by a character", wdCharacter, 5, 5, 5, 6, 1},
      {"an empty range at the end", wdCharacter, 19, 19, 19, 19, 0},
      {"an empty range by a paragraph", wdParagraph, 6, 6, 4, 14, 10},
      {"a paragraph's start", wdParagraph, 4, 4, 4, 14, 10},
      {"a range over two paragraphs", wdParagraph, 2, 6, 0, 14, 10},
      {"a range ending at a paragraph's start", wdParagraph, 5, 14, 4, 14, 1},
      {"the last paragraph", wdParagraph, 15, 16, 14, 19, 4},
      {"the story", wdStory, 5, 6, 0, 19, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto range = doc->Range(c.Start, c.End);
    EXPECT_EQ(range->Expand(c.Unit), c.WantGrowth);
    EXPECT_EQ(range->Start(), c.WantStart);
    EXPECT_EQ(range->End(), c.WantEnd);
  }
  // A unit that Expand does not take raises an error; it does not answer 0, which would look like
  // a range with nothing to gain.
  EXPECT_RAISES_MESSAGE(doc->Range(0, 0)->Expand(2), EOleException, u"Bad parameter");
}

// A range's fields are those whose begin marker lies in it, after those whose result holds the
// whole range, as Word answers a range inside a table of contents.
TEST_F(WordTest, TheFieldsOfARangeAreThoseBegunInItAfterThoseWhoseResultHoldsIt) {
  // Begin markers at 1 (outer), 4 (nested in its code) and 13; results 7..8, 10..11, 16..17.
  auto doc = NewDoc(u"a{F|x {F|y|1}|r}b{F|z|2}c¶");
  struct Case {
    int32_t Start, End;
    std::vector<WideString> Codes;
  };
  // The begin marker decides: 2..13 stops just before the marker at 13 and misses "z", while 2..14
  // includes it. With no marker inside, 10..11 still answers the outer field, since its result
  // holds the range. Codes are split into two literals after \x14, because a following "1" would
  // be read as part of the hexadecimal escape.
  const Case cases[] = {
      {0,
       20,
       {u"x \x13y\x14"
        u"1\x15",
        u"y", u"z"}},
      {1,
       2,
       {u"x \x13y\x14"
        u"1\x15"}},
      {2, 13, {u"y"}},
      {2, 14, {u"y", u"z"}},
      {0, 1, {}},
      {1, 1, {}},
      {13, 16, {u"z"}},
      {14, 20, {}},
      {10, 11, {u"x \x13y\x14"
                u"1\x15"}},
      {7, 8, {u"y"}},  // in a result that stands in the outer field's code
      {16, 16, {u"z"}},
      {17, 17, {u"z"}},
      {15, 16, {}},  // the separator is not the result's
      {16, 18, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Start << ".." << c.End);
    auto fields = doc->Range(c.Start, c.End)->Fields();
    std::vector<WideString> codes;
    // Collections count from 1, and Item(i) follows the collection of this range, not the
    // document's numbering. Comparing whole lists checks the order as well as the choice of
    // fields.
    for (int32_t i = 1; i <= fields->Count(); ++i) codes.push_back(fields->Item(i)->Code()->Text());
    EXPECT_EQ(codes, c.Codes);
  }
  // Next() and Index() go by the order of begin markers, so the field nested in the first one's
  // code is number 2 and comes before "z". Both ends of the chain answer a null pointer, not an
  // error.
  auto first = doc->Fields()->Item(1);
  EXPECT_EQ(first->Index(), 1);
  EXPECT_EQ(first->Next()->Code()->Text(), u"y");
  EXPECT_EQ(first->Next()->Next()->Index(), 3);
  EXPECT_EQ(first->Next()->Next()->Next(), nullptr);
  EXPECT_EQ(first->Previous(), nullptr);
}

// The add-ins find the field under the cursor by these rules together: the paragraph's fields,
// each one's result taken one character wider (a character when empty) and one longer at its
// end, its code one longer at its end, and the cursor in either, ends included.
TEST_F(WordTest, TheFieldUnderTheCursorIsFoundByTheBoundaryRules) {
  // Takes the paragraph around the selection and answers the number of the first of its fields
  // that the cursor touches, or 0. Number and order are those of the paragraph's collection. The
  // ranges widened here are fresh objects, so the selection itself does not move.
  auto fieldAtCursor = [&] {
    auto selection = App->Selection();
    auto paragraph = selection->Range();
    paragraph->Expand(wdParagraph);
    auto fields = paragraph->Fields();
    for (int32_t i = 1; i <= fields->Count(); ++i) {
      auto result = fields->Item(i)->Result();
      // Expanding by a character changes just an empty result, and MoveEnd then adds one more
      // unit. In "ab {F|code|res}cd" the result 9..12 becomes 9..13, so a cursor right behind the
      // end marker at 12 is still found, while one after "c" at 14 is not.
      result->Expand(wdCharacter);
      result->MoveEnd(wdCharacter, 1);
      auto code = fields->Item(i)->Code();
      code->MoveEnd(wdCharacter, 1);
      auto cursor = selection->Range();
      if (cursor->InRange(*result) || cursor->InRange(*code)) return i;
    }
    return 0;
  };
  struct Case {
    const char16_t* Markup;  // {^} is the cursor
    int Field;
  };
  // Two adjacent fields with empty results show why the widening needs care. In "x{F|a|}{F|b|}y"
  // the first result grows from 4..4 to 4..6 and the second from 8..8 to 8..10. A cursor at 8 or
  // at 10 therefore belongs to the second field, although the first one is tried before it.
  const Case cases[] = {
      {u"ab{^} {F|code|res}cd¶", 0}, {u"ab {^}{F|code|res}cd¶", 0}, {u"ab {F|{^}code|res}cd¶", 1},
      {u"ab {F|co{^}de|res}cd¶", 1}, {u"ab {F|code{^}|res}cd¶", 1}, {u"ab {F|code|{^}res}cd¶", 1},
      {u"ab {F|code|res{^}}cd¶", 1}, {u"ab {F|code|res}{^}cd¶", 1}, {u"ab {F|code|res}c{^}d¶", 0},
      {u"x{F|a|}{F|b|{^}}y¶", 2},    {u"x{F|a|}{F|b|}y{^}¶", 2},    {u"x{F|a|}{F|b|}y¶{^}z¶", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Markup));
    auto doc = NewDoc(c.Markup);
    EXPECT_EQ(fieldAtCursor(), c.Field);
    doc->Close(wdDoNotSaveChanges);
  }
}

TEST_F(WordTest, HiddenBookmarksAreListedOnlyWhileShowHiddenIsOn) {
  auto doc = NewDoc(u"{B:_qzb1}Smith{/B:_qzb1} {B:Visible}x{/B:Visible}{B:_qzb2}y{/B:_qzb2}¶");
  // A name that begins with an underscore marks a bookmark as hidden. Count and access by number
  // leave hidden ones out while the setting is off; access by name does not depend on it.
  auto all = doc->Bookmarks();
  EXPECT_EQ(all->Count(), 1);
  EXPECT_EQ(all->Item(1)->Name(), u"Visible");
  EXPECT_TRUE(all->Exists(u"_qzb1"));          // by name always
  EXPECT_EQ(all->Item(u"_QZB2")->Start(), 7);  // names ignore case
  auto paragraph = doc->Range(0, 0);
  paragraph->Expand(wdParagraph);
  auto ofRange = paragraph->Bookmarks();
  EXPECT_EQ(ofRange->Count(), 1);
  // The setting is turned on through the paragraph's collection and read back through the
  // document's. Both collections were made before the change and still count differently after it,
  // so neither may keep a list of its own from the time it was made.
  ofRange->SetShowHidden(true);  // the document's setting, through any of its collections
  EXPECT_TRUE(all->ShowHidden());
  ASSERT_EQ(ofRange->Count(), 3);
  EXPECT_EQ(ofRange->Item(1)->Name(), u"_qzb1");  // by start
  EXPECT_EQ(ofRange->Item(3)->Name(), u"_qzb2");
  EXPECT_EQ(all->Count(), 3);
  // The two collections are ordered differently: a range's by position, the document's by name.
  // Compared in upper case, "VISIBLE" sorts before "_QZB1" because the underscore comes after the
  // capital letters.
  EXPECT_EQ(all->Item(2)->Name(), u"_qzb1");  // by name, upper-cased: "_" after the letters
  all->SetShowHidden(false);
  EXPECT_EQ(ofRange->Count(), 1);
  // The bookmarks of a range share a unit with it, or hold it when one of the two is empty.
  // _qzb1 covers 0..5, Visible 6..7, _qzb2 7..8.
  struct Case {
    int32_t Start, End;
    int Count;
  };
  // At 7..7 the count is 2, because "Visible" ends there and "_qzb2" starts there and an empty
  // range touches both. The range 5..6 is not empty and covers just the space between two
  // bookmarks, so merely meeting their ends counts for nothing.
  for (const Case c : {Case{0, 1, 1}, Case{5, 6, 0}, Case{4, 6, 1}, Case{2, 2, 1}, Case{0, 0, 1},
                       Case{5, 5, 1}, Case{6, 6, 1}, Case{7, 7, 2}, Case{6, 8, 2}}) {
    SCOPED_TRACE(testing::Message() << c.Start << ".." << c.End);
    auto bookmarks = doc->Range(c.Start, c.End)->Bookmarks();
    bookmarks->SetShowHidden(true);
    EXPECT_EQ(bookmarks->Count(), c.Count);
    // ShowHidden belongs to the document, so it is put back before the next case and would
    // otherwise stay on for whatever follows.
    bookmarks->SetShowHidden(false);
  }
  EXPECT_RAISES_MESSAGE(all->Add(u"1bad", *doc->Range(0, 1)), EOleException, u"Bad bookmark name.");
}

// ----- events ---------------------------------------------------------------------------------

class TTypedSink final : public TComObject, public IWordApplicationEvents2 {
 public:
  // Names the events interface under its identifier, so that the connection point can ask this
  // object for it and call it directly.
  TTypedSink() { AddInterface(DIID_ApplicationEvents2); }
  void DocumentChange() override { Log.push_back("change"); }
  void DocumentOpen(const TRef<IWordDocument>& doc) override {
    Log.push_back("open " + U8(doc->Name()));
  }
  void NewDocument(const TRef<IWordDocument>& doc) override {
    Log.push_back("new " + U8(doc->Name()));
  }
  void DocumentBeforeClose(const TRef<IWordDocument>& doc, bool& cancel) override {
    Log.push_back("before close " + U8(doc->Name()));
    // The answer is written on each call, false included. A test sets the flag before the action
    // it wants stopped.
    cancel = CancelClose;
  }
  void DocumentBeforeSave(const TRef<IWordDocument>& doc, bool& saveAsUI, bool& cancel) override {
    Log.push_back("before save " + U8(doc->Name()));
    cancel = CancelSave;
  }
  void WindowActivate(const TRef<IWordDocument>& doc, const TRef<IWordWindow>& wn) override {
    Log.push_back("activate " + U8(wn->Caption()));
  }
  void WindowDeactivate(const TRef<IWordDocument>& doc, const TRef<IWordWindow>& wn) override {
    Log.push_back("deactivate " + U8(doc->Name()));
  }
  void WindowSelectionChange(const TRef<IWordSelection>& sel) override {
    Log.push_back("selection " + std::to_string(sel->Start()) + ".." + std::to_string(sel->End()));
  }
  void Quit() override { Log.push_back("quit"); }

  std::vector<std::string> Log;
  bool CancelClose = false;
  bool CancelSave = false;
};

// A sink as the add-in's event sink sees it: dispatch ids and variants.
class TDispatchSink final : public TAutoObject {
 public:
  TDispatchSink() : TAutoObject(u"Sink") {
    // The dispatch id, and not the name, is what ties a handler to an event. Arguments are counted
    // in their declared order: the document is 0 and Cancel is 1. Events with no handler here
    // simply do not show up in the log.
    AddMethod(u"DocumentOpen", wdeDocumentOpen, [this](const TDispArgs& a) {
      auto doc = ComQuery<IWordDocument>(a.Value(0).AsObject(), IID_WordDocument);
      Log.push_back("open " + U8(doc->Name()));
      return TVariant();
    });
    AddMethod(u"DocumentBeforeClose", wdeDocumentBeforeClose, [this](const TDispArgs& a) {
      Log.push_back("before close");
      // The argument refers to the caller's variable. Assigning through it is what carries the
      // answer back; the value returned from the handler plays no part in cancelling.
      a.Arg(1).Assign(TVariant(true));  // Cancel, by reference
      return TVariant();
    });
    AddMethod(u"WindowSelectionChange", wdeWindowSelectionChange, [this](const TDispArgs& a) {
      auto sel = ComQuery<IWordSelection>(a.Value(0).AsObject(), IID_WordSelection);
      Log.push_back("selection " + std::to_string(sel->Start()));
      return TVariant();
    });
  }
  std::vector<std::string> Log;
};

// Goes the way an outside program does: ask the application for its connection point container,
// then ask that for the point of the events interface. The result is a plain reference that keeps
// nothing alive, so callers use it while they still hold the application.
TConnectionPoint& EventsOf(const std::shared_ptr<IWordApplication>& app) {
  auto container = ComQuery<IConnectionPointContainer>(app, IID_IConnectionPointContainer);
  TConnectionPoint* point = nullptr;
  OleCheck(container->FindConnectionPoint(DIID_ApplicationEvents2, point));
  return *point;
}

TEST_F(WordTest, EventsReachTypedAndLateBoundSinks) {
  auto typed = std::make_shared<TTypedSink>();
  auto dispatch = std::make_shared<TDispatchSink>();
  uint32_t typedCookie = 0;
  uint32_t dispatchCookie = 0;
  ASSERT_TRUE(EventsOf(App).Advise(typed, typedCookie).Succeeded());
  ASSERT_TRUE(EventsOf(App).Advise(dispatch, dispatchCookie).Succeeded());

  auto first = App->Documents()->Add();
  // The before-save event comes while the document still has its old name, so the log reads
  // "before save Document1". The name first.rtf shows from the next event on.
  first->SaveAs(qz::UTF8ToWide(File("first.rtf")));
  auto second = App->Documents()->Add();
  first->Activate();
  first->Range(1, 1)->Select();
  // The close is refused, so two documents remain. The late-bound sink is then disconnected,
  // because it would refuse the second close and those made by Quit too. That is also why its log
  // ends here.
  first->Close(wdDoNotSaveChanges);  // the late-bound sink cancels
  EXPECT_EQ(App->Documents()->Count(), 2);
  ASSERT_TRUE(EventsOf(App).Unadvise(dispatchCookie).Succeeded());
  // From here on the typed sink refuses saves. SaveAs returns without raising and writes no file,
  // so the missing file on disk is what shows that the refusal worked.
  typed->CancelSave = true;
  first->SaveAs(qz::UTF8ToWide(File("never.rtf")));
  EXPECT_FALSE(std::filesystem::exists(File("never.rtf")));
  first->Close(wdDoNotSaveChanges);
  auto reopened = App->Documents()->Open(qz::UTF8ToWide(File("first.rtf")));
  App->Quit();
  // Opening or activating a document first deactivates the one before it, then activates the new
  // one, then reports the change. A document that was closed gets no deactivation, and closing one
  // that is not active activates nothing: Quit closes Document2 while first.rtf is active, so just
  // "before close" and "change" appear.
  const std::vector<std::string> want = {"new Document1",
                                         "activate Document1",
                                         "change",
                                         "before save Document1",
                                         "new Document2",
                                         "deactivate first.rtf",
                                         "activate Document2",
                                         "change",
                                         "deactivate Document2",
                                         "activate first.rtf",
                                         "change",
                                         "selection 1..1",
                                         "before close first.rtf",
                                         "before save first.rtf",
                                         "before close first.rtf",
                                         "activate Document2",
                                         "change",
                                         "open first.rtf",
                                         "deactivate Document2",
                                         "activate first.rtf",
                                         "change",
                                         "before close Document2",
                                         "change",
                                         "before close first.rtf",
                                         "change",
                                         "quit"};
  EXPECT_EQ(typed->Log, want);
  EXPECT_EQ(dispatch->Log, (std::vector<std::string>{"selection 1", "before close"}));
  // Objects held from before Quit stay valid as C++ objects, but their members answer with the
  // disconnection error. The application object behaves the same way.
  EXPECT_RAISES_MESSAGE(reopened->Name(), EOleException,
                        u"The object invoked has disconnected from its clients.");
  EXPECT_RAISES_MESSAGE(App->Documents(), EOleException,
                        u"The object invoked has disconnected from its clients.");
}

// ----- failure injection ----------------------------------------------------------------------

TEST_F(WordTest, EveryMemberCanBeMadeToFail) {
  // The markup supplies a target for each kind of member below: a field with data, a bookmark, a
  // note, a variable, a text frame and a subdocument. Without them a call could fail for want of
  // its object, and not through the injected failure.
  auto doc = NewDoc(u"a{F|code|res|data}{B:_b}b{/B:_b}{N|note¶}c¶{V:v|1}{T|t¶}{M:/x.rtf}");
  auto range = doc->Range(0, 2);
  auto field = doc->Fields()->Item(1);
  auto bars = App->CommandBars();
  auto bar = bars->Add(u"Bar");
  auto button = std::dynamic_pointer_cast<ICommandBarButton>(bar->Controls()->Add());
  // Each row pairs a member's registered name with a call that reaches it. A property has one name
  // for reading and writing, so "View.SeekView" is tested through its setter. When the call passes
  // through other members on the way, just the named one is set to fail.
  const std::vector<std::pair<const char16_t*, std::function<void()>>> members = {
      {u"Application.Documents", [&] { App->Documents(); }},
      {u"Application.ActiveDocument", [&] { App->ActiveDocument(); }},
      {u"Application.Version", [&] { App->Version(); }},
      {u"Application.ScreenUpdating", [&] { App->SetScreenUpdating(false); }},
      {u"Application.OrganizerDelete",
       [&] { App->OrganizerDelete(u"/t/Normal.dotm", u"Bar", wdOrganizerObjectCommandBars); }},
      {u"Documents.Count", [&] { App->Documents()->Count(); }},
      {u"Documents.Open", [&] { App->Documents()->Open(u"/nowhere.rtf"); }},
      {u"Document.FullName", [&] { doc->FullName(); }},
      {u"Document.Creator", [&] { doc->Creator(); }},
      {u"Document.DefaultTabStop", [&] { doc->DefaultTabStop(); }},
      {u"Document.Variables", [&] { doc->Variables(); }},
      {u"Document.StoryRanges", [&] { doc->StoryRanges(); }},
      {u"Document.SaveAs", [&] { doc->SaveAs(u""); }},
      {u"Variables.Item", [&] { doc->Variables()->Item(u"v"); }},
      {u"Variable.Value", [&] { doc->Variables()->Item(u"v")->Value(); }},
      {u"Variables.Add", [&] { doc->Variables()->Add(u"w", u"2"); }},
      {u"Range.Text", [&] { range->Text(); }},
      {u"Range.Paste", [&] { range->Paste(); }},
      {u"Range.Expand", [&] { range->Expand(wdParagraph); }},
      {u"Range.Information", [&] { range->Information(wdActiveEndPageNumber); }},
      {u"Range.Font", [&] { range->Font(); }},
      {u"Font.Hidden", [&] { range->Font()->SetHidden(false); }},
      {u"ParagraphFormat.LeftIndent", [&] { range->ParagraphFormat()->LeftIndent(); }},
      {u"Range.NextStoryRange", [&] { range->NextStoryRange(); }},
      {u"Fields.Count", [&] { doc->Fields()->Count(); }},
      {u"Fields.Add", [&] { doc->Fields()->Add(*doc->Range(0, 0)); }},
      {u"Field.Data", [&] { field->Data(); }},
      {u"Field.Result", [&] { field->Result(); }},
      {u"Field.Kind", [&] { field->Kind(); }},
      {u"Field.Unlink", [&] { field->Unlink(); }},
      {u"Selection.Fields", [&] { App->Selection()->Fields(); }},
      {u"Selection.GoTo", [&] { App->Selection()->GoTo(wdGoToBookmark, u"_b"); }},
      {u"Bookmarks.ShowHidden", [&] { doc->Bookmarks()->SetShowHidden(true); }},
      {u"Bookmark.Range", [&] { doc->Bookmarks()->Item(u"_b")->Range(); }},
      {u"Footnotes.Add", [&] { doc->Footnotes()->Add(*doc->Range(0, 0)); }},
      {u"Footnote.Range", [&] { doc->Footnotes()->Item(1)->Range(); }},
      {u"Styles.Item", [&] { doc->Styles()->Item(u"Footnote Text"); }},
      {u"Subdocument.Locked", [&] { doc->Subdocuments()->Item(1)->Locked(); }},
      {u"Window.View", [&] { doc->ActiveWindow()->View(); }},
      {u"View.SeekView", [&] { doc->ActiveWindow()->View()->SetSeekView(wdSeekFootnotes); }},
      {u"Panes.Count", [&] { doc->ActiveWindow()->Panes()->Count(); }},
      {u"CommandBars.Item", [&] { bars->Item(1); }},
      {u"CommandBar.FindControl", [&] { bar->FindControl(0, 0, u"", false, false); }},
      {u"CommandBarControl.Tag", [&] { button->Tag(); }},
      {u"CommandBarButton.Picture", [&] { button->SetPicture(CreatePicture({1})); }},
  };
  for (const auto& [member, call] : members) {
    SCOPED_TRACE(U8(member));
    // The injected failure has to come before the member's own work. Opening /nowhere.rtf or
    // pasting from an empty clipboard would raise an error anyway, and the message shows which of
    // the two it was. It also means that a failing Unlink leaves the field in place.
    Failures->Fail(member, 1, 0, WideString(u"injected in ") + member, 4605);
    EXPECT_RAISES_MESSAGE(call(), EOleException, WideString(u"injected in ") + member);
    // A second failure on the same member checks the error code, which the message comparison
    // above does not see. The first one is used up by then, since it was set for one call.
    Failures->Fail(member, 1, 0, u"again", 4605);
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.ErrorCode(), WordErrorCode(4605));
    }
  }
  // After its failures a member works again; a later failure may be set to come later.
  Failures->Fail(u"Range.Text", 2, 1);
  EXPECT_EQ(range->Text(), u"a\x13");
  EXPECT_THROW(range->Text(), EOleException);
  EXPECT_THROW(range->Text(), EOleException);
  EXPECT_EQ(range->Text(), u"a\x13");
  // Counting is switched on before the calls it is to count. Names are compared with their case,
  // and Calls() refuses an unknown one just as Fail() does.
  Failures->SetCounting(true);
  range->Start();
  range->Start();
  EXPECT_EQ(Failures->Calls(u"Range.Start"), 2);
  // A misspelt member would inject nothing: it is refused.
  EXPECT_THROW(Failures->Fail(u"Range.Pste"), qz::EArgumentError);
  EXPECT_THROW(Failures->Calls(u"range.paste"), qz::EArgumentError);
}

// ----- paste ----------------------------------------------------------------------------------

TEST_F(WordTest, PastesRtfOverAFieldsResultAndCanBeMadeToFail) {
  auto doc = NewDoc(u"Cited {F| ADDIN QZ.Ref.{x}|(old)} here.¶");
  auto result = doc->Fields()->Item(1)->Result();
  PutRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\f0\\fs20 (Smith {\\i et al.} 2001)}}");
  // The next two pastes fail and the third succeeds. The loop has no limit of its own and ends
  // because the failures run out.
  Failures->Fail(u"Range.Paste", 2);
  int attempts = 0;
  for (;; ++attempts) {  // as the add-ins retry a busy word processor
    try {
      // The same range is used for each try, so a failed paste must leave both the range and the
      // old text "(old)" as they were. If either had changed, the paste that succeeds would
      // replace the wrong units.
      result->Paste();
      break;
    } catch (const EOleException&) {
    }
  }
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(U8(DescribeWordDocument(*doc)),
            U8(u"Cited {F| ADDIN QZ.Ref.{x}|{A:f=Arial,fs=20|(Smith }{A:f=Arial,fs=20,i|et al.}"
               u"{A:f=Arial,fs=20| 2001)}} here.¶"));
  EXPECT_EQ(result->Text(), u"(Smith et al. 2001)");  // the range covers what was pasted

  // Pasting before a range and then removing the old content leaves the rest alone.
  auto field = doc->Fields()->Item(1);
  auto r = field->Result();
  // Both ends are copied as numbers before anything moves, since the range itself is about to be
  // collapsed and pasted into. Here they are 25 and 44, so the old content is 19 units long.
  const int32_t s0 = r->Start();
  const int32_t e0 = r->End();
  r->Collapse(wdCollapseStart);
  PutRtf("{\\rtf1 [1]}");
  r->Paste();
  // After the paste the range covers the new "[1]", 25..28. The old text now starts at 28 and is
  // still 19 units long, so 28..47 is what gets erased. The end marker right behind it must not be
  // taken in, or the field would break.
  const int32_t e1 = r->End();
  r->SetRange(e1, e1 + (e0 - s0));
  r->SetText(u"");
  EXPECT_EQ(U8(DescribeWordDocument(*doc)), U8(u"Cited {F| ADDIN QZ.Ref.{x}|[1]} here.¶"));

  // Plain text when the clipboard has no RTF; an empty clipboard is an error.
  Clipboard.Open();
  Clipboard.Empty();
  // These bytes are "hi" in UTF-16 with the low byte first, followed by a zero character. The
  // clipboard was emptied just before, so no RTF is left that the paste would prefer.
  Clipboard.SetData(CF_UNICODETEXT, {'h', 0, 'i', 0, 0, 0});
  Clipboard.Close();
  App->Selection()->SetRange(0, 0);
  App->Selection()->Paste();
  // The selection ends up behind the two pasted units. A range differs here: it covers what was
  // pasted into it.
  EXPECT_EQ(App->Selection()->Start(), 2);
  Clipboard.Open();
  Clipboard.Empty();
  Clipboard.Close();
  EXPECT_RAISES_MESSAGE(doc->Range(0, 0)->Paste(), EOleException,
                        u"This method or property is not available because the Clipboard is "
                        u"empty or not valid.");
}

// ----- documents on disk ----------------------------------------------------------------------

TEST_F(WordTest, DocumentsSavedAsRtfOpenEqual) {
  const WideString markup =
      u"Text {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}|(Smith 2001)|<C/>} and"
      u"{A:super|{N|{A:fs=20|A note.}¶}}{A:super|{N:*|{A:fs=20|Starred.}¶}} more¶"
      u"{F| ADDIN QZ.Bib|{¶:li=720,fi=-720}{B:_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}Smith,"
      u" J. 2001. {A:i|Title}.{/B:_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301}}{¶:li=720,fi=-720}"
      u"{V:qz_stylename|APA}{V:qz_docversion|Bibrix 2.0}{D:tab=420}";
  auto doc = NewDoc(markup);
  const WideString file = qz::UTF8ToWide(File("doc.rtf"));
  doc->SaveAs(file);
  EXPECT_EQ(doc->FullName(), file);
  EXPECT_EQ(doc->Name(), u"doc.rtf");
  const std::string rtf = qz::test::ReadFileBytes(File("doc.rtf"));
  EXPECT_EQ(qz::test::CheckRtfDocument(rtf), "");
  // The document has to be closed before it is opened again. Open answers a document that is
  // already open without reading the file, so the comparison below would otherwise prove nothing
  // about the RTF.
  doc->Close(wdDoNotSaveChanges);
  auto opened = App->Documents()->Open(file);
  // The file is compared with a second document built from the same markup, not with the markup
  // string, because the description may spell the same content differently.
  EXPECT_EQ(U8(DescribeWordDocument(*opened)), U8(DescribeWordDocument(*NewDoc(markup))));
  EXPECT_EQ(App->Documents()->Open(file), opened);  // an open document is answered again
  // The markup gives the tab stop in twentieths of a point and the object model answers in points:
  // 420 / 20 = 21.
  EXPECT_DOUBLE_EQ(opened->DefaultTabStop(), 21.0);

  // Save writes the file again; a save that cannot be written leaves the file as it was.
  opened->Content()->SetText(u"changed");
  opened->Save();
  EXPECT_NE(qz::test::ReadFileBytes(File("doc.rtf")).find("changed"), std::string::npos);
  const std::string before = qz::test::ReadFileBytes(File("doc.rtf"));
  {
    // A folder that cannot be written to (root writes anyway, so only others can try this).
    std::filesystem::permissions(
        Temp.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The guard gives the permissions back when the block is left, by a failed assertion too. The
    // steps after it write to this folder again.
    auto restore = qz::OnScopeExit(
        [&] { std::filesystem::permissions(Temp.Path(), std::filesystem::perms::owner_all); });
    // The content is changed first, so that the file would differ if the failing Save touched it.
    // Comparing the bytes then shows that the earlier version was neither emptied nor partly
    // overwritten.
    opened->Content()->SetText(u"lost");
    if (::geteuid() != 0) {
      EXPECT_RAISES_MESSAGE(opened->Save(), EOleException,
                            u"The document could not be saved to " + file + u".");
      EXPECT_EQ(qz::test::ReadFileBytes(File("doc.rtf")), before);
    }
  }
  const WideString nowhere = qz::UTF8ToWide(File("missing/doc.rtf"));
  EXPECT_RAISES_MESSAGE(opened->SaveAs(nowhere), EOleException,
                        u"The document could not be saved to " + nowhere + u".");
  EXPECT_EQ(opened->FullName(), file);  // a failed SaveAs keeps the document's file

  auto fresh = App->Documents()->Add();
  EXPECT_RAISES_MESSAGE(fresh->Save(), EOleException,
                        u"The document has no file yet: it is saved with SaveAs.");
  EXPECT_RAISES_MESSAGE(App->Documents()->Open(u"/no/such/file.rtf"), EOleException,
                        u"This file could not be found.\r(/no/such/file.rtf)");
  // A plain text file opens as text.
  qz::test::WriteFileBytes(File("plain.txt"), "line one\r\nline two\n");
  // A carriage return with a line feed makes one paragraph mark, and so does a line feed alone.
  // The mark at the very end is the document's own last paragraph, which stays empty because the
  // text ended with a line break.
  EXPECT_EQ(DescribeWordDocument(*App->Documents()->Open(qz::UTF8ToWide(File("plain.txt")))),
            u"line one¶line two¶¶");
}

TEST_F(WordTest, SubdocumentsAreLockedWhileOpenElsewhere) {
  const WideString sub = qz::UTF8ToWide(File("chapter.rtf"));
  auto chapter = NewDoc(u"chapter¶{V:fromSub|1}");
  chapter->SaveAs(sub);
  // The chapter must be closed here, since a subdocument counts as locked while its file is open
  // and the first check expects it to be free.
  chapter->Close(wdDoNotSaveChanges);
  auto master = NewDoc(u"master¶");
  auto subdocs = master->Subdocuments();
  subdocs->AddFromFile(sub);
  EXPECT_EQ(subdocs->Count(), 1);
  EXPECT_EQ(subdocs->Item(1)->Name(), sub);
  EXPECT_FALSE(subdocs->Item(1)->Locked());
  // The second argument opens the document without showing it, so the master stays active.
  // Locked() follows this at once in both directions, which means it is worked out when asked and
  // not stored when the subdocument is added.
  auto open = App->Documents()->Open(sub, false);
  EXPECT_TRUE(subdocs->Item(1)->Locked());
  EXPECT_EQ(App->ActiveDocument(), master);  // opened invisibly: not made active
  EXPECT_EQ(open->Variables()->Item(u"fromSub")->Value(), u"1");
  open->Close(wdDoNotSaveChanges);
  EXPECT_FALSE(subdocs->Item(1)->Locked());
  master->SaveAs(qz::UTF8ToWide(File("master.rtf")));
  master->Close(wdDoNotSaveChanges);
  // The list of subdocuments has to survive the trip through the master's RTF file, and the path
  // must come back as it was given.
  auto reopened = App->Documents()->Open(qz::UTF8ToWide(File("master.rtf")));
  EXPECT_EQ(reopened->Subdocuments()->Item(1)->Name(), sub);
}

// ----- what the add-ins do with fields, notes, variables and stories --------------------------

TEST_F(WordTest, AnAddinFieldIsMadeAsTheAddinsMakeIt) {
  auto doc = NewDoc(u"Before {^}after.¶");
  auto at = App->Selection()->Range();
  at->Collapse(wdCollapseEnd);
  // The last argument asks for formatting to be kept on update, which adds the MERGEFORMAT switch
  // to the code. The field type supplies the word COMMENTS, and the given text follows it.
  auto field = doc->Fields()->Add(*at, wdFieldComments, u"QZ.Ref", true);
  EXPECT_EQ(field->Code()->Text(), u" COMMENTS QZ.Ref \\* MERGEFORMAT ");
  EXPECT_EQ(field->Type(), wdFieldComments);
  // Rewriting the code does not change the type straight away: the field still answers as a
  // comments field until Update() reads the code again. Code that asks for the type after setting
  // the code has to update first.
  field->Code()->SetText(u" ADDIN QZ.Ref");
  EXPECT_EQ(field->Type(), wdFieldComments);  // until it is updated
  EXPECT_TRUE(field->Update());
  EXPECT_EQ(field->Type(), wdFieldAddin);
  field->Result()->SetText(u"(Smith 2001)");
  field->SetData(u"data");
  EXPECT_EQ(DescribeWordDocument(*doc), u"Before {F| ADDIN QZ.Ref|(Smith 2001)|data}after.¶");
  // Unlinking removes the markers, the code and the data and leaves the result as ordinary text.
  // The field object outlives the field, and its members then raise an error.
  field->Unlink();
  EXPECT_RAISES_MESSAGE(field->Data(), EOleException, u"Object has been deleted.");
  EXPECT_EQ(DescribeWordDocument(*doc), u"Before (Smith 2001)after.¶");
}

TEST_F(WordTest, FootnotesWithCustomMarksAreWrittenAsTheAddinsWriteThem) {
  auto doc = NewDoc(u"Cited{F| ADDIN QZ.Ref.{x}|} here.¶");
  auto result = doc->Fields()->Item(1)->Result();
  const WideString marks[] = {u"*", u"**"};
  // The empty result begins at 24, right behind the separator. The first reference mark takes one
  // unit, so the second note goes in at 25 and the two marks fill 24..27.
  int32_t at = result->Start();
  for (const WideString& mark : marks) {
    auto r = doc->Range(at, at);
    auto note = doc->Footnotes()->Add(*r, mark);
    auto text = note->Range();
    // A new note begins with a copy of its mark and a space, and Range() starts after both. Moving
    // the start back by the mark's length plus one takes them in, 2 units for "*" and 3 for "**",
    // and the empty text then removes them.
    text->SetStart(text->Start() - static_cast<int32_t>(mark.size()) - 1);
    text->SetText(u"");
    at += static_cast<int32_t>(mark.size());
  }
  for (int32_t i = 1; i <= 2; ++i) doc->Footnotes()->Item(i)->Range()->SetText(u"note text");
  auto hidden = doc->Fields()->Item(1)->Result();
  // The marks "*" and "**" take three units together, so this range covers just the two
  // references. Hiding them must not spread to the text of the notes, as the description below
  // shows.
  hidden->SetEnd(hidden->Start() + 3);
  hidden->Font()->SetHidden(true);
  EXPECT_EQ(hidden->Font()->Hidden(), -1);
  EXPECT_EQ(U8(DescribeWordDocument(*doc)),
            U8(u"Cited{F| ADDIN QZ.Ref.{x}|{A:super,v|{N:*||{A:fs=20|note text}{A:fs=20|¶}}}"
               u"{A:super,v|{N:**||{A:fs=20|note text}{A:fs=20|¶}}}} here.¶"));
  EXPECT_EQ(doc->Footnotes()->Item(2)->Reference()->Text(), u"**");
  EXPECT_EQ(doc->StoryRanges()->Item(wdFootnotesStory)->Text(), u"note text\rnote text\r");
  // A note goes with its reference.
  doc->Footnotes()->Item(1)->Reference()->Delete();
  EXPECT_EQ(doc->Footnotes()->Count(), 1);
  EXPECT_EQ(doc->Footnotes()->Item(1)->Index(), 1);
}

// The add-ins number notes themselves: the reference mark is the note's number and the note's
// text begins with it, without the copy of the mark that a note begins with (kept in note 2).
// Only that copy, in superscript, is taken for one when the document is opened again.
TEST_F(WordTest, ANoteWhoseTextBeginsWithItsNumberKeepsItOnDisk) {
  auto doc = NewDoc(u"One. Two.¶");
  struct TCase {
    int32_t At;
    const char16_t* Mark;
    bool KeepCopy;
    const char16_t* Text;
  };
  const TCase cases[] = {{4, u"1", false, u"1 Smith, J. 2001."}, {9, u"2", true, u"2 Jones"}};
  for (const TCase& c : cases) {
    auto note = doc->Footnotes()->Add(*doc->Range(c.At, c.At), c.Mark);
    auto text = note->Range();
    if (!c.KeepCopy) {
      // The mark is one character here, so going back by 2 takes in its copy and the space behind
      // it.
      text->SetStart(text->Start() - 2);
      text->SetText(u"");
      // The range is asked for again once the copy is gone, so the text below is written to the
      // note as it now stands.
      text = note->Range();
    }
    text->SetText(c.Text);
  }
  const WideString file = qz::UTF8ToWide(File("numbered.rtf"));
  const WideString before = DescribeWordDocument(*doc);
  doc->SaveAs(file);
  doc->Close(wdDoNotSaveChanges);
  auto opened = App->Documents()->Open(file);
  EXPECT_EQ(U8(DescribeWordDocument(*opened)), U8(before));
  EXPECT_EQ(opened->Footnotes()->Item(1)->Range()->Text(), u"1 Smith, J. 2001.");
  EXPECT_EQ(opened->Footnotes()->Item(2)->Range()->Text(), u"2 Jones");
  // The second note reads "2 2 Jones": the first "2 " is the kept copy and the rest is what was
  // typed. Range() answers "2 Jones" for it, so the reader has to tell the copy from a typed
  // number, which it cannot do by the characters alone.
  EXPECT_EQ(opened->StoryRanges()->Item(wdFootnotesStory)->Text(),
            u"1 Smith, J. 2001.\r2 2 Jones\r");
}

TEST_F(WordTest, VariablesStylesStoriesAndViews) {
  auto doc = NewDoc(u"x¶{T|one¶}{T|two¶}{V:qz_stylename|APA}");
  auto variables = doc->Variables();
  EXPECT_EQ(variables->Item(u"QZ_STYLENAME")->Value(), u"APA");
  // Asking for a variable by an unknown name gives an object and no error. The error comes on
  // reading its value, while writing the value creates the variable. Add, in contrast, refuses a
  // name that exists.
  auto missing = variables->Item(u"qz_docsoft");
  EXPECT_RAISES_MESSAGE(missing->Value(), EOleException, u"Object has been deleted.");
  missing->SetValue(u"MSWord");  // writing creates it
  EXPECT_EQ(variables->Count(), 2);
  EXPECT_EQ(variables->Item(2)->Name(), u"qz_docsoft");
  EXPECT_RAISES_MESSAGE(variables->Add(u"qz_docsoft", u"x"), EOleException,
                        u"The variable name already exists.");
  // Deleting the first variable moves the other one up, so Item(1) now answers the former second
  // with the index 1.
  variables->Item(1)->Delete();
  EXPECT_EQ(variables->Item(1)->Index(), 1);

  auto style = doc->Styles()->Item(u"footnote text");
  EXPECT_EQ(style->NameLocal(), u"Footnote Text");
  EXPECT_EQ(style->Font()->Name(), u"Times New Roman");
  EXPECT_DOUBLE_EQ(style->Font()->Size(), 10.0);
  EXPECT_RAISES_MESSAGE(doc->Styles()->Item(u"Nothing"), EOleException,
                        u"The requested member of the collection does not exist.");

  auto stories = doc->StoryRanges();
  // The count is of stories, not of kinds: the main text and two text frames. Item() answers the
  // first story of a kind and NextStoryRange() leads to the others of that kind, ending in a null
  // pointer. A kind that the document lacks raises an error.
  EXPECT_EQ(stories->Count(), 3);
  EXPECT_RAISES_MESSAGE(stories->Item(wdFootnotesStory), EOleException,
                        u"The requested member of the collection does not exist.");
  auto frame = stories->Item(wdTextFrameStory);
  EXPECT_EQ(frame->Text(), u"one\r");
  EXPECT_EQ(frame->NextStoryRange()->Text(), u"two\r");
  EXPECT_EQ(frame->NextStoryRange()->NextStoryRange(), nullptr);
  EXPECT_EQ(stories->Item(wdMainTextStory)->NextStoryRange(), nullptr);

  auto view = doc->ActiveWindow()->View();
  // Seeking to the footnotes depends on the view type, so the type has to be set before
  // SetSeekView. The view reached through the active pane shows the same state as the window's.
  view->SetType(wdNormalView);
  EXPECT_RAISES_MESSAGE(view->SetSeekView(wdSeekFootnotes), EOleException,
                        u"This method or property is not available in this view.");
  view->SetType(wdPrintView);
  view->SetSeekView(wdSeekFootnotes);
  EXPECT_EQ(doc->ActiveWindow()->ActivePane()->View()->SeekView(), wdSeekFootnotes);
  view->SetSplitSpecial(wdPaneFootnotes);
  EXPECT_EQ(doc->ActiveWindow()->Panes()->Count(), 2);
  // Closing the second pane also resets SplitSpecial on a view object fetched before the split
  // existed.
  doc->ActiveWindow()->Panes()->Item(2)->Close();
  EXPECT_EQ(view->SplitSpecial(), wdPaneNone);

  auto paragraph = doc->Content();
  paragraph->ParagraphFormat()->SetLeftIndent(36);
  paragraph->ParagraphFormat()->SetFirstLineIndent(-18);
  // Indents are set in points and described in twentieths: 36 becomes 720 and -18 becomes -360.
  // The first 22 characters reach just to the start of the first text frame, so the rest of the
  // description does not matter here.
  EXPECT_EQ(DescribeWordDocument(*doc).substr(0, 22), u"x{¶:li=720,fi=-360}{T|");
  // The form feed is a page break at position 0, so position 1 is already on page 2 and the
  // document has two pages.
  doc->Range(0, 0)->SetText(u"\f");
  EXPECT_EQ(doc->Range(1, 1)->Information(wdActiveEndPageNumber), 2);
  EXPECT_EQ(doc->Range(0, 0)->Information(wdNumberOfPagesInDocument), 2);
}

// A variable asked for by position follows its name through later edits, as one asked for by
// name does.
TEST_F(WordTest, AVariableTakenByPositionFollowsItsName) {
  // Variable "b" starts at position 2. If the object kept the position, it would answer "c" once
  // "a" or "b" was deleted. In the last but one case the variable is deleted and comes back as "B"
  // behind others, and the held object has to find it again by name, ignoring case.
  const struct {
    const char* Edit;
    std::function<void(IWordVariables&)> Apply;
  } cases[] = {
      {"none", [](IWordVariables&) {}},
      {"one before deleted", [](IWordVariables& v) { v.Item(1)->Delete(); }},
      {"itself deleted", [](IWordVariables& v) { v.Item(u"b")->Delete(); }},
      {"itself deleted, the next moves up", [](IWordVariables& v) { v.Item(2)->Delete(); }},
      {"re-added in another case",
       [](IWordVariables& v) {
         v.Item(u"B")->Delete();
         v.Add(u"b0", u"x");
         v.Add(u"B", u"again");
       }},
      {"value changed", [](IWordVariables& v) { v.Item(u"B")->SetValue(u"new"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edit);
    auto doc = NewDoc(u"x¶{V:a|1}{V:b|2}{V:c|3}");
    auto variables = doc->Variables();
    auto byPosition = variables->Item(2);
    auto byName = variables->Item(u"b");
    c.Apply(*variables);
    // Turns an error into its message, so that two objects whose variable is gone can be compared
    // like any others. Without this the deleted cases would end the test at the first read.
    auto answer = [](const TRef<IWordVariable>& v) {
      try {
        return U8(v->Name()) + "=" + U8(v->Value()) + "@" + std::to_string(v->Index());
      } catch (const EOleException& e) {
        return U8(e.Message());
      }
    };
    EXPECT_EQ(answer(byPosition), answer(byName));
  }
}

// ----- the application as other programs reach it ---------------------------------------------

TEST_F(WordTest, LateBoundMembersAndTheRunningObjectTable) {
  auto dispatch = ComQuery<IDispatchObject>(App, IID_IDispatch);
  EXPECT_EQ(OleGetProperty(*dispatch, u"Name").AsString(), u"Microsoft Word");
  auto bars =
      ComQuery<ICommandBars>(OleGetProperty(*dispatch, u"CommandBars").AsObject(), IID_CommandBars);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->Item(1)->Name(), u"Standard");
  // The application a range belongs to, as the paste routine asks it for its version.
  auto doc = NewDoc(u"x¶");
  EXPECT_EQ(doc->Content()->Application(), App);

  TMemoryRegistry registry;
  // The runtime and its registry belong to this test alone, so the registration cannot meet one
  // made by another test.
  TComRuntime com(registry);
  const TWordRegistration registration = RegisterWordApplication(com, App);
  auto found = com.GetActiveOleObject(u"Word.Application");
  EXPECT_EQ(OleGetProperty(*found, u"Version").AsString(), u"16.0");
  // The application still exists after this, and the lookup fails just because its entry is gone.
  // The cookies in the registration are what identify the entries to remove.
  RevokeWordApplication(com, registration);
  EXPECT_THROW(com.GetActiveOleObject(u"Word.Application"), EOleSysError);
}

// A range's late-bound properties read and write what its typed members do, whichever is asked
// first, and a field's code and result are such ranges too.
TEST_F(WordTest, ARangesLateBoundPropertiesAreItsTypedMembers) {
  auto doc = NewDoc(u"0123456789{F|code|res}¶");
  // Property names ignore case, so "text" and "END" both work. The typed pointer below is a cast
  // of the same object and not a copy, which is why a change made one way shows up the other way.
  const TVariant range = ObjectOf(doc->Range(2, 5));
  EXPECT_EQ(OleGetProperty(range, u"text").AsString(), u"234");
  EXPECT_EQ(OleGetProperty(range, u"Start").AsInteger(), 2);
  EXPECT_EQ(OleGetProperty(range, u"END").AsInteger(), 5);
  auto typed = std::dynamic_pointer_cast<IWordRange>(range.AsObject());
  ASSERT_NE(typed, nullptr);
  IDispatchObject& late = *range.AsObject();
  // The end is moved before the start, so the range goes from 2..5 to 2..7 and then to 6..7.
  // Writing "ab" replaces the digit 6, and the range then covers those two units, which the
  // character count further down confirms.
  OleSetProperty(late, u"End", TVariant(int32_t{7}));
  EXPECT_EQ(typed->End(), 7);
  OleSetProperty(late, u"Start", TVariant(int32_t{6}));
  EXPECT_EQ(typed->Start(), 6);
  OleSetProperty(late, u"Text", TVariant(u"ab"));
  EXPECT_EQ(doc->Range(0, 10)->Text(), u"012345ab78");
  EXPECT_EQ(U8(OleGetProperty(OleGetProperty(range, u"Style"), u"NameLocal").AsString()), "Normal");
  EXPECT_EQ(OleGetProperty(OleGetProperty(range, u"Characters"), u"Count").AsInteger(), 2);
  // First asked by id, without a name lookup.
  auto field = doc->Fields()->Item(1);
  for (const auto& [part, text] : {std::pair{ObjectOf(field->Code()), u"code"},
                                   std::pair{ObjectOf(field->Result()), u"res"}}) {
    TDispParams none;
    TVariant answer;
    // Id 3 answers the text. The objects come straight from the field and have had no property
    // asked by name, so the ids must work without an earlier lookup having set them up.
    ASSERT_TRUE(part.AsObject()->Invoke(3, DISPATCH_PROPERTYGET, none, &answer).Succeeded());
    EXPECT_EQ(answer.AsString(), text);
  }
  EXPECT_THROW(OleGetProperty(range, u"Paste"), EOleError);  // typed only
}

TEST_F(WordTest, CommandBarsStayInTheNormalTemplateAndButtonsReportClicks) {
  auto bar = App->CommandBars()->Add(u"Bibrix3 Toolbar");
  auto controls = bar->Controls();
  for (const char16_t* tag : {u"B$$$", u"A$$$"}) {
    // The last argument is the position to insert at. Adding both at 1 puts the later one in
    // front, so the order becomes A$$$, B$$$.
    auto control = controls->Add(msoControlButton, 1, 1);  // in front of the first
    control->SetTag(tag);
  }
  // The last argument makes this button temporary inside a bar that is kept, while the next line
  // makes a whole bar temporary. Both must be missing in the next run.
  controls->Add(msoControlButton, 1, 0, true)->SetTag(u"temporary");
  App->CommandBars()->Add(u"Gone", msoBarTop, false, true);
  EXPECT_EQ(controls->Item(1)->Tag(), u"A$$$");
  auto button = ComQuery<ICommandBarButton>(
      bar->FindControl(msoControlButton, 1, u"B$$$", true, true), IID_CommandBarButton);
  ASSERT_NE(button, nullptr);
  // Tags are compared with their case, unlike the names of bars, which are found in any case
  // further down.
  EXPECT_EQ(bar->FindControl(msoControlButton, 1, u"b$$$", true, true), nullptr);

  // A face set late-bound, as the add-in sets it, and one through the clipboard.
  auto late = ComQuery<IDispatchObject>(button, IID_IDispatch);
  OleSetProperty(*late, u"Picture", ObjectOf(CreatePicture({1, 2, 3})));
  OleSetProperty(*late, u"Mask", ObjectOf(CreatePicture({9})));
  EXPECT_EQ(button->Picture()->Bits(), (std::vector<uint8_t>{1, 2, 3}));
  // The face travels through the same clipboard that documents paste from, so whatever was on it
  // should not be relied on afterwards.
  button->CopyFace();
  auto other = ComQuery<ICommandBarButton>(controls->Item(1), IID_CommandBarButton);
  other->PasteFace();
  EXPECT_EQ(other->Picture()->Bits(), (std::vector<uint8_t>{1, 2, 3}));

  // Clicks reach typed and late-bound sinks; CancelDefault comes back.
  struct TClickSink final : TComObject, ICommandBarButtonEvents {
    TClickSink() { AddInterface(DIID_CommandBarButtonEvents); }
    void Click(const TRef<ICommandBarButton>& ctrl, bool& cancel) override {
      Tags.push_back(ctrl->Tag());
    }
    std::vector<WideString> Tags;
  };
  auto typed = std::make_shared<TClickSink>();
  auto container = ComQuery<IConnectionPointContainer>(button, IID_IConnectionPointContainer);
  TConnectionPoint* point = nullptr;
  OleCheck(container->FindConnectionPoint(DIID_CommandBarButtonEvents, point));
  uint32_t c1 = 0;
  uint32_t c2 = 0;
  point->Advise(typed, c1);
  // This sink has no handler for a click. Execute must neither raise because of it nor skip the
  // typed sink, and the click still arrives there exactly once.
  point->Advise(std::make_shared<TDispatchSink>(), c2);  // answers no Click: its failure is its own
  button->Execute();
  EXPECT_EQ(typed->Tags, std::vector<WideString>{u"B$$$"});
  point->Unadvise(c1);
  point->Unadvise(c2);

  // The next run of the word processor finds the bar, without what was temporary.
  App->Quit();
  // A second application on the same template store stands for the next run. Nothing is passed
  // over from the first one except through that store.
  auto next = CreateWordApplication({.Clipboard = Clipboard,
                                     .NormalTemplate = Template,
                                     .NormalTemplateFile = u"/t/Normal.dotm"});
  auto bars = next->CommandBars();
  // A new application has two bars of its own, so the kept one is the third. It has two buttons
  // left, since the temporary one was not stored.
  ASSERT_EQ(bars->Count(), 3);
  EXPECT_EQ(bars->Item(3)->Name(), u"Bibrix3 Toolbar");
  EXPECT_EQ(bars->Item(u"bibrix3 toolbar")->Controls()->Count(), 2);
  EXPECT_RAISES_MESSAGE(bars->Item(u"Gone"), EOleException,
                        u"The requested member of the collection does not exist.");
  // The template is named by its full path, here the one given in the context. Removing the bar
  // brings the count back to two in the running application.
  next->OrganizerDelete(next->NormalTemplate()->FullName(), u"Bibrix3 Toolbar",
                        wdOrganizerObjectCommandBars);
  EXPECT_EQ(next->CommandBars()->Count(), 2);
}

}  // namespace
}  // namespace qz::hosts::word
