/*
 * Keeps an editable text document as stories of cells, in which fields, notes and section breaks
 * are marker cells that carry the id of a record in FObjects. An edit runs through Replace: the
 * range is widened to whole objects, RemoveContent drops the records and bookmarks in it, and
 * InsertFragment puts in new cells and gives their objects ids of this document. Records hold
 * anchors into the text, so positions read before an edit are stale after it. The text of the
 * notes shares one story, ordered like the references in the main text, and FNotes and FSections
 * are kept sorted by position for binary search.
 */
#include "hosts/word/WordModel.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace qz::hosts::word {

using qz::WideString;
using qz::WideStringView;

// Does not return, so callers use it as a guard ahead of their first change and put no return
// after it.
void RaiseWordError(int number, WideStringView message) {
  throw EOleException(WideString(message), WordErrorCode(number));
}

void RaiseNoMember() {
  RaiseWordError(5941, u"The requested member of the collection does not exist.");
}

void RaiseDeleted() { RaiseWordError(5825, u"Object has been deleted."); }

namespace {

// PageOf divides by this length in cells. There is no layout behind it, so page numbers are
// estimates.
constexpr int32_t kUnitsPerPage = 2500;
// InsertFragment cuts a longer mark down to this length, while AddNote refuses it with an error.
constexpr size_t kMaxCustomMark = 10;

struct TFieldKeyword {
  int32_t Type;
  WideStringView Keyword;
};
// Searched from the start in both directions, by type and by keyword. Keywords must be in upper
// case, because FieldTypeOfCode raises the word to upper case before it compares.
constexpr TFieldKeyword kFieldKeywords[] = {
    {3, u"REF"},       {4, u"XE"},           {9, u"TC"},           {12, u"SEQ"},     {13, u"TOC"},
    {19, u"COMMENTS"}, {21, u"DATE"},        {26, u"NUMPAGES"},    {29, u"INDEX"},   {33, u"PAGE"},
    {37, u"PAGEREF"},  {64, u"DOCVARIABLE"}, {68, u"INCLUDETEXT"}, {72, u"NOTEREF"}, {73, u"TOA"},
    {74, u"TA"},       {81, u"ADDIN"},       {88, u"HYPERLINK"},
};

// Mixes one value into a running hash. The seed is shifted into the result, so the order in which
// values are combined counts.
size_t Combine(size_t seed, size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Formats that compare equal must hash equal, since Intern looks for an equal item only among
// those with the same hash. A member that operator== ignores must therefore stay out of here.
size_t HashOf(const TWordCharFormat& f) {
  size_t h = std::hash<WideString>()(f.FontName);
  h = Combine(h, static_cast<size_t>(f.Size));
  h = Combine(h, static_cast<size_t>(f.Color));
  return Combine(h, f.Flags);
}

size_t HashOf(const TWordParaFormat& f) {
  size_t h = 0;
  for (const int32_t v :
       {f.LeftIndent, f.FirstLineIndent, f.SpaceBefore, f.SpaceAfter, f.LineSpacing,
        static_cast<int32_t>(f.LineMultiple), static_cast<int32_t>(f.Alignment)}) {
    h = Combine(h, static_cast<size_t>(v));
  }
  for (const int32_t t : f.TabStops) h = Combine(h, static_cast<size_t>(t));
  return Combine(h, std::hash<WideString>()(f.Style));
}

// Returns the index of an item equal to the value, appending the value if there is none. The first
// value gets 0, a different one 1, and the first one again 0. Nothing is removed or moved here, so
// an index stored in a cell keeps its meaning.
template <class T, class Table>
uint32_t Intern(Table& table, const T& value) {
  const size_t hash = HashOf(value);
  auto [first, last] = table.Index.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // Two different formats can share a hash, so the items themselves are compared.
    if (table.Items[it->second] == value) return it->second;
  }
  const auto index = static_cast<uint32_t>(table.Items.size());
  table.Items.push_back(value);
  table.Index.emplace(hash, index);
  return index;
}

bool IsFieldMarker(qz::WideChar c) {
  return c == kWordFieldBegin || c == kWordFieldSeparator || c == kWordFieldEnd;
}

bool IsMarker(qz::WideChar c) { return IsFieldMarker(c) || c == kWordNoteMark; }

// Which objects of a fragment stand soundly in its units: a field as one begin marker, at most
// one separator and one end marker, in that order and nested within the fields around it; a
// note as one run of reference units outside every field's code (a field nested in a code is
// code, its result included). Whatever built the fragment, what is not sound is dropped.
std::vector<bool> SoundObjects(const TWordFragment& fragment) {
  // Cells name an object by its index plus one, so Obj 1 is Objects[0] and sound[0]. A field with
  // the cells begin, text, separator, end goes through the states 1, 2, 3 and stays sound. A flag
  // once cleared is not set again.
  const size_t count = fragment.Objects.size();
  if (count == 0) return {};  // nothing to look for in a long paste of plain text
  std::vector<bool> sound(count, true);
  std::vector<uint8_t> state(count, 0);  // fields: 0 none, 1 begun, 2 separated, 3 ended
  // Fields begun and not yet ended, the innermost last.
  std::vector<size_t> open;
  // Id of the note that the cell just before belonged to, or 0. It tells a custom mark of several
  // cells from a note that turns up a second time.
  size_t previous = 0;
  for (const TWordCell& cell : fragment.Cells) {
    const uint32_t id = cell.Obj;
    if (id == 0 || id > count) {
      previous = 0;
      continue;
    }
    const size_t o = id - 1;
    if (fragment.Objects[o].IsSection) {
      // One break, outside every field.
      if (cell.Ch != kWordSectionBreak || state[o] != 0 || !open.empty()) sound[o] = false;
      state[o] = 1;
      previous = 0;
      continue;
    }
    if (fragment.Objects[o].IsNote) {
      // A reference is one run: the object may not come back after something else.
      if (state[o] != 0 && previous != id) sound[o] = false;
      // State 1 means begun but not separated, so the cell lies in that field's code. The whole
      // stack is asked, not just its top: the result of a field nested in another's code still
      // counts as code.
      if (std::any_of(open.begin(), open.end(), [&](size_t f) { return state[f] == 1; })) {
        sound[o] = false;
      }
      state[o] = 1;
      previous = id;
      continue;
    }
    previous = 0;
    if (cell.Ch == kWordFieldBegin) {
      if (state[o] != 0) sound[o] = false;
      state[o] = 1;
      open.push_back(o);
    } else if (cell.Ch == kWordFieldSeparator) {
      // A separator must belong to the innermost open field. A second one finds the state at 2 and
      // makes the field unsound.
      if (state[o] != 1 || open.empty() || open.back() != o) sound[o] = false;
      state[o] = 2;
    } else if (cell.Ch == kWordFieldEnd) {
      const auto it = std::find(open.begin(), open.end(), o);
      // With the cells begin A, begin B, end A, end B, the end of A marks B unsound and takes both
      // off the stack. The end of B then no longer finds B there, while A stays sound.
      if (state[o] == 0 || state[o] == 3 || it == open.end()) {
        sound[o] = false;
      } else {
        // Fields begun inside this one and not ended with it are not sound.
        for (auto inner = it + 1; inner != open.end(); ++inner) sound[*inner] = false;
        open.erase(it, open.end());
      }
      state[o] = 3;
    } else {
      sound[o] = false;  // a field owns only its markers
    }
  }
  // A field still open after the last cell has lost its end marker.
  for (const size_t o : open) sound[o] = false;
  // Catches objects that no cell spoke for: a section whose break did not turn up and a field that
  // never reached its end marker.
  for (size_t o = 0; o < count; ++o) {
    const TWordFragmentObject& object = fragment.Objects[o];
    if (object.IsSection ? state[o] != 1 : !object.IsNote && state[o] != 3) sound[o] = false;
  }
  return sound;
}

}  // namespace

// ----- formats --------------------------------------------------------------------------------

TWordFormats::TWordFormats() {
  // The default formats go in first and so get index 0 in both tables. Cells made with 0 for their
  // formats, and the fallback in CharAt and ParaAt, depend on that.
  Char(TWordCharFormat{});
  Para(TWordParaFormat{});
}

uint32_t TWordFormats::Char(const TWordCharFormat& format) { return Intern(FChars, format); }
uint32_t TWordFormats::Para(const TWordParaFormat& format) { return Intern(FParas, format); }

// An index outside the table gives the default format, which the constructor guarantees to exist.
const TWordCharFormat& TWordFormats::CharAt(uint32_t index) const {
  return index < FChars.Items.size() ? FChars.Items[index] : FChars.Items[0];
}

const TWordParaFormat& TWordFormats::ParaAt(uint32_t index) const {
  return index < FParas.Items.size() ? FParas.Items[index] : FParas.Items[0];
}

// ----- free helpers ---------------------------------------------------------------------------

WideString FieldTypeKeyword(int32_t type) {
  // An unknown type gives an empty keyword, which AddField takes as the sign that its text is the
  // whole code.
  for (const auto& k : kFieldKeywords) {
    if (k.Type == type) return WideString(k.Keyword);
  }
  return {};
}

