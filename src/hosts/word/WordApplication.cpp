#include "hosts/word/WordApplication.h"

#include <algorithm>
#include <cmath>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordObjects.h"
#include "hosts/word/WordRtfReader.h"
#include "hosts/word/WordRtfWriter.h"
#include "hosts/word/WordMembers.h"

namespace qz::hosts::word {

namespace {

WideString FileNameOf(WideStringView path) {
  const size_t slash = path.find_last_of(u"/\\");
  return WideString(slash == WideStringView::npos ? path : path.substr(slash + 1));
}

bool SameFile(WideStringView a, WideStringView b) { return a == b; }

}  // namespace

void RaiseDisconnected() {
  throw EOleException(u"The object invoked has disconnected from its clients.",
                      static_cast<HRESULT>(0x80010108));
}

TVariant ObjectVariant(const std::shared_ptr<IComObject>& object) {
  return TVariant(std::dynamic_pointer_cast<IDispatchObject>(object));
}

// ----- the application's state and events -----------------------------------------------------

TAppState::TAppState(TWordContext context) : Context(std::move(context)) {
  if (!Context.Failures) Context.Failures = std::make_shared<TWordFailures>();
  if (!Context.NormalTemplate) Context.NormalTemplate = NewWordTemplateStore();
  Points.AddConnectionPoint(DIID_ApplicationEvents2);
}

void TAppState::Enter(WideStringView member) {
  if (HasQuit) RaiseDisconnected();
  Context.Failures->Enter(member);
}

int32_t TAppState::CodePage() const {
  return Context.CodePage != 0 ? Context.CodePage : qz::GetSystemAnsiCodePage();
}

std::shared_ptr<TDocObj> TAppState::NewDocument(const std::shared_ptr<TAppState>& self,
                                                WideString fullName, bool visible) {
  auto doc = std::make_shared<TDocObj>(self, std::move(fullName));
  doc->Visible = visible;
  Documents.push_back(doc);
  return doc;
}

void TAppState::Activate(const std::shared_ptr<TDocObj>& doc) {
  if (Active == doc) return;
  const std::shared_ptr<TDocObj> old = Active;
  Active = doc;
  doc->Visible = true;
  if (old) FireWindow(wdeWindowDeactivate, *old);
  FireWindow(wdeWindowActivate, *doc);
  Fire(wdeDocumentChange, [](IWordApplicationEvents2& s) { s.DocumentChange(); }, {});
}

void TAppState::Remove(const TDocObj& doc) {
  std::erase_if(Documents, [&](const auto& d) { return d.get() == &doc; });
  if (Active.get() == &doc) {
    Active.reset();
    for (auto it = Documents.rbegin(); it != Documents.rend(); ++it) {
      if ((*it)->Visible) {
        Active = *it;
        break;
      }
    }
  }
}

void TAppState::Fire(DISPID id, const std::function<void(IWordApplicationEvents2&)>& typed,
                     std::vector<TVariant> args) {
  TConnectionPoint* point = nullptr;
  if (Points.FindConnectionPoint(DIID_ApplicationEvents2, point).Failed()) return;
  for (const auto& sink : point->Sinks()) {
    if (auto events = ComQuery<IWordApplicationEvents2>(sink, DIID_ApplicationEvents2)) {
      try {
        typed(*events);
      } catch (...) {
        // A sink's failure is its own.
      }
    } else if (auto dispatch = ComQuery<IDispatchObject>(sink, IID_IDispatch)) {
      TDispParams params;
      params.Args = args;
      dispatch->Invoke(id, DISPATCH_METHOD, params, nullptr);
    }
  }
}

void TAppState::FireDocument(DISPID id, TDocObj& doc) {
  const TRef<IWordDocument> ref = doc.Self();
  Fire(id,
       [&](IWordApplicationEvents2& s) {
         if (id == wdeDocumentOpen) {
           s.DocumentOpen(ref);
         } else {
           s.NewDocument(ref);
         }
       },
       {ObjectVariant(ref)});
}

void TAppState::FireWindow(DISPID id, TDocObj& doc) {
  const TRef<IWordDocument> ref = doc.Self();
  const TRef<IWordWindow> window = NewWindow(doc.Self());
  Fire(id,
       [&](IWordApplicationEvents2& s) {
         if (id == wdeWindowActivate) {
           s.WindowActivate(ref, window);
         } else {
           s.WindowDeactivate(ref, window);
         }
       },
       {ObjectVariant(ref), ObjectVariant(window)});
}

void TAppState::FireSelectionChange(TDocObj& doc) {
  const TRef<IWordSelection> selection = NewSelection(doc.Self());
  Fire(wdeWindowSelectionChange,
       [&](IWordApplicationEvents2& s) { s.WindowSelectionChange(selection); },
       {ObjectVariant(selection)});
}

bool TAppState::FireBeforeClose(TDocObj& doc) {
  const TRef<IWordDocument> ref = doc.Self();
  TVariant cancel(false);
  Fire(wdeDocumentBeforeClose,
       [&](IWordApplicationEvents2& s) {
         bool c = cancel.AsBoolean();
         s.DocumentBeforeClose(ref, c);
         cancel = TVariant(c);
       },
       {ObjectVariant(ref), TVariant::ByRef(cancel)});
  return cancel.AsBoolean();
}

bool TAppState::FireBeforeSave(TDocObj& doc) {
  const TRef<IWordDocument> ref = doc.Self();
  TVariant saveAsUI(false);
  TVariant cancel(false);
  Fire(wdeDocumentBeforeSave,
       [&](IWordApplicationEvents2& s) {
         bool ui = saveAsUI.AsBoolean();
         bool c = cancel.AsBoolean();
         s.DocumentBeforeSave(ref, ui, c);
         saveAsUI = TVariant(ui);
         cancel = TVariant(c);
       },
       {ObjectVariant(ref), TVariant::ByRef(saveAsUI), TVariant::ByRef(cancel)});
  return cancel.AsBoolean();
}

// ----- application ----------------------------------------------------------------------------

namespace {

class TOptionsObj final : public TAutoObject, public IWordOptions {
 public:
  explicit TOptionsObj(std::shared_ptr<TAppState> app)
      : TAutoObject(u"Options"), FApp(std::move(app)) {
    AddInterface(IID_WordOptions);
  }
  bool SmartCutPaste() override {
    FApp->Enter(wm::kOptionsSmartCutPaste);
    return FApp->SmartCutPaste;
  }
  void SetSmartCutPaste(bool value) override {
    FApp->Enter(wm::kOptionsSmartCutPaste);
    FApp->SmartCutPaste = value;
  }

