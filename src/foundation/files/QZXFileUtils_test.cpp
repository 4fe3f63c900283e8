#include "foundation/files/QZXFileUtils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemFolders.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// A scratch folder with helpers that speak the system's UTF-16 names.
class FilesTest : public ::testing::Test {
 protected:
  WideString W(const std::string& rel) const { return SysPathToWide(dir.Dir() + rel); }
  fs::path P(const std::string& rel) const { return dir.Path() / rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    fs::create_directories(P(rel).parent_path());
    test::WriteFileBytes(P(rel), bytes);
  }
  std::string Get(const std::string& rel) const { return test::ReadFileBytes(P(rel)); }

  test::TempDir dir;
};

TEST(PathPartsTest, SplitAtEitherSeparator) {
  const struct {
    const char16_t* s;
    const char16_t* path;
    const char16_t* name;
    const char16_t* ext;
    const char16_t* base;
  } cases[] = {
      {u"C:\\a\\b.txt", u"C:\\a\\", u"b.txt", u".txt", u"b"},
      {u"/home/u/x.tar.gz", u"/home/u/", u"x.tar.gz", u".gz", u"x.tar"},
      {u"/a.b/c", u"/a.b/", u"c", u"", u"c"},
      {u"dir\\sub/.hidden", u"dir\\sub/", u".hidden", u".hidden", u""},
      {u"plain", u"", u"plain", u"", u"plain"},
      {u"/folder/", u"/folder/", u"", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToAscii(c.s));
    EXPECT_EQ(WideExtractFilePath(c.s), c.path);
    EXPECT_EQ(WideExtractFileName(c.s), c.name);
    EXPECT_EQ(WideExtractFileExt(c.s), c.ext);
    EXPECT_EQ(WideExtractFileBaseName(c.s), c.base);
  }
}