// Skips blanks and tabs, then takes the run of ASCII letters as the keyword, in either case. The
// code " pageref x" gives the word PAGEREF and so 37; a code that starts with a digit or an
// unlisted word gives -1.
int32_t FieldTypeOfCode(WideStringView code) {
  size_t i = 0;
  while (i < code.size() && (code[i] == u' ' || code[i] == u'\t')) ++i;
  size_t j = i;
  while (j < code.size() &&
         ((code[j] >= u'A' && code[j] <= u'Z') || (code[j] >= u'a' && code[j] <= u'z'))) {
    ++j;
  }
  // The whole word is compared, so PAGEREF is not mistaken for PAGE.
  const WideString word = qz::UpperCase(code.substr(i, j - i));
  for (const auto& k : kFieldKeywords) {
    if (k.Keyword == word) return k.Type;
  }
  return -1;
}

// Counts the cells at the head of a note's text that repeat its reference mark, with one blank
// after them if there is one. For the mark "*" and the text "* See", it gives 2 if the star is
// raised and 0 if it is not.
int32_t WordNoteCopyLength(const TWordFormats& formats, WideStringView shown,
                           std::span<const TWordCell> head) {
  if (shown.empty() || head.size() < shown.size()) return 0;
  const bool automatic = shown.size() == 1 && shown[0] == kWordNoteMark;
  for (size_t k = 0; k < shown.size(); ++k) {
    if (head[k].Ch != shown[k]) return 0;
    // A custom mark is ordinary text that the note itself might begin with, so it must also be
    // superscript to count as a copy. The automatic mark is a character of its own and needs no
    // such test.
    if (!automatic && !formats.CharAt(head[k].Fmt).Has(TWordCharFormat::Superscript)) return 0;
  }
  const size_t length = shown.size() < head.size() && head[shown.size()].Ch == u' '
                            ? shown.size() + 1
                            : shown.size();
  return static_cast<int32_t>(length);
}

// Accepts 1 to 40 units, beginning with a letter or an underscore, with digits allowed after that:
// "_a1" passes, "1a" does not. Each unit from 0xC0 up counts as a letter, without a table of
// scripts.
bool IsValidBookmarkName(WideStringView name) {
  if (name.empty() || name.size() > 40) return false;
  auto letter = [](qz::WideChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0xC0;
  };
  if (!letter(name[0]) && name[0] != u'_') return false;
  return std::all_of(name.begin(), name.end(), [&](qz::WideChar c) {
    return letter(c) || (c >= u'0' && c <= u'9') || c == u'_';
  });
}

// Turns outside text into story text. Field and note markers are dropped, because in a story they
// must belong to an object, and each line end becomes one paragraph mark.
WideString CleanWordText(WideStringView text) {
  WideString clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const qz::WideChar c = text[i];
    if (c == u'\r') {
      clean += kWordParagraph;
      // Takes CR LF as one line end: "a\r\nb" gets one paragraph mark, not two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      clean += kWordParagraph;
    } else if (!IsMarker(c)) {
      clean += c;
    }
  }
  return clean;
}

bool TWordFragment::HasParagraph() const {
  return std::any_of(Cells.begin(), Cells.end(),
                     [](const TWordCell& c) { return c.Ch == kWordParagraph; });
}

// ----- the document ---------------------------------------------------------------------------

TWordDocModel::TWordDocModel()
    : FMain(std::make_unique<TWordStory>(wskMainText)),
      FNotesStory(std::make_unique<TWordStory>(wskFootnotes)),
      FLastSection(std::make_shared<TWordSectionRec>()) {
  FObjects.emplace_back();  // id 0 is no object
  // The main text starts out with its final paragraph mark and Replace keeps edits in front of it,
  // so its length stays at least 1. The notes story gets no such mark; each note brings its own.
  const TWordCell mark{kWordParagraph, 0, 0, kWordFinalMark};
  FMain->Text.Insert(0, std::span(&mark, 1));
  // AddNote looks up "Footnote Text" here for the font and size of a note's text.
  Styles = {{u"Normal", WideString(kWordDefaultFont), 24},
            {u"Footnote Text", WideString(kWordDefaultFont), 20}};
}

TWordDocModel::~TWordDocModel() {
  // Records that callers still hold must not keep anchors into the freed stories.
  for (auto& object : FObjects) {
    if (object) Kill(*object);
  }
  // Bookmarks are released by hand, as DeleteBookmark would erase from the map that is being
  // walked.
  for (auto& [name, bookmark] : FBookmarks) {
    bookmark->Span.reset();
    bookmark->Alive = false;
  }
}

TWordStory& TWordDocModel::AddTextFrame() {
  // Each frame has its own allocation, so the reference returned stays good when the vector grows.
  FFrames.push_back(std::make_unique<TWordStory>(wskTextFrame));
  const TWordCell mark{kWordParagraph, 0, 0, kWordFinalMark};
  FFrames.back()->Text.Insert(0, std::span(&mark, 1));
  return *FFrames.back();
}

// Gives null for id 0, for an id past the end and for an object already removed, so callers can
// pass the id of a cell straight into a dynamic_cast.
TWordObjectRec* TWordDocModel::Object(uint32_t id) const {
  return id < FObjects.size() ? FObjects[id].get() : nullptr;
}

// Marks the record dead and releases its anchors, so that a caller still holding it can see that
// it is gone. Resetting the slot in FObjects, and for a note taking it out of FNotes, is left to
// the caller.
void TWordDocModel::Kill(TWordObjectRec& object) {
  object.Alive = false;
  if (auto* field = dynamic_cast<TWordFieldRec*>(&object)) {
    field->Begin.reset();
  } else if (auto* note = dynamic_cast<TWordNoteRec*>(&object)) {
    note->Ref.reset();
    note->BodyStart.reset();
    note->SegEnd.reset();
  } else if (auto* section = dynamic_cast<TWordSectionRec*>(&object)) {
    section->Break.reset();
    // FObjects still owns the record at this point. Its slot must be reset after Kill and not
    // before, or the reference passed in could dangle.
    std::erase_if(FSections, [&](const auto& s) { return s.get() == section; });
  }
}

// ----- edits ----------------------------------------------------------------------------------

std::pair<int32_t, int32_t> TWordDocModel::Replace(TWordStory& story, int32_t start, int32_t end,
                                                   const TWordFragment& fragment) {
  // Returns the range that the inserted cells occupy. Positions outside the story are clamped and
  // a reversed range is turned round, so callers need not order their ends.
  TWordText& text = story.Text;
  const int32_t length = text.Length();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start > end) std::swap(start, end);
  // The final mark can be neither replaced nor passed. In a story of length 5, a request for 5 to
  // 5 becomes 4 to 4, and the text goes in before the mark.
  if (story.HasFinalMark()) {
    end = std::min(end, length - 1);
    start = std::min(start, end);
  } else if (start == length) {
    // The notes story ends with the last note's final mark: nothing goes after it.
    if (length == 0) RaiseWordError(4605, u"This command is not available.");
    start = end = length - 1;
  }
  // Comes before any change, since it may raise and since RemoveContent would otherwise kill an
  // object while some of its markers stay in the text.
  Widen(story, start, end);
  // Matters for an empty range alone, as Widen has already taken in whole references for the
  // others. An insertion in the middle of a custom mark is moved behind it, so the reference stays
  // one run.
  if (start == end) start = end = OutsideNoteReference(story, start);
  if (start < end) RemoveContent(story, start, end);
  const int32_t inserted = InsertFragment(story, start, fragment, nullptr, nullptr);
  return {start, start + inserted};
}

// Grows the range until each object with a cell in it lies in it whole. For a field with its begin
// at 2, separator at 6 and end at 9, the range 5 to 7 becomes 2 to 10. The new cells may belong to
// further objects, so the scan starts over after each growth.
void TWordDocModel::Widen(TWordStory& story, int32_t& start, int32_t& end) const {
  // An object's extent is looked at once a pass: its other markers answer the same.
  std::unordered_set<uint32_t> checked;
  for (bool changed = true; changed;) {
    changed = false;
    checked.clear();
    story.Text.Scan(start, [&](int32_t position, const TWordCell& cell) {
      if (position >= end) return false;
      const uint32_t id = cell.Obj;
      if (id == 0 || id == kWordFinalMark || !checked.insert(id).second) return true;
      TWordObjectRec* object = Object(id);
      int32_t a = start;
      int32_t b = end;
      if (auto* field = dynamic_cast<TWordFieldRec*>(object)) {
        const TWordFieldExtent e = Extent(*field);
        a = e.Begin;
        b = e.End + 1;
      } else if (auto* note = dynamic_cast<TWordNoteRec*>(object)) {
        // In the notes story a note's id stands on the final mark of its text. Removing that mark
        // would run two notes together, so the edit is refused.
        if (story.Kind == wskFootnotes) {
          RaiseWordError(6028, u"The range cannot be deleted.");
        }
        a = note->Ref->Position();
        b = a + note->RefLength();
      }
      if (a < start || b > end) {
        start = std::min(start, a);
        end = std::max(end, b);
        changed = true;
        return false;
      }
      return true;
    });
  }
}