 private:
  std::shared_ptr<TAppState> FApp;
};

class TTemplateObj final : public TAutoObject, public IWordTemplate {
 public:
  explicit TTemplateObj(std::shared_ptr<TAppState> app)
      : TAutoObject(u"Template"), FApp(std::move(app)) {
    AddInterface(IID_WordTemplate);
  }
  WideString Name() override {
    FApp->Enter(wm::kTemplateName);
    return FileNameOf(FApp->Context.NormalTemplateFile);
  }
  WideString FullName() override {
    FApp->Enter(wm::kTemplateFullName);
    return FApp->Context.NormalTemplateFile;
  }

 private:
  std::shared_ptr<TAppState> FApp;
};

class TDocumentsObj final : public TAutoObject, public IWordDocuments {
 public:
  explicit TDocumentsObj(std::shared_ptr<TAppState> app)
      : TAutoObject(u"Documents"), FApp(std::move(app)) {
    AddInterface(IID_WordDocuments);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
  }

  int32_t Count() override {
    FApp->Enter(wm::kDocumentsCount);
    return static_cast<int32_t>(FApp->Documents.size());
  }

  // A file's content as a document takes it: RTF as it is, or else text in its own encoding.
  // A file that is neither (a zip file, a picture) is refused before any document is made of it.
  struct TFileContent {
    bool Rtf = false;
    WideString Text;
  };
  static TFileContent ReadContent(WideStringView fileName, const qz::RawByteString& bytes) {
    TFileContent content;
    content.Rtf = bytes.rfind("{\\rtf", 0) == 0;
    if (content.Rtf) return content;
    qz::LoadTextFile(fileName, content.Text);
    // Text holds no control characters but those of its layout.
    const bool text = std::none_of(content.Text.begin(), content.Text.end(), [](qz::WideChar c) {
      return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f';
    });
    if (!text) {
      RaiseWordError(
          5121, qz::Format(u"This file is neither an RTF document nor plain text: %s", {fileName}));
    }
    return content;
  }

  void Fill(TDocObj& doc, const qz::RawByteString& bytes, const TFileContent& content) {
    if (content.Rtf) {
      ReadWordRtfDocument(bytes, doc.Model, FApp->CodePage());
    } else {
      TWordStory& main = doc.Model.Main();
      const int32_t end = main.Text.Length() - 1;
      doc.Model.Replace(main, 0, end, doc.Model.PlainFragment(main, 0, end, content.Text));
    }
    doc.Changed();
  }

  TRef<IWordDocument> Item(int32_t index) override {
    FApp->Enter(wm::kDocumentsItem);
    if (index < 1 || index > static_cast<int32_t>(FApp->Documents.size())) {
      RaiseNoMember();
    }
    return FApp->Documents[index - 1];
  }

