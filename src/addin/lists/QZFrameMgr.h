// Frame managers. A manager holds one frame per item class and keeps one of them in front (the
// top frame). UpdateItem hands an item to the frame of its class and switches to that frame;
// an item class without a frame leaves no frame in front until the next item that has one.
//
// Frames are made by CreateFrames from the class registry: every registered class derived from
// the manager's frame class that can be made (a TFrameClass) gets a frame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "addin/lists/QZFrameItem.h"
#include "foundation/config/QZConsts.h"
#include "foundation/text/znRegGroup.h"

namespace qz {
class TCategorizedItem;
class TCategorizedItems;
}  // namespace qz

namespace qz::addin {

class TQZFrameManager;
class TQZListManager;
class TQZDetailManager;
class TQZItemListSelections;
class TQZListHeader;

// The registry class of a frame: made with the manager that holds it.
using TFrameClass = TZnClassOf<TFrameItem, TQZFrameManager&>;

enum TFrameListEditMode : uint8_t { lemNormal, lemModal, lemDBFree, lemNone };

// A frame of a list of items (TCategorizedItems).
class TFrameList : public TFrameItem {
 public:
  TFrameList(TQZFrameManager& AOwner, TQZCateItemType AItemType);
  static const TZnClass& Class();

  TCategorizedItems* ListItem() const;
  TQZCateItemType ItemType() const noexcept { return FItemType; }
  // Those of the owning list manager; lemNormal and false under any other owner.
  TFrameListEditMode EditMode() const;
  bool SearchMode() const;
  // A plain list frame keeps no header of its own: always empty, and setting it does nothing.
  virtual WideString HeaderID() const { return {}; }
  virtual void SetHeaderID(const WideString&) {}
  virtual void RefreshHeader() {}

  // Supplied by the frames that show a list view; this base raises EAbstractError.
  virtual TQZListHeader* Header() const;
  virtual bool MultiSelect() const;
  virtual void SetMultiSelect(bool Value);
  virtual int SelectedCount() const;
  // Appends the selected items to AList.
  virtual void GetSelectedItems(TCategorizedItems& AList) const;
  virtual bool LockSelections() const;
  virtual void SetLockSelections(bool Value);
  // Selects the items for which APredicate holds.
  virtual void SelectItemsWhere(const std::function<bool(const TCategorizedItem&)>& APredicate);
  // Without selections: the frame's own saved selection.
  virtual void SelectionsLoad(TQZItemListSelections* ASelections = nullptr);
  virtual void SelectionsSave(TQZItemListSelections* ASelections = nullptr);

  std::function<void(TCategorizedItem* ASubItem)> OnTryEditSubItem;

 private:
  TQZFrameManager& FOwner;
  TQZCateItemType FItemType;
};

// A frame of one item (TCategorizedItem).
class TFrameDetail : public TFrameItem {
 public:
  TFrameDetail(TQZFrameManager& AOwner, TQZCateItemType AItemType);
  static const TZnClass& Class();

  TCategorizedItem* DetailItem() const;
  TQZCateItemType ItemType() const noexcept { return FItemType; }

 private:
  TQZCateItemType FItemType;
};

class TQZFrameManager {
 public:
  TQZFrameManager() = default;
  virtual ~TQZFrameManager();
  TQZFrameManager(const TQZFrameManager&) = delete;
  TQZFrameManager& operator=(const TQZFrameManager&) = delete;

  // Keeps the frame under its item class; a class already present keeps its frame (the new one
  // is dropped).
  virtual TFrameItem* AddFrame(TItemClass AItemClass, std::unique_ptr<TFrameItem> AFrame);
  // When the manager has no frames: one frame per registered, makeable descendant of
  // FrameClassName, made from the last class to the first, each becoming the top frame.
  virtual void CreateFrames();
  virtual void ShowTopFrame(TFrameItem* ANew, TFrameItem* AOld);
  virtual void DoSwitchFrame(TFrameItem* AOld, TFrameItem* ANew) {}
  // The name of the registry class whose descendants this manager holds.
  virtual WideStringView FrameClassName() const = 0;
  virtual void SetFrameVisible(TItemClass AItemClass, bool AVisible);
  // Brings ANew to the front and hides AOld.
  virtual void SwitchTo(TFrameItem* ANew, TFrameItem* AOld);
  // The same with the frame in front (none while it is marked absent) as AOld.
  void SwitchTo(TFrameItem* ANew);

