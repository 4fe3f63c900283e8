/*
 * Supplies what the add-in's dialogs share: the run through the user-interface service, the OK,
 * Cancel and Help buttons, and the opening of the help file. Run passes the form itself as the
 * view-model with AddinHandle as owner, so ShowForm sets the handle before it calls Run. Presses
 * other than Help go on to TDialogForm.
 */
#include "addin/ui/QZAddinFrmBase.h"

#include "addin/lists/QZAddinUIUtils.h"
#include "foundation/app/QZUtils.h"

namespace qz::addin {

using qz::hosts::dckButton;

TQZListHeaderManager* DialogListHeaders(const TAddinDialogContext& AContext) {
  return AContext.ListHeaders != nullptr ? AContext.ListHeaders : &GetAddinListHeaderManager();
}

TAddinFrmBase::TAddinFrmBase(TAddinDialogContext& AContext, WideString AKind, WideString ACaption)
    : TDialogForm(u"btnOK", u"btnCancel"),
      FContext(AContext),
      FKind(std::move(AKind)),
      FCaption(Translate(ACaption)) {}

TModalResult TAddinFrmBase::Run() { return UI().ShowDialog(FKind, *this, AddinHandle); }

void TAddinFrmBase::AddButtons(std::vector<TDialogControl>& controls) {
  // The buttons along the bottom right; without Cancel, OK takes its place.
  controls.push_back({.Id = u"btnOK",
                      .Kind = dckButton,
                      .Caption = Translate(u"OK"),
                      .Enabled = FOKEnabled,
                      .Bounds = FCancelVisible ? qz::hosts::TRect{214, 419, 285, 442}
                                               : qz::hosts::TRect{290, 419, 361, 442}});
  // Published even when hidden, but disabled as well, so the id stays in the list while the button
  // cannot be used.
  controls.push_back({.Id = u"btnCancel",
                      .Kind = dckButton,
                      .Caption = Translate(u"Cancel"),
                      .Enabled = FCancelVisible,
                      .Visible = FCancelVisible,
                      .Bounds = {290, 419, 361, 442}});
  controls.push_back({.Id = u"btnHelp",
                      .Kind = dckButton,
                      .Caption = Translate(u"Help"),
                      .Bounds = {366, 419, 437, 442}});
}

bool TAddinFrmBase::Press(WideStringView AId) {
  // When CanAct refuses Help, the press falls through to TDialogForm::Press like that of another
  // id.
  if (AId == u"btnHelp" && CanAct(AId)) {
    ShowHelp();
    return true;
  }
  return TDialogForm::Press(AId);
}

void TAddinFrmBase::ShowHelp() {
  const WideString file = FContext.HelpFile ? FContext.HelpFile() : SysConfig().HelpFile();
  ShowHelpFile(AddinHandle, file);
}

}  // namespace qz::addin
