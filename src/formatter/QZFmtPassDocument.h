// What a formatting pass needs of a document (QZFmtPass.h): its citations in document order,
// each with its groups and the per-citation values of its references; one pool of the
// document's references, shared by every group that cites them; and every group of the
// document, in the order the citations gave them. The add-ins' documents, the web host's and
// the demo's road each hold their citations their own way and answer these questions.
//
// Beside the questions, the rules that every such document applies the same way: a citation's
// values put on its shared references, and the groups that repeat an earlier group marked as
// its mirrors.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"

namespace qz {

// The values one citation gives one of its references (the citation's additions of
// TFmtReference).
struct TFmtCitationExtra {
  TGUID UID;
  WideString Prefix;
  WideString Suffix;
  WideString Pages;
  bool OmitAuthors = false;
  bool OmitYear = false;
};

// One citation field.
class IFmtPassCitation {
 public:
  virtual ~IFmtPassCitation() = default;
  // The position of the citation in the document (the one its groups carry as CitationIndex).
  virtual int32_t Index() const = 0;
  // Its groups in the order the citation shows them; the document owns them.
  virtual TFmtRefGroups& Groups() = 0;
  // The page the citation stands on.
  virtual int32_t PageNumber() const = 0;
  // The citation uses the style's secondary templates.
  virtual bool UseSecondTemplates() const = 0;
  // Puts the citation's values on its shared references (RestoreCitationExtras).
  virtual void RestoreExtras() = 0;
  // The font of the document text at the citation (face; size in half points), which its
  // plain-font text takes. Either is left as given (the run's settings) when unknown.
  virtual void Font(WideString& AName, int32_t& ASize) const {
    (void)AName;
    (void)ASize;
  }
};

// A document of citations.
class IFmtPassDocument {
 public:
  virtual ~IFmtPassDocument() = default;
  // The document's references, in the order of their first citation.
  virtual TFmtReferences& Pool() = 0;
  // Every group of the document, which the document owns; a group's Index is its position.
  virtual TFmtRefGroupStore& Groups() = 0;
  virtual int32_t CitationCount() const = 0;
  // The citation at a position of the document order.
  virtual IFmtPassCitation& Citations(int32_t Index) const = 0;
  // The first citation that holds a reference of this UID; nullptr when none.
  virtual IFmtPassCitation* FindCitation(const TGUID& AUID) const = 0;
};

// Every reference of the groups loses what another citation gave it (ClearExtraInfo), then
// takes the value of Extras with its UID.
void RestoreCitationExtras(const TFmtRefGroups& Groups,
                           const std::vector<TFmtCitationExtra>& Extras);

// Whether one of the groups makes a note of its own: it is neither a mirror nor in a note.
bool ContainNonMirrorGroup(const TFmtRefGroups& Groups);
// Whether the citation of the groups stands inside a note of the document's own (every group
// InNote; not without groups): its note's text is written where it stands.
bool StandsInNote(const TFmtRefGroups& Groups);

// No group is a mirror.
void ClearMirrorGroups(const TFmtRefGroups& Groups);

// Marks the groups that repeat an earlier group as its mirrors, as the add-ins do when a group
// is added; the marks set before are cleared first. For each group with references whose
// references are held together by other groups too (GroupsOfRefs), those other groups are
// walked from the last to the first, in footnote mode only those on the same page: the one of
// the smallest Index below the group's own becomes its MirrorMain; when there is none, every
// other group of as many references becomes a mirror of this one. Groups in a note (InNote)
// take no part: they are never mirrors, nor counted among the others.
void MarkMirrorGroups(const TFmtRefGroups& Groups, bool AFootnoteMode);
// The same rule for one group, as a group is added: marks set before stay.
void MarkMirrorGroup(TFmtRefGroup& Group, bool AFootnoteMode);

// What the ambiguity marks are carried back with (TFmtRefItemCitToBib::Restore).
enum TRefCitToBibFlag : uint8_t {
  rcbfAmbYearLetter = 1,  // the year letter
  rcbfAmbAuthors = 2,     // the added initials and the added authors
};
using TRefCitToBibFlags = uint8_t;

// The list of a formatting pass works its ambiguity marks out with the citation formatter's
// whole-document preparation, which changes more of the shared references (names, pages) than
// the list may see. This keeps what a pass worked out on each reference of a list (its run
// values, one copy each) and puts it back, carrying over only the new marks the flags name.
class TFmtRefItemCitToBib {
 public:
  // Keeps the run values of every reference of the list; the list must outlive this.
  explicit TFmtRefItemCitToBib(TFmtReferences& AList);
  // Each reference by position takes its kept values back, with the marks of the flags as they
  // are now.
  void Restore(TRefCitToBibFlags AFlags);

 private:
  TFmtReferences& FRefsDst;
  std::vector<TFmtRunValues> FRefsOri;
};

}  // namespace qz
