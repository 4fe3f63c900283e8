/*
 * Checks the settings classes by writing settings XML into scratch folders, loading it into fresh
 * objects and comparing both the values and the text that a save writes back. Most tests go
 * through the fixture's helpers: Write puts a text on disk, Saved stores an object and returns the
 * file's text, and Plain reads a file back. The tests of SysConfig() place the file in the
 * configuration folder before the call that is to load it, because that accessor loads on first
 * use. Two tests cover several writers of one file, first as two objects in this process, then as
 * four processes counting at once.
 */
#include "foundation/addin/QZAddinConfigClasses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/SecondProcess.h"
#include "testsupport/TestSupport.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// The per-user folders in a scratch folder, and fresh process-wide settings objects.
class SettingsTest : public ::testing::Test {
 protected:
  WideString File(const std::string& name) const { return SysPathToWide(dir.Dir() + name); }
  // Creates the parent folders first, since the configuration folder may not exist yet in a new
  // scratch folder. Passes the same flag as Plain does, so a text comes back in the form it was
  // given. Returns the file name so that a call can stand directly inside LoadFromFile.
  WideString Write(const WideString& file, WideStringView xml) const {
    WideForceDirectories(WideExtractFilePath(file));
    EXPECT_TRUE(SaveUTF8File(file, xml, true));
    return file;
  }
  WideString Plain(const WideString& file) const {
    WideString text;
    EXPECT_TRUE(LoadUTF8File(file, text, true));
    return text;
  }
  // Uses one fixed name, so a second call in a test goes to the same "saved.dat", and a test can
  // load that file afterwards. For the add-in user settings SaveToFile also makes this file the
  // one that a later Save goes to.
  WideString Saved(TQZCustomConfig& config) const {
    const WideString file = File("saved.dat");
    config.SaveToFile(file);
    EXPECT_TRUE(config.SaveSuccess());
    return Plain(file);
  }

  test::TScratchFolders dir;
};

// ----- add-in user settings -------------------------------------------------------------------

constexpr WideStringView kFreshUserFile =
    u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"0\"/>"
    u"<GenerateReport>0</GenerateReport></TQZConfigAddinUser></QZAddinUser>";

// GenerateReport is on here and yet has no element, because on is its declared default. A reader
// must therefore turn it on from its absence.
constexpr WideStringView kApaUserFile =
    u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"1\"><l0>APA</l0>"
    u"</RecentStyles><StyleName>APA</StyleName><ShortCutKeys><o><Hotkey>16457</Hotkey>"
    u"<Cmd>Insert</Cmd></o></ShortCutKeys></TQZConfigAddinUser></QZAddinUser>";

// A new object is not the same as an empty file. GenerateReport starts off while its declared
// default is on, so it is written as 0 although nobody touched it. The other plain settings stand
// at their defaults and are left out, while the recent styles are written even when the list is
// empty.
TEST_F(SettingsTest, FreshUserSettingsSaveAsTheFileExample) {
  TQZConfigAddinUser c;
  EXPECT_TRUE(c.KeyBinding());
  EXPECT_TRUE(c.LiveFormat());
  EXPECT_FALSE(c.GenerateReport());
  EXPECT_EQ(c.StartingNumber(), 1);
  EXPECT_EQ(c.TemplateColor(), -16777208);
  EXPECT_EQ(c.SecondTemplateColor(), -16777208);
  EXPECT_FALSE(c.KeyBindingPending());
  EXPECT_FALSE(c.LiveFormatPending());
  EXPECT_EQ(Saved(c), kFreshUserFile);
}

// The setters run in another order than the file's elements: the order in the text is fixed by the
// class, not by the calls. Switching GenerateReport on makes its element disappear, the reverse of
// the fresh file.
TEST_F(SettingsTest, UserSettingsWithAStyleAndAHotKeySaveAsTheFileExample) {
  TQZConfigAddinUser c;
  c.SetStyleName(u"APA");
  c.RecentStyles().push_back(u"APA");
  c.SetGenerateReport(true);
  TQZAShortcut& key = c.ShortCutKeys().Add();
  // 16457 is 0x4049; the file holds the code in decimal.
  key.SetHotkey(16457);
  key.SetCmd(nacInsert);
  EXPECT_EQ(Saved(c), kApaUserFile);
}

TEST_F(SettingsTest, UserSettingsReadBack) {
  const WideString file = Write(File("WordAddinConfig.dat"), kApaUserFile);
  TQZConfigAddinUser c;
  c.LoadFromFile(file);
  ASSERT_TRUE(c.LoadSuccess());
  EXPECT_EQ(c.StyleName(), u"APA");
  EXPECT_EQ(c.RecentStyles(), std::vector<WideString>{u"APA"});
  EXPECT_TRUE(c.GenerateReport());  // absent: its declared default
  EXPECT_TRUE(c.KeyBinding());
  // The file has no KeyBinding element, so the load applies the default, on, to a setting that is
  // already on. That is no switch, and no pending flag may come of it.
  EXPECT_FALSE(c.KeyBindingPending());
  ASSERT_EQ(c.ShortCutKeys().Count(), 1);
  EXPECT_EQ(c.ShortCutKeys().Items(0).Hotkey(), 16457);
  EXPECT_EQ(c.ShortCutKeys().Items(0).Cmd(), nacInsert);

  // Every setting away from its default survives a save and a load.
  c.SetAutoClose(true);
  c.SetAutoStart(true);
  c.SetIncTextFrames(true);
  // Both bindings start on, so off is the value that has to show up in the file. Left on, they
  // would be omitted and the second object would prove nothing.
  c.SetKeyBinding(false);
  c.SetLiveFormat(false);
  c.SetSynchronizedFormat(true);
  c.SetUpgradeWhenOpen(true);
  // A negative number comes back unchanged: neither the setter nor the file limits the range.
  c.SetStartingNumber(-4);
  c.SetTemplateColor(0x0000FF);
  // Zero is a colour of its own here and not a sign for "unset"; the default is -16777208, so 0
  // must be written.
  c.SetSecondTemplateColor(0);
  c.SetGenerateReport(false);
  // The empty name in the middle must keep its place. Dropping it while reading or writing would
  // move "APA 7th" up to the second position.
  c.RecentStyles() = {u"Nature", u"", u"APA 7th"};
  // Save is given no name and goes back to the file that was loaded, which the next line confirms.
  c.Save();
  EXPECT_EQ(c.FileName(), file);

  // A second object is needed, because the first would show the values it was set to even if the
  // file lacked them.
  TQZConfigAddinUser d;
  d.LoadFromFile(file);
  EXPECT_TRUE(d.AutoClose());
  EXPECT_TRUE(d.AutoStart());
  EXPECT_TRUE(d.IncTextFrames());
  EXPECT_FALSE(d.KeyBinding());
  EXPECT_FALSE(d.LiveFormat());
  EXPECT_TRUE(d.SynchronizedFormat());
  EXPECT_TRUE(d.UpgradeWhenOpen());
  EXPECT_EQ(d.StartingNumber(), -4);
  EXPECT_EQ(d.TemplateColor(), 0x0000FF);
  EXPECT_EQ(d.SecondTemplateColor(), 0);
  EXPECT_FALSE(d.GenerateReport());
  EXPECT_EQ(d.RecentStyles(), (std::vector<WideString>{u"Nature", u"", u"APA 7th"}));
  EXPECT_EQ(d.ShortCutKeys().Count(), 1);
}