  void AfterLocalize();
  void ClearItems();
  // Searched from the last frame; -1 when absent.
  int IndexOfItemClass(TItemClass AItemClass) const;
  void RefreshItems();
  void UpdateItem(TItemClass AItemClass, TPersistent* AItem);
  TFrameItem* GetFrames(int AIndex) const;
  TFrameItem* GetFramesByItemClass(TItemClass AItemClass) const;
  bool GetFrameVisible(TItemClass AItemClass) const;
  // The manager got the focus: the top frame focuses its first control.
  void FocusEnter();

  int Count() const noexcept { return static_cast<int>(FFrames.size()); }
  TFrameItem* TopFrame() const noexcept { return FTopFrame; }
  bool TopFrameIsNil() const noexcept { return FTopFrameIsNil; }
  bool Refreshing() const noexcept { return FRefreshing; }
  // The frames front to back (the top frame first once shown).
  const std::vector<TFrameItem*>& ZOrder() const noexcept { return FZOrder; }

 protected:
  // Raised by UpdateItem before switching, with the current and the new frame.
  virtual void DoSwitchEvent(TFrameItem* ACurrent, TFrameItem* ANew) {}

 private:
  struct TEntry {
    TItemClass ItemClass;
    std::unique_ptr<TFrameItem> Frame;
  };
  std::vector<TEntry> FFrames;
  std::vector<TFrameItem*> FZOrder;
  bool FRefreshing = false;
  TFrameItem* FTopFrame = nullptr;
  bool FTopFrameIsNil = false;
};

class TQZListManager : public TQZFrameManager {
 public:
  ~TQZListManager() override;
  WideStringView FrameClassName() const override { return u"TFrameList"; }
  // Refreshes the first list frame that shows AItem (nothing for nullptr).
  void RefreshItemAsNeeded(const TCategorizedItems* AItem);

  TQZDetailManager* DetailManager() const noexcept { return FDetailMgr; }
  // Pairs both managers (and unpairs the former partners).
  void SetDetailManager(TQZDetailManager* Value);
  TFrameList* TopListFrame() const { return dynamic_cast<TFrameList*>(TopFrame()); }

  TFrameListEditMode EditMode = lemNormal;
  bool SearchMode = false;
  void* TreeView = nullptr;
  std::function<void(TFrameList* AOld, TFrameList* ANew)> OnSwitchListFrame;

 protected:
  void DoSwitchEvent(TFrameItem* ACurrent, TFrameItem* ANew) override;

 private:
  friend class TQZDetailManager;
  TQZDetailManager* FDetailMgr = nullptr;
};

class TQZDetailManager : public TQZFrameManager {
 public:
  ~TQZDetailManager() override;
  WideStringView FrameClassName() const override { return u"TFrameDetail"; }
  // Refuses to switch to a frame of another item type than the list manager's frame in front.
  void SwitchTo(TFrameItem* ANew, TFrameItem* AOld) override;
  using TQZFrameManager::SwitchTo;
  // Refreshes the first detail frame whose item has AItem's item type and UID.
  void RefreshItemAsNeeded(const TCategorizedItem* AItem);

  TQZListManager* ListManager() const noexcept { return FListMgr; }
  TFrameDetail* TopDetailFrame() const { return dynamic_cast<TFrameDetail*>(TopFrame()); }
  std::function<void(TFrameDetail* AOld, TFrameDetail* ANew)> OnSwitchDetailFrame;

 protected:
  void DoSwitchEvent(TFrameItem* ACurrent, TFrameItem* ANew) override;

 private:
  friend class TQZListManager;
  TQZListManager* FListMgr = nullptr;
};

}  // namespace qz::addin
