// THashedWideStringList: a string list that answers IndexOf and IndexOfName through two hash
// maps (whole lines, and the names of name=value lines, to their positions). Any change of the
// lines marks both maps stale; each is rebuilt at its next lookup, so batches of changes followed
// by lookups are cheap. Duplicates answer the last position. Without case sensitivity, lines and
// names are looked up by their upper-case form.
#pragma once

#include <memory>

#include "foundation/text/HashMapWStr.h"
#include "foundation/text/WideStrings.h"

namespace qz {

class THashedWideStringList : public TWideStringList {
 public:
  THashedWideStringList() : THashedWideStringList(271) {}
  explicit THashedWideStringList(int32_t AHashSize, bool OwnsObjects = false)
      : TWideStringList(OwnsObjects), FHashSize(AHashSize) {}

  int32_t IndexOf(const WideString& S) override;
  int32_t IndexOfName(const WideString& Name) override;

 protected:
  void Changed() override;

 private:
  using TIndexMap = HashMapWStr::TCustomHashMap<int32_t>;

  WideString HashKey(const WideString& S) const;
  TIndexMap& PrepareMap(std::unique_ptr<TIndexMap>& Map);
  void UpdateValueHash();
  void UpdateNameHash();

  int32_t FHashSize;
  std::unique_ptr<TIndexMap> FNameHash;
  bool FNameHashValid = false;
  std::unique_ptr<TIndexMap> FValueHash;
  bool FValueHashValid = false;
};

}  // namespace qz
