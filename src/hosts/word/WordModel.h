// The document of the stand-in word processor, beneath its object model: stories of text with
// character and paragraph formats, fields, notes, bookmarks, document variables, styles and
// subdocuments, and the edits with the rules that keep them whole.
//
// Stories. The main text and each text frame end with a paragraph mark (CR) that no edit
// removes: an edit that reaches it stops before it. The notes story holds one segment per
// note, in the order of the notes' references in the main text: the note's mark (U+0002 for an
// automatically numbered note, else the custom mark's text), a blank, the note's text, and the
// note's own final paragraph mark. An edit in the notes story stays inside one note: one that
// reaches a note's final mark raises.
//
// Fields sit in the text as begin marker U+0013, code, separator U+0014, result, end marker
// U+0015 (a field may have no separator and no result); a field's type and data are kept beside
// it and move with it. A note's reference is one U+0002 for an automatically numbered note, or
// the custom mark's text (at most ten units).
//
// Edits (Replace) keep objects whole:
//  - an edit that would take some but not all of a field's markers, or a part of a note's
//    reference, takes the whole field or reference (widening until nothing is cut);
//  - fields and references inside the edited text go with it; a note goes with its reference;
//  - no field's code holds a note, however deep the field holding its reference is nested in
//    the code: a note inserted there is dropped with its reference;
//  - a bookmark goes when the edit covers it: a non-empty one when it lies within the edited
//    text, ends included; an empty one when it lies strictly inside it;
//  - inserted plain text takes the character format of the first unit it replaces, or, for an
//    insertion, of the unit before it (of the unit after it at the start of a paragraph); a
//    paragraph mark it brings takes the paragraph format of the paragraph it splits;
//  - an inserted fragment brings its own formats; when it holds a paragraph mark, the paragraph
//    mark that ends its last paragraph (the one after it) takes the paragraph format in force at
//    the fragment's end, otherwise that paragraph keeps its own.
// Live ranges follow the edits by the rules of WordText.h.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/QZXBase.h"
#include "hosts/ComTypes.h"
#include "hosts/word/WordText.h"

namespace qz::hosts::word {

// Errors of the word processor reach callers as automation failures: Word's error number in the
// code (0x800A0000 + number) and Word's message.
inline constexpr HRESULT WordErrorCode(int number) {
  return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(number));
}
[[noreturn]] void RaiseWordError(int number, qz::WideStringView message);
// The two that collections and objects raise most: no member at that index or name, and an
// object whose content is gone.
[[noreturn]] void RaiseNoMember();
[[noreturn]] void RaiseDeleted();

// ----- formats --------------------------------------------------------------------------------

inline constexpr qz::WideStringView kWordDefaultFont = u"Times New Roman";

struct TWordCharFormat {
  enum : uint16_t {
    Bold = 1,
    Italic = 2,
    Underline = 4,
    Strike = 8,
    SmallCaps = 16,
    Superscript = 32,
    Subscript = 64,
    Hidden = 128,
  };
  qz::WideString FontName{kWordDefaultFont};
  int32_t Size = 24;   // half points
  int32_t Color = -1;  // red in the low byte, then green and blue; -1 automatic
  uint16_t Flags = 0;

  bool Has(uint16_t flag) const noexcept { return (Flags & flag) != 0; }
  void Set(uint16_t flag, bool on) noexcept { Flags = on ? (Flags | flag) : (Flags & ~flag); }
  friend bool operator==(const TWordCharFormat&, const TWordCharFormat&) = default;
};

enum TWordAlignment : uint8_t { waLeft, waCenter, waRight, waJustify };

