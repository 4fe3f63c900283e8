#include "foundation/config/QZXConfigFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/config/ConfigFilesTestEnv_test.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FixedClock.h"
#include "testsupport/TestSupport.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

using test::TFixedClock;

// A kind whose root is "QZConfigFile" and whose definition is one attribute, with an upgrade
// step from version 150 that can be made to fail.
class TDemoFile : public TIndependentConfigFile {
 public:
  int32_t CurrentVersion() const override { return FCurrent; }
  bool CheckRoot(TXmlNode root) override { return XmlNodeGetName(root) == u"QZConfigFile"; }
  void PrepareRoot(TXmlNode root) override { XmlNodeSetName(root, u"QZConfigFile"); }
  void ReadDef(TXmlNode node) override { Value = XmlNodeGetAttribute(node, u"Value"); }
  void WriteDef(TXmlNode node) override {
    if (!Value.empty()) XmlNodeAddAttribute(node, u"Value", Value);
  }
  void UpgradeDef(TXmlNode) override {
    ++Upgrades;
    if (FailUpgrade) SetUpgradeErrorPending();
  }
  void AfterFileIO(const WideString& fileName) override { FileIO.push_back(fileName); }

  int32_t FCurrent = 200;
  WideString Value;
  int Upgrades = 0;
  bool FailUpgrade = false;
  std::vector<WideString> FileIO;
};

using ConfigFileTest = test::ConfigFilesFixture;

TEST_F(ConfigFileTest, SavesTheWorkedExampleToTheByte) {
  TDemoFile file;
  file.SetTitle(u"Demo");
  const WideString expected =
      u"<QZConfigFile><Desc DateModified=\"2024-03-05 14:07:09\" DateCreated=\"2024-03-05 "
      u"14:07:09\" Title=\"Demo\" Version=\"200\"/><Def/></QZConfigFile>";
  WideString text;
  file.SaveToString(text, u"");
  EXPECT_EQ(text, expected);

  file.SaveToFile(File("demo.qzs"));
  EXPECT_EQ(Plain("demo.qzs"), expected);
  EXPECT_EQ(file.Name(), u"demo");
  EXPECT_EQ(file.FileIO, std::vector<WideString>{File("demo.qzs")});
  EXPECT_TRUE(file.IsDirty());  // saving leaves IsDirty as it was
}

TEST_F(ConfigFileTest, DescriptionAttributesInOrderAndPresence) {
  TDemoFile file;
  file.SetCategory(u"Chinese");
  file.SetCreator(u"me");
  file.SetData(u"d");
  file.SetDependedModule(u"mod");
  file.SetMemo(u"m");
  file.SetSource(u"s");
  file.SetSubject(u"subj");
  file.Value = u"v";
  Clock.Set(2024, 3, 5, 0, 0, 0);  // midnight: no time part
  WideString text;
  file.SaveToString(text, u"");
  EXPECT_EQ(text,
            u"<QZConfigFile><Desc Category=\"Chinese\" Creator=\"me\" Data=\"d\" "
            u"DateModified=\"2024-03-05\" DateCreated=\"2024-03-05\" DepMod=\"mod\" Memo=\"m\" "
            u"Source=\"s\" Title=\"\" Version=\"200\" Subject=\"subj\"/><Def "
            u"Value=\"v\"/></QZConfigFile>");
}

TEST_F(ConfigFileTest, SavingAgainKeepsTheCreationDate) {
  TDemoFile file;
  file.SaveToFile(File("a.qzs"));
  Clock.Set(2024, 4, 1, 8, 0, 0);
  file.SaveToFile(File("a.qzs"));
  EXPECT_EQ(DateTimeToStrISO(file.DateCreated()), u"2024-03-05 14:07:09");
  EXPECT_EQ(DateTimeToStrISO(file.DateModified()), u"2024-04-01 08:00:00");

  // A file object that never had a name takes a new creation date.
  TDemoFile other;
  other.LoadFromFile(File("a.qzs"));
  other.SetName(u"");
  other.SaveToFile(File("b.qzs"));
  EXPECT_EQ(DateTimeToStrISO(other.DateCreated()), u"2024-04-01 08:00:00");
}

