// The detail lines of a note or reference: name=value lines in a hashed string list that knows
// the field definition of every line and reports each change to its item.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/text/HashListWStr.h"

namespace qz {

class TMetaFieldDefs;

// Called after a line was inserted or replaced (Deleted false) and before a line is deleted or
// the lines are cleared (Deleted true; Index -1 for the whole list).
using TItemDetailStringListNotify = std::function<void(int32_t Index, bool Deleted)>;

// Lines are matched by name without regard to case, as the hashed list does; a line's object is
// the TMetaFieldDef of its exact name, or the shared null definition. Definitions are attached
// when a change is reported, so only while a handler is set.
class TItemDetailStringList : public THashedWideStringList {
 public:
  TItemDetailStringList(int32_t AHashSize, const TMetaFieldDefs* AFieldDefs)
      : THashedWideStringList(AHashSize), FFieldDefs(AFieldDefs) {}

  // Reports (-1, true), then clears.
  void Clear() override;
  // Reports (Index, true), then deletes.
  void Delete(int32_t Index) override;
  // Replaces the text, drops the line's definition, then reports (Index, false).
  void Put(int32_t Index, const WideString& S) override;

  // The number of changes of the lines so far (every change the list reports to itself, the
  // comparison rule's included): while it stays the same, so do the lines.
  uint64_t Changes() const noexcept { return FChanges; }

  const TMetaFieldDefs* FieldDefs() const noexcept { return FFieldDefs; }
  const TItemDetailStringListNotify& Notify() const noexcept { return FNotify; }
  void SetNotify(TItemDetailStringListNotify Value) { FNotify = std::move(Value); }

 protected:
  // Every insertion: inserts, then reports (Index, false).
  void InsertItem(int32_t Index, const WideString& S, TObject* AObject) override;
  // Every change of the lines ends here: counted.
  void Changed() override;

 private:
  void DoNotify(int32_t Index, bool Deleted);

  const TMetaFieldDefs* FFieldDefs;
  TItemDetailStringListNotify FNotify;
  uint64_t FChanges = 0;
};

}  // namespace qz
