#include "model/QZItemDetailStrings.h"

#include "model/QZMetaData.h"

namespace qz {

void TItemDetailStringList::Clear() {
  DoNotify(-1, true);
  THashedWideStringList::Clear();
}

void TItemDetailStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  DoNotify(Index, true);
  THashedWideStringList::Delete(Index);
}

void TItemDetailStringList::Put(int32_t Index, const WideString& S) {
  THashedWideStringList::Put(Index, S);
  PutObject(Index, nullptr);
  DoNotify(Index, false);
}

void TItemDetailStringList::InsertItem(int32_t Index, const WideString& S, TObject* AObject) {
  THashedWideStringList::InsertItem(Index, S, AObject);
  DoNotify(Index, false);
}

void TItemDetailStringList::Changed() {
  ++FChanges;
  THashedWideStringList::Changed();
}

void TItemDetailStringList::DoNotify(int32_t Index, bool Deleted) {
  if (!FNotify) return;
  if (Index >= 0 && Objects(Index) == nullptr && !Strings(Index).empty()) {
    // The line's name, borrowed (as Names gives it: empty without a separator).
    const WideStringView line = Strings(Index);
    const size_t sep = line.find(u'=');
    const WideStringView name =
        sep == WideStringView::npos ? WideStringView() : line.substr(0, sep);
    TMetaFieldDef* def = FFieldDefs ? FFieldDefs->GetFields(name) : NullFieldDef();
    PutObject(Index, def);
  }
  FNotify(Index, Deleted);
}

}  // namespace qz
