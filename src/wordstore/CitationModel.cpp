/*
 * Helpers that keep no state between calls. An edit is bracketed by two of them: CitedUses
 * snapshots the groups first, and ListUsesGone later compares that snapshot with the same groups.
 */
#include "wordstore/CitationModel.h"

#include <unordered_map>

namespace qz::wordstore {

bool WritesInNote(const TStyleConfigFile* style, TOleFieldStory story) {
  return story == ofsFootNote && style != nullptr && style->Layers().Count() > 0 &&
         style->DefaultLayer().References().GenFootnotes();
}

std::vector<TItemPtr<TFmtReference>> CitedUses(const TFmtRefGroups& groups) {
  std::vector<TItemPtr<TFmtReference>> uses;
  for (const TFmtRefGroup* group : groups) {
    for (int32_t k = 0; k < group->References().Count(); ++k) {
      uses.emplace_back(group->References().GetItems(k));
    }
  }
  return uses;
}

void ListUsesGone(const std::vector<TItemPtr<TFmtReference>>& before, const TFmtRefGroups& groups,
                  TFmtReferences& gone) {
  // Counts by object address, so an equal reference held in another object does not match.
  std::unordered_map<const TFmtReference*, int32_t> kept;
  for (const TFmtRefGroup* group : groups) {
    for (int32_t k = 0; k < group->References().Count(); ++k) {
      ++kept[group->References().GetItems(k)];
    }
  }
  for (const TItemPtr<TFmtReference>& use : before) {
    auto found = kept.find(use.get());
    // Each match uses up one count: with a reference twice in before and once in groups, the count
    // goes 1 to 0 and the second use lands in gone.
    if (found != kept.end() && found->second > 0) {
      --found->second;
    } else {
      gone.AddItemPtr(use.get());
    }
  }
}

void TakeFoundReference(TFmtReference& ref, const TFmtReference& found) {
  // Copied first, since Assign can leave the ID empty.
  const WideString dbID = ref.DBUID();
  ref.Assign(found);
  if (ref.DBUID().empty()) ref.SetDBUID(dbID);
}

}  // namespace qz::wordstore