  TRef<IWordDocument> Add() override {
    FApp->Enter(wm::kDocumentsAdd);
    auto doc = FApp->NewDocument(FApp, u"Document" + qz::IntToStr(FApp->NextNumber++), true);
    FApp->FireDocument(wdeNewDocument, *doc);
    FApp->Activate(doc);
    return doc;
  }

  TRef<IWordDocument> Add(WideStringView templateFile) override {
    FApp->Enter(wm::kDocumentsAdd);
    qz::RawByteString bytes;
    if (!qz::LoadFileBytes(templateFile, bytes, false)) {
      RaiseWordError(5174, qz::Format(u"This file could not be found.\r(%s)", {templateFile}));
    }
    const TFileContent content = ReadContent(templateFile, bytes);
    auto doc = FApp->NewDocument(FApp, u"Document" + qz::IntToStr(FApp->NextNumber++), true);
    Fill(*doc, bytes, content);
    FApp->FireDocument(wdeNewDocument, *doc);
    FApp->Activate(doc);
    return doc;
  }

  TRef<IWordDocument> Open(WideStringView fileName, bool visible) override {
    FApp->Enter(wm::kDocumentsOpen);
    for (const auto& doc : FApp->Documents) {
      if (doc->HasFile && SameFile(doc->File, fileName)) {
        if (visible) FApp->Activate(doc);
        return doc;
      }
    }
    qz::RawByteString bytes;
    if (!qz::LoadFileBytes(fileName, bytes, false)) {
      RaiseWordError(5174, qz::Format(u"This file could not be found.\r(%s)", {fileName}));
    }
    const TFileContent content = ReadContent(fileName, bytes);
    auto doc = FApp->NewDocument(FApp, WideString(fileName), visible);
    doc->HasFile = true;
    Fill(*doc, bytes, content);
    FApp->FireDocument(wdeDocumentOpen, *doc);
    if (visible) {
      FApp->Activate(doc);
    } else {
      FApp->Fire(wdeDocumentChange, [](IWordApplicationEvents2& s) { s.DocumentChange(); }, {});
    }
    return doc;
  }