// An entry counts only with a usable hot key and a known command; anything less is dropped without
// an error and without harm to its neighbours. Of the eleven entries below, the first three stay.
// 65536 is dropped because its low 16 bits are 0, the code for no key, while "$4046" is read as
// hexadecimal.
TEST_F(SettingsTest, HotKeysAreReadOnlyWhenWhole) {
  const WideString file =
      Write(File("keys.dat"),
            u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"0\"/>"
            u"<ShortCutKeys>"
            u"<o><Hotkey>16457</Hotkey><Cmd>Insert</Cmd></o>"   // kept
            u"<x><Cmd>FORMAT</Cmd><Hotkey>$4046</Hotkey></x>"   // any name, any order, hex: kept
            u"<o><Hotkey>16457</Hotkey><Cmd>nacEdit</Cmd></o>"  // repeated hot key: kept
            u"<o/>"                                             // no children
            u"<o><Cmd>Insert</Cmd></o>"                         // no hot key
            u"<o><Hotkey>0</Hotkey><Cmd>Insert</Cmd></o>"       // zero
            u"<o><Hotkey>65536</Hotkey><Cmd>Insert</Cmd></o>"   // zero in 16 bits
            u"<o><Hotkey>F5</Hotkey><Cmd>Insert</Cmd></o>"      // not a number
            u"<o><Hotkey>16458</Hotkey></o>"                    // no command
            u"<o><Hotkey>16459</Hotkey><Cmd>insert</Cmd></o>"   // all lower case names nothing
            u"<o><Hotkey>16460</Hotkey><Cmd>Nothing</Cmd></o>"  // unknown command
            u"</ShortCutKeys></TQZConfigAddinUser></QZAddinUser>");
  TQZConfigAddinUser c;
  // This entry is there to be lost: a load empties the list first, so the count of 3 below would
  // be 4 if the file's keys were added to the old ones.
  c.ShortCutKeys().Add().SetHotkey(1);  // replaced by the file's
  c.LoadFromFile(file);
  const TQZAShortcuts& keys = c.ShortCutKeys();
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys.Items(0).Cmd(), nacInsert);
  // Letter case does not matter for "FORMAT", and "nacEdit" is accepted with its prefix, yet
  // "insert" in all lower case is refused. A change to the name lookup has to keep all three
  // results.
  EXPECT_EQ(keys.Items(1).Cmd(), nacFormat);
  EXPECT_EQ(keys.Items(1).Hotkey(), 0x4046);
  EXPECT_EQ(keys.Items(2).Cmd(), nacEdit);
  EXPECT_TRUE(keys.CommandExists(nacEdit));
  EXPECT_FALSE(keys.CommandExists(nacHelp));
  EXPECT_TRUE(keys.KeyExists(16457));
  // 16458 stood in an entry without a command. The whole entry was dropped, so its key must not be
  // found either.
  EXPECT_FALSE(keys.KeyExists(16458));
}

// An entry without a key stays in memory but is skipped when saving. The list itself is not empty,
// so its element is still written, as an empty one; the fresh settings, with no entries at all,
// have no such element.
TEST_F(SettingsTest, HotKeysWithoutAKeyAreNotWritten) {
  TQZConfigAddinUser c;
  c.ShortCutKeys().Add().SetCmd(nacHelp);
  c.ShortCutKeys().Add().SetCmd(nacPref);
  EXPECT_EQ(Saved(c),
            u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"0\"/>"
            u"<GenerateReport>0</GenerateReport><ShortCutKeys/></TQZConfigAddinUser>"
            u"</QZAddinUser>");

  // A free-standing item that belongs to no collection. SetItems copies its command and key into
  // the entry at index 1, which until then held a command without a key.
  TQZAShortcut other;
  other.SetCmd(nacQuickFormat);
  other.SetHotkey(0x6051);
  c.ShortCutKeys().SetItems(1, other);
  EXPECT_EQ(c.ShortCutKeys().Items(1).Cmd(), nacQuickFormat);
  // The same code appears in decimal in the saved text below: 0x6051 is 24657.
  EXPECT_EQ(c.ShortCutKeys().Items(1).Hotkey(), 0x6051);
  EXPECT_NE(Saved(c).find(u"<o><Hotkey>24657</Hotkey><Cmd>QuickFormat</Cmd></o>"),
            WideString::npos);
}

