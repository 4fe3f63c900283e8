/*
 * Exercises themes from the built-in default through a switch to a theme saved in the user's
 * folder, and then the round trip of a theme through text. A recording skin manager shows which
 * calls were made and in which order. The switching test runs as one sequence, so its later checks
 * build on the state left by the earlier ones.
 */
#include "addin/lists/QZThemeClasses.h"

#include <gtest/gtest.h>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZSpTBXUtils.h"
#include "foundation/config/QZCfgFileInfo.h"

namespace qz::addin {
namespace {

class ThemesTest : public ::testing::Test {
 protected:
  // A theme file "Blue" in the user's theme folder, with a skin named "Old".
  void WriteBlueTheme() {
    // The text colour is not set, so it stays at clWindowText, which the switching test expects
    // after loading.
    TThemeConfigFile blue;
    blue.SetTitle(u"Blue");
    blue.Colors().SetColorForm(0x00FF0000);
    blue.FontsMain().SetName(u"Arial");
    blue.FontsMain().SetSize(10);
    blue.FontsTree().SetName(u"Courier");
    blue.FontsTree().SetSize(9);
    blue.SetSpSkinClassName(u"TSpTBXSkinOptions");
    blue.SpSkinIniStrings().Add(u"[Skin]");
    blue.SpSkinIniStrings().Add(u"Name=Old");
    // The folder has to exist before the file is saved. A failed ASSERT leaves only this helper,
    // not the test that called it.
    ASSERT_TRUE(TCfgFileInfoMatrixTheme::Class().EnsurePathUser());
    blue.SaveToFile(TCfgFileInfoMatrixTheme::Class().FileNameUser(u"Blue"));
  }