 private:
  std::shared_ptr<TAppState> FApp;
};

class TAppObj final : public TAutoObject,
                      public IWordApplication,
                      public IConnectionPointContainer {
 public:
  explicit TAppObj(std::shared_ptr<TAppState> state)
      : TAutoObject(u"Application"), FState(std::move(state)) {
    AddInterface(IID_WordApplication);
    AddInterface(IID_IConnectionPointContainer);
    AddProperty(u"Name", 1, [this](const TDispArgs&) { return TVariant(Name()); });
    AddProperty(u"Version", 2, [this](const TDispArgs&) { return TVariant(Version()); });
    AddProperty(
        u"Visible", 3, [this](const TDispArgs&) { return TVariant(Visible()); },
        [this](const TDispArgs&, const TVariant& v) { SetVisible(v.AsBoolean()); });
    AddProperty(
        u"ScreenUpdating", 4, [this](const TDispArgs&) { return TVariant(ScreenUpdating()); },
        [this](const TDispArgs&, const TVariant& v) { SetScreenUpdating(v.AsBoolean()); });
    AddProperty(u"CommandBars", 5,
                [this](const TDispArgs&) { return ObjectVariant(CommandBars()); });
    AddProperty(u"ActiveDocument", 6,
                [this](const TDispArgs&) { return ObjectVariant(ActiveDocument()); });
    AddProperty(u"Documents", 7, [this](const TDispArgs&) { return ObjectVariant(Documents()); });
    AddProperty(u"Selection", 8, [this](const TDispArgs&) { return ObjectVariant(Selection()); });
    AddMethod(u"Quit", 9,
              [this](const TDispArgs& a) {
                Quit(a.Has(0) ? a.Value(0).AsInteger() : wdDoNotSaveChanges);
                return TVariant();
              },
              {u"SaveChanges"});
  }

  TComResult FindConnectionPoint(const TIID& iid, TConnectionPoint*& point) noexcept override {
    return SafeCall([&] {
      point = nullptr;
      if (FState->HasQuit) RaiseDisconnected();
      OleCheck(FState->Points.FindConnectionPoint(iid, point));
    });
  }

  WideString Name() override {
    FState->Enter(wm::kApplicationName);
    return WideString(FState->Context.Flavour == TWordFlavour::WPS ? kWPSApplicationName
                                                                   : kWordApplicationName);
  }
  WideString Version() override {
    FState->Enter(wm::kApplicationVersion);
    return FState->Context.Version;
  }
  TRef<IWordDocuments> Documents() override {
    FState->Enter(wm::kApplicationDocuments);
    return std::make_shared<TDocumentsObj>(FState);
  }
  TRef<IWordDocument> ActiveDocument() override {
    FState->Enter(wm::kApplicationActiveDocument);
    return Active();
  }
  TRef<IWordSelection> Selection() override {
    FState->Enter(wm::kApplicationSelection);
    return NewSelection(Active());
  }
  TRef<IWordWindow> ActiveWindow() override {
    FState->Enter(wm::kApplicationActiveWindow);
    return NewWindow(Active());
  }
  bool ScreenUpdating() override {
    FState->Enter(wm::kApplicationScreenUpdating);
    return FState->ScreenUpdating;
  }
  void SetScreenUpdating(bool value) override {
    FState->Enter(wm::kApplicationScreenUpdating);
    FState->ScreenUpdating = value;
  }
  bool Visible() override {
    FState->Enter(wm::kApplicationVisible);
    return FState->Visible;
  }
  void SetVisible(bool value) override {
    FState->Enter(wm::kApplicationVisible);
    FState->Visible = value;
  }
  TRef<IWordOptions> Options() override {
    FState->Enter(wm::kApplicationOptions);
    return std::make_shared<TOptionsObj>(FState);
  }
  TRef<IWordTemplate> NormalTemplate() override {
    FState->Enter(wm::kApplicationNormalTemplate);
    return std::make_shared<TTemplateObj>(FState);
  }
  TRef<ICommandBars> CommandBars() override {
    FState->Enter(wm::kApplicationCommandBars);
    return NewCommandBars(FState);
  }
  void OrganizerDelete(WideStringView source, WideStringView name, int32_t object) override {
    FState->Enter(wm::kApplicationOrganizerDelete);
    if (object != wdOrganizerObjectCommandBars) RaiseWordError(4120, u"Bad parameter");
    if (!qz::SameText(source, FState->Context.NormalTemplateFile)) {
      RaiseWordError(5174, qz::Format(u"This file could not be found.\r(%s)", {source}));
    }
    auto& bars = FState->Context.NormalTemplate->Bars;
    const auto it = std::find_if(bars.begin(), bars.end(),
                                 [&](const auto& bar) { return qz::SameText(bar->Name, name); });
    if (it == bars.end()) {
      RaiseNoMember();
    }
    (*it)->Deleted = true;
    bars.erase(it);
  }
  void Activate() override { FState->Enter(wm::kApplicationActivate); }
  void Quit(int32_t saveChanges) override {
    FState->Enter(wm::kApplicationQuit);
    const auto documents = FState->Documents;
    for (const auto& doc : documents) {
      if (doc->Closed) continue;
      doc->Close(saveChanges);
      if (!doc->Closed) return;  // a sink kept it open
    }
    FState->Fire(wdeQuit, [](IWordApplicationEvents2& s) { s.Quit(); }, {});
    FState->HasQuit = true;
    DropTemporaryBars(*FState->Context.NormalTemplate);
    FState->Documents.clear();
    FState->Active.reset();
  }

 private:
  std::shared_ptr<TDocObj> Active() {
    if (!FState->Active) {
      RaiseWordError(4248, u"This command is not available because no document is open.");
    }
    return FState->Active;
  }

  std::shared_ptr<TAppState> FState;
};

// ----- windows, panes, views, the selection ---------------------------------------------------

class TViewObj final : public TDocChild, public IWordView {
 public:
  explicit TViewObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"View", std::move(doc)) {
    AddInterface(IID_WordView);
  }
  int32_t Type() override {
    Enter(wm::kViewType);
    return FDoc->ViewType;
  }
  void SetType(int32_t value) override {
    Enter(wm::kViewType);
    if (value < 1 || value > 7) RaiseWordError(4120, u"Bad parameter");
    FDoc->ViewType = value;
  }
  int32_t SeekView() override {
    Enter(wm::kViewSeekView);
    return FDoc->SeekView;
  }
  void SetSeekView(int32_t value) override {
    Enter(wm::kViewSeekView);
    if (FDoc->ViewType == wdNormalView || FDoc->ViewType == wdOutlineView) {
      RaiseWordError(4605, u"This method or property is not available in this view.");
    }
    if (value < 0 || value > 10) RaiseWordError(4120, u"Bad parameter");
    FDoc->SeekView = value;
  }
  int32_t SplitSpecial() override {
    Enter(wm::kViewSplitSpecial);
    return FDoc->SplitSpecial;
  }
  void SetSplitSpecial(int32_t value) override {
    Enter(wm::kViewSplitSpecial);
    FDoc->SplitSpecial = value;
  }
  bool ShowHiddenText() override {
    Enter(wm::kViewShowHiddenText);
    return FDoc->ShowHiddenText;
  }
  void SetShowHiddenText(bool value) override {
    Enter(wm::kViewShowHiddenText);
    FDoc->ShowHiddenText = value;
  }
};

class TPaneObj final : public TDocChild, public IWordPane {
 public:
  TPaneObj(std::shared_ptr<TDocObj> doc, int32_t index)
      : TDocChild(u"Pane", std::move(doc)), FIndex(index) {
    AddInterface(IID_WordPane);
  }
  TRef<IWordView> View() override {
    Enter(wm::kPaneView);
    return std::make_shared<TViewObj>(FDoc);
  }
  void Close() override {
    Enter(wm::kPaneClose);
    if (FIndex == 1) RaiseWordError(4198, u"Command failed");
    FDoc->SplitSpecial = wdPaneNone;
  }