struct TWordParaFormat {
  // Twips (1/20 point).
  int32_t LeftIndent = 0;
  int32_t FirstLineIndent = 0;
  int32_t SpaceBefore = 0;
  int32_t SpaceAfter = 0;
  int32_t LineSpacing = 0;  // 0: single; else as RTF's \sl (negative: exactly)
  bool LineMultiple = false;
  uint8_t Alignment = waLeft;
  std::vector<int32_t> TabStops;
  // The paragraph style's name; empty: "Normal".
  qz::WideString Style;
  friend bool operator==(const TWordParaFormat&, const TWordParaFormat&) = default;
};

// The formats of one document, each kept once; index 0 is the default.
class TWordFormats {
 public:
  TWordFormats();
  uint32_t Char(const TWordCharFormat& format);
  uint32_t Para(const TWordParaFormat& format);
  const TWordCharFormat& CharAt(uint32_t index) const;
  const TWordParaFormat& ParaAt(uint32_t index) const;
  uint32_t CharCount() const noexcept { return static_cast<uint32_t>(FChars.Items.size()); }
  uint32_t ParaCount() const noexcept { return static_cast<uint32_t>(FParas.Items.size()); }

 private:
  template <class T>
  struct TTable {
    std::vector<T> Items;
    std::unordered_multimap<size_t, uint32_t> Index;
  };
  TTable<TWordCharFormat> FChars;
  TTable<TWordParaFormat> FParas;
};

// ----- stories and objects --------------------------------------------------------------------

enum TWordStoryKind : int32_t {
  wskMainText = 1,       // wdMainTextStory
  wskFootnotes = 2,      // wdFootnotesStory
  wskTextFrame = 5,      // wdTextFrameStory
  wskPrimaryHeader = 7,  // wdPrimaryHeaderStory
  wskPrimaryFooter = 9,  // wdPrimaryFooterStory
};

struct TWordStory {
  explicit TWordStory(TWordStoryKind kind) : Kind(kind) {}
  TWordStoryKind Kind;
  TWordText Text;
  bool HasFinalMark() const noexcept { return Kind != wskFootnotes; }
};

// The object value of a story's final paragraph mark.
inline constexpr uint32_t kWordFinalMark = 0xFFFFFFFFu;

struct TWordObjectRec {
  virtual ~TWordObjectRec() = default;
  uint32_t Id = 0;
  bool Alive = true;
};

struct TWordFieldRec : TWordObjectRec {
  TWordStory* Story = nullptr;
  std::unique_ptr<TWordAnchor> Begin;
  int32_t Type = -1;
  qz::WideString Data;
};

struct TWordNoteRec : TWordObjectRec {
  bool Auto = true;
  qz::WideString Mark;               // the custom mark; empty for an automatic one
  std::unique_ptr<TWordAnchor> Ref;  // first unit of the reference in the main text
  std::unique_ptr<TWordAnchor> BodyStart;
  std::unique_ptr<TWordAnchor> SegEnd;  // the note's final paragraph mark
  int32_t RefLength() const noexcept { return Auto ? 1 : static_cast<int32_t>(Mark.size()); }
};

// A section: the break that ends it (a Char anchor on its U+000C unit; none for the last
// section), and its own primary header and footer stories (nullptr: linked to the previous
// section's). Stories stay with the document until it closes, also when their section goes, so
// that ranges over them never dangle.
struct TWordSectionRec : TWordObjectRec {
  std::unique_ptr<TWordAnchor> Break;
  TWordStory* Header = nullptr;
  TWordStory* Footer = nullptr;
  TWordStory*& Story(bool footer) noexcept { return footer ? Footer : Header; }
};

inline constexpr qz::WideChar kWordSectionBreak = 0x0C;  // with its section as the unit's object

struct TWordBookmarkRec {
  qz::WideString Name;
  TWordStory* Story = nullptr;
  std::unique_ptr<TWordSpan> Span;
  bool Alive = true;
};

// Where a bookmark starts or ends in its story.
struct TWordBookmarkEvent {
  int32_t Position;
  int Order;  // at one position: 0 the end of one that holds text, 1 a start, 2 the end of an empty one
  qz::WideString Name;
};

