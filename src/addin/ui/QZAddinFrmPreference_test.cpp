/*
 * Checks the Preferences dialog and its hot-key text functions. Store seeds the shortcut list in
 * the settings, scripted dialogs then act as the user, and Stored reads the list back, so the
 * cases see what OK writes and what Cancel leaves alone. The fixture's Doc plays the open
 * document: it supplies the editor's name, says whether an upgrade is needed and records the
 * export. Several cases open the dialog more than once on the same settings, and there each
 * opening builds on what the one before it stored.
 */
#include "addin/ui/QZAddinFrmPreference.h"

#include <gtest/gtest.h>

#include "addin/ui/DialogTestEnv_test.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;

// For letters the key code is the upper-case character, so this is 0x8000 | 0x4B = 0x804B.
constexpr uint16_t kAltK = kHotKeyAlt | 'K';
constexpr uint16_t kAltL = kHotKeyAlt | 'L';

class AddinFrmPreference : public ::testing::Test, public test::TDialogTest {
 protected:
  // Replaces the whole list and keeps the given order and duplicates. The cast lets a case store
  // commands the dialog has no row for, such as 14 or 15.
  void Store(std::initializer_list<std::pair<int, uint16_t>> shortcuts) {
    Settings.ShortCutKeys().Clear();
    for (const auto& [cmd, key] : shortcuts) {
      TQZAShortcut& s = Settings.ShortCutKeys().Add();
      s.SetCmd(static_cast<TQZAddinCommand>(cmd));
      s.SetHotkey(key);
    }
  }
  // Keeps the list's own order, so comparing the result also checks the order in which the dialog
  // wrote the shortcuts.
  std::vector<std::pair<int, uint16_t>> Stored() const {
    std::vector<std::pair<int, uint16_t>> out;
    const TQZAShortcuts& list = Settings.ShortCutKeys();
    for (int i = 0; i < list.Count(); ++i)
      out.emplace_back(list.Items(i).Cmd(), list.Items(i).Hotkey());
    return out;
  }
  // The callback takes the place of the settings' own Save, so Saves counts how often OK got as
  // far as saving.
  bool Show() {
    return TAddinFrmBase::ShowForm<TAddinFrmPreference>(Context, 0x40, &Doc, [this] { ++Saves; });
  }
  // Returns a copy, which stays as it was when the form changes later; cases rely on this to
  // compare a control before and after. A missing id is reported without ending the test, and an
  // empty control is returned.
  static TDialogControl Control(IDialogViewModel& m, WideStringView id) {
    for (const TDialogControl& c : m.Controls()) {
      if (c.Id == id) return c;
    }
    ADD_FAILURE() << "no control " << qz::WideToUTF8(id);
    return {};
  }
  int Saves = 0;
};

TEST_F(AddinFrmPreference, TheTableTakesTheFirstFourteenStoredShortcutsOfCommandsUpToThirteen) {
  // Sixteen stored shortcuts: a command above 13, two for command 2 (the later wins), and two
  // beyond the fourteenth.
  Store({{0, 0x8001},
         {2, 0x8002},
         {14, 0x8003},
         {2, 0x8004},
         {5, 0x8005},
         {6, 0x8006},
         {7, 0x8007},
         {8, 0x8008},
         {9, 0x8009},
         {10, 0x800A},
         {11, 0x800B},
         {12, 0x800C},
         {13, 0x800D},
         {3, 0x800E},
         {4, 0x800F},
         {1, 0x8010}});
  // Built directly, as only the loaded table matters here and nothing is to be saved.
  TAddinFrmPreference form(Context, [] {});
  const std::array<uint16_t, 14> expected{0x8001, 0,      0x8004, 0x800E, 0,      0x8005, 0x8006,
                                          0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C, 0x800D};
  EXPECT_EQ(form.HotKeys(), expected);

  // OK with key binding on writes the table back in command order: 14 and the ones beyond the
  // fourteenth are gone.
  Settings.SetKeyBinding(true);
  UI.DialogScript = {{u"TAddinFrmPreference", {}, mrOk}};
  EXPECT_TRUE(Show());
  // Twelve entries remain, for the commands with a key. Command 3 moves from the fourteenth place
  // to the third, because the table is written by command number.
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, uint16_t>>{{0, 0x8001},
                                                             {2, 0x8004},
                                                             {3, 0x800E},
                                                             {5, 0x8005},
                                                             {6, 0x8006},
                                                             {7, 0x8007},
                                                             {8, 0x8008},
                                                             {9, 0x8009},
                                                             {10, 0x800A},
                                                             {11, 0x800B},
                                                             {12, 0x800C},
                                                             {13, 0x800D}}));
  EXPECT_EQ(Saves, 1);
}

