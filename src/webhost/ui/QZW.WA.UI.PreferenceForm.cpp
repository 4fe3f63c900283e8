#include "webhost/ui/QZW.WA.UI.PreferenceForm.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

namespace qzw::wa::ui {

using ::qz::Format;
using ::qz::Translate;

void TfrmPreference::LoadData() {
  const WideString editor = FQZDoc && FQZDoc->OleDoc() ? FQZDoc->OleDoc()->GetEditorCaption() : WideString();
  AutoStartCaption = Format(::qz::Translate(u"&Open %s when running %s"), {u"Bibrix", editor});
  AutoCloseCaption = Format(::qz::Translate(u"&Quit %s when leaving %s"), {u"Bibrix", editor});
  RestartText = Format(::qz::Translate(u"( Note: Change to this option needs restarting %s )"), {editor});
  SoftwareName = u"Bibrix " + ::qz::Translate(u"Writing Addin");
  Version = ::qz::Translate(u"Version:") + u" 1.1";
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  AutoStart = settings.AutoStart();
  AutoClose = settings.AutoClose();
  LiveFormat = settings.LiveFormat();
  RestartPending = settings.LiveFormatPending();
  if (RestartPending) {
    RestartText = u"* " + ::qz::Translate(u"You have set this property and a restart is required.");
  }
}

void TfrmPreference::SaveData() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetLiveFormat(LiveFormat);
  settings.SetAutoStart(AutoStart);
  settings.SetAutoClose(AutoClose);
  pub::SaveAddinUserConfig();
}

}  // namespace qzw::wa::ui
