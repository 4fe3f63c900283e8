/*
 * Turns a document model into one RTF string in a single pass. The font, colour and style tables
 * go out first, and the numbers given there are what the later character and paragraph words refer
 * to. Text boxes, then the main text, go through one range walker, which calls itself again for
 * note text and for section headers and footers. The calls share the output string, the pending
 * run, the group depth and the record of which paragraph words are in force, so a nested story
 * must flush the run first and put the paragraph record back afterwards.
 */
#include "hosts/word/WordRtfWriter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/encoding/QZRtfFaces.h"

namespace qz::hosts::word {

using qz::WideChar;
using qz::WideString;
using qz::WideStringView;

namespace {

void Number(std::string& out, int64_t value) { out += std::to_string(value); }

// A unit of a story's text: a note's mark stands for the note's number there.
void Escape(std::string& out, WideChar c) {
  switch (c) {
    case u'\\':
    case u'{':
    case u'}':
      out += '\\';
      out += static_cast<char>(c);
      return;
    case u'\t':
      out += "\\tab ";
      return;
    case kWordLineBreak:
      out += "\\line ";
      return;
    case kWordPageBreak:
      out += "\\page ";
      return;
    case 0x00A0:
      out += "\\~";
      return;
    case 0x001E:
      out += "\\_";
      return;
    case 0x001F:
      out += "\\-";
      return;
    case kWordNoteMark:
      out += "\\chftn ";
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return;
  }
  out += "\\u";
  Number(out, static_cast<int16_t>(c));
  out += '?';
}

// A name or value: a note's mark is only a unit there.
void EscapeText(std::string& out, WideStringView text) {
  for (const WideChar c : text) {
    if (c == kWordNoteMark) {
      out += "\\u2?";
    } else {
      Escape(out, c);
    }
  }
}

// Good for one Write call: the charset list, the font and colour numbers and the bookmark
// positions build up as it goes, and the output is moved out at the end.
class TWriter {
 public:
  explicit TWriter(TWordDocModel& model) : FModel(model), FFormats(model.Formats()) {}
  std::string Write();

 private:
  void Tables();
  void CharWords(uint32_t fmt);
  void ParaWords(uint32_t para);
  uint32_t ParaOfParagraph(const TWordStory& story, int32_t position) const;
  // Writes start..end of the story; bookmark events up to eventLimit are written on the way.
  void WriteRange(TWordStory& story, int32_t start, int32_t end, int32_t eventLimit);
  void EndStory(const TWordStory& story, int32_t finalMark);
  void WriteNote(const TWordNoteRec& note, uint32_t refFmt);
  // "\sectd" and the section's own header and footer groups, where its text begins.
  void SectionStart(int32_t index);
  void Info();
  void Events(const TWordStory& story, int32_t upTo);
  bool HasEvents(const TWordStory& story, int32_t upTo);
  void FlushRun();
  const std::vector<TWordBookmarkEvent>& EventsOf(const TWordStory& story);

  TWordDocModel& FModel;
  TWordFormats& FFormats;
  std::string FOut;
  std::map<WideString, int> FFontIndex;
  std::vector<int32_t> FFontCharsets;  // by the font's number
  std::map<int32_t, int> FColorIndex;
  // The style sheet: the document's styles, then those that paragraphs name and it lacks.
  std::vector<TWordStyleDef> FStyles;
  // Closes groups; paragraph words written inside one of them no longer hold after it.
  void CloseGroups(int count);

