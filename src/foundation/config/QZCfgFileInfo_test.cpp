#include "foundation/config/QZCfgFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// The user's folders in a scratch folder: application data in "data", documents in "docs".
class CfgFileInfoTest : public ::testing::Test {
 protected:
  WideString W(const std::string& rel) const { return SysPathToWide(dir.Dir() + rel); }
  void Touch(const std::string& rel) const {
    fs::create_directories((dir.Path() / rel).parent_path());
    test::WriteFileBytes(dir.Path() / rel, "x");
  }

  test::TScratchFolders dir;
};

TEST_F(CfgFileInfoTest, KindsAnswerTheirTexts) {
  struct Case {
    TQZConfigFileType kind;
    const char16_t *caption, *plural, *both, *filter, *ext, *rel, *shortCaption, *shortPlural;
  };
  const Case cases[] = {
      {cftUnknown, u"", u"", u"", u"", u"", u"", u"", u""},
      {cftConn, u"Online Database", u"Online Databases", u"Online Database(s)",
       u"Online Database File|*.qzc|Any File|*.*", u".qzc", u"Connections/", u"Database",
       u"Databases"},
      {cftFilter, u"Filter", u"Filters", u"Filter(s)", u"Filter File|*.qzf|Any File|*.*", u".qzf",
       u"Filters/", u"Filter", u"Filters"},
      {cftStyle, u"Style", u"Styles", u"Style(s)", u"Style File|*.qzs|Any File|*.*", u".qzs",
       u"Styles/", u"Style", u"Styles"},
      {cftTheme, u"Theme", u"Themes", u"Theme(s)", u"Theme File|*.qzm|Any File|*.*", u".qzm",
       u"Themes/", u"Theme", u"Themes"},
      {cftFulltextDB, u"Fulltext Database", u"Fulltext Databases", u"Fulltext Database(s)",
       u"Fulltext Database File|*.qzu|Any File|*.*", u".qzu", u"FulltextDBs/", u"Database",
       u"Databases"},
      {cftRecognizer, u"Recognizer", u"Recognizers", u"Recognizer(s)",
       u"Recognizer File|*.qzr|Any File|*.*", u".qzr", u"Recognizers/", u"Recognizer",
       u"Recognizers"},
  };
  for (const Case& c : cases) {
    const TCfgFileInfoMatrix& m = *CfgFileInfoMatrices[c.kind];
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(m.Caption(), c.caption);
    EXPECT_EQ(m.CaptionPlur(), c.plural);
    EXPECT_EQ(m.CaptionBoth(), c.both);
    EXPECT_EQ(m.DlgFilter(), c.filter);
    EXPECT_EQ(m.FileExt(), c.ext);
    EXPECT_EQ(m.RelPath(), c.rel);
    EXPECT_EQ(m.CaptionShort(), c.shortCaption);
    EXPECT_EQ(m.CaptionShortPlur(), c.shortPlural);
  }
  EXPECT_EQ(CfgFileInfoMatrices[cftStyle], &TCfgFileInfoMatrixStyle::Class());
  EXPECT_EQ(TCfgFileInfoMatrixFTDB::Class().RelDir(), u"FulltextDBs");
}

TEST_F(CfgFileInfoTest, FoldersAndFileNames) {
  const TCfgFileInfoMatrix& style = TCfgFileInfoMatrixStyle::Class();
  EXPECT_EQ(style.PathSysBase(), W("data/Bibrix/"));
  EXPECT_EQ(style.PathDataBase(), W("data/Bibrix/"));
  EXPECT_EQ(style.PathUserBase(), W("docs/Bibrix/"));
  EXPECT_EQ(style.PathSys(), W("data/Bibrix/Styles/"));
  EXPECT_EQ(style.PathData(), W("data/Bibrix/Styles/"));
  EXPECT_EQ(style.PathUser(), W("docs/Bibrix/Styles/"));
  EXPECT_EQ(style.FileNameSys(u"APA"), W("data/Bibrix/Styles/APA.qzs"));
  EXPECT_EQ(style.FileNameUser(u"My Style v.2"), W("docs/Bibrix/Styles/My Style v.2.qzs"));
  EXPECT_EQ(style.FileName(u"APA", true), style.FileNameUser(u"APA"));
  EXPECT_EQ(style.FileName(u"APA", false), style.FileNameSys(u"APA"));
  EXPECT_EQ(style.FileNameData(u"user.dat"), W("data/Bibrix/Styles/user.dat"));
  // The null kind has no extension and no folder of its own.
  EXPECT_EQ(TCfgFileInfoMatrixNull::Class().FileNameSys(u"x"), W("data/Bibrix/x"));
  EXPECT_EQ(TCfgFileInfoMatrixNull::Class().FileNameUser(u"x"), W("docs/Bibrix/x"));
}

