// Ranges and what hangs off a document: fields, fonts, paragraph formats, bookmarks,
// variables, notes, styles, subdocuments and story ranges.
#include <algorithm>
#include <cmath>

#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordObjects.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordMembers.h"

namespace qz::hosts::word {

namespace {

// Gives callers interface objects over a document model: a wrapper holds the document plus a
// record, a name or a position, and turns calls into reads and edits of FDoc->Model. Ranges are
// the hub, since fields, bookmarks and notes hand out ranges, and ranges in turn hand out fonts,
// paragraph formats and collections. Collections come in two kinds: whole-document ones follow the
// model, while those made for a stretch of text keep the list found when they were made. Text
// positions count from 0 with the end exclusive, while item indexes count from 1. Inserting
// through a range calls OpenResult before its span is read, because that call can move the span.
template <class T>
const T& ItemAt(const std::vector<T>& list, int32_t index) {
  // With three items, indexes 1 to 3 pass and 3 reads list[2]; 0 and 4 raise. An empty list
  // refuses every index.
  if (index < 1 || index > static_cast<int32_t>(list.size())) RaiseNoMember();
  return list[index - 1];
}

// ----- fonts and paragraph formats ------------------------------------------------------------

class TFontObj final : public TDocChild, public IWordFont {
 public:
  // The font of a range, or of a style.
  TFontObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TRangeObj> range, WideString style)
      : TDocChild(u"Font", std::move(doc)), FRange(std::move(range)), FStyle(std::move(style)) {
    AddInterface(IID_WordFont);
  }

  // Visits the whole range and compares each name with the first one. Where they differ the answer
  // is an empty string, so a caller cannot take it for a font name to write back.
  WideString Name() override {
    Enter(wm::kFontName);
    if (TWordStyleDef* style = Style()) return style->FontName;
    WideString name;
    bool mixed = false;
    Each([&](const TWordCharFormat& f, bool first) {
      if (first) {
        name = f.FontName;
      } else if (f.FontName != name) {
        mixed = true;
      }
    });
    return mixed ? WideString() : name;
  }
  void SetName(WideStringView value) override {
    Enter(wm::kFontName);
    if (TWordStyleDef* style = Style()) {
      style->FontName = WideString(value);
      return;
    }
    Change([&](TWordCharFormat& f) { f.FontName = WideString(value); });
  }
  // Sizes are stored in half points, for styles and text alike, so 10.5 points is kept as 21. A
  // range with several sizes answers wdUndefined instead of a size.
  double Size() override {
    Enter(wm::kFontSize);
    if (TWordStyleDef* style = Style()) return style->Size / 2.0;
    int32_t size = 0;
    bool mixed = false;
    Each([&](const TWordCharFormat& f, bool first) {
      if (first) {
        size = f.Size;
      } else if (f.Size != size) {
        mixed = true;
      }
    });
    return mixed ? wdUndefined : size / 2.0;
  }
  void SetSize(double points) override {
    Enter(wm::kFontSize);
    // Written as a negated test so that NaN, which fails both comparisons, is refused along with
    // sizes outside 1 to 1638.
    if (!(points >= 1 && points <= 1638)) RaiseWordError(4608, u"Value out of range");
    // Rounds to the nearest half point: 10.3 becomes 20.6, is stored as 21 and reads back as 10.5.
    const auto half = static_cast<int32_t>(std::lround(points * 2));
    if (TWordStyleDef* style = Style()) {
      style->Size = half;
      return;
    }
    Change([&](TWordCharFormat& f) { f.Size = half; });
  }
  int32_t Hidden() override {
    Enter(wm::kFontHidden);
    if (Style()) return 0;
    int hidden = 0;
    int shown = 0;
    Each([&](const TWordCharFormat& f, bool) {
      // The conditional yields one of the two counters itself, not a copy, so the increment lands
      // on the counter that matches this unit.
      ++(f.Has(TWordCharFormat::Hidden) ? hidden : shown);
    });
    // Both counters above zero means a mixed range. Otherwise the answer is -1 when everything is
    // hidden and 0 when nothing is.
    return hidden > 0 && shown > 0 ? wdUndefined : hidden > 0 ? -1 : 0;
  }
  void SetHidden(bool value) override {
    Enter(wm::kFontHidden);
    if (Style()) return;
    Change([&](TWordCharFormat& f) { f.Set(TWordCharFormat::Hidden, value); });
  }
  int32_t Bold() override { return GetFlag(wm::kFontBold, TWordCharFormat::Bold); }
  void SetBold(bool value) override { SetFlag(wm::kFontBold, TWordCharFormat::Bold, value); }
  int32_t Italic() override { return GetFlag(wm::kFontItalic, TWordCharFormat::Italic); }
  void SetItalic(bool value) override { SetFlag(wm::kFontItalic, TWordCharFormat::Italic, value); }
  int32_t SmallCaps() override { return GetFlag(wm::kFontSmallCaps, TWordCharFormat::SmallCaps); }
  void SetSmallCaps(bool value) override {
    SetFlag(wm::kFontSmallCaps, TWordCharFormat::SmallCaps, value);
  }
  int32_t Subscript() override { return GetFlag(wm::kFontSubscript, TWordCharFormat::Subscript); }
  void SetSubscript(bool value) override {
    SetFlag(wm::kFontSubscript, TWordCharFormat::Subscript, value);
    // The two flags exclude each other, so turning one on clears the other in a second pass over
    // the range. Turning subscript off leaves superscript as it is, which is why the second call
    // depends on value.
    if (value) SetFlag(wm::kFontSubscript, TWordCharFormat::Superscript, false);
  }
  int32_t Superscript() override {
    return GetFlag(wm::kFontSuperscript, TWordCharFormat::Superscript);
  }
  void SetSuperscript(bool value) override {
    SetFlag(wm::kFontSuperscript, TWordCharFormat::Superscript, value);
    if (value) SetFlag(wm::kFontSuperscript, TWordCharFormat::Subscript, false);
  }
  int32_t Underline() override {
    const int32_t on = GetFlag(wm::kFontUnderline, TWordCharFormat::Underline);
    // GetFlag answers -1 for on, which is not an underline kind, so it is translated here. The
    // mixed answer has to be tested first, since it is nonzero too and would otherwise read as a
    // single underline.
    return on == wdUndefined ? wdUndefined : on != 0 ? wdUnderlineSingle : wdUnderlineNone;
  }
  void SetUnderline(int32_t value) override {
    // One flag holds underlining, so any kind other than wdUnderlineNone turns it on and reads
    // back as wdUnderlineSingle.
    SetFlag(wm::kFontUnderline, TWordCharFormat::Underline, value != wdUnderlineNone);
  }
  int32_t Color() override {
    Enter(wm::kFontColor);
    if (Style()) return wdColorAutomatic;
    int32_t color = 0;
    bool mixed = false;
    Each([&](const TWordCharFormat& f, bool first) {
      if (first) {
        color = f.Color;
      } else if (f.Color != color) {
        mixed = true;
      }
    });
    // A negative stored colour stands for automatic and is turned back into wdColorAutomatic here.
    // Mixed is tested first, because color then holds just the first unit's value.
    return mixed ? wdUndefined : color < 0 ? wdColorAutomatic : color;
  }
  void SetColor(int32_t value) override {
    Enter(wm::kFontColor);
    if (Style()) return;
    // Every negative value is stored as -1, so two automatic colours compare equal in Color().
    // Other values keep their low 24 bits: 0x010000FF is stored as 0x0000FF.
    const int32_t color = value == wdColorAutomatic || value < 0 ? -1 : (value & 0xFFFFFF);
    Change([&](TWordCharFormat& f) { f.Color = color; });
  }

