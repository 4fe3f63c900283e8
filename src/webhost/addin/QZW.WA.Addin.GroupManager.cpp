/*
 * Registers, removes, renumbers and sorts the reference groups held in the format system's store.
 * Groups arrive either built here from references (InsertCitation, AddRefsAndGroup) or made by the
 * citation itself (AddNewGroups); in both cases the store takes ownership and the citation lists a
 * plain pointer. An Index below 0 marks a group as unregistered, so the methods that insert or
 * delete renumber the store before they return.
 */
#include "webhost/addin/QZW.WA.Addin.GroupManager.h"

#include <algorithm>

#include "formatter/QZFmtPassDocument.h"
#include "webhost/addin/QZW.WA.Addin.CitationManager.h"
#include "webhost/addin/QZW.WA.Addin.GroupSorter.h"
#include "wordstore/CitationModel.h"

namespace qzw::wa::addin {

TGroupManager::TGroupManager(IFormatManagerEnvironment* env) : FEnv(env) {}

TGroupManager::~TGroupManager() = default;

void TGroupManager::InsertCitation(TCitation* citation) {
  TFmtReferences& refs = FEnv->GetAddinRefs()->NewlyAddedRefs();
  if (citation->HandleGroups()) {
    AddRefsAndGroup(TFmtRefGroup::New(), citation, refs);
    return;
  }
  // Without grouping, each new reference goes through alone: three new references give at most
  // three groups.
  for (int32_t i = 0; i < refs.Count(); ++i) {
    TFmtReferences one(false, false);
    one.AddItemPtr(refs.Items(i));
    AddRefsAndGroup(TFmtRefGroup::New(), citation, one);
  }
}

void TGroupManager::AddRefsAndGroup(std::unique_ptr<TFmtRefGroup> group, TCitation* citation,
                                    TFmtReferences& refs) {
  group->SetCitation(citation);
  group->SetPageNumber(citation->Field()->PageNumber());
  group->SetInNote(citation->WritesInNote());
  for (int32_t i = 0; i < refs.Count(); ++i) {
    TFmtReference* ref = refs.Items(i);
    // Skips null entries, references the citation already holds and a UID that occurs twice in
    // refs.
    if (ref && !citation->HasReference(*ref) && !group->References().FindByUID(ref->UID())) {
      group->AddReference(ref);
    }
  }
  if (group->References().Count() == 0) return;
  const int32_t at =
      ::qz::wordstore::GroupPositionAfter(*FEnv->GetCitationMgr(), *citation, FGroups.Count());
  TFmtRefGroup* registered = FGroups.Insert(std::move(group), at);
  // Groups before the insertion point keep their Index. With five groups and at = 2, the new one
  // gets 2 and the former 2 to 4 become 3 to 5.
  for (int32_t i = at; i < FGroups.Count(); ++i) FGroups.Items(i)->SetIndex(i);
  citation->Groups().Add(registered);
  if (citation->HandleMirrorGroups()) DetectMirror(registered);
}

void TGroupManager::DetectMirror(TFmtRefGroup* group) {
  ::qz::MarkMirrorGroup(*group, GenFootnotes(FEnv->GetStyle()));
}

void TGroupManager::DeleteCitationGroups(TCitation* citation) {
  QZ_CHECK_MSG(FEnv, u"Groups are deleted through their format system");
  TAddinReferences& pool = *FEnv->GetAddinRefs();
  // Every registered group that names the citation goes, whether or not the citation still
  // lists it: none may outlive the citation and be read through it later.
  const ::qz::TObject* owner = citation;
  // Collected first, because the store must not lose groups while it is being iterated.
  std::vector<TFmtRefGroup*> groups;
  for (TFmtRefGroup* group : FGroups) {
    if (group->Citation() == owner) groups.push_back(group);
  }
  ::qz::TFmtRefGroups& listed = citation->Groups();
  // Runs backwards so that a deletion does not shift entries still to be visited. It must come
  // before the store deletes the groups, since it reads Index through pointers the citation does
  // not own.
  for (int32_t i = listed.Count() - 1; i >= 0; --i) {
    if (listed.Items(i)->Index() >= 0) listed.Delete(i);
  }
  for (TFmtRefGroup* group : groups) {
    pool.RemoveGroupFromRefs(group);
    pool.Delete(group->References());
    // Mirrors of the doomed group become ordinary groups; otherwise their MirrorMain would point
    // to a deleted object.
    for (TFmtRefGroup* other : FGroups) {
      if (other->MirrorMain() == group) {
        other->SetMirrorMain(nullptr);
        other->SetIsMirror(false);
      }
    }
    FGroups.Delete(group);
  }
  for (int32_t i = 0; i < FGroups.Count(); ++i) FGroups.Items(i)->SetIndex(i);
}

void TGroupManager::AddNewGroups(TCitation& citation) {
  // Whatever is not registered here goes with this list: empty groups, and any the citation no
  // longer lists.
  std::vector<std::unique_ptr<TFmtRefGroup>> made = citation.TakeNewGroups();
  ::qz::TFmtRefGroups& groups = citation.Groups();
  const int32_t n = FGroups.Count();
  // Each insertion at n pushes the earlier ones back, so the list is walked from its end to keep
  // the order: for new groups A and B, B goes to n first, then A goes to n and B moves to n + 1.
  for (int32_t i = groups.Count() - 1; i >= 0; --i) {
    TFmtRefGroup* group = groups.Items(i);
    if (group->Index() >= 0) continue;
    const auto it = std::find_if(made.begin(), made.end(),
                                 [group](const auto& own) { return own.get() == group; });
    // Such a group must leave the citation's list, because nothing takes it over and whatever
    // stays in made is destroyed on return.
    if (it == made.end() || group->References().Count() == 0) {
      groups.Delete(i);
      continue;
    }
    FGroups.Insert(std::move(*it), n);
  }
  for (int32_t i = n; i < FGroups.Count(); ++i) FGroups.Items(i)->SetIndex(i);
}

void TGroupManager::Sort() {
  const ::qz::TStyleConfigFile* style = FEnv->GetStyle();
  if (!style || style->Layers().Count() == 0) return;
  const ::qz::TQZStyleFormat& current = style->DefaultLayer().Current();
  // A footnote style sorts by appearance even when its bibliography names another sort type.
  const ::qz::TSCSortType sortType =
      current.GenFootnotes() ? ::qz::scstByAppearance : current.Bibliography().SortType();
  if (sortType == ::qz::scstDontSort) return;
  SortRefGroups(FGroups, sortType, current.Bibliography().SortOrder());
}

}  // namespace qzw::wa::addin