TEST(PathPartsTest, ChangeExtensionAndTrailingDelimiters) {
  EXPECT_EQ(WideChangeFileExt(u"C:\\a\\b.txt", u"_ExLog.log"), u"C:\\a\\b_ExLog.log");
  EXPECT_EQ(WideChangeFileExt(u"/x/prog", u"_ExLog.log"), u"/x/prog_ExLog.log");
  EXPECT_EQ(WideChangeFileExt(u"/x.d/prog", u".so"), u"/x.d/prog.so");
  EXPECT_EQ(WideChangeFileExt(u"a.txt", u""), u"a");
  EXPECT_EQ(WideExcludeTrailingPathDelimiter(u"/a/b//"), u"/a/b/");
  EXPECT_EQ(WideExcludeTrailingPathDelimiter(u"C:\\a\\"), u"C:\\a");
  EXPECT_EQ(WideExcludeTrailingPathDelimiter(u"a"), u"a");
  EXPECT_EQ(WideIncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(WideIncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  EXPECT_EQ(WideIncludeTrailingPathDelimiter(u""), u"");
}

TEST(SysPathTest, NamesRoundTrip) {
  EXPECT_EQ(WideToSysPath(u"/t/\u4e2d\u00e9"), "/t/\xE4\xB8\xAD\xC3\xA9");
  EXPECT_EQ(WideToSysPath(u"\U0001F600"), "\xF0\x9F\x98\x80");  // one sequence for the pair
  // Bytes that are not UTF-8 survive the trip through UTF-16.
  for (const std::string& raw :
       {std::string("a\xFF"
                    "b"),
        std::string("\xC3"), std::string("\xE4\xB8"), std::string("\xED\xA0\x80"),
        std::string("\xC0\xAF"), std::string("ok\xF0\x9F\x98\x80")}) {
    EXPECT_EQ(WideToSysPath(SysPathToWide(raw)), raw);
  }
  EXPECT_EQ(SysPathToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST_F(FilesTest, ExistenceTests) {
  Put("f.txt", "x");
  fs::create_directory(P("d"));
  EXPECT_TRUE(WideFileExists(W("f.txt")));
  EXPECT_FALSE(WideFileExists(W("d")));
  EXPECT_FALSE(WideFileExists(W("missing")));
  EXPECT_FALSE(WideFileExists(W("f.txt/below")));
  EXPECT_FALSE(WideFileExists(W("f.txt") + WideString(1, u'\0') + u"x"));
  EXPECT_FALSE(WideFileExists(u""));
  EXPECT_TRUE(WideDirectoryExists(W("d")));
  EXPECT_FALSE(WideDirectoryExists(W("f.txt")));
  {
    TWideFileStream held(W("f.txt"), fmOpenReadWrite | fmShareExclusive);
    EXPECT_TRUE(WideFileExists(W("f.txt")));  // a file in use still exists
  }
  EXPECT_TRUE(WideFileExistsByFind(W("f.*")));
  EXPECT_FALSE(WideFileExistsByFind(W("d*")));  // only a folder matches
  EXPECT_FALSE(WideFileExistsByFind(W("g?.txt")));

  TWideFindData data;
  ASSERT_TRUE(GetWideFindData(W("?.txt"), data));
  EXPECT_EQ(data.FileName, u"f.txt");
  EXPECT_EQ(data.Size, 1);
  EXPECT_FALSE(data.Directory);
}

TEST_F(FilesTest, DeleteAndCreate) {
  Put("f", "x");
  EXPECT_TRUE(WideDeleteFile(W("f")));
  EXPECT_FALSE(WideDeleteFile(W("f")));
  EXPECT_TRUE(WideCreateDir(W("d")));
  EXPECT_FALSE(WideCreateDir(W("d")));
  EXPECT_FALSE(WideDeleteFile(W("d")));  // not a file
  EXPECT_TRUE(WideRemoveDir(W("d")));
}

TEST_F(FilesTest, ForceDirectories) {
  EXPECT_TRUE(WideForceDirectories(W("a/b/c/")));
  EXPECT_TRUE(WideDirectoryExists(W("a/b/c")));
  EXPECT_TRUE(WideForceDirectories(W("a/b/c")));  // exists already
  Put("file", "x");
  EXPECT_FALSE(WideForceDirectories(W("file/sub")));
  EXPECT_RAISES_MESSAGE(WideForceDirectories(u""), EInOutError, u"Unable to create directory");
}

// The folders the system makes hold per-user data (settings with a mail password among them):
// whatever the file-creation mask, nobody else may look inside them.
TEST_F(FilesTest, FoldersAreCreatedPrivate) {
  test::TScopedUmask mask(022);
  Put("src/sub/f.txt", "x");
  fs::create_directory(P("open"));
  fs::permissions(P("open"), fs::perms(0755));
  struct Case {
    const char* what;
    std::function<bool()> make;
    std::vector<std::string> created;
  };
  const std::vector<Case> cases = {
      {"one folder", [&] { return WideCreateDir(W("one")); }, {"one"}},
      {"every missing level",
       [&] { return WideForceDirectories(W("a/b/c/")); },
       {"a", "a/b", "a/b/c"}},
      {"below a folder that exists",
       [&] { return WideForceDirectories(W("open/new")); },
       {"open/new"}},
      {"a copied tree",
       [&] { return WideCopyFolder(W("src"), W("copy/dst")); },
       {"copy", "copy/dst", "copy/dst/sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make());
    for (const auto& folder : c.created) {
      EXPECT_EQ(fs::status(P(folder)).permissions() & fs::perms::all, fs::perms(0700)) << folder;
    }
  }
  // A folder the system did not make keeps the mode its owner gave it.
  EXPECT_EQ(fs::status(P("open")).permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(FilesTest, FileWriteTimeIsLocalWithMilliseconds) {
  Put("f", "x");
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const timespec times[2] = {{mktime(&local), 250000000}, {mktime(&local), 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, P("f").c_str(), times, 0), 0);
  // 2024-03-05 is day 45356 after 1899-12-30.
  const double expected = 45356 + (14 * 3600 + 7 * 60 + 9.25) / 86400.0;
  EXPECT_NEAR(GetFileWriteTime(W("f")), expected, 1e-9);
  EXPECT_EQ(GetFileWriteTime(W("missing")), 0);
}

TEST_F(FilesTest, StreamsReadWriteAndRaise) {
  {
    TWideFileStream s(W("new.bin"));  // missing: created
    s.WriteBuffer("abcdef", 6);
    s.SetSize(3);
    EXPECT_EQ(s.GetPosition(), 3);
    s.WriteBuffer("Z", 1);
  }
  EXPECT_EQ(Get("new.bin"), "abcZ");
  {
    TWideFileStream s(W("new.bin"));  // exists: opened, not emptied
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "abcZ");
  }
  try {
    TWideFileStream s(W("missing.bin"), fmOpenRead);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + W("missing.bin") + u"\". ", 0), 0u);
  }
  EXPECT_RAISES_MESSAGE(
      TWideFileStream(W("nofolder/x"), fmCreate), EFCreateError,
      u"Cannot create file \"" + W("nofolder/x") + u"\". " + SysErrorMessage(ENOENT));
  EXPECT_THROW(TWideFileStream(SysPathToWide(dir.Dir()), fmOpenRead), EFOpenError);
}

TEST_F(FilesTest, SharingModesAmongStreams) {
  Put("f", "content");
  {
    TWideFileStream reader(W("f"), fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TWideFileStream(W("f"), fmOpenRead | fmShareDenyWrite));
    EXPECT_NO_THROW(TWideFileStream(W("f"), fmOpenRead | fmShareDenyNone));
    EXPECT_THROW(TWideFileStream(W("f"), fmOpenReadWrite), EFOpenError);
    // Creating over a file in use fails and leaves it as it was.
    try {
      TWideFileStream(W("f"), fmCreate);
      FAIL() << "no exception";
    } catch (const EFCreateError& e) {
      EXPECT_NE(e.Message().find(u"being used by another process"), WideString::npos);
    }
  }
  EXPECT_EQ(Get("f"), "content");
  {
    TWideFileStream s(W("f"), fmCreate);  // free again: emptied
  }
  EXPECT_EQ(Get("f"), "");
}

TEST_F(FilesTest, SilentStreamNeverRaises) {
  TSilentWideFileStream bad(W("nofolder/x"), fmOpenRead);
  EXPECT_FALSE(bad.HandleValid());
  char c = 0;
  EXPECT_EQ(bad.Read(&c, 1), 0);
  EXPECT_EQ(bad.Write("x", 1), 0);
  EXPECT_NO_THROW(bad.SetSize(0));

  TSilentWideFileStream good(W("y"));
  EXPECT_TRUE(good.HandleValid());
  EXPECT_EQ(good.Write("xy", 2), 2);

  fs::create_symlink(P("y"), P("link"));
  TSilentWideFileStream viaLink(W("link"), fmOpenRead | fmNoFollowLinks);
  EXPECT_FALSE(viaLink.HandleValid());
}

TEST(FileToolsTest, TrimAndSanitize) {
  EXPECT_EQ(WideTrimRightChar(u"name__ \t_", u'_'), u"name");
  EXPECT_EQ(WideTrimRightChar(u"a_b", u'_'), u"a_b");
  EXPECT_EQ(SanitizeFileName(u"a/b:c*d?.txt", u'_'), u"a_b_c_d__txt");
  EXPECT_EQ(SanitizeFileName(u"Report <1>.", u'-'), u"Report -1");
  EXPECT_EQ(SanitizeFileName(u"\u4e2d|\u2044", u'_'), u"\u4e2d_\u2044");  // above U+00FF kept
  EXPECT_EQ(SanitizeFileName(u"x\r\n\"\\", u'_'), u"x");
}

TEST_F(FilesTest, CopyFile) {
  Put("src", "new");
  Put("dst", "old");
  EXPECT_FALSE(WideCopyFile(W("src"), W("dst"), false));
  EXPECT_EQ(Get("dst"), "old");
  EXPECT_TRUE(WideCopyFile(W("src"), W("dst"), true));
  EXPECT_EQ(Get("dst"), "new");
  EXPECT_TRUE(WideCopyFile(W("src"), W("fresh"), false));
  EXPECT_EQ(Get("fresh"), "new");
  EXPECT_EQ(fs::last_write_time(P("fresh")), fs::last_write_time(P("src")));
  EXPECT_FALSE(WideCopyFile(W("missing"), W("other"), true));
  EXPECT_FALSE(fs::exists(P("other")));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

// The lines of a list, sorted: a folder's order is the file system's.
std::vector<WideString> SortedLines(const TWideStringList& list) {
  std::vector<WideString> lines;
  for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(FilesTest, ListFoldersAndFiles) {
  Put("top/a.txt", "");
  Put("top/b.dat", "");
  Put("top/.hidden.txt", "");
  fs::create_directories(P("top/sub1"));
  fs::create_directories(P("top/.git"));
  TWideStringList list;
  list.Add(u"kept");  // the functions append
  EXPECT_TRUE(WideListSubFolders(W("top"), list, false));
  EXPECT_EQ(SortedLines(list), (std::vector<WideString>{u"kept", u"sub1"}));
  list.Clear();
  EXPECT_TRUE(WideListSubFolders(W("top/"), list, true));
  EXPECT_EQ(SortedLines(list), std::vector<WideString>{W("top/sub1")});
  EXPECT_FALSE(WideListSubFolders(W("nothere"), list, false));

  list.Clear();
  EXPECT_TRUE(WideListFiles(W("top"), u"*.*", list, false));
  EXPECT_EQ(SortedLines(list), (std::vector<WideString>{u"a.txt", u"b.dat"}));
  list.Clear();
  EXPECT_TRUE(WideListFiles(W("top"), u"*.txt", list, true));
  EXPECT_EQ(SortedLines(list), std::vector<WideString>{W("top/a.txt")});
  EXPECT_FALSE(WideListFiles(W("top"), u"?.none", list, false));
}

TEST_F(FilesTest, CopyFolderNeverFollowsLinks) {
  Put("outside/secret", "s");
  Put("src/a.txt", "A");
  Put("src/sub/deep/b.txt", "B");
  fs::create_directory_symlink(P("outside"), P("src/linkdir"));
  fs::create_symlink(P("outside/secret"), P("src/linkfile"));
  // A link planted in the destination where a copied folder goes.
  fs::create_directories(P("dst"));
  fs::create_directory_symlink(P("outside"), P("dst/sub"));

  EXPECT_TRUE(WideCopyFolder(W("src"), W("dst")));
  EXPECT_EQ(Get("dst/a.txt"), "A");
  EXPECT_EQ(Get("dst/sub/deep/b.txt"), "B");
  EXPECT_FALSE(fs::is_symlink(P("dst/sub")));
  EXPECT_FALSE(fs::exists(P("outside/deep")));  // nothing written through the planted link
  EXPECT_TRUE(fs::is_symlink(P("dst/linkdir")));
  EXPECT_TRUE(fs::is_symlink(P("dst/linkfile")));
  EXPECT_EQ(fs::read_symlink(P("dst/linkdir")), P("outside"));

  EXPECT_FALSE(WideCopyFolder(W("nothere"), W("dst2")));
  EXPECT_TRUE(WideCopyFolder(W("src/sub"), W("new/level")));  // Dest created
  EXPECT_EQ(Get("new/level/deep/b.txt"), "B");
}

TEST_F(FilesTest, DeleteFolderNeverFollowsLinks) {
  Put("outside/keep", "k");
  Put("victim/a", "");
  Put("victim/sub/.b", "");
  fs::create_directory_symlink(P("outside"), P("victim/sub/link"));
  fs::create_directory_symlink(P("outside"), P("toplink"));

  EXPECT_TRUE(WideDeleteFolder(W("victim")));
  EXPECT_FALSE(fs::exists(P("victim")));
  EXPECT_TRUE(WideDeleteFolder(W("toplink")));  // the link goes, not what it points at
  EXPECT_FALSE(fs::is_symlink(P("toplink")));
  EXPECT_EQ(Get("outside/keep"), "k");
  EXPECT_TRUE(WideDeleteFolder(W("victim")));  // missing: nothing to do
}

class SpecialFoldersTest : public FilesTest {
 protected:
  void SetUp() override {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    folders = fixed.get();
    folders->FModuleFileName = dir.Dir() + "bin/libQZWordAddin2.so";
    folders->FModuleIsLibrary = true;
    folders->FAppData = dir.Dir() + "home/.config";
    folders->FDocuments = dir.Dir() + "home/Documents";
    folders->FTemp = dir.Dir() + "run";
    lent.emplace(platform::ProcessSystemFolders, std::move(fixed));
  }
  void TearDown() override { lent.reset(); }

  platform::TFixedSystemFolders* folders = nullptr;
  std::optional<TScopedProcessObject<platform::ISystemFolders>> lent;
};

TEST_F(SpecialFoldersTest, FoldersEndWithSlashAndAreCreated) {
  EXPECT_EQ(GetThisModuleFileName(), W("bin/libQZWordAddin2.so"));
  EXPECT_EQ(GetThisModuleFolder(), W("bin/"));
  EXPECT_TRUE(ThisModuleIsLibrary());
  EXPECT_EQ(GetTempFolder(), W("run/"));
  EXPECT_EQ(GetAppDataFolder(), W("home/.config/"));
  EXPECT_TRUE(fs::is_directory(P("home/.config")));
  EXPECT_EQ(fs::status(P("home/.config")).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(GetPersonalFolder(), W("home/Documents/"));
  EXPECT_EQ(GetSpecialFolderPath(0x0027), u"");  // a folder this system never asks for
  folders->FAppData.clear();
  folders->FTemp.clear();
  EXPECT_EQ(GetAppDataFolder(), u"");
  EXPECT_EQ(GetTempFolder(), u"");
}

}  // namespace
}  // namespace qz