 private:
  int32_t FIndex;
};

class TPanesObj final : public TDocChild, public IWordPanes {
 public:
  explicit TPanesObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Panes", std::move(doc)) {
    AddInterface(IID_WordPanes);
  }
  int32_t Count() override {
    Enter(wm::kPanesCount);
    return FDoc->SplitSpecial != wdPaneNone ? 2 : 1;
  }
  TRef<IWordPane> Item(int32_t index) override {
    Enter(wm::kPanesItem);
    if (index < 1 || index > (FDoc->SplitSpecial != wdPaneNone ? 2 : 1)) {
      RaiseNoMember();
    }
    return std::make_shared<TPaneObj>(FDoc, index);
  }
};

class TWindowObj final : public TDocChild, public IWordWindow {
 public:
  explicit TWindowObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Window", std::move(doc)) {
    AddInterface(IID_WordWindow);
    AddProperty(u"Caption", 1, [this](const TDispArgs&) { return TVariant(Caption()); });
    AddMethod(u"Activate", 2, [this](const TDispArgs&) {
      Activate();
      return TVariant();
    });
  }
  WideString Caption() override {
    Enter(wm::kWindowCaption);
    return FileNameOf(FDoc->File);
  }
  TRef<IWordView> View() override {
    Enter(wm::kWindowView);
    return std::make_shared<TViewObj>(FDoc);
  }
  TRef<IWordPane> ActivePane() override {
    Enter(wm::kWindowActivePane);
    return std::make_shared<TPaneObj>(FDoc, 1);
  }
  TRef<IWordPanes> Panes() override {
    Enter(wm::kWindowPanes);
    return std::make_shared<TPanesObj>(FDoc);
  }
  TRef<IWordSelection> Selection() override {
    Enter(wm::kWindowSelection);
    return NewSelection(FDoc);
  }
  TRef<IWordDocument> Document() override {
    Enter(wm::kWindowDocument);
    return FDoc;
  }
  void Activate() override {
    Enter(wm::kWindowActivate);
    FDoc->App().Activate(FDoc);
  }
};

class TSelectionObj final : public TDocChild, public IWordSelection {
 public:
  explicit TSelectionObj(std::shared_ptr<TDocObj> doc) : TDocChild(u"Selection", std::move(doc)) {
    AddInterface(IID_WordSelection);
    AddProperty(u"Start", 1, [this](const TDispArgs&) { return TVariant(Start()); });
    AddProperty(u"End", 2, [this](const TDispArgs&) { return TVariant(End()); });
    AddProperty(u"Type", 3, [this](const TDispArgs&) { return TVariant(Type()); });
    AddProperty(u"Text", 4, [this](const TDispArgs&) { return TVariant(Text()); });
  }

