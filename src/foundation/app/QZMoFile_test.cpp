#include "foundation/app/QZMoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/QZBuildProfile.h"
#include "foundation/app/QZInitAppProp.h"
#include "foundation/app/QZLangUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"
#include "platform/SystemFolders.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string kUtf8Header =
    "Project-Id-Version: test\nLanguage: zh_CN\nContent-Type: text/plain; charset=UTF-8\n";

// Writes a catalogue laid out as msgfmt lays it out (28-byte header, table of originals, table of
// translations, NUL-terminated strings), in little- or big-endian byte order.
std::string WriteMo(Entries entries, bool bigEndian, bool sorted = true) {
  if (sorted) std::sort(entries.begin(), entries.end());
  const auto n = static_cast<uint32_t>(entries.size());
  std::string out;
  auto word = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      const int shift = bigEndian ? 24 - 8 * k : 8 * k;
      out += static_cast<char>((v >> shift) & 0xFF);
    }
  };
  const uint32_t o = 28, t = o + 8 * n;
  uint32_t at = t + 8 * n;
  word(0x950412DE);
  word(0);
  word(n);
  word(o);
  word(t);
  word(0);
  word(0);
  std::string strings;
  auto table = [&](bool originals) {
    for (const auto& [id, str] : entries) {
      const std::string& s = originals ? id : str;
      word(static_cast<uint32_t>(s.size()));
      word(at + static_cast<uint32_t>(strings.size()));
      strings += s;
      strings += '\0';
    }
  };
  table(true);
  table(false);
  return out + strings;
}

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

Entries Catalogue(const std::string& header = kUtf8Header) {
  return {{"", header},
          {"Warning", "\xE8\xAD\xA6\xE5\x91\x8A"},
          {"Title", "\xE6\xA0\x87\xE9\xA2\x98"},
          {"Author", "\xE4\xBD\x9C\xE8\x80\x85"}};
}

std::string Lookup(const TMoFile& mo, const std::string& id) {
  bool found = false;
  std::string s = mo.GetText(id, found);
  return found ? s : "<none>";
}

// ----- the reader -----------------------------------------------------------------------------

TEST(MoFileTest, BothByteOrders) {
  for (bool big : {false, true}) {
    TMoFile mo(Bytes(WriteMo(Catalogue(), big)), u"test.mo");
    EXPECT_EQ(mo.Swapped(), big);
    EXPECT_EQ(mo.Count(), 4u);
    EXPECT_EQ(Lookup(mo, "Warning"), "\xE8\xAD\xA6\xE5\x91\x8A");
    EXPECT_EQ(Lookup(mo, "Author"), "\xE4\xBD\x9C\xE8\x80\x85");
    EXPECT_EQ(Lookup(mo, "Warnin"), "<none>");
    EXPECT_EQ(Lookup(mo, "Warnings"), "<none>");
    EXPECT_EQ(mo.GetTranslationProperty(u"content-type"), u"text/plain; charset=UTF-8");
    EXPECT_EQ(mo.GetTranslationProperty(u"Language"), u"zh_CN");
    EXPECT_EQ(mo.GetTranslationProperty(u"Plural-Forms"), u"");
  }
}

TEST(MoFileTest, BinarySearchFindsEveryOriginalOfAnyCount) {
  for (bool big : {false, true}) {
    for (uint32_t n = 0; n <= 40; ++n) {
      Entries entries;
      for (uint32_t i = 0; i < n; ++i) {
        const std::string key = "k" + std::to_string(100 + 2 * i);  // k100, k102, ...
        entries.emplace_back(key, "v" + key);
      }
      TMoFile mo(Bytes(WriteMo(entries, big)), u"n.mo");
      uint32_t p = n == 0 ? 0 : 1;
      while (p != 0 && p * 2 <= n) p *= 2;
      EXPECT_EQ(mo.StartIndex(), p) << n;
      EXPECT_EQ(mo.StartStep(), p / 2) << n;
      for (uint32_t i = 0; i < n; ++i) {
        const std::string key = "k" + std::to_string(100 + 2 * i);
        EXPECT_EQ(Lookup(mo, key), "v" + key) << n << " " << key;
        EXPECT_EQ(Lookup(mo, "k" + std::to_string(101 + 2 * i)), "<none>") << n;
      }
      EXPECT_EQ(Lookup(mo, "a"), "<none>") << n;
      EXPECT_EQ(Lookup(mo, "z"), "<none>") << n;
      bool found = true;
      EXPECT_EQ(mo.GetText("missing", found), "missing");
      EXPECT_FALSE(found);
    }
  }
}

