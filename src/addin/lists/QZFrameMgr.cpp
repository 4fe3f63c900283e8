/*
 * Holds one frame per item class and brings the one that fits the current item to the front.
 * CreateFrames makes the frames from the class registry; UpdateItem then finds the frame by item
 * class, fires the switch event, switches if the frame differs and hands the item over. List and
 * detail managers point at each other, and SetDetailManager and both destructors keep the two
 * pointers in step. Through that link a detail manager refuses a frame whose item type differs
 * from that of the list on top.
 */
#include "addin/lists/QZFrameMgr.h"

#include <algorithm>

#include "model/QZItemClasses.h"

namespace qz::addin {

namespace {

// The frame base classes stand in the registry so that their descendants can be listed.
void RegisterFrameBaseClasses() {
  for (const TZnClass* cls : {&TFrameList::Class(), &TFrameDetail::Class()}) {
    // Each manager that creates frames comes through here, so the classes may already be
    // registered; the lookup by name avoids a second registration.
    if (GetObjClass(cls->ClassName()) == nullptr) RegisterObjClass(cls);
  }
}

}  // namespace

// ----- Frames ----------------------------------------------------------------------------------

TFrameList::TFrameList(TQZFrameManager& AOwner, TQZCateItemType AItemType)
    : FOwner(AOwner), FItemType(AItemType) {}

const TZnClass& TFrameList::Class() {
  // Static, so that the address handed to the registry stays valid and is the same at each call.
  static const TFrameClass cls(u"TFrameList", nullptr);
  return cls;
}

TCategorizedItems* TFrameList::ListItem() const { return dynamic_cast<TCategorizedItems*>(FItem); }

TFrameListEditMode TFrameList::EditMode() const {
  // An owner that is no list manager has no edit mode, so the frame falls back to lemNormal.
  const auto* owner = dynamic_cast<const TQZListManager*>(&FOwner);
  return owner != nullptr ? owner->EditMode : lemNormal;
}

bool TFrameList::SearchMode() const {
  const auto* owner = dynamic_cast<const TQZListManager*>(&FOwner);
  return owner != nullptr && owner->SearchMode;
}

// From here on the methods have no default behaviour, and a descendant has to override those it is
// asked for. AbstractError() must not return, as no return statement follows it.
TQZListHeader* TFrameList::Header() const { AbstractError(); }
bool TFrameList::MultiSelect() const { AbstractError(); }
void TFrameList::SetMultiSelect(bool) { AbstractError(); }
int TFrameList::SelectedCount() const { AbstractError(); }
void TFrameList::GetSelectedItems(TCategorizedItems&) const { AbstractError(); }
bool TFrameList::LockSelections() const { AbstractError(); }
void TFrameList::SetLockSelections(bool) { AbstractError(); }
void TFrameList::SelectItemsWhere(const std::function<bool(const TCategorizedItem&)>&) {
  AbstractError();
}
void TFrameList::SelectionsLoad(TQZItemListSelections*) { AbstractError(); }
void TFrameList::SelectionsSave(TQZItemListSelections*) { AbstractError(); }

TFrameDetail::TFrameDetail(TQZFrameManager&, TQZCateItemType AItemType) : FItemType(AItemType) {}

const TZnClass& TFrameDetail::Class() {
  static const TFrameClass cls(u"TFrameDetail", nullptr);
  return cls;
}

TCategorizedItem* TFrameDetail::DetailItem() const {
  return dynamic_cast<TCategorizedItem*>(FItem);
}

// ----- The frame manager -----------------------------------------------------------------------

TQZFrameManager::~TQZFrameManager() = default;

TFrameItem* TQZFrameManager::AddFrame(TItemClass AItemClass, std::unique_ptr<TFrameItem> AFrame) {
  // One frame per item class: a second one is refused with nullptr and destroyed along with the
  // parameter, so the caller must not keep a pointer to it.
  if (IndexOfItemClass(AItemClass) >= 0 || !AFrame) return nullptr;
  TFrameItem* frame = AFrame.get();
  FFrames.push_back({AItemClass, std::move(AFrame)});
  FZOrder.push_back(frame);
  return frame;
}

void TQZFrameManager::CreateFrames() {
  if (!FFrames.empty()) return;
  RegisterFrameBaseClasses();
  std::vector<TZnClassRef> classes;
  GetSubObjClasses(FrameClassName(), classes);
  // Goes through the classes backwards and switches to each new frame, so the frame of the class
  // listed first ends up on top, unless a detail manager refuses the switch. If two classes show
  // the same item class, the one listed later is kept.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    const auto* cls = dynamic_cast<const TFrameClass*>(*it);
    if (cls == nullptr || !cls->CanCreate()) continue;  // an abstract frame class
    std::unique_ptr<TFrameItem> made = cls->Create(*this);
    // Read in a statement of its own: the order in which arguments are evaluated is not fixed, so
    // inside the call the move could empty the pointer before ItemClass() is asked.
    const TItemClass itemClass = made->ItemClass();
    if (TFrameItem* frame = AddFrame(itemClass, std::move(made))) SwitchTo(frame);
  }
}