// Expects a range that cuts no live object, as Widen leaves it. Records go first, then bookmarks,
// then the cells.
void TWordDocModel::RemoveContent(TWordStory& story, int32_t start, int32_t end) {
  std::unordered_set<uint32_t> seen;
  std::vector<TWordObjectRec*> dying;
  story.Text.Scan(start, [&](int32_t position, const TWordCell& cell) {
    if (position >= end) return false;
    const uint32_t id = cell.Obj;
    if (id == 0 || id == kWordFinalMark || !seen.insert(id).second) return true;
    TWordObjectRec* object = Object(id);
    // In the notes story a note's id marks its final paragraph mark; the note goes with its
    // reference, not here.
    if (object == nullptr || (story.Kind == wskFootnotes && dynamic_cast<TWordNoteRec*>(object))) {
      return true;
    }
    dying.push_back(object);
    return true;
  });
  // The objects were gathered first and are removed now, so the scan does not run over records
  // that are going away.
  for (TWordObjectRec* object : dying) {
    if (auto* note = dynamic_cast<TWordNoteRec*>(object)) {
      // Asked before Kill, which releases the anchors these positions come from.
      const int32_t segStart = SegmentStart(*note);
      const int32_t segEnd = note->SegEnd->Position() + 1;
      const auto it = std::find_if(FNotes.begin(), FNotes.end(),
                                   [&](const auto& n) { return n.get() == note; });
      // The nested call works on the notes story, where notes themselves are skipped. It therefore
      // goes no deeper and leaves FNotes alone, which keeps the iterator found above valid.
      RemoveContent(*FNotesStory, segStart, segEnd);
      if (it != FNotes.end()) FNotes.erase(it);
    }
    Kill(*object);
    // The slot is emptied but stays, so the ids of later objects still match their index.
    FObjects[object->Id].reset();
  }
  // Bookmarks are found through the owners of the ranges anchored there.
  std::vector<TWordBookmarkRec*> covered;
  story.Text.ForEachAnchorNear(start, end, [&](TWordAnchor& anchor) {
    if (anchor.Kind() != TWordAnchorKind::Start) return;
    const TWordSpan* span = anchor.Span();
    // A span with an Owner is taken for a bookmark's and cast without a test further down. A span
    // that belongs to something else must leave Owner null.
    if (span == nullptr || span->Owner == nullptr) return;
    const int32_t s = span->Start();
    const int32_t e = span->End();
    // When 3 to 7 is removed, a bookmark from 3 to 5 goes, and so does an empty one at 5. An empty
    // one at 3 or at 7 sits on the edge and stays.
    const bool inside = s < e ? (start <= s && e <= end) : (start < s && s < end);
    if (inside) covered.push_back(static_cast<TWordBookmarkRec*>(span->Owner));
  });
  // Deleting a bookmark releases its anchors, so it waits until the walk over the anchors is done.
  for (TWordBookmarkRec* bookmark : covered) {
    if (bookmark->Alive) DeleteBookmark(*bookmark);
  }
  // Comes last, because everything above finds notes, segments and bookmarks by the positions of
  // cells that are still there.
  story.Text.Erase(start, end);
}

// Returns the number of cells put in, the trailing one included. The trailing cell is placed
// behind the fragment as given, which is how a note gets its final mark. If asked for, offsets
// receives for each index of the fragment its distance from the insertion position.
int32_t TWordDocModel::InsertFragment(TWordStory& story, int32_t position,
                                      const TWordFragment& fragment, const TWordCell* trailing,
                                      std::vector<int32_t>* offsets) {
  const bool hasNotes = std::any_of(fragment.Objects.begin(), fragment.Objects.end(),
                                    [](const TWordFragmentObject& o) { return o.IsNote; });
  // Notes can be referred to from the main text alone, and not from a field's code. Elsewhere the
  // rest of the fragment goes in without them.
  const bool notesAllowed = story.Kind == wskMainText && !(hasNotes && InCode(story, position));
  const bool hasSections = std::any_of(fragment.Objects.begin(), fragment.Objects.end(),
                                       [](const TWordFragmentObject& o) { return o.IsSection; });
  // SectionAllowed looks at each field before the position, so it is asked only if the fragment
  // has a section.
  const bool sectionsAllowed = hasSections && SectionAllowed(story, position);
  const std::vector<bool> sound = SoundObjects(fragment);
  // Objects get ids of this document; notes outside the main text are dropped with their
  // references, and so is every object the fragment does not hold soundly.
  std::vector<uint32_t> ids(fragment.Objects.size(), 0);
  for (size_t i = 0; i < fragment.Objects.size(); ++i) {
    const TWordFragmentObject& source = fragment.Objects[i];
    if (!sound[i]) continue;
    std::shared_ptr<TWordObjectRec> object;
    if (source.IsSection) {
      if (!sectionsAllowed) continue;
      object = std::make_shared<TWordSectionRec>();
    } else if (source.IsNote) {
      // A note without a body would have no text to stand in the notes story, so it is left out.
      if (!notesAllowed || !source.Body) continue;
      auto note = std::make_shared<TWordNoteRec>();
      // The mark is cleaned before it is measured. If nothing is left of it, the note counts as
      // automatic.
      note->Mark = CleanWordText(source.Mark).substr(0, kMaxCustomMark);
      note->Auto = note->Mark.empty();
      object = note;
    } else {
      auto field = std::make_shared<TWordFieldRec>();
      // Begin stays empty for now; it needs the marker to be in the text first.
      field->Story = &story;
      field->Type = source.FieldType;
      field->Data = source.Data;
      object = field;
    }
    // The id is the record's index in FObjects, so NewId and the push_back belong together, with
    // no other insertion between them.
    object->Id = NewId();
    ids[i] = object->Id;
    FObjects.push_back(std::move(object));
  }
  // Markers belong to their objects: one left without its object is dropped (a note's mark
  // stands alone only at the head of its text in the notes story).
  const auto orphan = [&](const TWordCell& cell) {
    return IsFieldMarker(cell.Ch) || (cell.Ch == kWordNoteMark && story.Kind != wskFootnotes);
  };
  // A fragment without objects whose units all stand as they are (a bibliography, megabytes of
  // it) goes into the text as it is, without a copy on the way.
  const bool asItIs = trailing == nullptr && fragment.Objects.empty() &&
                      std::none_of(fragment.Cells.begin(), fragment.Cells.end(),
                                   [&](const TWordCell& cell) {
                                     return cell.Obj != 0 || orphan(cell);
                                   });
  std::vector<TWordCell> cells;
  // The units dropped, in order: where a unit of the fragment went is its index less the
  // dropped ones before it (a long paste usually drops none).
  std::vector<int32_t> dropped;
  // The objects placed, in the order their first units stand, with where that is.
  std::vector<std::pair<int32_t, uint32_t>> placed;
  if (!asItIs) {
    cells.reserve(fragment.Cells.size() + 1);
    std::vector<bool> seen(ids.size(), false);
    for (size_t k = 0; k < fragment.Cells.size(); ++k) {
      TWordCell cell = fragment.Cells[k];
      const uint32_t source = cell.Obj;
      // Translates the fragment's own numbering into document ids. An object that was refused
      // above has 0 here.
      cell.Obj = source >= 1 && source <= ids.size() ? ids[source - 1] : 0;
      // Also drops the cells of a refused object that look like plain text: if a note with the
      // mark "12" is not taken in, the "12" goes with it.
      if (cell.Obj == 0 && (orphan(cell) || source != 0)) {
        dropped.push_back(static_cast<int32_t>(k));
        continue;
      }
      if (cell.Obj != 0 && cell.Obj != kWordFinalMark && !seen[source - 1]) {
        seen[source - 1] = true;
        placed.emplace_back(static_cast<int32_t>(cells.size()), cell.Obj);
      }
      cells.push_back(cell);
    }
  }
  // With the units 2 and 5 dropped, unit 4 lands at 3, while 5 and 6 both land at 4: a dropped
  // unit maps to the place of the next one kept.
  auto placedAt = [&](int32_t k) {
    const auto before = std::lower_bound(dropped.begin(), dropped.end(), k) - dropped.begin();
    return k - static_cast<int32_t>(before);
  };
  if (offsets) {
    // One entry more than there are cells, so a position just behind the last cell can be looked
    // up too.
    offsets->resize(fragment.Cells.size() + 1);
    for (size_t k = 0; k < offsets->size(); ++k) {
      (*offsets)[k] = placedAt(static_cast<int32_t>(k));
    }
  }
  if (trailing) cells.push_back(*trailing);
  const std::span<const TWordCell> inserted =
      asItIs ? std::span<const TWordCell>(fragment.Cells) : std::span<const TWordCell>(cells);
  if (inserted.empty()) return 0;
  // The cells must be in the text before the loop below, which ties an anchor to the first cell of
  // each object.
  story.Text.Insert(position, inserted);
  const auto insertedCount = static_cast<int32_t>(inserted.size());

  std::vector<TWordNoteRec*> notes;
  std::vector<TWordSectionRec*> sections;
  for (const auto& [j, id] : placed) {
    TWordObjectRec* object = Object(id);
    const auto at = position + j;
    if (auto* field = dynamic_cast<TWordFieldRec*>(object)) {
      if (!field->Begin) {
        field->Begin = std::make_unique<TWordAnchor>(story.Text, at, TWordAnchorKind::Char);
      }
    } else if (auto* note = dynamic_cast<TWordNoteRec*>(object)) {
      if (!note->Ref) {
        note->Ref = std::make_unique<TWordAnchor>(story.Text, at, TWordAnchorKind::Char);
        notes.push_back(note);
      }
    } else if (auto* section = dynamic_cast<TWordSectionRec*>(object)) {
      if (!section->Break) {
        section->Break = std::make_unique<TWordAnchor>(story.Text, at, TWordAnchorKind::Char);
        // The insertion has already shifted the breaks behind it, so their anchors give current
        // positions and the new section finds its sorted place.
        const auto it =
            std::lower_bound(FSections.begin(), FSections.end(), at,
                             [](const auto& s, int32_t p) { return s->Break->Position() < p; });
        FSections.insert(it, std::static_pointer_cast<TWordSectionRec>(FObjects[id]));
        sections.push_back(section);
      }
    }
  }
  // Waits until each new section stands in FSections with its break anchored, as a header or
  // footer is inserted through Replace and runs this method again.
  for (TWordSectionRec* section : sections) {
    const auto it = std::find(ids.begin(), ids.end(), section->Id);
    const TWordFragmentObject& source = fragment.Objects[it - ids.begin()];
    for (const bool footer : {false, true}) {
      const auto& part = footer ? source.Footer : source.Header;
      if (part) SetSectionStory(*section, footer, *part);
    }
  }
  // The notes come in the order of their references. InsertNoteSegment sorts by reference
  // position, so each one finds the ones before it already in FNotes.
  for (TWordNoteRec* note : notes) {
    const auto it = std::find(ids.begin(), ids.end(), note->Id);
    InsertNoteSegment(*note, *fragment.Objects[it - ids.begin()].Body);
  }
  const auto units = static_cast<int32_t>(fragment.Cells.size());
  // A bad name is skipped here, where AddBookmark would raise with half the work done. A name the
  // document already has moves to the new place, since AddBookmark deletes the old bookmark.
  for (const auto& b : fragment.Bookmarks) {
    if (!IsValidBookmarkName(b.Name)) continue;
    const int32_t s = std::clamp(b.Start, 0, units);
    const int32_t e = std::clamp(b.End, s, units);
    AddBookmark(b.Name, story, position + placedAt(s), position + placedAt(e));
  }
  // The text behind the last inserted paragraph mark joins what follows the insertion, and their
  // common mark takes the fragment's closing format. Putting "A¶B" in front of "c¶" gives "A¶" and
  // "Bc¶", and FinalPara goes to the second mark. With a trailing cell this is not needed, as that
  // cell already has its format.
  if (trailing == nullptr && fragment.FinalPara && fragment.HasParagraph()) {
    const int32_t after = position + insertedCount;
    const int32_t mark =
        story.Text.FindNth(wsParagraph, story.Text.CountBefore(wsParagraph, after));
    if (mark >= 0) {
      story.Text.Modify(mark, mark + 1, [&](TWordCell& c) { c.Para = *fragment.FinalPara; });
    }
  }
  return insertedCount;
}