TEST_F(ConfigFileTest, LoadsValuesAndRoundTripsAwkwardText) {
  TDemoFile file;
  const WideString awkward = u"a \"q\" <b> & 'c' />\r\nnext \U0001F600";
  file.SetTitle(awkward);
  file.SetMemo(u" ");
  file.Value = awkward;
  file.SaveToFile(File("x.qzs"));

  TDemoFile loaded;
  loaded.LoadFromFile(File("x.qzs"));
  EXPECT_EQ(loaded.Title(), awkward);
  EXPECT_EQ(loaded.Memo(), u" ");
  EXPECT_EQ(loaded.Value, awkward);
  EXPECT_EQ(loaded.Name(), u"x");
  EXPECT_EQ(loaded.DateCreated(), file.DateCreated());
  EXPECT_FALSE(loaded.IsDirty());
  EXPECT_FALSE(loaded.IsUpgradePending());
  EXPECT_EQ(loaded.FileIO, std::vector<WideString>{File("x.qzs")});
}

TEST_F(ConfigFileTest, VersionsAndUpgrades) {
  // Without "Version" the file counts as current: no upgrade and no write-back.
  const WideString noVersion =
      u"<QZConfigFile><Desc DateModified=\"2020-01-01\" Title=\"T\"/><Def/></QZConfigFile>";
  WritePlain("nov.qzs", noVersion);
  TDemoFile current;
  current.LoadFromFile(File("nov.qzs"));
  EXPECT_EQ(current.Version(), 200);
  EXPECT_EQ(current.Upgrades, 0);
  EXPECT_EQ(Plain("nov.qzs"), noVersion);
  // A missing date reads as now.
  EXPECT_EQ(DateTimeToStrISO(current.DateCreated()), u"2024-03-05 14:07:09");

  // An older version whose upgrade does nothing is written back after every load, and keeps
  // its version.
  WritePlain("old.qzs",
             u"<QZConfigFile><Desc DateModified=\"2020-01-01\" DateCreated=\"2020-01-01\" "
             u"Title=\"T\" Version=\"150\"/><Def/></QZConfigFile>");
  TDemoFile old;
  old.LoadFromFile(File("old.qzs"));
  EXPECT_TRUE(old.IsUpgradePending());
  EXPECT_EQ(old.Upgrades, 1);
  EXPECT_EQ(Plain("old.qzs"),
            u"<QZConfigFile><Desc DateModified=\"2024-03-05 14:07:09\" "
            u"DateCreated=\"2020-01-01\" Title=\"T\" Version=\"150\"/><Def/></QZConfigFile>");

  // A newer version is read as it is.
  TDemoFile older;
  older.FCurrent = 100;
  older.LoadFromFile(File("old.qzs"));
  EXPECT_EQ(older.Version(), 150);
  EXPECT_EQ(older.Upgrades, 0);

  // A failed upgrade step: the message names the display title, nothing is written back, the
  // object keeps what it read.
  const WideString before = Plain("old.qzs");
  TDemoFile failing;
  failing.FailUpgrade = true;
  EXPECT_RAISES_MESSAGE(failing.LoadFromFile(File("old.qzs")), EQZConfigFile,
                        u"Your config file \"T\" is in an older format and can not be upgraded "
                        u"automatically, please contact us");
  EXPECT_EQ(failing.Title(), u"T");
  EXPECT_EQ(Plain("old.qzs"), before);
  EXPECT_TRUE(failing.FileIO.empty());
}

