#include "foundation/encoding/QZXIOUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/QZBuildProfile.h"
#include "foundation/encoding/QZXCrypters.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using enum TTextFileEncoding;

class IOUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemAnsiCodePage(1252); }
  void TearDown() override { SetBuildProfile(TBuildProfile::bpWordAddinX64); }

  fs::path PathOf(const std::string& name) const { return FDir.Path() / name; }
  WideString NameOf(const std::string& name) const { return UTF8ToWide(PathOf(name).string()); }
  WideString Write(const std::string& name, const std::string& bytes) const {
    test::WriteFileBytes(PathOf(name), bytes);
    return NameOf(name);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir.Path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir FDir;
  platform::TScopedMemoryServices FServices;
};

// ----- encoding detection ---------------------------------------------------------------------

TEST_F(IOUtilsTest, DetectsEncodingFromMarksZeroBytesAndUtf8Sequences) {
  const std::string ascii64k(65536, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    TTextFileEncoding encoding;
  };
  const std::vector<Case> cases = {
      {"empty", "", tfeAnsi},
      {"pure ASCII", "hello", tfeAnsi},
      {"UTF-16LE mark",
       "\xFF\xFE"
       "A\0"s,
       tfeUtf16LE},
      {"UTF-16BE mark", "\xFE\xFF\0A"s, tfeUtf16BE},
      {"UTF-16LE without mark", "A\0B\0"s, tfeUtf16LE},
      {"UTF-16BE without mark is taken for LE", "\0A\0B"s, tfeUtf16LE},
      {"a zero byte among the first two only", "\0Abc"s, tfeAnsi},
      {"odd size is never UTF-16",
       "\xFF\xFE"
       "A",
       tfeAnsi},
      {"odd size with zero bytes", "A\0B"s, tfeAnsi},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", tfeUtf8},
      {"UTF-8 two-byte", "caf\xC3\xA9!", tfeUtf8},
      {"UTF-8 three- and four-byte", "\xE4\xBD\xA0\xF0\x9F\x98\x80", tfeUtf8},
      {"encoded surrogate passes", "x\xED\xA0\xBD\xED\xB8\x80", tfeUtf8},
      {"ANSI byte before a blank", "caf\xE9 x", tfeAnsi},
      {"overlong lead", "\xC0\x80x", tfeAnsi},
      {"above U+10FFFF", "\xF4\x90\x80\x80x", tfeAnsi},
      {"E0 needs A0..BF", "\xE0\x9F\x80x", tfeAnsi},
      {"stray continuation", "ab\x80", tfeAnsi},
      // A file that ends inside a sequence is not UTF-8: ANSI text ending in an accented letter.
      {"ANSI letter at the very end", "caf\xE9", tfeAnsi},
      {"UTF-8 cut at the end", "ab\xE4\xBD", tfeAnsi},
      {"first 64 KiB pure ASCII", ascii64k + "\xC3\xA9", tfeAnsi},
      // Cut by the end of the 64 KiB window, not by the end of the file: the rest is not read.
      {"three bytes across the 64 KiB mark", std::string(65535, 'a') + "\xE4\xBD\xA0!", tfeUtf8},
      {"invalid beyond the window is not seen", "\xC3\xA9" + std::string(65534, 'a') + "\xFF!",
       tfeUtf8},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(TBytes(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(DetectStreamEncoding(stream), c.encoding) << c.what;
    EXPECT_EQ(DetectFileEncoding(Write("detect.txt", c.bytes)), c.encoding) << c.what;
  }
}

TEST_F(IOUtilsTest, MissingOrUnreadableFilesAreAnsi) {
  EXPECT_EQ(DetectFileEncoding(NameOf("missing.txt")), tfeAnsi);
  fs::create_directory(PathOf("folder"));
  EXPECT_EQ(DetectFileEncoding(NameOf("folder")), tfeAnsi);
}

// ----- text files -----------------------------------------------------------------------------

TEST_F(IOUtilsTest, LoadsTextInEachEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    WideString text;
  };
  const std::vector<Case> cases = {
      {"UTF-16LE mark dropped",
       "\xFF\xFE"
       "A\0\x60\x4F"s,
       u"A\x4F60"},
      {"UTF-16LE mark alone is the text", "\xFF\xFE", u"\xFEFF"},
      {"UTF-16LE without mark", "h\0i\0"s, u"hi"},
      // The whole big-endian text is swapped, not only the part before a U+0000.
      {"UTF-16BE with U+0000", "\xFE\xFF\0A\0\0\0B"s, WideString(u"A\0B", 3)},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       u"caf\xE9"},
      {"UTF-8 mark alone is the text", "\xEF\xBB\xBF", u"\xFEFF"},
      {"ANSI in code page 1252", "caf\xE9 \x80 x", u"caf\xE9 \x20AC x"},
      {"empty file", "", u""},
  };
  for (const auto& c : cases) {
    WideString text = u"stale";
    EXPECT_TRUE(LoadTextFile(Write("load.txt", c.bytes), text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST_F(IOUtilsTest, LoadTextFileAsDecodesAsTold) {
  const WideString name = Write("as.txt", "\xC4\xE3\xBA\xC3");
  WideString text;
  ASSERT_TRUE(LoadTextFileAs(name, tfeAnsi, text));
  EXPECT_EQ(text, u"\xC4\xE3\xBA\xC3");
  SetSystemAnsiCodePage(936);
  ASSERT_TRUE(LoadTextFileAs(name, tfeAnsi, text));
  EXPECT_EQ(text, u"\x4F60\x597D");
  // Standard UTF-8 decoding: ill-formed bytes and the system's encoded surrogates are U+FFFD,
  // unlike UTF8ToWide.
  ASSERT_TRUE(LoadTextFileAs(Write("bad.txt",
                                   "a\xFF"
                                   "b"),
                             tfeUtf8, text));
  EXPECT_EQ(text,
            u"a\xFFFD"
            "b");
  ASSERT_TRUE(LoadTextFileAs(Write("cesu.txt", WideToUTF8(u"\xD83D\xDE00")), tfeUtf8, text));
  EXPECT_EQ(text.find_first_not_of(u'\xFFFD'), WideString::npos);
  ASSERT_TRUE(LoadTextFileAs(Write("utf8.txt", "\xF0\x9F\x98\x80"), tfeUtf8, text));
  EXPECT_EQ(text, u"\xD83D\xDE00");
}

TEST_F(IOUtilsTest, StrictUtf8OfTheX86AndReportSenderBuilds) {
  const std::vector<std::pair<std::string, WideString>> cases = {
      {"a\xC3\xA9\xE4\xBD\xA0", u"a\xE9\x4F60"},
      {"a\xC3", u""},
      {"a\xC3x", u""},
      {"\x80x", u""},
      {"x\xF0\x9F\x98\x80", u""},
  };
  for (auto profile : {TBuildProfile::bpWordAddinX86, TBuildProfile::bpReportSender}) {
    SetBuildProfile(profile);
    for (const auto& [bytes, wide] : cases) {
      EXPECT_EQ(UTF8BOMToWide(bytes.data(), static_cast<int32_t>(bytes.size())), wide) << bytes;
    }
  }
  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  EXPECT_EQ(UTF8BOMToWide("a\xC3x", 3), u"a\xFFFDx");
}

TEST_F(IOUtilsTest, TextLoadFailuresAnswerFalseWithEmptyText) {
  WideString text = u"stale";
  EXPECT_FALSE(LoadTextFile(NameOf("missing.txt"), text));
  EXPECT_EQ(text, u"");
  fs::create_directory(PathOf("folder"));
  text = u"stale";
  EXPECT_FALSE(LoadTextFileAs(NameOf("folder"), tfeUtf8, text));
  EXPECT_EQ(text, u"");
  Write("cut", "text");
  EXPECT_FALSE(LoadTextFile(NameOf("cut") + WideString(1, u'\0') + u".txt", text));
}

TEST_F(IOUtilsTest, FilesOfTwoGigabytesAndMoreAreNotRead) {
  // A sparse file: its size is what counts, nothing is written to disk.
  const fs::path big = PathOf("big.dat");
  test::WriteFileBytes(big, "");
  std::error_code ec;
  fs::resize_file(big, (uintmax_t{1} << 32) + 20, ec);
  if (ec) GTEST_SKIP() << "no sparse files here";
  WideString text = u"stale";
  RawByteString bytes = "stale";
  EXPECT_FALSE(LoadTextFile(NameOf("big.dat"), text));
  errno = 0;
  EXPECT_FALSE(LoadFileBytes(NameOf("big.dat"), bytes, false));
  EXPECT_EQ(errno, EFBIG);  // the cause a caller reports
  EXPECT_EQ(bytes, "stale");
}

// ----- data files -----------------------------------------------------------------------------

TEST_F(IOUtilsTest, EncryptedBytesRoundTripAndFileSizes) {
  const std::vector<std::pair<size_t, size_t>> cases = {{0, 0},   {1, 16},  {11, 16}, {12, 16},
                                                        {13, 32}, {16, 32}, {20, 32}, {28, 32}};
  for (const auto& [length, size] : cases) {
    const std::string plain(length, 'x');
    const WideString name = NameOf("data.dat");
    ASSERT_TRUE(SaveFileBytes(name, plain, true)) << length;
    const std::string file = test::ReadFileBytes(PathOf("data.dat"));
    EXPECT_EQ(file.size(), size) << length;
    EXPECT_EQ(file, EncryptBytes(plain)) << length;
    RawByteString bytes = "stale";
    ASSERT_TRUE(LoadFileBytes(name, bytes, true)) << length;
    EXPECT_EQ(bytes, plain) << length;
  }
  ASSERT_TRUE(SaveFileBytes(NameOf("plain.dat"), "as it is\0"s, false));
  EXPECT_EQ(test::ReadFileBytes(PathOf("plain.dat")), "as it is\0"s);
}

TEST_F(IOUtilsTest, Utf8AndWideFilesRoundTrip) {
  const WideString text = u"<R a=\"\x4F60\"> \r\n\xD83D\xDE00</R>";
  WideString back;
  ASSERT_TRUE(SaveUTF8File(NameOf("u.xml"), text, true));
  ASSERT_TRUE(LoadUTF8File(NameOf("u.xml"), back, true));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(SaveUTF8File(NameOf("p.xml"), text, false));
  EXPECT_EQ(test::ReadFileBytes(PathOf("p.xml")), WideToUTF8(text));

  ASSERT_TRUE(SaveWideFile(NameOf("w.dat"), text, true));
  EXPECT_EQ(test::ReadFileBytes(PathOf("w.dat")).size(), 48u);  // 38 bytes + 4 -> 48
  ASSERT_TRUE(LoadWideFile(NameOf("w.dat"), back, true));
  EXPECT_EQ(back, text);
  // Unencrypted: the units as they are, an odd last byte ignored, no mark handling.
  ASSERT_TRUE(LoadWideFile(Write("w.txt",
                                 "\xFF\xFE"
                                 "A\0B"s),
                           back, false));
  EXPECT_EQ(back,
            u"\xFEFF"
            "A");
  // A byte-order mark stays in UTF-8 text.
  ASSERT_TRUE(LoadUTF8File(Write("bom.xml", "\xEF\xBB\xBF<a/>"), back, false));
  EXPECT_EQ(back, u"\xFEFF<a/>");
}

TEST_F(IOUtilsTest, EmptyFilesAreEmptyPlaintexts) {
  ASSERT_TRUE(SaveUTF8File(NameOf("e.dat"), u"", true));
  EXPECT_EQ(fs::file_size(PathOf("e.dat")), 0u);
  WideString text = u"stale";
  ASSERT_TRUE(LoadUTF8File(NameOf("e.dat"), text, true));
  EXPECT_EQ(text, u"");
  ASSERT_TRUE(SaveWideFile(NameOf("e.dat"), u"", true));
  text = u"stale";
  ASSERT_TRUE(LoadWideFile(NameOf("e.dat"), text, true));
  EXPECT_EQ(text, u"");
}

TEST_F(IOUtilsTest, FilesThatDoNotDecryptRaiseNamingTheFile) {
  const std::string good = EncryptBytes("plaintext");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"17 bytes", good + "x"},
      {"not a data file", "0123456789abcdef"},
  };
  for (const auto& [what, bytes] : cases) {
    const WideString name = Write("broken.dat", bytes);
    const WideString expected =
        u"Config file broken:\r\n\r\n" + name + u"\r\n\r\nyou need to reinstall";
    RawByteString raw = "before";
    WideString text = u"before";
    try {
      LoadFileBytes(name, raw, true);
      ADD_FAILURE() << what;
    } catch (const EDecodeFileError& e) {
      EXPECT_EQ(e.Message(), expected) << what;
    }
    EXPECT_THROW(LoadUTF8File(name, text, true), EDecodeFileError) << what;
    EXPECT_EQ(raw, "before");
    EXPECT_EQ(text, u"before");
  }
  // The wide reader reads whole units only: 17 bytes are one block and its last byte is ignored.
  const WideString wide = EncryptWide(u"x");
  std::string bytes(reinterpret_cast<const char*>(wide.data()), 16);
  WideString text;
  EXPECT_TRUE(LoadWideFile(Write("odd.dat", bytes + "x"), text, true));
  EXPECT_EQ(text, u"x");
  text = u"before";
  EXPECT_THROW(LoadWideFile(Write("bad.dat", "0123456789abcdef"), text, true), EDecodeFileError);
  EXPECT_EQ(text, u"before");
}

TEST_F(IOUtilsTest, BrokenFileMessageIsShownInABoxByTheBuildsThatDoSo) {
  const WideString name = Write("broken.dat",
                                "0123456789abcdef"
                                "x");
  const WideString message =
      u"Config file broken:\r\n\r\n" + name + u"\r\n\r\nyou need to reinstall";
  const std::vector<std::pair<TBuildProfile, bool>> cases = {
      {TBuildProfile::bpWordAddinX64, true},  {TBuildProfile::bpExportTool, true},
      {TBuildProfile::bpWordAddinX86, false}, {TBuildProfile::bpWebHost, false},
      {TBuildProfile::bpWebHostWPS, false},   {TBuildProfile::bpReportSender, false},
      {TBuildProfile::bpMigrateTool, false},
  };
  for (const auto& [profile, box] : cases) {
    SetBuildProfile(profile);
    FServices.MessageBoxes.Calls.clear();
    RawByteString bytes;
    EXPECT_THROW(LoadFileBytes(name, bytes, true), EDecodeFileError);
    ASSERT_EQ(FServices.MessageBoxes.Calls.size(), box ? 1u : 0u) << static_cast<int>(profile);
    if (box) {
      EXPECT_EQ(FServices.MessageBoxes.Calls[0].Text, message);
      EXPECT_EQ(FServices.MessageBoxes.Calls[0].Caption, u"Error");
      EXPECT_NE(FServices.MessageBoxes.Calls[0].Flags & platform::MB_ICONERROR, 0u);
    }
    // The wide reader never shows one.
    FServices.MessageBoxes.Calls.clear();
    WideString text;
    EXPECT_THROW(LoadWideFile(name, text, true), EDecodeFileError);
    EXPECT_TRUE(FServices.MessageBoxes.Calls.empty());
  }
}

TEST_F(IOUtilsTest, LoadersOfMissingFilesAnswerFalse) {
  RawByteString raw = "before";
  WideString text = u"before";
  EXPECT_FALSE(LoadFileBytes(NameOf("missing.dat"), raw, true));
  EXPECT_EQ(raw, "before");
  EXPECT_FALSE(LoadUTF8File(NameOf("missing.dat"), text, true));
  EXPECT_EQ(text, u"before");
  EXPECT_FALSE(LoadWideFile(NameOf("missing.dat"), text, true));
}

// A loader that answers false leaves errno telling why, so that a caller can say it.
TEST_F(IOUtilsTest, FailedLoadsLeaveTheCauseInErrno) {
  fs::create_directory(PathOf("folder"));
  Write("file", "x");
  struct Case {
    const char* what;
    WideString name;
    int error;
  };
  const std::vector<Case> cases = {
      {"missing", NameOf("missing.dat"), ENOENT},
      {"a folder", NameOf("folder"), EISDIR},
      {"below a file", NameOf("file/x.dat"), ENOTDIR},
      {"a name holding U+0000", NameOf("file") + WideString(1, u'\0'), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawByteString bytes;
    WideString text;
    errno = 0;
    EXPECT_FALSE(LoadFileBytes(c.name, bytes, true));
    EXPECT_EQ(errno, c.error);
    errno = 0;
    EXPECT_FALSE(LoadWideFile(c.name, text, true));
    EXPECT_EQ(errno, c.error);
  }
}

// Saved files hold per-user settings (the system settings carry the mail password): whatever the
// file-creation mask, a save leaves a file that only its owner may read, and narrows an older
// file that others could read.
TEST_F(IOUtilsTest, SaveReplacesTheFileWholeAndMakesItPrivate) {
  test::TScopedUmask mask(022);
  struct Case {
    const char* what;
    int mode;  // of the file before the save, -1 for none
  };
  const std::vector<Case> cases = {
      {"a new file", -1},        {"readable by all", 0644}, {"readable by the group", 0640},
      {"writable by all", 0666}, {"already private", 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WideString name = NameOf("keep.dat");
    fs::remove(PathOf("keep.dat"));
    if (c.mode >= 0) {
      Write("keep.dat", "old content");
      fs::permissions(PathOf("keep.dat"), fs::perms(c.mode));
    }
    ASSERT_TRUE(SaveUTF8File(name, u"new", false));
    EXPECT_EQ(test::ReadFileBytes(PathOf("keep.dat")), "new");
    EXPECT_EQ(fs::status(PathOf("keep.dat")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.dat"});  // no temporary file left
  }
  // A non-ASCII name.
  ASSERT_TRUE(SaveUTF8File(NameOf("\xE6\xB5\x8B.dat"), u"x", true));
  WideString text;
  ASSERT_TRUE(LoadUTF8File(NameOf("\xE6\xB5\x8B.dat"), text, true));
  EXPECT_EQ(text, u"x");
}

// A file name is legal up to 255 bytes; the temporary file beside it must fit the same limit.
TEST_F(IOUtilsTest, NamesUpToTheFileSystemLimitSave) {
  std::string cjk;
  for (int i = 0; i < 77; ++i) cjk += "\xE5\xAD\x97";
  const std::vector<std::string> names = {
      std::string(230, 'n') + ".dat",  // 234 bytes
      cjk + ".qzs",                    // 235 bytes
      std::string(251, 'n') + ".dat",  // 255 bytes
  };
  for (const auto& file : names) {
    SCOPED_TRACE(file.size());
    ASSERT_TRUE(SaveUTF8File(NameOf(file), u"long", true));
    ASSERT_TRUE(SaveUTF8File(NameOf(file), u"longer", true));  // over an existing file
    WideString text;
    ASSERT_TRUE(LoadUTF8File(NameOf(file), text, true));
    EXPECT_EQ(text, u"longer");
    EXPECT_EQ(Entries(), std::vector<std::string>{file});
    fs::remove(PathOf(file));
  }
}

// While a save writes, its temporary file is private and locked by the writer, so that a sweep
// for the leftovers of killed saves can never take a file that is still being written.
TEST_F(IOUtilsTest, TemporaryFilesArePrivateAndLockedWhileWritten) {
  test::TScopedUmask mask(022);
  const std::string folder = FDir.Path().string();
  const std::string content(4 << 20, 'b');
  std::atomic<bool> done{false};
  std::atomic<int> seen{0}, readable{0}, unlocked{0};
  std::thread prober([&] {
    while (!done) {
      DIR* dir = opendir(folder.c_str());
      if (dir == nullptr) continue;
      while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "big.dat") continue;
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0) {
          ++seen;
          if ((st.st_mode & 077) != 0) ++readable;
          // Content on disk under the temporary name that nobody holds: a sweep would take it.
          struct stat now {};
          if (st.st_size > 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
              lstat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino) {
            ++unlocked;
          }
        }
        close(fd);
      }
      closedir(dir);
    }
  });
  for (int i = 0; i < 200 && seen < 20; ++i) {
    ASSERT_TRUE(SaveFileBytes(NameOf("big.dat"), content, false));
  }
  done = true;
  prober.join();
  EXPECT_GT(seen, 0) << "no temporary file seen: the test proves nothing here";
  EXPECT_EQ(readable, 0);
  EXPECT_EQ(unlocked, 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.dat"});
}

// Sweeps in other threads or processes never take a save's file away: every save succeeds and
// nothing is left behind.
TEST_F(IOUtilsTest, SavesSucceedWhileOthersSweepTheFolder) {
  ASSERT_TRUE(SaveFileBytes(NameOf("read.dat"), "r", true));
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    RawByteString bytes;
    while (!done) {
      ResetSaveTempSweeps();
      EXPECT_TRUE(LoadFileBytes(NameOf("read.dat"), bytes, true));
    }
  });
  std::vector<std::thread> savers;
  std::atomic<int> failed{0};
  for (int t = 0; t < 2; ++t) {
    savers.emplace_back([&, t] {
      const WideString name = NameOf("saved" + std::to_string(t) + ".dat");
      for (int i = 0; i < 300; ++i) {
        if (!SaveFileBytes(name, std::string(1000 + i, 's'), true)) ++failed;
      }
    });
  }
  for (auto& saver : savers) saver.join();
  done = true;
  sweeper.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"read.dat", "saved0.dat", "saved1.dat"}));
}

