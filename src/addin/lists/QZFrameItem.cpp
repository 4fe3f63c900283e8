/*
 * Makes a frame rebuild by taking its item away and giving it back.
 */
#include "addin/lists/QZFrameItem.h"

namespace qz::addin {

void TFrameItem::RefreshItem() {
  ++RefreshCount;
  // Saved first, because SetItem(nullptr) overwrites FItem.
  TPersistent* item = FItem;
  SetItem(nullptr);
  SetItem(item);
}

}  // namespace qz::addin
