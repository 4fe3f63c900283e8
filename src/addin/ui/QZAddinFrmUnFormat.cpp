/*
 * Builds a dialog whose two buttons act on the document as soon as they are pressed. LoadSettings
 * translates the label texts, AddControls copies them into the control list, so it has to run
 * second, and DoPress routes a button's id to UnFormat or UnLink. Both of these call the document
 * first, then show the notice, then set ModalResult, so an exception from the document skips the
 * notice and leaves the result as it was.
 */
#include "addin/ui/QZAddinFrmUnFormat.h"

#include "foundation/app/Common.h"

namespace qz::addin {

using namespace qz::hosts;

TAddinFrmUnFormat::TAddinFrmUnFormat(TAddinDialogContext& AContext)
    : TAddinFrmBase(AContext, WideString(kKind), u"Unformat") {
  InitForm();
}

void TAddinFrmUnFormat::InitForm() { TAddinFrmBase::InitForm(); }

void TAddinFrmUnFormat::LoadSettings() {
  // With Cancel hidden, the OK button moves into its place.
  FCancelVisible = false;
  FUnformatText = Translate(
      u"Hide detail informations of citations, replace with \"{#}\", and remove the reference "
      u"list.");
  FUnlinkText = Translate(
      u"Remove all Bibrix field codes from this document. This document can not be formatted "
      u"again after that, use with caution.");
}

void TAddinFrmUnFormat::AddControls(std::vector<TDialogControl>& AControls) {
  AControls.push_back({.Id = u"grpUnFormat", .Kind = dckGroup, .Bounds = {16, 18, 425, 203}});
  AControls.push_back({.Id = u"lblUnformat",
                       .Kind = dckLabel,
                       .Caption = FUnformatText,
                       .Bounds = {32, 38, 409, 153}});
  AControls.push_back({.Id = u"btnUnFormat",
                       .Kind = dckButton,
                       .Caption = Translate(u"Unformat Bibliography"),
                       .Bounds = {32, 159, 177, 190}});
  AControls.push_back({.Id = u"grpUnLink", .Kind = dckGroup, .Bounds = {16, 209, 425, 394}});
  AControls.push_back({.Id = u"lblUnlink",
                       .Kind = dckLabel,
                       .Caption = FUnlinkText,
                       .Bounds = {32, 229, 409, 344}});
  AControls.push_back({.Id = u"btnUnLink",
                       .Kind = dckButton,
                       .Caption = Translate(u"Remove Fields Codes"),
                       .Bounds = {32, 350, 177, 381}});
}

bool TAddinFrmUnFormat::DoPress(WideStringView AId) {
  if (AId == u"btnUnFormat") {
    UnFormat();
    return true;
  }
  if (AId == u"btnUnLink") {
    UnLink();
    return true;
  }
  // Any other id is reported as not handled here.
  return false;
}

void TAddinFrmUnFormat::UnFormat() {
  // ShowForm accepts a null document, so the pointer is checked before it is used.
  QZ_CHECK(FQZDoc != nullptr);
  FQZDoc->OleUnformat();
  ShowInformation(Translate(u"Unformat successful"));
  ModalResult = mrOk;
}

void TAddinFrmUnFormat::UnLink() {
  QZ_CHECK(FQZDoc != nullptr);
  // Asked before the document is touched: on a refusal ModalResult stays unset, so the dialog
  // remains open and the fields are kept.
  if (!ConfirmWarning(Translate(u"After removing field codes, you can not do any formating for "
                                u"this document and is NOT recoverable! Continue anyway?"),
                      1, AddinHandle, true)) {
    return;
  }
  FQZDoc->OleRemoveFields();
  ShowInformation(Translate(u"Field codes removed"));
  ModalResult = mrOk;
}

}  // namespace qz::addin