// A save killed half-way leaves its temporary file behind. The next save or load in that folder
// removes such leftovers, but not a temporary file that its writer still holds, and nothing that
// merely looks like one.
TEST_F(IOUtilsTest, LeftoverTemporariesGoWithTheNextSaveOrLoad) {
  const std::string stale = ".qzsave-0123456789abcdef.tmp";
  const std::string held = ".qzsave-fedcba9876543210.tmp";
  const std::vector<std::string> others = {
      ".qzsave-0123456789ABCDEF.tmp",       ".qzsave-0123456789abcde.tmp",
      ".qzsave-0123456789abcdef0.tmp",      ".qzsave-0123456789abcdef.tmpx",
      "qzsave-0123456789abcdef.tmp",        ".qzsave_0123456789abcdef.tmp",
      ".settings.dat.0123456789abcdef.tmp", "settings.dat",
  };
  struct Case {
    const char* what;
    std::function<bool(const WideString&)> run;
  };
  const std::vector<Case> cases = {
      {"save", [](const WideString& name) { return SaveUTF8File(name, u"new", true); }},
      {"load",
       [](const WideString& name) {
         WideString text;
         return LoadUTF8File(name, text, true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = PathOf(c.what);
    fs::create_directory(folder);
    const WideString target = UTF8ToWide((folder / "settings.dat").string());
    ASSERT_TRUE(SaveUTF8File(target, u"old", true));
    ResetSaveTempSweeps();
    test::WriteFileBytes(folder / stale, "partial");
    test::WriteFileBytes(folder / held, "partial");
    for (const auto& name : others) {
      if (!fs::exists(folder / name)) test::WriteFileBytes(folder / name, "keep");
    }
    fs::create_directory(folder / ".qzsave-1111111111111111.tmp");
    fs::create_symlink(folder / "settings.dat", folder / ".qzsave-2222222222222222.tmp");
    const int lock = open((folder / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    ASSERT_TRUE(c.run(target));
    EXPECT_FALSE(fs::exists(folder / stale));
    EXPECT_TRUE(fs::exists(folder / held));
    for (const auto& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".qzsave-1111111111111111.tmp"));
    EXPECT_TRUE(fs::is_symlink(folder / ".qzsave-2222222222222222.tmp"));
    WideString text;
    ASSERT_TRUE(LoadUTF8File(target, text, true));  // what the link points at is untouched
    EXPECT_EQ(text, c.what == std::string("save") ? u"new" : u"old");

    // Once its writer is gone, the held one goes too.
    close(lock);
    ResetSaveTempSweeps();
    ASSERT_TRUE(c.run(target));
    EXPECT_FALSE(fs::exists(folder / held));
  }
}

TEST_F(IOUtilsTest, SaveWritesThroughASymbolicLink) {
  Write("real.dat", "old");
  fs::create_symlink(PathOf("real.dat"), PathOf("link.dat"));
  ASSERT_TRUE(SaveUTF8File(NameOf("link.dat"), u"new", false));
  EXPECT_TRUE(fs::is_symlink(PathOf("link.dat")));
  EXPECT_EQ(test::ReadFileBytes(PathOf("real.dat")), "new");
}

// In a shared folder (sticky, writable by all, as /tmp) a link is followed only when the saver
// or the folder's owner owns it: another user's link there must not turn a save onto a file of
// the saver's. Another owner is simulated with lchown, which needs root.
TEST_F(IOUtilsTest, SaveRefusesAnotherUsersLinkInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root";
  const uid_t me = ::geteuid();
  const uid_t other = 54321;
  fs::create_directory(PathOf("mine"));
  const fs::path victim = PathOf("mine/victim.dat");
  const fs::path shared = PathOf("shared");
  fs::create_directory(shared);

  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared folder of mine", 01777, me, other, false},
      {"another user's link in a shared folder of a third", 01777, other + 1, other, false},
      {"my own link in a shared folder of another", 01777, other, me, true},
      {"the folder owner's link in the shared folder", 01777, other, other, true},
      {"another user's link in a folder that is not sticky", 0777, me, other, true},
      {"another user's link in a sticky folder not writable by all", 01775, me, other, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(victim, "victim's own");
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const fs::path link = shared / "report.dat";
    fs::remove(link);
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    errno = 0;
    const bool saved = SaveUTF8File(UTF8ToWide(link.string()), u"planted", false);
    if (c.followed) {
      EXPECT_TRUE(saved);
      EXPECT_EQ(test::ReadFileBytes(victim), "planted");
    } else {
      EXPECT_FALSE(saved);
      EXPECT_EQ(errno, EACCES) << "the kernel's own answer for such a link";
      EXPECT_EQ(test::ReadFileBytes(victim), "victim's own");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(shared)) left.push_back(e.path().filename());
    for (const auto& e : fs::directory_iterator(PathOf("mine")))
      left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"report.dat", "victim.dat"})) << "no temporary left";
  }

  // A chain is checked link by link: a link of my own that leads to the planted one is refused,
  // as the planted one is; so is a relative planted link.
  test::WriteFileBytes(victim, "victim's own");
  ASSERT_EQ(::chown(shared.c_str(), me, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path planted = shared / "planted.dat";
  fs::create_symlink("../mine/victim.dat", planted);
  ASSERT_EQ(::lchown(planted.c_str(), other, 0), 0);
  fs::create_symlink(planted, PathOf("mine/chain.dat"));
  for (const fs::path& name : {planted, PathOf("mine/chain.dat")}) {
    SCOPED_TRACE(name.string());
    errno = 0;
    EXPECT_FALSE(SaveUTF8File(UTF8ToWide(name.string()), u"planted", false));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(test::ReadFileBytes(victim), "victim's own");
  }
  // The same relative link of my own is followed from the folder it lies in.
  ASSERT_EQ(::lchown(planted.c_str(), me, 0), 0);
  EXPECT_TRUE(SaveUTF8File(UTF8ToWide(PathOf("mine/chain.dat").string()), u"mine", false));
  EXPECT_EQ(test::ReadFileBytes(victim), "mine");
}

// A circle of links, or a chain longer than the kernel follows, names no file to save.
TEST_F(IOUtilsTest, SaveRefusesACircleOfLinks) {
  fs::create_symlink(PathOf("b.dat"), PathOf("a.dat"));
  fs::create_symlink(PathOf("a.dat"), PathOf("b.dat"));
  errno = 0;
  EXPECT_FALSE(SaveUTF8File(NameOf("a.dat"), u"x", false));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(PathOf("a.dat")));
  EXPECT_TRUE(fs::is_symlink(PathOf("b.dat")));
}

// A failed save answers false and leaves errno telling why, so that a caller can say it.
TEST_F(IOUtilsTest, FailedSaveLeavesTheOldFileAndAnswersFalse) {
  const WideString readOnly = Write("ro.dat", "old");
  fs::permissions(PathOf("ro.dat"), fs::perms(0444));
  fs::create_directory(PathOf("folder"));
  struct Case {
    const char* what;
    WideString name;
    int error;
  };
  const std::vector<Case> cases = {
      {"a read-only file", readOnly, EACCES},
      {"a folder in the way", NameOf("folder"), EISDIR},
      {"a missing folder", NameOf("none/x.dat"), ENOENT},
      {"a file in place of the folder", NameOf("ro.dat/x.dat"), ENOTDIR},
      {"a name too long for the file system", NameOf(std::string(256, 'n')), ENAMETOOLONG},
      // A name holding U+0000 names no file: it is not cut short to "cut".
      {"a name holding U+0000", NameOf("cut") + WideString(1, u'\0') + u".dat", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_FALSE(SaveUTF8File(c.name, u"new", true));
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(test::ReadFileBytes(PathOf("ro.dat")), "old");
  EXPECT_FALSE(fs::exists(PathOf("cut")));

  // A write that fails half-way (the file-size limit stands in for a full disk).
  const WideString name = Write("full.dat", "old content");
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  errno = 0;
  const bool saved1 = SaveFileBytes(name, std::string(5000, 'n'), true);
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved1);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(test::ReadFileBytes(PathOf("full.dat")), "old content");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "full.dat", "ro.dat"}));
}