  TRef<IWordRange> Range() override {
    Enter(wm::kSelectionRange);
    return FDoc->NewRange(*FDoc->SelStory, S(), E());
  }
  int32_t Start() override {
    Enter(wm::kSelectionStart);
    return S();
  }
  void SetStart(int32_t value) override {
    Enter(wm::kSelectionStart);
    FDoc->Select(*FDoc->SelStory, value, std::max(value, E()));
  }
  int32_t End() override {
    Enter(wm::kSelectionEnd);
    return E();
  }
  void SetEnd(int32_t value) override {
    Enter(wm::kSelectionEnd);
    FDoc->Select(*FDoc->SelStory, std::min(value, S()), value);
  }
  void SetRange(int32_t start, int32_t end) override {
    Enter(wm::kSelectionSetRange);
    FDoc->Select(*FDoc->SelStory, std::min(start, end), std::max(start, end));
  }
  int32_t Type() override {
    Enter(wm::kSelectionType);
    return S() == E() ? wdSelectionIP : wdSelectionNormal;
  }
  WideString Text() override {
    Enter(wm::kSelectionText);
    return FDoc->SelStory->Text.Read(S(), E());
  }
  int32_t StoryType() override {
    Enter(wm::kSelectionStoryType);
    return FDoc->SelStory->Kind;
  }
  TRef<IWordFields> Fields() override {
    Enter(wm::kSelectionFields);
    return NewFields(FDoc, FDoc->SelStory, S(), E(), false);
  }
  TRef<IWordBookmarks> Bookmarks() override {
    Enter(wm::kSelectionBookmarks);
    return NewBookmarks(FDoc, FDoc->SelStory, S(), E());
  }
  void Collapse(int32_t direction) override {
    Enter(wm::kSelectionCollapse);
    const int32_t at = direction == wdCollapseEnd ? E() : S();
    FDoc->Select(*FDoc->SelStory, at, at);
  }
  int32_t Move(int32_t unit, int32_t count) override {
    Enter(wm::kSelectionMove);
    if (unit != wdCharacter) RaiseWordError(4120, u"Bad parameter");
    const int32_t from = count > 0 ? E() : S();
    const int32_t to = std::clamp(from + count, 0, FDoc->SelStory->Text.Length());
    FDoc->Select(*FDoc->SelStory, to, to);
    return to - from;
  }
  TRef<IWordRange> GoTo(int32_t what, WideStringView name) override {
    Enter(wm::kSelectionGoTo);
    if (what != wdGoToBookmark) RaiseWordError(4120, u"Bad parameter");
    const auto bookmark = FDoc->Model.FindBookmark(name);
    if (!bookmark) RaiseWordError(5101, u"This bookmark does not exist.");
    const int32_t start = bookmark->Span->Start();
    const int32_t end = bookmark->Span->End();
    FDoc->Select(*bookmark->Story, start, end);
    return FDoc->NewRange(*bookmark->Story, start, end);
  }
  void Paste() override {
    Enter(wm::kSelectionPaste);
    const auto [start, end] = PasteClipboard(*FDoc, *FDoc->SelStory, S(), E());
    (void)start;
    FDoc->Select(*FDoc->SelStory, end, end);
  }
  TRef<IWordDocument> Document() override {
    Enter(wm::kSelectionDocument);
    return FDoc;
  }
  void TypeBackspace() override {
    Enter(wm::kSelectionTypeBackspace);
    TWordStory& story = *FDoc->SelStory;
    int32_t start = S();
    const int32_t end = E();
    if (start == end) {
      if (start == 0) return;
      --start;
    }
    const auto [at, after] = FDoc->Model.Replace(story, start, end, {});
    (void)after;
    FDoc->Changed();
    FDoc->Select(story, at, at);
  }

 private:
  int32_t S() const { return FDoc->Selection->Start(); }
  int32_t E() const { return FDoc->Selection->End(); }
};

class TWordClassFactory final : public TComObject, public IClassFactory {
 public:
  explicit TWordClassFactory(std::shared_ptr<IWordApplication> app) : FApp(std::move(app)) {
    AddInterface(IID_IClassFactory);
  }
  TComResult CreateInstance(std::shared_ptr<IComObject>& object) noexcept override {
    object = FApp;
    return {};
  }

 private:
  std::shared_ptr<IWordApplication> FApp;
};

TDocObj& DocOf(IWordDocument& document) {
  auto* doc = dynamic_cast<TDocObj*>(&document);
  if (doc == nullptr) throw qz::EArgumentError(u"The document is not the stand-in's");
  return *doc;
}

}  // namespace

TRef<IWordWindow> NewWindow(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TWindowObj>(std::move(doc));
}

TRef<IWordSelection> NewSelection(std::shared_ptr<TDocObj> doc) {
  return std::make_shared<TSelectionObj>(std::move(doc));
}

// ----- document -------------------------------------------------------------------------------

TDocObj::TDocObj(const std::shared_ptr<TAppState>& app, WideString fullName)
    : TAutoObject(u"Document"),
      File(std::move(fullName)),
      SelStory(&Model.Main()),
      Selection(std::make_unique<TWordSpan>(Model.Main().Text, 0, 0)),
      FApp(app) {
  AddInterface(IID_WordDocument);
  AddProperty(u"Name", 1, [this](const TDispArgs&) { return TVariant(Name()); });
  AddProperty(u"FullName", 2, [this](const TDispArgs&) { return TVariant(FullName()); });
  AddProperty(u"Creator", 3, [this](const TDispArgs&) { return TVariant(Creator()); });
  AddMethod(u"Activate", 4, [this](const TDispArgs&) {
    Activate();
    return TVariant();
  });
  AddMethod(u"Save", 5, [this](const TDispArgs&) {
    Save();
    return TVariant();
  });
  AddMethod(u"Close", 6,
            [this](const TDispArgs& a) {
              Close(a.Has(0) ? a.Value(0).AsInteger() : wdPromptToSaveChanges);
              return TVariant();
            },
            {u"SaveChanges"});
  AddProperty(u"BuiltInDocumentProperties", 7, [this](const TDispArgs& a) {
    Enter(wm::kDocumentBuiltInDocumentProperties);
    if (!a.Has(0)) return ObjectVariant(BuiltInDocumentProperties());
    return ObjectVariant(NewDocumentProperty(Self(), a.Value(0).AsInteger()));
  });
}

