// Citation groups: one group for each citation or multi-reference citation unit of a document,
// held in output order in a group list, and the groups XML in which documents store a
// citation's groups.
//
// Groups XML, children of the element the caller passes, one per group that holds references:
//   "Group"                 the group
//   "Group"/"Prefix"        the group's prefix, only when not empty
//   "Group"/"Suffix"        the group's suffix, only when not empty
//   "Group"/"References"    the group's references in the items XML ("References", one "Item"
//                           per reference), or whatever the caller's callback writes
// Texts are kept exactly as they are, blanks included (" and ", "; ", " ").
//
// Ownership: a group holds one reference count on each of its references, so a reference never
// goes while a group lists it; references are shared between the caller's pool and any number of
// groups (AddItemPtr), never copied. A reference's Groups list points back at the groups that
// hold it; a group that puts a reference in with AddReference, or reads it from the groups XML,
// adds itself there, and a group takes itself out of the Groups of every reference it still
// holds when its references are cleared and when it goes, so no back link outlives its group.
// A caller that takes a reference out of a group by other means removes the back link itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

class TFmtRefGroup {
 public:
  // Index -1, no references.
  TFmtRefGroup();
  ~TFmtRefGroup();
  TFmtRefGroup(const TFmtRefGroup&) = delete;
  TFmtRefGroup& operator=(const TFmtRefGroup&) = delete;

  // A new empty group, as the constructor makes it.
  static std::unique_ptr<TFmtRefGroup> New();

  // Appends a reference (shared, see AddItemPtr) and adds the group to its Groups.
  TFmtReference* AddReference(TFmtReference* ARef);
  // Empties the reference list and takes the group out of the Groups of those references.
  void ClearReferences();
  // The groups that hold every reference of this group (itself included when the back links
  // are kept), in the order of the first reference's Groups; empty without references.
  TFmtRefGroupList GroupsOfRefs() const;

  // The bibliography number of the group.
  int32_t BibNum() const noexcept { return FBibNum; }
  void SetBibNum(int32_t Value) noexcept { FBibNum = Value; }
  // The caller's citation object that the group belongs to; not owned.
  TObject* Citation() const noexcept { return FCitation; }
  void SetCitation(TObject* Value) noexcept { FCitation = Value; }
  // The position of that citation in the document, which orders groups by appearance; -1
  // after creation.
  int32_t CitationIndex() const noexcept { return FCitationIndex; }
  void SetCitationIndex(int32_t Value) noexcept { FCitationIndex = Value; }
  // The position in the caller's group list; -1 after creation. The group's references learn
  // of a change (their order of holders, TFmtReference::Holders).
  int32_t Index() const noexcept { return FIndex; }
  void SetIndex(int32_t Value) noexcept;
  // The group repeats MirrorMain (not owned) and takes its number; MirrorMain must be set for
  // every mirror before numbering.
  bool IsMirror() const noexcept { return FIsMirror; }
  void SetIsMirror(bool Value) noexcept { FIsMirror = Value; }
  TFmtRefGroup* MirrorMain() const noexcept { return FMirrorMain; }
  void SetMirrorMain(TFmtRefGroup* Value) noexcept { FMirrorMain = Value; }
  // The group's citation stands inside a note of the document's own, in a style that makes
  // notes: its note's text goes where the citation stands, so it takes no note number, repeats
  // no group and no group repeats it.
  bool InNote() const noexcept { return FInNote; }
  void SetInNote(bool Value) noexcept { FInNote = Value; }
  // The page on which the citation stands (per-page numbering); the references learn of a
  // change as of Index.
  int32_t PageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int32_t Value) noexcept;
  const WideString& Prefix() const noexcept { return FPrefix; }
  void SetPrefix(const WideString& Value) { FPrefix = Value; }
  const WideString& Suffix() const noexcept { return FSuffix; }
  void SetSuffix(const WideString& Value) { FSuffix = Value; }
  // The group's references in output order, with the ID index switched on.
  TFmtReferences& References() noexcept { return FReferences; }
  const TFmtReferences& References() const noexcept { return FReferences; }

 private:
  friend class TFmtRefGroupStore;

  // Adds the group to the Groups of each of its references that does not list it yet.
  void LinkReferences();
  void UnlinkReferences() noexcept;
  // Tells the references that the group's Index or page changed.
  void TellMoved() noexcept;

  int32_t FBibNum = 0;
  TObject* FCitation = nullptr;
  int32_t FCitationIndex = -1;
  int32_t FIndex = -1;
  bool FIsMirror = false;
  bool FInNote = false;
  TFmtRefGroup* FMirrorMain = nullptr;
  int32_t FPageNumber = 0;
  WideString FPrefix;
  // A group holds a few references: a scan finds them faster than an ID index of thousands of
  // buckets per group, which large documents could not afford.
  TFmtReferences FReferences{true, false};
  WideString FSuffix;
};

// Group callbacks of the groups XML. Data is what the caller of LoadXML or SaveXML passed.
// Saving lends the group; the callback writes its references into the "Group" element.
using TFmtRefGroupSaveLoadEvent =
    std::function<void(TFmtRefGroup& Group, TXmlNode Node, TObject* Data)>;
// Loading hands the new group (prefix and suffix read) over with its "Group" element: the
// callback reads its references, decides where the group goes and owns it from then on.
using TFmtRefGroupLoadEvent =
    std::function<void(std::unique_ptr<TFmtRefGroup> Group, TXmlNode Node, TObject* Data)>;

