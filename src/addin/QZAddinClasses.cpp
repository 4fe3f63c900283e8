/*
 * Keeps the pool of references that citation groups share, and copies citation settings between a
 * reference and a storable record. A pooled reference stores its own position, and a parallel list
 * counts how often it was added, so both lists and the index by GUID must change together.
 * Additions return one shared list, which the next addition or clearing empties. The managed
 * objects let their owner choose the style layer before the base class formats or outputs.
 */
#include "addin/QZAddinClasses.h"

#include <algorithm>
#include <functional>

#include "base/QZXClasses.h"
#include "model/QZItemClasses.h"

namespace qz::addin {

// ----- managed objects --------------------------------------------------------------------------

void TManagedFormatableManager::DoFormatEx() {
  if (Enabled()) FOwner.ActivateCorrespondingStyleLayerFormatType();
  TFormatableQZAddinObject::DoFormatEx();
}

void TManagedFormatableManager::DoOutputEx() {
  // Runs even when the object is disabled, unlike the formatting step, which leaves the active
  // layer alone in that case.
  FOwner.ActivateCorrespondingStyleLayerFormatType();
  TFormatableQZAddinObject::DoOutputEx();
}

void TManagedFormatableElement::DoFormatEx() {
  if (Enabled()) FOwner.Owner().ActivateCorrespondingStyleLayerFormatType();
  TFormatableQZAddinObject::DoFormatEx();
}

void TManagedFormatableElement::DoOutputEx() {
  FOwner.Owner().ActivateCorrespondingStyleLayerFormatType();
  TFormatableQZAddinObject::DoOutputEx();
}

// ----- TAddinReferences -------------------------------------------------------------------------

TAddinReferences::TAddinReferences() = default;

TAddinReferences::~TAddinReferences() {
  // The index first, then the list of the last addition; the pool's own holds go last, so a
  // reference that a group still holds stays with the group.
  FHashes.Clear();
  FNewlyAddedRefs.Clear();
  FUseCounts.clear();
  FReferences.Clear();
}

TFmtReference* TAddinReferences::Items(int32_t index) const {
  CheckListIndex(index, Count());
  return FReferences.GetItems(index);
}

int32_t TAddinReferences::UseCount(int32_t index) const {
  CheckListIndex(index, Count());
  return FUseCounts[static_cast<size_t>(index)];
}

TFmtReference* TAddinReferences::Find(const TGUID& uid) const { return FHashes.Find(uid); }

// Puts the given objects themselves into the pool, while Add makes copies. A GUID already known
// yields the pooled object and raises its count, so one that occurs twice in the input is pooled
// once, counted twice and listed twice.
const TFmtReferences& TAddinReferences::Adopt(const TFmtReferences& references) {
  FNewlyAddedRefs.Clear();
  for (int32_t i = 0; i < references.Count(); ++i) {
    TFmtReference* given = references.GetItems(i);
    if (given == nullptr) continue;
    TFmtReference* pooled = Find(given->UID());
    if (pooled == nullptr) {
      // Set before the append, so the count equals the position the reference is about to take.
      given->SetIndex(Count());
      given->SetAnonymousOutputed(false);
      given->SetIsAnonymous(IsBlank(given->Author()));
      FReferences.AddItemPtr(given);
      FUseCounts.push_back(0);
      FHashes.Insert(given->UID(), given);
      pooled = given;
    }
    FNewlyAddedRefs.AddItemPtr(pooled);
    ++FUseCounts[static_cast<size_t>(pooled->Index())];
  }
  return FNewlyAddedRefs;
}

const TFmtReferences& TAddinReferences::Add(const TReferences& references) {
  FNewlyAddedRefs.Clear();
  for (const TCategorizedItem* item : references) {
    // The list may hold other kinds of item; these and null entries are skipped.
    const auto* given = dynamic_cast<const TReference*>(item);
    if (given == nullptr) continue;
    TFmtReference* pooled = Find(given->UID());
    if (pooled == nullptr) {
      const auto made = MakeItem<TFmtReference>();
      made->Assign(*given);
      made->SetIndex(Count());
      made->SetAnonymousOutputed(false);
      made->SetIsAnonymous(IsBlank(given->Author()));
      FReferences.AddItem(made);
      FUseCounts.push_back(0);
      FHashes.Insert(given->UID(), made.get());
      pooled = made.get();
    }
    FNewlyAddedRefs.AddItemPtr(pooled);
    ++FUseCounts[static_cast<size_t>(pooled->Index())];
  }
  return FNewlyAddedRefs;
}

void TAddinReferences::Delete(const TReferences& references) {
  // A reference leaves the pool with its last use. Of A, B and C at 0, 1 and 2, removing B when
  // its count is 1 moves C to 1, and the loop below lowers C's stored index to match. With a
  // higher count only the count drops.
  for (int32_t i = references.Count() - 1; i >= 0; --i) {
    const TReference* given = references.GetItems(i);
    if (given == nullptr) continue;
    TFmtReference* pooled = Find(given->UID());
    if (pooled == nullptr) continue;
    const int32_t position = pooled->Index();
    int32_t& uses = FUseCounts[static_cast<size_t>(position)];
    if (uses > 1) {
      --uses;
      continue;
    }
    FHashes.Erase(given->UID());
    FUseCounts.erase(FUseCounts.begin() + position);
    FReferences.Delete(position);
    for (int32_t later = position; later < Count(); ++later) {
      TFmtReference* moved = FReferences.GetItems(later);
      moved->SetIndex(moved->Index() - 1);
    }
  }
}

// Leaves the position untouched when the reference is not pooled.
bool TAddinReferences::FindItem(const TReference& reference, int32_t& position) const {
  const TFmtReference* pooled = Find(reference.UID());
  if (pooled == nullptr) return false;
  position = pooled->Index();
  return true;
}

void TAddinReferences::RemoveGroup(const TFmtRefGroup* group) {
  for (int32_t i = 0; i < Count(); ++i) {
    // Compares pointers without looking into the group, so it also works for a group that is being
    // destroyed.
    auto& groups = FReferences.GetItems(i)->Groups();
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
  }
}

std::unique_ptr<TFmtReferences> TAddinReferences::TakeAll() {
  FNewlyAddedRefs.Clear();
  auto taken = std::make_unique<TFmtReferences>(true, false);
  for (int32_t i = 0; i < Count(); ++i) {
    TFmtReference* ref = FReferences.GetItems(i);
    // A count of 1 means that the pool's is the last hold, so references still held by a group are
    // left out. The list of the last addition is emptied first so that it cannot add to the count,
    // and the pool is cleared only after the result is filled.
    if (ref != nullptr && ref->RefCount() == 1) taken->AddItemPtr(ref);
  }
  Clear();
  return taken;
}

void TAddinReferences::Clear() {
  FHashes.Clear();
  FNewlyAddedRefs.Clear();
  FUseCounts.clear();
  FReferences.Clear();
}

// ----- TCitationExtraInfo -----------------------------------------------------------------------

QZ_PUBLISH(TCitationExtraInfo);
QZ_PUBLISH(TCitationExtraInfos);

void TCitationExtraInfo::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCitationExtraInfo*>(&source);
  if (other == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  FOmitAuthor = other->FOmitAuthor;
  FOmitYear = other->FOmitYear;
  FPages = other->FPages;
  FPrefix = other->FPrefix;
  FSuffix = other->FSuffix;
  FUID = other->FUID;
}

void TCitationExtraInfo::LoadFromItem(const TFmtReference& reference) {
  FUID = reference.UID();
  FOmitAuthor = reference.CitOmitAuthors();
  FOmitYear = reference.CitOmitYear();
  FPages = reference.CitPages();
  FPrefix = reference.CitPrefix();
  FSuffix = reference.CitSuffix();
}

void TCitationExtraInfo::SaveToItem(TFmtReference& reference) const {
  // Settings belong to one reference, so a record with another GUID changes nothing.
  if (reference.UID() != FUID) return;
  reference.SetCitOmitAuthors(FOmitAuthor);
  reference.SetCitOmitYear(FOmitYear);
  reference.SetCitPages(FPages);
  reference.SetCitPrefix(FPrefix);
  reference.SetCitSuffix(FSuffix);
}

}  // namespace qz::addin