TEST_F(ConfigFileTest, LoadFailuresNameTheFile) {
  const auto loadError = [&](const std::string& name) {
    TDemoFile file;
    try {
      file.LoadFromFile(File(name));
    } catch (const EQZConfigFile& e) {
      return e.Message();
    }
    return WideString(u"no error");
  };
  const auto expected = [&](const std::string& name) {
    return u"Load config file \"" + File(name) + u"\" error";
  };
  // Missing file, foreign root, a comment beside the two children, one child only.
  EXPECT_EQ(loadError("missing.qzs"), expected("missing.qzs"));
  WritePlain("root.qzs", u"<Style><Desc Title=\"T\"/><Def/></Style>");
  EXPECT_EQ(loadError("root.qzs"), expected("root.qzs"));
  WritePlain("comment.qzs", u"<QZConfigFile><Desc Title=\"T\"/><!-- c --><Def/></QZConfigFile>");
  EXPECT_EQ(loadError("comment.qzs"), expected("comment.qzs"));
  WritePlain("one.qzs", u"<QZConfigFile><Desc Title=\"T\"/></QZConfigFile>");
  EXPECT_EQ(loadError("one.qzs"), expected("one.qzs"));

  // A file that does not decrypt is the broken-file error; text that is no XML the parse error.
  test::WriteFileBytes(Dir.Path() / "broken.qzs", std::string(17, 'x'));
  TDemoFile file;
  EXPECT_THROW(file.LoadFromFile(File("broken.qzs")), EDecodeFileError);
  WritePlain("bad.qzs", u"<QZConfigFile><Desc");
  EXPECT_THROW(file.LoadFromFile(File("bad.qzs")), Exception);

  // From a string the content error comes as it is.
  EXPECT_RAISES_MESSAGE(file.LoadFromString(u"<Other><Desc/><Def/></Other>", u"n"), EQZConfigFile,
                        u"Load config file content error");
}

TEST_F(ConfigFileTest, SaveFailureKeepsTheName) {
  TDemoFile file;
  file.SetName(u"kept");
  const WideString target = File("no-such-folder/a.qzs");
  EXPECT_RAISES_MESSAGE(file.SaveToFile(target), EQZConfigFile,
                        u"Save config file \"" + target + u"\" error. " + SysErrorMessage(ENOENT));
  EXPECT_EQ(file.Name(), u"kept");
  EXPECT_TRUE(file.FileIO.empty());
}

TEST_F(ConfigFileTest, SettersAssignAndEmptiness) {
  TDemoFile file;
  EXPECT_TRUE(file.IsEmpty());
  EXPECT_EQ(file.Version(), 200);
  file.SetTitle(u"");
  EXPECT_FALSE(file.IsDirty());  // the same value changes nothing
  file.SetTitle(u"T");
  EXPECT_TRUE(file.IsDirty());
  file.SetName(u"n");
  EXPECT_FALSE(file.IsEmpty());

  TDemoFile copy;
  copy.FCurrent = 213;
  EXPECT_EQ(copy.Version(), 213);
  copy.SetIsDirty(true);
  copy.Assign(file);
  EXPECT_EQ(copy.Title(), u"T");
  EXPECT_EQ(copy.Name(), u"n");
  EXPECT_EQ(copy.Version(), 200);
  EXPECT_FALSE(copy.IsDirty());
  EXPECT_EQ(copy.GetDisplayTitle(), u"T");

  TPersistent other;
  EXPECT_THROW(copy.Assign(other), EConvertError);
}

TEST(ConfigFileErrorsTest, Messages) {
  const std::vector<std::pair<std::function<void()>, WideString>> cases = {
      {[] { RaiseConfigFileError(u"text"); }, u"text"},
      {[] { RaiseSaveConfigFileError(u"/a/b.qzs", 0); }, u"Save config file \"/a/b.qzs\" error"},
      {[] { RaiseSaveConfigFileError(u"/a/b.qzs", EROFS); },
       u"Save config file \"/a/b.qzs\" error. " + SysErrorMessage(EROFS)},
      {[] { RaiseDependedModuleError(u"T"); },
       u"The depended module of your config file \"T\" is not found, please contact us"},
  };
  for (const auto& [raise, message] : cases) {
    EXPECT_RAISES_MESSAGE(raise(), EQZConfigFile, message);
  }
}

}  // namespace
}  // namespace qz