 private:
  // A flag as Word answers it: -1 on, 0 off, wdUndefined where the range mixes them; a style's
  // font answers off (styles keep only a font name and size).
  int32_t GetFlag(WideStringView member, uint16_t flag) {
    Enter(member);
    if (Style()) return 0;
    int on = 0;
    int off = 0;
    Each([&](const TWordCharFormat& f, bool) { ++(f.Has(flag) ? on : off); });
    return on > 0 && off > 0 ? wdUndefined : on > 0 ? -1 : 0;
  }
  // On a style's font the call returns without changing anything, in step with GetFlag, which
  // answers 0 there.
  void SetFlag(WideStringView member, uint16_t flag, bool value) {
    Enter(member);
    if (Style()) return;
    Change([&](TWordCharFormat& f) { f.Set(flag, value); });
  }
  // Tells the two kinds of font apart: nullptr means the font belongs to a range, and a pointer
  // means it belongs to a style. The style is looked up by name on each call, so the pointer is
  // for immediate use and must not be kept while the Styles vector may change.
  TWordStyleDef* Style() {
    if (FRange) return nullptr;
    for (auto& style : FDoc->Model.Styles) {
      if (qz::SameText(style.Name, FStyle)) return &style;
    }
    // A style that is no longer listed must raise here. Returning nullptr would send the caller on
    // to Each or Change, which use FRange, and that is null for a style's font.
    RaiseDeleted();
  }
  // Calls visit(format, first) for each unit of the range, or once for an empty range with the
  // format typing there would take.
  template <class F>
  void Each(F&& visit) {
    TWordDocModel& model = FDoc->Model;
    const int32_t start = FRange->Span().Start();
    const int32_t end = FRange->Span().End();
    if (start == end) {
      // Visiting once with first set to true means the callers' starting values are always
      // replaced, so Name() and Size() have a real answer at an insertion point too.
      visit(model.Formats().CharAt(model.InsertFormat(FRange->Story(), start, end)), true);
      return;
    }
    bool first = true;
    // Cells hold an index into the format table, not the format itself, so each one is resolved
    // through Formats(). The cursor walks forward from start and stops before end.
    for (TWordText::TCursor c(FRange->Story().Text, start); c.Position() < end; c.Next()) {
      visit(model.Formats().CharAt(c.Cell().Fmt), first);
      first = false;
    }
  }
  template <class F>
  void Change(F&& change) {
    FDoc->Model.ChangeCharFormat(FRange->Story(), FRange->Span().Start(), FRange->Span().End(),
                                 change);
  }

  std::shared_ptr<TRangeObj> FRange;
  WideString FStyle;
};

// Reads and sets paragraph indents for the paragraphs a range touches. Callers work in points and
// the model stores twentieths of a point; Read and Write do the conversion and take a pointer to
// the format member, so both indents share them.
class TParagraphFormatObj final : public TDocChild, public IWordParagraphFormat {
 public:
  TParagraphFormatObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TRangeObj> range)
      : TDocChild(u"ParagraphFormat", std::move(doc)), FRange(std::move(range)) {
    AddInterface(IID_WordParagraphFormat);
  }
  double LeftIndent() override {
    Enter(wm::kParagraphFormatLeftIndent);
    return Read(&TWordParaFormat::LeftIndent);
  }
  void SetLeftIndent(double points) override {
    Enter(wm::kParagraphFormatLeftIndent);
    Write(&TWordParaFormat::LeftIndent, points);
  }
  double FirstLineIndent() override {
    Enter(wm::kParagraphFormatFirstLineIndent);
    return Read(&TWordParaFormat::FirstLineIndent);
  }
  void SetFirstLineIndent(double points) override {
    Enter(wm::kParagraphFormatFirstLineIndent);
    Write(&TWordParaFormat::FirstLineIndent, points);
  }

 private:
  // A paragraph's format hangs on the cell of its mark, so the marks are collected first and one
  // value is read per mark. A stored 720 answers 36 points. The first value that differs from the
  // one before ends the loop with wdUndefined, and no marks at all gives 0.
  double Read(int32_t TWordParaFormat::*member) {
    TWordDocModel& model = FDoc->Model;
    const auto marks =
        model.ParagraphMarks(FRange->Story(), FRange->Span().Start(), FRange->Span().End());
    std::optional<int32_t> value;
    for (const int32_t mark : marks) {
      const int32_t v = model.Formats().ParaAt(FRange->Story().Text.CellAt(mark).Para).*member;
      if (value && *value != v) return wdUndefined;
      value = v;
    }
    return value.value_or(0) / 20.0;
  }
  void Write(int32_t TWordParaFormat::*member, double points) {
    // Negative values are allowed, as a hanging first line needs them, so the limit applies to the
    // size of the number. The negated form refuses NaN as well.
    if (!(std::abs(points) <= 1584)) RaiseWordError(4608, u"Value out of range");
    // 36 points becomes 720 and -18 becomes -360. Finer steps than a twentieth of a point are
    // rounded away.
    const auto twips = static_cast<int32_t>(std::lround(points * 20));
    FDoc->Model.ChangeParaFormat(FRange->Story(), FRange->Span().Start(), FRange->Span().End(),
                                 [&](TWordParaFormat& p) { p.*member = twips; });
  }

  std::shared_ptr<TRangeObj> FRange;
};

// ----- fields ---------------------------------------------------------------------------------

