// The recently used styles as the format dialog and the style switch see them.
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZStyleClasses.h"

namespace qzw::wa::pub {
namespace {

// Each test gets its own Adapter, but the adapter reads its styles from the settings behind
// AddinUserConfig, so a test calls SetSettings before Load.
class WebRecentStyles : public testing::Test {
 protected:
  // A user style of that name whose title is the name in capitals.
  static void SaveStyle(const WideString& name) {
    const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
    // Creates the user style folder for the file saved below; a folder that already exists is no
    // error.
    std::filesystem::create_directories(::qz::WideToUTF8(styles.PathUser()));
    ::qz::TStyleConfigFile style;
    WideString title = name;
    // Titles differ from names only by case, so "apa" gets "APA" and a test can tell which of the
    // two lists it is looking at.
    for (auto& c : title) c = static_cast<char16_t>(std::toupper(c));
    style.SetTitle(title);
    style.SaveToFile(styles.FileName(name, true));
  }
  static WideString Join(const ::qz::TWideStringList& list) {
    WideString text;
    // The comma goes before every entry but the first, so an empty list gives an empty text.
    for (int32_t i = 0; i < list.Count(); ++i) text += (i ? u"," : u"") + list.Strings(i);
    return text;
  }
  // Changes the settings in memory only; nothing is written to the settings file here.
  void SetSettings(std::vector<WideString> recent, const WideString& current) {
    ::qz::AddinUserConfig().RecentStyles() = std::move(recent);
    ::qz::AddinUserConfig().SetStyleName(current);
  }

  ::qz::test::ModelEnv Model;
  TRecentStyleAdapter Adapter;
};

TEST_F(WebRecentStyles, LoadPutsTheCurrentStyleInFrontAndDropsUnknownNames) {
  for (const char16_t* name : {u"apa", u"mla", u"nature"}) SaveStyle(name);
  // No style file is saved for "gone". Load first builds nature,apa,gone,mla, and rebuilding the
  // titles then drops "gone" from the names too.
  SetSettings({u"apa", u"gone", u"mla"}, u"nature");
  Adapter.Load();
  EXPECT_EQ(Join(Adapter.Styles()), u"nature,apa,mla");
  EXPECT_EQ(Join(Adapter.Titles()), u"NATURE,APA,MLA");
  EXPECT_EQ(Adapter.CurrentIndex(), 0);
  // The settings keep the unknown name until the next save.
  EXPECT_EQ(::qz::AddinUserConfig().RecentStyles().size(), 3u);

  // A current style already in the list moves to the front.
  SetSettings({u"apa", u"mla", u"nature"}, u"mla");
  // "mla" moves from position 1 to 0, and the other two keep their order.
  Adapter.Load();
  EXPECT_EQ(Join(Adapter.Styles()), u"mla,apa,nature");
}

TEST_F(WebRecentStyles, AtMostTenAfterAnAdditionButElevenWhenTheCurrentStyleWasMissing) {
  std::vector<WideString> ten;
  // Eleven style files, s0 to s10, but only s0 to s9 go into the recent list, so s10 is a known
  // style that the list lacks.
  for (int i = 0; i < 11; ++i) SaveStyle(u"s" + ::qz::IntToStr(i));
  for (int i = 0; i < 10; ++i) ten.push_back(u"s" + ::qz::IntToStr(i));
  SetSettings(ten, u"s10");
  Adapter.Load();
  // Load passes maximum 0 to AddToMRU, which then trims nothing: ten recent styles and the current
  // one make eleven.
  EXPECT_EQ(Adapter.Count(), 11);
  EXPECT_EQ(Adapter.Current(), u"s10");

  // With an empty current style AddToMRU returns at once, so Load leaves exactly the ten.
  SetSettings(ten, u"");
  Adapter.Load();
  Adapter.Add(u"s10");  // the eleventh distinct style: the oldest goes
  EXPECT_EQ(Join(Adapter.Styles()), u"s10,s0,s1,s2,s3,s4,s5,s6,s7,s8");
  Adapter.Add(u"s5");  // already there: to the front, no growth
  EXPECT_EQ(Join(Adapter.Styles()), u"s5,s10,s0,s1,s2,s3,s4,s6,s7,s8");
  EXPECT_EQ(Adapter.Titles().Count(), 10);
  EXPECT_EQ(Adapter.Current(), u"s5");
}

TEST_F(WebRecentStyles, CurrentIndexMovesBothListsAndIgnoresPositionsOutside) {
  for (const char16_t* name : {u"apa", u"mla", u"nature"}) SaveStyle(name);
  SetSettings({u"apa", u"mla", u"nature"}, u"apa");
  Adapter.Load();
  // Both edges: -1 lies before the list and Count(), here 3, is the first position after it.
  for (int32_t outside : {-1, Adapter.Count()}) {
    Adapter.SetCurrentIndex(outside);
    EXPECT_EQ(Adapter.Current(), u"apa");
    EXPECT_EQ(Join(Adapter.Styles()), u"apa,mla,nature");
  }
  // The entry is moved, not swapped: "nature" goes to the front and "apa" and "mla" each shift by
  // one, in the titles as well.
  Adapter.SetCurrentIndex(2);
  EXPECT_EQ(Adapter.Current(), u"nature");
  EXPECT_EQ(Join(Adapter.Styles()), u"nature,apa,mla");
  EXPECT_EQ(Join(Adapter.Titles()), u"NATURE,APA,MLA");
  EXPECT_EQ(Adapter.CurrentIndex(), 0);

  // Position 1 is now "apa", whose file SaveStyle wrote; 3 equals the count and is already
  // outside.
  EXPECT_TRUE(Adapter.GetExists(1));
  EXPECT_FALSE(Adapter.GetExists(3));
  EXPECT_FALSE(Adapter.GetExists(-1));

  Model.ConfigDir();  // the settings' folder, as an installation has it
  Adapter.Save();
  ::qz::AddinUserConfig().RecentStyles().clear();
  // The list in memory was cleared just before, so the names compared below can only have come
  // from the file.
  LoadAddinUserConfig();
  EXPECT_EQ(::qz::AddinUserConfig().RecentStyles(), (std::vector<WideString>{u"nature", u"apa", u"mla"}));
  EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"nature");
}

TEST_F(WebRecentStyles, SwitchMakesTheStyleCurrentAndSavesIt) {
  for (const char16_t* name : {u"apa", u"mla"}) SaveStyle(name);
  SetSettings({u"apa"}, u"apa");
  // Runs on the adapter of the process, not on the fixture's Adapter, so the outcome is checked in
  // the settings.
  RecentStyleAdapter().Switch(u"mla");
  EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"mla");
  EXPECT_EQ(::qz::AddinUserConfig().RecentStyles(), (std::vector<WideString>{u"mla", u"apa"}));
}

}  // namespace
}  // namespace qzw::wa::pub
