/*
 * Edits the formatting options: output style, starting number, template colours and two switches.
 * LoadData copies the user settings and the recent styles into the form's fields, the user's
 * actions change those fields, and SaveData writes them back. StyleRow indexes both StyleTitles
 * and the shared recent-style list, so the two must be kept in step. Browse departs from this
 * pattern, as it adds a style to the recent list at once.
 */
#include "webhost/ui/QZW.WA.UI.FormatForm.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

namespace qzw::wa::ui {

using pub::RecentStyleAdapter;
using ::qz::hosts::ColorSettingText;
using namespace ::qz::hosts;

void TfrmFormat::LoadData() {
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  // Load comes first, since the titles and the current index are then read from the same list.
  styles.Load();
  styles.LoadTitles(StyleTitles);
  StyleRow = styles.CurrentIndex();
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  UpdateFields = settings.SynchronizedFormat();
  StartingNumber = ::qz::IntToStr(settings.StartingNumber());
  // The form holds colours with red and blue swapped against the settings. The same swap serves
  // both ways, so SaveData and ChooseColor apply it again before a value leaves the form.
  PrimaryColor = SwapRedBlue(settings.TemplateColor());
  SecondaryColor = SwapRedBlue(settings.SecondTemplateColor());
  GenerateReport = settings.GenerateReport();
  StylesChanged();
}

// Has to follow each change of StyleRow, or OK would stay enabled for the row selected before.
void TfrmFormat::StylesChanged() { FOkEnabled = RecentStyleAdapter().GetExists(StyleRow); }

void TfrmFormat::SelectStyle(int32_t row) {
  StyleRow = row;
  StylesChanged();
}

void TfrmFormat::Browse() {
  FHost.EnsureHost();
  const WideString style = FHost.SelectStyle();
  // No style was chosen, so the list and the selection stay as they were.
  if (style.empty()) return;
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  styles.Add(style);
  styles.LoadTitles(StyleTitles);
  // Row 0 relies on Add placing the style at the top of the list. The titles are reloaded first so
  // that the row and its title agree.
  SelectStyle(0);
}

WideString TfrmFormat::Validate() {
  // Asks again instead of relying on the state left by the last selection. An empty text means
  // that there is no objection.
  StylesChanged();
  return FOkEnabled ? WideString() : ::qz::Translate(u"The selected style does not exist.");
}

void TfrmFormat::SaveData() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetSynchronizedFormat(UpdateFields);
  // The form has no control for this option, so saving turns it on whatever it was before.
  settings.SetIncTextFrames(true);
  int32_t number = 1;
  // "12" is stored as 12, while text that is not a number falls back to 1. Number is set again
  // because a failed conversion may have altered it.
  if (!::qz::TryStrToInt(StartingNumber, number)) number = 1;
  settings.SetStartingNumber(number);
  settings.SetTemplateColor(SwapRedBlue(PrimaryColor));
  settings.SetSecondTemplateColor(SwapRedBlue(SecondaryColor));
  settings.SetGenerateReport(GenerateReport);
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  // Guards the lookup by StyleRow below. With no chosen style there is nothing to switch to, so
  // this path saves the settings itself and stops.
  if (StyleRow < 0 || StyleRow >= styles.Count()) {
    pub::SaveAddinUserConfig();
    return;
  }
  // Onto the recent styles as the settings file holds them now, as the style menu's switch
  // does: another window may have added a style or moved one to the top since this one read
  // them. The name is copied first: the switch reloads the list it stands in.
  const WideString chosen = styles.Styles().Strings(StyleRow);
  styles.Switch(chosen);
}

void TfrmFormat::AddControls(std::vector<TDialogControl>& c) {
  std::vector<WideString> titles;
  for (int32_t i = 0; i < StyleTitles.Count(); ++i) titles.push_back(StyleTitles.Strings(i));
  // With three titles, row 3 or -1 counts as no selection: the box then shows an empty value and
  // index -1, and titles is not read out of range.
  const bool selected = StyleRow >= 0 && StyleRow < static_cast<int32_t>(titles.size());
  c.push_back({.Id = u"lblRefStyle",
               .Kind = dckLabel,
               .Caption = ::qz::Translate(u"Select an output style")});
  c.push_back({.Id = u"cbbStyles",
               .Kind = dckComboBox,
               .Value = selected ? titles[static_cast<size_t>(StyleRow)] : WideString(),
               .Items = titles,
               .ItemIndex = selected ? StyleRow : -1});
  c.push_back({.Id = u"btnBrowse", .Kind = dckButton, .Caption = ::qz::Translate(u"Browse")});
  c.push_back({.Id = u"chkGenReport",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"Generate proofread report"),
               .Checked = GenerateReport});
  c.push_back({.Id = u"chkUpdateFields",
               .Kind = dckCheckBox,
               .Caption = ::qz::Translate(u"Synchronize records from active Bibrix library"),
               .Checked = UpdateFields});
  c.push_back(
      {.Id = u"lblStartingNum", .Kind = dckLabel, .Caption = ::qz::Translate(u"Starting number:")});
  c.push_back({.Id = u"edtStartingNum", .Kind = dckEdit, .Value = StartingNumber});
  // The colour boxes show the settings' colours, which ColorSettingText reads in stored order.
  c.push_back({.Id = u"lblPrimaryColor",
               .Kind = dckLabel,
               .Caption = ::qz::Translate(u"Primary Template Color")});
  c.push_back({.Id = u"btnPrimaryColor",
               .Kind = dckColor,
               .Value = ColorSettingText(SwapRedBlue(PrimaryColor))});
  c.push_back({.Id = u"lblSecondaryColor",
               .Kind = dckLabel,
               .Caption = ::qz::Translate(u"Secondary Template Color")});
  c.push_back({.Id = u"btnSecondaryColor",
               .Kind = dckColor,
               .Value = ColorSettingText(SwapRedBlue(SecondaryColor))});
}

bool TfrmFormat::SetText(WideStringView id, WideStringView text) {
  // The text is kept as typed, even when it is not a number; SaveData converts it.
  if (id != u"edtStartingNum" || !CanAct(id)) return false;
  StartingNumber = text;
  return true;
}

bool TfrmFormat::Toggle(WideStringView id) {
  if (!CanAct(id)) return false;
  if (id == u"chkGenReport") {
    GenerateReport = !GenerateReport;
  } else if (id == u"chkUpdateFields") {
    UpdateFields = !UpdateFields;
  } else {
    return false;
  }
  return true;
}

bool TfrmFormat::SelectRow(WideStringView id, int row, bool) {
  // A row outside the titles is refused, so the current style and the state of OK stay as they
  // are.
  if (id != u"cbbStyles" || !CanAct(id) || row < 0 || row >= StyleTitles.Count()) return false;
  SelectStyle(row);
  return true;
}

bool TfrmFormat::DoPress(WideStringView id) {
  if (id == u"btnBrowse") {
    Browse();
  } else if (id == u"btnPrimaryColor") {
    ChooseColor(PrimaryColor);
  } else if (id == u"btnSecondaryColor") {
    ChooseColor(SecondaryColor);
  } else {
    return false;
  }
  return true;
}

void TfrmFormat::ChooseColor(int32_t& color) {
  // The colour dialog needs the service, which is there just while the form is shown.
  if (!UI()) return;
  // Works on a copy in stored order, so a colour dialog that reports no choice leaves the field
  // untouched.
  int32_t stored = SwapRedBlue(color);
  if (ChooseSettingColor(*UI(), stored)) color = SwapRedBlue(stored);
}

}  // namespace qzw::wa::ui
