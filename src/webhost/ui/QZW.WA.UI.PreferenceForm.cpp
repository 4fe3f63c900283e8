/*
 * Copies the add-in's user settings into the dialog's fields on load, publishes those fields as
 * controls, and writes them back on save. LoadData also builds the texts that AddControls hands
 * on, so it has to run before the controls show anything useful. Toggle changes the field alone;
 * the settings learn of it in SaveData.
 */
#include "webhost/ui/QZW.WA.UI.PreferenceForm.h"

#include <chrono>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

namespace qzw::wa::ui {

using ::qz::Format;
using namespace ::qz::hosts;

namespace {

// The clock counts in UTC, so for some hours around New Year the year can differ from the local
// one.
int32_t CurrentYear() {
  const std::chrono::year_month_day today{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return static_cast<int32_t>(today.year());
}

}  // namespace

void TfrmPreference::LoadData() {
  // Without a document, or without an OLE document behind it, the editor's name stays empty and
  // the captions end in a blank.
  const WideString editor = FQZDoc && FQZDoc->OleDoc() ? FQZDoc->OleDoc()->GetEditorCaption() : WideString();
  AutoStartCaption = Format(::qz::Translate(u"&Open %s when running %s"), {u"Bibrix", editor});
  AutoCloseCaption = Format(::qz::Translate(u"&Quit %s when leaving %s"), {u"Bibrix", editor});
  RestartText = Format(::qz::Translate(u"( Note: Change to this option needs restarting %s )"), {editor});
  SoftwareName = u"Bibrix " + ::qz::Translate(u"Writing Addin");
  Version = ::qz::Translate(u"Version:") + u" 1.1";
  Notice = u"Copyright (C) 2003-" + ::qz::IntToStr(CurrentYear()) +
           u" the makers of Bibrix. All rights reserved.";
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  AutoStart = settings.AutoStart();
  AutoClose = settings.AutoClose();
  LiveFormat = settings.LiveFormat();
  RestartPending = settings.LiveFormatPending();
  // A pending change replaces the general hint built above; AddControls takes the colour role from
  // the same flag.
  if (RestartPending) {
    RestartText = u"* " + ::qz::Translate(u"You have set this property and a restart is required.");
  }
}

void TfrmPreference::SaveData() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  // The hidden boxes' values go back as they were loaded.
  settings.SetLiveFormat(LiveFormat);
  settings.SetAutoStart(AutoStart);
  settings.SetAutoClose(AutoClose);
  pub::SaveAddinUserConfig();
}

void TfrmPreference::AddControls(std::vector<TDialogControl>& c) {
  c.push_back({.Id = u"tabOptions", .Kind = dckPage, .Caption = ::qz::Translate(u"Options")});
  c.push_back({.Id = u"chkLiveFormat",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"&Enable instant formatting"),
               .Checked = LiveFormat});
  c.push_back({.Id = u"lblRestartLF",
               .Kind = dckLabel,
               .Caption = RestartText,
               .ColorRole = RestartPending ? u"pending note" : u""});
  // Hidden, yet published with the loaded state.
  c.push_back({.Id = u"chkAutoStartQZ",
               .Kind = dckCheckBox,
               .Caption = AutoStartCaption,
               .Checked = AutoStart,
               .Visible = false});
  c.push_back({.Id = u"chkAutoCloseQZ",
               .Kind = dckCheckBox,
               .Caption = AutoCloseCaption,
               .Checked = AutoClose,
               .Visible = false});
  c.push_back({.Id = u"tabAbout", .Kind = dckPage, .Caption = ::qz::Translate(u"About")});
  c.push_back({.Id = u"lblSoftwareNameLabel", .Kind = dckLabel, .Caption = SoftwareName});
  c.push_back({.Id = u"lblCopyright", .Kind = dckLabel, .Caption = Notice});
  c.push_back({.Id = u"lblVersion", .Kind = dckLabel, .Caption = Version});
}

bool TfrmPreference::Toggle(WideStringView id) {
  // The two boxes of the main application are hidden: only instant formatting is the user's.
  if (id != u"chkLiveFormat" || !CanAct(id)) return false;
  // The next AddControls reads the field afresh, so the box then shows the new state.
  LiveFormat = !LiveFormat;
  return true;
}

}  // namespace qzw::wa::ui
