#include "foundation/text/HashListWStr.h"

#include "foundation/text/QZWideStrUtils.h"

namespace qz {

WideString THashedWideStringList::HashKey(const WideString& S) const {
  return CaseSensitive() ? S : WideUpperCase(S);
}

THashedWideStringList::TIndexMap& THashedWideStringList::PrepareMap(
    std::unique_ptr<TIndexMap>& Map) {
  QZ_CHECK(FHashSize > 0);
  if (Map) {
    Map->Clear();
  } else {
    Map = std::make_unique<TIndexMap>(static_cast<uint32_t>(FHashSize));
  }
  return *Map;
}

void THashedWideStringList::UpdateValueHash() {
  if (FValueHashValid) return;
  TIndexMap& map = PrepareMap(FValueHash);
  for (int32_t i = 0; i < Count(); ++i) map.Add(HashKey(Strings(i)), i);
  FValueHashValid = true;
}

void THashedWideStringList::UpdateNameHash() {
  if (FNameHashValid) return;
  TIndexMap& map = PrepareMap(FNameHash);
  for (int32_t i = 0; i < Count(); ++i) {
    const WideString& line = Strings(i);
    const size_t sep = line.find(u'=');
    if (sep != WideString::npos) map.Add(HashKey(line.substr(0, sep)), i);
  }
  FNameHashValid = true;
}

int32_t THashedWideStringList::IndexOf(const WideString& S) {
  UpdateValueHash();
  int32_t index = -1;
  return FValueHash->Find(HashKey(S), index) ? index : -1;
}

int32_t THashedWideStringList::IndexOfName(const WideString& Name) {
  UpdateNameHash();
  int32_t index = -1;
  return FNameHash->Find(HashKey(Name), index) ? index : -1;
}

void THashedWideStringList::Changed() {
  TWideStringList::Changed();
  FValueHashValid = false;
  FNameHashValid = false;
}

}  // namespace qz
