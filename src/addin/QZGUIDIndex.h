// An index from GUID to an object the caller keeps: the reference pool of a document, the first
// citation of each reference. Open addressing with linear probing in one array, kept at most half
// full: a lookup reads one or two neighbouring slots, where a node map follows a bucket to a node
// somewhere on the heap, which in a pool of thousands of references is a cache miss or two each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/text/QZXUtils.h"

namespace qz::addin {

template <class T>
class TGUIDIndex {
 public:
  TGUIDIndex() = default;
  explicit TGUIDIndex(size_t expected) { Reserve(expected); }

  // The object entered under the key; nullptr when none is.
  T* Find(const TGUID& key) const noexcept {
    if (FCount == 0) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & FMask) {
      const TSlot& slot = FSlots[i];
      if (slot.Value == nullptr) return nullptr;
      if (slot.Key == key) return slot.Value;
    }
  }
  // Enters value (not nullptr) under the key and answers true; a key already entered keeps its
  // object, and false is answered.
  bool Insert(const TGUID& key, T* value) {
    if (2 * (FCount + 1) > FSlots.size()) Grow(FCount + 1);
    size_t i = Home(key);
    for (; FSlots[i].Value != nullptr; i = (i + 1) & FMask) {
      if (FSlots[i].Key == key) return false;
    }
    FSlots[i] = TSlot{key, value};
    ++FCount;
    return true;
  }
  // Takes the key out; false when it was not entered.
  bool Erase(const TGUID& key) noexcept {
    if (FCount == 0) return false;
    size_t hole = Home(key);
    for (;; hole = (hole + 1) & FMask) {
      if (FSlots[hole].Value == nullptr) return false;
      if (FSlots[hole].Key == key) break;
    }
    // Each later slot of the run whose home is not between the hole and itself moves into the
    // hole, so that no key is cut off from its home by an empty slot.
    for (size_t next = (hole + 1) & FMask; FSlots[next].Value != nullptr;
         next = (next + 1) & FMask) {
      const size_t home = Home(FSlots[next].Key);
      const bool stays = hole <= next ? hole < home && home <= next : hole < home || home <= next;
      if (stays) continue;
      FSlots[hole] = FSlots[next];
      hole = next;
    }
    FSlots[hole] = TSlot{};
    --FCount;
    return true;
  }
  // Empties the index; its room stays for the next filling.
  void Clear() noexcept {
    for (TSlot& slot : FSlots) slot = TSlot{};
    FCount = 0;
  }
  // Room for that many keys without growing.
  void Reserve(size_t expected) {
    if (2 * expected > FSlots.size()) Grow(expected);
  }
  size_t Count() const noexcept { return FCount; }

 private:
  struct TSlot {
    TGUID Key;
    T* Value = nullptr;
  };

  size_t Home(const TGUID& key) const noexcept {
    uint64_t halves[2];
    static_assert(sizeof(TGUID) == sizeof(halves));
    std::memcpy(halves, &key, sizeof(halves));
    uint64_t h = halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ULL);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return static_cast<size_t>(h) & FMask;
  }

  void Grow(size_t expected) {
    size_t size = 16;
    while (size < 2 * expected) size *= 2;
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.assign(size, TSlot{});
    FMask = size - 1;
    FCount = 0;
    for (const TSlot& slot : old) {
      if (slot.Value != nullptr) Insert(slot.Key, slot.Value);
    }
  }

  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  size_t FCount = 0;
};

}  // namespace qz::addin