TEST(MoFileTest, DamagedCataloguesAreRefused) {
  const std::string good = WriteMo(Catalogue(), false);
  auto patched = [&](size_t at, uint32_t value) {
    std::string s = good;
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"shorter than the header", good.substr(0, 19)},
      {"wrong magic", patched(0, 0x950412DF)},
      {"text file", std::string("msgid \"\"\nmsgstr \"\"\n")},
      {"count beyond the file", patched(8, 0x10000000)},
      {"count wrapping the table size", patched(8, 0xFFFFFFFF)},
      {"originals beyond the file", patched(12, static_cast<uint32_t>(good.size()))},
      {"translations beyond the file", patched(16, 0xFFFFFFF0)},
      {"string beyond the file", patched(28 + 8 + 4, static_cast<uint32_t>(good.size()))},
      {"string length beyond the file", patched(28, 0xFFFFFFFF)},
      {"translation beyond the file", patched(28 + 32 + 12, 0x7FFFFFFF)},
      {"cut short", good.substr(0, good.size() - 3)},
  };
  for (const auto& [name, bytes] : cases) {
    try {
      TMoFile mo(Bytes(bytes), u"/x/bad.mo");
      ADD_FAILURE() << name << " was accepted";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), u"This file is not a valid GNU gettext mo file: /x/bad.mo") << name;
    }
  }
}

TEST(MoFileTest, ReadsAFileFromAnOffset) {
  test::TempDir dir;
  const std::string mo = WriteMo(Catalogue(), true);
  test::WriteFileBytes(dir.Path() / "pack.bin", "JUNK" + mo + "TAIL");
  const WideString name = SysPathToWide(dir.Dir() + "pack.bin");
  TMoFile part(name, 4, static_cast<int64_t>(mo.size()));
  EXPECT_EQ(Lookup(part, "Title"), "\xE6\xA0\x87\xE9\xA2\x98");
  test::WriteFileBytes(dir.Path() / "whole.mo", mo);
  TMoFile whole(SysPathToWide(dir.Dir() + "whole.mo"), 0, 0);
  EXPECT_EQ(whole.Count(), 4u);
  EXPECT_THROW(TMoFile(name, 4, static_cast<int64_t>(mo.size()) + 5), EInOutError);
  EXPECT_THROW(TMoFile(SysPathToWide(dir.Dir() + "missing.mo"), 0, 0), EFOpenError);
}

// ----- where catalogues come from -------------------------------------------------------------

// The module in <scratch>/bin, the user's folders in <scratch>/home, in-memory services.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Dir.Path() / "bin");
    ResetProcessObjects();
    GetTextInstance().UseLanguage(u"zh_CN");
  }
  void TearDown() override {
    FinalizeLangUtils();
    SetBuildProfile(TBuildProfile::bpWordAddinX64);
  }

  WideString Path(const std::string& rel) const { return SysPathToWide(Dir.Dir() + rel); }
  void Write(const std::string& rel, const std::string& bytes) const {
    fs::create_directories((Dir.Path() / rel).parent_path());
    test::WriteFileBytes(Dir.Path() / rel, bytes);
  }
  void AddDefaultResource() {
    Mem.Resources.Add(u"MoFile", u"DEFAULT", Bytes(WriteMo(Catalogue(), false)));
  }
  // The configuration folder, relative to the scratch folder.
  static constexpr const char* kConfig = "home/.config/Bibrix/Config/";

  test::TScratchFolders Dir{{.Module = "bin/libQZWordAddin2.so",
                             .AppData = "home/.config",
                             .Documents = "home/Documents",
                             .Temp = ""}};
  platform::TFixedSystemFolders& Folders = Dir.Folders();
  platform::TScopedMemoryServices Mem;
};