class TFieldObj final : public TDocChild, public IWordField {
 public:
  TFieldObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordFieldRec> field)
      : TDocChild(u"Field", std::move(doc)), FField(std::move(field)) {
    AddInterface(IID_WordField);
  }

  // The code lies between the begin marker and the separator, or the end marker where there is no
  // separator. With Begin 10, Separator 15 and End 20 the range is 11..15, and Result() gives
  // 16..20.
  TRef<IWordRange> Code() override {
    Live(wm::kFieldCode);
    const TWordFieldExtent e = Known(FCode, true);
    return FDoc->NewRange(*FField->Story, e.Begin + 1, e.Separator >= 0 ? e.Separator : e.End);
  }
  TRef<IWordRange> Result() override {
    Live(wm::kFieldResult);
    const TWordFieldExtent e = Known(FWhole, false);
    TRef<IWordRange> range =
        FDoc->NewRange(*FField->Story, e.Separator >= 0 ? e.Separator + 1 : e.End, e.End);
    // Without a separator there is no place for a result yet, so the range is empty and sits at
    // the end marker. Tying it to the field lets OpenResult add the separator when something is
    // first put in; just reading the result leaves the text unchanged.
    if (e.Separator < 0) RangeOf(*range).SetResultOf(FField);
    return range;
  }
  int32_t Type() override {
    Live(wm::kFieldType);
    return FField->Type;
  }
  int32_t Kind() override {
    Live(wm::kFieldKind);
    // The presence of a separator decides the kind, so a field turns from none to warm once
    // OpenResult has added one.
    return Known(FCode, true).Separator >= 0 ? wdFieldKindWarm : wdFieldKindNone;
  }
  WideString Data() override {
    Live(wm::kFieldData);
    return FField->Data;
  }
  void SetData(WideStringView value) override {
    Live(wm::kFieldData);
    FField->Data = WideString(value);
  }
  int32_t Index() override {
    Live(wm::kFieldIndex);
    return FDoc->Model.FieldIndex(*FField);
  }
  TRef<IWordField> Next() override {
    Live(wm::kFieldNext);
    auto next = FDoc->Model.NextField(*FField, 1);
    // Past the last field the model gives no record and the caller gets a null reference, not an
    // error. Previous() does the same at the front.
    return next ? NewField(FDoc, next) : nullptr;
  }
  TRef<IWordField> Previous() override {
    Live(wm::kFieldPrevious);
    auto previous = FDoc->Model.NextField(*FField, -1);
    return previous ? NewField(FDoc, previous) : nullptr;
  }
  void Select() override {
    Live(wm::kFieldSelect);
    const TWordFieldExtent e = FDoc->Model.Extent(*FField);
    // End is the position of the end marker itself and the selection's end is exclusive, so one is
    // added to take the marker in.
    FDoc->Select(*FField->Story, e.Begin, e.End + 1);
  }
  void Delete() override {
    Live(wm::kFieldDelete);
    FDoc->Model.DeleteField(*FField);
    FDoc->Changed();
  }
  void Unlink() override {
    Live(wm::kFieldUnlink);
    FDoc->Model.UnlinkField(*FField);
    FDoc->Changed();
  }
  // Works out the type again from the code text as it stands now, which may have been edited
  // through the range Code() returned. The result text is not touched.
  bool Update() override {
    Live(wm::kFieldUpdate);
    const TWordFieldExtent e = FDoc->Model.CodeExtent(*FField);
    FField->Type = FieldTypeOfCode(
        FField->Story->Text.Read(e.Begin + 1, e.Separator >= 0 ? e.Separator : e.End));
    return true;
  }

 private:
  // Each public member goes through here before it uses the record. The shared pointer keeps the
  // record in memory after the field has left the document, so Alive is what tells a deleted field
  // from a live one.
  void Live(WideStringView member) {
    Enter(member);
    if (!FField->Alive) RaiseDeleted();
  }

  // The field's markers as read last, with the edit count of its text then. A command asks a
  // field for its kind at every step and for its code and result more than once; until the
  // text changes, what was read holds.
  struct TKnownExtent {
    bool Read = false;
    uint64_t Edits = 0;
    TWordFieldExtent Extent;
  };
  // Reads the markers again only when the story's edit count has moved. Code() followed by Kind()
  // at count 7 scans once; after an insertion the next call scans again. This relies on Edits()
  // changing with each change to the text. The two callers' caches stay apart because CodeExtent
  // and Extent read to different depths.
  TWordFieldExtent Known(TKnownExtent& known, bool untilCode) {
    const uint64_t edits = FField->Story->Text.Edits();
    // Read is needed beside the count, because a text that was never edited may well have the same
    // count as a fresh cache, and the blank extent would then be taken as known.
    if (!known.Read || known.Edits != edits) {
      known.Extent = untilCode ? FDoc->Model.CodeExtent(*FField) : FDoc->Model.Extent(*FField);
      known.Edits = edits;
      known.Read = true;
    }
    return known.Extent;
  }

  std::shared_ptr<TWordFieldRec> FField;
  TKnownExtent FCode;   // up to the end of the code
  TKnownExtent FWhole;  // to the end marker
};

class TFieldsObj final : public TDocChild, public IWordFields {
 public:
  // The fields of the main text, found by their begin markers on each call (the text counts
  // them), or those of start..end of a story as they were when asked (Word's answer: a range
  // inside a field's result has that field too).
  TFieldsObj(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start, int32_t end,
             bool wholeMain)
      : TDocChild(u"Fields", std::move(doc)), FWhole(wholeMain) {
    AddInterface(IID_WordFields);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
    // story is dereferenced only here, so it may be null when wholeMain is set. The list made here
    // is not refreshed: a field deleted later still counts, and its wrapper raises when used.
    if (!FWhole) FList = FDoc->Model.FieldsOfRange(*story, start, end);
  }
  int32_t Count() override {
    Enter(wm::kFieldsCount);
    if (!FWhole) return static_cast<int32_t>(FList.size());
    const TWordText& text = FDoc->Model.Main().Text;
    return text.CountBefore(wsFieldBegin, text.Length());
  }
  TRef<IWordField> Item(int32_t index) override {
    Enter(wm::kFieldsItem);
    if (!FWhole) return NewField(FDoc, ItemAt(FList, index));
    const TWordText& text = FDoc->Model.Main().Text;
    // FindNth counts from 0, so index 1 asks for occurrence 0. Indexes below 1 are turned into -1
    // here and fail below like an index past the last field.
    const int32_t at = index >= 1 ? text.FindNth(wsFieldBegin, index - 1) : -1;
    auto field =
        at >= 0
            ? std::dynamic_pointer_cast<TWordFieldRec>(FDoc->Model.ObjectRef(text.CellAt(at).Obj))
            : nullptr;
    // Catches both ways of finding nothing: no such marker, and a marker whose object is not a
    // field record, for which the cast gives null.
    if (!field) RaiseNoMember();
    return NewField(FDoc, field);
  }
  TRef<IWordField> Add(IWordRange& range, int32_t type, WideStringView text,
                       bool preserveFormatting) override {
    Enter(wm::kFieldsAdd);
    TRangeObj& r = RangeOf(range, FDoc.get());
    // Must come before the span is read. If the range is the empty result of another field, this
    // moves it behind a new separator, so the new field lands in that field's result and not in
    // its code.
    r.OpenResult();
    auto field = FDoc->Model.AddField(r.Story(), r.Span().Start(), r.Span().End(), type, text,
                                      preserveFormatting);
    FDoc->Changed();
    return NewField(FDoc, field);
  }

 private:
  bool FWhole;
  std::vector<std::shared_ptr<TWordFieldRec>> FList;
};

// ----- bookmarks ------------------------------------------------------------------------------

