/*
 * Runs a script line's document command against the word processor's object model and renders a
 * document as plain text. Run picks the branch by the command's name, raises when the line cannot
 * be carried out, and returns false for a command that is not handled here. ShowDocument works in
 * two passes: FindHidden marks the hidden units, then ReaderText walks the text with those marks
 * and numbers the notes. The numbers gathered from the main text are used again for the list of
 * notes below it.
 */
#include "apps/qzword/QZWordDocuments.h"

#include <algorithm>
#include <ostream>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "hosts/word/WordText.h"

namespace qz::apps::qzword {

using namespace qz::hosts::word;

namespace {

constexpr const char* kHelp =
    "  new [TEMPLATE]       a new document (from a template file)\n"
    "  open FILE            a document file (RTF or plain text)\n"
    "  save FILE            the active document saved as RTF\n"
    "  close                the active document closed without saving\n"
    "  type TEXT            typed at the selection, blanks kept (\"\\n\" a paragraph mark)\n"
    "  key KEYS             a key with modifiers: \"Alt+Q\", \"Delete\", \"Ctrl+Shift+F5\"\n"
    "  move N | home | end  the cursor by N characters, to the start or the end\n"
    "  select START END     a selection of the main text\n"
    "  footnote             a footnote at the cursor, the cursor in its text\n"
    "  back                 from a note's text back to the text after its mark\n"
    "  show                 the document as its reader sees it, then its notes\n"
    "  markup               the document in the stand-in's markup (hidden text and field\n"
    "                       codes too)\n";

// "\n" in a typed text is a paragraph mark.
WideString Typed(const std::string& text) {
  WideString out;
  const WideString wide = UTF8ToWide(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    // The look at the next unit is bounded, so a backslash at the end of the text, or before any
    // letter but n, is typed as it stands.
    if (wide[i] == u'\\' && i + 1 < wide.size() && wide[i + 1] == u'n') {
      out += u'\r';
      ++i;
    } else {
      out += wide[i];
    }
  }
  return out;
}

// A note's number as its reader sees it at the mark: raised digits.
WideString Raised(int32_t number) {
  // The raised digits do not lie in one run of Unicode (1, 2 and 3 are apart from the rest), hence
  // a table: 12 gives U+00B9 U+00B2. The number must not be negative, as a minus sign has no
  // entry; ShowDocument counts from 1.
  static constexpr char16_t kDigits[] =
      u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
  WideString out;
  for (const char16_t c : IntToStr(number)) out += kDigits[c - u'0'];
  return out;
}

// Which units of a story's range [start, end) are hidden text. A range is asked whole and split
// only where its units differ, so a document of few runs takes few questions.
void FindHidden(const std::function<TRef<IWordRange>(int32_t, int32_t)>& range, int32_t start,
                int32_t end, std::vector<bool>& hidden, int32_t origin) {
  if (start >= end) return;
  // 0 means no unit is hidden and -1 that all are; any other answer is taken as a mixed range.
  // Positions count in the story while the vector starts at 0, so origin is taken off each index.
  const int32_t state = range(start, end)->Font()->Hidden();
  if (state == 0 || state == -1) {
    for (int32_t i = start; i < end; ++i) hidden[static_cast<size_t>(i - origin)] = state == -1;
    return;
  }
  // A single unit cannot be split: middle would equal start and the second call would repeat this
  // one forever. It keeps the value the caller set, which is visible.
  if (end - start == 1) return;
  // With only unit 5 of [0, 8) hidden, [0, 4) and [6, 8) are settled by one question each, and
  // only [4, 6) is split down to single units.
  const int32_t middle = start + (end - start) / 2;
  FindHidden(range, start, middle, hidden, origin);
  FindHidden(range, middle, end, hidden, origin);
}

// The text of a story's range as a reader sees it: field results, not codes; no hidden text;
// paragraph marks and line breaks as line ends. noteMark gives what an automatically numbered
// note's mark shows.
WideString ReaderText(const WideString& text, const std::vector<bool>& hidden,
                      const std::function<WideString()>& noteMark) {
  WideString out;
  // For each field open around the unit: whether the unit is in its result.
  std::vector<bool> inResult;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // The field characters are handled before the hidden test, so the nesting stays right even
    // where they are hidden themselves. A separator or end with no open field is passed over.
    if (c == kWordFieldBegin) {
      inResult.push_back(false);
      continue;
    }
    if (c == kWordFieldSeparator) {
      if (!inResult.empty()) inResult.back() = true;
      continue;
    }
    if (c == kWordFieldEnd) {
      if (!inResult.empty()) inResult.pop_back();
      continue;
    }
    // One enclosing field still in its code is enough to leave the unit out, so the result of a
    // field nested in another's code does not show. Note marks there are not counted either.
    if (std::find(inResult.begin(), inResult.end(), false) != inResult.end()) continue;
    if (c == kWordNoteMark) {
      // The mark is counted hidden or not: the word processor numbers every such note.
      const WideString mark = noteMark();
      if (!hidden[i]) out += mark;
      continue;
    }
    if (hidden[i]) continue;
    if (c == u'\r' || c == u'\x0B') {
      // Of the other control characters only the tab is kept.
      out += u'\n';
    } else if (c >= u' ' || c == u'\t') {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The keyboard and the stream are held by reference and must outlive this object. The callback is
// called without a test, so it must not be empty.
TQZWordDocuments::TQZWordDocuments(std::shared_ptr<IWordApplication> application,
                                   TWordKeyboard& keyboard, std::ostream& out,
                                   std::function<void()> documentsChanged)
    : FApp(std::move(application)),
      FKeyboard(keyboard),
      FOut(out),
      FDocumentsChanged(std::move(documentsChanged)) {}

const char* TQZWordDocuments::Help() { return kHelp; }

TRef<IWordDocument> TQZWordDocuments::Active() {
  // Commands that need a document but not its object call this just for the raise.
  if (FApp->Documents()->Count() == 0) throw EWarning(u"No document is open");
  return FApp->ActiveDocument();
}

WideString TQZWordDocuments::TypingPlace() {
  if (FApp->Documents()->Count() == 0) return {};
  auto doc = FApp->ActiveDocument();
  WideString place = doc->Name();
  auto at = FApp->Selection()->Range();
  auto notes = doc->Footnotes();
  // Notes count from 1. The cursor is in a note when its range lies within the range of the note's
  // text; the first that fits is named.
  for (int32_t i = 1; i <= notes->Count(); ++i) {
    if (at->InRange(*notes->Item(i)->Range())) return place + u", note " + IntToStr(i);
  }
  return place;
}

WideString TQZWordDocuments::ShowDocument(IWordDocument& doc) {
  auto content = doc.Content();
  const WideString text = content->Text();
  const int32_t start = content->Start();
  std::vector<bool> hidden(text.size(), false);
  // Takes each unit of the text to fill one position, so the end is start plus the text's size and
  // each index in hidden matches the same index in text.
  FindHidden([&doc](int32_t s, int32_t e) { return doc.Range(s, e); }, start,
             start + static_cast<int32_t>(text.size()), hidden, start);
  int32_t numbered = 0;
  // The number each automatically numbered note shows, by the notes' order in the text.
  std::vector<int32_t> numbers;
  WideString out = ReaderText(text, hidden, [&] {
    numbers.push_back(++numbered);
    return Raised(numbered);
  });
  auto notes = doc.Footnotes();
  const int32_t count = notes->Count();
  if (count == 0) return out;
  out += u"--- notes\n";
  size_t automatic = 0;
  for (int32_t i = 1; i <= count; ++i) {
    auto note = notes->Item(i);
    const WideString reference = note->Reference()->Text();
    WideString mark = reference;
    // A note with a mark of its own keeps it and does not advance the count. For an automatic
    // note, a "*" note and another automatic one, numbers holds 1 and 2 and the list reads "1.",
    // "*.", "2.". If the text gave fewer marks than there are notes, the note's own position
    // stands in.
    if (reference == WideString(1, kWordNoteMark)) {
      mark = automatic < numbers.size() ? IntToStr(numbers[automatic]) : IntToStr(i);
      ++automatic;
    }
    auto body = note->Range();
    const WideString noteText = body->Text();
    const int32_t bodyStart = body->Start();
    std::vector<bool> noteHidden(noteText.size(), false);
    FindHidden(
        [&note](int32_t s, int32_t e) {
          // Each question narrows a range taken from the note itself, since these positions are
          // those of the note's text; doc.Range serves the main text above.
          auto range = note->Range();
          range->SetRange(s, e);
          return range;
        },
        bodyStart, bodyStart + static_cast<int32_t>(noteText.size()), noteHidden, bodyStart);
    // A note mark inside the note's text shows as nothing, because the number is put in front
    // below.
    WideString shown = ReaderText(noteText, noteHidden, [] { return WideString(); });
    while (!shown.empty() && shown.back() == u'\n') shown.pop_back();
    out += mark + u". " + shown + u"\n";
  }
  return out;
}

bool TQZWordDocuments::Run(const TQZWordLine& line) {
  const std::string& command = line.Command;
  const WideString arg = UTF8ToWide(line.Rest);
  if (command == "new") {
    if (arg.empty()) {
      FApp->Documents()->Add();
    } else {
      FApp->Documents()->Add(arg);
    }
    // Runs after the document call, so a template that cannot be opened raises first and no change
    // is reported.
    FDocumentsChanged();
  } else if (command == "open") {
    if (arg.empty()) throw EArgumentError(u"open takes the name of a document file");
    FApp->Documents()->Open(arg);
    FDocumentsChanged();
  } else if (command == "close") {
    line.NoWords();
    Active()->Close(wdDoNotSaveChanges);
    FDocumentsChanged();
  } else if (command == "save") {
    if (arg.empty()) throw EArgumentError(u"save takes the name of the file to write");
    auto doc = Active();
    doc->SaveAs(arg);
    FOut << "Saved " << U8(doc->Name()) << "\n";
  } else if (command == "type") {
    Active();
    // Uses Text, not the trimmed Rest, so blanks at either end reach the document.
    FKeyboard.TypeText(Typed(line.Text));
  } else if (command == "key") {
    uint32_t key = 0;
    uint8_t modifiers = 0;
    if (!ParseKeyName(arg, key, modifiers)) throw EArgumentError(u"Unknown key " + arg);
    FKeyboard.PressKey(key, modifiers);
  } else if (command == "move") {
    Active();
    // A negative number moves back: after "One two", "move -4" leaves the cursor right behind
    // "One".
    FApp->Selection()->Move(
        wdCharacter, NumberOf(line.Rest,
                              u"move takes a number of characters (\"home\" and \"end\" go to the "
                              u"start and the end)"));
  } else if (command == "home" || command == "end") {
    line.NoWords();
    auto doc = Active();
    // The last position lies behind the closing paragraph mark, so one is taken off: for "Hello"
    // and its mark the end is 6 and the cursor goes to 5.
    const int32_t at = command == "home" ? 0 : doc->Content()->End() - 1;
    FApp->Selection()->SetRange(at, at);
  } else if (command == "select") {
    const auto w = line.Words();
    if (w.size() != 2) throw EArgumentError(u"select takes a START and an END position");
    Active();
    // Both words become numbers before the selection is touched, so a bad one leaves it where it
    // was.
    FApp->Selection()->SetRange(NumberOf(w[0], u"select takes a START position"),
                                NumberOf(w[1], u"select takes an END position"));
  } else if (command == "footnote") {
    line.NoWords();
    // As the word processor's Insert Footnote: the note's mark at the cursor, the cursor in the
    // note's text, where what is typed (or inserted) goes until "back".
    auto doc = Active();
    auto note = doc->Footnotes()->Add(*FApp->Selection()->Range());
    auto text = note->Range();
    // Collapsed to its end, the range is a cursor behind any text the new note already has; Select
    // then makes it the place where "type" writes.
    text->Collapse(wdCollapseEnd);
    text->Select();
  } else if (command == "back") {
    line.NoWords();
    auto doc = Active();
    auto at = FApp->Selection()->Range();
    auto notes = doc->Footnotes();
    for (int32_t i = 1; i <= notes->Count(); ++i) {
      auto note = notes->Item(i);
      if (!at->InRange(*note->Range())) continue;
      auto reference = note->Reference();
      // Without the collapse the mark itself would be selected, not the place behind it.
      reference->Collapse(wdCollapseEnd);
      reference->Select();
      // Leaves from inside the loop, so the raise below is reached only when no note holds the
      // cursor.
      return true;
    }
    throw EArgumentError(u"The cursor stands in no note");
  } else if (command == "markup") {
    line.NoWords();
    // The reference that Active returns lives to the end of the statement, which keeps the
    // document held while it is described.
    FOut << U8(DescribeWordDocument(*Active())) << "\n";
  } else if (command == "show") {
    line.NoWords();
    FOut << U8(ShowDocument(*Active()));
  } else {
    return false;
  }
  return true;
}

}  // namespace qz::apps::qzword
