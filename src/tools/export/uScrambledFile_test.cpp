#include "tools/export/uScrambledFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "testsupport/ExpectRaises.h"
#include "tools/export/LibraryFixtures_test.h"
#include "tools/export/udmBase.h"

namespace qz::tools::qzexport {
namespace {

using test::GeneratedTable;
using test::Substitute;

std::string Hex(const TByteTable& table) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : table) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

TEST(ByteTableTest, OnlyA512DigitTableOfEveryByteOnceIsTaken) {
  const TByteTable table = GeneratedTable(7);
  std::string twice = Hex(table);
  twice.replace(2, 2, twice.substr(0, 2));  // entry 1 equals entry 0
  std::string upper = Hex(table);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* Name;
    std::string Hex;
    bool Taken;
  };
  const std::vector<Case> cases = {
      {"a permutation", Hex(table), true},
      {"upper-case digits", upper, true},
      {"empty (no table given)", "", false},
      {"one digit short", Hex(table).substr(1), false},
      {"a digit too many", Hex(table) + "0", false},
      {"not hexadecimal", "g" + Hex(table).substr(1), false},
      {"two bytes onto one", twice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto parsed = ParseByteTable(c.Hex);
    ASSERT_EQ(parsed.has_value(), c.Taken);
    if (c.Taken) {
      EXPECT_EQ(*parsed, table);
    }
  }
}

class ScrambledFileTest : public ::testing::Test {
 protected:
  WideString File(const std::string& name, const std::string& bytes) {
    qz::test::WriteFileBytes(Dir.Path() / name, bytes);
    return SysPathToWide((Dir.Path() / name).string());
  }
  std::string Read(const std::string& name) { return qz::test::ReadFileBytes(Dir.Path() / name); }

  qz::test::TempDir Dir;
  TByteTable Table = GeneratedTable(20240601);
  // A small database: its header and a page of rows.
  std::string Plain = [this] {
    test::TLibraryContents contents;
    contents.Notes = {{1, "{\\rtf1 one}"}};
    test::WriteLibrary(Dir.Path() / "plain.qzl", contents);
    return Read("plain.qzl");
  }();
};

TEST_F(ScrambledFileTest, ClassifiesByTheFirstBytes) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool WithTable;
    std::optional<TLibraryStorage> Storage;  // nothing: refused
  };
  const std::vector<Case> cases = {
      {"plain", Plain, true, TLibraryStorage::lsPlain},
      {"plain, no table", Plain, false, TLibraryStorage::lsPlain},
      {"substituted", Substitute(Plain, Table), true, TLibraryStorage::lsSubstituted},
      {"substituted, no table", Substitute(Plain, Table), false, std::nullopt},
      {"another table's substitution", Substitute(Plain, GeneratedTable(1)), true, std::nullopt},
      {"text", "This is no library at all, just words.", true, std::nullopt},
      {"empty", "", true, std::nullopt},
      {"the signature alone", "SQLite format 3", true, TLibraryStorage::lsPlain},
      {"cut inside the signature", Plain.substr(0, 10), true, std::nullopt},
      {"cut inside the substituted signature", Substitute(Plain, Table).substr(0, 15), true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WideString file = File("lib.qzl", c.Bytes);
    const TByteTable* table = c.WithTable ? &Table : nullptr;
    if (c.Storage) {
      EXPECT_EQ(ClassifyLibraryFile(file, table), *c.Storage);
    } else {
      EXPECT_THROW(ClassifyLibraryFile(file, table), ELibraryFileError);
    }
    EXPECT_EQ(Read("lib.qzl"), c.Bytes) << "only read";
  }
  EXPECT_RAISES_MESSAGE(ClassifyLibraryFile(File("lib.qzl", "x"), &Table), ELibraryFileError,
                        u"Not a library file");
  EXPECT_THROW(ClassifyLibraryFile(SysPathToWide((Dir.Path() / "missing.qzl").string()), &Table),
               ELibraryFileError);
}

TEST_F(ScrambledFileTest, UnscramblingInPlaceGivesThePlainDatabaseBack) {
  const WideString file = File("copy.wvdt", Substitute(Plain, Table));
  EXPECT_TRUE(IsScrambledFile(file));
  UnscrambleFileInPlace(file, Table);
  EXPECT_EQ(Read("copy.wvdt"), Plain);
  EXPECT_FALSE(IsScrambledFile(file));
  // A plain file is left as it is, whatever the table.
  UnscrambleFileInPlace(file, GeneratedTable(2));
  EXPECT_EQ(Read("copy.wvdt"), Plain);
}

TEST_F(ScrambledFileTest, FilesThatCannotBeMappedRaiseTheWarningTexts) {
  const WideString missing = SysPathToWide((Dir.Path() / "missing.wvdt").string());
  EXPECT_RAISES_MESSAGE(IsScrambledFile(missing), ELibraryFileError, u"文件打开失败！");
  EXPECT_RAISES_MESSAGE(UnscrambleFileInPlace(missing, Table), ELibraryFileError,
                        u"文件打开失败！");
  EXPECT_RAISES_MESSAGE(UnscrambleFileInPlace(File("empty.wvdt", ""), Table), ELibraryFileError,
                        u"数据文件有问题！");
}

}  // namespace
}  // namespace qz::tools::qzexport