struct TWordFieldExtent {
  int32_t Begin = 0;
  int32_t Separator = -1;  // -1: the field has none
  int32_t End = 0;         // the end marker
};

// Content to insert: units whose formats are indexes of the target's table, objects numbered
// from 1 in the units' Obj, bookmarks, and the paragraph format in force at the end.
struct TWordFragmentObject;
struct TWordFragment {
  struct TBookmark {
    qz::WideString Name;
    int32_t Start = 0;
    int32_t End = 0;
  };
  std::vector<TWordCell> Cells;
  std::vector<TWordFragmentObject> Objects;
  std::vector<TBookmark> Bookmarks;
  std::optional<uint32_t> FinalPara;
  uint32_t FinalFmt = 0;
  int32_t BodyOffset = 0;  // in a note's segment: where the note's text begins
  bool HasParagraph() const;
};

struct TWordFragmentObject {
  bool IsNote = false;
  int32_t FieldType = -1;
  qz::WideString Data;
  qz::WideString Mark;                  // a note's custom mark; empty: automatic
  std::unique_ptr<TWordFragment> Body;  // a note's segment, without its final mark
  // A section break (one unit U+000C) with the header and footer of the section it ends, each
  // with its final paragraph mark's formats in FinalPara and FinalFmt (nullptr: linked).
  bool IsSection = false;
  std::unique_ptr<TWordFragment> Header;
  std::unique_ptr<TWordFragment> Footer;
};

struct TWordStyleDef {
  qz::WideString Name;
  qz::WideString FontName;
  int32_t Size = 24;  // half points
  friend bool operator==(const TWordStyleDef&, const TWordStyleDef&) = default;
};

struct TWordSubdocRec {
  qz::WideString FileName;
  bool Locked = false;
};

// The keyword of a field type (19: "COMMENTS") and the type of a field code, read from its first
// word ("ADDIN" is 81); -1 (empty) for a code without a known keyword.
qz::WideString FieldTypeKeyword(int32_t type);
int32_t FieldTypeOfCode(qz::WideStringView code);
// Bookmark names: 1 to 40 letters, digits and "_", beginning with a letter or "_".
bool IsValidBookmarkName(qz::WideStringView name);
// Plain text as a story takes it: CR LF and LF become paragraph marks; field markers and note
// marks, which only fields and notes make, are dropped.
qz::WideString CleanWordText(qz::WideStringView text);
// How many units at the head of a note's segment are the copy of the note's mark (shown: the
// automatic mark unit or the custom mark) that notes begin with: the mark as a reference shows
// it, in superscript (the automatic mark, which text never holds, in any format), and the blank
// after it. 0 where the segment does not begin so: a note's text that merely begins with the
// characters of its mark ("1 Smith" in note 1) is its own.
int32_t WordNoteCopyLength(const TWordFormats& formats, qz::WideStringView shown,
                           std::span<const TWordCell> head);

class TWordDocModel {
 public:
  TWordDocModel();
  TWordDocModel(const TWordDocModel&) = delete;
  TWordDocModel& operator=(const TWordDocModel&) = delete;
  ~TWordDocModel();

  TWordFormats& Formats() noexcept { return FFormats; }
  TWordStory& Main() noexcept { return *FMain; }
  TWordStory& NotesStory() noexcept { return *FNotesStory; }
  const std::vector<std::unique_ptr<TWordStory>>& TextFrames() const noexcept { return FFrames; }
  TWordStory& AddTextFrame();

