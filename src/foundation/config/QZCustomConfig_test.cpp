#include "foundation/config/QZCustomConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "testsupport/TestSupport.h"

namespace qz {

// A settings object nested in another one; counts the hooks it hears.
class TTestNestedConfig : public TQZCustomConfig {
  QZ_PUBLISHED(TTestNestedConfig, TQZCustomConfig);

 public:
  int32_t Level = 0;
  int AfterLoads = 0, BeforeSaves = 0, BeforeLoads = 0, AfterSaves = 0;

 protected:
  void AfterLoad() override {
    ++AfterLoads;
    TQZCustomConfig::AfterLoad();
  }
  void BeforeSave() override {
    ++BeforeSaves;
    TQZCustomConfig::BeforeSave();
  }
  void BeforeLoad() override { ++BeforeLoads; }
  void AfterSave() override { ++AfterSaves; }
};

QZ_PUBLISH(TTestNestedConfig, QZ_PROP(Level, Level, 0));

class TTestConfig : public TQZCustomConfig {
  QZ_PUBLISHED(TTestConfig, TQZCustomConfig);

 public:
  // Declared default true, but a new object starts with false.
  bool Flag = false;
  int32_t Count = 7;  // no declared default: always written
  WideString Title;
  std::unique_ptr<TTestNestedConfig> Nested = std::make_unique<TTestNestedConfig>();
  WideString Default;

  WideString DefaultFileName() const override { return Default; }
};

QZ_PUBLISH(TTestConfig, QZ_PROP(Flag, Flag, true), QZ_PROP(Count, Count), QZ_PROP(Title, Title),
           QZ_PROP(Nested, Nested));

namespace {

class CustomConfigTest : public ::testing::Test {
 protected:
  WideString File(const std::string& name) const { return SysPathToWide(dir.Dir() + name); }
  // Writes an encrypted settings file with the given plain content.
  WideString Write(const std::string& name, WideStringView xml) const {
    const WideString file = File(name);
    EXPECT_TRUE(SaveUTF8File(file, xml, true));
    return file;
  }
  WideString Plain(const WideString& file) const {
    WideString text;
    EXPECT_TRUE(LoadUTF8File(file, text, true));
    return text;
  }