TEST_F(AddinFrmPreference, HotKeysNeedAltAndReachTheSettingsOnlyThroughOk) {
  Settings.SetKeyBinding(true);
  // Command 14 is there to show that it disappears at the first OK with key binding on, even
  // though the user changed nothing.
  Store({{1, kAltL}, {14, kAltK}});
  const auto assignK = [](IDialogViewModel& m) {
    // The press is refused because Assign is disabled while the key being edited is 0.
    EXPECT_FALSE(m.Press(u"btnKBAssign"));  // nothing typed yet
    EXPECT_TRUE(m.SelectRow(u"lstCmd", 6, false));
    EXPECT_FALSE(m.SetText(u"edtShortcutKey", u"Ctrl+K"));  // without Alt: refused
    // A modifier without a key is no hot key.
    EXPECT_FALSE(m.SetText(u"edtShortcutKey", u"Alt+"));
    EXPECT_TRUE(m.SetText(u"edtShortcutKey", u"alt+k"));
    EXPECT_TRUE(m.Press(u"btnKBAssign"));
  };
  // Assigned, then cancelled: reopening shows nothing and a later OK saves nothing of it.
  UI.DialogScript = {{u"", assignK, mrCancel}};
  EXPECT_FALSE(Show());
  UI.DialogScript = {{u"", [](IDialogViewModel& m) {
                        // The cancelled dialog changed only its own table, so the new one, loaded
                        // from the settings, has no key for command 6.
                        EXPECT_EQ(static_cast<TAddinFrmPreference&>(m).HotKeys()[6], 0);
                        m.SelectRow(u"lstCmd", 1, false);
                        // Selecting a row brings its stored key into the edit field, here 0x804C,
                        // shown as text.
                        EXPECT_EQ(Control(m, u"edtShortcutKey").Value, u"Alt+L");
                        EXPECT_EQ(Control(m, u"lblDesc").Caption,
                                  u"Search citation(s) in the active Bibrix library.");
                      }}};
  EXPECT_TRUE(Show());
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, uint16_t>>{{1, kAltL}}));
  // Assigned and OK; the same key may go to two commands; Remove and Reset All.
  UI.DialogScript = {{u"", [&](IDialogViewModel& m) {
                        assignK(m);
                        m.SelectRow(u"lstCmd", 7, false);
                        m.SetText(u"edtShortcutKey", u"Shift+Alt+F5");
                        m.Press(u"btnKBAssign");
                        m.SelectRow(u"lstCmd", 1, false);
                        m.Press(u"btnKBRemove");
                      }}};
  EXPECT_TRUE(Show());
  // Command 1 is gone through Remove. F5 is 0x70 + 4 = 0x74, so command 7 holds 0x2000 | 0x8000 |
  // 0x74 = 0xA074.
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, uint16_t>>{
                          {6, kAltK}, {7, kHotKeyShift | kHotKeyAlt | 0x74}}));
  UI.DialogScript = {{u"", [](IDialogViewModel& m) { m.Press(u"btnKBReset"); }}};
  EXPECT_TRUE(Show());
  // With each row at 0, OK clears the stored list and adds nothing to it.
  EXPECT_TRUE(Stored().empty());
}

TEST_F(AddinFrmPreference, KeyBindingOffDisablesTheCommandsAndKeepsTheStoredShortcuts) {
  Settings.SetKeyBinding(true);
  // Command 15 is outside the table, so it can survive OK only if the stored list is not rewritten
  // at all.
  Store({{1, kAltL}, {15, kAltK}});
  UI.DialogScript = {
      {u"", [](IDialogViewModel& m) {
         EXPECT_TRUE(Control(m, u"btnKBReset").Enabled);
         EXPECT_TRUE(m.Toggle(u"chkKeyBinding"));
         // The controls are asked for again at each check, so the effect of the toggle shows
         // without reopening the dialog.
         for (const WideStringView id :
              {u"lstCmd", u"edtShortcutKey", u"btnKBAssign", u"btnKBRemove", u"btnKBReset"}) {
           EXPECT_FALSE(Control(m, id).Enabled) << qz::WideToUTF8(id);
         }
         // Being disabled must also stop the action: a press that got through would empty the
         // table.
         EXPECT_FALSE(m.Press(u"btnKBReset"));
         EXPECT_FALSE(m.SelectRow(u"lstCmd", 0, false));
       }}};
  EXPECT_TRUE(Show());
  EXPECT_FALSE(Settings.KeyBinding());
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, uint16_t>>{{1, kAltL}, {15, kAltK}}));
}

