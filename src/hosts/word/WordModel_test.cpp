/*
 * Builds documents from a compact text markup, changes them, and compares either the markup read
 * back or the raw text of a story. Edits go in as fragments through Replace, or through AddNote,
 * DeleteNote and UnlinkField. Positions count stored units: a field's begin marker, separator and
 * end marker take one each and a note reference takes its own units, while bookmarks and formats
 * take none. The later comparisons rest on the round trip between BuildWordMarkup and
 * DescribeWordMarkup that the first test checks.
 */
#include "hosts/word/WordModel.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordMarkup.h"
#include "testsupport/ExpectRaises.h"

namespace qz::hosts::word {
namespace {

// Narrow text for SCOPED_TRACE, and for comparisons whose failure output should be readable.
std::string U8(qz::WideStringView s) { return qz::WideToUTF8(s); }

// The model is new on each call, so the description can hold nothing but what this markup built.
qz::WideString Rebuilt(qz::WideStringView markup) {
  TWordDocModel model;
  BuildWordMarkup(model, markup);
  return DescribeWordMarkup(model);
}

TEST(WordMarkup, DescribesWhatItBuilt) {
  // Each string must be spelled exactly as DescribeWordMarkup writes it, because the output is
  // compared with the input itself. The bookmarks "one" and "_hidden" overlap without nesting, so
  // a closing tag is matched by its name and not by the innermost open one. A backslash makes a
  // brace, bar, paragraph sign or backslash plain text.
  const char16_t* const cases[] = {
      u"¶",
      u"Text {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}|(Smith 2001)} more¶",
      u"{F| ADDIN QZ.Bib}¶",
      u"{F|code||data}¶",
      u"{F:19| ADDIN QZ.Ref|}¶",
      u"{F| ADDIN {F| PAGE |3}|outer|da\\|ta}¶",
      u"a{B:one}b{B:_hidden}c{/B:one}d{/B:_hidden}{B:empty}{/B:empty}¶",
      u"Cited{A:super|{N|A note.¶}} and{N:*|Starred.¶} done¶",
      u"{N|{A:fs=20|x}{F|REF a|b}¶second¶}¶",
      u"a{N|x¶}b{N|{B:k}|y{/B:k}¶}c{N|z{B:last}{/B:last}¶}¶",
      u"{A:b,i|bold}{A:f=Arial,fs=20,cf=FF0000,ul,v|red}{A:b|{¶:li=720,fi=-720,q=j,tx=360/720}}x¶",
      u"tab\\t line\\v page\\f {U:1} \\\\ \\{ \\| \\¶¶",
      u"last paragraph with attributes{¶:sb=120,sa=240,sl=360,slmult}",
      u"{A:fx=0041002C007C0042|a font named A,\\|B}¶",
      u"x¶{T|frame text¶}{V:qz_stylename|APA}{V:QZ.Ref\\{x\\}|v\\|al{U:D}}{Y:Normal|Arial|22}"
      u"{Y:Heading 1|Arial|32}{D:tab=360}{M:/tmp/sub.rtf}",
  };
  for (const char16_t* markup : cases) {
    SCOPED_TRACE(U8(markup));
    EXPECT_EQ(Rebuilt(markup), markup);
  }
}

TEST(WordMarkup, RefusesWhatItCannotRead) {
  // Besides unclosed, unopened and unknown pieces, this covers notes in places that cannot hold
  // them, a text frame and a field's code, and an escape with nothing after it.
  const char16_t* const cases[] = {u"{F|open",     u"a}b",         u"{B:x}never closed",
                                   u"{/B:x}",      u"{A:bogus|x}", u"{T|{N|x}}",
                                   u"{F|{N|x}|r}", u"trailing\\"};
  for (const char16_t* markup : cases) {
    SCOPED_TRACE(U8(markup));
    // A new model for each case keeps whatever a failed build left behind out of the next one.
    TWordDocModel model;
    EXPECT_THROW(BuildWordMarkup(model, markup), qz::EArgumentError);
  }
}

// The edit rules of the model, each from one document to another.
TEST(WordModel, EditsKeepFieldsNotesAndBookmarksWhole) {
  struct Case {
    const char* Name;
    const char16_t* Before;
    // Start and End are positions in the main text built from Before, End excluded. In
    // "a{F|c|res}b¶" the begin marker is 1, c is 2, the separator 3, "res" 4 to 6, the end marker
    // 7 and b 8. So 4..7 replaces just the result, while 5..8 reaches the end marker and the edit
    // grows to 1..8.
    int32_t Start;
    int32_t End;
    const char16_t* Text;
    const char16_t* After;
  };
  const Case cases[] = {
      {"an edit inside a result stays there", u"a{F|c|res}b¶", 4, 7, u"XY", u"a{F|c|XY}b¶"},
      {"an edit that cuts a field takes it whole", u"a{F|c|res}b¶", 0, 5, u"", u"b¶"},
      {"an edit that cuts the end marker too", u"a{F|c|res}b¶", 5, 8, u"Z", u"aZb¶"},
      {"a nested field goes with the code", u"{F|x {F|y|1}|r}¶", 0, 1, u"", u"¶"},
      {"the final mark stays", u"abc¶", 1, 4, u"", u"a¶"},
      {"a bookmark inside the edit goes", u"a{B:k}bc{/B:k}d¶", 1, 3, u"", u"ad¶"},
      {"a bookmark exactly replaced goes", u"a{B:k}bc{/B:k}d¶", 1, 3, u"XY", u"aXYd¶"},
      {"a bookmark cut shrinks", u"a{B:k}bcd{/B:k}e¶", 2, 5, u"", u"a{B:k}b{/B:k}¶"},
      {"an empty bookmark at the edge stays", u"a{B:k}{/B:k}bc¶", 1, 2, u"", u"a{B:k}{/B:k}c¶"},
      {"an empty bookmark inside goes", u"ab{B:k}{/B:k}c¶", 1, 3, u"", u"a¶"},
      {"a note goes with its reference", u"a{N|one¶}b{N|two¶}c¶", 1, 2, u"", u"ab{N|two¶}c¶"},
      {"a custom mark is one piece", u"a{N:**|one¶}b¶", 2, 3, u"", u"ab¶"},
      {"plain text takes the format it replaces", u"{A:b|bold} x¶", 1, 3, u"OL", u"{A:b|bOLd} x¶"},
      {"an insertion takes the format before it", u"{A:i|it} x¶", 2, 2, u"+", u"{A:i|it+} x¶"},
      {"at a paragraph's start, the format after it", u"a¶{A:b|b}¶", 2, 2, u"+", u"a¶{A:b|+b}¶"},
      {"a new paragraph mark takes its paragraph's format", u"ab{¶:li=720}", 1, 1, u"\r\n",
       u"a{¶:li=720}b{¶:li=720}"},
      {"field markers typed as text are dropped", u"a¶", 1, 1, u"\x13x\x15", u"ax¶"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordDocModel model;
    BuildWordMarkup(model, c.Before);
    TWordStory& main = model.Main();
    // PlainFragment gets the same range as Replace and must run before it, since the format of the
    // new text comes from the text still standing there, or from its neighbour when the range is
    // empty.
    model.Replace(main, c.Start, c.End, model.PlainFragment(main, c.Start, c.End, c.Text));
    EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(c.After));
  }
}

TEST(WordModel, NotesKeepTheirSegmentsInReferenceOrder) {
  TWordDocModel model;
  BuildWordMarkup(model, u"one two three¶");
  // The notes are added last, first, middle, so their order cannot come from the order of the
  // calls. Position 13 is the end of "three" and 3 the end of "one". The reference put at 3 takes
  // one unit, which moves the end of "two" from 7 to 8.
  model.AddNote(13, u"", u"third");
  model.AddNote(3, u"", u"first");
  model.AddNote(8, u"*", u"second");
  const auto& notes = model.Notes();
  ASSERT_EQ(notes.size(), 3u);
  TWordStory& story = model.NotesStory();
  // BodyStart lies after the note's mark and blank, and SegEnd before its closing paragraph mark,
  // so this reads the note's text alone.
  auto body = [&](const TWordNoteRec& n) {
    return story.Text.Read(n.BodyStart->Position(), n.SegEnd->Position());
  };
  EXPECT_EQ(body(*notes[0]), u"first");
  EXPECT_EQ(body(*notes[1]), u"second");
  EXPECT_EQ(body(*notes[2]), u"third");
  EXPECT_EQ(story.Text.Read(0, story.Text.Length()), u"\x02 first\r* second\r\x02 third\r");
  // Note indexes count from 1, unlike places in the vector.
  EXPECT_EQ(model.NoteIndex(*notes[1]), 2);
  // An edit that reaches a note's final mark is refused; one inside a note is not.
  const int32_t end = notes[0]->SegEnd->Position();
  EXPECT_RAISES_MESSAGE(model.Replace(story, end - 1, end + 2, {}), EOleException,
                        u"The range cannot be deleted.");
  model.Replace(story, end - 5, end, model.PlainFragment(story, end - 5, end, u"1st"));
  EXPECT_EQ(body(*notes[0]), u"1st");
  // Deleting a note must take both its segment in the notes story and its reference in the main
  // text; the two reads below check one each.
  model.DeleteNote(*notes[1]);
  EXPECT_EQ(story.Text.Read(0, story.Text.Length()), u"\x02 1st\r\x02 third\r");
  EXPECT_EQ(model.Main().Text.Read(0, model.Main().Text.Length()), u"one\x02 two three\x02\r");
}

// Fragments come from readers of outside input: whatever they hold, only sound objects go in.
TEST(WordModel, FragmentsBringOnlySoundFieldsAndNotes) {
  TWordDocModel model;
  TWordFragment fragment;
  // The last value of a cell names its object, counted from 1 in Objects; 0 means none. Markers
  // and references belong together through this number, not through their characters.
  auto add = [&](std::u16string_view text, uint32_t obj) {
    for (const char16_t c : text) fragment.Cells.push_back({c, 0, 0, obj});
  };
  fragment.Objects.resize(5);
  fragment.Objects[4].IsNote = true;
  // The note has a body, so the split reference is what keeps it out.
  fragment.Objects[4].Body = std::make_unique<TWordFragment>();
  add(u"a", 0);
  add(u"\x13", 1);  // begun, never ended
  add(u"x", 0);
  add(u"\x13", 2);
  add(u"c\x14", 0);  // a separator of no field
  add(u"\x14\x15", 2);
  add(u"\x15", 3);  // ended, never begun
  add(u"*", 5);
  add(u"b", 0);
  add(u"*", 5);         // a reference in two pieces
  add(u"\x13\x13", 4);  // begun twice
  // Objects 1, 3, 4 and 5 are dropped with their markers and reference units, as is the separator
  // with number 0. The ordinary letters around them stay, and object 2 goes in as a field with an
  // empty result.
  model.Replace(model.Main(), 0, 0, fragment);
  EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(u"ax{F|c|}b¶"));
  EXPECT_EQ(model.FieldsIn(model.Main(), 0, 10).size(), 1u);
  EXPECT_TRUE(model.Notes().empty());
}

TEST(WordModel, NotesStandInTextAndResultsButNotInCodes) {
  TWordDocModel model;
  BuildWordMarkup(model, u"a{F|code|result}b¶");
  // These are the places right after the begin marker, after the code's last letter, and a
  // separator's place itself: text put at 6 would still stand before the separator.
  for (const int32_t inCode : {2, 5, 6}) {
    EXPECT_RAISES_MESSAGE(model.AddNote(inCode, u"", u"x"), EOleException,
                          u"This method or property is not available in a field's code.");
  }
  model.AddNote(7, u"", u"in the result");
  // The first reference took one unit at 7, so the place after the end marker is now 15 instead of
  // 14.
  model.AddNote(15, u"*", u"after the field");
  EXPECT_EQ(U8(DescribeWordMarkup(model)),
            U8(u"a{F|code|{A:super|{N|{A:fs=20|in the result}{A:fs=20|¶}}}result}"
               u"{A:super|{N:*|{A:fs=20|after the field}{A:fs=20|¶}}}b¶"));
}

// A field nested in another's code is code, its result included: no note goes there, at any
// depth, whether the fragment brings the field or the story already holds it; the text stays.
TEST(WordModel, NoCodeHoldsANoteAtAnyDepth) {
  auto units = [](TWordFragment& f, std::u16string_view text, uint32_t obj) {
    for (const char16_t c : text) f.Cells.push_back({c, 0, 0, obj});
  };
  auto note = [](TWordFragment& f) {
    f.Objects.emplace_back();
    f.Objects.back().IsNote = true;
    f.Objects.back().Body = std::make_unique<TWordFragment>();
    f.Objects.back().Body->Cells.push_back({u'x', 0, 0, 0});
    // The new size is the number of the object just added, as cells count from 1. Fields must have
    // their places in Objects before this is called, or their numbers would point at the note.
    return static_cast<uint32_t>(f.Objects.size());
  };
  TWordDocModel model;
  TWordFragment nested;
  nested.Objects.resize(2);
  units(nested, u"\x13", 1);
  units(nested, u"x ", 0);
  units(nested, u"\x13", 2);
  units(nested, u"y", 0);
  units(nested, u"\x14", 2);
  // The note stands in the inner field's result, but that whole field lies in the outer one's
  // code, so the reference is dropped and the inner result ends up empty.
  units(nested, u"\x02", note(nested));
  units(nested, u"\x15", 2);
  units(nested, u"\x14", 1);
  units(nested, u"r", 0);
  units(nested, u"\x15", 1);
  model.Replace(model.Main(), 0, 0, nested);
  EXPECT_EQ(U8(DescribeWordMarkup(model)), U8(u"{F|x {F|y|}|r}¶"));
  EXPECT_TRUE(model.Notes().empty());

  struct Case {
    const char* Name;
    int32_t At;
    const char16_t* After;
    size_t Notes;
  };
  // In the document below, the inner field runs from 4 to 8 with its result at 7, the outer
  // separator is 9 and the outer result starts at 10. The last field has no separator, so its code
  // runs up to its end marker at 15. The letter n goes in each time; the note just at 10, where
  // its body also gains a closing paragraph mark.
  const Case cases[] = {
      {"the result of a field nested in a code", 7, u"a{F|x {F|y|n1}|r}b{F|c}¶", 0},
      {"the code of a field nested in a code", 5, u"a{F|x {F|ny|1}|r}b{F|c}¶", 0},
      {"the end of a code without result", 15, u"a{F|x {F|y|1}|r}b{F|cn}¶", 0},
      {"the outer field's result", 10, u"a{F|x {F|y|1}|n{N||x¶}r}b{F|c}¶", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordDocModel doc;
    BuildWordMarkup(doc, u"a{F|x {F|y|1}|r}b{F|c}¶");
    TWordFragment fragment;
    units(fragment, u"n", 0);
    units(fragment, u"\x02", note(fragment));
    doc.Replace(doc.Main(), c.At, c.At, fragment);
    EXPECT_EQ(U8(DescribeWordMarkup(doc)), U8(c.After));
    EXPECT_EQ(doc.Notes().size(), c.Notes);
  }
}

TEST(WordModel, UnlinkLeavesTheResultAndDropsTheCode) {
  TWordDocModel model;
  BuildWordMarkup(model, u"a{F|code {F|inner|1}|res {F|PAGE|2} ult}b¶");
  // The list is in order of begin markers: the outer field, the one in its code, then the one in
  // its result. The records are read again after the unlink, so they must outlast the removal of
  // their fields from the text.
  auto fields = model.FieldsIn(model.Main(), 0, model.Main().Text.Length());
  ASSERT_EQ(fields.size(), 3u);
  model.UnlinkField(*fields[0]);
  EXPECT_FALSE(fields[0]->Alive);
  EXPECT_FALSE(fields[1]->Alive);  // it was in the code
  EXPECT_TRUE(fields[2]->Alive);
  EXPECT_EQ(DescribeWordMarkup(model), u"ares {F|PAGE|2} ultb¶");
}

TEST(WordModel, PagesCountBreaksAndLengths) {
  TWordDocModel model;
  BuildWordMarkup(model, u"ab\\fcd¶");
  TWordStory& main = model.Main();
  EXPECT_EQ(model.PageOf(main, 1), 1);
  EXPECT_EQ(model.PageOf(main, 3), 2);
  // Page 2 starts at 3, after the break at 2. With 6000 units added, 6003 units follow the break;
  // at 2500 to a page they fill two pages and part of a third, which with page 1 makes four.
  main.Text.Insert(4, std::vector<TWordCell>(6000, TWordCell{u'x', 0, 0, 0}));
  EXPECT_EQ(model.PageOf(main, 3 + 2499), 2);
  EXPECT_EQ(model.PageOf(main, 3 + 2500), 3);
  EXPECT_EQ(model.PageCount(), 4);
}

}  // namespace
}  // namespace qz::hosts::word