  // Counts the groups of text boxes, fields, notes, headers and footers that stand open. The
  // outermost group and the short groups that are closed where they are opened (runs, bookmarks,
  // data) are left out, so the value matters only in comparison with FParaDepth.
  int FDepth = 0;
  int FParaDepth = -1;  // where the paragraph words in force were written; -1: none hold
  // The paragraph format last written; it means something only while FParaDepth is not -1.
  uint32_t FPara = 0;
  // The run being written.
  std::string FRun;
  // The format of the text gathered in FRun, which is already escaped. Anything else that goes to
  // FOut must flush the run first, or it would land ahead of text that precedes it.
  uint32_t FRunFmt = 0;
  std::map<const TWordStory*, std::vector<TWordBookmarkEvent>> FEvents;
  // Index of the first bookmark event not yet written, per story. It outlives a WriteRange call,
  // so the notes, which are ranges of one story, carry on through the same list.
  std::map<const TWordStory*, size_t> FNextEvent;
};

std::string TWriter::Write() {
  FOut = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab";
  Number(FOut, FModel.DefaultTabStop);
  FOut += "\\uc1\n";
  Tables();
  Info();
  for (int32_t i = 0; i < FModel.VariableCount(); ++i) {
    const auto& [name, value] = FModel.VariableAt(i);
    FOut += "{\\*\\docvar {";
    EscapeText(FOut, name);
    FOut += "}{";
    EscapeText(FOut, value);
    FOut += "}}\n";
  }
  if (!FModel.Subdocuments.empty()) {
    FOut += "{\\*\\filetbl";
    for (size_t i = 0; i < FModel.Subdocuments.size(); ++i) {
      FOut += "{\\file\\fid";
      // File numbers start at 1 and must match the \subdocument numbers written after the main
      // text, which count the same list the same way.
      Number(FOut, static_cast<int64_t>(i) + 1);
      FOut += ' ';
      EscapeText(FOut, FModel.Subdocuments[i].FileName);
      FOut += '}';
    }
    FOut += "}\n";
  }
  FOut += "\\pard\\plain\n";
  for (const auto& frame : FModel.TextFrames()) {
    FOut +=
        "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2880\\shpbottom1440\\shpwr3\\shpz0"
        "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFitShapeToText}{\\sv 1}}{\\shptxt ";
    // Three groups stay open after this string: \shp, \shpinst and \shptxt. The \sp groups in it
    // are already closed.
    FDepth += 3;
    // The last cell is the story's final mark. The range stops before it, yet the event limit is
    // the full length, so bookmarks at or after the mark are still written; EndStory then gives
    // the mark's formats.
    const int32_t mark = frame->Text.Length() - 1;
    FParaDepth = -1;
    WriteRange(*frame, 0, mark, frame->Text.Length());
    EndStory(*frame, mark);
    FOut += "}}}\n";
    FDepth -= 3;
  }
  TWordStory& main = FModel.Main();
  const int32_t mark = main.Text.Length() - 1;
  SectionStart(0);
  FParaDepth = -1;
  WriteRange(main, 0, mark, main.Text.Length());
  for (size_t i = 0; i < FModel.Subdocuments.size(); ++i) {
    FOut += "{\\subdocument";
    Number(FOut, static_cast<int64_t>(i) + 1);
    FOut += '}';
  }
  EndStory(main, mark);
  FOut += "}\n";
  return std::move(FOut);
}

void TWriter::Tables() {
  // The default font takes number 0 because the header says \deff0.
  std::vector<WideString> fonts{WideString(kWordDefaultFont)};
  std::vector<int32_t> colors;
  auto addFont = [&](const WideString& name) {
    // The number is taken from the list's size before the name is appended, so it equals the
    // name's index; a name already known keeps its first number.
    if (FFontIndex.emplace(name, static_cast<int>(fonts.size())).second) fonts.push_back(name);
  };
  FFontIndex.emplace(fonts[0], 0);
  for (uint32_t i = 0; i < FFormats.CharCount(); ++i) {
    const TWordCharFormat& f = FFormats.CharAt(i);
    addFont(f.FontName);
    // Colours count from 1, since the table opens with an empty entry 0. A negative colour gets no
    // entry, and CharWords then writes no \cf.
    if (f.Color >= 0 && FColorIndex.emplace(f.Color, static_cast<int>(colors.size()) + 1).second) {
      colors.push_back(f.Color);
    }
  }
  FStyles = FModel.Styles;
  for (const WideString& name : FModel.ParagraphStyles()) {
    if (std::none_of(FStyles.begin(), FStyles.end(),
                     [&](const auto& s) { return qz::SameText(s.Name, name); })) {
      // Size goes out as \fs, which counts half points, so 24 is 12 point.
      FStyles.push_back({name, WideString(kWordDefaultFont), 24});
    }
  }
  // Style fonts must be in before the table is written: the style sheet below looks their numbers
  // up, and a missing name would silently become font 0.
  for (const auto& style : FStyles) addFont(style.FontName);
  FOut += "{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    FFontCharsets.push_back(qz::RtfCharsetOfFace(fonts[i]));
    FOut += "{\\f";
    Number(FOut, static_cast<int64_t>(i));
    FOut += "\\fnil\\fcharset";
    Number(FOut, FFontCharsets.back());
    FOut += ' ';
    EscapeText(FOut, fonts[i]);
    FOut += ";}";
  }
  FOut += "}\n{\\colortbl;";
  for (const int32_t c : colors) {
    FOut += "\\red";
    // Red is the low byte: 0x0080FF gives red 255, green 128, blue 0.
    Number(FOut, c & 0xFF);
    FOut += "\\green";
    Number(FOut, (c >> 8) & 0xFF);
    FOut += "\\blue";
    Number(FOut, (c >> 16) & 0xFF);
    FOut += ';';
  }
  FOut += "}\n{\\stylesheet";
  for (size_t i = 0; i < FStyles.size(); ++i) {
    const auto& style = FStyles[i];
    FOut += "{\\s";
    Number(FOut, static_cast<int64_t>(i));
    FOut += "\\f";
    Number(FOut, FFontIndex[style.FontName]);
    FOut += "\\fs";
    Number(FOut, style.Size);
    FOut += ' ';
    EscapeText(FOut, style.Name);
    FOut += ";}";
  }
  FOut += "}\n";
}

// Leaving a group undoes the paragraph words written in it. Words written at depth 2 are forgotten
// when the depth falls to 1, while words written at depth 1 still hold there.
void TWriter::CloseGroups(int count) {
  FDepth -= count;
  if (FDepth < FParaDepth) FParaDepth = -1;
}

// \plain clears the character state first, so just the flags that are set need a word. Nothing
// delimits the last word: the caller must follow with a space, a backslash or a brace, or text
// would run into it.
void TWriter::CharWords(uint32_t fmt) {
  const TWordCharFormat& f = FFormats.CharAt(fmt);
  FOut += "\\plain";
  const int font = FFontIndex[f.FontName];
  qz::AppendRtfRunFont(FOut, font, FFontCharsets[static_cast<size_t>(font)]);
  FOut += "\\fs";
  Number(FOut, f.Size);
  if (f.Color >= 0) {
    FOut += "\\cf";
    Number(FOut, FColorIndex[f.Color]);
  }
  static constexpr std::pair<uint16_t, const char*> kFlags[] = {
      {TWordCharFormat::Bold, "\\b"},          {TWordCharFormat::Italic, "\\i"},
      {TWordCharFormat::Underline, "\\ul"},    {TWordCharFormat::Strike, "\\strike"},
      {TWordCharFormat::SmallCaps, "\\scaps"}, {TWordCharFormat::Superscript, "\\super"},
      {TWordCharFormat::Subscript, "\\sub"},   {TWordCharFormat::Hidden, "\\v"}};
  for (const auto& [flag, word] : kFlags) {
    if (f.Has(flag)) FOut += word;
  }
}

// \pard resets the paragraph first, which is why zero values and left alignment need no word. The
// style number is the position in FStyles, the same one the style sheet wrote. The closing space
// ends the last control word and is not text.
void TWriter::ParaWords(uint32_t para) {
  const TWordParaFormat& p = FFormats.ParaAt(para);
  FOut += "\\pard";
  if (!p.Style.empty()) {
    const auto it = std::find_if(FStyles.begin(), FStyles.end(),
                                 [&](const auto& s) { return qz::SameText(s.Name, p.Style); });
    if (it != FStyles.end()) {
      FOut += "\\s";
      Number(FOut, it - FStyles.begin());
    }
  }
  auto word = [&](const char* name, int32_t value) {
    if (value == 0) return;
    FOut += name;
    Number(FOut, value);
  };
  word("\\li", p.LeftIndent);
  word("\\fi", p.FirstLineIndent);
  word("\\sb", p.SpaceBefore);
  word("\\sa", p.SpaceAfter);
  word("\\sl", p.LineSpacing);
  if (p.LineMultiple) FOut += "\\slmult1";
  static constexpr const char* kAlign[] = {"", "\\qc", "\\qr", "\\qj"};
  if (p.Alignment < 4) FOut += kAlign[p.Alignment];
  for (const int32_t tab : p.TabStops) {
    FOut += "\\tx";
    Number(FOut, tab);
  }
  FOut += ' ';
  // Noted so that CloseGroups can tell when these words lapse and EndStory can tell whether they
  // still serve.
  FParaDepth = FDepth;
  FPara = para;
}

// A paragraph's format is kept on the mark that ends it, so the lookup goes forward to that cell;
// format 0 serves when the end lies outside the text.
uint32_t TWriter::ParaOfParagraph(const TWordStory& story, int32_t position) const {
  const int32_t end = FModel.ParagraphEnd(story, position);
  return end > 0 && end <= story.Text.Length() ? story.Text.CellAt(end - 1).Para : 0;
}

// The model is asked once per story. The reference stays good while other stories are added,
// because map nodes do not move.
const std::vector<TWordBookmarkEvent>& TWriter::EventsOf(const TWordStory& story) {
  auto it = FEvents.find(&story);
  if (it == FEvents.end()) it = FEvents.emplace(&story, FModel.BookmarkEvents(story)).first;
  return it->second;
}

void TWriter::Events(const TWordStory& story, int32_t upTo) {
  const auto& events = EventsOf(story);
  size_t& next = FNextEvent[&story];
  // Returning before the flush matters: this is called for nearly every cell, and flushing each
  // time would put each character in a group of its own.
  if (next >= events.size() || events[next].Position > upTo) return;
  FlushRun();
  for (; next < events.size() && events[next].Position <= upTo; ++next) {
    FOut += events[next].Order == 1 ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ";
    EscapeText(FOut, events[next].Name);
    FOut += '}';
  }
}

void TWriter::FlushRun() {
  if (FRun.empty()) return;
  FOut += '{';
  CharWords(FRunFmt);
  FOut += ' ';
  FOut += FRun;
  FOut += '}';
  FRun.clear();
}

// Walks the cells from start up to, not including, end. Text gathers in FRun while its format
// stays the same; marks, fields, notes, section breaks and due bookmarks flush it and write
// straight to FOut.
void TWriter::WriteRange(TWordStory& story, int32_t start, int32_t end, int32_t eventLimit) {
  struct TOpen {
    const TWordFieldRec* Field;
    bool Separated;
  };
  std::vector<TOpen> fields;
  bool paragraphStart = true;
  auto dataWords = [&](const TWordFieldRec& field) {
    if (field.Data.empty()) return;
    FOut += "{\\*\\datafield ";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const WideChar c : field.Data) {
      // Low byte first, as UTF-16LE: the unit 0x0041 becomes 4100.
      for (const int b : {c & 0xFF, c >> 8}) {
        FOut += kHex[b >> 4];
        FOut += kHex[b & 0xF];
      }
    }
    FOut += '}';
  };
  TWordText::TCursor c(story.Text, start);
  while (c.Position() < end) {
    const int32_t at = c.Position();
    if (c.Cell().Ch == kWordSectionBreak && c.Cell().Obj != 0 && c.Cell().Obj != kWordFinalMark) {
      if (auto* section = dynamic_cast<TWordSectionRec*>(FModel.Object(c.Cell().Obj))) {
        // The break ends the section; the next one's words and stories follow it.
        Events(story, at);
        FlushRun();
        FOut += "\\sect\n";
        const int32_t index = FModel.SectionIndex(*section);
        if (index >= 0) SectionStart(index + 1);
        paragraphStart = true;
        // If nothing but the final mark follows the break, this makes EndStory write that
        // paragraph's words again in the new section.
        FParaDepth = -1;
        c.Next();
        continue;
      }
    }
    // A paragraph's words come before anything in it, a bookmark's start included: a reader
    // applies them to the paragraph in which they stand.
    if (paragraphStart) {
      FlushRun();
      ParaWords(ParaOfParagraph(story, at));
      paragraphStart = false;
    }
    Events(story, at);
    const TWordCell cell = c.Cell();
    TWordObjectRec* object =
        cell.Obj != 0 && cell.Obj != kWordFinalMark ? FModel.Object(cell.Obj) : nullptr;
    if (cell.Ch == kWordParagraph) {
      FlushRun();
      // The paragraph began in a group that has closed since (a field's result, say): its
      // words are written again where its mark is.
      if (FParaDepth < 0) ParaWords(cell.Para);
      // Format 0 needs no group: runs keep their formats inside their own groups, so none of them
      // reaches this \par.
      if (cell.Fmt == 0) {
        FOut += "\\par\n";
      } else {
        FOut += '{';
        CharWords(cell.Fmt);
        FOut += "\\par}\n";
      }
      paragraphStart = true;
      c.Next();
      continue;
    }
    if (auto* field = dynamic_cast<TWordFieldRec*>(object)) {
      FlushRun();
      if (cell.Ch == kWordFieldBegin) {
        FOut += "{\\field{\\*\\fldinst ";
        FDepth += 2;
        // Fields nest, so separators and ends are matched against the innermost open field; one
        // that belongs to another field writes nothing.
        fields.push_back({field, false});
      } else if (!fields.empty() && fields.back().Field == field) {
        if (cell.Ch == kWordFieldSeparator) {
          dataWords(*field);
          // The code's group closes here: paragraph words written in it no longer hold.
          FOut += '}';
          CloseGroups(1);
          FOut += "{\\fldrslt ";
          FDepth += 1;
          fields.back().Separated = true;
        } else if (cell.Ch == kWordFieldEnd) {
          // The data belongs inside the code's group. With a separator it was written there
          // already; without one that group is still open here.
          if (!fields.back().Separated) dataWords(*field);
          FOut += "}}";
          CloseGroups(2);
          fields.pop_back();
        }
      }
      c.Next();
      continue;
    }
    if (auto* note = dynamic_cast<TWordNoteRec*>(object)) {
      FlushRun();
      WriteNote(*note, cell.Fmt);
      // WriteNote has written the whole reference, so its cells are passed over. Bookmarks placed
      // among them come out at the next Events call, after the note.
      for (int32_t k = 0; k < note->RefLength() && c.Position() < end; ++k) c.Next();
      continue;
    }
    if (cell.Ch == kWordFieldBegin || cell.Ch == kWordFieldSeparator || cell.Ch == kWordFieldEnd) {
      c.Next();  // a marker without its field is not written
      continue;
    }
    if (cell.Fmt != FRunFmt) FlushRun();
    FRunFmt = cell.Fmt;
    Escape(FRun, cell.Ch);
    c.Next();
  }
  FlushRun();
  while (!fields.empty()) {  // cannot happen in a sound story; the RTF stays sound anyway
    FOut += "}}";
    CloseGroups(2);
    fields.pop_back();
  }
  if (paragraphStart && HasEvents(story, eventLimit)) {
    // Bookmarks in the story's last paragraph, which holds nothing but its final mark.
    ParaWords(ParaOfParagraph(story, end));
  }
  Events(story, eventLimit);
}

