/*
 * Reads a text markup into a document model and writes a model back as that markup. The builder
 * walks the input once and gathers cells, objects and bookmarks in fragments, which then fill the
 * model's stories; variables, styles and settings enter the model as they are met. The describer
 * walks the cells of each story and collects characters of one format in a run, which has to be
 * flushed before other output. Both directions share the construct heads and the flag names, so a
 * change to either list affects reading and writing alike.
 */
#include "hosts/word/WordMarkup.h"

#include <algorithm>
#include <climits>
#include <map>

namespace qz::hosts::word {

using qz::WideChar;
using qz::WideString;
using qz::WideStringView;

namespace {

constexpr WideChar kPilcrow = 0x00B6;
// What has to follow an opening brace to make it a construct; before other text the brace is
// plain. Content and EscapeRun both decide by this list, so a construct that is not listed here is
// read as text.
constexpr WideStringView kHeads[] = {u"F|",      u"F:", u"N|", u"N:", u"B:", u"/B:", u"A:",
                                     u"\u00B6:", u"V:", u"T|", u"Y:", u"D:", u"M:",  u"^}",
                                     u"/^}",     u"U:", u"S}", u"H|", u"H:", u"P:"};

// "{B:x}" opens a construct, "{Bx}" is plain text. The comparison minds letter case.
bool HeadAt(WideStringView s, size_t at) {
  if (at >= s.size() || s[at] != u'{') return false;
  const WideStringView rest = s.substr(at + 1);
  return std::any_of(std::begin(kHeads), std::end(kHeads),
                     [&](WideStringView h) { return rest.substr(0, h.size()) == h; });
}

// The highest digit comes first, padded or cut to the given count: 0x41 in four digits is "0041".
WideString Hex(uint32_t value, int digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  WideString text;
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

int HexDigit(WideChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::vector<WideString> Split(WideStringView text, WideChar separator) {
  std::vector<WideString> parts;
  size_t start = 0;
  // Runs one past the end so that the last part is closed too. Empty parts are dropped: "b,,i"
  // gives "b" and "i", and an empty text gives no parts.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (i > start) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// ----- attributes -----------------------------------------------------------------------------

struct TFlagName {
  uint16_t Flag;
  WideStringView Name;
};
// CharAttrs writes the flags in this order, and ApplyAttrs finds a bare token here by its exact
// name.
constexpr TFlagName kFlagNames[] = {
    {TWordCharFormat::Bold, u"b"},          {TWordCharFormat::Italic, u"i"},
    {TWordCharFormat::Underline, u"ul"},    {TWordCharFormat::Strike, u"strike"},
    {TWordCharFormat::SmallCaps, u"scaps"}, {TWordCharFormat::Superscript, u"super"},
    {TWordCharFormat::Subscript, u"sub"},   {TWordCharFormat::Hidden, u"v"}};

// A name as an attribute: key=name, or, when the name holds what the markup uses, its units in
// hexadecimal after the key with an "x".
WideString NameAttr(const WideString& key, const WideString& name) {
  // A comma would split the token and a bar would end the attributes, so the name "A,B" under the
  // key "f" becomes "fx=0041002C0042". An equals sign may stay, because the reader splits at the
  // first one.
  const bool plainName = std::none_of(name.begin(), name.end(), [](WideChar c) {
    return c < 0x20 || c == u',' || c == u'|' || c == u'{' || c == u'}' || c == u'\\';
  });
  if (plainName) return key + u"=" + name;
  WideString hex;
  for (const WideChar c : name) hex += Hex(c, 4);
  return key + u"x=" + hex;
}

WideString UnHex(WideStringView value) {
  WideString name;
  // Four digits make one unit: "00410042" gives "AB". A shorter remainder is dropped, and a
  // character that is no hexadecimal digit counts as 0.
  for (size_t i = 0; i + 4 <= value.size(); i += 4) {
    uint32_t unit = 0;
    for (size_t k = i; k < i + 4; ++k) unit = unit * 16 + std::max(HexDigit(value[k]), 0);
    name += static_cast<WideChar>(unit);
  }
  return name;
}

WideString CharAttrs(const TWordCharFormat& f) {
  std::vector<WideString> tokens;
  const TWordCharFormat plain;
  // The font and size are written only where they differ from a default format, and the colour
  // only when it is not negative.
  if (f.FontName != plain.FontName) tokens.push_back(NameAttr(u"f", f.FontName));
  if (f.Size != plain.Size) tokens.push_back(u"fs=" + qz::IntToStr(f.Size));
  if (f.Color >= 0) {
    // Swaps the lowest and the third byte, as the markup has them the other way round: 0x3366CC is
    // written "CC6633". ApplyAttrs swaps them back.
    const auto rgb = static_cast<uint32_t>(((f.Color & 0xFF) << 16) | (f.Color & 0xFF00) |
                                           ((f.Color >> 16) & 0xFF));
    tokens.push_back(u"cf=" + Hex(rgb, 6));
  }
  for (const auto& [flag, name] : kFlagNames) {
    if (f.Has(flag)) tokens.emplace_back(name);
  }
  WideString text;
  for (const auto& t : tokens) text += (text.empty() ? u"" : u",") + t;
  return text;
}

WideString ParaAttrs(const TWordParaFormat& p) {
  std::vector<WideString> tokens;
  auto number = [&](const char16_t* name, int32_t value) {
    // A zero is left out; ApplyParaAttrs begins with a new format for each mark, so nothing
    // carries over from the paragraph before.
    if (value != 0) tokens.push_back(WideString(name) + u"=" + qz::IntToStr(value));
  };
  number(u"li", p.LeftIndent);
  number(u"fi", p.FirstLineIndent);
  number(u"sb", p.SpaceBefore);
  number(u"sa", p.SpaceAfter);
  number(u"sl", p.LineSpacing);
  if (p.LineMultiple) tokens.emplace_back(u"slmult");
  static constexpr const char16_t* kAlign[] = {u"", u"q=c", u"q=r", u"q=j"};
  // Alignment 0 has no token, and the bounds keep the index inside the table: 1 gives "q=c" and 3
  // gives "q=j".
  if (p.Alignment > 0 && p.Alignment < 4) tokens.emplace_back(kAlign[p.Alignment]);
  if (!p.TabStops.empty()) {
    WideString tabs = u"tx=";
    for (size_t i = 0; i < p.TabStops.size(); ++i) {
      // Stops are joined by a slash because the comma already separates the tokens: 720 and 1440
      // give "tx=720/1440".
      tabs += (i ? u"/" : u"") + qz::IntToStr(p.TabStops[i]);
    }
    tokens.push_back(tabs);
  }
  if (!p.Style.empty()) tokens.push_back(NameAttr(u"st", p.Style));
  WideString text;
  for (const auto& t : tokens) text += (text.empty() ? u"" : u",") + t;
  return text;
}

// ----- the builder ----------------------------------------------------------------------------

class TBuilder {
 public:
  // The markup is held as a view, so the caller's text has to live until Build returns.
  TBuilder(TWordDocModel& model, WideStringView markup) : FModel(model), FIn(markup) {}
  TWordMarkupSelection Build();

 private:
  // Where content goes: the main text, a field's code in it, a note, a text frame.
  enum class TWhere { Main, MainCode, Note, Frame, Header };

  [[noreturn]] void Fail(const char16_t* what) const {
    // The position is where reading stands now, which can lie behind the text complained of.
    // Constructs read before it, such as {V:}, have already changed the model.
    throw qz::EArgumentError(qz::Format(u"Markup %s at %d", {what, static_cast<int>(FPos)}));
  }
  bool AtEnd() const { return FPos >= FIn.size(); }
  // The 0 at the end of the markup equals no character that Expect asks for, so a missing brace or
  // bar is reported there as well.
  WideChar Peek() const { return AtEnd() ? 0 : FIn[FPos]; }
  WideChar Peek2() const { return FPos + 1 < FIn.size() ? FIn[FPos + 1] : 0; }
  void Expect(WideChar c) {
    if (Peek() != c) Fail(c == u'}' ? u"misses a closing brace" : u"misses a bar");
    ++FPos;
  }
  bool Escape(WideChar& c);
  void Content(TWordFragment& out, uint32_t fmt, bool inPart, TWhere where);
  WideString Raw();
  int PartsAhead() const;
  void Construct(TWordFragment& out, uint32_t fmt, TWhere where);
  void Field(TWordFragment& out, uint32_t fmt, TWhere where);
  void Note(TWordFragment& out, uint32_t fmt);
  void Section(TWordFragment& out, uint32_t fmt, TWhere where);
  void HeaderFooter(TWhere where);
  uint32_t ApplyAttrs(uint32_t fmt, WideStringView attrs);
  uint32_t ApplyParaAttrs(WideStringView attrs);
  static void FinalMark(TWordFragment& fragment);
  void Fill(TWordStory& story, TWordFragment& fragment);

  TWordDocModel& FModel;
  WideStringView FIn;
  size_t FPos = 0;
  // Points at a local variable of Build and is good only while that runs; Section uses it to tell
  // the main text from other fragments.
  TWordFragment* FMain = nullptr;
  // Bookmarks begun and not yet ended, by name, with the fragment and the cell index where each
  // began. It must be empty when the markup ends.
  std::map<WideString, std::pair<TWordFragment*, int32_t>> FOpen;
  // Counted in cells of the main text. Build takes a negative start as no selection, and a
  // negative end as an insertion point at the start.
  TWordMarkupSelection FSelection;
  // The header and footer of the section being read (nullptr: linked to the previous one's).
  std::unique_ptr<TWordFragment> FHeader;
  std::unique_ptr<TWordFragment> FFooter;
  // The paragraph styles named, added to the document's styles after those it gives ({Y:}).
  std::vector<WideString> FNamedStyles;
};

TWordMarkupSelection TBuilder::Build() {
  TWordFragment main;
  FMain = &main;
  Content(main, 0, false, TWhere::Main);
  if (!FOpen.empty()) Fail(u"leaves a bookmark open");
  Fill(FModel.Main(), main);
  // The main story has to be filled first, since the breaks in its text make the sections. A
  // header or footer still held here was read after the last break and so belongs to the last
  // section.
  TWordSectionRec& lastSection = FModel.SectionAt(FModel.SectionCount() - 1);
  if (FHeader) FModel.SetSectionStory(lastSection, false, *FHeader);
  if (FFooter) FModel.SetSectionStory(lastSection, true, *FFooter);
  auto& styles = FModel.Styles;
  // Waiting until all is read lets a {Y:} count even when it stands behind the paragraph that
  // names the style. Names are compared without letter case, and a name used twice is found the
  // second time.
  for (const WideString& name : FNamedStyles) {
    if (std::none_of(styles.begin(), styles.end(),
                     [&](const auto& s) { return qz::SameText(s.Name, name); })) {
      styles.push_back({name, WideString(kWordDefaultFont), 24});
    }
  }
  FModel.CanonicalStyleNames();
  const int32_t last = FModel.Main().Text.Length() - 1;
  if (FSelection.Start >= 0) {
    // Keeps the selection in front of the final mark. In "ab¶{^}" the start is read as 3, but the
    // written mark becomes the final one, the story has 3 cells, and the start is pulled back to
    // 2.
    FSelection.Start = std::min(FSelection.Start, last);
    FSelection.End =
        std::clamp(FSelection.End < 0 ? FSelection.Start : FSelection.End, FSelection.Start, last);
  }
  return FSelection;
}

// "a" and "a¶" both end up as one paragraph and "a¶¶" as two, because a single mark is taken off.
// It leaves FinalPara set in either case, which Fill relies on.
void TBuilder::FinalMark(TWordFragment& fragment) {
  // The story's last paragraph mark, written or not, is its final mark.
  if (!fragment.Cells.empty() && fragment.Cells.back().Ch == kWordParagraph &&
      fragment.Cells.back().Obj == 0) {
    fragment.FinalPara = fragment.Cells.back().Para;
    fragment.FinalFmt = fragment.Cells.back().Fmt;
    fragment.Cells.pop_back();
  } else {
    fragment.FinalPara = 0;
    fragment.FinalFmt = 0;
  }
}

void TBuilder::Fill(TWordStory& story, TWordFragment& fragment) {
  FinalMark(fragment);
  const uint32_t para = *fragment.FinalPara;
  const uint32_t fmt = fragment.FinalFmt;
  // The final formats were read out above and are set on the mark below, so the fragment goes into
  // the story without them.
  fragment.FinalPara.reset();
  const int32_t last = story.Text.Length() - 1;
  // The range stops before the story's own final mark, which stays in place and only takes on new
  // formats.
  FModel.Replace(story, 0, last, fragment);
  // The length is asked again because the replacement has changed it.
  const int32_t mark = story.Text.Length() - 1;
  story.Text.Modify(mark, mark + 1, [&](TWordCell& c) {
    c.Para = para;
    c.Fmt = fmt;
  });
}

bool TBuilder::Escape(WideChar& c) {
  // False means that nothing was consumed and c is untouched, so callers can try this first on
  // each character.
  if (Peek() != u'\\') return false;
  ++FPos;
  if (AtEnd()) Fail(u"ends in a backslash");
  // Steps past the character before it is judged, so the position in an error message lies just
  // behind the escape.
  const WideChar e = FIn[FPos++];
  switch (e) {
    case u'\\':
    case u'{':
    case u'}':
    case u'|':
    case kPilcrow:
      c = e;
      return true;
    case u't':
      c = u'\t';
      return true;
    case u'v':
      c = kWordLineBreak;
      return true;
    case u'f':
      c = kWordPageBreak;
      return true;
    default:
      Fail(u"has an unknown escape");
  }
}

void TBuilder::Content(TWordFragment& out, uint32_t fmt, bool inPart, TWhere where) {
  // Counts plain braces, so that in "{A:b|x{y}z}" the brace after y closes the plain one and the
  // next one ends the part.
  int depth = 0;
  auto text = [&](WideChar c) { out.Cells.push_back({c, fmt, 0, 0}); };
  while (!AtEnd()) {
    const WideChar c = FIn[FPos];
    WideChar escaped = 0;
    // Escapes come first, so an escaped brace or bar is text and does not touch the depth.
    if (Escape(escaped)) {
      text(escaped);
    } else if (c == u'{') {
      if (HeadAt(FIn, FPos)) {
        Construct(out, fmt, where);
      } else {
        ++depth;
        text(c);
        ++FPos;
      }
    } else if (c == u'}') {
      if (depth == 0) {
        // The brace or bar that ends a part is left unread; the caller checks it with Expect or
        // looks whether another part follows.
        if (inPart) return;
        Fail(u"closes a brace nothing opened");
      }
      --depth;
      text(c);
      ++FPos;
    } else if (c == u'|' && inPart) {
      return;
    } else if (c == kPilcrow) {
      // A bare pilcrow gives a mark with paragraph format 0; attributes need the "{¶:" form.
      out.Cells.push_back({kWordParagraph, fmt, 0, 0});
      ++FPos;
    } else {
      text(c);
      ++FPos;
    }
  }
  if (inPart) Fail(u"leaves a construct open");
}

WideString TBuilder::Raw() {
  WideString text;
  // Paired braces belong to the text: in "{V:n|a{b}c}" the value is "a{b}c". An unescaped bar ends
  // the text at any depth, and the ending character is left for the caller.
  int depth = 0;
  while (!AtEnd()) {
    const WideChar c = FIn[FPos];
    WideChar escaped = 0;
    if (Escape(escaped)) {
      text += escaped;
    } else if (c == u'{' && FIn.substr(FPos, 3) == u"{U:") {
      // The unit form is the one construct understood in raw text; without it a control character
      // written by EscapeRaw would not come back. The digits start behind the three characters
      // "{U:".
      const size_t close = FIn.find(u'}', FPos);
      if (close == WideStringView::npos) Fail(u"leaves a unit open");
      uint32_t value = 0;
      for (size_t i = FPos + 3; i < close; ++i) {
        const int d = HexDigit(FIn[i]);
        if (d < 0) Fail(u"has a unit that is not hexadecimal");
        value = value * 16 + d;
      }
      text += static_cast<WideChar>(value);
      FPos = close + 1;
    } else if (c == u'{') {
      ++depth;
      text += c;
      ++FPos;
    } else if (c == u'}' && depth > 0) {
      --depth;
      text += c;
      ++FPos;
    } else if (c == u'}' || c == u'|') {
      return text;
    } else {
      text += c;
      ++FPos;
    }
  }
  return text;
}

int TBuilder::PartsAhead() const {
  // Counts the parts of the construct whose first part starts here, skipping what is nested.
  int parts = 1;
  // A bar counts only at depth 0, so "x{A:b|y}|z}" has two parts. The reading position does not
  // move.
  int depth = 0;
  for (size_t i = FPos; i < FIn.size(); ++i) {
    const WideChar c = FIn[i];
    if (c == u'\\') {
      // Skips the escaped character, which would otherwise count as a brace or bar.
      ++i;
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (depth == 0) return parts;
      --depth;
    } else if (c == u'|' && depth == 0) {
      ++parts;
    }
  }
  return parts;
}

// Expects the position at a brace for which HeadAt held. The head is therefore known to be there,
// and each branch steps over it by its length without checking it again.
void TBuilder::Construct(TWordFragment& out, uint32_t fmt, TWhere where) {
  ++FPos;  // the brace
  const WideChar kind = FIn[FPos];
  if (kind == u'F') {
    Field(out, fmt, where);
  } else if (kind == u'N') {
    if (where != TWhere::Main) Fail(u"puts a note outside the main text or in a field's code");
    Note(out, fmt);
  } else if (kind == u'A') {
    FPos += 2;
    const WideString attrs = Raw();
    Expect(u'|');
    // The attributes go on top of the surrounding format, so in "{A:b|x{A:i|y}}" the x is bold and
    // the y bold and italic.
    Content(out, ApplyAttrs(fmt, attrs), true, where);
    Expect(u'}');
  } else if (kind == kPilcrow) {
    FPos += 2;
    const WideString attrs = Raw();
    Expect(u'}');
    out.Cells.push_back({kWordParagraph, fmt, ApplyParaAttrs(attrs), 0});
  } else if (kind == u'^' || (kind == u'/' && Peek2() == u'^')) {
    // The branch for "/^" has to come before the bookmark branch, which takes each remaining "/".
    FPos += kind == u'^' ? 1 : 2;
    Expect(u'}');
    // The number of cells so far is the position in the main text. Selection marks in notes,
    // frames and headers are read but have no effect.
    if (where == TWhere::Main || where == TWhere::MainCode) {
      (kind == u'^' ? FSelection.Start : FSelection.End) = static_cast<int32_t>(out.Cells.size());
    }
  } else if (kind == u'B' || kind == u'/') {
    const bool start = kind == u'B';
    // Steps over "B:" or "/B:".
    FPos += start ? 2 : 3;
    const WideString name = Raw();
    Expect(u'}');
    const auto at = static_cast<int32_t>(out.Cells.size());
    if (start) {
      FOpen[name] = {&out, at};
    } else {
      const auto it = FOpen.find(name);
      // Positions are counted within one fragment, so a bookmark begun in the main text cannot end
      // in a note or a frame.
      if (it == FOpen.end() || it->second.first != &out) Fail(u"ends a bookmark it did not start");
      // The end is the index after the last cell covered: "{B:n}ab{/B:n}" at the start of a text
      // gives 0 and 2.
      out.Bookmarks.push_back({name, it->second.second, at});
      FOpen.erase(it);
    }
  } else if (kind == u'V') {
    FPos += 2;
    const WideString name = Raw();
    Expect(u'|');
    const WideString value = Raw();
    Expect(u'}');
    FModel.SetVariable(name, value);
  } else if (kind == u'T') {
    FPos += 2;
    TWordFragment frame;
    // A frame starts from character format 0, whatever surrounds it, and adds no cell to the text
    // it is written in.
    Content(frame, 0, true, TWhere::Frame);
    Expect(u'}');
    Fill(FModel.AddTextFrame(), frame);
  } else if (kind == u'Y') {
    FPos += 2;
    TWordStyleDef style;
    style.Name = Raw();
    Expect(u'|');
    style.FontName = Raw();
    Expect(u'|');
    // A size that is no number becomes 24, the size Build gives to styles that are only named.
    style.Size = qz::StrToIntDef(Raw(), 24);
    Expect(u'}');
    auto& styles = FModel.Styles;
    const auto it = std::find_if(styles.begin(), styles.end(),
                                 [&](const auto& s) { return qz::SameText(s.Name, style.Name); });
    // An existing style of that name, letter case aside, is replaced where it stands, which keeps
    // the order of the list.
    if (it != styles.end()) {
      *it = style;
    } else {
      styles.push_back(style);
    }
  } else if (kind == u'D') {
    FPos += 2;
    const WideString setting = Raw();
    Expect(u'}');
    if (setting.substr(0, 4) != u"tab=") Fail(u"has an unknown document setting");
    FModel.DefaultTabStop = qz::StrToIntDef(setting.substr(4), 720);
  } else if (kind == u'M') {
    FPos += 2;
    TWordSubdocRec subdoc;
    subdoc.FileName = Raw();
    Expect(u'}');
    FModel.Subdocuments.push_back(subdoc);
  } else if (kind == u'S') {
    Section(out, fmt, where);
  } else if (kind == u'H') {
    HeaderFooter(where);
  } else if (kind == u'P') {
    FPos += 2;
    const int32_t number = qz::StrToIntDef(Raw(), 0);
    Expect(u'|');
    const WideString value = Raw();
    Expect(u'}');
    // Property numbers start at 1 and the array at 0, so "{P:1|x}" sets Properties[0]. Text that
    // is no number becomes 0 and is refused here.
    if (number < 1 || number > TWordDocModel::kPropertyCount) {
      Fail(u"has an unknown document property");
    }
    FModel.Properties[number - 1] = value;
  } else if (kind == u'U') {
    FPos += 2;
    uint32_t value = 0;
    for (; !AtEnd() && FIn[FPos] != u'}'; ++FPos) {
      const int d = HexDigit(FIn[FPos]);
      if (d < 0) Fail(u"has a unit that is not hexadecimal");
      value = value * 16 + d;
    }
    Expect(u'}');
    // The cell carries no object, so even a code that otherwise marks a field or a note stands
    // here as a bare character.
    out.Cells.push_back({static_cast<WideChar>(value), fmt, 0, 0});
  } else {
    Fail(u"has an unknown construct");
  }
}

void TBuilder::Field(TWordFragment& out, uint32_t fmt, TWhere where) {
  ++FPos;  // F
  // INT_MIN stands for no type given. It cannot be -1, since that is what an unreadable number
  // after "F:" becomes, and such a type is kept.
  int32_t type = INT_MIN;
  if (Peek() == u':') {
    ++FPos;
    type = qz::StrToIntDef(Raw(), -1);
  }
  Expect(u'|');
  out.Objects.emplace_back();
  // Object numbers start at 1, because 0 in a cell means no object. The field's begin, separator
  // and end cells share this number.
  const auto object = static_cast<uint32_t>(out.Objects.size());
  const size_t begin = out.Cells.size();
  out.Cells.push_back({kWordFieldBegin, fmt, 0, object});
  // A code holds no note.
  Content(out, fmt, true, where == TWhere::Main ? TWhere::MainCode : where);
  const size_t codeEnd = out.Cells.size();
  WideString data;
  // The result and the data are optional: "{F|PAGE|1|d}" has the result "1" and the data "d".
  // Without a second part the field gets no separator cell.
  if (Peek() == u'|') {
    ++FPos;
    out.Cells.push_back({kWordFieldSeparator, fmt, 0, object});
    Content(out, fmt, true, where);
    if (Peek() == u'|') {
      ++FPos;
      data = Raw();
    }
  }
  Expect(u'}');
  out.Cells.push_back({kWordFieldEnd, fmt, 0, object});
  WideString code;
  // Takes each cell behind the begin mark up to the end of the code, including the marks and
  // results of fields nested in it.
  for (size_t k = begin + 1; k < codeEnd; ++k) code += out.Cells[k].Ch;
  // Fetched by number only now: a nested field may have enlarged Objects, and a reference taken
  // before Content could point at freed memory.
  TWordFragmentObject& field = out.Objects[object - 1];
  field.FieldType = type == INT_MIN ? FieldTypeOfCode(code) : type;
  field.Data = std::move(data);
}

void TBuilder::Section(TWordFragment& out, uint32_t fmt, TWhere where) {
  FPos += 2;  // S}
  // A break inside {A:} in the main text is allowed, as that passes on the same fragment; inside a
  // field's code it is not.
  if (where != TWhere::Main || &out != FMain) Fail(u"puts a section break outside the main text");
  // A section ends with a paragraph.
  if (out.Cells.empty() || out.Cells.back().Ch != kWordParagraph) {
    out.Cells.push_back({kWordParagraph, fmt, 0, 0});
  }
  out.Objects.emplace_back();
  TWordFragmentObject& section = out.Objects.back();
  section.IsSection = true;
  // Moving leaves both pointers null, so the next section counts as linked unless it brings its
  // own header or footer.
  section.Header = std::move(FHeader);
  section.Footer = std::move(FFooter);
  out.Cells.push_back({kWordSectionBreak, 0, 0, static_cast<uint32_t>(out.Objects.size())});
}

void TBuilder::HeaderFooter(TWhere where) {
  ++FPos;  // H
  bool footer = false;
  if (Peek() == u':') {
    ++FPos;
    const WideString which = Raw();
    if (which != u"f") Fail(u"has an unknown header kind");
    footer = true;
  }
  Expect(u'|');
  // Checked before the content is read, so headers cannot nest: their content is read with
  // TWhere::Header.
  if (where != TWhere::Main) Fail(u"puts a header outside the main text");
  auto story = std::make_unique<TWordFragment>();
  Content(*story, 0, true, TWhere::Header);
  Expect(u'}');
  // No Fill follows for this fragment, so the final mark is taken off here and its formats travel
  // inside the fragment. The story then waits for the next section break or the end of Build.
  FinalMark(*story);
  (footer ? FFooter : FHeader) = std::move(story);
}

void TBuilder::Note(TWordFragment& out, uint32_t fmt) {
  ++FPos;  // N
  WideString mark;
  if (Peek() == u':') {
    ++FPos;
    mark = Raw();
  }
  Expect(u'|');
  out.Objects.emplace_back();
  const auto object = static_cast<uint32_t>(out.Objects.size());
  auto body = std::make_unique<TWordFragment>();
  if (mark.empty()) {
    out.Cells.push_back({kWordNoteMark, fmt, 0, object});
  } else {
    // A mark of its own gives one cell per character, all with the same object number; an
    // automatic note has a single mark cell.
    for (const WideChar c : mark) out.Cells.push_back({c, fmt, 0, object});
  }
  // The first part can be the head or already the body, and only counting tells: "{N|body}" has
  // one part, "{N|head|body}" two.
  if (PartsAhead() >= 2) {
    Content(*body, 0, true, TWhere::Note);
    Expect(u'|');
  } else {
    // Builds the standard head, a superscript copy of the mark and a blank, which the describer
    // recognises and leaves out.
    TWordCharFormat super;
    super.Set(TWordCharFormat::Superscript, true);
    const uint32_t superFmt = FModel.Formats().Char(super);
    const WideString shown = mark.empty() ? WideString(1, kWordNoteMark) : mark;
    for (const WideChar c : shown) body->Cells.push_back({c, superFmt, 0, 0});
    body->Cells.push_back({u' ', 0, 0, 0});
  }
  // Cells before this offset are the head. For the mark "ab" with the standard head it is 3: two
  // characters and the blank.
  body->BodyOffset = static_cast<int32_t>(body->Cells.size());
  Content(*body, 0, true, TWhere::Note);
  Expect(u'}');
  FinalMark(*body);
  TWordFragmentObject& note = out.Objects[object - 1];
  note.IsNote = true;
  note.Mark = mark;
  note.Body = std::move(body);
}

uint32_t TBuilder::ApplyAttrs(uint32_t fmt, WideStringView attrs) {
  TWordCharFormat f = FModel.Formats().CharAt(fmt);
  // Tokens act from left to right on the surrounding format, so "plain,b" leaves bold alone while
  // "b,plain" leaves the default format.
  for (const WideString& token : Split(attrs, u',')) {
    const size_t eq = token.find(u'=');
    const WideString key = token.substr(0, eq);
    // A token without an equals sign is a key with an empty value, as the flags are.
    const WideString value = eq == WideString::npos ? WideString() : token.substr(eq + 1);
    if (key == u"f") {
      f.FontName = value;
    } else if (key == u"fx") {
      f.FontName = UnHex(value);
    } else if (key == u"fs") {
      f.Size = qz::StrToIntDef(value, 24);
    } else if (key == u"cf") {
      uint32_t rgb = 0;
      for (const WideChar c : value) rgb = rgb * 16 + std::max(HexDigit(c), 0);
      f.Color = static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    } else if (key == u"plain") {
      f = TWordCharFormat{};
    } else {
      const auto it = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                   [&](const TFlagName& n) { return n.Name == key; });
      if (it == std::end(kFlagNames)) Fail(u"has an unknown character attribute");
      // Flags are only switched on here; "plain" is the token that takes them away.
      f.Set(it->Flag, true);
    }
  }
  return FModel.Formats().Char(f);
}

uint32_t TBuilder::ApplyParaAttrs(WideStringView attrs) {
  TWordParaFormat p;
  for (const WideString& token : Split(attrs, u',')) {
    const size_t eq = token.find(u'=');
    const WideString key = token.substr(0, eq);
    const WideString value = eq == WideString::npos ? WideString() : token.substr(eq + 1);
    // Worked out for each token, also for those that hold no number; the branches that need text
    // ignore it.
    const int32_t number = qz::StrToIntDef(value, 0);
    if (key == u"li") {
      p.LeftIndent = number;
    } else if (key == u"fi") {
      p.FirstLineIndent = number;
    } else if (key == u"sb") {
      p.SpaceBefore = number;
    } else if (key == u"sa") {
      p.SpaceAfter = number;
    } else if (key == u"sl") {
      p.LineSpacing = number;
    } else if (key == u"slmult") {
      p.LineMultiple = true;
    } else if (key == u"st" || key == u"stx") {
      // A paragraph style the document does not have yet is added with the default font.
      const WideString name = key == u"st" ? value : UnHex(value);
      // Normal is kept as an empty name, which keeps it out of FNamedStyles and out of the
      // described attributes.
      p.Style = qz::SameText(name, u"Normal") ? WideString() : name;
      if (!p.Style.empty()) FNamedStyles.push_back(p.Style);
    } else if (key == u"q") {
      p.Alignment = value == u"c" ? waCenter : value == u"r" ? waRight : waJustify;
    } else if (key == u"tx") {
      for (const WideString& tab : Split(value, u'/'))
        p.TabStops.push_back(qz::StrToIntDef(tab, 0));
      // The stops are kept in ascending order however they are written: "tx=1440/720" is stored as
      // 720 and 1440.
      std::sort(p.TabStops.begin(), p.TabStops.end());
    } else {
      Fail(u"has an unknown paragraph attribute");
    }
  }
  return FModel.Formats().Para(p);
}

// ----- the describer --------------------------------------------------------------------------

class TDescriber {
 public:
  explicit TDescriber(TWordDocModel& model) : FModel(model), FFormats(model.Formats()) {}
  WideString Describe();

 private:
  // Describes start..end of the story with the bookmark events up to eventLimit (end when -1).
  void Story(TWordStory& story, int32_t start, int32_t end, int32_t eventLimit = -1);
  void Events(const TWordStory& story, int32_t upTo);
  void Flush();
  void Note(const TWordNoteRec& note);
  // The section's own header and footer, where its text begins.
  void SectionStories(int32_t index);
  static WideString EscapeRun(WideStringView text);
  static WideString EscapeRaw(WideStringView text);

  TWordDocModel& FModel;
  TWordFormats& FFormats;
  WideString FOut;
  // Characters read but not yet written, all in the format FRunFmt. Code that writes to FOut while
  // this holds text would put its output in front of them.
  WideString FRun;
  uint32_t FRunFmt = 0;
  // The events of a story are fetched once, and FNext remembers how many are written. The notes
  // story is described piece by piece, and each piece goes on where the last one stopped.
  std::map<const TWordStory*, std::vector<TWordBookmarkEvent>> FEvents;
  std::map<const TWordStory*, size_t> FNext;
};

WideString TDescriber::EscapeRun(WideStringView text) {
  // Braces stay as they are when they pair up and open no construct.
  int depth = 0;
  // Decided for the run as a whole: "a{b}c" stays as it is, while in "}{", "a{b" or a run with
  // "{A:" each brace gets a backslash.
  bool plainBraces = true;
  for (size_t i = 0; i < text.size() && plainBraces; ++i) {
    if (text[i] == u'{') {
      plainBraces = !HeadAt(text, i);
      ++depth;
    } else if (text[i] == u'}') {
      plainBraces = --depth >= 0;
    }
  }
  plainBraces = plainBraces && depth == 0;
  WideString out;
  for (const WideChar c : text) {
    switch (c) {
      case u'\\':
        out += u"\\\\";
        break;
      case u'|':
        out += u"\\|";
        break;
      case kPilcrow:
        out += u"\\\u00B6";
        break;
      case u'\t':
        out += u"\\t";
        break;
      case kWordLineBreak:
        out += u"\\v";
        break;
      case kWordPageBreak:
        out += u"\\f";
        break;
      case u'{':
      case u'}':
        if (!plainBraces) out += u'\\';
        out += c;
        break;
      default:
        if (c < 0x20) {
          // One digit up to 0xF and two above: 7 gives "{U:7}" and 0x1F gives "{U:1F}".
          out += u"{U:" + Hex(c, 1 + (c > 0xF)) + u"}";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Writes what Raw reads back. Braces are escaped even when they pair up, and a tab goes out as
// "{U:9}".
WideString TDescriber::EscapeRaw(WideStringView text) {
  WideString out;
  for (const WideChar c : text) {
    if (c == u'\\' || c == u'{' || c == u'}' || c == u'|') {
      out += u'\\';
      out += c;
    } else if (c < 0x20) {
      out += u"{U:" + Hex(c, c > 0xF ? 2 : 1) + u"}";
    } else {
      out += c;
    }
  }
  return out;
}

WideString TDescriber::Describe() {
  TWordStory& main = FModel.Main();
  // The first section has no break in front of it, so its header and footer are written here; the
  // later ones follow their breaks.
  SectionStories(0);
  Story(main, 0, main.Text.Length());
  // Story flushes before it returns, so from here on text can be added to FOut directly.
  for (const auto& frame : FModel.TextFrames()) {
    FOut += u"{T|";
    Story(*frame, 0, frame->Text.Length());
    FOut += u"}";
  }
  for (int32_t i = 0; i < FModel.VariableCount(); ++i) {
    const auto& [name, value] = FModel.VariableAt(i);
    FOut += u"{V:" + EscapeRaw(name) + u"|" + EscapeRaw(value) + u"}";
  }
  // A new model shows which styles a document starts with; those still unchanged are not written.
  const std::vector<TWordStyleDef> defaults = TWordDocModel().Styles;
  // A paragraph style with the default font is there because a paragraph names it.
  const std::vector<WideString> named = FModel.ParagraphStyles();
  for (const auto& style : FModel.Styles) {
    if (std::find(defaults.begin(), defaults.end(), style) != defaults.end()) continue;
    // Such a style comes back by itself, since Build adds each style named by a paragraph with
    // this font and size.
    if (style.FontName == kWordDefaultFont && style.Size == 24 &&
        std::any_of(named.begin(), named.end(),
                    [&](const WideString& n) { return qz::SameText(n, style.Name); })) {
      continue;
    }
    FOut += u"{Y:" + EscapeRaw(style.Name) + u"|" + EscapeRaw(style.FontName) + u"|" +
            qz::IntToStr(style.Size) + u"}";
  }
  if (FModel.DefaultTabStop != 720) FOut += u"{D:tab=" + qz::IntToStr(FModel.DefaultTabStop) + u"}";
  for (const auto& subdoc : FModel.Subdocuments) FOut += u"{M:" + EscapeRaw(subdoc.FileName) + u"}";
  for (int32_t i = 0; i < TWordDocModel::kPropertyCount; ++i) {
    if (FModel.Properties[i].empty()) continue;
    FOut += u"{P:" + qz::IntToStr(i + 1) + u"|" + EscapeRaw(FModel.Properties[i]) + u"}";
  }
  // The output is moved away and FNext stays at the end, so one describer serves for one call.
  return std::move(FOut);
}

void TDescriber::SectionStories(int32_t index) {
  TWordSectionRec& section = FModel.SectionAt(index);
  for (const bool footer : {false, true}) {
    TWordStory* story = section.Story(footer);
    // A section without a story of its own writes nothing, which the builder in turn reads as
    // linked to the previous one.
    if (story == nullptr) continue;
    Flush();
    FOut += footer ? u"{H:f|" : u"{H|";
    Story(*story, 0, story->Text.Length());
    FOut += u"}";
  }
}

void TDescriber::Events(const TWordStory& story, int32_t upTo) {
  auto it = FEvents.find(&story);
  if (it == FEvents.end()) {
    it = FEvents.emplace(&story, FModel.BookmarkEvents(story)).first;
  }
  size_t& next = FNext[&story];
  const auto& events = it->second;
  // Leaves before the flush when nothing is due; flushing at each cell would break a run into
  // single characters.
  if (next >= events.size() || events[next].Position > upTo) return;
  Flush();
  for (; next < events.size() && events[next].Position <= upTo; ++next) {
    // Order 1 is the start of a bookmark, any other value its end.
    FOut += (events[next].Order == 1 ? u"{B:" : u"{/B:") + events[next].Name + u"}";
  }
}

void TDescriber::Flush() {
  if (FRun.empty()) return;
  // Text in the default format goes out bare, also when that format has a number other than 0.
  if (FRunFmt == 0 || FFormats.CharAt(FRunFmt) == TWordCharFormat{}) {
    FOut += EscapeRun(FRun);
  } else {
    FOut += u"{A:" + CharAttrs(FFormats.CharAt(FRunFmt)) + u"|" + EscapeRun(FRun) + u"}";
  }
  FRun.clear();
}

void TDescriber::Story(TWordStory& story, int32_t start, int32_t end, int32_t eventLimit) {
  // One entry for each field whose end mark is still to come, the innermost last. Separated tells
  // whether its result part has been opened.
  struct TOpen {
    const TWordFieldRec* Field;
    bool Separated;
  };
  std::vector<TOpen> fields;
  const TWordCharFormat plain;
  auto wrap = [&](uint32_t fmt, const WideString& piece) {
    const TWordCharFormat& f = FFormats.CharAt(fmt);
    return f == plain ? piece : u"{A:" + CharAttrs(f) + u"|" + piece + u"}";
  };
  TWordText::TCursor c(story.Text, start);
  while (c.Position() < end) {
    const int32_t at = c.Position();
    // Bookmarks are written before the cell at their position, so one that starts there encloses
    // it.
    Events(story, at);
    const TWordCell cell = c.Cell();
    // The final mark has a value in Obj that is no object number and must not be looked up.
    TWordObjectRec* object =
        cell.Obj != 0 && cell.Obj != kWordFinalMark ? FModel.Object(cell.Obj) : nullptr;
    if (cell.Ch == kWordParagraph) {
      Flush();
      const TWordParaFormat& p = FFormats.ParaAt(cell.Para);
      // The mark's character format is wrapped around the mark itself, whether it is written bare
      // or with attributes.
      FOut += wrap(cell.Fmt, p == TWordParaFormat{} ? WideString(1, kPilcrow)
                                                    : u"{\u00B6:" + ParaAttrs(p) + u"}");
      c.Next();
      continue;
    }
    if (auto* field = dynamic_cast<TWordFieldRec*>(object)) {
      Flush();
      if (cell.Ch == kWordFieldBegin) {
        const TWordFieldExtent e = FModel.Extent(*field);
        const WideString code =
            story.Text.Read(e.Begin + 1, e.Separator >= 0 ? e.Separator : e.End);
        FOut += u"{F";
        // The type is written only when the code does not yield it, as the builder works it out
        // from the code with the same function.
        if (field->Type != FieldTypeOfCode(code)) FOut += u":" + qz::IntToStr(field->Type);
        FOut += u"|";
        fields.push_back({field, false});
      } else if (cell.Ch == kWordFieldSeparator) {
        FOut += u"|";
        if (!fields.empty()) fields.back().Separated = true;
      } else if (cell.Ch == kWordFieldEnd) {
        if (!field->Data.empty()) {
          // The data is the third part, so a field without a result gets an empty second one:
          // "{F|X||d}".
          if (fields.empty() || !fields.back().Separated) FOut += u"|";
          FOut += u"|" + EscapeRaw(field->Data);
        }
        FOut += u"}";
        if (!fields.empty()) fields.pop_back();
      }
      c.Next();
      continue;
    }
    if (auto* section = dynamic_cast<TWordSectionRec*>(object)) {
      Flush();
      FOut += u"{S}";
      c.Next();
      const int32_t index = FModel.SectionIndex(*section);
      // The next section's header and footer follow the break directly, ahead of its text.
      if (index >= 0) SectionStories(index + 1);
      continue;
    }
    if (auto* note = dynamic_cast<TWordNoteRec*>(object)) {
      Flush();
      // The note is first written to FOut, then cut out again, so that the format of its mark in
      // the text can be wrapped around the whole construct.
      const size_t mark = FOut.size();
      Note(*note);
      const WideString described = FOut.substr(mark);
      FOut.resize(mark);
      FOut += wrap(cell.Fmt, described);
      // A mark can take up several cells, and all of them are passed here, or the note would be
      // described again for each.
      for (int32_t k = 0; k < note->RefLength() && c.Position() < end; ++k) c.Next();
      continue;
    }
    // The flush uses FRunFmt, so it has to come before the new format is stored.
    if (cell.Fmt != FRunFmt) Flush();
    FRunFmt = cell.Fmt;
    FRun += cell.Ch;
    c.Next();
  }
  Flush();
  // Events at the very end have no cell behind them that would bring them out in the loop.
  Events(story, eventLimit < 0 ? end : eventLimit);
}

void TDescriber::Note(const TWordNoteRec& note) {
  TWordStory& notes = FModel.NotesStory();
  // All notes share one story. A note's segment there is its head, from segStart up to bodyStart,
  // and its body, up to and including the cell at segEnd.
  const int32_t segStart = FModel.SegmentStart(note);
  const int32_t bodyStart = note.BodyStart->Position();
  const int32_t segEnd = note.SegEnd->Position();
  FOut += u"{N";
  if (!note.Auto) FOut += u":" + EscapeRaw(note.Mark);
  FOut += u"|";
  const WideString shown = note.Auto ? WideString(1, kWordNoteMark) : note.Mark;
  // The head is shown unless it is the standard copy of the mark with its blank.
  std::vector<TWordCell> head;
  for (int32_t at = segStart; at < bodyStart; ++at) head.push_back(notes.Text.CellAt(at));
  // The standard head is the shown mark and a blank, so two cells for an automatic note; the
  // length is tested first, then the cells themselves.
  const bool standard = head.size() == shown.size() + 1 &&
                        WordNoteCopyLength(FFormats, shown, head) == bodyStart - segStart;
  if (!standard) {
    Story(notes, segStart, bodyStart);
    FOut += u"|";
  } else {
    // The standard head is not shown, but the bookmarks there are.
    Events(notes, bodyStart - 1);
  }
  // What stands where the next note's segment begins belongs to that note; after the last
  // note's final mark, to the last.
  const bool last = FModel.Notes().back().get() == &note;
  // The body's last paragraph mark is written as well, and FinalMark takes it off again on
  // reading.
  Story(notes, bodyStart, segEnd + 1, last ? segEnd + 1 : segEnd);
  FOut += u"}";
}

}  // namespace

// Works on the given model in place: the main text is replaced, while text frames and subdocuments
// are added to those it has.
TWordMarkupSelection BuildWordMarkup(TWordDocModel& model, WideStringView markup) {
  return TBuilder(model, markup).Build();
}

WideString DescribeWordMarkup(TWordDocModel& model) { return TDescriber(model).Describe(); }

}  // namespace qz::hosts::word