// The new frame is shown before the old one is hidden, so there is no moment with neither. FZOrder
// runs from front to back: with A, B, C, switching to C gives C, A, B. A null ANew leaves
// FTopFrame and the order as they are.
void TQZFrameManager::ShowTopFrame(TFrameItem* ANew, TFrameItem* AOld) {
  if (ANew != nullptr) {
    FTopFrame = ANew;
    std::erase(FZOrder, ANew);
    FZOrder.insert(FZOrder.begin(), ANew);
    ANew->ShowFrame();
  }
  if (AOld != nullptr) AOld->HideFrame();
}

void TQZFrameManager::SetFrameVisible(TItemClass AItemClass, bool AVisible) {
  if (!AVisible) return;
  TFrameItem* frame = GetFramesByItemClass(AItemClass);
  if (frame != nullptr && !GetFrameVisible(AItemClass)) SwitchTo(frame);
}

void TQZFrameManager::SwitchTo(TFrameItem* ANew, TFrameItem* AOld) {
  ShowTopFrame(ANew, AOld);
  DoSwitchFrame(AOld, ANew);
}

void TQZFrameManager::SwitchTo(TFrameItem* ANew) {
  // After an update that found no frame, the last top frame is already hidden and is not passed as
  // the old one again.
  SwitchTo(ANew, FTopFrameIsNil ? nullptr : FTopFrame);
}

void TQZFrameManager::AfterLocalize() {
  for (const TEntry& e : FFrames) e.Frame->AfterLocalize();
}

void TQZFrameManager::ClearItems() {
  for (const TEntry& e : FFrames) e.Frame->SetItem(nullptr);
}

int TQZFrameManager::IndexOfItemClass(TItemClass AItemClass) const {
  for (int i = Count() - 1; i >= 0; --i) {
    if (FFrames[i].ItemClass == AItemClass) return i;
  }
  return -1;
}

void TQZFrameManager::RefreshItems() {
  FRefreshing = true;
  // Clears the flag even if a frame's RefreshItem throws; otherwise UpdateItem would go on handing
  // items over without ever switching frames.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FRefreshing};
  for (const TEntry& e : FFrames) e.Frame->RefreshItem();
}

void TQZFrameManager::UpdateItem(TItemClass AItemClass, TPersistent* AItem) {
  TFrameItem* frame = GetFramesByItemClass(AItemClass);
  if (FRefreshing) {
    if (frame != nullptr) frame->SetItem(AItem);
    return;
  }
  TFrameItem* current = FTopFrameIsNil ? nullptr : FTopFrame;
  // Fired at each update outside a refresh, even if the frame stays the same, and before the
  // switch, so a handler still finds the old frame on top.
  DoSwitchEvent(current, frame);
  if (frame != current) {
    // No frame fits the new item, so the frame about to be hidden lets go of the item it shows.
    if (frame == nullptr && FTopFrame != nullptr) FTopFrame->SetItem(nullptr);
    SwitchTo(frame, current);
  }
  if (frame != nullptr) frame->SetItem(AItem);
  // FTopFrame itself keeps the last frame. Say A is on top and an item without a frame arrives: A
  // is cleared and hidden and the flag set. When an item for A follows, current is null, so A
  // counts as different and is shown again.
  FTopFrameIsNil = frame == nullptr;
}