// Groups in output order, pointing at groups that a TFmtRefGroupStore keeps: a citation's
// groups, a sorted copy of a document's, the groups a formatter is given. A view frees nothing;
// its groups must outlive it.
class TFmtRefGroups {
 public:
  TFmtRefGroups() = default;

  // Appends and answers the group.
  TFmtRefGroup* Add(TFmtRefGroup* AItem);
  // Inserts at Index (0..Count) and answers the group.
  TFmtRefGroup* Insert(TFmtRefGroup* AItem, int32_t Index);
  // Takes a group out of the view; a position outside the view raises EListError, a group not
  // in the view is passed over.
  void Delete(int32_t Index);
  void Delete(const TFmtRefGroup* AItem);
  void Clear() noexcept { FList.clear(); }
  int32_t IndexOf(const TFmtRefGroup* AItem) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  // A position outside the view raises EListError.
  TFmtRefGroup* Items(int32_t Index) const;
  const std::vector<TFmtRefGroup*>& List() const noexcept { return FList; }
  auto begin() const noexcept { return FList.begin(); }
  auto end() const noexcept { return FList.end(); }

  // ClearReferences of every group.
  void ClearReferences();
  // The first reference with this UID, the groups searched in order; nullptr when none.
  TFmtReference* FindReference(const TGUID& UID) const;
  // The references of all groups; a reference in two groups counts twice.
  int32_t RefCount() const;

  // Reads every child element of ANode as a group (its name is not checked): "Prefix" and
  // "Suffix" children give the texts; then OnGroup takes the group over and decides where it
  // goes (a view cannot keep a group of its own making). The view itself is not changed.
  void LoadXML(TXmlNode ANode, const TFmtRefGroupLoadEvent& OnGroup, TObject* Data = nullptr);
  // Writes one "Group" child of ANode per group that holds references: "Prefix" and "Suffix"
  // when not empty, then OnGroup's content or, without it, the group's references.
  void SaveXML(TXmlNode ANode, const TFmtRefGroupSaveLoadEvent& OnGroup = {},
               TObject* Data = nullptr) const;

  // Refills the view in the order of Results (the view's groups sorted); the groups' Index
  // values are not changed.
  void ApplySortResults(const TFmtRefGroupList& Results) { FList = Results; }

 private:
  friend class TFmtRefGroupStore;

  std::vector<TFmtRefGroup*> FList;
};

// The groups a document owns, in output order. A group lives as long as it is in the store;
// View() presents the same groups, in the same order, to whatever only reads them.
class TFmtRefGroupStore {
 public:
  TFmtRefGroupStore() = default;
  ~TFmtRefGroupStore() { Clear(); }
  TFmtRefGroupStore(const TFmtRefGroupStore&) = delete;
  TFmtRefGroupStore& operator=(const TFmtRefGroupStore&) = delete;

  // Takes the group over, appends it and answers it.
  TFmtRefGroup* Add(std::unique_ptr<TFmtRefGroup> AItem);
  // Takes the group over, inserts it at Index (0..Count) and answers it; a position outside
  // raises EListError and frees the group.
  TFmtRefGroup* Insert(std::unique_ptr<TFmtRefGroup> AItem, int32_t Index);
  // Frees a group; a position outside the store raises EListError, a group not in the store is
  // passed over.
  void Delete(int32_t Index);
  void Delete(const TFmtRefGroup* AItem);
  // Takes the group at Index out of the store and hands it over; a position outside raises
  // EListError.
  std::unique_ptr<TFmtRefGroup> Extract(int32_t Index);
  // Frees every group, the last first: the groups of a reference took it in about the order of
  // the store, so each group that goes is its reference's latest back link, let go at once.
  void Clear() noexcept;
  int32_t IndexOf(const TFmtRefGroup* AItem) const { return FView.IndexOf(AItem); }
  int32_t Count() const noexcept { return FView.Count(); }
  // A position outside the store raises EListError.
  TFmtRefGroup* Items(int32_t Index) const { return FView.Items(Index); }
  // The groups as a view, for what reads groups of any list (formatters, the sort); it stays
  // in step with the store and is valid as long as the store.
  const TFmtRefGroups& View() const noexcept { return FView; }
  const std::vector<TFmtRefGroup*>& List() const noexcept { return FView.List(); }
  auto begin() const noexcept { return FView.begin(); }
  auto end() const noexcept { return FView.end(); }

  // As the view's.
  void ClearReferences() { FView.ClearReferences(); }
  TFmtReference* FindReference(const TGUID& UID) const { return FView.FindReference(UID); }
  int32_t RefCount() const { return FView.RefCount(); }

  // Reads the groups as TFmtRefGroups::LoadXML does; without OnGroup each group reads its
  // "References" child and is appended. A group whose references fail to read goes before the
  // error passes on; the groups read before it stay.
  void LoadXML(TXmlNode ANode, const TFmtRefGroupLoadEvent& OnGroup = {}, TObject* Data = nullptr);
  // As the view's.
  void SaveXML(TXmlNode ANode, const TFmtRefGroupSaveLoadEvent& OnGroup = {},
               TObject* Data = nullptr) const {
    FView.SaveXML(ANode, OnGroup, Data);
  }

  // Takes the order of Results, the store's groups sorted: the i-th group of Results goes to
  // position i and its Index becomes i. Results that do not hold exactly the store's groups
  // fail the internal check and change nothing.
  void ApplySortResults(const TFmtRefGroupList& Results);

 private:
  // The owners, and the same groups as plain pointers for the view, always in the same order.
  std::vector<std::unique_ptr<TFmtRefGroup>> FItems;
  TFmtRefGroups FView;
};

}  // namespace qz