TEST_F(AddinFrmPreference, SwitchingInstantFormattingOnShowsThePendingNoteAtTheNextOpening) {
  Settings.SetLiveFormat(false);
  Settings.SetKeyBinding(false);
  // If the option were already pending, the first dialog would show the pending note too and the
  // comparison would prove nothing.
  ASSERT_FALSE(Settings.LiveFormatPending());
  TDialogControl before, after, keyboard;
  // Two entries for the two openings below: the first switches the option on and is accepted, the
  // second only looks and is cancelled.
  UI.DialogScript = {{u"",
                      [&](IDialogViewModel& m) {
                        // Taken before the toggle, so it holds the plain restart note with the
                        // editor's name filled in.
                        before = Control(m, u"lblRestartLF");
                        m.Toggle(u"chkLiveFormat");
                      }},
                     {u"",
                      [&](IDialogViewModel& m) {
                        after = Control(m, u"lblRestartLF");
                        keyboard = Control(m, u"lblRestartKB");
                      },
                      mrCancel}};
  EXPECT_TRUE(Show());
  EXPECT_FALSE(Show());
  EXPECT_EQ(before.Caption, u"( Note: Change to this option needs restarting MS Word )");
  EXPECT_EQ(before.ColorRole, u"");
  EXPECT_EQ(after.Caption, u"You have set this property and a restart is required.");
  EXPECT_EQ(after.ColorRole, u"pending note");
  // Each option has its own pending flag, so the note for key binding stays plain.
  EXPECT_EQ(keyboard.ColorRole, u"");
}

TEST_F(AddinFrmPreference, TextsNameTheEditorAndTheUpgradeBoxShowsOnlyWhereDocumentsNeedIt) {
  for (const bool needUpgrade : {true, false}) {
    SCOPED_TRACE(needUpgrade);
    Doc.Info.NeedUpgrade = needUpgrade;
    // Set again in each round, since the round without a needed upgrade must start from on to show
    // that OK switches it off.
    Settings.SetUpgradeWhenOpen(true);
    // Also reset each round; the toggle below would otherwise switch off what the first round
    // switched on.
    Settings.SetAutoStart(false);
    TDialogControl start, upgrade;
    UI.DialogScript = {{u"", [&](IDialogViewModel& m) {
                          start = Control(m, u"chkAutoStartQZ");
                          upgrade = Control(m, u"chkUpgrade");
                          m.Toggle(u"chkAutoStartQZ");
                        }}};
    EXPECT_TRUE(Show());
    EXPECT_EQ(start.Caption, u"&Open Bibrix when running MS Word");
    EXPECT_EQ(upgrade.Visible, needUpgrade);
    // The box itself is never toggled here: the stored value follows whether the document needs
    // the upgrade.
    EXPECT_EQ(Settings.UpgradeWhenOpen(), needUpgrade);
    EXPECT_TRUE(Settings.AutoStart());
  }
}

TEST_F(AddinFrmPreference, ExportRunsOnTheDocumentAtOnceAndStaysAfterCancel) {
  UI.DialogScript = {
      {u"", [](IDialogViewModel& m) { EXPECT_TRUE(m.Press(u"btnExportToLib")); }, mrCancel}};
  // Cancel makes Show return false, but the export has run by then and nothing takes it back.
  EXPECT_FALSE(Show());
  EXPECT_EQ(Doc.Calls, std::vector<WideString>{u"export"});
  EXPECT_EQ(Saves, 0);
}

TEST(HotKeyText, ReadsAndWritesModifiersAndKeys) {
  // Value is what the variable holds after the call, and Back is that value written as text again.
  // For a refused text these are 0 and the empty text.
  struct TCase {
    const char16_t* Text;
    bool Ok;
    uint16_t Value;
    const char16_t* Back;
  };
  // "K" is accepted without Alt because that rule belongs to the dialog, not to these functions.
  // "Alt+F+1" splits into Alt, F and 1: F alone is already the key, so the part after it is
  // refused. F12 is 0x70 + 11 = 0x7B.
  const TCase cases[] = {
      {u"Alt+K", true, kAltK, u"Alt+K"},
      {u"ctrl+ALT+7", true, kHotKeyCtrl | kHotKeyAlt | '7', u"Ctrl+Alt+7"},
      {u"Alt+F12", true, kHotKeyAlt | 0x7B, u"Alt+F12"},
      {u"K", true, 'K', u"K"},
      {u"Alt+", false, 0, u""},
      {u"Alt", false, 0, u""},
      {u"Alt+K+L", false, 0, u""},
      {u"Alt+F25", false, 0, u""},
      {u"Alt+F+1", false, 0, u""},
      {u"Meta+K", false, 0, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(qz::WideToUTF8(c.Text));
    // Starts at 0 in each round, so a refused text that changed the variable would show up in the
    // comparison with Value.
    uint16_t value = 0;
    EXPECT_EQ(TextToHotKey(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(HotKeyToText(value), c.Back);
  }
}

}  // namespace
}  // namespace qz::addin