TEST_F(CatalogueTest, TheModuleResourceComesFirst) {
  Write("cat/FieldDefsTrans.mo", WriteMo({{"", kUtf8Header}, {"Title", "from disk"}}, false));
  Mem.Resources.Add(u"mofile", u"fielddefstrans",
                    Bytes(WriteMo({{"", kUtf8Header}, {"Title", "from resource"}}, true)));
  TQZMoFile mo(Path("cat/FieldDefsTrans.mo"), 0, 0);
  EXPECT_FALSE(mo.Disabled());
  EXPECT_EQ(Lookup(mo, "Title"), "from resource");
  ASSERT_FALSE(Mem.Resources.Lookups.empty());
  EXPECT_EQ(Mem.Resources.Lookups[0],
            std::make_pair(WideString(u"MoFile"), WideString(u"FieldDefsTrans")));
  // Even for a file that does not exist.
  EXPECT_FALSE(TQZMoFile(Path("nowhere/FieldDefsTrans.dat"), 0, 0).Disabled());
}

TEST_F(CatalogueTest, ADamagedResourceRaises) {
  Mem.Resources.Add(u"MoFile", u"DEFAULT", Bytes("not a catalogue at all"));
  try {
    TQZMoFile mo(Path("bin/locale/zh_CN/LC_MESSAGES/default.mo"), 0, 0);
    ADD_FAILURE() << "accepted";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"This file is not a valid GNU gettext mo file: " +
                               Path("bin/locale/zh_CN/LC_MESSAGES/default.mo"));
  }
  EXPECT_THROW(InitializeLangUtils(), EInOutError);
  // Translate() itself never raises.
  EXPECT_EQ(CatalogueTranslate(u"Warning"), u"Warning");
}

TEST_F(CatalogueTest, DiskFilesAndMissingCatalogues) {
  Write("cat/default.mo", WriteMo(Catalogue(), false));
  Write("cat/Other.mo", WriteMo(Catalogue(), true));
  // The default catalogue never comes from the disk in the add-in: a missing resource disables
  // it and switches translation off.
  TQZMoFile def(Path("cat/default.mo"), 0, 0);
  EXPECT_TRUE(def.Disabled());
  EXPECT_TRUE(def.SwitchesTranslationOff());
  EXPECT_EQ(Lookup(def, "Warning"), "<none>");
  EXPECT_EQ(def.Count(), 1u);
  EXPECT_EQ(def.StartIndex(), 1u);
  EXPECT_EQ(def.StartStep(), 0u);

  TQZMoFile other(Path("cat/Other.mo"), 0, 0);
  EXPECT_FALSE(other.Disabled());
  EXPECT_TRUE(other.Swapped());
  EXPECT_EQ(Lookup(other, "Warning"), "\xE8\xAD\xA6\xE5\x91\x8A");

  TQZMoFile missing(Path("cat/Missing.mo"), 0, 0);
  EXPECT_TRUE(missing.Disabled());
  EXPECT_FALSE(missing.SwitchesTranslationOff());

  // The report sender looks for no resource and reads its default catalogue from the disk.
  SetBuildProfile(TBuildProfile::bpReportSender);
  AddDefaultResource();
  Mem.Resources.Lookups.clear();
  TQZMoFile senders(Path("cat/default.mo"), 0, 0);
  EXPECT_FALSE(senders.Disabled());
  EXPECT_TRUE(Mem.Resources.Lookups.empty());
  TQZMoFile sendersMissing(Path("cat/Missing/default.mo"), 0, 0);
  EXPECT_TRUE(sendersMissing.Disabled());
  EXPECT_FALSE(sendersMissing.SwitchesTranslationOff());
}

