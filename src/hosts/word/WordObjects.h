// The stand-in word processor's automation objects, shared by its sources (WordApplication.cpp,
// WordRange.cpp, WordCommandBars.cpp); nothing outside the stand-in includes this header.
//
// Ownership: the application object holds the application's state, which holds the open
// documents; every object of a document holds its document, which holds its application's
// state only weakly, so nothing holds itself. A document's wrappers (ranges, fields,
// collections, windows) are made on each request; the document keeps the state they show.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "hosts/ComRuntime.h"
#include "hosts/word/WordContext.h"
#include "hosts/word/WordModel.h"
#include "hosts/word/WordObjectModel.h"

namespace qz::hosts::word {

using qz::WideString;
using qz::WideStringView;

class TDocObj;
class TRangeObj;

// The failure every member of a closed document or quit application answers.
[[noreturn]] void RaiseDisconnected();
// The object as a variant for late-bound calls and events.
TVariant ObjectVariant(const std::shared_ptr<IComObject>& object);

struct TButtonRec {
  int32_t Type = msoControlButton;
  int32_t Id = 1;
  WideString Tag;
  WideString TooltipText;
  WideString Caption;
  int32_t Style = 0;
  int32_t FaceId = 0;
  std::shared_ptr<IPictureDisp> Picture;
  std::shared_ptr<IPictureDisp> Mask;
  bool Visible = true;
  bool Temporary = false;
  bool Deleted = false;
  TConnectionPointContainer Points;
  TButtonRec() { Points.AddConnectionPoint(DIID_CommandBarButtonEvents); }
};

struct TBarRec {
  WideString Name;
  int32_t Position = msoBarTop;
  bool Visible = false;
  bool Temporary = false;
  bool Deleted = false;
  std::vector<std::shared_ptr<TButtonRec>> Controls;
};

}  // namespace qz::hosts::word

namespace qz::hosts::word {
struct TWordTemplateStore {
  std::vector<std::shared_ptr<word::TBarRec>> Bars;
};
}  // namespace qz::hosts::word

namespace qz::hosts::word {

struct TAppState {
  explicit TAppState(TWordContext context);

  TWordContext Context;
  bool HasQuit = false;
  std::vector<std::shared_ptr<TDocObj>> Documents;
  std::shared_ptr<TDocObj> Active;
  bool ScreenUpdating = true;
  bool Visible = true;
  bool SmartCutPaste = true;
  int NextNumber = 1;
  TConnectionPointContainer Points;
  // The application object, which holds this state.
  std::weak_ptr<IWordApplication> Object;

  // At the start of each member: the application still runs, and the failure rules.
  void Enter(WideStringView member);
  int32_t CodePage() const;
  std::shared_ptr<TDocObj> NewDocument(const std::shared_ptr<TAppState>& self, WideString fullName,
                                       bool visible);
  void Activate(const std::shared_ptr<TDocObj>& doc);
  void Remove(const TDocObj& doc);

  // Events to the sinks, typed or late-bound; the Booleans answer Cancel.
  void Fire(DISPID id, const std::function<void(IWordApplicationEvents2&)>& typed,
            std::vector<TVariant> args);
  void FireDocument(DISPID id, TDocObj& doc);
  void FireWindow(DISPID id, TDocObj& doc);
  void FireSelectionChange(TDocObj& doc);
  bool FireBeforeClose(TDocObj& doc);
  bool FireBeforeSave(TDocObj& doc);
};

class TDocObj final : public TAutoObject, public IWordDocument {
 public:
  TDocObj(const std::shared_ptr<TAppState>& app, WideString fullName);

  WideString FullName() override;
  WideString Name() override;
  int32_t Creator() override;
  double DefaultTabStop() override;
  void SetDefaultTabStop(double points) override;
  TRef<IWordVariables> Variables() override;
  TRef<IWordFields> Fields() override;
  TRef<IWordRange> Range(int32_t start, int32_t end) override;
  TRef<IWordRange> Content() override;
  TRef<IWordStoryRanges> StoryRanges() override;
  TRef<IWordBookmarks> Bookmarks() override;
  TRef<IWordFootnotes> Footnotes() override;
  TRef<IWordStyles> Styles() override;
  TRef<IWordSubdocuments> Subdocuments() override;
  TRef<IWordWindow> ActiveWindow() override;
  void Activate() override;
  void Save() override;
  void SaveAs(WideStringView fileName) override;
  void Close(int32_t saveChanges) override;
  TRef<IWordSections> Sections() override;
  TRef<IWordSentences> Sentences() override;
  TRef<IWordDocumentProperties> BuiltInDocumentProperties() override;

  // At the start of each member: the document is open, and the failure rules.
  void Enter(WideStringView member);
  TAppState& App();
  std::shared_ptr<TDocObj> Self();
  // The text changed: cached lists are read again.
  void Changed() noexcept { ++Edits; }
  // Moves the selection, and tells the sinks when this is the active document.
  void Select(TWordStory& story, int32_t start, int32_t end);
  TRef<IWordRange> NewRange(TWordStory& story, int32_t start, int32_t end);
  TWordStory* StoryOf(int32_t type, int index = 0);
  void WriteFile(WideStringView fileName);

  TWordDocModel Model;
  WideString File;  // the full name
  bool HasFile = false;
  bool Closed = false;
  bool Visible = true;
  int32_t ViewType = wdPrintView;
  int32_t SeekView = wdSeekMainDocument;
  int32_t SplitSpecial = wdPaneNone;
  bool ShowHiddenText = false;
  TWordStory* SelStory;
  std::unique_ptr<TWordSpan> Selection;
  uint64_t Edits = 0;