// An add-in with commands of its own names the hot keys by them: the file keeps names, the
// settings object the holder's ordinals. Here a vocabulary of two commands, "Second" first.
WideString TwoName(uint8_t ordinal) {
  // Follows the naming contract: an ordinal outside the vocabulary, here 2 or more, gives an empty
  // name.
  return ordinal == 0 ? WideString(u"Second") : ordinal == 1 ? WideString(u"Insert") : WideString();
}
// The reverse of TwoName. It reports an unknown name by its result and leaves the ordinal
// untouched, so a caller must test the result before using the ordinal.
bool TwoOrdinal(WideStringView name, uint8_t& ordinal) {
  if (SameText(name, u"Second")) {
    ordinal = 0;
  } else if (SameText(name, u"Insert")) {
    ordinal = 1;
  } else {
    return false;
  }
  return true;
}

// One file is read with two vocabularies, and each reader drops the name it does not know:
// "Second" for the classic commands, "Format" for the two-command holder. "Insert" is known to
// both and is kept by both, each under its own ordinal.
TEST_F(SettingsTest, HotKeysAreNamedByTheHoldersCommands) {
  const WideString file =
      Write(File("keys.dat"),
            u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"0\"/>"
            u"<ShortCutKeys>"
            u"<o><Hotkey>16457</Hotkey><Cmd>Insert</Cmd></o>"
            u"<o><Hotkey>16458</Hotkey><Cmd>Second</Cmd></o>"
            u"<o><Hotkey>16459</Hotkey><Cmd>Format</Cmd></o>"
            u"</ShortCutKeys></TQZConfigAddinUser></QZAddinUser>");
  // By default the classic add-in's commands: "Second" is none of them.
  TQZConfigAddinUser classic;
  classic.LoadFromFile(file);
  ASSERT_EQ(classic.ShortCutKeys().Count(), 2);
  EXPECT_EQ(classic.ShortCutKeys().Items(0).Cmd(), nacInsert);
  EXPECT_EQ(classic.ShortCutKeys().Items(1).Cmd(), nacFormat);

  TQZConfigAddinUser own;
  // The naming must be in place before the load, because names are turned into ordinals while the
  // file is read. Set later, it would apply to ordinals that had been looked up in the classic
  // vocabulary.
  own.SetShortcutNaming({&TwoName, &TwoOrdinal});
  own.LoadFromFile(file);
  ASSERT_EQ(own.ShortCutKeys().Count(), 2);
  // Read with CmdOrdinal, since Cmd would take the number for a classic command. "Insert" is
  // ordinal 1 and "Second" ordinal 0 here, whatever the order in the file.
  EXPECT_EQ(own.ShortCutKeys().Items(0).CmdOrdinal(), 1);
  EXPECT_EQ(own.ShortCutKeys().Items(1).CmdOrdinal(), 0);
  EXPECT_NE(Saved(own).find(u"<ShortCutKeys><o><Hotkey>16457</Hotkey><Cmd>Insert</Cmd></o>"
                            u"<o><Hotkey>16458</Hotkey><Cmd>Second</Cmd></o></ShortCutKeys>"),
            WideString::npos);
  // A naming needs both ways.
  EXPECT_THROW(own.SetShortcutNaming({&TwoName, nullptr}), EAssertionFailed);
}

// The flag marks a change from off to on. Setting a value that is already on leaves it clear, and
// switching off neither sets nor clears it.
TEST_F(SettingsTest, PendingFlagsAreSetBySwitchingOn) {
  TQZConfigAddinUser c;
  c.SetKeyBinding(true);
  EXPECT_FALSE(c.KeyBindingPending());
  c.SetKeyBinding(false);
  EXPECT_FALSE(c.KeyBindingPending());
  c.SetKeyBinding(true);
  EXPECT_TRUE(c.KeyBindingPending());
  c.SetKeyBinding(false);
  EXPECT_TRUE(c.KeyBindingPending());  // nothing clears it

  // Reading a file switches too.
  TQZConfigAddinUser d;
  // Without this step the load would find the setting already on and would switch nothing. The
  // file has no LiveFormat element, so its declared default, on, is applied and counts as
  // switching on. KeyBinding was never off, which is why its flag stays clear.
  d.SetLiveFormat(false);
  d.LoadFromFile(Write(File("f.dat"), kFreshUserFile));
  EXPECT_TRUE(d.LiveFormat());
  EXPECT_TRUE(d.LiveFormatPending());
  EXPECT_FALSE(d.KeyBindingPending());
}

// A root without the class element is refused, and so is one where another element comes before
// it, as in the second file. The failed load raises and also leaves LoadSuccess false.
TEST_F(SettingsTest, UserSettingsRootMustHoldTheClassElement) {
  TQZConfigAddinUser c;
  EXPECT_THROW(c.LoadFromFile(Write(File("empty.dat"), u"<QZAddinUser PropFormat=\"node\"/>")),
               EAssertionFailed);
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_THROW(c.LoadFromFile(Write(File("other.dat"),
                                    u"<QZAddinUser><Other/><TQZConfigAddinUser/>"
                                    u"</QZAddinUser>")),
               EAssertionFailed);
}

TEST_F(SettingsTest, UserSettingsRememberTheirFileEvenWhenMissing) {
  TQZConfigAddinUser& c = AddinUserConfig();
  EXPECT_EQ(&c, &AddinUserConfig());
  const WideString file = GetConfigFileName(u"WordAddinConfig.dat");
  // A missing file raises nothing here, unlike in SysConfig(). LoadSuccess turns false and the
  // name is remembered as the default, but FileName stays empty because no file was read.
  c.LoadFromFile(file);
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_EQ(c.DefaultFileName(), file);
  EXPECT_TRUE(c.FileName().empty());
  c.SetStyleName(u"Vancouver");
  // The folder is made first, so that the save has only the file itself to create.
  WideForceDirectories(GetConfigFolder());
  c.Save();  // creates the file the add-in asked for
  EXPECT_TRUE(c.SaveSuccess());
  TQZConfigAddinUser d;
  d.LoadFromFile(file);
  EXPECT_EQ(d.StyleName(), u"Vancouver");
}

