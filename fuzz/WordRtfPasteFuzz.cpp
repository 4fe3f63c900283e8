// RTF reaches the stand-in word processor from the clipboard, where any program may have put
// anything. The input is pasted over a field's result in a document with fields, notes and
// bookmarks. Whatever it holds, the document must stay sound: every field whole and nested,
// every note with its reference and its text in reference order, the description in the
// fixture markup building the same document again, and the document written as RTF (7-bit,
// well formed) reading back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordRtfWriter.h"
#include "testsupport/RtfTokenizer.h"

namespace {

using namespace platform;
using qz::fuzz::Check;

constexpr char16_t kDocument[] =
    u"Cited {F| ADDIN QZ.Ref.{x}|(old){N|a note¶}|data} and {B:_qzb1}kept{/B:_qzb1}.¶"
    u"{F| ADDIN QZ.Bib|entry{N:*|second note¶}}¶";

void CheckFields(TWordDocModel& model, TWordStory& story) {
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
  // No marker stands without its field.
  int32_t markers = 0;
  for (TWordText::TCursor c(story.Text, 0); !c.AtEnd(); c.Next()) {
    const qz::WideChar ch = c.Cell().Ch;
    if (ch == kWordFieldBegin || ch == kWordFieldEnd) ++markers;
  }
  Check(markers == 2 * static_cast<int32_t>(fields.size()));
}

void CheckNotes(TWordDocModel& model) {
  int32_t previous = -1;
  int32_t segments = 0;
  for (const auto& note : model.Notes()) {
    const int32_t ref = note->Ref->Position();
    Check(ref > previous);
    previous = ref;
    Check(model.SegmentStart(*note) <= note->BodyStart->Position());
    Check(note->BodyStart->Position() <= note->SegEnd->Position());
    Check(model.NotesStory().Text.CellAt(note->SegEnd->Position()).Ch == kWordParagraph);
    ++segments;
  }
  const TWordText& notes = model.NotesStory().Text;
  Check(notes.Length() == 0 || notes.Length() == model.Notes().back()->SegEnd->Position() + 1);
  Check(segments == static_cast<int32_t>(model.Notes().size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qz::SetSystemAnsiCodePage(1252), true);
  (void)ready;
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);

  TWordDocModel model;
  BuildWordMarkup(model, kDocument);
  TWordStory& main = model.Main();
  const auto field = model.FieldsIn(main, 0, main.Text.Length()).front();
  const TWordFieldExtent e = model.Extent(*field);
  TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Paste, 936);
  model.Replace(main, e.Separator + 1, e.End, content.Main);

  CheckFields(model, main);
  CheckFields(model, model.NotesStory());
  CheckNotes(model);
  Check(main.Text.CellAt(main.Text.Length() - 1).Obj == kWordFinalMark);

  const qz::WideString described = DescribeWordMarkup(model);
  TWordDocModel rebuilt;
  BuildWordMarkup(rebuilt, described);
  Check(DescribeWordMarkup(rebuilt) == described);

  const std::string written = WriteWordRtf(model);
  Check(qz::test::CheckRtfDocument(written).empty());
  TWordDocModel read;
  ReadWordRtfDocument(written, read);
  Check(DescribeWordMarkup(read) == described);
  return 0;
}