void TWordDocModel::InsertNoteSegment(TWordNoteRec& note, const TWordFragment& body) {
  // The reference must be anchored by now. Its position decides where the note goes in FNotes, and
  // so where its text goes in the notes story.
  const int32_t ref = note.Ref->Position();
  const auto it = std::lower_bound(FNotes.begin(), FNotes.end(), ref,
                                   [](const auto& n, int32_t p) { return n->Ref->Position() < p; });
  const auto index = static_cast<size_t>(it - FNotes.begin());
  TWordText& notes = FNotesStory->Text;
  // Must be worked out before the note enters FNotes: SegmentStart reads the final mark of the
  // note before, and that would then be this one, which has none yet.
  const int32_t at = index < FNotes.size() ? SegmentStart(*FNotes[index]) : notes.Length();
  TWordNoteRec* next = index < FNotes.size() ? FNotes[index].get() : nullptr;
  // The new segment is inserted exactly where this anchor may stand, so it is remembered here and
  // set behind the segment at the end. Otherwise the next note's text could seem to begin in the
  // new one.
  const bool nextBodyAtStart = next != nullptr && next->BodyStart->Position() == at;
  FNotes.insert(it, std::static_pointer_cast<TWordNoteRec>(FObjects[note.Id]));
  // The final mark carries the note's id. Widen and RemoveContent recognise the end of a note's
  // text by it.
  const TWordCell mark{kWordParagraph, body.FinalFmt, body.FinalPara.value_or(0), note.Id};
  std::vector<int32_t> offsets;
  const int32_t length = InsertFragment(*FNotesStory, at, body, &mark, &offsets);
  // Cells dropped on the way in shift the start of the text. A BodyOffset of 2 with one cell
  // dropped before it becomes 1.
  const int32_t bodyOffset =
      offsets[std::clamp(body.BodyOffset, 0, static_cast<int32_t>(offsets.size()) - 1)];
  note.BodyStart = std::make_unique<TWordAnchor>(notes, at + bodyOffset, TWordAnchorKind::Point);
  // The length counts the trailing mark, so it is at least 1 and the mark is the last cell put in.
  note.SegEnd = std::make_unique<TWordAnchor>(notes, at + length - 1, TWordAnchorKind::Char);
  if (nextBodyAtStart) next->BodyStart->SetPosition(at + length);
}

// Builds a fragment from bare text that looks like its surroundings. Text that is empty after
// cleaning gives an empty fragment, with which Replace simply deletes.
TWordFragment TWordDocModel::PlainFragment(TWordStory& story, int32_t start, int32_t end,
                                           WideStringView text) {
  TWordFragment fragment;
  const WideString clean = CleanWordText(text);
  if (clean.empty()) return fragment;
  const uint32_t fmt = InsertFormat(story, start, end);
  uint32_t para = 0;
  // The first paragraph mark at or after the end belongs to the paragraph the text goes into. New
  // marks copy its format, so a paragraph that gets split looks the same in both halves.
  const int32_t mark = story.Text.FindNth(wsParagraph, story.Text.CountBefore(wsParagraph, end));
  if (mark >= 0) para = story.Text.CellAt(mark).Para;
  fragment.Cells.reserve(clean.size());
  for (const qz::WideChar c : clean) {
    fragment.Cells.push_back({c, fmt, c == kWordParagraph ? para : 0u, 0});
  }
  return fragment;
}

// Text that replaces a range takes the format of the range's first cell. Inserted text follows the
// cell before it, but at the start of a paragraph the cell after it.
uint32_t TWordDocModel::InsertFormat(TWordStory& story, int32_t start, int32_t end) const {
  const TWordText& text = story.Text;
  if (start < end && start < text.Length()) return text.CellAt(start).Fmt;
  // Text right after a note's mark takes the format of the text before the mark: the mark is
  // raised, the text it stands in is not.
  int32_t before = std::min(start, text.Length());
  // Steps back over a whole reference, however many cells its mark has. In the notes story a
  // note's id is on a paragraph mark, not on a raised reference, so nothing is skipped there.
  while (before > 0 && story.Kind != wskFootnotes && text.CellAt(before - 1).Obj != 0 &&
         dynamic_cast<const TWordNoteRec*>(Object(text.CellAt(before - 1).Obj)) != nullptr) {
    --before;
  }
  if (before < start) {
    if (before > 0 && text.CellAt(before - 1).Ch != kWordParagraph) {
      return text.CellAt(before - 1).Fmt;
    }
    // The reference opens its paragraph, so there is no earlier text to follow and the text behind
    // it serves instead.
    if (start < text.Length()) return text.CellAt(start).Fmt;
  }
  if (start > 0 && start <= text.Length() && text.CellAt(start - 1).Ch != kWordParagraph) {
    return text.CellAt(start - 1).Fmt;
  }
  if (start >= 0 && start < text.Length()) return text.CellAt(start).Fmt;
  return 0;
}

// A section break must not stand inside a field, code or result. A field from 2 to 8 rules out the
// positions 3 to 8; at 9 the break would follow the end marker and is allowed.
bool TWordDocModel::SectionAllowed(const TWordStory& story, int32_t position) const {
  if (story.Kind != wskMainText) return false;
  for (const auto& field : FieldsIn(story, 0, position)) {
    if (Extent(*field).End >= position) return false;
  }
  return true;
}