  // ----- edits
  // Replaces start..end of the story by the fragment under the rules above; answers where the
  // fragment now lies. Raises EOleException for an edit across a note's final mark.
  std::pair<int32_t, int32_t> Replace(TWordStory& story, int32_t start, int32_t end,
                                      const TWordFragment& fragment);
  // The fragment of plain text inserted at start..end of the story (formats by the rules above).
  TWordFragment PlainFragment(TWordStory& story, int32_t start, int32_t end,
                              qz::WideStringView text);
  // The character format an edit of start..end gives to plain text.
  uint32_t InsertFormat(TWordStory& story, int32_t start, int32_t end) const;
  // Changes the character format of start..end.
  template <class F>
  void ChangeCharFormat(TWordStory& story, int32_t start, int32_t end, F&& change);
  // The paragraph marks of the paragraphs start..end touches, and a change of their formats.
  std::vector<int32_t> ParagraphMarks(TWordStory& story, int32_t start, int32_t end) const;
  template <class F>
  void ChangeParaFormat(TWordStory& story, int32_t start, int32_t end, F&& change);

  // ----- paragraphs and pages
  int32_t ParagraphStart(const TWordStory& story, int32_t position) const;
  // The position after the mark that ends the paragraph of position (the story's length when
  // none does).
  int32_t ParagraphEnd(const TWordStory& story, int32_t position) const;
  // Pages as the stand-in lays them out: a page break starts a page, and so does every 2,500th
  // unit after the last one; a position in a note is on its reference's page.
  int32_t PageOf(const TWordStory& story, int32_t position) const;
  int32_t PageCount() const;

  // ----- fields
  std::shared_ptr<TWordFieldRec> AddField(TWordStory& story, int32_t start, int32_t end,
                                          int32_t type, qz::WideStringView text,
                                          bool preserveFormatting);
  // Fields whose begin marker lies in start..end (end excluded), in order.
  std::vector<std::shared_ptr<TWordFieldRec>> FieldsIn(const TWordStory& story, int32_t start,
                                                       int32_t end) const;
  TWordFieldExtent Extent(const TWordFieldRec& field) const;
  // As Extent, but read only up to the end of the code: End is known only for a field without
  // separator (and stays Begin otherwise), so that a long result is not walked.
  TWordFieldExtent CodeExtent(const TWordFieldRec& field) const;
  // Whether what is inserted at the position goes into a field's code (that of a field nested
  // in a code included, its result as well).
  bool InCode(const TWordStory& story, int32_t position) const;
  // The fields that hold the position (their begin marker before it, their end marker at or
  // after it), innermost first. Costs the fields standing beside the position in them, not
  // those before them in the story.
  std::vector<std::shared_ptr<TWordFieldRec>> FieldsAround(const TWordStory& story,
                                                           int32_t position) const;
  // The fields of a range as Word answers them: those whose begin marker lies in it, after the
  // fields whose result holds the whole range (outermost first), so that a paragraph or a
  // cursor inside a table of contents or a bibliography has that field.
  std::vector<std::shared_ptr<TWordFieldRec>> FieldsOfRange(const TWordStory& story,
                                                            int32_t start, int32_t end) const;
  // The field's place among the fields of its story, from 1.
  int32_t FieldIndex(const TWordFieldRec& field) const;
  std::shared_ptr<TWordFieldRec> NextField(const TWordFieldRec& field, int step) const;
  void DeleteField(TWordFieldRec& field);
  // Replaces the field by its result.
  void UnlinkField(TWordFieldRec& field);
  // Gives a field without separator one just before its end marker, so that what goes in at the
  // end marker after it is the field's result; answers the separator's position.
  int32_t AddSeparator(TWordFieldRec& field);

  // ----- notes
  const std::vector<std::shared_ptr<TWordNoteRec>>& Notes() const noexcept { return FNotes; }
  // The position, or the end of the note's reference when the position lies inside one: nothing
  // stands between the units of a reference.
  int32_t OutsideNoteReference(const TWordStory& story, int32_t position) const;
  // A note whose reference goes at the position of the main text (a custom mark when mark is
  // not empty), its segment holding the mark, a blank and text.
  std::shared_ptr<TWordNoteRec> AddNote(int32_t position, qz::WideStringView mark,
                                        qz::WideStringView text);
  std::vector<std::shared_ptr<TWordNoteRec>> NotesIn(int32_t start, int32_t end) const;
  int32_t NoteIndex(const TWordNoteRec& note) const;  // from 1
  int32_t SegmentStart(const TWordNoteRec& note) const;
  void DeleteNote(TWordNoteRec& note);

