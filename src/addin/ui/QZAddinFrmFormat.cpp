/*
 * Runs the Format dialog: it reads the add-in's user settings into fields, offers them as
 * controls, takes changes by control id and writes them back in ApplySettings. FStyles holds the
 * names of the recent styles and FTitles their titles in the same order, so FStyleIndex serves
 * both. After a change to FStyles the titles have to be refreshed, then the index set, then
 * StyleChange called, which decides whether OK is available. Browse gets a style from the main
 * application, and the recent styles are merged with the stored ones on saving.
 */
#include "addin/ui/QZAddinFrmFormat.h"

#include "foundation/app/Common.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/config/QZXObservers.h"
#include "hosts/ComTypes.h"
#include "model/QZStyleClasses.h"

namespace qz::addin {

using namespace qz::hosts;

// ----- TFormatStyleLists ------------------------------------------------------------------------

void TFormatStyleLists::ReloadStyles() {
  // The list is loaded before the observers hear of it, so one that looks at it on being notified
  // finds the new content.
  TStyleConfigList::InstanceUser()->Load();
  CfgFileObservers().NotifyAll(nullptr);
}

// ANames goes both ways: names the style list does not know are taken out of it, so the titles
// answered match the remaining names index by index.
std::vector<WideString> TFormatStyleLists::FillRecentTitles(TWideStringList& ANames) {
  TWideStringList titles;
  TStyleConfigList::FillRecentConfigTitles(ANames, titles, {});
  std::vector<WideString> out;
  for (int32_t i = 0; i < titles.Count(); ++i) out.push_back(titles.Strings(i));
  return out;
}

bool TFormatStyleLists::StyleFileExists(WideStringView AName) {
  return TCfgFileInfoMatrixStyle::Class().FileExists(AName);
}

// ----- TAddinFrmFormat --------------------------------------------------------------------------

TAddinFrmFormat::TAddinFrmFormat(TAddinDialogContext& AContext, IFormatStyleLists* AStyles,
                                 std::function<void()> ASaveSettings)
    : TAddinFrmBase(AContext, WideString(kKind), u"Format"),
      FOwnStyles(AStyles ? nullptr : std::make_unique<TFormatStyleLists>()),
      FStyleLists(AStyles ? *AStyles : *FOwnStyles),
      FSaveSettings(std::move(ASaveSettings)) {
  // Without AStyles the dialog makes its own lists and FStyleLists refers to those. Members are
  // initialized in the order of their declaration, so FOwnStyles has to be declared before
  // FStyleLists. Lists passed in must outlive the dialog, as only a reference is kept.
  InitForm();
  FLoading = true;
  LoadSettings();
  FLoading = false;
}

// May shorten FStyles as well as fill FTitles, and leaves FStyleIndex alone, so callers have to
// set the index again afterwards.
void TAddinFrmFormat::RefreshStyles() { FTitles = FStyleLists.FillRecentTitles(FStyles); }

// Has to follow each change of the index or the list. The range is tested first, so no name is
// looked up for -1; a style that is still listed but whose file is gone also turns OK off.
void TAddinFrmFormat::StyleChange() {
  FOKEnabled = FStyleIndex >= 0 && FStyleIndex < FStyles.Count() &&
               FStyleLists.StyleFileExists(FStyles.Strings(FStyleIndex));
}

void TAddinFrmFormat::LoadSettings() {
  FStyleLists.ReloadStyles();
  TQZConfigAddinUser& settings = Settings();
  FStyles.Clear();
  for (const WideString& name : settings.RecentStyles()) FStyles.Add(name);
  // The current style may have dropped off the recent ones; it is added so that the dialog can
  // still show it as selected.
  if (!settings.StyleName().empty() && FStyles.IndexOf(settings.StyleName()) < 0) {
    FStyles.Add(settings.StyleName());
  }
  RefreshStyles();
  // Looked up only now because refreshing can shift positions: with X, Y, Z listed, Z current and
  // X unknown, Z is at 1 and no longer at 2. If the current style itself was dropped, the index is
  // negative and OK stays off.
  FStyleIndex = settings.StyleName().empty() ? -1 : FStyles.IndexOf(settings.StyleName());
  FUpdateFields = settings.SynchronizedFormat();
  FTextFrameStory = settings.IncTextFrames();
  FStartingNum = IntToStr(settings.StartingNumber());
  FColor = settings.TemplateColor();
  FSecondColor = settings.SecondTemplateColor();
  FGenRpt = settings.GenerateReport();
  StyleChange();
}

void TAddinFrmFormat::ApplySettings() {
  TQZConfigAddinUser& settings = Settings();
  const bool selected = FStyleIndex >= 0 && FStyleIndex < FStyles.Count();
  // With nothing selected the stored style name is left as it was.
  if (selected) settings.SetStyleName(FStyles.Strings(FStyleIndex));
  settings.SetSynchronizedFormat(FUpdateFields);
  settings.SetIncTextFrames(FTextFrameStory);
  int32_t number = 1;
  // Text that is no whole number counts as 1: "12" stores 12, "abc" stores 1.
  settings.SetStartingNumber(TryStrToInt(FStartingNum, number) ? number : 1);
  settings.SetTemplateColor(FColor);
  settings.SetSecondTemplateColor(FSecondColor);
  settings.SetGenerateReport(FGenRpt);
  // Onto the recent styles as the settings file holds them now, not as this window read them:
  // another window may have added a style or moved one to the top since. What this dialog
  // added (the current style, styles browsed for) joins them at the end, styles the lists no
  // longer know drop out, as from the dialog's list, and the chosen style goes to the top.
  const WideString chosen = selected ? FStyles.Strings(FStyleIndex) : WideString();
  // Works on the settings it is given, not on the local ones, because Change decides what to pass.
  // Example: stored C, A; the dialog's list A, B; B chosen. The names become C, A, B, and moving B
  // to the top gives B, C, A.
  const auto pick = [this, &chosen](TQZConfigAddinUser& changed) {
    TWideStringList names;
    for (const WideString& name : changed.RecentStyles()) names.Add(name);
    for (int32_t i = 0; i < FStyles.Count(); ++i) {
      if (names.IndexOf(FStyles.Strings(i)) < 0) names.Add(FStyles.Strings(i));
    }
    // Called for what it does to names, dropping unknown styles; the titles it answers are not
    // needed.
    FStyleLists.FillRecentTitles(names);
    std::vector<WideString>& recent = changed.RecentStyles();
    // This empties the settings' own list through the reference, which is why its names were
    // copied out first.
    recent.clear();
    for (int32_t i = 0; i < names.Count(); ++i) recent.push_back(names.Strings(i));
    if (!chosen.empty()) MoveStyleToTop(recent, chosen);
  };
  // A caller that passed its own save function does the saving, so the list must be merged into
  // the settings before that function runs.
  if (FSaveSettings) {
    pick(settings);
    FSaveSettings();
  } else {
    settings.Change(pick);
  }
}

WideString TAddinFrmFormat::Validate() {
  // OK cannot be pressed while no existing style is selected.
  return FOKEnabled ? WideString() : Translate(u"Please select an output style.");
}

// The ids given here are the ones SetText, Toggle, SelectRow and DoPress compare with, so a
// renamed control must be changed in both places.
void TAddinFrmFormat::AddControls(std::vector<TDialogControl>& c) {
  c.push_back({.Id = u"tsBib", .Kind = dckPage, .Caption = Translate(u"Format Bibliography")});
  c.push_back({.Id = u"grpStyle",
               .Kind = dckGroup,
               .Caption = Translate(u"Use Style"),
               .Bounds = {8, 8, 418, 96}});
  c.push_back(
      {.Id = u"lblRefStyle", .Kind = dckLabel, .Caption = Translate(u"&Select an output style")});
  // The box shows titles, while the settings store the name at the same index in FStyles. With no
  // selection the text is empty and the index -1.
  c.push_back({.Id = u"cbbStyles",
               .Kind = dckComboBox,
               .Value = FStyleIndex >= 0 && FStyleIndex < static_cast<int>(FTitles.size())
                            ? FTitles[static_cast<size_t>(FStyleIndex)]
                            : WideString(),
               .Items = FTitles,
               .ItemIndex = FStyleIndex,
               .Bounds = {115, 29, 313, 50}});
  c.push_back({.Id = u"btnBrowse",
               .Kind = dckButton,
               .Caption = Translate(u"&Browse..."),
               .Bounds = {316, 29, 391, 52}});
  c.push_back({.Id = u"btnClear",
               .Kind = dckButton,
               .Caption = Translate(u"&Clear History"),
               .Bounds = {316, 55, 391, 78}});
  c.push_back({.Id = u"chkGenRpt",
               .Kind = dckCheckBox,
               .Caption = Translate(u"Generate proofread report"),
               .Checked = FGenRpt});
  c.push_back({.Id = u"grpUpdateFromQZ",
               .Kind = dckGroup,
               .Caption = Translate(u"Synchronization"),
               .Bounds = {8, 103, 418, 160}});
  c.push_back({.Id = u"chkUpdateFields",
               .Kind = dckCheckBox,
               .Caption = Translate(u"&Synchronize records from active Bibrix library"),
               .Checked = FUpdateFields});
  c.push_back({.Id = u"grpOther", .Kind = dckGroup, .Caption = Translate(u"Text Range")});
  c.push_back({.Id = u"chkTextFrameStory",
               .Kind = dckCheckBox,
               .Caption = Translate(u"&Including Text Frames"),
               .Checked = FTextFrameStory});
  c.push_back({.Id = u"grpNumbering", .Kind = dckGroup, .Caption = Translate(u"Numbering")});
  c.push_back({.Id = u"edtStartingNum",
               .Kind = dckEdit,
               .Caption = Translate(u"&Starting number:"),
               .Value = FStartingNum});
  c.push_back(
      {.Id = u"grpCitationColor", .Kind = dckGroup, .Caption = Translate(u"Citation Color")});
  c.push_back({.Id = u"pnlColor",
               .Kind = dckColor,
               .Caption = Translate(u"Primary Templates"),
               .Value = ColorSettingText(FColor)});
  c.push_back({.Id = u"pnlSecondColor",
               .Kind = dckColor,
               .Caption = Translate(u"Secondary Templates"),
               .Value = ColorSettingText(FSecondColor)});
}

bool TAddinFrmFormat::SetText(WideStringView AId, WideStringView AText) {
  if (AId != u"edtStartingNum") return false;
  // Kept as typed, number or not; the conversion waits for ApplySettings.
  FStartingNum = AText;
  return true;
}

bool TAddinFrmFormat::Toggle(WideStringView AId) {
  if (AId == u"chkGenRpt") {
    FGenRpt = !FGenRpt;
  } else if (AId == u"chkUpdateFields") {
    FUpdateFields = !FUpdateFields;
  } else if (AId == u"chkTextFrameStory") {
    FTextFrameStory = !FTextFrameStory;
  } else {
    return false;
  }
  return true;
}

bool TAddinFrmFormat::SelectRow(WideStringView AId, int ARow, bool) {
  // Rows are counted in titles, as the box shows them. A refused row leaves the selection and the
  // state of OK unchanged.
  if (AId != u"cbbStyles" || ARow < 0 || ARow >= static_cast<int>(FTitles.size())) return false;
  FStyleIndex = ARow;
  StyleChange();
  return true;
}

bool TAddinFrmFormat::DoPress(WideStringView AId) {
  if (AId == u"btnBrowse") {
    Browse();
  } else if (AId == u"btnClear") {
    ClearHistory();
  } else if (AId == u"pnlColor") {
    // The field itself is passed by reference, so a chosen colour lands in it and reaches the
    // settings only through ApplySettings.
    ChooseColor(FColor);
  } else if (AId == u"pnlSecondColor") {
    ChooseColor(FSecondColor);
  } else {
    return false;
  }
  return true;
}

void TAddinFrmFormat::Browse() {
  const std::shared_ptr<mainapp::IQZInternals> host =
      Context().BindHost ? Context().BindHost() : nullptr;
  // Choosing a style needs the main application; without it the dialog beeps and keeps its list.
  if (!host) {
    UI().Beep();
    return;
  }
  std::shared_ptr<mainapp::IQZProgram> program;
  OleCheck(host->Host(program));
  std::shared_ptr<mainapp::IQZServices> services;
  OleCheck(program->Services(services));
  std::shared_ptr<mainapp::IQZConfigService> chooser;
  OleCheck(services->ConfigService(chooser));
  WideString name;
  OleCheck(chooser->SelectStyle(name));
  if (name.empty()) return;  // the user cancelled
  // The style chosen may be new to the lists read on opening; without reading them again,
  // RefreshStyles could drop it as unknown.
  FStyleLists.ReloadStyles();
  UpdateMRUList(name, FStyles, kMaxRecentStyles, 0);
  RefreshStyles();
  // The chosen style was just put into the recent list, and the first entry is selected for it; an
  // empty list means no selection.
  FStyleIndex = FTitles.empty() ? -1 : 0;
  StyleChange();
}

void TAddinFrmFormat::ClearHistory() {
  FStyles.Clear();
  FTitles.clear();
  // With no titles left SelectRow refuses every row, so OK stays off until Browse brings in a
  // style.
  FStyleIndex = -1;
  StyleChange();
  Settings().RecentStyles().clear();
}

void TAddinFrmFormat::ChooseColor(int32_t& AColor) { ChooseSettingColor(UI(), AColor); }

}  // namespace qz::addin