// ----- paragraphs and pages -------------------------------------------------------------------

int32_t TWordDocModel::ParagraphStart(const TWordStory& story, int32_t position) const {
  // The paragraph starts one past the last mark before the position. With marks at 4 and 9,
  // position 4 still belongs to the paragraph at 0, and position 5 starts the next.
  const int32_t k = story.Text.CountBefore(wsParagraph, position);
  return k == 0 ? 0 : story.Text.FindNth(wsParagraph, k - 1) + 1;
}

// Gives the position one past the paragraph's own mark, so with marks at 4 and 9 position 4 yields
// 5. Behind the last mark it is the end of the story.
int32_t TWordDocModel::ParagraphEnd(const TWordStory& story, int32_t position) const {
  const int32_t mark =
      story.Text.FindNth(wsParagraph, story.Text.CountBefore(wsParagraph, position));
  return mark < 0 ? story.Text.Length() : mark + 1;
}

std::vector<int32_t> TWordDocModel::ParagraphMarks(TWordStory& story, int32_t start,
                                                   int32_t end) const {
  // Lists the marks of the paragraphs the range touches. With marks at 4 and 9, the range 0 to 5
  // yields 4 alone, because its last cell is the mark itself, and 0 to 6 yields both. An empty
  // range yields the paragraph it stands in.
  std::vector<int32_t> marks;
  const TWordText& text = story.Text;
  const int32_t first = text.CountBefore(wsParagraph, start);
  const int32_t last = text.CountBefore(wsParagraph, std::max(start, end - 1));
  for (int32_t k = first; k <= last; ++k) {
    const int32_t mark = text.FindNth(wsParagraph, k);
    if (mark < 0) break;
    marks.push_back(mark);
  }
  return marks;
}

int32_t TWordDocModel::PageOf(const TWordStory& story, int32_t position) const {
  // A note is on the page of its reference, so the note that holds the position is found by its
  // final mark and the question is passed on to the main text.
  if (story.Kind == wskFootnotes) {
    const auto it =
        std::lower_bound(FNotes.begin(), FNotes.end(), position,
                         [](const auto& n, int32_t p) { return n->SegEnd->Position() < p; });
    if (it == FNotes.end()) return 1;
    return PageOf(*FMain, (*it)->Ref->Position());
  }
  if (story.Kind != wskMainText) return 1;
  const TWordText& text = story.Text;
  position = std::clamp(position, 0, text.Length());
  // Each page break starts a fresh page, and the cells after it are counted from there. With a
  // break at 100, position 2700 is 2599 cells past 101, which makes 1 + 1 + 1 = page 3. The break
  // itself is still on the page it ends.
  const int32_t breaks = text.CountBefore(wsPageBreak, position);
  const int32_t base = breaks == 0 ? 0 : text.FindNth(wsPageBreak, breaks - 1) + 1;
  return 1 + breaks + (position - base) / kUnitsPerPage;
}

int32_t TWordDocModel::PageCount() const { return PageOf(*FMain, FMain->Text.Length() - 1); }

// ----- fields ---------------------------------------------------------------------------------

std::shared_ptr<TWordFieldRec> TWordDocModel::AddField(TWordStory& story, int32_t start,
                                                       int32_t end, int32_t type,
                                                       WideStringView text,
                                                       bool preserveFormatting) {
  // The new field has an empty result and replaces whatever the range held. With a known type the
  // code is built around the keyword, so type 37 with the text "x" gives " PAGEREF x "; otherwise
  // the text is the code and the type is read from it.
  WideString code;
  const WideString keyword = FieldTypeKeyword(type);
  if (keyword.empty()) {
    code = CleanWordText(text);
  } else {
    code = u" " + keyword + u" " + CleanWordText(text) + u" ";
    if (preserveFormatting) code += u"\\* MERGEFORMAT ";
  }
  TWordFragment fragment;
  const uint32_t fmt = InsertFormat(story, start, end);
  // The 1 in the markers refers to the fragment's first object. The cells of the code carry 0,
  // because a field owns nothing but its markers.
  fragment.Cells.push_back({kWordFieldBegin, fmt, 0, 1});
  for (const qz::WideChar c : code) fragment.Cells.push_back({c, fmt, 0, 0});
  fragment.Cells.push_back({kWordFieldSeparator, fmt, 0, 1});
  fragment.Cells.push_back({kWordFieldEnd, fmt, 0, 1});
  TWordFragmentObject object;
  object.FieldType = keyword.empty() ? FieldTypeOfCode(code) : type;
  fragment.Objects.push_back(std::move(object));
  // Asked ahead of time: the field is the first object that Replace will add, so it gets this same
  // id and can be fetched by it afterwards.
  const uint32_t id = NewId();
  Replace(story, start, end, fragment);
  return std::static_pointer_cast<TWordFieldRec>(FObjects[id]);
}

// Lists the fields whose begin marker lies in the range, in text order. A field that began earlier
// and reaches into the range is not among them.
std::vector<std::shared_ptr<TWordFieldRec>> TWordDocModel::FieldsIn(const TWordStory& story,
                                                                    int32_t start,
                                                                    int32_t end) const {
  std::vector<std::shared_ptr<TWordFieldRec>> fields;
  const TWordText& text = story.Text;
  start = std::clamp(start, 0, text.Length());
  end = std::clamp(end, 0, text.Length());
  if (start >= end) return fields;
  // Knowing the number of begin markers lets the walk stop at the last one, without reading the
  // rest of a long range.
  int32_t count = text.CountBefore(wsFieldBegin, end) - text.CountBefore(wsFieldBegin, start);
  fields.reserve(count);
  for (TWordText::TCursor c(text, start); count > 0 && c.Position() < end; c.Next()) {
    if (c.Cell().Ch != kWordFieldBegin) continue;
    --count;
    const uint32_t id = c.Cell().Obj;
    if (id < FObjects.size()) {
      if (auto field = std::dynamic_pointer_cast<TWordFieldRec>(FObjects[id])) {
        fields.push_back(std::move(field));
      }
    }
  }
  return fields;
}

namespace {

// A field's markers from its begin on; with untilCode the walk ends at the separator (or at the
// end of a field without a result), so the result is not read.
TWordFieldExtent ScanExtent(const TWordFieldRec& field, bool untilCode) {
  // The field must be alive, since Kill releases the anchor read here. Markers of nested fields
  // have other ids and are passed over. If the walk stops at the separator, End still equals
  // Begin, so a caller of CodeExtent may use End only when Separator is negative.
  TWordFieldExtent extent;
  extent.Begin = field.Begin->Position();
  extent.End = extent.Begin;
  field.Story->Text.Scan(extent.Begin + 1, [&](int32_t position, const TWordCell& cell) {
    if (cell.Obj != field.Id) return true;
    if (cell.Ch == kWordFieldSeparator) {
      extent.Separator = position;
      return !untilCode;
    }
    if (cell.Ch == kWordFieldEnd) {
      extent.End = position;
      return false;
    }
    return true;
  });
  return extent;
}

}  // namespace

TWordFieldExtent TWordDocModel::Extent(const TWordFieldRec& field) const {
  return ScanExtent(field, false);
}

TWordFieldExtent TWordDocModel::CodeExtent(const TWordFieldRec& field) const {
  return ScanExtent(field, true);
}

int32_t TWordDocModel::FieldIndex(const TWordFieldRec& field) const {
  // Counts from 1, and nested fields count like the others.
  return field.Story->Text.CountBefore(wsFieldBegin, field.Begin->Position()) + 1;
}

std::shared_ptr<TWordFieldRec> TWordDocModel::NextField(const TWordFieldRec& field,
                                                        int step) const {
  const TWordText& text = field.Story->Text;
  // The index counts from 0 here, so a step of 1 is the next begin marker in the text, which may
  // well be a field nested in this one.
  const int32_t index = text.CountBefore(wsFieldBegin, field.Begin->Position()) + step;
  const int32_t at = text.FindNth(wsFieldBegin, index);
  if (at < 0) return nullptr;
  const uint32_t id = text.CellAt(at).Obj;
  return id < FObjects.size() ? std::dynamic_pointer_cast<TWordFieldRec>(FObjects[id]) : nullptr;
}