class TBookmarkObj final : public TDocChild, public IWordBookmark {
 public:
  TBookmarkObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordBookmarkRec> bookmark)
      : TDocChild(u"Bookmark", std::move(doc)), FBookmark(std::move(bookmark)) {
    AddInterface(IID_WordBookmark);
  }
  WideString Name() override {
    Live(wm::kBookmarkName);
    return FBookmark->Name;
  }
  TRef<IWordRange> Range() override {
    Live(wm::kBookmarkRange);
    // Hands out a separate range with the bookmark's present ends. Moving that range later through
    // SetStart or SetEnd does not move the bookmark.
    return FDoc->NewRange(*FBookmark->Story, FBookmark->Span->Start(), FBookmark->Span->End());
  }
  int32_t Start() override {
    Live(wm::kBookmarkStart);
    return FBookmark->Span->Start();
  }
  int32_t End() override {
    Live(wm::kBookmarkEnd);
    return FBookmark->Span->End();
  }
  int32_t StoryType() override {
    Live(wm::kBookmarkStoryType);
    return FBookmark->Story->Kind;
  }
  void Select() override {
    Live(wm::kBookmarkSelect);
    FDoc->Select(*FBookmark->Story, FBookmark->Span->Start(), FBookmark->Span->End());
  }
  void Delete() override {
    Live(wm::kBookmarkDelete);
    FDoc->Model.DeleteBookmark(*FBookmark);
  }

 private:
  // The record outlives its bookmark for as long as this object holds it, so its span must not be
  // used before Alive has been checked.
  void Live(WideStringView member) {
    Enter(member);
    if (!FBookmark->Alive) RaiseDeleted();
  }
  std::shared_ptr<TWordBookmarkRec> FBookmark;
};

class TBookmarksObj final : public TDocChild, public IWordBookmarks {
 public:
  // The document's bookmarks (no story), or those of start..end of a story.
  TBookmarksObj(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start, int32_t end)
      : TDocChild(u"Bookmarks", std::move(doc)), FWhole(story == nullptr) {
    AddInterface(IID_WordBookmarks);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
    // A collection for part of a story fixes its candidates here, and Listed() only filters them
    // afterwards. A null story selects the whole document and never reaches this call.
    if (!FWhole) FAll = FDoc->Model.BookmarksIn(*story, start, end);
  }
  int32_t Count() override {
    Enter(wm::kBookmarksCount);
    return static_cast<int32_t>(Listed().size());
  }
  TRef<IWordBookmark> Item(int32_t index) override {
    Enter(wm::kBookmarksItem);
    return std::make_shared<TBookmarkObj>(FDoc, ItemAt(Listed(), index));
  }
  TRef<IWordBookmark> Item(WideStringView name) override {
    Enter(wm::kBookmarksItem);
    auto bookmark = FDoc->Model.FindBookmark(name);
    // The name is looked up in the whole document, so a collection made for a stretch of text must
    // also find the very same record in its own list. Otherwise the bookmark counts as missing,
    // even though the document has it.
    if (bookmark && !FWhole && std::find(FAll.begin(), FAll.end(), bookmark) == FAll.end()) {
      bookmark.reset();
    }
    if (!bookmark) RaiseNoMember();
    return std::make_shared<TBookmarkObj>(FDoc, bookmark);
  }
  TRef<IWordBookmark> Add(WideStringView name, IWordRange& range) override {
    Enter(wm::kBookmarksAdd);
    TRangeObj& r = RangeOf(range, FDoc.get());
    return std::make_shared<TBookmarkObj>(
        FDoc, FDoc->Model.AddBookmark(name, r.Story(), r.Span().Start(), r.Span().End()));
  }
  bool Exists(WideStringView name) override {
    Enter(wm::kBookmarksExists);
    return FDoc->Model.FindBookmark(name) != nullptr;
  }
  bool ShowHidden() override {
    Enter(wm::kBookmarksShowHidden);
    return FDoc->Model.ShowHiddenBookmarks;
  }
  void SetShowHidden(bool value) override {
    Enter(wm::kBookmarksShowHidden);
    // The setting lives in the document model, so it applies to every bookmark collection of this
    // document. Others notice it in Listed(), which compares it with the value they last filtered
    // by.
    FDoc->Model.ShowHiddenBookmarks = value;
  }

 private:
  // Two layers of cache: FAll holds the candidates and FListed those that pass the hidden filter.
  // A new bookmark version refreshes both, while a change of ShowHidden only filters again. The
  // reference returned points into this object and its contents change on the next rebuild, so
  // callers take what they need at once.
  const std::vector<std::shared_ptr<TWordBookmarkRec>>& Listed() {
    TWordDocModel& model = FDoc->Model;
    const bool hidden = model.ShowHiddenBookmarks;
    if (FWhole && (!FRead || FVersion != model.BookmarkVersion())) {
      FAll = model.BookmarksByName();
      FVersion = model.BookmarkVersion();
      // Forces the filter below to run. Without it FListed would keep showing the old candidates
      // whenever the hidden setting had not changed.
      FRead = false;
    }
    if (!FRead || FHidden != hidden) {
      FListed.clear();
      for (const auto& b : FAll) {
        // A leading underscore marks a hidden bookmark: "_Toc1" is left out unless hidden ones are
        // shown, while "Toc1" is listed. The empty test stands before the look at the first
        // character, and a nameless bookmark counts as visible.
        if (b->Alive && (hidden || b->Name.empty() || b->Name[0] != u'_')) FListed.push_back(b);
      }
      FHidden = hidden;
      FRead = true;
    }
    return FListed;
  }

  bool FWhole;
  bool FRead = false;
  bool FHidden = false;
  uint64_t FVersion = 0;
  std::vector<std::shared_ptr<TWordBookmarkRec>> FAll;
  std::vector<std::shared_ptr<TWordBookmarkRec>> FListed;
};

// ----- variables ------------------------------------------------------------------------------

class TVariableObj final : public TDocChild, public IWordVariable {
 public:
  // at: where the variable stood when asked for by position (-1: asked for by name).
  TVariableObj(std::shared_ptr<TDocObj> doc, WideString name, int32_t at = -1)
      : TDocChild(u"Variable", std::move(doc)), FName(std::move(name)), FAt(at) {
    AddInterface(IID_WordVariable);
  }
  WideString Name() override {
    Enter(wm::kVariableName);
    // Answers the name as the model stores it, which can differ from the spelling the caller asked
    // with.
    return FDoc->Model.VariableAt(Index0()).first;
  }
  WideString Value() override {
    Enter(wm::kVariableValue);
    return FDoc->Model.VariableAt(Index0()).second;
  }
  void SetValue(WideStringView value) override {
    Enter(wm::kVariableValue);
    // Goes by name and skips Index0(), so it does not raise when the variable is absent.
    // SetVariable is also what Add() uses to create one, so setting a value on a name that is not
    // there yet makes the variable.
    FDoc->Model.SetVariable(FName, value);
  }
  int32_t Index() override {
    Enter(wm::kVariableIndex);
    return Index0() + 1;
  }
  void Delete() override {
    Enter(wm::kVariableDelete);
    FDoc->Model.DeleteVariable(Index0());
  }

 private:
  int32_t Index0() const {
    // Names differ in more than case, so a variable still standing where it was asked for by
    // position under the very same name is the one the name finds.
    const TWordDocModel& model = FDoc->Model;
    // The count is checked first because variables may have been deleted since. If FAt is 4 and an
    // earlier variable has gone, slot 4 holds another name or lies past the end, and the search by
    // name below finds the new place.
    if (FAt >= 0 && FAt < model.VariableCount() && model.VariableAt(FAt).first == FName) {
      return FAt;
    }
    const int32_t index = model.FindVariable(FName);
    if (index < 0) RaiseDeleted();
    return index;
  }
  WideString FName;
  int32_t FAt;
};

