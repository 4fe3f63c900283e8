/*
 * Keeps one shared reference object per UID and counts how often it has been handed out. Add and
 * Adopt look each UID up in FHashes, pool what is missing and add a holder in FHolders; Delete
 * takes holders away and drops a reference with its last one. FReferences and the two maps must
 * change together, because the maps store plain pointers to the objects in the list.
 */
#include "webhost/addin/QZW.WA.Addin.References.h"

#include <algorithm>
#include <cstring>

namespace qzw::wa::addin {

size_t TGUIDHash::operator()(const ::qz::TGUID& g) const noexcept {
  uint64_t words[2];
  static_assert(sizeof(::qz::TGUID) == sizeof(words));
  // Copying the bytes avoids reading the GUID through a pointer of another type; the assertion
  // above stops the build unless it is exactly 16 bytes.
  std::memcpy(words, &g, sizeof(words));
  return std::hash<uint64_t>()(words[0] * 1000003u ^ words[1]);
}

TAddinReferences::TAddinReferences() = default;
TAddinReferences::~TAddinReferences() = default;

void TAddinReferences::Pool(TFmtReference* item) {
  // Read before the append, so the count is the new position: with three references pooled, the
  // fourth gets Index 3.
  item->SetIndex(FReferences.Count());
  item->SetAnonymousOutputed(false);
  item->SetIsAnonymous(::qz::Trim(item->Author()).empty());
  FReferences.AddItemPtr(item);
  FHashes[item->UID()] = item;
}

TFmtReferences& TAddinReferences::Add(const ::qz::TReferences& items) {
  FNewlyAddedRefs.Clear();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto* item = dynamic_cast<const ::qz::TReference*>(items.GetItems(i));
    if (!item) continue;
    TFmtReference* pooled = Find(item->UID());
    if (!pooled) {
      auto made = ::qz::MakeItem<TFmtReference>();
      made->Assign(*item);
      pooled = made.get();
      Pool(pooled);
    }
    FNewlyAddedRefs.AddItemPtr(pooled);
    // A missing entry starts at 0, so a new reference ends with one holder; a UID that occurs
    // twice in items gains two.
    ++FHolders[pooled];
  }
  return FNewlyAddedRefs;
}

TFmtReferences& TAddinReferences::Adopt(const TFmtReferences& items) {
  FNewlyAddedRefs.Clear();
  for (int32_t i = 0; i < items.Count(); ++i) {
    TFmtReference* item = items.Items(i);
    if (!item) continue;
    TFmtReference* pooled = Find(item->UID());
    if (!pooled) {
      pooled = item;
      Pool(pooled);
    }
    FNewlyAddedRefs.AddItemPtr(pooled);
    ++FHolders[pooled];
  }
  return FNewlyAddedRefs;
}

void TAddinReferences::Delete(const TFmtReferences& items) {
  for (int32_t i = items.Count() - 1; i >= 0; --i) {
    const TFmtReference* item = items.Items(i);
    int32_t index = -1;
    if (!item || !FindItem(*item, index)) continue;
    TFmtReference* pooled = FReferences.Items(index);
    int32_t& holders = FHolders[pooled];
    if (holders > 1) {
      --holders;
      continue;
    }
    FHolders.erase(pooled);
    // The UID is still read from the object here, so both map entries must go before the list lets
    // go of it.
    FHashes.erase(pooled->UID());
    FReferences.Delete(index);
    // Closes the gap: after position 2 of five is deleted, the references with Index 3 and 4 get 2
    // and 3.
    for (int32_t j = index; j < FReferences.Count(); ++j) {
      FReferences.Items(j)->SetIndex(FReferences.Items(j)->Index() - 1);
    }
  }
}

bool TAddinReferences::FindItem(const TFmtReference& item, int32_t& index) const {
  const TFmtReference* pooled = Find(item.UID());
  if (!pooled) return false;
  index = pooled->Index();
  return true;
}

TFmtReference* TAddinReferences::Find(const ::qz::TGUID& uid) const {
  const auto it = FHashes.find(uid);
  return it == FHashes.end() ? nullptr : it->second;
}

void TAddinReferences::Clear() {
  FNewlyAddedRefs.Clear();
  FHashes.clear();
  FHolders.clear();
  FReferences.Clear();
}

void TAddinReferences::RemoveGroupFromRefs(const TFmtRefGroup* group) {
  for (int32_t i = 0; i < FReferences.Count(); ++i) {
    auto& groups = FReferences.Items(i)->Groups();
    // The group is compared by address only, and its content is not read.
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
  }
}

int32_t TAddinReferences::Holders(const TFmtReference* ref) const {
  // Looks up the object, not its UID, so a copy of a pooled reference answers 0.
  const auto it = FHolders.find(ref);
  return it == FHolders.end() ? 0 : it->second;
}

}  // namespace qzw::wa::addin