// Two windows of one user read the settings when they start; each change then applies to the
// file as it stands, so what one window changed survives the other's later save. The settings
// are taken whole, the hot keys command by command, the style choice on the list as it is now.
TEST_F(SettingsTest, TwoWindowsKeepEachOthersChanges) {
  using TStep = std::function<void(TQZConfigAddinUser&)>;
  // Builds a step that runs later, from the table of cases, so the name is captured by value: the
  // argument is a temporary that is gone by then. The inner function may hold a reference, because
  // Change has finished with it when it returns.
  const auto moveToTop = [](const WideString& style) -> TStep {
    return [style](TQZConfigAddinUser& window) {
      window.Change([&style](TQZConfigAddinUser& settings) {
        std::vector<WideString>& styles = settings.RecentStyles();
        // The style must be in the list: find would otherwise give end(), which erase does not
        // accept. The cases use only names from the starting list.
        styles.erase(std::find(styles.begin(), styles.end(), style));
        styles.insert(styles.begin(), style);
      });
    };
  };
  // The hot keys as the Preferences dialog leaves them: the whole list written anew.
  const auto hotKeys = [](std::vector<std::pair<TQZAddinCommand, uint16_t>> keys) -> TStep {
    // Clearing and refilling stands for a dialog that knows nothing of differences. An entry
    // written again with the same key must therefore not count as a change; the comparison with
    // the file as last read has to find that out.
    return [keys](TQZConfigAddinUser& window) {
      window.ShortCutKeys().Clear();
      for (const auto& [command, key] : keys) {
        TQZAShortcut& shortcut = window.ShortCutKeys().Add();
        shortcut.SetCmd(command);
        shortcut.SetHotkey(key);
      }
      window.Save();
    };
  };
  // Sets a value in memory and then saves, the other way to make a change besides Change. What
  // this window changed is found by comparing with the settings as it last read them.
  const auto saved = [](TStep set) -> TStep {
    return [set](TQZConfigAddinUser& window) {
      set(window);
      window.Save();
    };
  };
  struct Case {
    const char* what;
    TStep first, second;
    std::function<void(const TQZConfigAddinUser&)> check;
  };
  const std::vector<Case> cases = {
      {"a style chosen in each", moveToTop(u"Numbered"), moveToTop(u"Annotated"),
       [](const TQZConfigAddinUser& s) {
         // The first step makes the file Numbered, Author-Date, Annotated; the second moves
         // Annotated to the front of that. Applied to the second window's own old list, it would
         // give Annotated, Author-Date, Numbered and lose the first choice.
         EXPECT_EQ(s.RecentStyles(),
                   (std::vector<WideString>{u"Annotated", u"Numbered", u"Author-Date"}));
       }},
      {"a preference in each", saved([](auto& s) { s.SetAutoStart(true); }),
       saved([](auto& s) { s.SetLiveFormat(false); }),
       [](const TQZConfigAddinUser& s) {
         EXPECT_TRUE(s.AutoStart());
         EXPECT_FALSE(s.LiveFormat());
       }},
      {"a style in one, a preference in the other", moveToTop(u"Annotated"),
       saved([](auto& s) { s.SetUpgradeWhenOpen(true); }),
       [](const TQZConfigAddinUser& s) {
         EXPECT_EQ(s.RecentStyles().front(), u"Annotated");
         EXPECT_TRUE(s.UpgradeWhenOpen());
       }},
      {"a hot key in each", hotKeys({{nacInsert, 0x8049}, {nacFormat, 0x8046}}),
       hotKeys({{nacFormat, 0x8046}, {nacUpdate, 0x8055}}),
       [](const TQZConfigAddinUser& s) {
         // The file starts with Format. The first window adds Insert; the second adds Update and
         // has never seen Insert. Its list lacks Insert, but so did the file when it read it, so
         // this is no removal, and all three commands remain.
         ASSERT_EQ(s.ShortCutKeys().Count(), 3);
         for (const auto& [command, key] :
              {std::pair{nacInsert, 0x8049}, {nacFormat, 0x8046}, {nacUpdate, 0x8055}}) {
           // Looks for each pair anywhere in the list, as the order of the merged hot keys is left
           // open.
           bool found = false;
           for (int i = 0; i < s.ShortCutKeys().Count(); ++i) {
             const TQZAShortcut& shortcut = s.ShortCutKeys().Items(i);
             found = found || (shortcut.Cmd() == command && shortcut.Hotkey() == key);
           }
           EXPECT_TRUE(found) << WideToUTF8(CommandName(command));
         }
       }},
      {"a hot key removed in one stays removed", hotKeys({}),
       saved([](auto& s) { s.SetAutoClose(true); }),
       [](const TQZConfigAddinUser& s) {
         // Format was in the file when the first window read it, so its absence from the new list
         // is a removal. The second window still holds Format in memory but did not change it, and
         // its save must not bring it back.
         EXPECT_EQ(s.ShortCutKeys().Count(), 0);
         EXPECT_TRUE(s.AutoClose());
       }},
      {"one setting changed in both: the later change",
       saved([](auto& s) { s.SetStyleName(u"A"); }), saved([](auto& s) { s.SetStyleName(u"B"); }),
       [](const TQZConfigAddinUser& s) { EXPECT_EQ(s.StyleName(), u"B"); }},
      {"a window that changed nothing saves nothing of its own",
       saved([](auto& s) { s.SetStartingNumber(7); }), saved([](auto&) {}),
       [](const TQZConfigAddinUser& s) { EXPECT_EQ(s.StartingNumber(), 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WideString file = File("WordAddinConfig.dat");
    {
      // A separate object writes the common starting point and is gone before the windows load it,
      // so neither window counts this content as a change of its own.
      TQZConfigAddinUser before;
      before.RecentStyles() = {u"Author-Date", u"Numbered", u"Annotated"};
      TQZAShortcut& shortcut = before.ShortCutKeys().Add();
      shortcut.SetCmd(nacFormat);
      shortcut.SetHotkey(0x8046);
      before.SaveToFile(file);
      ASSERT_TRUE(before.SaveSuccess());
    }
    TQZConfigAddinUser first, second;
    // Both windows load before either acts. This makes the second one out of date when it saves,
    // which is the situation under test.
    first.LoadFromFile(file);
    second.LoadFromFile(file);
    c.first(first);
    c.second(second);
    ASSERT_TRUE(second.SaveSuccess());
    TQZConfigAddinUser after;
    after.LoadFromFile(file);
    c.check(after);
    c.check(second);  // the window that saved last holds what it saved
  }
}

// Each change re-reads, changes and saves under a lock across processes: of many processes
// changing one file at once, none loses another's change.
TEST_F(SettingsTest, ChangesOfProcessesAtOnceAreAllKept) {
  const WideString file = File("WordAddinConfig.dat");
  // Creates the file with the starting number 1, from which the final sum is counted.
  TQZConfigAddinUser().SaveToFile(file);
  constexpr int kRounds = 25;
  // Runs in this process and in each of the others, with an object of its own. It ends at the
  // first save that fails, so a lost round shows as a failure and not only as a wrong total.
  const auto count = [&file] {
    TQZConfigAddinUser window;
    window.LoadFromFile(file);
    for (int i = 0; i < kRounds; ++i) {
      // The addition has to happen inside the change, where the number is the one just read from
      // the file under the lock. Computed beforehand from the window's memory, it could write back
      // an old count plus one and wipe out other processes' rounds.
      window.Change([](TQZConfigAddinUser& s) { s.SetStartingNumber(s.StartingNumber() + 1); });
      if (!window.SaveSuccess()) return false;
    }
    return true;
  };
  std::vector<std::unique_ptr<test::TSecondProcess>> others;
  for (int i = 0; i < 3; ++i) {
    others.push_back(
        std::make_unique<test::TSecondProcess>([&](test::TSecondProcess&) { return count(); }));
    ASSERT_TRUE(others.back()->Started());
  }
  // This process counts while the three others are running, so four writers compete for the file.
  EXPECT_TRUE(count());
  for (auto& other : others) EXPECT_TRUE(other->Succeeded());
  TQZConfigAddinUser after;
  after.LoadFromFile(file);
  // Four writers with 25 rounds each, on top of the starting 1, give 101. One overwritten change
  // would leave a smaller number.
  EXPECT_EQ(after.StartingNumber(), 1 + 4 * kRounds);
}

// ----- system settings ------------------------------------------------------------------------

TEST_F(SettingsTest, SystemSettingsRead) {
  // Written before the first call of SysConfig(), which loads the file. The three lists use three
  // formats: commas, lines, and comma text with quotes. The last element is unknown to the class
  // and must be ignored rather than refused.
  Write(GetConfigFileName(u"SysConfig.dat"),
        u"<QZSys PropFormat=\"node\"><TQZConfigSys><CfgFilesRevision>12</CfgFilesRevision>"
        u"<ExRptCGI>https://reports.example/up</ExRptCGI><HelpFile>help.chm</HelpFile>"
        u"<LocaleID>2052</LocaleID><URLWebsite>https://www.example.org/zh/index.html</URLWebsite>"
        u"<_FrequentlyRefType>  Book,Journal Article,\r\n</_FrequentlyRefType>"
        u"<_FileExtAndFilterNameMaps>.ris=RIS\r\n.enw=EndNote\r\n</_FileExtAndFilterNameMaps>"
        u"<_ServersAvailable>alpha,\"beta gamma\",\"say \"\"hi\"\"\"</_ServersAvailable>"
        u"<URLWordAddinFindDup>https://dup.example/</URLWordAddinFindDup>"
        u"<SomethingNewer>ignored</SomethingNewer></TQZConfigSys></QZSys>");
  TQZConfigSys& c = SysConfig();
  EXPECT_EQ(&c, &SysConfig());
  EXPECT_EQ(c.CfgFilesRevision(), 12);
  EXPECT_EQ(c.ExRptCGI(), u"https://reports.example/up");
  EXPECT_EQ(c.HelpFile(), u"help.chm");
  EXPECT_EQ(c.LocaleID(), 2052);
  EXPECT_EQ(c.URLWordAddinFindDup(), u"https://dup.example/");
  EXPECT_EQ(c.URLWebsiteRoot(), u"https://www.example.org/");
  // The outer blanks and the final comma with its line break add no entries, and the blank within
  // "Journal Article" does not separate. In ServersAvailable an unquoted blank would.
  EXPECT_EQ(c.FrequentlyRefType(), (std::vector<WideString>{u"Book", u"Journal Article"}));
  EXPECT_EQ(c.FileExtAndFilterNameMaps(), (std::vector<WideString>{u".ris=RIS", u".enw=EndNote"}));
  EXPECT_EQ(c.ServersAvailable(),
            (std::vector<WideString>{u"alpha", u"beta gamma", u"say \"hi\""}));
}

// The whole address is the root when it has no "." or no "/" after it. In "x/y.z/w" the first
// slash precedes the ".", so the root runs on to the second.
TEST_F(SettingsTest, WebsiteRoot) {
  struct Case {
    const char16_t* url;
    const char16_t* root;
  };
  const Case cases[] = {
      {u"", u""},
      {u"localhost/path", u"localhost/path"},  // no "."
      {u"https://www.example.org", u"https://www.example.org"},
      {u"https://www.example.org/", u"https://www.example.org/"},
      {u"https://a.b/c/d", u"https://a.b/"},
      {u"x/y.z/w", u"x/y.z/"},
  };
  for (const Case& c : cases) {
    TQZConfigSys s;
    s.SetURLWebsite(c.url);
    // The root is derived after a load and not by the setter, so each address has to go through a
    // file to get one.
    const WideString file = File("sys.dat");
    s.SaveToFile(file);
    TQZConfigSys t;
    t.LoadFromFile(file);
    EXPECT_EQ(t.URLWebsiteRoot(), c.root) << WideToAscii(c.url);
  }
}

// LocaleID is written even at its starting value 1033, whereas empty texts and empty lists leave
// no element.
TEST_F(SettingsTest, SystemSettingsWriteTheirListsAsText) {
  TQZConfigSys c;
  EXPECT_EQ(c.LocaleID(), 1033);
  EXPECT_EQ(Saved(c),
            u"<QZSys PropFormat=\"node\"><TQZConfigSys><LocaleID>1033</LocaleID></TQZConfigSys>"
            u"</QZSys>");
  c.FrequentlyRefType() = {u"Book", u"Journal Article"};
  c.FileExtAndFilterNameMaps() = {u".ris=RIS"};
  // Each entry tests one rule of the comma text: "a" needs no quotes, a blank or a comma inside an
  // entry does, and the empty entry is written as nothing between two commas.
  c.ServersAvailable() = {u"a", u"b c", u"", u"d,e"};
  EXPECT_EQ(Saved(c),
            u"<QZSys PropFormat=\"node\"><TQZConfigSys><LocaleID>1033</LocaleID>"
            u"<_FrequentlyRefType>Book,Journal Article,</_FrequentlyRefType>"
            u"<_FileExtAndFilterNameMaps>.ris=RIS\r\n</_FileExtAndFilterNameMaps>"
            u"<_ServersAvailable>a,\"b c\",,\"d,e\"</_ServersAvailable></TQZConfigSys></QZSys>");
  // The written texts end some lists with a separator, as in "Book,Journal Article,". Reading them
  // must not make an extra empty entry of it, or the lists would grow with every save.
  TQZConfigSys d;
  d.LoadFromFile(File("saved.dat"));
  EXPECT_EQ(d.FrequentlyRefType(), c.FrequentlyRefType());
  EXPECT_EQ(d.FileExtAndFilterNameMaps(), c.FileExtAndFilterNameMaps());
  EXPECT_EQ(d.ServersAvailable(), c.ServersAvailable());
}

// An empty text is an empty list, while a pair of quotes is a list with one empty entry. Within
// quotes, commas and blanks belong to the entry and a doubled quote stands for one.
TEST_F(SettingsTest, CommaTexts) {
  struct Case {
    const char16_t* text;
    std::vector<WideString> list;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a,b", {u"a", u"b"}},
      {u"a b", {u"a", u"b"}},  // blanks separate too
      {u"a, b ,c", {u"a", u"b", u"c"}},
      {u"a,", {u"a", u""}},  // a final comma adds an empty entry
      {u"a,,b", {u"a", u"", u"b"}},
      {u"\"\"", {u""}},
      {u"\"a,b\",\"c \"\"d\"\"\"", {u"a,b", u"c \"d\""}},
      {u"\"open", {u"open"}},  // an unclosed quote runs to the end
  };
  for (const Case& c : cases) {
    // The XML is put together by hand, so that the reader also meets texts that the writer would
    // form differently, such as the unclosed quote.
    Write(File("sys.dat"), u"<QZSys><TQZConfigSys><_ServersAvailable>" + WideString(c.text) +
                               u"</_ServersAvailable></TQZConfigSys></QZSys>");
    TQZConfigSys s;
    s.LoadFromFile(File("sys.dat"));
    EXPECT_EQ(s.ServersAvailable(), c.list) << WideToAscii(c.text);
  }
}

TEST_F(SettingsTest, SystemSettingsFileMissingRaisesOnEveryCallUntilItLoads) {
  const WideString file = GetConfigFileName(u"SysConfig.dat");
  const WideString message =
      u"Config file broken:\r\n\r\n" + file + u"\r\n\r\nyou need to reinstall";
  // The second round shows that a failed load leaves no half-filled object behind: the next call
  // tries again and raises the same error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_RAISES_MESSAGE(SysConfig(), Exception, message);
  }
  // Once the file is there, the next call succeeds without any reset of the process objects.
  Write(file, u"<QZSys><TQZConfigSys><HelpFile>h</HelpFile></TQZConfigSys></QZSys>");
  EXPECT_EQ(SysConfig().HelpFile(), u"h");
}

TEST_F(SettingsTest, SystemSettingsThatDoNotDecryptRaise) {
  WideForceDirectories(GetConfigFolder());
  // The bytes are written directly, not through Write, so that the file lacks the form the loader
  // expects. The message equals that of a missing file; the exception type tells the two apart.
  test::WriteFileBytes(fs::path(WideToSysPath(GetConfigFileName(u"SysConfig.dat"))),
                       std::string(20, '\x01'));
  for (int i = 0; i < 2; ++i) {
    EXPECT_RAISES_MESSAGE(SysConfig(), EDecodeFileError,
                          u"Config file broken:\r\n\r\n" + GetConfigFileName(u"SysConfig.dat") +
                              u"\r\n\r\nyou need to reinstall");
  }
}

// The system settings read their file as every settings object does: one that exists but cannot
// be read raises the file error with its name and cause, and is tried again at the next call.
TEST_F(SettingsTest, UnreadableSystemSettingsRaiseTheFileError) {
  WideForceDirectories(GetConfigFolder());
  const WideString file = GetConfigFileName(u"SysConfig.dat");
  const fs::path path(WideToSysPath(file));
  test::WriteFileBytes(path, "");
  std::error_code ec;
  // Sets the length without writing data: 4 GiB plus 16 bytes, a size that would look like 16 if
  // cut to 32 bits. The test is skipped where the file system cannot make such a file.
  fs::resize_file(path, (uintmax_t{1} << 32) + 16, ec);
  if (ec) GTEST_SKIP() << "no sparse files here";
  for (int i = 0; i < 2; ++i) {
    try {
      SysConfig();
      FAIL() << "no exception";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), u"Cannot open file \"" + file + u"\". " + SysErrorMessage(EFBIG));
    }
  }
}