class TVariablesObj final : public TDocChild, public IWordVariables {
 public:
  explicit TVariablesObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Variables", std::move(doc)) {
    AddInterface(IID_WordVariables);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
  }
  int32_t Count() override {
    Enter(wm::kVariablesCount);
    return FDoc->Model.VariableCount();
  }
  TRef<IWordVariable> Item(int32_t index) override {
    Enter(wm::kVariablesItem);
    if (index < 1 || index > FDoc->Model.VariableCount()) RaiseNoMember();
    // Passes the position on as a hint, which spares a search by name on each access while the
    // list stays as it is, for instance in a loop over all variables.
    return std::make_shared<TVariableObj>(FDoc, FDoc->Model.VariableAt(index - 1).first, index - 1);
  }
  TRef<IWordVariable> Item(WideStringView name) override {
    Enter(wm::kVariablesItem);
    // Existence is not checked here. Reading Name, Value or Index of a missing variable raises,
    // while assigning Value works.
    return std::make_shared<TVariableObj>(FDoc, WideString(name));
  }
  TRef<IWordVariable> Add(WideStringView name, WideStringView value) override {
    Enter(wm::kVariablesAdd);
    if (name.empty()) RaiseWordError(4120, u"Bad parameter");
    // SetVariable would also take a name already in use and replace its value, so the duplicate
    // has to be refused before the call.
    if (FDoc->Model.FindVariable(name) >= 0) {
      RaiseWordError(5903, u"The variable name already exists.");
    }
    FDoc->Model.SetVariable(name, value);
    return std::make_shared<TVariableObj>(FDoc, WideString(name));
  }
};

// ----- notes ----------------------------------------------------------------------------------

class TFootnoteObj final : public TDocChild, public IWordFootnote {
 public:
  TFootnoteObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordNoteRec> note)
      : TDocChild(u"Footnote", std::move(doc)), FNote(std::move(note)) {
    AddInterface(IID_WordFootnote);
  }
  // The text of a note lies in the one story that holds all notes, between the note's own start
  // and end positions there. Reference() answers a range in the main text instead, so the two must
  // not be mixed in position arithmetic.
  TRef<IWordRange> Range() override {
    Live(wm::kFootnoteRange);
    return FDoc->NewRange(FDoc->Model.NotesStory(), FNote->BodyStart->Position(),
                          FNote->SegEnd->Position());
  }
  TRef<IWordRange> Reference() override {
    Live(wm::kFootnoteReference);
    const int32_t ref = FNote->Ref->Position();
    // The reference mark may be longer than one unit: at position 40 with length 3 the range is
    // 40..43.
    return FDoc->NewRange(FDoc->Model.Main(), ref, ref + FNote->RefLength());
  }
  int32_t Index() override {
    Live(wm::kFootnoteIndex);
    return FDoc->Model.NoteIndex(*FNote);
  }
  void Delete() override {
    Live(wm::kFootnoteDelete);
    FDoc->Model.DeleteNote(*FNote);
    FDoc->Changed();
  }

 private:
  void Live(WideStringView member) {
    Enter(member);
    if (!FNote->Alive) RaiseDeleted();
  }
  std::shared_ptr<TWordNoteRec> FNote;
};

class TFootnotesObj final : public TDocChild, public IWordFootnotes {
 public:
  TFootnotesObj(std::shared_ptr<TDocObj> doc, bool whole, int32_t start, int32_t end)
      : TDocChild(u"Footnotes", std::move(doc)), FWhole(whole) {
    AddInterface(IID_WordFootnotes);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
    // An empty stretch leaves the list empty without asking the model. TRangeObj::Footnotes relies
    // on this: for stories other than the main text it passes 0 and 0 and so gets a collection of
    // none.
    if (!whole && start < end) FList = FDoc->Model.NotesIn(start, end);
  }
  int32_t Count() override {
    Enter(wm::kFootnotesCount);
    return static_cast<int32_t>(List().size());
  }
  TRef<IWordFootnote> Item(int32_t index) override {
    Enter(wm::kFootnotesItem);
    return std::make_shared<TFootnoteObj>(FDoc, ItemAt(List(), index));
  }
  TRef<IWordFootnote> Add(IWordRange& range, WideStringView reference,
                          WideStringView text) override {
    Enter(wm::kFootnotesAdd);
    TRangeObj& r = RangeOf(range, FDoc.get());
    // Positions passed to AddNote are positions in the main text. A range of another story holds
    // numbers that would point to an unrelated place there, so it is refused.
    if (r.Story().Kind != wskMainText) {
      RaiseWordError(4605, u"This method or property is not available in this story.");
    }
    // Only the end of the range is used, so the reference goes behind the text the range covers.
    auto note = FDoc->Model.AddNote(r.Span().End(), reference, text);
    FDoc->Changed();
    return std::make_shared<TFootnoteObj>(FDoc, note);
  }

 private:
  const std::vector<std::shared_ptr<TWordNoteRec>>& List() {
    return FWhole ? FDoc->Model.Notes() : FList;
  }
  bool FWhole;
  std::vector<std::shared_ptr<TWordNoteRec>> FList;
};

// ----- styles, subdocuments, story ranges -----------------------------------------------------

class TStyleObj final : public TDocChild, public IWordStyle {
 public:
  TStyleObj(std::shared_ptr<TDocObj> doc, WideString name)
      : TDocChild(u"Style", std::move(doc)), FName(std::move(name)) {
    AddInterface(IID_WordStyle);
    AddProperty(u"NameLocal", 1, [this](const TDispArgs&) { return TVariant(NameLocal()); });
  }
  WideString NameLocal() override {
    Enter(wm::kStyleNameLocal);
    return FName;
  }
  TRef<IWordFont> Font() override {
    Enter(wm::kStyleFont);
    // The null range is what puts the font object in style mode; it then finds the style by this
    // name on each call.
    return std::make_shared<TFontObj>(FDoc, nullptr, FName);
  }

 private:
  WideString FName;
};

class TStylesObj final : public TDocChild, public IWordStyles {
 public:
  explicit TStylesObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Styles", std::move(doc)) {
    AddInterface(IID_WordStyles);
  }
  int32_t Count() override {
    Enter(wm::kStylesCount);
    return static_cast<int32_t>(FDoc->Model.Styles.size());
  }
  TRef<IWordStyle> Item(int32_t index) override {
    Enter(wm::kStylesItem);
    // Only the name is taken from the list, so the wrapper does not depend on where the vector
    // keeps its elements.
    return std::make_shared<TStyleObj>(FDoc, ItemAt(FDoc->Model.Styles, index).Name);
  }
  TRef<IWordStyle> Item(WideStringView name) override {
    Enter(wm::kStylesItem);
    for (const auto& style : FDoc->Model.Styles) {
      if (qz::SameText(style.Name, name)) return std::make_shared<TStyleObj>(FDoc, style.Name);
    }
    RaiseNoMember();
  }
};

