// The older command bars: bars of buttons kept in the normal template, and the buttons' click
// events.
#include <algorithm>

#include "hosts/word/WordObjects.h"
#include "hosts/word/WordMembers.h"

namespace qz::hosts::word {
namespace {

// Holds a picture as a plain byte vector. The bytes are moved in once and not changed afterwards,
// and Bits hands out a copy, so a caller can alter what it gets without touching the picture.
class TPictureObj final : public TAutoObject, public IPictureDisp {
 public:
  explicit TPictureObj(std::vector<uint8_t> bits)
      : TAutoObject(u"Picture"), FBits(std::move(bits)) {
    AddInterface(IID_PictureDisp);
  }
  std::vector<uint8_t> Bits() override { return FBits; }

 private:
  std::vector<uint8_t> FBits;
};

// A thin handle on one button. All state of the button lives in the shared TButtonRec, so two
// handles made by separate Item or FindControl calls see each other's changes, and event sinks
// connected through one are reached by Execute on another. The handle also keeps the bar's record
// alive, because Delete has to take the button out of the bar's list and Enter has to know whether
// the bar is gone.
class TButtonObj final : public TAutoObject,
                         public ICommandBarButton,
                         public IConnectionPointContainer {
 public:
  TButtonObj(std::shared_ptr<TAppState> app, std::shared_ptr<TBarRec> bar,
             std::shared_ptr<TButtonRec> button)
      : TAutoObject(u"CommandBarButton"),
        FApp(std::move(app)),
        FBar(std::move(bar)),
        FButton(std::move(button)) {
    AddInterface(IID_CommandBarButton);
    AddInterface(IID_CommandBarControl);
    AddInterface(IID_IConnectionPointContainer);
    // The late-bound names lead to the same methods as the interface calls, so both routes pass
    // through Enter and its test for deletion.
    AddProperty(
        u"Tag", 1, [this](const TDispArgs&) { return TVariant(Tag()); },
        [this](const TDispArgs&, const TVariant& v) { SetTag(v.AsString()); });
    AddProperty(
        u"Caption", 2, [this](const TDispArgs&) { return TVariant(Caption()); },
        [this](const TDispArgs&, const TVariant& v) { SetCaption(v.AsString()); });
    AddProperty(
        u"TooltipText", 3, [this](const TDispArgs&) { return TVariant(TooltipText()); },
        [this](const TDispArgs&, const TVariant& v) { SetTooltipText(v.AsString()); });
    AddProperty(
        u"Style", 4, [this](const TDispArgs&) { return TVariant(Style()); },
        [this](const TDispArgs&, const TVariant& v) { SetStyle(v.AsInteger()); });
    AddProperty(
        u"Picture", 5, [this](const TDispArgs&) { return ObjectVariant(Picture()); },
        [this](const TDispArgs&, const TVariant& v) {
          // The cast gives null for an object that is not a picture, so assigning such an object
          // clears the picture instead of raising an error.
          SetPicture(std::dynamic_pointer_cast<IPictureDisp>(v.AsObject()));
        });
    AddProperty(
        u"Mask", 6, [this](const TDispArgs&) { return ObjectVariant(Mask()); },
        [this](const TDispArgs&, const TVariant& v) {
          SetMask(std::dynamic_pointer_cast<IPictureDisp>(v.AsObject()));
        });
    AddMethod(u"Execute", 7, [this](const TDispArgs&) {
      Execute();
      return TVariant();
    });
    AddMethod(u"Delete", 8, [this](const TDispArgs&) {
      Delete();
      return TVariant();
    });
  }

  // The points belong to the record, not to this handle, so a connection outlives the handle it
  // was made through. SafeCall surrounds the work because this method is noexcept and reports
  // failure by its result, while OleCheck reports by throwing.
  TComResult FindConnectionPoint(const TIID& iid, TConnectionPoint*& point) noexcept override {
    return SafeCall([&] {
      // Cleared first, so that a failed lookup does not leave the caller with a stale pointer.
      point = nullptr;
      OleCheck(FButton->Points.FindConnectionPoint(iid, point));
    });
  }

  int32_t Type() override {
    Enter(wm::kCommandBarControlType);
    return FButton->Type;
  }
  int32_t Id() override {
    Enter(wm::kCommandBarControlId);
    return FButton->Id;
  }
  WideString Tag() override {
    Enter(wm::kCommandBarControlTag);
    return FButton->Tag;
  }
  void SetTag(WideStringView value) override {
    Enter(wm::kCommandBarControlTag);
    FButton->Tag = WideString(value);
  }
  WideString TooltipText() override {
    Enter(wm::kCommandBarControlTooltipText);
    return FButton->TooltipText;
  }
  void SetTooltipText(WideStringView value) override {
    Enter(wm::kCommandBarControlTooltipText);
    FButton->TooltipText = WideString(value);
  }
  WideString Caption() override {
    Enter(wm::kCommandBarControlCaption);
    return FButton->Caption;
  }
  void SetCaption(WideStringView value) override {
    Enter(wm::kCommandBarControlCaption);
    FButton->Caption = WideString(value);
  }
  bool Visible() override {
    Enter(wm::kCommandBarControlVisible);
    return FButton->Visible;
  }
  void SetVisible(bool value) override {
    Enter(wm::kCommandBarControlVisible);
    FButton->Visible = value;
  }
  void Delete() override {
    Enter(wm::kCommandBarControlDelete);
    // The flag is for other handles on the same record: their next call through Enter raises an
    // error. Taking the button out of the list alone would leave them working on a button that no
    // bar shows.
    FButton->Deleted = true;
    // Compares pointers, so just this record goes, even if another button has the same tag and
    // caption. FButton still holds the record after the list lets go of it.
    std::erase(FBar->Controls, FButton);
  }
  // Raises the Click event by calling the connected sinks one after another. A sink that offers
  // the typed events interface is called directly; otherwise IDispatch is tried, and a sink with
  // neither is passed over. If the record has no connection point for these events, nothing
  // happens and no error is raised.
  void Execute() override {
    Enter(wm::kCommandBarControlExecute);
    TConnectionPoint* point = nullptr;
    if (FButton->Points.FindConnectionPoint(DIID_CommandBarButtonEvents, point).Failed()) return;
    // The sinks need an owning reference to the button, which requires that this handle is itself
    // held by a shared_ptr; the code that makes handles uses make_shared for that reason.
    const auto self = std::dynamic_pointer_cast<ICommandBarButton>(shared_from_this());
    // One cancel value runs through the whole loop: each sink receives what the sinks before it
    // left. If the first sets it to true, the second starts with true and may set it back.
    TVariant cancel(false);
    for (const auto& sink : point->Sinks()) {
      if (auto events = ComQuery<ICommandBarButtonEvents>(sink, DIID_CommandBarButtonEvents)) {
        // The typed call takes a bool, not a variant, so the value is copied out and then stored
        // back. The store comes after the catch, so a change made before a sink threw is kept.
        bool c = cancel.AsBoolean();
        try {
          events->Click(self, c);
        } catch (...) {
          // A sink's failure is its own.
        }
        cancel = TVariant(c);
      } else if (auto dispatch = ComQuery<IDispatchObject>(sink, IID_IDispatch)) {
        TDispParams params;
        // Cancel goes by reference so that a late-bound sink can change it for those that follow.
        // The result of Invoke is not looked at, so a failure reported that way does not end the
        // loop.
        params.Args = {ObjectVariant(self), TVariant::ByRef(cancel)};
        dispatch->Invoke(1, DISPATCH_METHOD, params, nullptr);
      }
    }
  }
  int32_t Style() override {
    Enter(wm::kCommandBarButtonStyle);
    return FButton->Style;
  }
  void SetStyle(int32_t value) override {
    Enter(wm::kCommandBarButtonStyle);
    FButton->Style = value;
  }
  int32_t FaceId() override {
    Enter(wm::kCommandBarButtonFaceId);
    return FButton->FaceId;
  }
  void SetFaceId(int32_t value) override {
    Enter(wm::kCommandBarButtonFaceId);
    FButton->FaceId = value;
  }
  TRef<IPictureDisp> Picture() override {
    Enter(wm::kCommandBarButtonPicture);
    return FButton->Picture;
  }
  void SetPicture(const TRef<IPictureDisp>& value) override {
    Enter(wm::kCommandBarButtonPicture);
    FButton->Picture = value;
  }
  TRef<IPictureDisp> Mask() override {
    Enter(wm::kCommandBarButtonMask);
    return FButton->Mask;
  }
  void SetMask(const TRef<IPictureDisp>& value) override {
    Enter(wm::kCommandBarButtonMask);
    FButton->Mask = value;
  }
  // Tries the private face format before the plain bitmap, since only the former can come with a
  // mask. When both are on the clipboard, as after CopyFace, the plain bitmap is not read.
  void PasteFace() override {
    Enter(wm::kCommandBarButtonPasteFace);
    // A face in Office's own formats (what CopyFace put there, perhaps changed since) brings
    // its mask along.
    IClipboard& clipboard = FApp->Context.Clipboard;
    if (auto own = clipboard.GetData(clipboard.RegisterFormat(kFaceFormat))) {
      FButton->Picture = CreatePicture(std::move(*own));
      if (auto mask = clipboard.GetData(clipboard.RegisterFormat(kMaskFormat))) {
        FButton->Mask = CreatePicture(std::move(*mask));
      }
      return;
    }
    auto face = FApp->Context.Clipboard.GetData(kDeviceIndependentBitmap);
    if (!face) {
      RaiseWordError(4605,
                     u"This method or property is not available because the Clipboard is empty "
                     u"or not valid.");
    }
    FButton->Picture = CreatePicture(std::move(*face));
  }
  // Puts the face on the clipboard three ways: as a plain bitmap for other programs, and as the
  // face and mask pair that PasteFace looks for first. A button without a picture fails before the
  // clipboard is opened, so its contents stay as they were.
  void CopyFace() override {
    Enter(wm::kCommandBarButtonCopyFace);
    if (!FButton->Picture) RaiseWordError(4198, u"Command failed");
    IClipboard& clipboard = FApp->Context.Clipboard;
    if (!clipboard.Open()) RaiseWordError(4198, u"Command failed");
    const uint32_t faceFormat = clipboard.RegisterFormat(kFaceFormat);
    const uint32_t maskFormat = clipboard.RegisterFormat(kMaskFormat);
    const std::vector<uint8_t> bits = FButton->Picture->Bits();
    // The order matters: Empty removes the earlier contents before the new formats go in, and the
    // first step that fails stops the rest. A button with no mask of its own gets an opaque one
    // made from the face.
    const bool ok = clipboard.Empty() && clipboard.SetData(kDeviceIndependentBitmap, bits) &&
                    clipboard.SetData(faceFormat, bits) &&
                    clipboard.SetData(maskFormat, FButton->Mask ? FButton->Mask->Bits()
                                                                : OpaqueMaskOf(bits));
    // Closed before the result is tested, because RaiseWordError leaves the method and an open
    // clipboard would stay blocked for other programs.
    clipboard.Close();
    if (!ok) RaiseWordError(4198, u"Command failed");
  }

 private:
  static constexpr uint32_t kDeviceIndependentBitmap = 8;  // CF_DIB
  // Office's registered formats of a face and of its mask (device-independent bitmaps, the
  // mask of 1 bit a pixel).
  static constexpr WideStringView kFaceFormat = u"Toolbar Button Face";
  static constexpr WideStringView kMaskFormat = u"Toolbar Button Mask";

  // A mask of 1 bit a pixel, all black (nothing transparent), of the size of a face's
  // device-independent bitmap; a face too short to tell gives an empty mask.
  static std::vector<uint8_t> OpaqueMaskOf(const std::vector<uint8_t>& face) {
    // Reads four bytes, lowest first, as the bitmap header stores its numbers. The caller must
    // make sure that at least four bytes follow the offset.
    auto get = [&face](size_t at) {
      return static_cast<uint32_t>(face[at] | face[at + 1] << 8 | face[at + 2] << 16 |
                                   face[at + 3] << 24);
    };
    constexpr uint32_t kMaxSide = 1024;
    // Width is at bytes 4 to 7 and height at 8 to 11. With fewer than 16 bytes both count as 0,
    // and the result is then a header and palette with no rows.
    const uint32_t width = face.size() >= 16 ? get(4) : 0;
    const uint32_t height = face.size() >= 16 ? get(8) : 0;
    // The limit keeps a damaged header from asking for a huge buffer, and keeps the sums below
    // from overflowing. A negative height, which marks a top-down bitmap, reads as a very large
    // unsigned number and so also ends here with no bytes at all.
    if (width > kMaxSide || height > kMaxSide) return {};
    // Bitmap rows are padded to whole 4-byte units. A width of 16 gives 47 / 32 = 1 unit, or 4
    // bytes; a width of 33 gives 64 / 32 = 2 units, or 8 bytes.
    const size_t row = (width + 31) / 32 * 4;
    // 40 bytes of header, 8 for two palette entries, then the rows: a 16 by 16 face needs 48 + 4 *
    // 16 = 112 bytes. The zero fill already makes each pixel use entry 0 and makes that entry
    // black.
    std::vector<uint8_t> mask(40 + 8 + row * height, 0);
    auto put = [&mask](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) mask[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, 40);
    put(4, width);
    put(8, height);
    mask[12] = 1;  // planes
    mask[14] = 1;  // bits a pixel
    // The number of palette entries used, matching the 8 bytes reserved for them above.
    put(32, 2);
    // The second palette entry, white. The first one, at byte 40, stays zero for black.
    put(44, 0xFFFFFF);
    return mask;
  }

  // Starts the public members except FindConnectionPoint. The bar is tested too, because deleting
  // a bar sets the flag on the bar's record only and leaves its buttons unmarked.
  void Enter(WideStringView member) {
    FApp->Enter(member);
    if (FButton->Deleted || FBar->Deleted) RaiseDeleted();
  }

  std::shared_ptr<TAppState> FApp;
  std::shared_ptr<TBarRec> FBar;
  std::shared_ptr<TButtonRec> FButton;
};

// The list of one bar's buttons, seen through the bar's shared record. It keeps no copy, so
// buttons added or deleted through other handles show up at once, and an index may mean another
// button after such a change.
class TControlsObj final : public TAutoObject, public ICommandBarControls {
 public:
  TControlsObj(std::shared_ptr<TAppState> app, std::shared_ptr<TBarRec> bar)
      : TAutoObject(u"CommandBarControls"), FApp(std::move(app)), FBar(std::move(bar)) {
    AddInterface(IID_CommandBarControls);
  }
  int32_t Count() override {
    Enter(wm::kCommandBarControlsCount);
    return static_cast<int32_t>(FBar->Controls.size());
  }
  TRef<ICommandBarControl> Item(int32_t index) override {
    Enter(wm::kCommandBarControlsItem);
    // Indexes start at 1, so 0 and anything above the count raise an error. In a bar of three,
    // index 3 reads element 2.
    if (index < 1 || index > static_cast<int32_t>(FBar->Controls.size())) RaiseNoMember();
    return std::make_shared<TButtonObj>(FApp, FBar, FBar->Controls[index - 1]);
  }
  // Makes a new record, places it and returns a handle on that same record, so what the caller
  // sets next is seen in the bar.
  TRef<ICommandBarControl> Add(int32_t type, int32_t id, int32_t before, bool temporary) override {
    Enter(wm::kCommandBarControlsAdd);
    auto button = std::make_shared<TButtonRec>();
    button->Type = type;
    button->Id = id;
    button->Temporary = temporary;
    auto& controls = FBar->Controls;
    // A position outside 1 to the count, 0 included, means the end. With three buttons, before = 2
    // makes the new one second and moves the old second to third, while before = 4 appends.
    const auto at = before >= 1 && before <= static_cast<int32_t>(controls.size())
                        ? controls.begin() + (before - 1)
                        : controls.end();
    controls.insert(at, button);
    return std::make_shared<TButtonObj>(FApp, FBar, button);
  }