TEST_F(SettingsTest, MailPasswordGoesOnlyBackWhereItCameFrom) {
  const WideString own = GetConfigFileName(u"SysConfig.dat");
  Write(own,
        u"<QZSys><TQZConfigSys><ExRptSenderUser>rep</ExRptSenderUser>"
        u"<ExRptSenderPass>s3cret!</ExRptSenderPass><LocaleID>1033</LocaleID>"
        u"</TQZConfigSys></QZSys>");
  TQZConfigSys& c = SysConfig();
  EXPECT_EQ(c.ExRptSenderPass(), u"s3cret!");

  const WideString other = File("copy.dat");
  // The password was read from the other file, so this copy must go without it while the rest of
  // the sender's settings are written as usual.
  c.SaveToFile(other);
  EXPECT_TRUE(c.SaveSuccess());
  EXPECT_EQ(Plain(other).find(u"s3cret!"), WideString::npos);
  EXPECT_NE(Plain(other).find(u"<ExRptSenderUser>rep</ExRptSenderUser>"), WideString::npos);
  c.SaveToFile(other);  // saving there again does not make it the password's file
  EXPECT_EQ(Plain(other).find(u"s3cret!"), WideString::npos);

  // Going back to the file of origin writes the password again: leaving it out of the copy did not
  // remove it from memory.
  c.SaveToFile(own);
  EXPECT_NE(Plain(own).find(u"<ExRptSenderPass>s3cret!</ExRptSenderPass>"), WideString::npos);

  // A file read from elsewhere keeps its password in that file.
  const WideString moved = File("moved.dat");
  fs::copy_file(fs::path(WideToSysPath(own)), fs::path(WideToSysPath(moved)));
  TQZConfigSys e;
  e.LoadFromFile(moved);
  e.Save();
  EXPECT_NE(Plain(moved).find(u"s3cret!"), WideString::npos);

  // Written directly into another document, it is left out too.
  auto doc = CreateXmlDocument(u"QZSys");
  // This call bypasses SaveToFile, where the target is compared with the password's file. With no
  // such save in progress the password counts as not stored.
  e.SaveToNode(doc->Root());
  EXPECT_EQ(XmlSaveToWideString(*doc).find(u"s3cret!"), WideString::npos);
}

