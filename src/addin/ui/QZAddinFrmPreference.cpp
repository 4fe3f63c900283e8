/*
 * Keeps the Preferences dialog's state in member fields, apart from the settings, until OK.
 * LoadSettings fills the fields, Toggle, SelectRow, SetText and DoPress change them, AddControls
 * describes the controls from them, and ApplySettings writes them back and saves. A hot key passes
 * through two stages before that: SelectRow and SetText set the key being edited, and the Assign
 * button copies it into the table for the selected command. Exporting the references is the
 * exception, since it acts on the document as soon as the button is pressed.
 */
#include "addin/ui/QZAddinFrmPreference.h"

#include "addin/QZOleAddinClasses.h"

namespace qz::addin {

using namespace qz::hosts;

namespace {

// The texts are kept untranslated here; CommandCaption and CommandDescription translate them at
// each call.
struct TCommandText {
  const char16_t* Caption;
  const char16_t* Description;
};

// The position in this table is the command's number: it indexes FHotKeys, is the row in the list
// box and is cast to TQZAddinCommand when saving. Moving a row would attach its texts to another
// command. If kHotKeyCount grew without a new row here, the extra entry would hold null pointers.
constexpr TCommandText kCommands[TAddinFrmPreference::kHotKeyCount] = {
    {u"Go to Bibrix", u"Activate the Bibrix program."},
    {u"Search in Database", u"Search citation(s) in the active Bibrix library."},
    {u"Insert Citation", u"Insert citation(s) from the active Bibrix library."},
    {u"Insert Comment", u"Insert reference from the active Bibrix library as comment."},
    {u"Insert Note", u"Insert selected note from the active Bibrix library."},
    {u"Format Bibliography", u"Format citations and generate reference list with a output style."},
    {u"Edit Citation", u"Edit selected citation(s) in current document."},
    {u"Locate Citation", u"Locate citation in Bibliography."},
    {u"Find Citation", u"Find occurrences of current citation in this document."},
    {u"Unformat Bibliography",
     u"Hide detail informations of citations, replace with \"{#}\", and remove the reference "
     u"list."},
    {u"Update References", u"Update all references in this document from active Bibrix library."},
    {u"Preference", u"Edit Bibrix Addin preference."},
    {u"Arrange Window Position", u"Arrange windows position for working with Bibrix."},
    {u"Bibrix Help", u"Open Bibrix help."},
};

// Key codes are Windows virtual-key codes, in which F1 to F24 run without a gap from 0x70 to 0x87,
// and letters and digits equal their upper-case characters.
constexpr uint16_t kVkF1 = 0x70;

// Stands in when the form has no document, so that the caption and the upgrade question always
// have an editor to ask.
const TQZOleEditorInfoNull kNoEditor;

}  // namespace

// Writes the modifiers in the fixed order Shift, Ctrl, Alt, whatever order they were typed in.
// 0xA074, for example, has the Shift and Alt flags and the key 0x74, which is 0x70 + 4, so it
// gives "Shift+Alt+F5".
WideString HotKeyToText(uint16_t AValue) {
  if (AValue == 0) return {};
  WideString text;
  if (AValue & kHotKeyShift) text += u"Shift+";
  if (AValue & kHotKeyCtrl) text += u"Ctrl+";
  if (AValue & kHotKeyAlt) text += u"Alt+";
  const uint16_t key = AValue & 0xFF;
  if ((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')) {
    text += static_cast<char16_t>(key);
  } else if (key >= kVkF1 && key < kVkF1 + 24) {
    text += u"F" + IntToStr(key - kVkF1 + 1);
  } else if (key != 0) {
    // A key with no name here is shown by its number, as in "Alt+#1" for 0x8001. This form is for
    // display: TextToHotKey does not read it back.
    text += u"#" + IntToStr(key);
  }
  return text;
}

// Takes the text apart at each "+", collecting modifier flags until a key is found. Modifiers may
// come in any order, and repeating one changes nothing because the flags are combined with OR. Alt
// is not required here; SetText adds that rule.
bool TextToHotKey(WideStringView AText, uint16_t& AValue) {
  uint16_t value = 0;
  bool key = false;
  while (!AText.empty()) {
    // Without a further "+" find returns npos, the largest size_t, so the minimum makes the whole
    // rest the last part.
    const size_t plus = std::min(AText.find(u'+'), AText.size());
    const WideString part = UpperCase(WideString(AText.substr(0, plus)));
    // Drops the part and its "+". For "Alt+" nothing is left after that, so the loop ends without
    // a key and the text is refused below.
    AText.remove_prefix(plus == AText.size() ? plus : plus + 1);
    if (key) return false;  // the key comes last
    if (part == u"SHIFT") {
      value |= kHotKeyShift;
    } else if (part == u"CTRL") {
      value |= kHotKeyCtrl;
    } else if (part == u"ALT") {
      value |= kHotKeyAlt;
    } else if (part.size() == 1 &&
               ((part[0] >= u'A' && part[0] <= u'Z') || (part[0] >= u'0' && part[0] <= u'9'))) {
      value |= part[0];
      key = true;
    } else if (part.size() >= 2 && part[0] == u'F') {
      // The letter F alone was taken as a key by the branch before; here digits must follow. F5
      // gives 0x70 + 5 - 1 = 0x74.
      int32_t n = 0;
      if (!TryStrToInt(part.substr(1), n) || n < 1 || n > 24 || part[1] == u'+' ||
          part[1] == u'-') {
        return false;
      }
      value |= static_cast<uint16_t>(kVkF1 + n - 1);
      key = true;
    } else {
      return false;
    }
  }
  if (!key) return false;
  // Written only on success, so a refused text leaves the caller's value as it was.
  AValue = value;
  return true;
}

TAddinFrmPreference::TAddinFrmPreference(TAddinDialogContext& AContext,
                                         std::function<void()> ASaveSettings)
    : TAddinFrmBase(AContext, WideString(kKind), u"Preference"),
      FSaveSettings(std::move(ASaveSettings)) {
  // Both steps run in the constructor, so a form built without being shown already holds the
  // stored values. A virtual function called from here runs this class's version, not one of a
  // class derived from it.
  InitForm();
  LoadSettings();
}

// ACommand indexes the table directly and must be from 0 to kHotKeyCount - 1; AddControls checks
// for -1, no selection, before it asks.
WideString TAddinFrmPreference::CommandCaption(int ACommand) {
  return Translate(kCommands[ACommand].Caption);
}

WideString TAddinFrmPreference::CommandDescription(int ACommand) {
  return Translate(kCommands[ACommand].Description);
}

WideString TAddinFrmPreference::EditorCaption() const {
  return (FQZDoc ? FQZDoc->EditorInfo() : kNoEditor).Caption();
}

// Decides both whether the upgrade box is shown and, in ApplySettings, whether its value can be
// stored as on.
bool TAddinFrmPreference::UpgradeVisible() const {
  return (FQZDoc ? FQZDoc->EditorInfo() : kNoEditor).DocNeedUpgrade();
}

// Overwrites the options and the whole hot-key table, so edits not yet applied are lost. The
// selected command and the key being edited are left alone.
void TAddinFrmPreference::LoadSettings() {
  const TQZConfigAddinUser& settings = Settings();
  FAutoStart = settings.AutoStart();
  FAutoClose = settings.AutoClose();
  FLiveFormat = settings.LiveFormat();
  FKeyBinding = settings.KeyBinding();
  FUpgrade = settings.UpgradeWhenOpen();
  FLiveFormatPending = settings.LiveFormatPending();
  FKeyBindingPending = settings.KeyBindingPending();
  // The settings list only commands that have a key, so the table must start empty or a removed
  // key would survive a reload.
  FHotKeys.fill(0);
  // Only the first fourteen stored shortcuts count; a later one for the same command wins.
  const TQZAShortcuts& shortcuts = settings.ShortCutKeys();
  for (int i = 0; i < std::min(shortcuts.Count(), kHotKeyCount); ++i) {
    const TQZAShortcut& shortcut = shortcuts.Items(i);
    // A stored command of 14 or above has no row here and is skipped, yet it still uses up one of
    // the fourteen places read.
    if (shortcut.Cmd() < kHotKeyCount) FHotKeys[shortcut.Cmd()] = shortcut.Hotkey();
  }
}

void TAddinFrmPreference::ApplySettings() {
  TQZConfigAddinUser& settings = Settings();
  settings.SetLiveFormat(FLiveFormat);
  settings.SetKeyBinding(FKeyBinding);
  // With key binding off the stored list is not touched, so it is there again when binding is
  // switched on. With it on, the list is rebuilt from the table, and entries the table cannot hold
  // disappear.
  if (FKeyBinding) {
    TQZAShortcuts& shortcuts = settings.ShortCutKeys();
    shortcuts.Clear();
    for (int i = 0; i < kHotKeyCount; ++i) {
      // Zero means no key and is not stored; LoadSettings reads the missing entry as zero again.
      if (FHotKeys[i] == 0) continue;
      TQZAShortcut& shortcut = shortcuts.Add();
      shortcut.SetCmd(static_cast<TQZAddinCommand>(i));
      shortcut.SetHotkey(FHotKeys[i]);
    }
  }
  settings.SetAutoStart(FAutoStart);
  settings.SetAutoClose(FAutoClose);
  // The box can be on in the settings while hidden for this document. OK then stores off, as the
  // user could not see the choice.
  settings.SetUpgradeWhenOpen(FUpgrade && UpgradeVisible());
  // Saving comes last, so that the file gets every value set above.
  if (FSaveSettings) {
    FSaveSettings();
  } else {
    settings.Save();
  }
}

void TAddinFrmPreference::AddControls(std::vector<TDialogControl>& c) {
  const WideString editor = EditorCaption();
  const WideString restart =
      Format(Translate(u"( Note: Change to this option needs restarting %s )"), {editor});
  const WideString pending = Translate(u"You have set this property and a restart is required.");
  c.push_back({.Id = u"tsGeneral", .Kind = dckPage, .Caption = Translate(u"General")});
  c.push_back({.Id = u"chkAutoStartQZ",
               .Kind = dckCheckBox,
               .Caption = Format(Translate(u"&Open %s when running %s"), {u"Bibrix", editor}),
               .Checked = FAutoStart});
  c.push_back({.Id = u"chkAutoCloseQZ",
               .Kind = dckCheckBox,
               .Caption = Format(Translate(u"&Quit %s when leaving %s"), {u"Bibrix", editor}),
               .Checked = FAutoClose});
  c.push_back({.Id = u"chkLiveFormat",
               .Kind = dckCheckBox,
               .Caption = Translate(u"&Enable instant formatting"),
               .Checked = FLiveFormat});
  // The note follows the pending flag as last loaded, not the box, so toggling the box does not
  // change it while the dialog stays open.
  c.push_back({.Id = u"lblRestartLF",
               .Kind = dckLabel,
               .Caption = FLiveFormatPending ? pending : restart,
               .ColorRole = FLiveFormatPending ? u"pending note" : u""});
  c.push_back({.Id = u"chkUpgrade",
               .Kind = dckCheckBox,
               .Caption = Translate(u"Auto &upgrade Bibrix1 document when open"),
               .Checked = FUpgrade,
               .Visible = UpgradeVisible(),
               .Hint = Translate(u"Auto upgrade Bibrix1-formatted document to Bibrix2 format")});
  c.push_back({.Id = u"btnExportToLib",
               .Kind = dckButton,
               .Caption = Translate(u"Export all references to Library"),
               .Hint = Translate(u"Export all citations in this document to Bibrix library.")});

  c.push_back({.Id = u"tsKeyboard", .Kind = dckPage, .Caption = Translate(u"Keyboard")});
  c.push_back({.Id = u"chkKeyBinding",
               .Kind = dckCheckBox,
               .Caption = Translate(u"&Enable Key Binding"),
               .Checked = FKeyBinding});
  c.push_back({.Id = u"lblRestartKB",
               .Kind = dckLabel,
               .Caption = FKeyBindingPending ? pending : restart,
               .ColorRole = FKeyBindingPending ? u"pending note" : u""});
  // Everything inside the commands group follows the key-binding box.
  const bool on = FKeyBinding;
  c.push_back(
      {.Id = u"grpCmd", .Kind = dckGroup, .Caption = Translate(u"Commands"), .Enabled = on});
  std::vector<WideString> captions;
  for (int i = 0; i < kHotKeyCount; ++i) captions.push_back(CommandCaption(i));
  // Items and the command table share their index. FCommand is -1 until a row is selected, and
  // then no caption may be looked up.
  c.push_back({.Id = u"lstCmd",
               .Kind = dckListBox,
               .Value = FCommand >= 0 ? captions[static_cast<size_t>(FCommand)] : WideString(),
               .Enabled = on,
               .Items = captions,
               .ItemIndex = FCommand});
  // Shows the key being edited, which can differ from the table's entry for the command until
  // Assign is pressed.
  c.push_back({.Id = u"edtShortcutKey",
               .Kind = dckHotKey,
               .Caption = Translate(u"Shortcut &Key"),
               .Value = HotKeyToText(FShortcutKey),
               .Enabled = on});
  c.push_back({.Id = u"lblNote",
               .Kind = dckLabel,
               .Caption = Translate(u"Shortcut key is the combination of Alt key with other keys."),
               .Enabled = on});
  // Zero cannot be assigned; taking a key away is left to Remove.
  c.push_back({.Id = u"btnKBAssign",
               .Kind = dckButton,
               .Caption = Translate(u"&Assign"),
               .Enabled = on && FShortcutKey != 0});
  c.push_back(
      {.Id = u"btnKBRemove", .Kind = dckButton, .Caption = Translate(u"Re&move"), .Enabled = on});
  c.push_back(
      {.Id = u"btnKBReset", .Kind = dckButton, .Caption = Translate(u"&Reset All"), .Enabled = on});
  c.push_back({.Id = u"grpDesc", .Kind = dckGroup, .Caption = Translate(u"Description")});
  c.push_back({.Id = u"lblDesc",
               .Kind = dckLabel,
               .Caption = FCommand >= 0 ? CommandDescription(FCommand) : WideString()});
}

bool TAddinFrmPreference::SetText(WideStringView AId, WideStringView AText) {
  if (AId != u"edtShortcutKey" || !CanAct(AId)) return false;
  uint16_t value = 0;
  // The control takes no combination without Alt.
  if (!AText.empty() && (!TextToHotKey(AText, value) || !(value & kHotKeyAlt))) return false;
  FShortcutKey = value;
  return true;
}

bool TAddinFrmPreference::Toggle(WideStringView AId) {
  if (!CanAct(AId)) return false;
  if (AId == u"chkAutoStartQZ") {
    FAutoStart = !FAutoStart;
  } else if (AId == u"chkAutoCloseQZ") {
    FAutoClose = !FAutoClose;
  } else if (AId == u"chkLiveFormat") {
    FLiveFormat = !FLiveFormat;
  } else if (AId == u"chkUpgrade") {
    FUpgrade = !FUpgrade;
  } else if (AId == u"chkKeyBinding") {
    FKeyBinding = !FKeyBinding;
  } else {
    return false;
  }
  return true;
}

// The list takes one row at a time, so the extend flag is ignored. The key being edited is
// replaced by the one in the table, which discards a typed key that was not assigned.
bool TAddinFrmPreference::SelectRow(WideStringView AId, int ARow, bool) {
  if (AId != u"lstCmd" || !CanAct(AId) || ARow < 0 || ARow >= kHotKeyCount) return false;
  FCommand = ARow;
  FShortcutKey = FHotKeys[static_cast<size_t>(ARow)];
  return true;
}

bool TAddinFrmPreference::DoPress(WideStringView AId) {
  if (AId == u"btnExportToLib") {
    // Export has no meaning without a document, so one must be attached here.
    QZ_CHECK(FQZDoc != nullptr);
    FQZDoc->OleExport();
  } else if (AId == u"btnKBAssign") {
    // Without a selected command the press does nothing but still counts as handled. No check is
    // made for the same key on another command.
    if (FCommand >= 0) FHotKeys[static_cast<size_t>(FCommand)] = FShortcutKey;
  } else if (AId == u"btnKBRemove") {
    if (FCommand >= 0) FHotKeys[static_cast<size_t>(FCommand)] = 0;
  } else if (AId == u"btnKBReset") {
    // Empties the table in the form only; the stored shortcuts stay until OK.
    FHotKeys.fill(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace qz::addin
