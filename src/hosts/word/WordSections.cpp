// What a paper template asks of the stand-in word processor: sections with their headers and
// footers, the sentences of the main text, a range's characters, visible text and paragraph
// style, and the built-in document properties.
#include "hosts/word/WordMembers.h"
#include "hosts/word/WordObjects.h"

namespace qz::hosts::word {

namespace {

// ----- sections, headers and footers -------------------------------------------------------------

class THeaderFooterObj final : public TDocChild, public IWordHeaderFooter {
 public:
  // The object holds the section's record, not its number, because numbers shift when an earlier
  // section is deleted. One class serves both kinds, and FFooter picks the story in Range and
  // LinkToPrevious.
  THeaderFooterObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordSectionRec> section,
                   bool footer)
      : TDocChild(footer ? u"Footer" : u"Header", std::move(doc)),
        FSection(std::move(section)),
        FFooter(footer) {
    AddInterface(IID_WordHeaderFooter);
    AddProperty(u"Range", 1, [this](const TDispArgs&) { return ObjectVariant(Range()); });
    AddProperty(u"LinkToPrevious", 2,
                [this](const TDispArgs&) { return TVariant(LinkToPrevious()); });
  }
  TRef<IWordRange> Range() override {
    Enter(wm::kHeaderFooterRange);
    // A section without a story of its own shows an earlier section's. With headers in sections 1
    // and 3 of three, section 2 gives the text of section 1. If no section has one, the model
    // makes the first section's, so even this read can change the document.
    TWordStory& story = FDoc->Model.ShownStory(Index0(), FFooter);
    return FDoc->NewRange(story, 0, story.Text.Length());
  }
  int32_t Index() override {
    Enter(wm::kHeaderFooterIndex);
    // Called for its check alone: it raises if the section is gone.
    Index0();
    return wdHeaderFooterPrimary;
  }
  bool LinkToPrevious() override {
    Enter(wm::kHeaderFooterLinkToPrevious);
    // The first section has nothing before it to link to, so it answers false even without a story
    // of its own. Elsewhere a missing story means linked.
    return Index0() > 0 && FSection->Story(FFooter) == nullptr;
  }
  bool Exists() override {
    Enter(wm::kHeaderFooterExists);
    Index0();
    // True even for a linked section, since Range finds or makes a story for it.
    return true;
  }

 private:
  // Looks the record up afresh on each call, so the zero-based result is right after sections
  // before it have gone. A negative result means that the record is no longer in the model.
  int32_t Index0() const {
    const int32_t index = FDoc->Model.SectionIndex(*FSection);
    if (index < 0) RaiseDeleted();
    return index;
  }
  // Shared ownership keeps the record alive after its section is deleted, so that the lookup in
  // Index0 can still compare it and raise the proper error.
  std::shared_ptr<TWordSectionRec> FSection;
  bool FFooter;
};

// The headers or the footers of one section, as FFooter says. The section is not looked up here; a
// deleted one is noticed when a member of the returned item is called.
class THeadersFootersObj final : public TDocChild, public IWordHeadersFooters {
 public:
  THeadersFootersObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordSectionRec> section,
                     bool footer)
      : TDocChild(u"HeadersFooters", std::move(doc)),
        FSection(std::move(section)),
        FFooter(footer) {
    AddInterface(IID_WordHeadersFooters);
    AddMethod(u"Item", 0,
              [this](const TDispArgs& a) { return ObjectVariant(Item(a.Value(0).AsInteger())); });
  }
  int32_t Count() override {
    Enter(wm::kHeadersFootersCount);
    return 1;
  }
  TRef<IWordHeaderFooter> Item(int32_t index) override {
    Enter(wm::kHeadersFootersItem);
    // The primary kind is the one the model keeps, so asking for a first-page header raises an
    // error, in line with the Count of 1.
    if (index != wdHeaderFooterPrimary) RaiseNoMember();
    return std::make_shared<THeaderFooterObj>(FDoc, FSection, FFooter);
  }

 private:
  std::shared_ptr<TWordSectionRec> FSection;
  bool FFooter;
};

class TSectionObj final : public TDocChild, public IWordSection {
 public:
  TSectionObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordSectionRec> section)
      : TDocChild(u"Section", std::move(doc)), FSection(std::move(section)) {
    AddInterface(IID_WordSection);
    AddProperty(u"Range", 1, [this](const TDispArgs&) { return ObjectVariant(Range()); });
    AddProperty(u"Headers", 2, [this](const TDispArgs&) { return ObjectVariant(Headers()); });
    AddProperty(u"Footers", 3, [this](const TDispArgs&) { return ObjectVariant(Footers()); });
  }
  TRef<IWordRange> Range() override {
    Enter(wm::kSectionRange);
    // The extent takes in the section's closing break: "One", its paragraph mark and the break
    // make 5 characters, so deleting this range removes the break too and the section with it.
    const auto [start, end] = FDoc->Model.SectionExtent(Index0());
    return FDoc->NewRange(FDoc->Model.Main(), start, end);
  }
  int32_t Index() override {
    Enter(wm::kSectionIndex);
    return Index0() + 1;
  }
  TRef<IWordHeadersFooters> Headers() override {
    Enter(wm::kSectionHeaders);
    // Fails here for a deleted section instead of handing out a collection whose items would fail
    // later.
    Index0();
    return std::make_shared<THeadersFootersObj>(FDoc, FSection, false);
  }
  TRef<IWordHeadersFooters> Footers() override {
    Enter(wm::kSectionFooters);
    Index0();
    return std::make_shared<THeadersFootersObj>(FDoc, FSection, true);
  }

 private:
  int32_t Index0() const {
    const int32_t index = FDoc->Model.SectionIndex(*FSection);
    if (index < 0) RaiseDeleted();
    return index;
  }
  std::shared_ptr<TWordSectionRec> FSection;
};