TEST_F(CatalogueTest, MoStringListAlwaysFindsExceptInTheReportSender) {
  TQZMoStringList list;
  int32_t index = 7;
  EXPECT_TRUE(list.Find(u"anything.mo", index));
  EXPECT_EQ(index, -1);
  SetBuildProfile(TBuildProfile::bpReportSender);
  list.Add(u"b.mo");
  EXPECT_FALSE(list.Find(u"a.mo", index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.Find(u"B.MO", index));
  EXPECT_EQ(index, 0);
}

// ----- the pack and the system's domains ------------------------------------------------------

TEST_F(CatalogueTest, TheDefaultResourceTranslatesWithNoCatalogueOnDisk) {
  AddDefaultResource();
  InitializeLangUtils();
  EXPECT_TRUE(GetTextInstance().Enabled());
  EXPECT_EQ(Translate(u"Warning"), u"\x8B66\x544A");
  EXPECT_EQ(Translate(u"Not in the catalogue"), u"Not in the catalogue");
  EXPECT_EQ(Translate(u""), u"");
  FinalizeLangUtils();
  EXPECT_EQ(Translate(u"Warning"), u"Warning");
}

TEST_F(CatalogueTest, WithoutTheDefaultResourceTranslationIsOff) {
  // Catalogues on disk change nothing: the default one is never read from there, and its absence
  // switches translation off for every domain.
  Write("bin/locale/zh_CN/LC_MESSAGES/default.mo", WriteMo(Catalogue(), false));
  Write(std::string(kConfig) + "FieldDefsTrans.dat", WriteMo(Catalogue(), false));
  InitializeLangUtils();
  EXPECT_FALSE(GetTextInstance().Enabled());
  EXPECT_EQ(Translate(u"Warning"), u"Warning");
  EXPECT_EQ(TranslateFieldText(u"Title"), u"Title");
}

TEST_F(CatalogueTest, FieldTextsComeFromTheConfigurationFolderReadOnce) {
  AddDefaultResource();
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    Write(std::string(kConfig) + "FieldDefsTrans.dat", WriteMo(Catalogue(), big));
    InitializeLangUtils();
    EXPECT_EQ(TranslateFieldText(u"Title"), u"\x6807\x9898");
    EXPECT_EQ(TranslateFieldText(u"Pages"), u"Pages");
    EXPECT_EQ(TranslateFieldText(u""), u"");
    // The main application rewrites the file: the running module keeps what it read.
    Write(std::string(kConfig) + "FieldDefsTrans.dat",
          WriteMo({{"", kUtf8Header}, {"Title", "new"}}, big));
    EXPECT_EQ(TranslateFieldText(u"Title"), u"\x6807\x9898");
    FinalizeLangUtils();
    GetTextInstance().UseLanguage(u"zh_CN");
  }
}

TEST_F(CatalogueTest, LanguageFoldersBeforeTheFallbackFolder) {
  AddDefaultResource();
  Write(std::string(kConfig) + "FieldDefsTrans.dat",
        WriteMo({{"", kUtf8Header}, {"Title", "config"}}, false));
  Write("bin/locale/zh/LC_MESSAGES/FieldDefsTrans.mo",
        WriteMo({{"", kUtf8Header}, {"Title", "zh"}}, false));
  InitializeLangUtils();
  // The add-in's locator takes the zh_CN catalogue for existing, so the two-letter folder is not
  // tried, and the missing file leads to the configuration folder.
  EXPECT_EQ(TranslateFieldText(u"Title"), u"config");
  FinalizeLangUtils();

  SetBuildProfile(TBuildProfile::bpReportSender);
  GetTextInstance().UseLanguage(u"zh_CN");
  Write("bin/locale/zh/LC_MESSAGES/default.mo", WriteMo(Catalogue(), false));
  InitializeLangUtils();
  EXPECT_EQ(TranslateFieldText(u"Title"), u"zh");
  FinalizeLangUtils();

  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  GetTextInstance().UseLanguage(u"zh_CN");
  Write("bin/locale/zh_CN/LC_MESSAGES/FieldDefsTrans.mo",
        WriteMo({{"", kUtf8Header}, {"Title", "zh_CN"}}, true));
  InitializeLangUtils();
  EXPECT_EQ(TranslateFieldText(u"Title"), u"zh_CN");
}

TEST_F(CatalogueTest, ACatalogueWithoutTheUtf8CharsetSwitchesItsDomainOff) {
  AddDefaultResource();
  Write(std::string(kConfig) + "FieldDefsTrans.dat",
        WriteMo(Catalogue("Content-Type: text/plain; charset=GB2312\n"), false));
  InitializeLangUtils();
  EXPECT_EQ(TranslateFieldText(u"Title"), u"Title");
  EXPECT_FALSE(GetTextInstance().DomainEnabled(kFieldDefsTransDomain));
  EXPECT_EQ(TranslateFieldText(u"Author"), u"Author");
  ASSERT_EQ(Mem.MessageBoxes.Calls.size(), 1u);  // told once, when the domain opened
  EXPECT_NE(Mem.MessageBoxes.Calls[0].Text.find(u"UTF-8"), WideString::npos);
  // Other domains go on translating.
  EXPECT_EQ(Translate(u"Warning"), u"\x8B66\x544A");
  EXPECT_TRUE(GetTextInstance().DomainEnabled(kDefaultTextDomain));
}

