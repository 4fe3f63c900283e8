#include "addin/ui/QZAddinPopupFrmBase.h"

#include "addin/lists/QZAddinUIUtils.h"

namespace qz::addin {

using namespace qz::hosts;

TAddinPopupFrmBase::TAddinPopupFrmBase(TAddinDialogContext& AContext, const TFmtRefGroups& AGroups)
    : FContext(AContext),
      FRefs(std::make_unique<TFmtReferences>(false, false)),
      FList(std::make_unique<TQZReferenceListView>(AContext.Notifier, DialogListHeaders(AContext))),
      FRows(*FList) {
  EnsureTemplateIcons();
  // The citation's order, whatever the header sorts by.
  FList->KeepItemsOrder = true;
  for (const TFmtRefGroup* group : AGroups) {
    const TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) FRefs->AddItemPtr(refs.GetItems(i));
  }
  FList->Loaded();
  FList->ReBuildHeaderColumns();
  FList->SetItems(FRefs.get());
  FList->RefreshItem();
}

TAddinPopupFrmBase::~TAddinPopupFrmBase() {
  // The view points at the list: it goes first.
  FList.reset();
}

bool TAddinPopupFrmBase::ShowForm(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                                  const TFmtRefGroups& AGroups, TGUID& UID) {
  TAddinPopupFrmBase form(AContext, AGroups);
  form.AddinHandle = AAddinHandle;
  const TModalResult result = AContext.UI.ShowDialog(kKind, form, AAddinHandle);
  if (result != mrOk) return false;
  if (const TReference* current = form.FList->CurrRef()) UID = current->UID();
  return true;
}

void TAddinPopupFrmBase::LoadSettings() {
  // Shown at the mouse pointer, with no correction at the screen's edges.
  FPosition = FContext.UI.CursorPos();
  FShown = true;
}

std::vector<TDialogControl> TAddinPopupFrmBase::Controls() {
  return {{.Id = u"lstRef", .Kind = dckList, .List = &FRows, .Bounds = {0, 0, 333, 168}}};
}

bool TAddinPopupFrmBase::SelectRow(WideStringView AId, int ARow, bool) {
  if (AId != u"lstRef" || FClosing) return false;
  TVTNode* node = FRows.Node(ARow);
  if (!node) return false;  // an empty part of the list
  FList->ClearSelection();
  FList->SetFocusedNode(node);
  FList->SetSelected(node, true);
  // A group's header row is no reference.
  if (FList->CurrRef()) CloseWith(true);
  return true;
}

bool TAddinPopupFrmBase::KeyPress(WideStringView AKey) {
  if (FClosing) return false;
  if (AKey == u"Enter") {
    // A group's header row is no reference, as for a click: the picker stays open.
    if (!FList->CurrItemIsGroupHeader()) CloseWith(true);
    return true;
  }
  if (AKey == u"Escape") {
    CloseWith(false);
    return true;
  }
  return false;
}

void TAddinPopupFrmBase::Deactivate() {
  if (FShown && !FClosing) CloseWith(false);
}

void TAddinPopupFrmBase::CloseWith(bool AOk) {
  FClosing = true;
  ModalResult = AOk ? mrOk : mrCancel;
  FCloseEvent = true;
}

}  // namespace qz::addin