class TSubdocumentObj final : public TDocChild, public IWordSubdocument {
 public:
  TSubdocumentObj(std::shared_ptr<TDocObj> doc, size_t index)
      : TDocChild(u"Subdocument", std::move(doc)), FIndex(index) {
    AddInterface(IID_WordSubdocument);
  }
  // A subdocument counts as locked by its own flag or because a document with the same file is
  // open in the application. It can therefore still answer true right after SetLocked(false),
  // which clears only the flag.
  bool Locked() override {
    Enter(wm::kSubdocumentLocked);
    const TWordSubdocRec& rec = Rec();
    if (rec.Locked) return true;
    for (const auto& doc : FDoc->App().Documents) {
      if (doc->HasFile && doc->File == rec.FileName) return true;
    }
    return false;
  }
  void SetLocked(bool value) override {
    Enter(wm::kSubdocumentLocked);
    Rec().Locked = value;
  }
  WideString Name() override {
    Enter(wm::kSubdocumentName);
    return Rec().FileName;
  }

 private:
  // Looks the record up by position on each call, because AddFromFile appends to the vector and
  // may move its elements. The reference returned is good only until the list next grows.
  TWordSubdocRec& Rec() {
    if (FIndex >= FDoc->Model.Subdocuments.size()) RaiseDeleted();
    return FDoc->Model.Subdocuments[FIndex];
  }
  size_t FIndex;
};

class TSubdocumentsObj final : public TDocChild, public IWordSubdocuments {
 public:
  explicit TSubdocumentsObj(std::shared_ptr<TDocObj> doc)
      : TDocChild(u"Subdocuments", std::move(doc)) {
    AddInterface(IID_WordSubdocuments);
  }
  int32_t Count() override {
    Enter(wm::kSubdocumentsCount);
    return static_cast<int32_t>(FDoc->Model.Subdocuments.size());
  }
  TRef<IWordSubdocument> Item(int32_t index) override {
    Enter(wm::kSubdocumentsItem);
    // Called for its range check alone; the record it returns is not needed, since the wrapper
    // keeps the zero-based position.
    ItemAt(FDoc->Model.Subdocuments, index);
    return std::make_shared<TSubdocumentObj>(FDoc, static_cast<size_t>(index - 1));
  }
  TRef<IWordSubdocument> AddFromFile(WideStringView fileName) override {
    Enter(wm::kSubdocumentsAddFromFile);
    if (fileName.empty()) RaiseWordError(5152, u"This is not a valid file name.");
    FDoc->Model.Subdocuments.push_back({WideString(fileName), false});
    // The size is read after the append, so size minus one is the position of the new entry: the
    // third file added gets index 2.
    return std::make_shared<TSubdocumentObj>(FDoc, FDoc->Model.Subdocuments.size() - 1);
  }
};

class TStoryRangesObj final : public TDocChild, public IWordStoryRanges {
 public:
  explicit TStoryRangesObj(std::shared_ptr<TDocObj> doc)
      : TDocChild(u"StoryRanges", std::move(doc)) {
    AddInterface(IID_WordStoryRanges);
  }
  // One for the main text, one for the notes together if there are any, one per text frame, and
  // one each for headers and footers if present. With notes, two frames and headers but no footers
  // that makes 1 + 1 + 2 + 1 + 0 = 5.
  int32_t Count() override {
    Enter(wm::kStoryRangesCount);
    return 1 + (FDoc->Model.Notes().empty() ? 0 : 1) +
           static_cast<int32_t>(FDoc->Model.TextFrames().size()) +
           (FDoc->Model.OwnStories(false).empty() ? 0 : 1) +
           (FDoc->Model.OwnStories(true).empty() ? 0 : 1);
  }
  // The argument is a story type, not a position from 1 to Count(), so the call raises for types
  // the document has no story for.
  TRef<IWordRange> Item(int32_t storyType) override {
    Enter(wm::kStoryRangesItem);
    TWordStory* story = FDoc->StoryOf(storyType);
    if (story == nullptr) RaiseNoMember();
    return FDoc->NewRange(*story, 0, story->Text.Length());
  }
};

}  // namespace

// ----- ranges ---------------------------------------------------------------------------------

TRangeObj::TRangeObj(std::shared_ptr<TDocObj> doc, TWordStory& story, int32_t start, int32_t end)
    : TDocChild(u"Range", std::move(doc)),
      FStory(&story),
      FSpan(std::make_unique<TWordSpan>(story.Text, start, end)) {
  AddInterface(IID_WordRange);
}

// A range is made for every Code, Result and Range a caller asks for, and few are called
// late-bound: the table is built for those only.
void TRangeObj::DeclareMembers() {
  AddProperty(
      u"Start", 1, [this](const TDispArgs&) { return TVariant(Start()); },
      [this](const TDispArgs&, const TVariant& v) { SetStart(v.AsInteger()); });
  AddProperty(
      u"End", 2, [this](const TDispArgs&) { return TVariant(End()); },
      [this](const TDispArgs&, const TVariant& v) { SetEnd(v.AsInteger()); });
  AddProperty(
      u"Text", 3, [this](const TDispArgs&) { return TVariant(Text()); },
      [this](const TDispArgs&, const TVariant& v) { SetText(v.AsString()); });
  // What the template tool reads late-bound: the style (nothing where the paragraphs differ)
  // and the characters.
  AddProperty(u"Style", 4, [this](const TDispArgs&) {
    auto style = Style();
    return style ? ObjectVariant(style) : TVariant();
  });
  AddProperty(u"Characters", 5, [this](const TDispArgs&) { return ObjectVariant(Characters()); });
}

// Gets from the interface to the object behind it, which code here needs for its story and span.
// With a document given, a range of another document is refused, since its positions mean nothing
// in this one. Passing null skips that check, as InRange does so that it can answer false itself.
TRangeObj& RangeOf(IWordRange& range, const TDocObj* doc) {
  auto* object = dynamic_cast<TRangeObj*>(&range);
  if (object == nullptr) {
    throw EOleException(u"The range is not one of this word processor's", E_INVALIDARG);
  }
  if (doc != nullptr && &object->Doc() != doc) {
    RaiseWordError(4120, u"Bad parameter");
  }
  return *object;
}