TEST_F(SettingsTest, BrokenSystemSettingsNeverQuoteThePassword) {
  const WideString own = GetConfigFileName(u"SysConfig.dat");
  // Not well-formed: the parse error must not carry the text around the fault.
  Write(own,
        u"<QZSys><TQZConfigSys><ExRptSenderPass>s3cret!</ExRptSenderPass><LocaleID>x<"
        u"</TQZConfigSys></QZSys>");
  try {
    SysConfig();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The search text is shorter than the stored value, so a message quoting only the beginning of
    // it is caught as well.
    EXPECT_EQ(e.Message().find(u"s3cret"), WideString::npos) << WideToAscii(e.Message());
  }
}

// The seeds of the settings fuzz target are settings texts written by these classes. With
// QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed corpus
// still holds what the classes write.
// ----- authors of paper templates -------------------------------------------------------------

TEST_F(SettingsTest, TemplateAuthorSettersTurnOnlyTheFirstLineBreakIntoABlank) {
  // Only the pair CR LF counts as a line break; the lone LF and CR in the fax number stay. The
  // title becomes a single blank, so the setter does not trim.
  TQZTemplateAuthor a;
  a.SetAddress(u"1 Main St\r\nSpringfield\r\nUSA");
  a.SetTitle(u"\r\n");
  a.SetFax(u"line\nfeed\r");
  EXPECT_EQ(a.Address(), u"1 Main St Springfield\r\nUSA");
  EXPECT_EQ(a.Title(), u" ");
  EXPECT_EQ(a.Fax(), u"line\nfeed\r");
}