 private:
  void Enter(WideStringView member) {
    FApp->Enter(member);
    if (FBar->Deleted) RaiseDeleted();
  }
  std::shared_ptr<TAppState> FApp;
  std::shared_ptr<TBarRec> FBar;
};

// A handle on one bar, built like the button's: state is in the shared TBarRec, and Controls and
// FindControl pass that record on to the objects they make.
class TBarObj final : public TAutoObject, public ICommandBar {
 public:
  TBarObj(std::shared_ptr<TAppState> app, std::shared_ptr<TBarRec> bar)
      : TAutoObject(u"CommandBar"), FApp(std::move(app)), FBar(std::move(bar)) {
    AddInterface(IID_CommandBar);
    AddProperty(u"Name", 1, [this](const TDispArgs&) { return TVariant(Name()); });
    AddProperty(
        u"Visible", 2, [this](const TDispArgs&) { return TVariant(Visible()); },
        [this](const TDispArgs&, const TVariant& v) { SetVisible(v.AsBoolean()); });
  }
  WideString Name() override {
    Enter(wm::kCommandBarName);
    return FBar->Name;
  }
  void SetName(WideStringView value) override {
    Enter(wm::kCommandBarName);
    FBar->Name = WideString(value);
  }
  bool Visible() override {
    Enter(wm::kCommandBarVisible);
    return FBar->Visible;
  }
  void SetVisible(bool value) override {
    Enter(wm::kCommandBarVisible);
    FBar->Visible = value;
  }
  TRef<ICommandBarControls> Controls() override {
    Enter(wm::kCommandBarControls);
    return std::make_shared<TControlsObj>(FApp, FBar);
  }
  // Returns the first button, in bar order, that meets all the conditions given. A type or id of 0
  // and an empty tag each leave that condition out, so type 1, id 0 and an empty tag find the
  // first button of type 1. No match gives null, unlike Item, which raises an error.
  TRef<ICommandBarControl> FindControl(int32_t type, int32_t id, WideStringView tag,
                                       bool visibleOnly, bool recursive) override {
    Enter(wm::kCommandBarFindControl);
    for (const auto& button : FBar->Controls) {
      if ((type == 0 || button->Type == type) && (id == 0 || button->Id == id) &&
          (tag.empty() || button->Tag == tag) && (!visibleOnly || button->Visible)) {
        return std::make_shared<TButtonObj>(FApp, FBar, button);
      }
    }
    return nullptr;
  }
  void Delete() override {
    Enter(wm::kCommandBarDelete);
    // Marks the record for every handle that still shares it, including those on its buttons and
    // its control list, since their Enter tests this flag. Removal from the template's list
    // follows, by pointer and not by name.
    FBar->Deleted = true;
    std::erase(FApp->Context.NormalTemplate->Bars, FBar);
  }