void TDocObj::Enter(WideStringView member) {
  const std::shared_ptr<TAppState> app = FApp.lock();
  if (!app || app->HasQuit || Closed) RaiseDisconnected();
  app->Context.Failures->Enter(member);
}

TAppState& TDocObj::App() {
  const std::shared_ptr<TAppState> app = FApp.lock();
  if (!app) RaiseDisconnected();
  return *app;  // the application object holds it while it runs
}

std::shared_ptr<TDocObj> TDocObj::Self() {
  return std::dynamic_pointer_cast<TDocObj>(shared_from_this());
}

void TDocObj::Select(TWordStory& story, int32_t start, int32_t end) {
  if (&story != SelStory) {
    SelStory = &story;
    Selection = std::make_unique<TWordSpan>(story.Text, 0, 0);
  }
  Selection->Set(start, end);
  TAppState& app = App();
  if (app.Active.get() == this) app.FireSelectionChange(*this);
}

TRef<IWordRange> TDocObj::NewRange(TWordStory& story, int32_t start, int32_t end) {
  const int32_t length = story.Text.Length();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start > end) std::swap(start, end);
  return std::make_shared<TRangeObj>(Self(), story, start, end);
}

TWordStory* TDocObj::StoryOf(int32_t type, int index) {
  switch (type) {
    case wdMainTextStory:
      return index == 0 ? &Model.Main() : nullptr;
    case wdFootnotesStory:
      return index == 0 && !Model.Notes().empty() ? &Model.NotesStory() : nullptr;
    case wdTextFrameStory:
      return index < static_cast<int>(Model.TextFrames().size()) ? Model.TextFrames()[index].get()
                                                                 : nullptr;
    case wdPrimaryHeaderStory:
    case wdPrimaryFooterStory: {
      const auto stories = Model.OwnStories(type == wdPrimaryFooterStory);
      return index < static_cast<int>(stories.size()) ? stories[index] : nullptr;
    }
    default:
      return nullptr;
  }
}

void TDocObj::WriteFile(WideStringView fileName) {
  const std::string rtf = WriteWordRtf(Model);
  if (!qz::SaveDocumentFile(fileName, rtf)) {
    RaiseWordError(5356, qz::Format(u"The document could not be saved to %s.", {fileName}));
  }
}

WideString TDocObj::FullName() {
  Enter(wm::kDocumentFullName);
  return File;
}

WideString TDocObj::Name() {
  Enter(wm::kDocumentName);
  return FileNameOf(File);
}

int32_t TDocObj::Creator() {
  Enter(wm::kDocumentCreator);
  return wdCreatorCode;
}

double TDocObj::DefaultTabStop() {
  Enter(wm::kDocumentDefaultTabStop);
  return Model.DefaultTabStop / 20.0;
}

void TDocObj::SetDefaultTabStop(double points) {
  Enter(wm::kDocumentDefaultTabStop);
  if (!(points > 0 && points < 1584)) RaiseWordError(4608, u"Value out of range");
  Model.DefaultTabStop = static_cast<int32_t>(std::lround(points * 20));
}

TRef<IWordVariables> TDocObj::Variables() {
  Enter(wm::kDocumentVariables);
  return NewVariables(Self());
}

TRef<IWordFields> TDocObj::Fields() {
  Enter(wm::kDocumentFields);
  return NewFields(Self(), &Model.Main(), 0, 0, true);
}

TRef<IWordRange> TDocObj::Range(int32_t start, int32_t end) {
  Enter(wm::kDocumentRange);
  return NewRange(Model.Main(), start, end);
}

TRef<IWordRange> TDocObj::Content() {
  Enter(wm::kDocumentContent);
  return NewRange(Model.Main(), 0, Model.Main().Text.Length());
}

TRef<IWordStoryRanges> TDocObj::StoryRanges() {
  Enter(wm::kDocumentStoryRanges);
  return NewStoryRanges(Self());
}

TRef<IWordBookmarks> TDocObj::Bookmarks() {
  Enter(wm::kDocumentBookmarks);
  return NewBookmarks(Self(), nullptr, 0, 0);
}