// Tries the richest form first: RTF, then Unicode text, then text in the application's code page,
// and raises if none is there. It does not change the story. start and end only tell PlainFragment
// where the text will go, as plain text brings no formatting of its own.
TWordFragment ClipboardFragment(TDocObj& doc, TWordStory& story, int32_t start, int32_t end) {
  TAppState& app = doc.App();
  IClipboard& clipboard = app.Context.Clipboard;
  TWordDocModel& model = doc.Model;
  const uint32_t rtfFormat = clipboard.RegisterFormat(u"Rich Text Format");
  TWordFragment fragment;
  // The RTF is read where the clipboard keeps it: a bibliography's is megabytes.
  if (const auto rtf = rtfFormat != 0 ? clipboard.ShareData(rtfFormat) : nullptr) {
    std::string_view bytes(reinterpret_cast<const char*>(rtf->data()), rtf->size());
    // Clipboard blocks can be longer than their text, so reading stops at the first zero byte. If
    // there is none, find gives npos and substr keeps everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    fragment =
        std::move(ReadWordRtf(bytes, model.Formats(), TWordRtfMode::Paste, app.CodePage()).Main);
  } else if (auto unicode = clipboard.GetData(CF_UNICODETEXT)) {
    WideString text;
    // Puts each character together from two bytes, low byte first: 0x41 0x00 gives 'A'. The i + 1
    // test leaves out an odd last byte, and the zero character ends the text before any padding.
    for (size_t i = 0; i + 1 < unicode->size(); i += 2) {
      const auto c = static_cast<qz::WideChar>((*unicode)[i] | ((*unicode)[i + 1] << 8));
      if (c == 0) break;
      text += c;
    }
    fragment = model.PlainFragment(story, start, end, text);
  } else if (auto ansi = clipboard.GetData(CF_TEXT)) {
    std::string_view bytes(reinterpret_cast<const char*>(ansi->data()), ansi->size());
    bytes = bytes.substr(0, bytes.find('\0'));
    fragment = model.PlainFragment(
        story, start, end,
        qz::CodePageToWide(bytes.data(), static_cast<int32_t>(bytes.size()), app.CodePage()));
  } else {
    RaiseWordError(4605,
                   u"This method or property is not available because the Clipboard is empty or "
                   u"not valid.");
  }
  return fragment;
}

std::pair<int32_t, int32_t> PasteClipboard(TDocObj& doc, TWordStory& story, int32_t start,
                                           int32_t end) {
  // The fragment is complete before Replace runs, so an empty or unusable clipboard raises while
  // the text is still untouched.
  const TWordFragment fragment = ClipboardFragment(doc, story, start, end);
  const auto placed = doc.Model.Replace(story, start, end, fragment);
  doc.Changed();
  return placed;
}

// Gives a field without a separator its result part just before something is inserted, so the new
// text does not end up in the field's code. With the end marker at 16 and the range at 16..16, the
// separator takes position 16, the end marker moves to 17 and the range becomes 17..17.
void TRangeObj::OpenResult() {
  const auto field = FResultOf.lock();
  if (!field || !field->Alive || field->Story != FStory) return;
  TWordDocModel& model = FDoc->Model;
  const TWordFieldExtent e = model.Extent(*field);
  // The tie to the field counts only while nothing has changed: once a separator exists, or the
  // range has left the end marker, it is an ordinary range. This also makes a second call
  // harmless.
  if (e.Separator >= 0 || FSpan->Start() != e.End || FSpan->End() != e.End) return;
  const int32_t separator = model.AddSeparator(*field);
  FSpan->Set(separator + 1, separator + 1);
  FDoc->Changed();
}

int32_t TRangeObj::Start() {
  Enter(wm::kRangeStart);
  return FSpan->Start();
}

void TRangeObj::SetStart(int32_t value) {
  Enter(wm::kRangeStart);
  value = std::clamp(value, 0, FStory->Text.Length());
  // A start beyond the end takes the end along, so the span never runs backwards: setting 12 on
  // 5..10 gives 12..12. SetEnd mirrors this, and setting 3 there gives 3..3.
  FSpan->Set(value, std::max(value, FSpan->End()));
}

int32_t TRangeObj::End() {
  Enter(wm::kRangeEnd);
  return FSpan->End();
}

void TRangeObj::SetEnd(int32_t value) {
  Enter(wm::kRangeEnd);
  value = std::clamp(value, 0, FStory->Text.Length());
  FSpan->Set(std::min(value, FSpan->Start()), value);
}

void TRangeObj::SetRange(int32_t start, int32_t end) {
  Enter(wm::kRangeSetRange);
  // Ends given in the wrong order are swapped, so SetRange(9, 4) covers 4..9.
  FSpan->Set(std::min(start, end), std::max(start, end));
}

WideString TRangeObj::Text() {
  Enter(wm::kRangeText);
  return FStory->Text.Read(FSpan->Start(), FSpan->End());
}

void TRangeObj::SetText(WideStringView text) {
  Enter(wm::kRangeText);
  TWordDocModel& model = FDoc->Model;
  // Only text that leaves something after cleaning opens a result; clearing an empty result must
  // not add a separator. The span is read below this line because the call may have moved it.
  if (!CleanWordText(text).empty()) OpenResult();
  const int32_t start = FSpan->Start();
  const int32_t end = FSpan->End();
  const auto [a, b] =
      model.Replace(*FStory, start, end, model.PlainFragment(*FStory, start, end, text));
  // Makes the range cover the text just placed, so a following Text() or Font() applies to the new
  // text.
  FSpan->Set(a, b);
  FDoc->Changed();
}

void TRangeObj::Collapse(int32_t direction) {
  Enter(wm::kRangeCollapse);
  // Any direction other than wdCollapseEnd collapses to the start.
  const int32_t at = direction == wdCollapseEnd ? FSpan->End() : FSpan->Start();
  FSpan->Set(at, at);
}

int32_t TRangeObj::Expand(int32_t unit) {
  Enter(wm::kRangeExpand);
  const int32_t start = FSpan->Start();
  const int32_t end = FSpan->End();
  const int32_t length = FStory->Text.Length();
  int32_t newStart = start;
  int32_t newEnd = end;
  switch (unit) {
    case wdCharacter:
      // Only a collapsed range grows by a character, and not at the end of the story, where the
      // answer is 0.
      if (start == end && end < length) newEnd = end + 1;
      break;
    case wdParagraph:
      newStart = FDoc->Model.ParagraphStart(*FStory, start);
      // The end is exclusive, so the last unit inside is end - 1. A range that ends at 20, right
      // behind a paragraph mark at 19, thus does not pull in the next paragraph. A collapsed range
      // has no last unit and uses its start.
      newEnd = FDoc->Model.ParagraphEnd(*FStory, start < end ? end - 1 : start);
      break;
    case wdStory:
      newStart = 0;
      newEnd = length;
      break;
    default:
      RaiseWordError(4120, u"Bad parameter");
  }
  FSpan->Set(newStart, newEnd);
  // Answers how many units were added: 3..5 widened to a paragraph at 0..12 gives 12 - 2 = 10.
  return (newEnd - newStart) - (end - start);
}

int32_t TRangeObj::MoveEnd(int32_t unit, int32_t count) {
  Enter(wm::kRangeMoveEnd);
  if (unit != wdCharacter) RaiseWordError(4120, u"Bad parameter");
  const int32_t end = FSpan->End();
  // The sum is made in 64 bits, because callers may pass a huge count to mean as far as possible,
  // and that would overflow 32 bits before the clamp.
  const int32_t newEnd = static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(end) + count, 0, FStory->Text.Length()));
  // Moving the end in front of the start takes the start along: 5..8 with -6 becomes 2..2. The
  // answer is the distance really moved, so with 8 as the end in a text of length 10 a count of 5
  // gives 2.
  FSpan->Set(std::min(FSpan->Start(), newEnd), newEnd);
  return newEnd - end;
}