// Keeps no list of its own: count and items come from the model on each call, so the same
// collection stays right after edits.
class TSectionsObj final : public TDocChild, public IWordSections {
 public:
  explicit TSectionsObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Sections", std::move(doc)) {
    AddInterface(IID_WordSections);
    AddNumberedItems(this);
  }
  int32_t Count() override {
    Enter(wm::kSectionsCount);
    return FDoc->Model.SectionCount();
  }
  TRef<IWordSection> Item(int32_t index) override {
    Enter(wm::kSectionsItem);
    TWordDocModel& model = FDoc->Model;
    // Callers count from 1 and the model from 0, so the bounds are checked before the subtraction
    // below.
    if (index < 1 || index > model.SectionCount()) RaiseNoMember();
    return std::make_shared<TSectionObj>(FDoc, model.SectionRef(index - 1));
  }
};

// ----- sentences and characters ---------------------------------------------------------------

class TSentencesObj final : public TDocChild, public IWordSentences {
 public:
  explicit TSentencesObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Sentences", std::move(doc)) {
    AddInterface(IID_WordSentences);
    AddNumberedItems(this);
  }
  int32_t Count() override {
    Enter(wm::kSentencesCount);
    return static_cast<int32_t>(List().size());
  }
  TRef<IWordRange> Item(int32_t index) override {
    Enter(wm::kSentencesItem);
    const auto& list = List();
    if (index < 1 || index > static_cast<int32_t>(list.size())) RaiseNoMember();
    // The pair holds offsets into the main text, end exclusive. The range made from it is live and
    // moves with later edits, while the list itself is read again.
    const auto [start, end] = list[index - 1];
    return FDoc->NewRange(FDoc->Model.Main(), start, end);
  }

 private:
  // Read again after every edit of the document.
  const std::vector<std::pair<int32_t, int32_t>>& List() {
    // FValid is needed besides the edit number: FEdits starts at 0, so a document with no edits
    // yet would otherwise seem already read and show no sentences. The returned reference shows
    // new contents after the next refresh, so don't keep it across an edit.
    if (FEdits != FDoc->Edits || !FValid) {
      FList = FDoc->Model.Sentences(FDoc->Model.Main());
      FEdits = FDoc->Edits;
      FValid = true;
    }
    return FList;
  }
  std::vector<std::pair<int32_t, int32_t>> FList;
  uint64_t FEdits = 0;
  bool FValid = false;
};

// Holds the range object, not a copy of its offsets, so count and items follow the range when
// edits move or resize it.
class TCharactersObj final : public TDocChild, public IWordCharacters {
 public:
  TCharactersObj(std::shared_ptr<TDocObj> doc, std::shared_ptr<TRangeObj> range)
      : TDocChild(u"Characters", std::move(doc)), FRange(std::move(range)) {
    AddInterface(IID_WordCharacters);
    AddNumberedItems(this);
  }
  int32_t Count() override {
    Enter(wm::kCharactersCount);
    // Counts stored positions, so field codes and paragraph marks count too, unlike in
    // VisibleText.
    return FRange->Span().End() - FRange->Span().Start();
  }
  TRef<IWordRange> Item(int32_t index) override {
    Enter(wm::kCharactersItem);
    const int32_t start = FRange->Span().Start();
    // For a range from 8 to 12 the valid numbers are 1 to 4, and item 1 covers 8 to 9. An empty
    // range has no valid number.
    if (index < 1 || index > FRange->Span().End() - start) RaiseNoMember();
    return FDoc->NewRange(FRange->Story(), start + index - 1, start + index);
  }

 private:
  std::shared_ptr<TRangeObj> FRange;
};

// ----- built-in document properties -----------------------------------------------------------

constexpr WideStringView kPropertyNames[TWordDocModel::kPropertyCount] = {
    u"Title", u"Subject", u"Author", u"Keywords", u"Comments"};