// ----- seed corpora of the fuzz targets --------------------------------------------------------

// Writes the seeds of fuzz/corpus/EncryptedFileFuzz and fuzz/corpus/TextFileFuzz with the
// system's own writers. Run it by hand after a change of the formats:
//   qz_foundation_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
TEST(FuzzSeedsTest, DISABLED_WriteFuzzSeeds) {
  const fs::path corpus = fs::path(QZ_SOURCE_DIR) / "fuzz" / "corpus";
  const fs::path encrypted = corpus / "EncryptedFileFuzz";
  const fs::path text = corpus / "TextFileFuzz";
  fs::create_directories(encrypted);
  fs::create_directories(text);
  auto name = [](const fs::path& p) { return UTF8ToWide(p.string()); };

  const WideString settings =
      u"<Settings><FontName>\x5B8B\x4F53</FontName><Sep> </Sep><Note>a\r\nb &amp; "
      u"\xD83D\xDE00</Note></Settings>";
  ASSERT_TRUE(SaveUTF8File(name(encrypted / "settings-xml"), settings, true));
  ASSERT_TRUE(SaveUTF8File(name(encrypted / "index-ini"), u"[Files]\r\nCount=1\r\n", true));
  ASSERT_TRUE(SaveWideFile(name(encrypted / "wide-table"), u"Title=\x9898\x540D\r\n", true));
  ASSERT_TRUE(SaveFileBytes(name(encrypted / "empty"), "", true));
  for (size_t length : {1, 12, 13, 16, 28}) {
    ASSERT_TRUE(SaveFileBytes(name(encrypted / ("plain-" + std::to_string(length))),
                              std::string(length, 'p'), true));
  }
  const std::string block = EncryptBytes("0123456789abcdef0123456789abcdef");
  test::WriteFileBytes(encrypted / "cut-17", block.substr(0, 17));
  test::WriteFileBytes(encrypted / "not-encrypted", "<Settings></Settings>   \n\n\n\n\n\n\n\n\n\n");

  // The first byte chooses the code page and the profile (see the fuzz target).
  auto seed = [&](const std::string& file, char selector, const std::string& bytes) {
    test::WriteFileBytes(text / file, std::string(1, selector) + bytes);
  };
  const WideString words = u"Prof.\r\nDr.\r\n\x6559\x6388\r\n";
  std::string le = "\xFF\xFE";
  std::string be = "\xFE\xFF";
  for (WideChar c : words) {
    le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  seed("utf16le-marked", 0, le);
  seed("utf16le-unmarked", 0, le.substr(2));
  seed("utf16be-marked", 0, be);
  seed("utf8-marked", 0, "\xEF\xBB\xBF" + WideToUTF8(words));
  seed("utf8-unmarked", 0, WideToUTF8(u"caf\xE9\r\nna\xEFve\r\n"));
  seed("utf8-strict-profile", static_cast<char>(0x80), WideToUTF8(u"caf\xE9\r\n\x4F60"));
  seed("ansi-1252", 0, "caf\xE9\r\nna\xEFve\r\n");
  seed("ansi-936", 1, "\xC4\xE3\xBA\xC3\r\n");
  seed("ansi-950", 2, "\xA7\x41\xA6\x6E\r\n");
  seed("ansi-932", 3, "\x82\xA0\x83\x41\r\n");
  seed("ansi-949", 4, "\xC7\xD1\xB1\xDB\r\n");
  seed("utf8-across-window", 0, std::string(65535, 'a') + "\xE4\xBD\xA0\r\n");
}

}  // namespace
}  // namespace qz