bool TWriter::HasEvents(const TWordStory& story, int32_t upTo) {
  const auto& events = EventsOf(story);
  const size_t next = FNextEvent[&story];
  return next < events.size() && events[next].Position <= upTo;
}

// Leaves the final mark's formats in force where the group closes, in place of a \par. Paragraph
// words are repeated only when none hold or the last ones written were of another format. The
// character words stand outside any run group, so they last until the story's group ends.
void TWriter::EndStory(const TWordStory& story, int32_t finalMark) {
  FlushRun();
  const TWordCell& mark = story.Text.CellAt(finalMark);
  if (FParaDepth < 0 || FPara != mark.Para) ParaWords(mark.Para);
  CharWords(mark.Fmt);
  FOut += ' ';
}

void TWriter::SectionStart(int32_t index) {
  FOut += "\\sectd ";
  const TWordSectionRec& section = FModel.SectionAt(index);
  for (const bool footer : {false, true}) {
    TWordStory* story = footer ? section.Footer : section.Header;
    // No story of its own means no group is written for this section.
    if (story == nullptr) continue;
    FOut += footer ? "{\\footer \\pard\\plain " : "{\\header \\pard\\plain ";
    FDepth += 1;
    const int savedDepth = FParaDepth;
    const uint32_t savedPara = FPara;
    // Every paragraph mark, the final one too, is written as "\\par", as word processors
    // write headers; a reader takes the last one for the story's final mark.
    const int32_t length = story->Text.Length();
    FParaDepth = -1;
    // The end is the full length here, so the final mark goes through the \par branch and EndStory
    // is not called.
    WriteRange(*story, 0, length, length);
    FOut += "}\n";
    FDepth -= 1;
    // Closing the group brings back the paragraph state from before it, so the record goes back
    // too.
    FParaDepth = savedDepth;
    FPara = savedPara;
    if (FDepth < FParaDepth) FParaDepth = -1;
  }
}