// FIndex counts from 1 and is not checked here; whoever creates the object must have checked it,
// as both Item and NewDocumentProperty do. Property 5, "Comments", is element 4 of the arrays.
class TDocPropertyObj final : public TDocChild, public IWordDocumentProperty {
 public:
  TDocPropertyObj(std::shared_ptr<TDocObj> doc, int32_t index)
      : TDocChild(u"DocumentProperty", std::move(doc)), FIndex(index) {
    AddInterface(IID_WordDocumentProperty);
    AddProperty(u"Name", 3, [this](const TDispArgs&) { return TVariant(Name()); });
    AddProperty(
        u"Value", 0, [this](const TDispArgs&) { return TVariant(Value()); },
        [this](const TDispArgs&, const TVariant& v) { SetValue(v.AsString()); });
  }
  WideString Name() override {
    Enter(wm::kDocumentPropertyName);
    return WideString(kPropertyNames[FIndex - 1]);
  }
  WideString Value() override {
    Enter(wm::kDocumentPropertyValue);
    return FDoc->Model.Properties[FIndex - 1];
  }
  void SetValue(WideStringView value) override {
    // The same member key as for reading, so a failure set up for this member can hit either one.
    Enter(wm::kDocumentPropertyValue);
    FDoc->Model.Properties[FIndex - 1] = WideString(value);
  }

 private:
  int32_t FIndex;
};

class TDocPropertiesObj final : public TDocChild, public IWordDocumentProperties {
 public:
  explicit TDocPropertiesObj(std::shared_ptr<TDocObj> doc)
      : TDocChild(u"DocumentProperties", std::move(doc)) {
    AddInterface(IID_WordDocumentProperties);
    AddNumberedItems(this);
  }
  int32_t Count() override {
    Enter(wm::kDocumentPropertiesCount);
    return TWordDocModel::kPropertyCount;
  }
  TRef<IWordDocumentProperty> Item(int32_t index) override {
    Enter(wm::kDocumentPropertiesItem);
    if (index < 1 || index > TWordDocModel::kPropertyCount) RaiseNoMember();
    return std::make_shared<TDocPropertyObj>(FDoc, index);
  }
};

}  // namespace

// Lies outside the unnamed namespace so that other sources can get one property by number without
// the collection. It bypasses Item and therefore repeats the bounds check.
std::shared_ptr<IComObject> NewDocumentProperty(std::shared_ptr<TDocObj> doc, int32_t index) {
  if (index < 1 || index > TWordDocModel::kPropertyCount) RaiseNoMember();
  return std::make_shared<TDocPropertyObj>(std::move(doc), index);
}

// ----- the document's and the range's members -------------------------------------------------

TRef<IWordSections> TDocObj::Sections() {
  Enter(wm::kDocumentSections);
  return std::make_shared<TSectionsObj>(Self());
}

// Each call makes a collection that has read nothing yet. Code that walks the sentences should
// keep one collection, or the main text is split again for every call.
TRef<IWordSentences> TDocObj::Sentences() {
  Enter(wm::kDocumentSentences);
  return std::make_shared<TSentencesObj>(Self());
}

TRef<IWordDocumentProperties> TDocObj::BuiltInDocumentProperties() {
  Enter(wm::kDocumentBuiltInDocumentProperties);
  return std::make_shared<TDocPropertiesObj>(Self());
}

WideString TRangeObj::VisibleText() {
  Enter(wm::kRangeVisibleText);
  // Field codes are left out even when the range starts inside one. In "a{F|code|result}b"
  // positions 3 to 8 hold "ode", the separator and "r", and the answer is "r".
  return FDoc->Model.VisibleText(*FStory, FSpan->Start(), FSpan->End());
}

TRef<IWordCharacters> TRangeObj::Characters() {
  Enter(wm::kRangeCharacters);
  // Shares this very range with the collection, which is why the range must itself be owned by a
  // shared pointer. The cast is needed because shared_from_this gives a base type.
  return std::make_shared<TCharactersObj>(FDoc,
                                          std::dynamic_pointer_cast<TRangeObj>(shared_from_this()));
}

// Gives null when the range's paragraphs differ in style or no paragraph mark is found, so callers
// must check the result.
TRef<IWordStyle> TRangeObj::Style() {
  Enter(wm::kRangeStyle);
  TWordDocModel& model = FDoc->Model;
  const int32_t start = FSpan->Start();
  const int32_t end = FSpan->End();
  // A paragraph's style sits on its mark, which may lie beyond the range: the first character of
  // "Heading" alone still finds the mark at 7.
  const std::vector<int32_t> marks = model.ParagraphMarks(*FStory, start, end);
  if (marks.empty()) return nullptr;
  WideString name;
  for (size_t k = 0; k < marks.size(); ++k) {
    const WideString& style = model.Formats().ParaAt(FStory->Text.CellAt(marks[k]).Para).Style;
    // Tested by position, not by an empty name, because an empty name is a real value here: it
    // stands for the default style. A heading followed by a default paragraph thus counts as
    // mixed.
    if (k == 0) {
      name = style;
    } else if (style != name) {
      return nullptr;
    }
  }
  return NewStyle(FDoc, name.empty() ? WideString(u"Normal") : name);
}

}  // namespace qz::hosts::word