std::vector<std::shared_ptr<TWordFieldRec>> TWordDocModel::FieldsAround(const TWordStory& story,
                                                                        int32_t position) const {
  std::vector<std::shared_ptr<TWordFieldRec>> fields;
  const TWordText& text = story.Text;
  position = std::clamp(position, 0, text.Length());
  auto fieldAt = [&](int32_t at) {
    const uint32_t id = text.CellAt(at).Obj;
    return id < FObjects.size() ? std::dynamic_pointer_cast<TWordFieldRec>(FObjects[id]) : nullptr;
  };
  // Fields nest: walking back from the position, a field that ended before it is passed over
  // whole, and a begin marker met is one whose field is still open at the position.
  int32_t open = text.CountBefore(wsFieldBegin, position) - text.CountBefore(wsFieldEnd, position);
  for (int32_t at = position; open > 0 && at > 0;) {
    const int32_t begins = text.CountBefore(wsFieldBegin, at);
    const int32_t ends = text.CountBefore(wsFieldEnd, at);
    const int32_t lastBegin = begins > 0 ? text.FindNth(wsFieldBegin, begins - 1) : -1;
    const int32_t lastEnd = ends > 0 ? text.FindNth(wsFieldEnd, ends - 1) : -1;
    if (lastBegin < 0 && lastEnd < 0) break;
    if (lastEnd > lastBegin) {
      const auto closed = fieldAt(lastEnd);
      const int32_t begin = closed ? closed->Begin->Position() : lastEnd;
      // Moves back in either case, even for an end marker without a record, so the loop comes to
      // an end.
      at = begin < lastEnd ? begin : lastEnd;
      continue;
    }
    if (auto field = fieldAt(lastBegin)) fields.push_back(std::move(field));
    --open;
    at = lastBegin;
  }
  return fields;
}

std::vector<std::shared_ptr<TWordFieldRec>> TWordDocModel::FieldsOfRange(const TWordStory& story,
                                                                         int32_t start,
                                                                         int32_t end) const {
  std::vector<std::shared_ptr<TWordFieldRec>> fields;
  for (auto& field : FieldsAround(story, start)) {
    const TWordFieldExtent e = Extent(*field);
    // Of the fields around the range, those count whose result holds it. A range that starts in
    // the code or takes in the end marker does not qualify.
    if (e.Separator >= 0 && e.Separator < start && end <= e.End) fields.push_back(std::move(field));
  }
  // Turned round so that the outermost comes first. Fields around the start begin before those in
  // the range, so the whole list is in the order of the begin markers.
  std::reverse(fields.begin(), fields.end());
  for (auto& field : FieldsIn(story, start, end)) fields.push_back(std::move(field));
  return fields;
}

bool TWordDocModel::InCode(const TWordStory& story, int32_t position) const {
  // Only a field that holds the position can hold it in its code.
  for (const auto& field : FieldsAround(story, position)) {
    const TWordFieldExtent e = CodeExtent(*field);
    // Text inserted at the separator's own position lands in front of it and so in the code. For a
    // begin at 2 and a separator at 6, the positions 3 to 6 are code, 2 and 7 are not. Without a
    // separator the code runs up to the end marker.
    if (position <= (e.Separator >= 0 ? e.Separator : e.End)) return true;
  }
  return false;
}

// Takes the result and nested fields along. FObjects gives up the record, so a caller that uses
// the field afterwards must hold its own shared pointer.
void TWordDocModel::DeleteField(TWordFieldRec& field) {
  const TWordFieldExtent e = Extent(field);
  Replace(*field.Story, e.Begin, e.End + 1, {});
}

void TWordDocModel::UnlinkField(TWordFieldRec& field) {
  const TWordFieldExtent e = Extent(field);
  // Without a separator there is no result to keep, so nothing of the field remains.
  if (e.Separator < 0) {
    DeleteField(field);
    return;
  }
  TWordStory& story = *field.Story;
  // The markers stop belonging to the field and go, the end marker alone and the begin marker
  // with the code and the separator; what the result holds stays.
  const uint32_t id = field.Id;
  for (const int32_t at : {e.Begin, e.Separator, e.End}) {
    story.Text.Modify(at, at + 1, [](TWordCell& c) { c.Obj = 0; });
  }
  // The story and the id were copied beforehand, because resetting the slot may free the field.
  Kill(field);
  FObjects[id].reset();
  // The end marker goes first, so the earlier positions still hold. With markers at 2, 6 and 9,
  // the result at 7 and 8 ends up at 2 and 3.
  RemoveContent(story, e.End, e.End + 1);
  RemoveContent(story, e.Begin, e.Separator + 1);
}

// Gives a field without a result an empty one and returns the separator's position; an existing
// separator is left alone. The new one takes the end marker's place and pushes that marker on by
// one.
int32_t TWordDocModel::AddSeparator(TWordFieldRec& field) {
  const TWordFieldExtent e = Extent(field);
  if (e.Separator >= 0) return e.Separator;
  TWordText& text = field.Story->Text;
  const TWordCell separator{kWordFieldSeparator, text.CellAt(e.End).Fmt, 0, field.Id};
  text.Insert(e.End, std::span(&separator, 1));
  return e.End;
}

// ----- notes ----------------------------------------------------------------------------------

std::shared_ptr<TWordNoteRec> TWordDocModel::AddNote(int32_t position, WideStringView mark,
                                                     WideStringView text) {
  // Unlike InsertFragment, which shortens a mark quietly, this refuses one that is too long or
  // holds a control character such as a paragraph mark.
  const WideString cleanMark = CleanWordText(mark);
  if (cleanMark.size() > kMaxCustomMark ||
      std::any_of(cleanMark.begin(), cleanMark.end(), [](qz::WideChar c) { return c < 0x20; })) {
    RaiseWordError(4120, u"Bad parameter");
  }
  TWordStory& main = *FMain;
  position = std::clamp(position, 0, main.Text.Length() - 1);
  // Checked here because InsertFragment would drop the note without a word, and the lookup by id
  // at the end counts on its being there.
  if (InCode(main, position)) {
    RaiseWordError(4605, u"This method or property is not available in a field's code.");
  }
  // The reference looks like the text it stands in, but raised.
  TWordCharFormat refFormat = FFormats.CharAt(InsertFormat(main, position, position));
  refFormat.Set(TWordCharFormat::Superscript, true);
  const uint32_t refFmt = FFormats.Char(refFormat);
  const WideString shown = cleanMark.empty() ? WideString(1, kWordNoteMark) : cleanMark;

  // If the style is missing, the note's text keeps the default format.
  TWordCharFormat noteFormat;
  for (const auto& style : Styles) {
    if (qz::SameText(style.Name, u"Footnote Text")) {
      noteFormat.FontName = style.FontName;
      noteFormat.Size = style.Size;
    }
  }
  const uint32_t noteFmt = FFormats.Char(noteFormat);
  noteFormat.Set(TWordCharFormat::Superscript, true);
  const uint32_t noteMarkFmt = FFormats.Char(noteFormat);

  TWordFragment fragment;
  // Each cell of the reference carries the note's number in the fragment, so that a custom mark of
  // several cells is one object.
  for (const qz::WideChar c : shown) fragment.Cells.push_back({c, refFmt, 0, 1});
  TWordFragmentObject object;
  object.IsNote = true;
  object.Mark = cleanMark;
  object.Body = std::make_unique<TWordFragment>();
  TWordFragment& body = *object.Body;
  // The note's text opens with a copy of the mark. Its cells carry no object, which InsertFragment
  // accepts for the automatic mark only in the notes story.
  for (const qz::WideChar c : shown) body.Cells.push_back({c, noteMarkFmt, 0, 0});
  body.Cells.push_back({u' ', noteFmt, 0, 0});
  // The text proper begins behind the mark and the blank, so a one-character mark gives 2.
  body.BodyOffset = static_cast<int32_t>(body.Cells.size());
  for (const qz::WideChar c : CleanWordText(text)) body.Cells.push_back({c, noteFmt, 0, 0});
  body.FinalFmt = noteFmt;
  fragment.Objects.push_back(std::move(object));
  // As in AddField, this is the id the note will get, as the fragment holds no other object in
  // front of it.
  const uint32_t id = NewId();
  Replace(main, position, position, fragment);
  return std::static_pointer_cast<TWordNoteRec>(FObjects[id]);
}

std::vector<std::shared_ptr<TWordNoteRec>> TWordDocModel::NotesIn(int32_t start,
                                                                  int32_t end) const {
  // A note belongs to the range if the first cell of its reference does.
  const auto first =
      std::lower_bound(FNotes.begin(), FNotes.end(), start,
                       [](const auto& n, int32_t p) { return n->Ref->Position() < p; });
  std::vector<std::shared_ptr<TWordNoteRec>> notes;
  for (auto it = first; it != FNotes.end() && (*it)->Ref->Position() < end; ++it) {
    notes.push_back(*it);
  }
  return notes;
}

// Counts from 1 by the position of the reference, so it holds only for a note that still has its
// Ref and stands in FNotes.
int32_t TWordDocModel::NoteIndex(const TWordNoteRec& note) const {
  const int32_t ref = note.Ref->Position();
  const auto it = std::lower_bound(FNotes.begin(), FNotes.end(), ref,
                                   [](const auto& n, int32_t p) { return n->Ref->Position() < p; });
  return static_cast<int32_t>(it - FNotes.begin()) + 1;
}

// A position lies inside a reference if the cells on both sides carry the same note. For a mark on
// the cells 5 to 7, the positions 6 and 7 become 8, while 5 and 8 stay as they are.
int32_t TWordDocModel::OutsideNoteReference(const TWordStory& story, int32_t position) const {
  const TWordText& text = story.Text;
  if (position <= 0 || position >= text.Length()) return position;
  const uint32_t left = text.CellAt(position - 1).Obj;
  if (left == 0 || left == kWordFinalMark || left != text.CellAt(position).Obj) return position;
  const auto* note = dynamic_cast<const TWordNoteRec*>(Object(left));
  return note != nullptr ? note->Ref->Position() + note->RefLength() : position;
}