  // ----- bookmarks
  std::shared_ptr<TWordBookmarkRec> FindBookmark(qz::WideStringView name) const;
  // Adds the bookmark, or moves the one of that name there. Raises for an invalid name.
  std::shared_ptr<TWordBookmarkRec> AddBookmark(qz::WideStringView name, TWordStory& story,
                                                int32_t start, int32_t end);
  void DeleteBookmark(TWordBookmarkRec& bookmark);
  // Every bookmark, by name.
  const std::vector<std::shared_ptr<TWordBookmarkRec>>& BookmarksByName() const;
  // The starts and ends of a story's bookmarks in the order a reader meets them: by position
  // (one inside a note's reference stands after it), and at one position the order of
  // TWordBookmarkEvent, names in name order.
  std::vector<TWordBookmarkEvent> BookmarkEvents(const TWordStory& story) const;
  // Counts the bookmarks added and deleted, so that lists of them know when to look again.
  uint64_t BookmarkVersion() const noexcept { return FBookmarkVersion; }
  // The bookmarks of a range: those that share a unit with it, or, where one of the two is
  // empty, that lie in the other (ends included); by start, then by name.
  std::vector<std::shared_ptr<TWordBookmarkRec>> BookmarksIn(const TWordStory& story, int32_t start,
                                                             int32_t end) const;

  // ----- variables, in the order they were added; names compare without regard to case.
  int32_t VariableCount() const noexcept { return static_cast<int32_t>(FVariables.size()); }
  const std::pair<qz::WideString, qz::WideString>& VariableAt(int32_t index) const {
    return FVariables[index];
  }
  int32_t FindVariable(qz::WideStringView name) const;  // -1 when none
  void SetVariable(qz::WideStringView name, qz::WideStringView value);
  void DeleteVariable(int32_t index);

  // ----- sections (see IWordSections for the rules), from 0; the last has no break.
  int32_t SectionCount() const noexcept { return static_cast<int32_t>(FSections.size()) + 1; }
  TWordSectionRec& SectionAt(int32_t index) const { return *SectionRef(index); }
  std::shared_ptr<TWordSectionRec> SectionRef(int32_t index) const;  // 5941 out of range
  int32_t SectionIndex(const TWordSectionRec& section) const;        // -1 once its break is gone
  // Where the section lies in the main text, its break included.
  std::pair<int32_t, int32_t> SectionExtent(int32_t index) const;
  // The header (or footer) story the section shows: its own, else the previous section's; the
  // first section's is made, empty, when no section before has one.
  TWordStory& ShownStory(int32_t index, bool footer);
  // Gives the section its own header (or footer) filled with the fragment (the fragment's
  // FinalPara and FinalFmt go to the story's final mark).
  TWordStory& SetSectionStory(TWordSectionRec& section, bool footer, const TWordFragment& fragment);
  // The sections' own headers (or footers), in section order.
  std::vector<TWordStory*> OwnStories(bool footer) const;
  // Whether a section break may go at the position: in the main text, outside every field.
  bool SectionAllowed(const TWordStory& story, int32_t position) const;

  // ----- sentences and visible text (see IWordSentences and IWordRange::VisibleText)
  std::vector<std::pair<int32_t, int32_t>> Sentences(const TWordStory& story) const;
  qz::WideString VisibleText(const TWordStory& story, int32_t start, int32_t end) const;

  // The paragraph styles the paragraph marks of the document's stories name, each once (names
  // compare without regard to case), in the order met.
  std::vector<qz::WideString> ParagraphStyles() const;
  // Gives every paragraph mark the spelling of its style's name that the document's styles
  // hold.
  void CanonicalStyleNames();

