/*
 * Runs the citation dialog over a live TCitation and resolves who owns the groups it creates.
 * AddNewGroup releases each group into the citation and notes it in FMade. When ShowForm is left,
 * Settle goes through those notes.
 */
#include "addin/ui/QZAddinDialogDocs.h"

#include <algorithm>

#include "addin/doc/QZAddinFormatManagers.h"
#include "base/QZScopeGuard.h"

namespace qz::addin {

TFmtRefGroup* TCitationEdit::AddNewGroup() {
  auto group = TFmtRefGroup::New();
  group->SetCitation(&FCitation);
  TFmtRefGroup* made = group.release();
  FMade.push_back(made);
  return FCitation.Groups().Add(made);
}

bool TCitationEdit::UseSecondaryTemplates() const {
  // Other kinds of citation report false here, and the setter ignores them.
  const auto* citation = dynamic_cast<const TRefCitation*>(&FCitation);
  return citation && citation->UseSecondaryTemplates();
}

void TCitationEdit::SetUseSecondaryTemplates(bool AValue) {
  if (auto* citation = dynamic_cast<TRefCitation*>(&FCitation)) {
    citation->SetUseSecondaryTemplates(AValue);
  }
}

void TCitationEdit::SetCommentText(const WideString& AText) {
  FCitation.Field().WriteResult(AText, false);
}

void TCitationEdit::Settle() {
  // Emptying FMade first lets a second call find nothing to free again.
  const std::vector<TFmtRefGroup*> made = std::exchange(FMade, {});
  if (made.empty()) return;
  TGroupManager& manager = FCitation.Manager().FormatMgr().GroupMgr();
  const auto listed = [&](const TFmtRefGroup* group) {
    return FCitation.Groups().IndexOf(group) >= 0;
  };
  const auto owned = [&](const TFmtRefGroup* group) {
    return manager.Groups().IndexOf(group) >= 0;
  };
  std::vector<TFmtRefGroup*> dropped;
  bool handOver = false;
  // With three groups made, one already owned, one only listed and one neither, the first is
  // skipped, the second causes the hand-over and the third is deleted.
  for (TFmtRefGroup* group : made) {
    if (owned(group)) continue;
    if (listed(group)) {
      handOver = true;
    } else {
      dropped.push_back(group);
    }
  }
  for (TFmtRefGroup* group : dropped) delete group;
  if (handOver) manager.AddNewGroups(FCitation.Groups());
}

bool ShowEditCitation(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                      TCitation& ACitation, TEditCitationPage APage, bool AEnableSecondTemplates) {
  TCitationEdit edit(ACitation);
  // Declared after edit, so it runs while edit still exists.
  auto settle = OnScopeExit([&] { edit.Settle(); });
  return TAddinFrmEditField::ShowForm(AContext, AAddinHandle, edit, APage, AEnableSecondTemplates);
}

}  // namespace qz::addin
