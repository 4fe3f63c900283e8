#include "foundation/config/QZXCustomConfigList.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/SystemFolders.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FixedClock.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

// A kind of its own for the tests: style files under the root "TestStyle".
class TTestStyleFile : public TQZCustomConfigFile {
 public:
  static TQZConfigFileType ClassCfgFileType() { return cftStyle; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
  WideString RootName() const override { return u"TestStyle"; }
  void Reload(const WideString& fileName) override {
    ++Reloads;
    TQZCustomConfigFile::Reload(fileName);
  }
  int Reloads = 0;
};

class TTestStyleList : public TQZConfigListClassOps<TTestStyleList, TTestStyleFile> {
 public:
  using TQZConfigListClassOps::TQZConfigListClassOps;
};

// A kind whose files do not watch themselves and whose older index has its own root.
class TTestThemeFile : public TQZCustomConfigFile {
 public:
  static TQZConfigFileType ClassCfgFileType() { return cftTheme; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
  bool WatchForReload() const override { return false; }
};

class TTestThemeList : public TQZConfigListClassOps<TTestThemeList, TTestThemeFile> {
 public:
  using TQZConfigListClassOps::TQZConfigListClassOps;
  WideString XmlRootName() const override { return u"ThemeList"; }
};

class ProductConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(SysPath());
    std::filesystem::create_directories(UserPath());
  }

  std::string SysPath() { return Dir.Dir() + "appdata/Bibrix/Styles/"; }
  std::string UserPath() { return Dir.Dir() + "docs/Bibrix/Styles/"; }
  WideString Sys(const std::string& name) { return test::Wide(SysPath() + name); }
  WideString User(const std::string& name) { return test::Wide(UserPath() + name); }
  WideString Plain(const WideString& fileName) {
    WideString text;
    EXPECT_TRUE(LoadUTF8File(fileName, text, true));
    return text;
  }
  void SaveStyle(const WideString& fileName, const WideString& title) {
    TTestStyleFile file;
    file.SetTitle(title);
    file.SaveToFile(fileName);
  }
  // Moves the file's write time, as another program's save would.
  static void Touch(const WideString& fileName, long seconds) {
    const std::string path(fileName.begin(), fileName.end());
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  test::TScratchFolders Dir{{.Module = "bin/module",
                             .ModuleIsLibrary = false,
                             .AppData = "appdata",
                             .Documents = "docs",
                             .Temp = ""}};
  test::TFixedClock Clock{2024, 3, 5, 14, 7, 9};
};

TEST_F(ProductConfigTest, FileRootAndDisplayTitle) {
  TQZCustomConfigFile file;
  file.SetTitle(u"Demo");
  WideString text;
  file.SaveToString(text, u"");
  EXPECT_EQ(text,
            u"<QZConfigFile><Desc DateModified=\"2024-03-05 14:07:09\" DateCreated=\"2024-03-05 "
            u"14:07:09\" Title=\"Demo\" Version=\"200\"/><Def/></QZConfigFile>");
  EXPECT_EQ(file.GetDisplayTitle(), u"Demo");

  TTestStyleFile style;
  style.SetTitle(u"APA 6th");
  EXPECT_EQ(style.GetDisplayTitle(), u"APA 6th");
  EXPECT_EQ(style.Observer(), nullptr);
  style.SaveToFile(Sys("APA.qzs"));
  EXPECT_EQ(style.GetDisplayTitle(), u"APA.qzs");
  ASSERT_NE(style.Observer(), nullptr);
  EXPECT_EQ(style.Observer()->CfgType(), cftStyle);

  // The root must carry the kind's name exactly.
  TQZCustomConfigFile plain;
  EXPECT_THROW(plain.LoadFromFile(Sys("APA.qzs")), EQZConfigFile);
}

TEST_F(ProductConfigTest, FilesReloadWhenChangedOnDisk) {
  SaveStyle(Sys("a.qzs"), u"first");
  TTestStyleFile one;
  TTestStyleFile two;
  one.LoadFromFile(Sys("a.qzs"));
  two.LoadFromFile(Sys("a.qzs"));

  // Its own save is not reloaded.
  one.SetTitle(u"mine");
  one.SaveToFile(Sys("a.qzs"));
  Touch(Sys("a.qzs"), 1700000000);
  one.LoadFromFile(Sys("a.qzs"));  // the same name again: the time taken at the first load stays
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(one.Reloads, 1);
  EXPECT_EQ(two.Reloads, 1);
  EXPECT_EQ(two.Title(), u"mine");

  // Another program's save reloads both.
  SaveStyle(Sys("a.qzs"), u"theirs");
  Touch(Sys("a.qzs"), 1700000100);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(one.Title(), u"theirs");
  EXPECT_EQ(two.Title(), u"theirs");
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(one.Reloads, 2);

  // A file that does not watch itself has no watcher.
  TTestThemeFile theme;
  theme.SaveToFile(Sys("t.qzm"));
  EXPECT_EQ(theme.Observer(), nullptr);
}

TEST_F(ProductConfigTest, DependedModule) {
  TQZCustomConfigFile file;
  file.EnsureDependedModuleExists();  // nothing to depend on
  file.SetTitle(u"Net");
  file.SetDependedModule(u"Pdf");
  EXPECT_RAISES_MESSAGE(
      file.EnsureDependedModuleExists(), EQZConfigFile,
      u"The depended module of your config file \"Net\" is not found, please contact us");
  SetGlobalAtomLookup([](WideStringView atom) { return atom == u"Bibrix_Module_Pdf"; });
  file.EnsureDependedModuleExists();
  SetGlobalAtomLookup(nullptr);
}

TEST_F(ProductConfigTest, SystemAndUserListsResolveNames) {
  SaveStyle(Sys("apa.qzs"), u"system APA");
  SaveStyle(Sys("mla.qzs"), u"system MLA");
  SaveStyle(User("APA.qzs"), u"user APA");
  SaveStyle(User("mine.qzs"), u"user only");

  // Without an index the folder is scanned and the index written.
  const auto sys = TTestStyleList::InstanceSys();
  EXPECT_EQ(sys->Count(), 2);
  EXPECT_FALSE(sys->IsUser());
  EXPECT_EQ(sys->DefaultFileName(), Sys("index.dat"));
  EXPECT_TRUE(std::filesystem::exists(SysPath() + "index.dat"));
  EXPECT_EQ(TTestStyleList::InstanceSys(), sys);

  // A system file hides a user file of the same name.
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"Apa")->Title(), u"system APA");
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"MINE")->Title(), u"user only");
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"none"), nullptr);
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"../Styles/apa"), nullptr);
  EXPECT_TRUE(TTestStyleList::InstanceUser()->IsUser());

  // The base class and a list class of another kind have lists of their own.
  EXPECT_EQ(TTestThemeList::InstanceSys()->Count(), 0);
  EXPECT_NE(std::shared_ptr<TQZCustomConfigList>(TTestThemeList::InstanceSys()),
            std::shared_ptr<TQZCustomConfigList>(sys));
}