  test::ListsEnv env;
};

TEST_F(ThemesTest, WithoutASwitchTheDefaultThemeRules) {
  const TThemeConfigFile& theme = CurrentTheme();
  EXPECT_EQ(theme.FontsMain().Name(), u"Tahoma");
  EXPECT_EQ(theme.FontsMain().Size(), 8);
  EXPECT_EQ(theme.FontsTree().Name(), u"Verdana");
  EXPECT_EQ(theme.FontsTree().Size(), 8);
  EXPECT_EQ(theme.Colors().ColorForm(), clBtnFace);
  EXPECT_EQ(theme.Colors().ColorText(), clWindowText);
  // 0xFF000000 | 8 is 0xFF000008, which read as a signed 32-bit value is -16777216 + 8.
  EXPECT_EQ(clWindowText, -16777208);
  EXPECT_TRUE(theme.IsEmpty());
  EXPECT_EQ(ThemeManager().CurrTheme(), nullptr);
}

TEST_F(ThemesTest, SwitchingLoadsTheThemeAndHandsItsSkinOn) {
  WriteBlueTheme();
  TQZThemeManager& manager = ThemeManager();
  TRecordingSkinManager skins;
  manager.SetSkinManager(&skins);
  ASSERT_TRUE(manager.SwitchTheme(u"Blue"));
  EXPECT_EQ(CurrentTheme().FontsMain().Name(), u"Arial");
  EXPECT_EQ(CurrentTheme().Colors().ColorForm(), 0x00FF0000);
  EXPECT_EQ(CurrentTheme().Colors().ColorText(), clWindowText);
  EXPECT_EQ(CurrentTheme().SpSkinClassName(), u"TSpTBXSkinOptions");
  // The file's name renamed the skin.
  EXPECT_EQ(skins.Calls, (std::vector<WideString>{u"Clear", u"Add Blue", u"Select Blue"}));
  // The pointers are equal because the second lookup returns the object kept in the list item.
  EXPECT_EQ(TThemeConfigList::GetTheme(u"Blue"), manager.CurrTheme());  // loaded once

  // A frame takes the theme.
  TThemedControl frame(tckFrame);
  TThemedControl& bar = frame.Add(tckToolbar);
  bar.NeedsRefresh = true;
  TThemedControl& panel = frame.Add(tckOther);
  TThemedControl& label = panel.Add(tckLabel);
  TThemedControl& ownFont = panel.Add(tckLabel);
  ownFont.ParentFont = false;
  panel.Add(tckTabControl);
  // Emptied so that the next comparison sees only the calls made by ApplyThemeToFrame.
  skins.Calls.clear();
  ApplyThemeToFrame(frame);
  // The recorder starts with Tahoma 8, so both values differ from Arial 10 and both are set, size
  // first.
  EXPECT_EQ(skins.Calls, (std::vector<WideString>{u"FontSize 10", u"FontName Arial"}));
  EXPECT_EQ(frame.Color, 0x00FF0000);
  EXPECT_EQ(frame.Font.Name, u"Arial");
  EXPECT_EQ(bar.RefreshCount, 1);
  // The tab control was added to the panel after the two labels, hence index 2.
  EXPECT_EQ(panel.Children[2]->TabLayoutCount, 1);
  EXPECT_EQ(label.Font.Color, clWindowText);
  // Repainting reaches grandchildren too, whether or not they take the parent's font.
  EXPECT_EQ(ownFont.InvalidateCount, 1);

  // An unknown theme empties the skins and falls back on the default.
  skins.Calls.clear();
  EXPECT_FALSE(manager.SwitchTheme(u"Nothing"));
  EXPECT_EQ(skins.Calls, (std::vector<WideString>{u"Clear"}));
  EXPECT_TRUE(skins.Skins.empty());
  EXPECT_EQ(CurrentTheme().FontsMain().Name(), u"Tahoma");
  // The manager outlives this test while skins is a local object, so the pointer is withdrawn
  // before skins is destroyed.
  manager.SetSkinManager(nullptr);
}

TEST_F(ThemesTest, TheFileKeepsEveryValueAndRenamingRenamesTheSkin) {
  TThemeConfigFile theme;
  theme.Colors().SetColorText(0x123456);
  theme.FontsTree().SetName(u"Verdana");
  theme.SpSkinIniStrings().Add(u"Name=First");
  WideString text;
  theme.SaveToString(text, u"Green");
  EXPECT_NE(text.find(u"<Theme"), WideString::npos);
  TThemeConfigFile read;
  read.LoadFromString(text, u"Green");
  EXPECT_EQ(read.Colors().ColorText(), 0x123456);
  EXPECT_EQ(read.FontsTree().Name(), u"Verdana");
  EXPECT_FALSE(read.IsDirty());
  // The entry was added as "First"; saving and loading under the name "Green" has replaced it.
  EXPECT_EQ(read.SpSkinIniStrings().Values(u"Name"), u"Green");

  read.SetNameFromFile(u"Renamed");
  EXPECT_EQ(read.SpSkinIniStrings().Values(u"Name"), u"Renamed");
  TThemeConfigFile noSkin;
  // Naming a theme that has no skin must not create a "Name" line, or the theme would stop being
  // empty.
  noSkin.SetNameFromFile(u"Plain");
  EXPECT_TRUE(noSkin.IsEmpty());
  EXPECT_EQ(noSkin.SpSkinIniStrings().Count(), 0);

  TThemeConfigFile copy;
  copy.Assign(read);
  EXPECT_EQ(copy.Colors().ColorText(), 0x123456);
  EXPECT_EQ(copy.Colors().ColorForm(), read.Colors().ColorForm());
  EXPECT_EQ(copy.SpSkinIniStrings().Values(u"Name"), u"Renamed");
  // Assign can mark the copy changed, so the flag is reset to let the next two steps show the
  // effect of SetSize alone.
  copy.SetIsDirty(false);
  copy.FontsMain().SetSize(copy.FontsMain().Size());
  EXPECT_FALSE(copy.IsDirty());  // the same value changes nothing
  copy.FontsMain().SetSize(12);
  EXPECT_TRUE(copy.IsDirty());
}

}  // namespace
}  // namespace qz::addin