// The segments lie end to end: each begins one past the final mark of the note before, and the
// first begins at 0.
int32_t TWordDocModel::SegmentStart(const TWordNoteRec& note) const {
  const int32_t index = NoteIndex(note) - 1;
  return index == 0 ? 0 : FNotes[index - 1]->SegEnd->Position() + 1;
}

// Removing the reference is enough, as RemoveContent takes the note's text with it.
void TWordDocModel::DeleteNote(TWordNoteRec& note) {
  const int32_t ref = note.Ref->Position();
  Replace(*FMain, ref, ref + note.RefLength(), {});
}

// ----- bookmarks ------------------------------------------------------------------------------

std::shared_ptr<TWordBookmarkRec> TWordDocModel::FindBookmark(WideStringView name) const {
  // The map is keyed by the name in upper case, so names that differ in case alone are the same
  // bookmark.
  const auto it = FBookmarks.find(qz::UpperCase(name));
  return it == FBookmarks.end() ? nullptr : it->second;
}

std::shared_ptr<TWordBookmarkRec> TWordDocModel::AddBookmark(WideStringView name, TWordStory& story,
                                                             int32_t start, int32_t end) {
  if (!IsValidBookmarkName(name)) RaiseWordError(5828, u"Bad bookmark name.");
  WideString key = qz::UpperCase(name);
  auto at = FBookmarks.lower_bound(key);
  if (at != FBookmarks.end() && at->first == key) {
    // The map's pointer is erased while the record is still in use, so this copy keeps it alive
    // through DeleteBookmark.
    const std::shared_ptr<TWordBookmarkRec> old = at->second;
    DeleteBookmark(*old);
    // The erasure made the iterator invalid, so the place for the new entry is looked up again.
    at = FBookmarks.lower_bound(key);
  }
  auto bookmark = std::make_shared<TWordBookmarkRec>();
  bookmark->Name = WideString(name);
  bookmark->Story = &story;
  bookmark->Span =
      std::make_unique<TWordSpan>(story.Text, std::min(start, end), std::max(start, end));
  // Lets RemoveContent get from an anchor in the text back to the bookmark.
  bookmark->Span->Owner = bookmark.get();
  FBookmarks.emplace_hint(at, std::move(key), bookmark);
  FBookmarkListValid = false;
  ++FBookmarkVersion;
  return bookmark;
}

void TWordDocModel::DeleteBookmark(TWordBookmarkRec& bookmark) {
  const auto it = FBookmarks.find(qz::UpperCase(bookmark.Name));
  // A record that was already deleted or replaced under the same name does not match the entry, so
  // its successor is left in place.
  if (it == FBookmarks.end() || it->second.get() != &bookmark) return;
  bookmark.Alive = false;
  bookmark.Span.reset();
  FBookmarks.erase(it);
  FBookmarkListValid = false;
  ++FBookmarkVersion;
}

// The list is rebuilt on the first call after a change, in the order of the upper-case names.
// Callers get a reference to that shared list, so it must not be walked while bookmarks are added
// or deleted.
const std::vector<std::shared_ptr<TWordBookmarkRec>>& TWordDocModel::BookmarksByName() const {
  if (!FBookmarkListValid) {
    FBookmarkList.clear();
    for (const auto& [name, bookmark] : FBookmarks) FBookmarkList.push_back(bookmark);
    FBookmarkListValid = true;
  }
  return FBookmarkList;
}

std::vector<TWordBookmarkEvent> TWordDocModel::BookmarkEvents(const TWordStory& story) const {
  std::vector<TWordBookmarkEvent> events;
  for (const auto& b : BookmarksByName()) {
    if (b->Story != &story) continue;
    // Moves both ends out of the middle of a custom note mark, so an event does not split a
    // reference.
    const int32_t s = OutsideNoteReference(story, b->Span->Start());
    const int32_t e = OutsideNoteReference(story, b->Span->End());
    events.push_back({s, 1, b->Name});
    // At one position, ends of earlier bookmarks come first (0), then starts (1), then ends of
    // empty ones (2). With A from 2 to 5, B empty at 5 and C from 5 to 8, position 5 gives end A,
    // start B, start C, end B.
    events.push_back({e, s < e ? 0 : 2, b->Name});
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return a.Position != b.Position ? a.Position < b.Position : a.Order < b.Order;
  });
  return events;
}

std::vector<std::shared_ptr<TWordBookmarkRec>> TWordDocModel::BookmarksIn(const TWordStory& story,
                                                                          int32_t start,
                                                                          int32_t end) const {
  std::vector<std::pair<int32_t, std::shared_ptr<TWordBookmarkRec>>> found;
  for (const auto& [name, bookmark] : FBookmarks) {
    if (bookmark->Story != &story) continue;
    const int32_t s = bookmark->Span->Start();
    const int32_t e = bookmark->Span->End();
    // Two ranges with content must share a cell, while an empty one counts even at the edge. For
    // the range 3 to 7, a bookmark from 1 to 3 is out, but an empty one at 3 or at 7 is in.
    bool in = false;
    if (s < e && start < end) {
      in = s < end && start < e;
    } else if (s == e) {
      in = start <= s && s <= end;
    } else {
      in = s <= start && start <= e;
    }
    if (in) found.emplace_back(s, bookmark);
  }
  // Bookmarks with the same start keep the order of their names from the map.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<TWordBookmarkRec>> bookmarks;
  for (auto& [s, bookmark] : found) bookmarks.push_back(std::move(bookmark));
  return bookmarks;
}

// ----- variables ------------------------------------------------------------------------------

int32_t TWordDocModel::FindVariable(WideStringView name) const {
  const auto it = FVariableIndex.find(qz::UpperCase(name));
  return it == FVariableIndex.end() ? -1 : it->second;
}

void TWordDocModel::SetVariable(WideStringView name, WideStringView value) {
  const int32_t index = FindVariable(name);
  if (index >= 0) {
    // The name keeps the spelling it was first set with, even if this call writes it in another
    // case.
    FVariables[index].second = WideString(value);
    return;
  }
  FVariableIndex.emplace(qz::UpperCase(name), static_cast<int32_t>(FVariables.size()));
  FVariables.emplace_back(WideString(name), WideString(value));
}

void TWordDocModel::DeleteVariable(int32_t index) {
  if (index < 0 || index >= VariableCount()) return;
  FVariables.erase(FVariables.begin() + index);
  // The variables behind the deleted one move up, so the stored positions are rebuilt: after
  // deleting 1 of three, the former 2 is 1.
  FVariableIndex.clear();
  for (int32_t i = 0; i < VariableCount(); ++i) {
    FVariableIndex.emplace(qz::UpperCase(FVariables[i].first), i);
  }
}

// ----- sections -------------------------------------------------------------------------------

std::shared_ptr<TWordSectionRec> TWordDocModel::SectionRef(int32_t index) const {
  // A break ends its section, so n breaks make n + 1 sections. The last has no break and is kept
  // apart in FLastSection.
  if (index >= 0 && index < static_cast<int32_t>(FSections.size())) return FSections[index];
  if (index == static_cast<int32_t>(FSections.size())) return FLastSection;
  RaiseNoMember();
}

int32_t TWordDocModel::SectionIndex(const TWordSectionRec& section) const {
  if (&section == FLastSection.get()) return static_cast<int32_t>(FSections.size());
  const auto it = std::find_if(FSections.begin(), FSections.end(),
                               [&](const auto& s) { return s.get() == &section; });
  // A section whose break was deleted is no longer in FSections and gives -1.
  return it == FSections.end() ? -1 : static_cast<int32_t>(it - FSections.begin());
}

std::pair<int32_t, int32_t> TWordDocModel::SectionExtent(int32_t index) const {
  SectionAt(index);  // raises out of range
  // A section includes its own break: with one break at 10, section 0 is 0 to 11 and section 1
  // runs from 11 to the end of the main text.
  const int32_t start = index == 0 ? 0 : FSections[index - 1]->Break->Position() + 1;
  const int32_t end = index < static_cast<int32_t>(FSections.size())
                          ? FSections[index]->Break->Position() + 1
                          : FMain->Text.Length();
  return {start, end};
}

TWordStory& TWordDocModel::ShownStory(int32_t index, bool footer) {
  // A section without a header or footer of its own shows that of the nearest earlier section that
  // has one. If none does, an empty one is made for the first section, so asking can change the
  // document.
  for (int32_t i = index; i >= 0; --i) {
    if (TWordStory* story = SectionAt(i).Story(footer)) return *story;
  }
  return SetSectionStory(SectionAt(0), footer, TWordFragment{});
}