TEST_F(ProductConfigTest, SystemListReloadsItsIndexAndHoldersKeepTheirItems) {
  SaveStyle(Sys("apa.qzs"), u"APA");
  const auto sys = TTestStyleList::InstanceSys();
  const TQZCustomConfigItemPtr held = sys->FindByName(u"apa");
  auto file = std::make_shared<TTestStyleFile>();
  file->LoadFromFile(Sys("apa.qzs"));
  held->SetCfgFile(file);

  // The main application rewrites the index.
  {
    TTestStyleList other(true);
    auto item = other.New();
    item->SetName(u"chicago");
    item->SetTitle(u"Chicago");
    other.Add(item);
    other.SaveToFile(Sys("index.dat"));
    Touch(Sys("index.dat"), 1700000000);
  }
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(sys->Count(), 1);
  EXPECT_EQ(sys->Items(0)->Name(), u"chicago");
  // The item and its file that a caller held are still there, out of the list.
  EXPECT_EQ(held->Owner(), nullptr);
  EXPECT_EQ(held->Title(), u"APA");
  EXPECT_EQ(held->CfgFile()->Title(), u"APA");
  EXPECT_EQ(held->UsedCount(), 0);
  held->SetUsedCount(5);  // without owner: ignored
  EXPECT_EQ(TTestStyleList::InstanceData()->Count(), 0);

  // Its own save of the index is not reloaded.
  sys->Save();
  Touch(Sys("index.dat"), 1700000100);
  sys->Save();
  const TQZCustomConfigItemPtr current = sys->FindByName(u"Chicago");
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(sys->FindByName(u"chicago"), current);

  // A user list does not watch its index.
  const auto user = TTestStyleList::InstanceUser();
  const TQZCustomConfigItemPtr userItem = user->New();
  userItem->SetName(u"u");
  user->Add(userItem);
  user->Save();
  Touch(User("index.dat"), 1700000200);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(user->Items(0), userItem);
}

TEST_F(ProductConfigTest, EmptyFolderWritesNoIndexAndScansAgain) {
  const auto user = TTestStyleList::InstanceUser();
  EXPECT_EQ(user->Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(UserPath() + "index.dat"));
  SaveStyle(User("late.qzs"), u"Late");
  user->Load();
  EXPECT_EQ(user->Count(), 1);
  EXPECT_TRUE(std::filesystem::exists(UserPath() + "index.dat"));
}

