/*
 * Checks the file-backed registry against a real file in a temporary folder. Most tests write
 * through one instance and look through another, or at the raw bytes, because an instance's own
 * memory could hide what never reached the disk. Refused changes are checked from both sides: the
 * call answers false, and file and registry stay as they were. One test forks writers that share
 * the file, and the last hands XML made from stores in memory to the fuzz corpus check.
 */
#include "hosts/FileRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "base/QZXSysPath.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"

namespace qz::hosts {
namespace {

using qz::WideString;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so no test sees another's file. The fixture does
// not create "cfg": the first change does, or the test itself.
class FileRegistryTest : public ::testing::Test {
 protected:
  WideString FileName() const {
    return qz::SysPathToWide((FDir.Path() / "cfg/Registry.xml").string());
  }
  std::string Bytes() const { return qz::test::ReadFileBytes(FDir.Path() / "cfg/Registry.xml"); }

  qz::test::TempDir FDir;
};

TEST_F(FileRegistryTest, WhatOneInstanceWritesTheNextReadsBack) {
  // The texts are ones a careless XML writer would alter: quotes and markup, outer blanks, a CR LF
  // (which a parser turns into a single LF unless it is escaped), control characters that XML 1.0
  // cannot hold as such, and a character of two UTF-16 units. The numbers are both ends of the
  // 32-bit range.
  const std::pair<const char16_t*, TRegValue> values[] = {
      {u"", TRegValue::String(u"default")},
      {u"Quotes", TRegValue::String(u"say \"<&>\" 'here'")},
      {u"Lines", TRegValue::String(u" two\r\nlines\tand blanks ")},
      {u"Wide", TRegValue::String(u"\u6587\u732e \U0001F600")},
      {u"Empty", TRegValue::String(u"")},
      {u"Controls", TRegValue::String(u"a\x01b\x1f")},
      {u"Max", TRegValue::DWord(0xFFFFFFFF)},
      {u"Zero", TRegValue::DWord(0)},
  };
  {
    TFileRegistry r(FileName());  // the folder does not exist yet
    // One call makes all three levels. The writes below depend on it, since WriteValue refuses a
    // key that is missing.
    ASSERT_TRUE(r.CreateKey(HKEY_CURRENT_USER, u"Software\\Demo\\Sub"));
    for (const auto& [name, value] : values) {
      ASSERT_TRUE(r.WriteValue(HKEY_CURRENT_USER, u"Software\\Demo", name, value));
    }
  }
  // The writing instance is gone by now, so whatever this one knows it has read from the file.
  TFileRegistry again(FileName());
  EXPECT_TRUE(again.Readable());
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(qz::WideToAscii(name));
    // The upper-case path must find "Software\Demo", while the name lists below must give the
    // spelling used at creation.
    EXPECT_EQ(again.ReadValue(HKEY_CURRENT_USER, u"SOFTWARE\\DEMO", name), value);
  }
  EXPECT_EQ(again.SubKeyNames(HKEY_CURRENT_USER, u"Software"), std::vector<WideString>{u"Demo"});
  EXPECT_EQ(again.SubKeyNames(HKEY_CURRENT_USER, u"Software\\Demo"),
            std::vector<WideString>{u"Sub"});
}

TEST_F(FileRegistryTest, ASaveTheFileRefusesLeavesFileAndRegistryAsTheyWere) {
  TFileRegistry r(FileName());
  ASSERT_TRUE(r.CreateKey(HKEY_CURRENT_USER, u"Keep"));
  ASSERT_TRUE(r.WriteValue(HKEY_CURRENT_USER, u"Keep", u"v", TRegValue::DWord(1)));
  const std::string before = Bytes();
  // Renaming over a read-only file succeeds where the folder is writable, so the refusals expected
  // below cannot come from the rename itself.
  ASSERT_EQ(::chmod((FDir.Path() / "cfg/Registry.xml").c_str(), 0444), 0);

  EXPECT_FALSE(r.WriteValue(HKEY_CURRENT_USER, u"Keep", u"v", TRegValue::DWord(2)));
  EXPECT_FALSE(r.CreateKey(HKEY_CURRENT_USER, u"New"));
  EXPECT_FALSE(r.DeleteKey(HKEY_CURRENT_USER, u"Keep"));
  EXPECT_EQ(Bytes(), before);
  // The bytes speak for the file, this read for the instance: a store that had kept the refused 2
  // would show it here.
  EXPECT_EQ(r.ReadValue(HKEY_CURRENT_USER, u"Keep", u"v"), TRegValue::DWord(1));
  EXPECT_FALSE(r.KeyExists(HKEY_CURRENT_USER, u"New"));
  // No temporary file is left beside it (the lock file of changes stays).
  int files = 0;
  for (const auto& entry : fs::directory_iterator(FDir.Path() / "cfg")) {
    if (entry.path().filename() != "Registry.xml.lock") ++files;
  }
  // The one file is Registry.xml; a leftover temporary file would make it two.
  EXPECT_EQ(files, 1);

  ASSERT_EQ(::chmod((FDir.Path() / "cfg/Registry.xml").c_str(), 0644), 0);
  // The same instance must write again once the file allows it, so a refusal may leave no lasting
  // state behind.
  EXPECT_TRUE(r.WriteValue(HKEY_CURRENT_USER, u"Keep", u"v", TRegValue::DWord(2)));
  EXPECT_EQ(TFileRegistry(FileName()).ReadValue(HKEY_CURRENT_USER, u"Keep", u"v"),
            TRegValue::DWord(2));
}

TEST_F(FileRegistryTest, ChangesOfAnotherWriterAreSeen) {
  // Both instances live through the whole test, so each has to notice the other's change at its
  // own next call.
  TFileRegistry first(FileName());
  TFileRegistry second(FileName());
  ASSERT_TRUE(first.CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\16.0"));
  EXPECT_TRUE(second.KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\16.0"));
  ASSERT_TRUE(second.DeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office"));
  EXPECT_FALSE(first.KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office\\16.0"));
  // A change made on what was read before the other writer's change would undo it.
  ASSERT_TRUE(first.CreateKey(HKEY_LOCAL_MACHINE, u"Other"));
  EXPECT_FALSE(second.KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Office"));
}

// Programs that change one registry at once lose none of each other's changes: each re-reads
// the file under a lock across processes before it changes and saves it.
TEST_F(FileRegistryTest, ChangesOfTwoProcessesAtOnceAreAllKept) {
  constexpr int kChanges = 100;
  constexpr int kProcesses = 2;
  {
    TFileRegistry r(FileName());
    // Made before the fork, so that no child's first write can meet a missing key.
    ASSERT_TRUE(r.CreateKey(HKEY_CURRENT_USER, u"Software\\Race"));
  }
  // Nothing is ever written to this pipe; the children wait in read until its last write end is
  // closed.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Each child must close the write end it inherited, since read reports the end of the pipe
    // only when no process holds one.
    if (pid == 0) {
      ::close(gate[1]);
      char go;
      const bool started = ::read(gate[0], &go, 1) == 0;  // all start when the gate closes
      // Opened after the fork, so that the processes share nothing but the file and its lock.
      TFileRegistry r(FileName());
      // The result leaves as the exit status, because a failed expectation in a child would not
      // reach the parent's test run. _exit also skips the destructors of the inherited fixture.
      bool ok = started;
      for (int i = 0; ok && i < kChanges; ++i) {
        const WideString name = u"p" + qz::IntToStr(p) + u"-" + qz::IntToStr(i);
        // Every tenth change (i = 9, 19, ... 99) also creates a key named like the value, so keys
        // and values are both put at risk.
        ok = r.WriteValue(HKEY_CURRENT_USER, u"Software\\Race", name, TRegValue::DWord(i)) &&
             (i % 10 != 9 || r.CreateKey(HKEY_CURRENT_USER, u"Software\\Race\\" + name));
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  // The parent has closed its write end before this loop; otherwise the children would never start
  // and waitpid would never return.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a change failed";
  }

  TFileRegistry r(FileName());
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kChanges; ++i) {
      const WideString name = u"p" + qz::IntToStr(p) + u"-" + qz::IntToStr(i);
      // A missing value compares unequal to any number, so p0-0 is counted as lost even though its
      // number is 0.
      if (r.ReadValue(HKEY_CURRENT_USER, u"Software\\Race", name) != TRegValue::DWord(i)) ++missing;
      if (i % 10 == 9 && !r.KeyExists(HKEY_CURRENT_USER, u"Software\\Race\\" + name)) ++missing;
    }
  }
  EXPECT_EQ(missing, 0) << "changes lost";
  // Exactly 200 values: the loop above finds lost ones, this count finds strays.
  EXPECT_EQ(r.ValueNames(HKEY_CURRENT_USER, u"Software\\Race").size(),
            static_cast<size_t>(kChanges * kProcesses));
  struct stat st {};
  ASSERT_EQ(::stat((FDir.Path() / "cfg/Registry.xml.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileRegistryTest, AFileThatIsNoRegistryIsKeptAndRefusesChanges) {
  // The first text is not well-formed; the others are good XML that breaks one rule of the format
  // each. 4294967296 is one more than 32 bits hold, and the last path has two separators in a row.
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"not XML", "<Registry><Key"},
      {"another root", "<Other/>"},
      {"unknown root key", "<Registry><Key Path=\"HKEY_USERS\\x\"/></Registry>"},
      {"bad number",
       "<Registry><Key Path=\"HKEY_CURRENT_USER\\x\"><Value Name=\"n\" Type=\"REG_DWORD\" "
       "Data=\"4294967296\"/></Key></Registry>"},
      {"unknown type",
       "<Registry><Key Path=\"HKEY_CURRENT_USER\\x\"><Value Name=\"n\" Type=\"REG_BINARY\" "
       "Data=\"00\"/></Key></Registry>"},
      {"empty part", "<Registry><Key Path=\"HKEY_CURRENT_USER\\a\\\\b\"/></Registry>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(FDir.Path() / "cfg");
    qz::test::WriteFileBytes(FDir.Path() / "cfg/Registry.xml", c.text);
    TFileRegistry r(FileName());
    EXPECT_FALSE(r.Readable());
    // Two of the texts do name this key, but nothing of a broken file may be taken over.
    EXPECT_FALSE(r.KeyExists(HKEY_CURRENT_USER, u"x"));
    EXPECT_FALSE(r.CreateKey(HKEY_CURRENT_USER, u"y"));
    EXPECT_EQ(Bytes(), c.text);
  }
  // Mended, it reads again.
  qz::test::WriteFileBytes(
      FDir.Path() / "cfg/Registry.xml",
      "<Registry><Key Path=\"HKEY_CURRENT_USER\\x\"><Value Name=\"n\" Type=\"REG_DWORD\" "
      "Data=\"4294967295\"/></Key></Registry>");
  TFileRegistry r(FileName());
  EXPECT_TRUE(r.Readable());
  // 4294967295 is the largest number accepted, one below the refused case above.
  EXPECT_EQ(r.ReadValue(HKEY_CURRENT_USER, u"X", u"N"), TRegValue::DWord(0xFFFFFFFF));
}

// The seeds of the registry-file fuzz target are written by the file's writer.
TEST(RegistryFileSeeds, TheCorpusHoldsWhatTheWriterWrites) {
  TRegistryStore addin;
  const WideString key = u"Software\\Microsoft\\Office\\Word\\Addins\\QZWordAddin2Win64.WordAddIn2";
  addin.CreateKey(HKEY_CURRENT_USER, key);
  addin.WriteValue(HKEY_CURRENT_USER, key, u"FriendlyName",
                   TRegValue::String(u"Bibrix3 Word Addin"));
  addin.WriteValue(HKEY_CURRENT_USER, key, u"LoadBehavior", TRegValue::DWord(3));
  addin.CreateKey(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer");
  addin.WriteValue(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", u"",
                   TRegValue::String(u"Word.Application.16"));
  // Covers what needs escaping in names and texts alike, next to the plain add-in entries above.
  TRegistryStore text;
  text.CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Q");
  text.WriteValue(HKEY_LOCAL_MACHINE, u"Software\\Q", u"Odd \"name\"",
                  TRegValue::String(u"<&>\r\n\x01 \u6587"));
  qz::test::CheckFuzzCorpus("RegistryFileFuzz",
                            {{"empty.xml", TFileRegistry::StoreToXml(TRegistryStore())},
                             {"addin.xml", TFileRegistry::StoreToXml(addin)},
                             {"text.xml", TFileRegistry::StoreToXml(text)}});
}

}  // namespace
}  // namespace qz::hosts