 private:
  void Enter(WideStringView member) {
    FApp->Enter(member);
    if (FBar->Deleted) RaiseDeleted();
  }
  std::shared_ptr<TAppState> FApp;
  std::shared_ptr<TBarRec> FBar;
};

// The collection of bars. It reads the normal template's list afresh on each call, so it stays
// right when bars are deleted through their own handles or dropped by DropTemporaryBars.
class TBarsObj final : public TAutoObject, public ICommandBars {
 public:
  explicit TBarsObj(std::shared_ptr<TAppState> app)
      : TAutoObject(u"CommandBars"), FApp(std::move(app)) {
    AddInterface(IID_CommandBars);
    AddProperty(u"Count", 1, [this](const TDispArgs&) { return TVariant(Count()); });
    AddProperty(u"Item", 0, [this](const TDispArgs& a) {
      const TVariant& index = a.Value(0);
      // The type of the argument picks the overload: a string is looked up as a name, even if it
      // holds digits, and anything else is turned into a position counted from 1.
      return ObjectVariant(index.VarType() == varOleStr ? Item(index.AsString())
                                                        : Item(index.AsInteger()));
    });
  }
  int32_t Count() override {
    FApp->Enter(wm::kCommandBarsCount);
    return static_cast<int32_t>(Bars().size());
  }
  TRef<ICommandBar> Item(int32_t index) override {
    FApp->Enter(wm::kCommandBarsItem);
    if (index < 1 || index > static_cast<int32_t>(Bars().size())) RaiseNoMember();
    return std::make_shared<TBarObj>(FApp, Bars()[index - 1]);
  }
  TRef<ICommandBar> Item(WideStringView name) override {
    FApp->Enter(wm::kCommandBarsItem);
    for (const auto& bar : Bars()) {
      if (qz::SameText(bar->Name, name)) return std::make_shared<TBarObj>(FApp, bar);
    }
    RaiseNoMember();
  }
  TRef<ICommandBar> Add(WideStringView name, int32_t position, bool menuBar,
                        bool temporary) override {
    FApp->Enter(wm::kCommandBarsAdd);
    // Names are compared with SameText, just as Item does, so a name that Item would already find
    // is refused before anything is added.
    for (const auto& bar : Bars()) {
      if (qz::SameText(bar->Name, name)) {
        RaiseWordError(5, u"Invalid procedure call or argument");
      }
    }
    auto bar = std::make_shared<TBarRec>();
    bar->Name = WideString(name);
    bar->Position = position;
    bar->Temporary = temporary;
    Bars().push_back(bar);
    return std::make_shared<TBarObj>(FApp, bar);
  }