TEST_F(ProductConfigTest, PerUserDataFile) {
  SaveStyle(User("APA.qzs"), u"APA");
  SaveStyle(User("Chicago.qzs"), u"Chicago");
  SaveStyle(User("MLA.qzs"), u"MLA");
  const auto user = TTestStyleList::InstanceUser();
  const auto data = TTestStyleList::InstanceData();
  EXPECT_EQ(data->Owner(), user.get());
  EXPECT_EQ(data->Count(), 0);

  // Reading creates nothing; writing creates the entry and marks the data dirty.
  const TQZCustomConfigItemPtr apa = user->FindByName(u"apa");
  EXPECT_EQ(apa->UsedCount(), 0);
  EXPECT_FALSE(apa->Favorite());
  EXPECT_EQ(data->Count(), 0);
  EXPECT_FALSE(data->IsDirty());
  apa->SetUsedCount(apa->UsedCount() + 3);
  EXPECT_TRUE(data->IsDirty());
  const auto chicago = user->FindByName(u"Chicago");
  chicago->SetFavorite(true);
  chicago->SetLastUse(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  // An entry that holds nothing is dropped when saving.
  user->FindByName(u"MLA")->SetUsedCount(1);
  user->FindByName(u"MLA")->SetUsedCount(0);
  EXPECT_EQ(data->Count(), 3);

  data->Save();
  EXPECT_FALSE(data->IsDirty());
  EXPECT_EQ(data->Count(), 2);
  EXPECT_EQ(Plain(test::Wide(Dir.Dir() + "appdata/Bibrix/Styles/user.dat")),
            u"<QZConfigData><Item Name=\"APA\" Used=\"3\"/><Item Name=\"Chicago\" "
            u"Favorite=\"1\" LastUse=\"2024-03-05T14:07:09.000\"/></QZConfigData>");

  // Read back by a fresh process-wide set.
  ResetProcessObjects();
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"chicago")->LastUse(),
            EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_TRUE(TTestStyleList::FindByNameAll(u"CHICAGO")->Favorite());
  EXPECT_EQ(TTestStyleList::FindByNameAll(u"apa")->UsedCount(), 3);
}

TEST_F(ProductConfigTest, ReadingPerUserData) {
  TQZCustomConfigListData data(static_cast<TQZCustomConfigList*>(nullptr));
  data.LoadFromText(
      u"<QZConfigData><Item Name=\"b\" Favorite=\"x\" Used=\"2\"/><Other Name=\"skip\"/>"
      u"<Item Name=\"a\" Favorite=\"7\" LastUse=\"bad\"/><Item/></QZConfigData>",
      u"f");
  ASSERT_EQ(data.Count(), 3);
  EXPECT_EQ(data.GetNameFromIndex(0), u"");
  EXPECT_EQ(data.GetNameFromIndex(1), u"a");
  EXPECT_TRUE(data.GetItems(u"A")->Favorite());
  EXPECT_EQ(data.GetItems(u"a")->LastUse(), 0);
  EXPECT_FALSE(data.GetItems(u"b")->Favorite());
  EXPECT_EQ(data.GetItems(u"b")->UsedCount(), 2);
  EXPECT_FALSE(data.IsDirty());

  // Lookups of names without entry answer the shared empty entry, which ignores writes.
  const auto none = data.GetItems(u"none");
  EXPECT_TRUE(none->IsNull());
  none->SetUsedCount(4);
  EXPECT_EQ(TQZCustomConfigItemData::Null()->UsedCount(), 0);
  EXPECT_TRUE(data.GetItemFromIndex(99)->IsNull());

  // Entries stay valid for a holder after a reload.
  const auto held = data.GetItems(u"b");
  data.LoadFromText(u"<QZConfigData/>", u"f");
  EXPECT_EQ(held->UsedCount(), 2);
  EXPECT_EQ(held->Owner(), nullptr);

  EXPECT_RAISES_MESSAGE(data.LoadFromText(u"<Other/>", u"/x/user.dat"), EQZConfigFile,
                        u"Load config file \"/x/user.dat\" error");
  EXPECT_THROW(data.LoadFromText(u"<QZConfigData>", u"f"), Exception);

  // A missing file leaves the data empty; Save without owner does nothing.
  data.Add(u"x")->SetFavorite(true);
  TQZCustomConfigListData copy(static_cast<TQZCustomConfigList*>(nullptr));
  copy.Assign(data);
  EXPECT_TRUE(copy.GetItems(u"x")->Favorite());
  data.Load();
  EXPECT_EQ(data.Count(), 0);
  data.Save();
}

