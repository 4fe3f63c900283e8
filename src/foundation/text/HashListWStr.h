// THashedWideStringList: a string list that answers IndexOf and IndexOfName through two hash
// maps (whole lines, and the names of name=value lines, to their positions). Any change of the
// lines marks both maps stale; each is rebuilt at its next lookup, so batches of changes followed
// by lookups are cheap. Duplicates answer the last position. Without case sensitivity, lines and
// names are looked up by their upper-case form: the maps keep keys upper-cased, and a lookup of
// a text in ASCII folds its letters while it hashes and compares, without a copy of the key
// (only a text outside ASCII is upper-cased into a copy first, since its upper case may differ
// in length).
#pragma once

#include <memory>

#include "foundation/text/HashMaps_Impl.h"
#include "foundation/text/WideStrings.h"

namespace qz {

class THashedWideStringList : public TWideStringList {
 public:
  THashedWideStringList() : THashedWideStringList(271) {}
  explicit THashedWideStringList(int32_t AHashSize, bool OwnsObjects = false)
      : TWideStringList(OwnsObjects), FHashSize(AHashSize) {}

  int32_t IndexOf(const WideString& S) override;
  int32_t IndexOfName(WideStringView Name) override;
  void Put(int32_t Index, const WideString& S) override;

  // A key as the maps take it: the text, and whether its ASCII letters count as upper case.
  struct TKeyText {
    WideStringView Text;
    bool Fold = false;
    // The stored form: the text with its ASCII letters upper-cased when Fold.
    explicit operator WideString() const;
  };

 protected:
  void InsertItem(int32_t Index, const WideString& S, TObject* AObject) override;
  void Changed() override;

 private:
  struct TKeyHash {
    uint32_t operator()(const TKeyText& Key) const noexcept;
  };
  struct TKeyEqual {
    bool operator()(const WideString& Stored, const TKeyText& Key) const noexcept;
  };
  using TIndexMap = THashMapImpl<WideString, TKeyHash, TKeyEqual, int32_t, const TKeyText&>;

  // A key as a lookup compares it (an upper-cased copy only for a key outside ASCII).
  class TLookup {
   public:
    TLookup(WideStringView AKey, bool ACaseSensitive);
    TLookup(const TLookup&) = delete;
    TLookup& operator=(const TLookup&) = delete;
    const TKeyText& Key() const noexcept { return FKey; }

   private:
    WideString FUpper;
    TKeyText FKey;
  };
  bool KeyMatches(WideStringView LineKey, const TLookup& Lookup) const;
  // Whether the name of a line (its text before the first "=") matches the key.
  bool NameMatches(WideStringView Line, const TLookup& Lookup) const;

  TIndexMap& PrepareMap(std::unique_ptr<TIndexMap>& Map);
  // Adds a line's key (the whole line or its name) at Index.
  void AddKey(TIndexMap& Map, WideStringView Key, int32_t Index);
  // Finds a key as this list compares: folded unless case-sensitive.
  int32_t FindKey(const TIndexMap& Map, WideStringView Key) const;
  void UpdateValueHash();
  void UpdateNameHash();

  int32_t FHashSize;
  std::unique_ptr<TIndexMap> FNameHash;
  bool FNameHashValid = false;
  std::unique_ptr<TIndexMap> FValueHash;
  bool FValueHashValid = false;
  // Whether a line whose name goes beyond ASCII may be in the list: set when one comes in,
  // cleared when the list is empty. While it is clear, every name is ASCII, and a line names an
  // ASCII key only when the key's length reaches its separator.
  bool FNonAsciiName = false;
};

}  // namespace qz
