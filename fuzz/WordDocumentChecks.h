// What every document of the stand-in word processor holds, whatever outside RTF it was made
// from: the checks the word processor's fuzz targets share. A broken property aborts.
#pragma once

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordModel.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordRtfWriter.h"
#include "testsupport/RtfTokenizer.h"

namespace qz::fuzz {

// Every field of the story whole and nested in the fields around it, and no marker without its
// field.
inline void CheckWordFields(qz::hosts::word::TWordDocModel& model, qz::hosts::word::TWordStory& story) {
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  const auto fields = model.FieldsIn(story, 0, story.Text.Length());
  int32_t previousBegin = -1;
  std::vector<int32_t> openEnds;
  for (const auto& field : fields) {
    Check(field->Alive);
    const TWordFieldExtent e = model.Extent(*field);
    Check(e.Begin > previousBegin);
    Check(story.Text.CellAt(e.Begin).Ch == kWordFieldBegin);
    Check(story.Text.CellAt(e.End).Ch == kWordFieldEnd &&
          story.Text.CellAt(e.End).Obj == field->Id);
    Check(e.Separator < 0 || (e.Begin < e.Separator && e.Separator < e.End));
    // Fields nest: one that begins inside another ends inside it.
    while (!openEnds.empty() && openEnds.back() < e.Begin) openEnds.pop_back();
    Check(openEnds.empty() || e.End < openEnds.back());
    openEnds.push_back(e.End);
    previousBegin = e.Begin;
  }
  int32_t markers = 0;
  for (TWordText::TCursor c(story.Text, 0); !c.AtEnd(); c.Next()) {
    const WideChar ch = c.Cell().Ch;
    if (ch == kWordFieldBegin || ch == kWordFieldEnd) ++markers;
  }
  Check(markers == 2 * static_cast<int32_t>(fields.size()));
}

// Every note with its reference in the main text, outside every field's code, and its segment
// in reference order; no note mark in the main text but a note's.
inline void CheckWordNotes(qz::hosts::word::TWordDocModel& model) {
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  int32_t previous = -1;
  for (const auto& note : model.Notes()) {
    const int32_t ref = note->Ref->Position();
    Check(ref > previous);
    previous = ref;
    Check(!model.InCode(model.Main(), ref));
    Check(model.SegmentStart(*note) <= note->BodyStart->Position());
    Check(note->BodyStart->Position() <= note->SegEnd->Position());
    Check(model.NotesStory().Text.CellAt(note->SegEnd->Position()).Ch == kWordParagraph);
  }
  const TWordText& notes = model.NotesStory().Text;
  Check(notes.Length() == 0 || notes.Length() == model.Notes().back()->SegEnd->Position() + 1);
  for (TWordText::TCursor c(model.Main().Text, 0); !c.AtEnd(); c.Next()) {
    if (c.Cell().Ch == kWordNoteMark) Check(c.Cell().Obj != 0);
  }
}

// Every section but the last ends with its break, a U+000C of its own outside every field, in
// order; every section's header and footer story is sound and ends with its final mark; the
// sentences cover the main text without gaps.
inline void CheckWordSections(qz::hosts::word::TWordDocModel& model) {
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  TWordText& main = model.Main().Text;
  int32_t previous = -1;
  int32_t breaks = 0;
  for (int32_t i = 0; i < model.SectionCount(); ++i) {
    TWordSectionRec& section = model.SectionAt(i);
    Check(model.SectionIndex(section) == i);
    const bool last = i + 1 == model.SectionCount();
    Check(last == (section.Break == nullptr));
    if (!last) {
      const int32_t at = section.Break->Position();
      Check(at > previous && at < main.Length() - 1);
      Check(main.CellAt(at).Ch == kWordSectionBreak && main.CellAt(at).Obj == section.Id);
      Check(model.SectionAllowed(model.Main(), at));
      previous = at;
      ++breaks;
    }
    for (TWordStory* story : {section.Header, section.Footer}) {
      if (story == nullptr) continue;
      CheckWordFields(model, *story);
      Check(story->Text.CellAt(story->Text.Length() - 1).Obj == kWordFinalMark);
    }
  }
  int32_t objects = 0;
  for (TWordText::TCursor c(main, 0); !c.AtEnd(); c.Next()) {
    if (c.Cell().Ch == kWordSectionBreak && c.Cell().Obj != 0) ++objects;
  }
  Check(objects == breaks);
  int32_t covered = 0;
  for (const auto& [start, end] : model.Sentences(model.Main())) {
    Check(start == covered && end > start);
    covered = end;
  }
  Check(covered == main.Length());
}

// The whole document: its stories' fields, its notes, the final marks.
inline void CheckWordDocument(qz::hosts::word::TWordDocModel& model) {
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  CheckWordFields(model, model.Main());
  CheckWordFields(model, model.NotesStory());
  for (const auto& frame : model.TextFrames()) {
    CheckWordFields(model, *frame);
    Check(frame->Text.CellAt(frame->Text.Length() - 1).Obj == kWordFinalMark);
  }
  CheckWordNotes(model);
  TWordText& main = model.Main().Text;
  Check(main.CellAt(main.Length() - 1).Obj == kWordFinalMark);
  CheckWordSections(model);
}

// A sound document round-trips: its description in the fixture markup builds the same document
// again, and saved as RTF (7-bit, well formed, font names without groups of their own) and
// opened again it is sound and equal to it.
inline void CheckWordDocumentRoundTrips(qz::hosts::word::TWordDocModel& model) {
  using namespace qz::hosts;
  using namespace qz::hosts::word;
  const qz::WideString described = DescribeWordMarkup(model);
  TWordDocModel rebuilt;
  BuildWordMarkup(rebuilt, described);
  Check(DescribeWordMarkup(rebuilt) == described);

  const std::string saved = WriteWordRtf(model);
  Check(qz::test::CheckRtfDocument(saved).empty());
  std::string fontError;
  qz::test::RtfFontTableNames(saved, &fontError);
  Check(fontError.empty());
  TWordDocModel opened;
  ReadWordRtfDocument(saved, opened, 936);
  CheckWordDocument(opened);
  Check(DescribeWordMarkup(opened) == described);
}

}  // namespace qz::fuzz