TEST_F(ProductConfigTest, BrokenIndexIsNotKeptAsAnEmptyList) {
  test::WriteFileBytes(SysPath() + "index.dat", std::string(17, 'x'));
  EXPECT_THROW(TTestStyleList::InstanceSys(), EDecodeFileError);
  EXPECT_THROW(TTestStyleList::InstanceSys(), EDecodeFileError);
  std::filesystem::remove(SysPath() + "index.dat");
  SaveStyle(Sys("apa.qzs"), u"APA");
  EXPECT_EQ(TTestStyleList::InstanceSys()->Count(), 1);
}

TEST_F(ProductConfigTest, OlderXmlIndexWithTheKindsRoot) {
  std::filesystem::create_directories(Dir.Dir() + "appdata/Bibrix/Themes");
  ASSERT_TRUE(SaveUTF8File(test::Wide(Dir.Dir() + "appdata/Bibrix/Themes/index.dat"),
                           u"<ThemeList><Item Name=\"dark\" Title=\"Dark\"/></ThemeList>", true));
  const auto themes = TTestThemeList::InstanceSys();
  ASSERT_EQ(themes->Count(), 1);
  EXPECT_EQ(themes->Items(0)->Title(), u"Dark");
}

TEST_F(ProductConfigTest, RecentTitles) {
  SaveStyle(Sys("apa.qzs"), u"APA 6th");
  SaveStyle(User("mine.qzs"), u"Mine");
  TWideStringList names;
  TWideStringList titles;
  for (const char16_t* name : {u"mine", u"gone", u"APA"}) names.Add(name);
  titles.Add(u"old");
  TTestStyleList::FillRecentConfigTitles(names, titles, u"(none)");
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(0), u"mine");
  EXPECT_EQ(names.Strings(1), u"APA");
  ASSERT_EQ(titles.Count(), 3);
  EXPECT_EQ(titles.Strings(0), u"(none)");
  EXPECT_EQ(titles.Strings(1), u"Mine");
  EXPECT_EQ(titles.Strings(2), u"APA 6th");
}

class TTestFilterFile : public TQZCustomConfigFile {
 public:
  static TQZConfigFileType ClassCfgFileType() { return cftFilter; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
};

TEST_F(ProductConfigTest, DataFolderThatCannotBeMadeIsNamed) {
  // A file stands where the kind's data folder should go.
  test::WriteFileBytes(Dir.Dir() + "appdata/Bibrix/Filters", "x");
  TQZCustomConfigList filters(true, ConfigFileClassOf<TTestFilterFile>());
  TQZCustomConfigListData data(&filters);
  data.Add(u"f")->SetFavorite(true);
  try {
    data.Save();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(test::Wide(Dir.Dir() + "appdata/Bibrix/Filters/")),
              WideString::npos);
  }
  EXPECT_TRUE(data.IsDirty());
}

// Overrides the kind of its objects but not of its class.
class THalfKindFile : public TQZCustomConfigFile {
 public:
  TQZConfigFileType CfgFileType() const override { return cftStyle; }
};

TEST_F(ProductConfigTest, ItemsBelongToProductLists) {
  EXPECT_THROW(ConfigFileClassOf<THalfKindFile>(), EAssertionFailed);
  TIndependentConfigList plain;
  EXPECT_THROW(TQZCustomConfigItem item(&plain), EAssertionFailed);
  TQZCustomConfigItem loose(nullptr);
  EXPECT_FALSE(loose.Favorite());
  loose.SetFavorite(true);
  EXPECT_FALSE(loose.Favorite());
}

// The seeds of fuzz/corpus/ConfigUserDataFuzz are what the system's writer of "user.dat"
// produces; write them anew with QZ_WRITE_FUZZ_SEEDS=1 set after a change of the format.
TEST_F(ProductConfigTest, UserDataFuzzCorpusMatchesTheWriter) {
  TQZCustomConfigListData data(static_cast<TQZCustomConfigList*>(nullptr));
  data.Add(u"APA")->SetUsedCount(3);
  data.Add(u"Chicago")->SetFavorite(true);
  data.Add(u"Chicago")->SetLastUse(EncodeDateTime(2024, 3, 5, 14, 7, 9, 120));
  data.Add(u"\x4E2D\x6587 \"q\" &")->SetUsedCount(-1);
  test::CheckFuzzCorpus(
      "ConfigUserDataFuzz",
      {{"user-dat", WideToUTF8(data.SaveToText())},
       {"other-children",
        "<QZConfigData><Item Name=\"a\" Favorite=\"x\" LastUse=\"bad\"/><Other/><Item/>"
        "</QZConfigData>"},
       {"other-root", "<Other><Item Name=\"a\"/></Other>"}});
}

}  // namespace
}  // namespace qz