TEST_F(CfgFileInfoTest, FileExistsLooksAtTheSystemFolderFirst) {
  const TCfgFileInfoMatrix& style = TCfgFileInfoMatrixStyle::Class();
  Touch("data/Bibrix/Styles/Both.qzs");
  Touch("docs/Bibrix/Styles/Both.qzs");
  Touch("docs/Bibrix/Styles/Mine.qzs");
  fs::create_directories(dir.Path() / "data/Bibrix/Styles/Folder.qzs");

  bool isUser = true;
  EXPECT_TRUE(style.FileExists(u"Both", &isUser));
  EXPECT_FALSE(isUser);
  EXPECT_TRUE(style.FileExists(u"Mine", &isUser));
  EXPECT_TRUE(isUser);
  isUser = false;
  EXPECT_FALSE(style.FileExists(u"None", &isUser));
  EXPECT_FALSE(isUser);
  isUser = true;
  EXPECT_FALSE(style.FileExists(u"None", &isUser));
  EXPECT_TRUE(isUser);  // untouched
  EXPECT_TRUE(style.FileExists(u"Mine"));
  EXPECT_FALSE(style.FileExistsSys(u"Folder"));
  EXPECT_FALSE(style.FileExistsUser(u"Both.qzs"));
}

TEST_F(CfgFileInfoTest, NamesThatWouldLeaveTheFolderAreRefused) {
  const TCfgFileInfoMatrix& style = TCfgFileInfoMatrixStyle::Class();
  // Files a crafted name would reach from the style folders.
  Touch("data/Bibrix/Outside.qzs");
  Touch("docs/Bibrix/Outside.qzs");
  Touch("data/Bibrix/Styles/sub/Inner.qzs");
  const WideString bad[] = {
      u"../Outside", u"..\\Outside",           u"sub/Inner",  u"sub\\Inner", u".",
      u"..",         WideString(u"APA\0x", 5), u"/etc/passwd"};
  for (const WideString& name : bad) {
    SCOPED_TRACE(WideToAscii(name));
    EXPECT_FALSE(IsValidConfigFileName(name));
    EXPECT_THROW(style.FileNameSys(name), EConfigFileName);
    EXPECT_THROW(style.FileNameUser(name), EConfigFileName);
    EXPECT_THROW(style.FileName(name, true), EConfigFileName);
    EXPECT_THROW(style.FileNameData(name), EConfigFileName);
    bool isUser = true;
    EXPECT_FALSE(style.FileExists(name, &isUser));
    EXPECT_TRUE(isUser);
    EXPECT_FALSE(style.FileExistsSys(name));
    EXPECT_FALSE(style.FileExistsUser(name));
  }
  try {
    style.FileNameSys(u"../Outside");
    FAIL();
  } catch (const EConfigFileName& e) {
    EXPECT_NE(e.Message().find(u"\"../Outside\""), WideString::npos);
  }
  for (const WideString& good : {WideString(u"APA"), WideString(u"Nature v.2"), WideString(u"...x"),
                                 WideString(u"a..b"), WideString()}) {
    EXPECT_TRUE(IsValidConfigFileName(good));
  }
}

TEST_F(CfgFileInfoTest, EnsurePathCreatesTheFolderOrFails) {
  test::TScopedUmask mask(022);
  const TCfgFileInfoMatrix& theme = TCfgFileInfoMatrixTheme::Class();
  EXPECT_TRUE(theme.EnsurePathData());
  EXPECT_TRUE(fs::is_directory(dir.Path() / "data/Bibrix/Themes"));
  // The product's data folder and the kind's folder inside it are the user's alone.
  for (const char* folder : {"data/Bibrix", "data/Bibrix/Themes"}) {
    EXPECT_EQ(fs::status(dir.Path() / folder).permissions() & fs::perms::all, fs::perms(0700))
        << folder;
  }
  EXPECT_TRUE(theme.EnsurePathData());
  // A file where the documents folder should be: the folder cannot be made.
  Touch("docs/Bibrix");
  EXPECT_THROW(theme.EnsurePathUser(), EAssertionFailed);
}

TEST_F(CfgFileInfoTest, DialogTexts) {
  const TCfgFileInfoMatrix& style = TCfgFileInfoMatrixStyle::Class();
  EXPECT_EQ(style.MsgNameAlreadyExists(u"APA"), u"Style file \"APA.qzs\" already exists");
  EXPECT_EQ(style.MsgFileNameNotEmpty(), u"Please input a name for Style.");
  EXPECT_EQ(TCfgFileInfoMatrixConn::Class().MsgModifySysFile(),
            u"Modifications to a system Online Database file will be discarded in the next "
            u"installation, continue?\r\n(It is recommended to use <Save As> to create a certain "
            u"user Online Database file.)");
  EXPECT_EQ(style.MsgNewFileName(), u"New Style File Name:");
  EXPECT_EQ(style.MsgNewName(), u"Please enter a name for your new Style");
  EXPECT_EQ(style.MsgNewTitle(), u"New Style Title:");
}

}  // namespace
}  // namespace qz