  // ----- built-in document properties by number (1 title ... 5 comments)
  static constexpr int32_t kPropertyCount = 5;
  std::array<qz::WideString, kPropertyCount> Properties;

  // ----- styles, default tab stop, subdocuments
  std::vector<TWordStyleDef> Styles;
  int32_t DefaultTabStop = 720;  // twips
  std::vector<TWordSubdocRec> Subdocuments;
  // Whether hidden bookmarks (names beginning with "_") are listed.
  bool ShowHiddenBookmarks = false;

  // The object of a unit's Obj, or nullptr.
  TWordObjectRec* Object(uint32_t id) const;
  std::shared_ptr<TWordObjectRec> ObjectRef(uint32_t id) const {
    return id < FObjects.size() ? FObjects[id] : nullptr;
  }

 private:
  void Widen(TWordStory& story, int32_t& start, int32_t& end) const;
  void RemoveContent(TWordStory& story, int32_t start, int32_t end);
  // Inserts the fragment (and trailing, when given, after it) at the position; offsets, when
  // given, receives where each unit of the fragment went (units dropped go where the next one
  // does). Answers the number of units inserted.
  int32_t InsertFragment(TWordStory& story, int32_t position, const TWordFragment& fragment,
                         const TWordCell* trailing, std::vector<int32_t>* offsets);
  void InsertNoteSegment(TWordNoteRec& note, const TWordFragment& body);
  uint32_t NewId() { return static_cast<uint32_t>(FObjects.size()); }
  void Kill(TWordObjectRec& object);

  TWordFormats FFormats;
  std::unique_ptr<TWordStory> FMain;
  std::unique_ptr<TWordStory> FNotesStory;
  std::vector<std::unique_ptr<TWordStory>> FFrames;
  std::vector<std::shared_ptr<TWordSectionRec>> FSections;  // by break, in order
  std::shared_ptr<TWordSectionRec> FLastSection;
  std::vector<std::unique_ptr<TWordStory>> FSectionStories;  // every header and footer made
  std::vector<std::shared_ptr<TWordObjectRec>> FObjects;                   // by id; 0 unused
  std::vector<std::shared_ptr<TWordNoteRec>> FNotes;                       // in reference order
  std::map<qz::WideString, std::shared_ptr<TWordBookmarkRec>> FBookmarks;  // by upper-case name
  mutable std::vector<std::shared_ptr<TWordBookmarkRec>> FBookmarkList;
  mutable bool FBookmarkListValid = false;
  uint64_t FBookmarkVersion = 0;
  std::vector<std::pair<qz::WideString, qz::WideString>> FVariables;
  std::unordered_map<qz::WideString, int32_t> FVariableIndex;  // by upper-case name
};

// ----- templates ------------------------------------------------------------------------------

template <class F>
void TWordDocModel::ChangeCharFormat(TWordStory& story, int32_t start, int32_t end, F&& change) {
  std::unordered_map<uint32_t, uint32_t> changed;
  story.Text.Modify(start, end, [&](TWordCell& cell) {
    auto it = changed.find(cell.Fmt);
    if (it == changed.end()) {
      TWordCharFormat format = FFormats.CharAt(cell.Fmt);
      change(format);
      it = changed.emplace(cell.Fmt, FFormats.Char(format)).first;
    }
    cell.Fmt = it->second;
  });
}

template <class F>
void TWordDocModel::ChangeParaFormat(TWordStory& story, int32_t start, int32_t end, F&& change) {
  for (const int32_t mark : ParagraphMarks(story, start, end)) {
    story.Text.Modify(mark, mark + 1, [&](TWordCell& cell) {
      TWordParaFormat format = FFormats.ParaAt(cell.Para);
      change(format);
      cell.Para = FFormats.Para(format);
    });
  }
}

}  // namespace qz::hosts::word