  test::TempDir dir;
};

TEST_F(CustomConfigTest, SavesTheSettingsFileForm) {
  TTestConfig c;
  c.Title = u"A & B";
  c.Nested->Level = 3;
  const WideString file = File("t.dat");
  c.SaveToFile(file);
  EXPECT_TRUE(c.SaveSuccess());
  EXPECT_EQ(c.FileName(), file);
  EXPECT_EQ(Plain(file),
            u"<QZConfig PropFormat=\"node\"><TTestConfig><Flag>0</Flag><Count>7</Count>"
            u"<Title>A &amp; B</Title><Nested><Level>3</Level></Nested></TTestConfig></QZConfig>");
  EXPECT_EQ(c.Nested->BeforeSaves, 1);
  EXPECT_EQ(c.Nested->AfterSaves, 0);  // only BeforeSave is passed on

  TTestConfig back;
  back.LoadFromFile(file);
  EXPECT_TRUE(back.LoadSuccess());
  EXPECT_EQ(back.FileName(), file);
  EXPECT_FALSE(back.Flag);
  EXPECT_EQ(back.Count, 7);
  EXPECT_EQ(back.Title, u"A & B");
  EXPECT_EQ(back.Nested->Level, 3);
  EXPECT_EQ(back.Nested->AfterLoads, 1);
  EXPECT_EQ(back.Nested->BeforeLoads, 0);  // only AfterLoad is passed on
}

TEST_F(CustomConfigTest, MissingValuesTakeTheirDeclaredDefaults) {
  // Another root name, and only the title present.
  const WideString file = Write(
      "t.dat", u"<Other PropFormat=\"node\"><TTestConfig><Title>x</Title></TTestConfig></Other>");
  TTestConfig c;
  c.Count = 5;
  c.LoadFromFile(file);
  ASSERT_TRUE(c.LoadSuccess());
  EXPECT_TRUE(c.Flag);            // the declared default, not the constructed value
  EXPECT_EQ(c.Count, INT32_MIN);  // declared without a default
  EXPECT_EQ(c.Title, u"x");
}

TEST_F(CustomConfigTest, FileWithoutTheClassElementChangesNothing) {
  const WideString file = Write("t.dat", u"<QZConfig PropFormat=\"node\"><Other/></QZConfig>");
  TTestConfig c;
  c.Title = u"kept";
  c.LoadFromFile(file);
  EXPECT_TRUE(c.LoadSuccess());
  EXPECT_EQ(c.Title, u"kept");
  EXPECT_FALSE(c.Flag);
  EXPECT_EQ(c.Count, 7);
}

TEST_F(CustomConfigTest, MissingFileLoadsNothing) {
  TTestConfig c;
  c.SetFileName(u"before");
  c.LoadFromFile(File("missing.dat"));
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_EQ(c.FileName(), u"before");
}

TEST_F(CustomConfigTest, BrokenFiles) {
  TTestConfig c;
  // Not a whole number of cipher blocks: does not decrypt.
  test::WriteFileBytes(dir.Path() / "short.dat", std::string(17, 'x'));
  EXPECT_THROW(c.LoadFromFile(File("short.dat")), EDecodeFileError);
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_FALSE(c.Loading());

  // A value the property layer cannot convert.
  const WideString bad =
      Write("bad.dat", u"<QZConfig><TTestConfig><Flag>yes</Flag></TTestConfig></QZConfig>");
  EXPECT_ANY_THROW(c.LoadFromFile(bad));
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_FALSE(c.Loading());
  EXPECT_NE(c.FileName(), bad);

  // An existing file that cannot be read is a file error, not an internal one.
  if (geteuid() != 0) {
    const WideString locked = Write("locked.dat", u"<QZConfig/>");
    std::filesystem::permissions(dir.Path() / "locked.dat", std::filesystem::perms::none);
    EXPECT_THROW(c.LoadFromFile(locked), EFOpenError);
    EXPECT_FALSE(c.LoadSuccess());
  }
}

// A settings file that exists but cannot be read (here one of 2 GiB or more, which the file
// layer refuses) is a problem of the file, told with its name and cause; the object keeps its
// values and reports the load as failed.
TEST_F(CustomConfigTest, UnreadableFileRaisesTheFileErrorAndKeepsTheValues) {
  const WideString big = File("big.dat");
  test::WriteFileBytes(dir.Path() / "big.dat", "");
  std::error_code ec;
  std::filesystem::resize_file(dir.Path() / "big.dat", (uintmax_t{1} << 32) + 16, ec);
  if (ec) GTEST_SKIP() << "no sparse files here";
  TTestConfig c;
  c.Title = u"kept";
  c.Count = 3;
  c.SetFileName(u"before");
  try {
    c.LoadFromFile(big);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + big + u"\". " + SysErrorMessage(EFBIG));
  }
  EXPECT_FALSE(c.LoadSuccess());
  EXPECT_FALSE(c.Loading());
  EXPECT_EQ(c.Title, u"kept");
  EXPECT_EQ(c.Count, 3);
  EXPECT_EQ(c.FileName(), u"before");
  c.SetFileName(big);
  EXPECT_THROW(c.Load(), EFOpenError);
  EXPECT_FALSE(c.LoadSuccess());
}

TEST_F(CustomConfigTest, LoadAndSaveUseTheRememberedOrDefaultName) {
  TTestConfig c;
  c.Save();  // no name at all: nothing happens
  EXPECT_FALSE(c.SaveSuccess());
  EXPECT_TRUE(c.FileName().empty());

  c.Default = File("default.dat");
  c.Title = u"one";
  c.Save();
  EXPECT_TRUE(c.SaveSuccess());
  EXPECT_EQ(c.FileName(), c.Default);

  TTestConfig d;
  d.Default = c.Default;
  d.Load();
  EXPECT_TRUE(d.LoadSuccess());
  EXPECT_EQ(d.Title, u"one");
  d.Title = u"two";
  d.Save();  // back to the file it came from
  c.Load();
  EXPECT_EQ(c.Title, u"two");
}

TEST_F(CustomConfigTest, SaveIntoAMissingFolderFails) {
  TTestConfig c;
  const WideString file = File("no/such/folder/t.dat");
  c.SaveToFile(file);
  EXPECT_FALSE(c.SaveSuccess());
  EXPECT_EQ(c.FileName(), file);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "no"));
}

TEST_F(CustomConfigTest, RootNameIsPublishedButNeverWritten) {
  const TPropInfo* root = TTestConfig::StaticClassInfo().Find(u"RootName");
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->IsReadWrite());
  EXPECT_EQ(TTestConfig::StaticClassInfo().Properties()[0].Name, u"RootName");
}

}  // namespace
}  // namespace qz
