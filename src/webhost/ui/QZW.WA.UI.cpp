/*
 * Builds a view-model for the length of one call, shows it through the user-interface service and
 * returns its answer, so what the user chose lives on in the citation, settings or uid.
 */
#include "webhost/ui/QZW.WA.UI.h"

#include "webhost/ui/QZW.WA.UI.EditCitationForm.h"
#include "webhost/ui/QZW.WA.UI.FormatForm.h"
#include "webhost/ui/QZW.WA.UI.PreferenceForm.h"

namespace qzw::wa::ui {

bool TAddinUI::ShowEditGroupForm(addin::TCitation* citation, bool secondTemplatesEnabled) {
  // The host manager is fetched on showing, since it does not exist yet when this service is
  // constructed.
  TfrmEditGroup form(FHostManager(), *citation, secondTemplatesEnabled);
  return form.ShowCitationForm(FUI);
}

bool TAddinUI::ShowEditReferenceForm(addin::TCitation* citation, bool secondTemplatesEnabled) {
  TfrmEditReference form(FHostManager(), *citation, secondTemplatesEnabled);
  return form.ShowCitationForm(FUI);
}

bool TAddinUI::ShowFormatForm(addin::TQZDocument* document) {
  TfrmFormat form(FHostManager());
  return form.ShowForm(FUI, document);
}

bool TAddinUI::ShowPreferenceForm(addin::TQZDocument* document) {
  TfrmPreference form;
  return form.ShowForm(FUI, document);
}

bool TAddinUI::ShowSelectReferenceForm(::qz::TFmtRefGroups& groups, ::qz::TGUID& uid) {
  return TfrmSelectReference::ShowForm(FUI, groups, uid);
}

}  // namespace qzw::wa::ui
