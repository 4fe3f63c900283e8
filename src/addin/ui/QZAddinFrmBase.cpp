#include "addin/ui/QZAddinFrmBase.h"

#include <algorithm>

#include "foundation/app/QZUtils.h"

namespace qz::addin {

using qz::hosts::dckButton;
using qz::hosts::mrCancel;
using qz::hosts::mrOk;

TAddinFrmBase::TAddinFrmBase(TAddinDialogContext& AContext, WideString AKind, WideString ACaption)
    : FContext(AContext), FKind(std::move(AKind)), FCaption(Translate(ACaption)) {}

TModalResult TAddinFrmBase::Run() { return UI().ShowDialog(FKind, *this, AddinHandle); }

std::vector<TDialogControl> TAddinFrmBase::Controls() {
  std::vector<TDialogControl> controls;
  AddControls(controls);
  // The buttons along the bottom right; without Cancel, OK takes its place.
  controls.push_back({.Id = u"btnOK",
                      .Kind = dckButton,
                      .Caption = Translate(u"OK"),
                      .Enabled = FOKEnabled,
                      .Bounds = FCancelVisible ? qz::hosts::TRect{214, 419, 285, 442}
                                               : qz::hosts::TRect{290, 419, 361, 442}});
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
  return controls;
}

const TDialogControl* TAddinFrmBase::Find(const std::vector<TDialogControl>& AControls,
                                          WideStringView AId) {
  const auto it = std::find_if(AControls.begin(), AControls.end(),
                               [&](const TDialogControl& c) { return c.Id == AId; });
  return it == AControls.end() ? nullptr : &*it;
}

bool TAddinFrmBase::CanAct(WideStringView AId) {
  const std::vector<TDialogControl> controls = Controls();
  const TDialogControl* control = Find(controls, AId);
  return control && control->Visible && control->Enabled;
}

bool TAddinFrmBase::Press(WideStringView AId) {
  if (!CanAct(AId)) return false;
  if (AId == u"btnOK") {
    ModalResult = mrOk;
    return true;
  }
  if (AId == u"btnCancel") {
    ModalResult = mrCancel;
    return true;
  }
  if (AId == u"btnHelp") {
    ShowHelp();
    return true;
  }
  return DoPress(AId);
}

bool TAddinFrmBase::KeyPress(WideStringView AKey) {
  if (AKey != u"Escape") return false;
  ModalResult = mrCancel;
  return true;
}

void TAddinFrmBase::ShowHelp() {
  const WideString file = FContext.HelpFile ? FContext.HelpFile() : SysConfig().HelpFile();
  ShowHelpFile(AddinHandle, file);
}

}  // namespace qz::addin