TWordStory& TWordDocModel::SetSectionStory(TWordSectionRec& section, bool footer,
                                           const TWordFragment& fragment) {
  // Makes a new story even if the section has one. The former story stays in FSectionStories, so a
  // reference to it does not dangle.
  auto story = std::make_unique<TWordStory>(footer ? wskPrimaryFooter : wskPrimaryHeader);
  const TWordCell mark{kWordParagraph, 0, 0, kWordFinalMark};
  story->Text.Insert(0, std::span(&mark, 1));
  TWordStory& made = *story;
  FSectionStories.push_back(std::move(story));
  section.Story(footer) = &made;
  Replace(made, 0, 0, fragment);
  // The fragment went in before the final mark, which still has default formats and now takes the
  // fragment's closing ones.
  const int32_t last = made.Text.Length() - 1;
  made.Text.Modify(last, last + 1, [&](TWordCell& c) {
    c.Para = fragment.FinalPara.value_or(0);
    c.Fmt = fragment.FinalFmt;
  });
  return made;
}

std::vector<TWordStory*> TWordDocModel::OwnStories(bool footer) const {
  std::vector<TWordStory*> stories;
  for (int32_t i = 0; i < SectionCount(); ++i) {
    if (TWordStory* story = SectionAt(i).Story(footer)) stories.push_back(story);
  }
  return stories;
}

// ----- paragraph styles ------------------------------------------------------------------------

std::vector<WideString> TWordDocModel::ParagraphStyles() const {
  std::vector<WideString> names;
  // One flag for each paragraph format, so the comparison of names runs once per format and not
  // once per paragraph.
  std::vector<bool> seen(FFormats.ParaCount(), false);
  auto visit = [&](const TWordStory& story) {
    for (TWordText::TCursor c(story.Text, 0); !c.AtEnd(); c.Next()) {
      const TWordCell& cell = c.Cell();
      if (cell.Ch != kWordParagraph || cell.Para >= seen.size() || seen[cell.Para]) continue;
      seen[cell.Para] = true;
      const WideString& name = FFormats.ParaAt(cell.Para).Style;
      // Names that differ in case alone count once, in the spelling met first. Paragraphs without
      // a style name add nothing.
      if (!name.empty() && std::none_of(names.begin(), names.end(), [&](const WideString& n) {
            return qz::SameText(n, name);
          })) {
        names.push_back(name);
      }
    }
  };
  visit(*FMain);
  visit(*FNotesStory);
  for (const auto& frame : FFrames) visit(*frame);
  for (const bool footer : {false, true}) {
    for (const TWordStory* story : OwnStories(footer)) visit(*story);
  }
  return names;
}

void TWordDocModel::CanonicalStyleNames() {
  std::unordered_map<uint32_t, uint32_t> remap;
  // Read before the loop, because the loop itself adds formats, and those already have their final
  // names.
  const uint32_t count = FFormats.ParaCount();
  for (uint32_t i = 0; i < count; ++i) {
    const TWordParaFormat& format = FFormats.ParaAt(i);
    if (format.Style.empty()) continue;
    const auto it = std::find_if(Styles.begin(), Styles.end(),
                                 [&](const auto& s) { return qz::SameText(s.Name, format.Style); });
    // The spelling in Styles wins, so "footnote text" becomes "Footnote Text". A name not listed
    // there stays, and Normal is written as an empty name.
    WideString name = it == Styles.end() ? format.Style : it->Name;
    if (qz::SameText(name, u"Normal")) name.clear();
    if (name == format.Style) continue;
    // A shared format is not changed in place, since its hash in the table would no longer fit. A
    // changed copy is interned and the paragraphs are pointed to it.
    TWordParaFormat changed = format;
    changed.Style = std::move(name);
    remap.emplace(i, FFormats.Para(changed));
  }
  if (remap.empty()) return;
  auto change = [&](TWordStory& story) {
    story.Text.Modify(0, story.Text.Length(), [&](TWordCell& cell) {
      const auto it = remap.find(cell.Para);
      if (cell.Ch == kWordParagraph && it != remap.end()) cell.Para = it->second;
    });
  };
  change(*FMain);
  change(*FNotesStory);
  for (const auto& frame : FFrames) change(*frame);
  for (const auto& story : FSectionStories) change(*story);
}

// ----- sentences and visible text -------------------------------------------------------------

std::vector<std::pair<int32_t, int32_t>> TWordDocModel::Sentences(const TWordStory& story) const {
  // The ranges cover the story without gaps, each starting where the last one ended. The text "Hi.
  // You?¶" gives 0 to 4, blank included, and 4 to 9.
  std::vector<std::pair<int32_t, int32_t>> sentences;
  const TWordText& text = story.Text;
  const int32_t length = text.Length();
  int32_t start = 0;
  int depth = 0;  // fields open around the unit
  // 0: inside a sentence; 1: after a terminator; 2: after a terminator and blanks.
  int state = 0;
  auto close = [&](int32_t end) {
    if (end > start) sentences.emplace_back(start, end);
    start = end;
    state = 0;
  };
  auto isSectionBreak = [&](const TWordCell& cell) {
    return cell.Ch == kWordSectionBreak && cell.Obj != 0 &&
           dynamic_cast<TWordSectionRec*>(Object(cell.Obj)) != nullptr;
  };
  for (TWordText::TCursor c(text, 0); !c.AtEnd(); c.Next()) {
    const int32_t at = c.Position();
    const TWordCell& cell = c.Cell();
    const bool fieldMarker =
        cell.Obj != 0 && cell.Obj != kWordFinalMark &&
        (cell.Ch == kWordFieldBegin || cell.Ch == kWordFieldSeparator || cell.Ch == kWordFieldEnd);
    // The first cell after the blanks opens the next sentence. This is tested before the markers
    // are handled, so a field can open one too.
    if (depth == 0 && state == 2 && cell.Ch != u' ' && cell.Ch != kWordParagraph) close(at);
    if (fieldMarker) {
      if (cell.Ch == kWordFieldBegin) ++depth;
      if (cell.Ch == kWordFieldEnd && depth > 0) --depth;
      // A marker counts as content, so a full stop right before a field does not end the sentence
      // at a blank after it.
      state = 0;
      continue;
    }
    // Nothing inside a field ends a sentence, not even a paragraph mark in its result.
    if (depth > 0) continue;
    const qz::WideChar ch = cell.Ch;
    if (ch == kWordParagraph) {
      int32_t end = at + 1;
      // The section breaks right after the mark go with it.
      TWordText::TCursor next(text, end);
      while (!next.AtEnd() && isSectionBreak(next.Cell())) {
        next.Next();
        ++end;
      }
      close(end);
      continue;
    }
    if (at < start) continue;  // a section break already taken with its paragraph mark
    if (isSectionBreak(cell)) {
      close(at + 1);
    } else if (ch == u'.' || ch == u'!' || ch == u'?') {
      if (state != 2) state = 1;
    } else if (ch == u' ') {
      // A terminator needs a blank after it to count: in "3.14" the digit sets the state back to 0
      // and the sentence goes on.
      if (state == 1) state = 2;
    } else {
      state = 0;
    }
  }
  // Takes what is left behind the last boundary; if nothing is, close adds no range.
  close(length);
  return sentences;
}

WideString TWordDocModel::VisibleText(const TWordStory& story, int32_t start, int32_t end) const {
  const TWordText& text = story.Text;
  start = std::clamp(start, 0, text.Length());
  end = std::clamp(end, start, text.Length());
  // For each field open around the unit, the outermost first: whether the unit is in its code.
  // Only those fields are looked at, not every field before the range.
  std::vector<bool> inCode;
  // FieldsAround gives the innermost field first, so the list is read backwards to leave the
  // innermost at the back, where the loop below changes it.
  const auto around = FieldsAround(story, start);
  for (auto field = around.rbegin(); field != around.rend(); ++field) {
    const TWordFieldExtent e = CodeExtent(**field);
    inCode.push_back(e.Separator < 0 || start <= e.Separator);
  }
  WideString visible;
  visible.reserve(end - start);
  for (TWordText::TCursor c(text, start); c.Position() < end; c.Next()) {
    const TWordCell& cell = c.Cell();
    // The record decides, not the character alone, so the cells of a note's reference and a
    // section break are treated as text.
    const bool marker = cell.Obj != 0 && cell.Obj != kWordFinalMark &&
                        dynamic_cast<TWordFieldRec*>(Object(cell.Obj)) != nullptr;
    if (marker && cell.Ch == kWordFieldBegin) {
      inCode.push_back(true);
    } else if (marker && cell.Ch == kWordFieldSeparator) {
      // From here on the field shows its result. If an outer field is still in its code, the
      // result stays hidden: a field counts as visible only when no field around it is in code.
      if (!inCode.empty()) inCode.back() = false;
    } else if (marker && cell.Ch == kWordFieldEnd) {
      if (!inCode.empty()) inCode.pop_back();
    } else if (std::none_of(inCode.begin(), inCode.end(), [](bool code) { return code; })) {
      visible += cell.Ch;
    }
  }
  return visible;
}

}  // namespace qz::hosts::word