TEST_F(CatalogueTest, ACatalogueWithoutAHeaderSwitchesItsDomainOff) {
  AddDefaultResource();
  Write(std::string(kConfig) + "FieldDefsTrans.dat", WriteMo({{"Title", "x"}}, false));
  InitializeLangUtils();
  EXPECT_EQ(TranslateFieldText(u"Title"), u"Title");
  EXPECT_FALSE(GetTextInstance().DomainEnabled(kFieldDefsTransDomain));
}

TEST_F(CatalogueTest, ADamagedDomainCatalogueRaisesItsError) {
  AddDefaultResource();
  Write(std::string(kConfig) + "FieldDefsTrans.dat", "garbage that is no catalogue");
  InitializeLangUtils();
  EXPECT_THROW(TranslateFieldText(u"Title"), EInOutError);
  EXPECT_EQ(Translate(u"Warning"), u"\x8B66\x544A");
}

TEST_F(CatalogueTest, TheBuiltInDefaultCatalogue) {
  platform::Services().Resources = std::make_unique<platform::TEmbeddedResources>();
  InitializeLangUtils();
  EXPECT_EQ(Translate(u"Warning"), u"\x8B66\x544A");
  EXPECT_EQ(Translate(u"Internal error, please contact us"),
            u"\x5185\x90E8\x9519\x8BEF\xFF0C\x8BF7\x8054\x7CFB\x6211\x4EEC");
  EXPECT_EQ(InternalErrorMessage(u"x"),
            u"\x5185\x90E8\x9519\x8BEF\xFF0C\x8BF7\x8054\x7CFB\x6211\x4EEC: x");
}

TEST(LanguageTest, LanguageFromEnvironment) {
  const char* saved[4];
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::string> copies(4);
  for (int i = 0; i < 4; ++i) {
    const char* v = std::getenv(names[i]);
    saved[i] = v ? (copies[i] = v).c_str() : nullptr;
    unsetenv(names[i]);
  }
  EXPECT_EQ(LanguageFromEnvironment(), u"en");
  setenv("LANG", "zh_CN.UTF-8", 1);
  EXPECT_EQ(LanguageFromEnvironment(), u"zh_CN");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LanguageFromEnvironment(), u"zh_CN");
  setenv("LANGUAGE", "de_AT:de", 1);
  EXPECT_EQ(LanguageFromEnvironment(), u"de_AT");
  for (int i = 0; i < 4; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i], 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

// ----- application defaults -------------------------------------------------------------------

TEST_F(CatalogueTest, InitApplicationProperties) {
  InitApplicationProperties();  // inside a library: the host's task-bar setting stays
  const platform::TApplicationProperties& p = Mem.Application.Props;
  EXPECT_FALSE(p.MainFormOnTaskBar);
  EXPECT_EQ(p.ModalPopupMode, platform::TPopupMode::pmAuto);
  EXPECT_EQ(p.HintPause, 200);
  EXPECT_EQ(p.HintHidePause, 10000);
  Folders.FModuleIsLibrary = false;  // a program such as the report sender
  InitApplicationProperties();
  EXPECT_TRUE(p.MainFormOnTaskBar);
}

// Writes the seed corpus of the catalogue reader's fuzz target (run by hand with
// --gtest_also_run_disabled_tests after the writer changes).
TEST(MoFileSeeds, DISABLED_WriteFuzzSeeds) {
  const fs::path dir = fs::path(QZ_SOURCE_DIR) / "fuzz/corpus/QZMoFileFuzz";
  fs::create_directories(dir);
  test::WriteFileBytes(dir / "catalogue_le.mo", WriteMo(Catalogue(), false));
  test::WriteFileBytes(dir / "catalogue_be.mo", WriteMo(Catalogue(), true));
  test::WriteFileBytes(dir / "empty_le.mo", WriteMo({}, false));
  test::WriteFileBytes(dir / "gb2312_be.mo",
                       WriteMo(Catalogue("Content-Type: text/plain; charset=GB2312\n"), true));
  Entries many;
  for (int i = 0; i < 33; ++i) many.emplace_back("k" + std::to_string(i), "v" + std::to_string(i));
  test::WriteFileBytes(dir / "many_le.mo", WriteMo(many, false));
  test::WriteFileBytes(dir / "unsorted_le.mo", WriteMo(Catalogue(), false, false));
}

}  // namespace
}  // namespace qz