 private:
  std::weak_ptr<TAppState> FApp;
};

// Every object of a document.
class TDocChild : public TAutoObject {
 protected:
  TDocChild(WideString className, std::shared_ptr<TDocObj> doc)
      : TAutoObject(std::move(className)), FDoc(std::move(doc)) {}
  void Enter(WideStringView member) const { FDoc->Enter(member); }
  // A collection numbered from 1 answers "Count" (1) and "Item" (0) through its own members.
  template <class TCollection>
  void AddNumberedItems(TCollection* self) {
    AddProperty(u"Count", 1, [self](const TDispArgs&) { return TVariant(self->Count()); });
    AddMethod(u"Item", 0, [self](const TDispArgs& a) {
      return ObjectVariant(self->Item(a.Value(0).AsInteger()));
    });
  }
  std::shared_ptr<TDocObj> FDoc;
};

class TRangeObj final : public TDocChild, public IWordRange {
 public:
  TRangeObj(std::shared_ptr<TDocObj> doc, TWordStory& story, int32_t start, int32_t end);

  int32_t Start() override;
  void SetStart(int32_t value) override;
  int32_t End() override;
  void SetEnd(int32_t value) override;
  void SetRange(int32_t start, int32_t end) override;
  WideString Text() override;
  void SetText(WideStringView text) override;
  void Collapse(int32_t direction) override;
  int32_t Expand(int32_t unit) override;
  int32_t MoveEnd(int32_t unit, int32_t count) override;
  bool InRange(IWordRange& other) override;
  TRef<IWordFields> Fields() override;
  TRef<IWordFootnotes> Footnotes() override;
  TRef<IWordBookmarks> Bookmarks() override;
  TRef<IWordFont> Font() override;
  TRef<IWordParagraphFormat> ParagraphFormat() override;
  int32_t Information(int32_t type) override;
  int32_t StoryType() override;
  TRef<IWordRange> NextStoryRange() override;
  void Paste() override;
  int32_t Delete() override;
  void Select() override;
  TRef<IWordDocument> Document() override;
  TRef<IWordApplication> Application() override;
  WideString VisibleText() override;
  TRef<IWordCharacters> Characters() override;
  TRef<IWordStyle> Style() override;

  TWordStory& Story() const noexcept { return *FStory; }
  TWordSpan& Span() const noexcept { return *FSpan; }
  TDocObj& Doc() const noexcept { return *FDoc; }

  // The range is the empty result of a field without separator (Field.Result).
  void SetResultOf(const std::shared_ptr<TWordFieldRec>& field) { FResultOf = field; }
  // Before content goes into the range: while the range is still that empty result at the
  // field's end marker, the field gets its separator first and the range moves after it, so
  // that the content becomes the result, not a part of the code.
  void OpenResult();

 private:
  void DeclareMembers() override;

  TWordStory* FStory;
  std::unique_ptr<TWordSpan> FSpan;
  std::weak_ptr<TWordFieldRec> FResultOf;
};

// The range object behind an interface of this stand-in; raises for another backing's or
// another document's.
TRangeObj& RangeOf(IWordRange& range, const TDocObj* doc = nullptr);
// What the clipboard holds, as content to put over start..end of the story (plain text takes
// its formats there); raises when the clipboard holds nothing to paste.
TWordFragment ClipboardFragment(TDocObj& doc, TWordStory& story, int32_t start, int32_t end);
// Pastes the clipboard over start..end of the story; answers where the pasted content lies.
std::pair<int32_t, int32_t> PasteClipboard(TDocObj& doc, TWordStory& story, int32_t start,
                                           int32_t end);

// Wrappers made by the document and its ranges.
TRef<IWordFields> NewFields(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start,
                            int32_t end, bool wholeMain);
TRef<IWordField> NewField(std::shared_ptr<TDocObj> doc, std::shared_ptr<TWordFieldRec> field);
TRef<IWordBookmarks> NewBookmarks(std::shared_ptr<TDocObj> doc, TWordStory* story, int32_t start,
                                  int32_t end);
TRef<IWordFootnotes> NewFootnotes(std::shared_ptr<TDocObj> doc, bool whole, int32_t start,
                                  int32_t end);
TRef<IWordVariables> NewVariables(std::shared_ptr<TDocObj> doc);
TRef<IWordStyles> NewStyles(std::shared_ptr<TDocObj> doc);
TRef<IWordSubdocuments> NewSubdocuments(std::shared_ptr<TDocObj> doc);
TRef<IWordStoryRanges> NewStoryRanges(std::shared_ptr<TDocObj> doc);
TRef<IWordStyle> NewStyle(std::shared_ptr<TDocObj> doc, WideString name);
// The document's built-in properties as the late-bound BuiltInDocumentProperties(index) answers.
std::shared_ptr<IComObject> NewDocumentProperty(std::shared_ptr<TDocObj> doc, int32_t index);
TRef<IWordWindow> NewWindow(std::shared_ptr<TDocObj> doc);
TRef<IWordSelection> NewSelection(std::shared_ptr<TDocObj> doc);
TRef<ICommandBars> NewCommandBars(std::shared_ptr<TAppState> app);
void DropTemporaryBars(TWordTemplateStore& store);

}  // namespace qz::hosts::word
