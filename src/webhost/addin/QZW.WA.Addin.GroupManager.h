// The reference groups of one format system, in one store that owns them; a group's Index is
// its position there (-1 before it is registered). Citations list the groups they cite without
// owning them.
#pragma once

#include "webhost/addin/QZW.WA.Addin.FormatManager.h"

namespace qzw::wa::addin {

class TGroupManager {
 public:
  explicit TGroupManager(IFormatManagerEnvironment* env);
  ~TGroupManager();
  TGroupManager(const TGroupManager&) = delete;
  TGroupManager& operator=(const TGroupManager&) = delete;

  // Groups for the pool's newly added references: one for all of them when the citation groups
  // its references, else one each.
  void InsertCitation(TCitation* citation);
  // Fills the group with the references the citation does not hold yet and registers it with
  // the citation (marking mirrors when the citation asks for it); an empty group is dropped.
  void AddRefsAndGroup(std::unique_ptr<TFmtRefGroup> group, TCitation* citation,
                       TFmtReferences& refs);
  // Every registered group of the citation leaves the pool's references, the citation's list
  // and this list; groups nobody registered yet stay with the citation.
  void DeleteCitationGroups(TCitation* citation);
  // After the user changed a citation's groups: the new groups it lists (Index below 0) are
  // taken from it and go after the existing ones, in their order; new groups without
  // references are dropped.
  void AddNewGroups(TCitation& citation);
  // By the style's bibliography sort settings (by appearance in footnote styles).
  void Sort();

  ::qz::TFmtRefGroupStore& Groups() noexcept { return FGroups; }
  IFormatManagerEnvironment* Env() const noexcept { return FEnv; }

 private:
  void DetectMirror(TFmtRefGroup* group);

  IFormatManagerEnvironment* FEnv;
  ::qz::TFmtRefGroupStore FGroups;
};

}  // namespace qzw::wa::addin