// The comma is there even when the names are empty, so an author without names shows as ",".
// Trimming removes the blank left by a missing middle name or title: "Lee,Ann " becomes "Lee,Ann".
TEST_F(SettingsTest, TemplateAuthorNames) {
  struct Case {
    const char16_t* Title;
    const char16_t* First;
    const char16_t* Mid;
    const char16_t* Last;
    const char16_t* Display;
    const char16_t* Titled;
  } cases[] = {
      {u"Dr.", u"Ann", u"B.", u"Lee", u"Lee,Ann B.", u"Dr. Lee,Ann B."},
      {u"", u"Ann", u"", u"Lee", u"Lee,Ann", u"Lee,Ann"},
      {u"", u"", u"", u"", u",", u","},
      {u"Prof.", u"", u"", u"Wu", u"Wu,", u"Prof. Wu,"},
  };
  for (const Case& c : cases) {
    TQZTemplateAuthor a;
    a.SetTitle(c.Title);
    a.SetFirstName(c.First);
    a.SetMidName(c.Mid);
    a.SetLastName(c.Last);
    EXPECT_EQ(a.DisplayName(), c.Display);
    EXPECT_EQ(a.TitledName(), c.Titled);
  }
}

// The address has already lost its first line break to the setter and keeps the second. The final
// empty element is an author with no field set, which must count as an entry.
constexpr WideStringView kTemplateFile =
    u"<QZConfig PropFormat=\"node\"><TQZConfigTemplateInfo><TemplateAuthors><o>"
    u"<Address>1 Main St Springfield\r\nUSA</Address><Affiliation>Dept. of Botany</Affiliation>"
    u"<Degree>PhD</Degree><EMail>ann@example.org</EMail><Fax>555-2</Fax>"
    u"<FirstName>Ann</FirstName><LastName>Lee</LastName><MidName>B.</MidName>"
    u"<TeleNumber>555-1</TeleNumber><Title>Dr.</Title></o><o/></TemplateAuthors>"
    u"</TQZConfigTemplateInfo></QZConfig>";

