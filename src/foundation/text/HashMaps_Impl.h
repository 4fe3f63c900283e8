// The chained hash map behind the five TCustomHashMap modules (HashMapWStr, HashMapIWStr,
// HashMapWStrWStr, HashMapInt, HashMapGUID): one class over a key type, a hash function, a key
// comparison and a data type.
//
// The bucket count is fixed at creation and the map never grows or rehashes: its creator sizes
// it for the entries it expects. Each bucket is a doubly linked chain whose head is the most
// recently added key; every node keeps its key's hash so that a lookup compares hashes before
// keys. The map owns its nodes and the copies of keys and data in them, never what a data
// pointer points to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "base/QZXBase.h"

namespace qz {

// The ELF hash over the bytes of a UTF-16 text in memory order (each unit low byte, then high
// byte); 0 for the empty text.
uint32_t ElfHash(WideStringView S) noexcept;

// One ELF hash step for one byte.
constexpr uint32_t ElfHashByte(uint32_t h, uint8_t b) noexcept {
  h = (h << 4) + b;
  const uint32_t g = h & 0xF0000000u;
  if (g != 0) h ^= g >> 24;
  return h & ~g;
}

// THash: uint32_t(TKeyArg). TKeyEqual: bool(const TKey& stored, TKeyArg key). TKeyArg is the
// type lookups take (a view for string keys, so that a lookup copies nothing).
template <typename TKey, typename THash, typename TKeyEqual, typename TData,
          typename TKeyArg = const TKey&>
class THashMapImpl {
 public:
  struct THashNode {
    TKey Name;
    TData Data;
    uint32_t Hash;
    std::unique_ptr<THashNode> Next;
    THashNode* Prior;  // nullptr for the first node of its bucket
  };

  // Called with each entry and the caller's UserData; Data may be changed in place. Answer
  // true to go on. The map must not gain or lose entries during an iteration.
  using TIterateProc = std::function<bool(const TKey& Name, TData& Data, void* UserData)>;

  // A bucket count of 0 fails the internal check.
  explicit THashMapImpl(uint32_t AHashSize) : FHashSize(AHashSize) {
    QZ_CHECK(AHashSize != 0);
    FHashNodes = std::make_unique<std::unique_ptr<THashNode>[]>(AHashSize);
  }
  ~THashMapImpl() { Clear(); }
  THashMapImpl(const THashMapImpl&) = delete;
  THashMapImpl& operator=(const THashMapImpl&) = delete;

  int32_t Count() const noexcept { return FCount; }
  uint32_t HashSize() const noexcept { return FHashSize; }

  // Inserts the key, or replaces the data of the equal key already present (which keeps its
  // node, place and spelling). Answers the key's bucket index.
  uint32_t Add(TKeyArg Name, TData Data) {
    const uint32_t hash = FHash(Name);
    const uint32_t bucket = hash % FHashSize;
    if (THashNode* node = FindNode(Name, hash, bucket)) {
      node->Data = std::move(Data);
      return bucket;
    }
    auto node = std::make_unique<THashNode>(
        THashNode{TKey(Name), std::move(Data), hash, std::move(FHashNodes[bucket]), nullptr});
    if (node->Next) node->Next->Prior = node.get();
    FHashNodes[bucket] = std::move(node);
    ++FCount;
    return bucket;
  }

  // Removes the key's entry; false when there was none.
  bool Delete(TKeyArg Name) {
    const uint32_t hash = FHash(Name);
    const uint32_t bucket = hash % FHashSize;
    THashNode* node = FindNode(Name, hash, bucket);
    if (node == nullptr) return false;
    std::unique_ptr<THashNode>& link = node->Prior ? node->Prior->Next : FHashNodes[bucket];
    std::unique_ptr<THashNode> next = std::move(node->Next);
    if (next) next->Prior = node->Prior;
    link = std::move(next);  // frees the node
    --FCount;
    return true;
  }

  bool Exists(TKeyArg Name) const {
    const uint32_t hash = FHash(Name);
    return FindNode(Name, hash, hash % FHashSize) != nullptr;
  }

  // True and the entry's data when the key is present. A text data map empties Data first;
  // the other maps leave it as it was when the key is absent.
  bool Find(TKeyArg Name, TData& Data) const {
    if constexpr (std::is_same_v<TData, WideString>) Data.clear();
    const uint32_t hash = FHash(Name);
    const THashNode* node = FindNode(Name, hash, hash % FHashSize);
    if (node == nullptr) return false;
    Data = node->Data;
    return true;
  }

  // Visits the entries bucket by bucket, each bucket from its head. Answers false when the
  // procedure stopped the iteration, true otherwise.
  bool Iterate(const TIterateProc& IterateProc, void* UserData = nullptr) {
    for (uint32_t i = 0; i < FHashSize; ++i) {
      for (THashNode* node = FHashNodes[i].get(); node != nullptr; node = node->Next.get()) {
        if (!IterateProc(node->Name, node->Data, UserData)) return false;
      }
    }
    return true;
  }

  bool Clear() {
    for (uint32_t i = 0; i < FHashSize; ++i) {
      // One node at a time: a long chain must not unwind recursively.
      std::unique_ptr<THashNode> node = std::move(FHashNodes[i]);
      while (node) node = std::move(node->Next);
    }
    FCount = 0;
    return true;
  }

 private:
  THashNode* FindNode(TKeyArg Name, uint32_t hash, uint32_t bucket) const {
    for (THashNode* node = FHashNodes[bucket].get(); node != nullptr; node = node->Next.get()) {
      if (node->Hash == hash && FKeyEqual(node->Name, Name)) return node;
    }
    return nullptr;
  }

  uint32_t FHashSize;
  std::unique_ptr<std::unique_ptr<THashNode>[]> FHashNodes;
  int32_t FCount = 0;
  [[no_unique_address]] THash FHash;
  [[no_unique_address]] TKeyEqual FKeyEqual;
};

}  // namespace qz