bool TRangeObj::InRange(IWordRange& other) {
  Enter(wm::kRangeInRange);
  TRangeObj& o = RangeOf(other);
  // Positions can be compared only within one story of one document; anything else is simply not
  // in range. Equal ends count as inside, so a range lies in itself.
  if (&o.Doc() != FDoc.get() || o.FStory != FStory) return false;
  return o.FSpan->Start() <= FSpan->Start() && FSpan->End() <= o.FSpan->End();
}

TRef<IWordFields> TRangeObj::Fields() {
  Enter(wm::kRangeFields);
  return NewFields(FDoc, FStory, FSpan->Start(), FSpan->End(), false);
}

TRef<IWordFootnotes> TRangeObj::Footnotes() {
  Enter(wm::kRangeFootnotes);
  const bool main = FStory->Kind == wskMainText;
  return NewFootnotes(FDoc, false, main ? FSpan->Start() : 0, main ? FSpan->End() : 0);
}

TRef<IWordBookmarks> TRangeObj::Bookmarks() {
  Enter(wm::kRangeBookmarks);
  return NewBookmarks(FDoc, FStory, FSpan->Start(), FSpan->End());
}

TRef<IWordFont> TRangeObj::Font() {
  Enter(wm::kRangeFont);
  // The font shares this range object rather than copying its ends, so it follows later moves of
  // the range and keeps it alive. The cast is needed because shared_from_this gives a base type.
  return std::make_shared<TFontObj>(FDoc, std::dynamic_pointer_cast<TRangeObj>(shared_from_this()),
                                    WideString());
}

TRef<IWordParagraphFormat> TRangeObj::ParagraphFormat() {
  Enter(wm::kRangeParagraphFormat);
  return std::make_shared<TParagraphFormatObj>(
      FDoc, std::dynamic_pointer_cast<TRangeObj>(shared_from_this()));
}

int32_t TRangeObj::Information(int32_t type) {
  Enter(wm::kRangeInformation);
  switch (type) {
    case wdActiveEndAdjustedPageNumber:
    case wdActiveEndPageNumber:
      // Both page number kinds get the same answer, taken at the end of the range and not at its
      // start.
      return FDoc->Model.PageOf(*FStory, FSpan->End());
    case wdNumberOfPagesInDocument:
      return FDoc->Model.PageCount();
    default:
      RaiseWordError(4120, u"Bad parameter");
  }
}

int32_t TRangeObj::StoryType() {
  Enter(wm::kRangeStoryType);
  return FStory->Kind;
}

// Steps through stories of one kind: header to header, footer to footer, text frame to text frame.
// The last of a chain and stories outside these chains, such as the main text, answer null, which
// is how a caller's loop ends.
TRef<IWordRange> TRangeObj::NextStoryRange() {
  Enter(wm::kRangeNextStoryRange);
  if (FStory->Kind == wskPrimaryHeader || FStory->Kind == wskPrimaryFooter) {
    const auto stories = FDoc->Model.OwnStories(FStory->Kind == wskPrimaryFooter);
    const auto it = std::find(stories.begin(), stories.end(), FStory);
    if (it == stories.end() || it + 1 == stories.end()) return nullptr;
    // The list is a local copy, but its elements are pointers to stories of the model, so the
    // story outlives this function.
    TWordStory& next = **(it + 1);
    return FDoc->NewRange(next, 0, next.Text.Length());
  }
  const auto& frames = FDoc->Model.TextFrames();
  // Comparing i + 1 with the size stops before the last frame, which has no successor, and avoids
  // size() - 1, which would wrap around on an empty list.
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    if (frames[i].get() == FStory) {
      TWordStory& next = *frames[i + 1];
      return FDoc->NewRange(next, 0, next.Text.Length());
    }
  }
  return nullptr;
}

void TRangeObj::Paste() {
  Enter(wm::kRangePaste);
  const TWordFragment fragment = ClipboardFragment(*FDoc, *FStory, FSpan->Start(), FSpan->End());
  // Comes after the clipboard has been read, so a failed read leaves no separator behind, and an
  // empty fragment does not add one either. The span is read again for Replace because this call
  // may have moved it.
  if (!fragment.Cells.empty()) OpenResult();
  const auto [start, end] = FDoc->Model.Replace(*FStory, FSpan->Start(), FSpan->End(), fragment);
  FDoc->Changed();
  FSpan->Set(start, end);
}

int32_t TRangeObj::Delete() {
  Enter(wm::kRangeDelete);
  int32_t start = FSpan->Start();
  int32_t end = FSpan->End();
  if (start == end) ++end;  // a collapsed range deletes the unit after it
  const int32_t before = FStory->Text.Length();
  FDoc->Model.Replace(*FStory, start, end, {});
  FDoc->Changed();
  // Measures what really went by the change in length, since Replace need not remove exactly the
  // units asked for.
  return before - FStory->Text.Length();
}

void TRangeObj::Select() {
  Enter(wm::kRangeSelect);
  FDoc->Select(*FStory, FSpan->Start(), FSpan->End());
}

TRef<IWordDocument> TRangeObj::Document() {
  Enter(wm::kRangeDocument);
  return FDoc;
}

TRef<IWordApplication> TRangeObj::Application() {
  Enter(wm::kRangeApplication);
  // The application object is held weakly, so it may be gone while a document is still in use; the
  // caller then gets the disconnected error and not a null reference.
  auto app = FDoc->App().Object.lock();
  if (!app) RaiseDisconnected();
  return app;
}

// ----- makers ---------------------------------------------------------------------------------

TRef<IWordFields> NewFields(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start,
                            int32_t end, bool wholeMain) {
  return std::make_shared<TFieldsObj>(std::move(doc), story, start, end, wholeMain);
}

// The wrapper classes are local to this file, so code elsewhere makes them through functions like
// this one and sees only their interfaces.
TRef<IWordField> NewField(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordFieldRec> field) {
  return std::make_shared<TFieldObj>(std::move(doc), std::move(field));
}

TRef<IWordBookmarks> NewBookmarks(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start,
                                  int32_t end) {
  return std::make_shared<TBookmarksObj>(std::move(doc), story, start, end);
}

TRef<IWordFootnotes> NewFootnotes(std::shared_ptr<TDocObj> doc, bool whole, int32_t start,
                                  int32_t end) {
  return std::make_shared<TFootnotesObj>(std::move(doc), whole, start, end);
}

TRef<IWordVariables> NewVariables(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TVariablesObj>(std::move(doc));
}

TRef<IWordStyles> NewStyles(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TStylesObj>(std::move(doc));
}

TRef<IWordSubdocuments> NewSubdocuments(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TSubdocumentsObj>(std::move(doc));
}

TRef<IWordStoryRanges> NewStoryRanges(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TStoryRangesObj>(std::move(doc));
}

// The name is not checked against the style list here; a name that is not listed shows up as an
// error once a member of the style's font is used.
TRef<IWordStyle> NewStyle(std::shared_ptr<TDocObj> doc, WideString name) {
  return std::make_shared<TStyleObj>(std::move(doc), std::move(name));
}

}  // namespace qz::hosts::word