void TWriter::Info() {
  static constexpr const char* kWords[TWordDocModel::kPropertyCount] = {
      "\\title", "\\subject", "\\author", "\\keywords", "\\doccomm"};
  std::string info;
  for (int32_t i = 0; i < TWordDocModel::kPropertyCount; ++i) {
    if (FModel.Properties[i].empty()) continue;
    info += '{';
    info += kWords[i];
    info += ' ';
    EscapeText(info, FModel.Properties[i]);
    info += '}';
  }
  // Built apart from FOut so that a document with no properties set gets no empty \info group.
  if (!info.empty()) FOut += "{\\info" + info + "}\n";
}

// The caller must have flushed the run, since the note's text gathers in the same buffer. The
// reference's group stays open around the \footnote group, hence the depth of two.
void TWriter::WriteNote(const TWordNoteRec& note, uint32_t refFmt) {
  FOut += '{';
  CharWords(refFmt);
  if (note.Auto) {
    FOut += "\\chftn";
  } else {
    FOut += ' ';
    EscapeText(FOut, note.Mark);
  }
  // The group inherits the reference's character format, often superscript, and the paragraph's
  // words; \pard\plain clears both before the note's text.
  FOut += "{\\footnote\\pard\\plain ";
  FDepth += 2;
  const int savedDepth = FParaDepth;
  const uint32_t savedPara = FPara;
  TWordStory& notes = FModel.NotesStory();
  const int32_t segEnd = note.SegEnd->Position();
  FParaDepth = -1;
  // The event limit is the segment's own final mark, so bookmarks of the next note, which lie past
  // it, wait for that note.
  WriteRange(notes, FModel.SegmentStart(note), segEnd, segEnd);
  EndStory(notes, segEnd);
  FOut += "}}";
  FDepth -= 2;
  FParaDepth = savedDepth;
  FPara = savedPara;
}

}  // namespace

std::string WriteWordRtf(TWordDocModel& model) { return TWriter(model).Write(); }

}  // namespace qz::hosts::word