 private:
  std::vector<std::shared_ptr<TBarRec>>& Bars() { return FApp->Context.NormalTemplate->Bars; }
  std::shared_ptr<TAppState> FApp;
};

}  // namespace

// The one way in for code outside this file, as the classes above are in an unnamed namespace.
TRef<ICommandBars> NewCommandBars(std::shared_ptr<TAppState> app) {
  return std::make_shared<TBarsObj>(std::move(app));
}

// Removes temporary bars first, then temporary buttons from the bars that remain. Buttons of a
// removed bar need no mark of their own, because their handles test the bar's flag as well.
void DropTemporaryBars(TWordTemplateStore& store) {
  std::erase_if(store.Bars, [](const auto& bar) {
    // Marked before the list drops its reference: a handle may still own the record, and must find
    // it deleted on its next call.
    if (bar->Temporary) bar->Deleted = true;
    return bar->Temporary;
  });
  for (const auto& bar : store.Bars) {
    std::erase_if(bar->Controls, [](const auto& button) {
      if (button->Temporary) button->Deleted = true;
      return button->Temporary;
    });
  }
}

// Takes the bytes as they are, without looking at their format. PasteFace uses it for faces and
// for masks alike.
TRef<IPictureDisp> CreatePicture(std::vector<uint8_t> bits) {
  return std::make_shared<word::TPictureObj>(std::move(bits));
}

}  // namespace qz::hosts::word