TRef<IWordFootnotes> TDocObj::Footnotes() {
  Enter(wm::kDocumentFootnotes);
  return NewFootnotes(Self(), true, 0, 0);
}

TRef<IWordStyles> TDocObj::Styles() {
  Enter(wm::kDocumentStyles);
  return NewStyles(Self());
}

TRef<IWordSubdocuments> TDocObj::Subdocuments() {
  Enter(wm::kDocumentSubdocuments);
  return NewSubdocuments(Self());
}

TRef<IWordWindow> TDocObj::ActiveWindow() {
  Enter(wm::kDocumentActiveWindow);
  return NewWindow(Self());
}

void TDocObj::Activate() {
  Enter(wm::kDocumentActivate);
  App().Activate(Self());
}

void TDocObj::Save() {
  Enter(wm::kDocumentSave);
  if (!HasFile) {
    RaiseWordError(4198, u"The document has no file yet: it is saved with SaveAs.");
  }
  if (App().FireBeforeSave(*this)) return;
  WriteFile(File);
}

void TDocObj::SaveAs(WideStringView fileName) {
  Enter(wm::kDocumentSaveAs);
  if (fileName.empty()) RaiseWordError(5152, u"This is not a valid file name.");
  if (App().FireBeforeSave(*this)) return;
  WriteFile(fileName);
  File = WideString(fileName);
  HasFile = true;
}

void TDocObj::Close(int32_t saveChanges) {
  Enter(wm::kDocumentClose);
  const std::shared_ptr<TDocObj> self = Self();
  TAppState& app = App();
  if (app.FireBeforeClose(*this)) return;
  if (saveChanges == wdSaveChanges && HasFile) WriteFile(File);
  const bool wasActive = app.Active.get() == this;
  app.Remove(*this);
  Closed = true;
  if (wasActive && app.Active) app.FireWindow(wdeWindowActivate, *app.Active);
  app.Fire(wdeDocumentChange, [](IWordApplicationEvents2& s) { s.DocumentChange(); }, {});
}

// ----- the stand-in's entry points ------------------------------------------------------------

std::shared_ptr<TWordTemplateStore> NewWordTemplateStore() {
  auto store = std::make_shared<TWordTemplateStore>();
  // The bars every word processor has before anyone adds one.
  for (const char16_t* name : {u"Standard", u"Formatting"}) {
    auto bar = std::make_shared<word::TBarRec>();
    bar->Name = name;
    bar->Visible = true;
    store->Bars.push_back(bar);
  }
  return store;
}

std::shared_ptr<IWordApplication> CreateWordApplication(TWordContext context) {
  auto state = std::make_shared<word::TAppState>(std::move(context));
  auto app = std::make_shared<word::TAppObj>(state);
  state->Object = app;
  return app;
}

TWordRegistration RegisterWordApplication(TComRuntime& com,
                                          const std::shared_ptr<IWordApplication>& app) {
  TWordRegistration registration;
  const bool wps = app->Name() == kWPSApplicationName;
  const TCLSID& classID = wps ? CLSID_WPSApplication : CLSID_WordApplication;
  registration.ClassCookie =
      com.RegisterClassObject(classID, qz::WideString(wps ? kWPSProgID : kWordProgID),
                              std::make_shared<word::TWordClassFactory>(app));
  registration.ActiveCookie = com.RegisterActiveObject(app, classID);
  return registration;
}

void RevokeWordApplication(TComRuntime& com, const TWordRegistration& registration) {
  com.RevokeActiveObject(registration.ActiveCookie);
  com.RevokeClassObject(registration.ClassCookie);
}

void BuildWordDocument(IWordDocument& document, qz::WideStringView markup) {
  word::TDocObj& doc = word::DocOf(document);
  TWordDocModel& model = doc.Model;
  if (model.Main().Text.Length() != 1 || model.VariableCount() != 0 ||
      !model.TextFrames().empty() || !model.Notes().empty() || !model.BookmarksByName().empty()) {
    throw qz::EArgumentError(u"The document is not new");
  }
  const TWordMarkupSelection selection = BuildWordMarkup(model, markup);
  doc.Changed();
  if (selection.Start >= 0) {
    doc.SelStory = &model.Main();
    doc.Selection = std::make_unique<TWordSpan>(model.Main().Text, 0, 0);
    doc.Selection->Set(selection.Start, selection.End);
  }
}

qz::WideString DescribeWordDocument(IWordDocument& document) {
  return DescribeWordMarkup(word::DocOf(document).Model);
}

TWordDocModel* WordDocumentModel(IWordDocument& document) {
  auto* doc = dynamic_cast<word::TDocObj*>(&document);
  return doc ? &doc->Model : nullptr;
}

}  // namespace qz::hosts::word
