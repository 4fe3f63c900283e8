// What the citation models of the classic add-in and the web host do alike, so that one document
// worked on by either comes out the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/addin/QZAddinConsts.h"
#include "model/QZStyleClasses.h"

namespace qz::wordstore {

// The place in a document's group list for a new group of citation: right after the last
// registered group (Index at least 0) of the citations up to it, so that the list keeps document
// order, which numbers the bibliography of a style that sorts nothing; the end of the list for the
// last citation. citations is the citation list in document order (Count, Items, IndexOf).
template <class TCitations, class TCitation>
int32_t GroupPositionAfter(const TCitations& citations, const TCitation& citation,
                           int32_t groupCount) {
  const int32_t count = citations.Count();
  // Loading adds groups to the last citation: no search then.
  if (count == 0 || citations.Items(count - 1) == &citation) return groupCount;
  const int32_t position = citations.IndexOf(&citation);
  if (position < 0) return groupCount;
  int32_t last = -1;
  for (int32_t i = 0; i <= position; ++i) {
    for (const TFmtRefGroup* group : citations.Items(i)->Groups()) {
      if (group->Index() >= 0) last = std::max(last, group->Index());
    }
  }
  return last + 1;
}

// A field's place in the order a whole document's fields are read: the main text, then the
// notes, then the text frames, each story in its own order (a field's index counts within its
// story). A story not known is taken for the main text.
struct TDocumentPlace {
  int32_t StoryRank = 0;
  int32_t Index = 0;

  static TDocumentPlace Of(TOleFieldStory story, int32_t index) noexcept {
    return {story == ofsFootNote ? 1 : story == ofsTextFrame ? 2 : 0, index};
  }
  friend bool operator<(const TDocumentPlace& a, const TDocumentPlace& b) noexcept {
    return a.StoryRank != b.StoryRank ? a.StoryRank < b.StoryRank : a.Index < b.Index;
  }
};

// A citation just added at the end of the list moves before the first one it stands before in
// the document, where reading the whole document would put it: a citation in a note comes after
// every citation of the main text, however small its index in the notes. placeOf gives an
// item's TDocumentPlace.
template <class TItems, class TPlaceOf>
void MoveLastToDocumentOrder(TItems& items, TPlaceOf placeOf) {
  if (items.size() < 2) return;
  const TDocumentPlace last = placeOf(*items.back());
  for (auto it = items.begin(); it + 1 != items.end(); ++it) {
    if (last < placeOf(**it)) {
      std::rotate(it, items.end() - 1, items.end());
      return;
    }
  }
}

// A citation standing in a note of the document's own, while the style's references make notes,
// makes no note (a note holds none): it writes its note's text where it stands, and its groups
// are InNote.
bool WritesInNote(const TStyleConfigFile* style, TOleFieldStory story);

// What a citation's groups hold, one entry per use, as a reference pool counts its users: a
// reference in two groups is there twice. Taken before an edit, it keeps the references alive.
std::vector<TItemPtr<TFmtReference>> CitedUses(const TFmtRefGroups& groups);

// The uses an edit took out of a citation: those of before that the groups no longer hold, one
// entry per use, added to gone (a list that does not own them) for the pool to forget. A work
// the document no longer cites must not keep giving the others year letters or added names.
void ListUsesGone(const std::vector<TItemPtr<TFmtReference>>& before, const TFmtRefGroups& groups,
                  TFmtReferences& gone);

// Update References: a pooled reference takes the values of the library's reference found for it
// by author, title and year. That answer names no library, so the reference keeps its database
// ID when the answer carries none: the next update asks the main application by it again.
void TakeFoundReference(TFmtReference& ref, const TFmtReference& found);

}  // namespace qz::wordstore