TFrameItem* TQZFrameManager::GetFrames(int AIndex) const {
  // GetFramesByItemClass relies on this check: the -1 for an unknown item class gives nullptr.
  return AIndex >= 0 && AIndex < Count() ? FFrames[AIndex].Frame.get() : nullptr;
}

TFrameItem* TQZFrameManager::GetFramesByItemClass(TItemClass AItemClass) const {
  return GetFrames(IndexOfItemClass(AItemClass));
}

bool TQZFrameManager::GetFrameVisible(TItemClass AItemClass) const {
  const TFrameItem* frame = GetFramesByItemClass(AItemClass);
  return frame != nullptr && frame == FTopFrame;
}

void TQZFrameManager::FocusEnter() {
  if (FTopFrame != nullptr) FTopFrame->FocusFirstWinControl();
}

// ----- List and detail managers ----------------------------------------------------------------

TQZListManager::~TQZListManager() { SetDetailManager(nullptr); }

void TQZListManager::SetDetailManager(TQZDetailManager* Value) {
  if (FDetailMgr == Value) return;
  if (FDetailMgr != nullptr) FDetailMgr->FListMgr = nullptr;
  FDetailMgr = Value;
  if (FDetailMgr != nullptr) {
    // The new detail manager may still belong to another list manager, whose pointer is cleared so
    // that two lists do not hold the same details.
    if (FDetailMgr->FListMgr != nullptr) FDetailMgr->FListMgr->FDetailMgr = nullptr;
    FDetailMgr->FListMgr = this;
  }
}

void TQZListManager::RefreshItemAsNeeded(const TCategorizedItems* AItem) {
  if (AItem == nullptr) return;
  for (int i = 0; i < Count(); ++i) {
    // Matches the list object itself by address and stops at the first frame that shows it.
    if (GetFrames(i)->Item() == AItem) return GetFrames(i)->RefreshItem();
  }
}

void TQZListManager::DoSwitchEvent(TFrameItem* ACurrent, TFrameItem* ANew) {
  if (OnSwitchListFrame) {
    // Either frame can be null, and the cast passes null on, so a handler has to expect it.
    OnSwitchListFrame(dynamic_cast<TFrameList*>(ACurrent), dynamic_cast<TFrameList*>(ANew));
  }
}

TQZDetailManager::~TQZDetailManager() {
  if (FListMgr != nullptr) FListMgr->SetDetailManager(nullptr);
}

void TQZDetailManager::SwitchTo(TFrameItem* ANew, TFrameItem* AOld) {
  if (FListMgr != nullptr && ANew != nullptr) {
    const TFrameList* list = FListMgr->TopListFrame();
    const auto* detail = dynamic_cast<const TFrameDetail*>(ANew);
    // Returns before the frames are shown or hidden and before DoSwitchFrame. With no paired list
    // manager, no list on top or a null ANew there is nothing to compare and the switch goes
    // ahead.
    if (list != nullptr && detail != nullptr && list->ItemType() != detail->ItemType()) return;
  }
  TQZFrameManager::SwitchTo(ANew, AOld);
}

void TQZDetailManager::RefreshItemAsNeeded(const TCategorizedItem* AItem) {
  if (AItem == nullptr) return;
  for (int i = 0; i < Count(); ++i) {
    const auto* shown = dynamic_cast<const TCategorizedItem*>(GetFrames(i)->Item());
    // Compares item type and UID, not addresses, so another object that stands for the same item
    // also refreshes the frame.
    if (shown != nullptr && shown->ItemType() == AItem->ItemType() &&
        shown->UID() == AItem->UID()) {
      return GetFrames(i)->RefreshItem();
    }
  }
}

void TQZDetailManager::DoSwitchEvent(TFrameItem* ACurrent, TFrameItem* ANew) {
  if (OnSwitchDetailFrame) {
    OnSwitchDetailFrame(dynamic_cast<TFrameDetail*>(ACurrent), dynamic_cast<TFrameDetail*>(ANew));
  }
}

}  // namespace qz::addin
