// A frame that shows one object (an item or a list of items) of one item class.
#pragma once

#include "addin/lists/QZFrameBase.h"
#include "foundation/xml/QZXPublished.h"

namespace qz::addin {

// The class of the items a frame shows.
using TItemClass = const TClassInfo*;

class TFrameItem : public TFrameBase {
 public:
  using TFrameBase::TFrameBase;

  // The item class the frame shows.
  virtual TItemClass ItemClass() const = 0;
  virtual TPersistent* GetSubItem() const { return nullptr; }
  virtual void SetItem(TPersistent* AItem) { FItem = AItem; }
  virtual void SetSubItem(TPersistent*) {}
  virtual void CheckSave() {}
  virtual void HideFrame() { ++HideCount; }
  // Sets the item to nothing and back, so that descendants rebuild.
  virtual void RefreshItem();
  virtual void RefreshUI() { ++Controls().InvalidateCount; }
  virtual void SaveOptions() {}
  virtual void ShowFrame() { ++ShowCount; }

  TPersistent* Item() const noexcept { return FItem; }
  int HideCount = 0;
  int ShowCount = 0;
  int RefreshCount = 0;

 protected:
  TPersistent* FItem = nullptr;
};

}  // namespace qz::addin