TEST_F(SettingsTest, TemplateAuthorsFileRoundTrip) {
  TQZConfigTemplateInfo c;
  EXPECT_EQ(c.DefaultFileName(), GetConfigFileName(u"WDTemplate.dat"));
  EXPECT_EQ(Saved(c), u"<QZConfig PropFormat=\"node\"/>");  // no element without authors

  TQZTemplateAuthor& a = c.TemplateAuthors().Add();
  a.SetAddress(u"1 Main St\r\nSpringfield\r\nUSA");
  a.SetAffiliation(u"Dept. of Botany");
  a.SetDegree(u"PhD");
  a.SetEMail(u"ann@example.org");
  a.SetFax(u"555-2");
  a.SetFirstName(u"Ann");
  a.SetLastName(u"Lee");
  a.SetMidName(u"B.");
  a.SetTeleNumber(u"555-1");
  a.SetTitle(u"Dr.");
  c.TemplateAuthors().Add();  // the editor stores an author with every field empty
  EXPECT_EQ(Saved(c), kTemplateFile);
  // Only the file's owner may read and write it; the group and others have no rights.
  EXPECT_EQ(fs::status(WideToSysPath(File("saved.dat"))).permissions() & fs::perms::all,
            fs::perms(0600));

  // A reload replaces every author.
  TQZConfigTemplateInfo d;
  // An author that the file does not hold. If the load added to the collection instead of
  // replacing it, there would be 3 authors below and this one would come first.
  d.TemplateAuthors().Add().SetLastName(u"Stale");
  d.LoadFromFile(File("saved.dat"));
  ASSERT_TRUE(d.LoadSuccess());
  ASSERT_EQ(d.TemplateAuthors().Count(), 2);
  const TQZTemplateAuthor& r = d.TemplateAuthors().Items(0);
  // The remaining line break must survive the load. If reading turned a break into a blank as the
  // setter does, each round of saving and loading would use up another one.
  EXPECT_EQ(r.Address(), u"1 Main St Springfield\r\nUSA");
  EXPECT_EQ(r.TitledName(), u"Dr. Lee,Ann B.");
  EXPECT_EQ(r.Degree(), u"PhD");
  EXPECT_EQ(r.EMail(), u"ann@example.org");
  EXPECT_EQ(r.TeleNumber(), u"555-1");
  EXPECT_EQ(r.Fax(), u"555-2");
  EXPECT_EQ(r.Affiliation(), u"Dept. of Botany");
  EXPECT_EQ(d.TemplateAuthors().Items(1).DisplayName(), u",");
  EXPECT_EQ(Saved(d), kTemplateFile);
}

// The collection is emptied only when there is a file to read. With none, the load reports failure
// by LoadSuccess alone and the authors in memory stay.
TEST_F(SettingsTest, TemplateAuthorsFileMissingChangesNothing) {
  TQZConfigTemplateInfo& c = TemplateInfoConfig();
  EXPECT_EQ(&c, &TemplateInfoConfig());
  c.TemplateAuthors().Add().SetLastName(u"Kept");
  c.Load();
  EXPECT_FALSE(c.LoadSuccess());
  ASSERT_EQ(c.TemplateAuthors().Count(), 1);
  EXPECT_EQ(c.TemplateAuthors().Items(0).LastName(), u"Kept");
  // This is the process-wide object, so the author added for the test is taken out again.
  c.TemplateAuthors().Clear();
}

TEST_F(SettingsTest, SettingsFuzzCorpusMatchesTheWriters) {
  std::vector<std::pair<std::string, WideString>> seeds;
  {
    TQZConfigAddinUser c;
    // Taken before the first setter runs, since the same object goes on to become the full
    // example.
    seeds.emplace_back("user_fresh", Saved(c));
    c.SetStyleName(u"APA");
    c.RecentStyles() = {u"APA", u"", u"Nature"};
    c.SetLiveFormat(false);
    c.SetStartingNumber(3);
    TQZAShortcut& a = c.ShortCutKeys().Add();
    a.SetHotkey(16457);
    a.SetCmd(nacInsert);
    TQZAShortcut& b = c.ShortCutKeys().Add();
    b.SetHotkey(0x6051);
    b.SetCmd(nacSelStyle);
    // An entry without a key, which the save leaves out, so the full example holds two hot keys
    // and not three.
    c.ShortCutKeys().Add().SetCmd(nacHelp);
    seeds.emplace_back("user_full", Saved(c));
  }
  {
    TQZConfigSys s;
    seeds.emplace_back("sys_fresh", Saved(s));
    s.SetCfgFilesRevision(4);
    s.SetExRptCGI(u"https://reports.example/up");
    s.SetHelpFile(u"help.chm");
    s.SetURLWebsite(u"https://www.example.org/zh/");
    s.FrequentlyRefType() = {u"Book", u"Journal Article"};
    s.FileExtAndFilterNameMaps() = {u".ris=RIS", u".enw=EndNote"};
    s.ServersAvailable() = {u"alpha", u"beta gamma", u"say \"hi\""};
    seeds.emplace_back("sys_full", Saved(s));
  }
  {
    TQZConfigTemplateInfo t;
    TQZTemplateAuthor& a = t.TemplateAuthors().Add();
    a.SetFirstName(u"Ann");
    a.SetLastName(u"Lee");
    // Contains two line breaks, so the seed holds one that became a blank and one that stayed.
    a.SetAddress(u"1 Main St\r\nSpringfield\r\nUSA");
    t.TemplateAuthors().Add();
    seeds.emplace_back("template_authors", Saved(t));
  }
  std::vector<test::FuzzSeed> files;
  // The corpus holds each text under its seed's name with ".xml" added, in UTF-8. A change to what
  // the classes write, or to a seed's name, therefore also concerns the committed files.
  for (const auto& [name, text] : seeds) files.emplace_back(name + ".xml", WideToUTF8(text));
  test::CheckFuzzCorpus("SettingsFuzz", files);
}

}  // namespace
}  // namespace qz
