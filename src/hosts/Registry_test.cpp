/*
 * Checks a registry held in memory at three levels. The plain store is tested for the folding of
 * names, odd paths, deletion of trees, export text, key order and equality; the memory registry
 * adds refusals that can be ordered in advance; and TRegistry keeps an open key and turns failures
 * into exceptions. Each test starts from its own empty store, but within a test the steps build on
 * one another, so their order matters.
 */
#include "hosts/Registry.h"

#include <gtest/gtest.h>

namespace qz::hosts {
namespace {

using qz::WideString;
using qz::WideToAscii;

TEST(RegistryStore, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  TRegistryStore s;
  ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, u"Software\\Kingsoft\\Office"));
  ASSERT_TRUE(s.WriteValue(HKEY_CURRENT_USER, u"Software\\Kingsoft\\Office", u"UiFile",
                           TRegValue::String(u"classic")));
  struct Case {
    const char16_t* key;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"Software\\Kingsoft\\Office", u"UiFile"},
      {u"SOFTWARE\\KINGSOFT\\OFFICE", u"UIFILE"},
      {u"software\\kingsoft\\office", u"uifile"},
      {u"\\Software\\Kingsoft\\Office\\", u"uiFILE"},  // outer separators do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAscii(c.key) + " / " + WideToAscii(c.value));
    EXPECT_TRUE(s.KeyExists(HKEY_CURRENT_USER, c.key));
    const auto v = s.ReadValue(HKEY_CURRENT_USER, c.key, c.value);
    // This must stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->Text, u"classic");
  }
  // Non-ASCII letters fold by their simple upper case, as the operating system folds them.
  ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, u"\u00e9t\u00e9"));
  // Here U+00E9 folds to U+00C9 and t to T, so the two spellings meet in the same key.
  EXPECT_TRUE(s.KeyExists(HKEY_CURRENT_USER, u"\u00c9T\u00c9"));
  // Writing under another spelling replaces the value and keeps the first spelling of names.
  ASSERT_TRUE(s.WriteValue(HKEY_CURRENT_USER, u"SOFTWARE\\kingsoft\\OFFICE", u"UIFILE",
                           TRegValue::DWord(7)));
  EXPECT_EQ(s.ValueNames(HKEY_CURRENT_USER, u"software\\kingsoft\\office"),
            std::vector<WideString>{u"UiFile"});
  EXPECT_EQ(*s.ReadValue(HKEY_CURRENT_USER, u"Software\\Kingsoft\\Office", u"uifile"),
            TRegValue::DWord(7));
  // The parents are spelled in capitals but exist already, so 6.0 alone is new and Office keeps
  // its spelling in the list below.
  ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, u"SOFTWARE\\KINGSOFT\\OFFICE\\6.0"));
  EXPECT_EQ(s.SubKeyNames(HKEY_CURRENT_USER, u"software\\KINGSOFT"),
            std::vector<WideString>{u"Office"});
  EXPECT_EQ(s.SubKeyNames(HKEY_CURRENT_USER, u"Software\\Kingsoft\\Office"),
            std::vector<WideString>{u"6.0"});
  // The roots are apart: the same path under another root is another key.
  EXPECT_FALSE(s.KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Kingsoft"));
}

TEST(RegistryStore, PathsWithAnEmptyPartNameNoKey) {
  TRegistryStore s;
  // The flag is the expected answer of both CreateKey and KeyExists. Separators at either end are
  // dropped, even doubled ones, while an empty part between two names makes the path invalid. An
  // empty path or a lone separator names the root itself.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"", true},      {u"\\", true},       {u"A", true},
      {u"A\\B", true},  {u"\\A\\B\\", true}, {u"A\\\\B", false},
      {u"\\\\A", true}, {u"A\\B\\\\", true}, {u"A\\\\\\B", false},
  };
  for (const auto& [path, valid] : cases) {
    SCOPED_TRACE(WideToAscii(path));
    // The rows share one store. By the sixth row A and B both exist, so nothing but the doubled
    // separator can make that path fail.
    EXPECT_EQ(s.CreateKey(HKEY_CLASSES_ROOT, path), valid);
    EXPECT_EQ(s.KeyExists(HKEY_CLASSES_ROOT, path), valid);
  }
  // The default value of a root.
  EXPECT_TRUE(s.WriteValue(HKEY_CLASSES_ROOT, u"", u"", TRegValue::String(u"root")));
  EXPECT_EQ(s.ReadValue(HKEY_CLASSES_ROOT, u"\\", u"")->Text, u"root");
}

TEST(RegistryStore, DeleteKeyTakesTheWholeTreeAndNothingBeside) {
  TRegistryStore s;
  // The neighbours of A\B begin with the same text, and space, hyphen and C all sort before the
  // backslash. In a flat sorted list they therefore stand between A\B and A\B\C, where a deletion
  // by bare prefix would take them too.
  for (const char16_t* key : {u"A\\B\\C", u"A\\B\\D", u"A\\BC", u"A\\B C", u"A\\B-", u"AB"}) {
    ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(s.WriteValue(HKEY_CURRENT_USER, key, u"v", TRegValue::DWord(1)));
  }
  ASSERT_TRUE(s.WriteValue(HKEY_CURRENT_USER, u"A\\B", u"", TRegValue::String(u"x")));
  EXPECT_TRUE(s.DeleteKey(HKEY_CURRENT_USER, u"a\\b"));
  for (const char16_t* gone : {u"A\\B", u"A\\B\\C", u"A\\B\\D"}) {
    EXPECT_FALSE(s.KeyExists(HKEY_CURRENT_USER, gone)) << WideToAscii(gone);
  }
  for (const char16_t* kept : {u"A", u"A\\BC", u"A\\B C", u"A\\B-", u"AB"}) {
    EXPECT_TRUE(s.KeyExists(HKEY_CURRENT_USER, kept)) << WideToAscii(kept);
  }
  // Made as BC, "B C", B-, but listed by character code: space is 0x20, hyphen 0x2D and C 0x43.
  EXPECT_EQ(s.SubKeyNames(HKEY_CURRENT_USER, u"A"),
            (std::vector<WideString>{u"B C", u"B-", u"BC"}));
  EXPECT_FALSE(s.DeleteKey(HKEY_CURRENT_USER, u"A\\B"));  // already gone
  EXPECT_FALSE(s.DeleteKey(HKEY_CURRENT_USER, u""));      // a root stays
  EXPECT_TRUE(s.KeyExists(HKEY_CURRENT_USER, u""));
}

TEST(RegistryStore, ExportListsKeysAndValuesAsARegistryExportDoes) {
  TRegistryStore s;
  s.CreateKey(HKEY_CURRENT_USER, u"Software\\Q");
  s.WriteValue(HKEY_CURRENT_USER, u"Software\\Q", u"LoadBehavior", TRegValue::DWord(3));
  s.WriteValue(HKEY_CURRENT_USER, u"Software\\Q", u"", TRegValue::String(u"say \"hi\" \\o/"));
  s.CreateKey(HKEY_CURRENT_USER, u"Software\\QA");  // sorts between Q and Q\Sub
  s.CreateKey(HKEY_CURRENT_USER, u"Software\\Q\\Sub");
  // The export of one key takes in its subtree and leaves out QA. The headings use the stored
  // spelling although the request is in lower case, the default value comes first as @, and a
  // blank line ends each key.
  EXPECT_EQ(s.ExportText(HKEY_CURRENT_USER, u"software\\q"),
            u"[HKEY_CURRENT_USER\\Software\\Q]\n"
            u"@=\"say \\\"hi\\\" \\\\o/\"\n"
            u"\"LoadBehavior\"=dword:00000003\n\n"
            u"[HKEY_CURRENT_USER\\Software\\Q\\Sub]\n\n");
  // The whole export begins with Software, which was made along the way to Software\Q. QA stands
  // before Q\Sub because A (0x41) sorts before the backslash (0x5C).
  EXPECT_EQ(s.ExportText(),
            u"[HKEY_CURRENT_USER\\Software]\n\n"
            u"[HKEY_CURRENT_USER\\Software\\Q]\n"
            u"@=\"say \\\"hi\\\" \\\\o/\"\n"
            u"\"LoadBehavior\"=dword:00000003\n\n"
            u"[HKEY_CURRENT_USER\\Software\\QA]\n\n"
            u"[HKEY_CURRENT_USER\\Software\\Q\\Sub]\n\n");
}

// Keys list as a flat list sorted by folded full path orders them ("Q", "QA", "Q\Sub"), which
// is the order of the registry file; equality looks at keys, spellings and values only, not at
// the order in which the keys came.
TEST(RegistryStore, KeysComeInTheOrderOfTheirFoldedPaths) {
  // The names lie close around the backslash (0x5C): "]" (0x5D) puts A\B] after the whole tree of
  // A\B. "[" (0x5B) and "_" (0x5F) come after the capital C but before a small c, so the expected
  // order holds only for names folded to upper case.
  const std::pair<THKey, const char16_t*> made[] = {
      {HKEY_LOCAL_MACHINE, u"Z"},         {HKEY_CURRENT_USER, u"A\\B\\C"},
      {HKEY_CURRENT_USER, u"A\\BC"},      {HKEY_CURRENT_USER, u"A\\B C\\x"},
      {HKEY_CURRENT_USER, u"a\\b-"},      {HKEY_CURRENT_USER, u"A\\B\\C\\D"},
      {HKEY_CLASSES_ROOT, u"b\\A"},       {HKEY_CURRENT_USER, u"A\\B\\_x"},
      {HKEY_CURRENT_USER, u"A\\B\\[\\y"}, {HKEY_CURRENT_USER, u"A\\B]"},
  };
  TRegistryStore forward;
  TRegistryStore backward;
  for (const auto& [root, path] : made) ASSERT_TRUE(forward.CreateKey(root, path));
  // The index is unsigned, so it is tested before it is lowered and runs from 9 down to 0. In both
  // directions a path with a capital A is made before a\b-, which gives the shared parent the same
  // spelling in both stores.
  for (auto k = std::size(made); k-- > 0;)
    ASSERT_TRUE(backward.CreateKey(made[k].first, made[k].second));
  std::string listed;
  for (const auto& key : forward.Keys()) {
    // Two letters after HKEY_ tell the roots apart: CL, CU and LO. A root has an empty path and
    // shows as "CU:" alone.
    listed += WideToAscii(RootKeyName(key.Root)).substr(5, 2) + ":" + WideToAscii(key.Path) + " ";
  }
  EXPECT_EQ(listed,
            "CL: CL:b CL:b\\A CU: CU:A CU:A\\B CU:A\\B C CU:A\\B C\\x CU:A\\b- CU:A\\BC "
            "CU:A\\B\\C CU:A\\B\\C\\D CU:A\\B\\[ CU:A\\B\\[\\y CU:A\\B\\_x CU:A\\B] LO: LO:Z ");
  EXPECT_TRUE(forward == backward);

  // Spellings count, and so do values; a key deleted and made again is the same key.
  TRegistryStore spelled = forward;
  spelled.DeleteKey(HKEY_CURRENT_USER, u"A\\BC");
  EXPECT_FALSE(spelled == forward);
  spelled.CreateKey(HKEY_CURRENT_USER, u"A\\bc");
  EXPECT_FALSE(spelled == forward);
  // The key has to go before its spelling can change, because making a key that exists keeps the
  // first spelling. The deletion finds bc under the name BC.
  spelled.DeleteKey(HKEY_CURRENT_USER, u"A\\BC");
  spelled.CreateKey(HKEY_CURRENT_USER, u"A\\BC");
  EXPECT_TRUE(spelled == forward);
  spelled.WriteValue(HKEY_CURRENT_USER, u"A", u"v", TRegValue::DWord(1));
  EXPECT_FALSE(spelled == forward);
}

// A key path of many parts makes as many keys, each below the one before; reading, copying,
// comparing and deleting them must neither take the square of the path nor recurse.
TEST(RegistryStore, AVeryDeepKeyIsHandledWithoutRecursion) {
  constexpr int kParts = 50000;
  WideString path;
  for (int i = 0; i < kParts; ++i) path += u"k\\";
  TRegistryStore s;
  ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, path));
  // One part more than was made. All 50000 levels above it exist, so the path fails at its last
  // part.
  EXPECT_FALSE(s.KeyExists(HKEY_CURRENT_USER, u"K\\" + path));
  ASSERT_TRUE(s.WriteValue(HKEY_CURRENT_USER, path, u"", TRegValue::DWord(5)));
  // The copy must hold its own keys: the deletion below changes s alone, and the two then compare
  // unequal.
  const TRegistryStore copy = s;
  EXPECT_TRUE(copy == s);
  EXPECT_EQ(copy.ReadValue(HKEY_CURRENT_USER, path, u""), TRegValue::DWord(5));
  // Deletes from the second level down, 49999 keys in one call, and leaves the top one.
  ASSERT_TRUE(s.DeleteKey(HKEY_CURRENT_USER, u"K\\K"));
  EXPECT_TRUE(s.KeyExists(HKEY_CURRENT_USER, u"K"));
  EXPECT_FALSE(s.KeyExists(HKEY_CURRENT_USER, path));
  EXPECT_FALSE(copy == s);
  // The places of the deleted keys are taken again.
  ASSERT_TRUE(s.CreateKey(HKEY_CURRENT_USER, path));
  // The value 5 written earlier is gone from the text, so a key made again starts empty. The
  // heading has no closing separator, hence the shortened path.
  EXPECT_EQ(s.ExportText(HKEY_CURRENT_USER, path),
            u"[HKEY_CURRENT_USER\\" + path.substr(0, path.size() - 1) + u"]\n\n");
}

TEST(MemoryRegistry, AFailedChangeChangesNothing) {
  TMemoryRegistry r;
  ASSERT_TRUE(r.CreateKey(HKEY_CURRENT_USER, u"K"));
  // A positive count refuses that many changes: the write and the new key use up the 2, and the
  // same write then goes through.
  r.FailingWrites = 2;
  EXPECT_FALSE(r.WriteValue(HKEY_CURRENT_USER, u"K", u"v", TRegValue::DWord(1)));
  EXPECT_FALSE(r.CreateKey(HKEY_CURRENT_USER, u"K\\Sub"));
  EXPECT_TRUE(r.WriteValue(HKEY_CURRENT_USER, u"K", u"v", TRegValue::DWord(1)));
  // With -1 the refusals do not run out over the two deletions tried here.
  r.FailingWrites = -1;
  EXPECT_FALSE(r.DeleteKey(HKEY_CURRENT_USER, u"K"));
  EXPECT_FALSE(r.DeleteValue(HKEY_CURRENT_USER, u"K", u"v"));
  EXPECT_TRUE(r.CreateKey(HKEY_CURRENT_USER, u"K"));  // exists: nothing to change
  EXPECT_EQ(r.ReadValue(HKEY_CURRENT_USER, u"K", u"v"), TRegValue::DWord(1));
  EXPECT_FALSE(r.KeyExists(HKEY_CURRENT_USER, u"K\\Sub"));
}

// A registry over an empty memory store, rooted at the current user. FStore must be declared
// before FReg, since members are built in that order and FReg is handed the store; the tests look
// into FStore to see what reached it.
class RegistryClass : public ::testing::Test {
 protected:
  TMemoryRegistry FStore;
  TRegistry FReg{FStore, HKEY_CURRENT_USER};
};

TEST_F(RegistryClass, OpenKeyIsRelativeToTheOpenKeyUnlessItStartsWithASeparator) {
  ASSERT_TRUE(FReg.OpenKey(u"Software\\Microsoft", true));
  ASSERT_TRUE(FReg.OpenKey(u"Office", true));  // below the open key
  EXPECT_EQ(FReg.CurrentPath(), u"Software\\Microsoft\\Office");
  ASSERT_TRUE(FReg.OpenKey(u"\\Other", true));  // from the root
  EXPECT_EQ(FReg.CurrentPath(), u"Other");
  EXPECT_TRUE(FStore.KeyExists(HKEY_CURRENT_USER, u"Software\\Microsoft\\Office"));
  EXPECT_FALSE(FReg.OpenKey(u"\\Missing", false));
  EXPECT_EQ(FReg.CurrentPath(), u"Other");  // the open key stays open
  EXPECT_FALSE(FReg.OpenKeyReadOnly(u"\\Missing"));
  // A leading separator looks from the root even while Other is open.
  EXPECT_TRUE(FReg.KeyExists(u"\\SOFTWARE\\microsoft"));
}

TEST_F(RegistryClass, ValuesKeepTheirTypesAndFailuresRaise) {
  ASSERT_TRUE(FReg.OpenKey(u"K", true));
  FReg.WriteString(u"Text", u"abc");
  FReg.WriteInteger(u"Number", -1);
  // The number is stored as its unsigned bit pattern, so -1 becomes 0xFFFFFFFF and reads back as
  // -1.
  EXPECT_EQ(FStore.ReadValue(HKEY_CURRENT_USER, u"K", u"Number"), TRegValue::DWord(0xFFFFFFFF));
  EXPECT_EQ(FReg.ReadString(u"text"), u"abc");
  EXPECT_EQ(FReg.ReadInteger(u"NUMBER"), -1);
  // A missing text reads as empty, whereas a missing number raises, as the third case below shows.
  EXPECT_EQ(FReg.ReadString(u"Missing"), u"");
  EXPECT_TRUE(FReg.ValueExists(u"number"));
  EXPECT_FALSE(FReg.ValueExists(u"Missing"));

  struct Case {
    const char* what;
    std::function<void()> call;
    const char16_t* message;
  };
  // The order counts: the last case leaves the key open for reading only, so a write placed after
  // it would fail as well.
  const Case cases[] = {
      {"text read as number", [&] { FReg.ReadInteger(u"Text"); }, u"Invalid data type for 'Text'"},
      {"number read as text", [&] { FReg.ReadString(u"Number"); },
       u"Invalid data type for 'Number'"},
      {"missing number", [&] { FReg.ReadInteger(u"Missing"); }, u"Invalid data type for 'Missing'"},
      {"refused write",
       [&] {
         FStore.FailingWrites = 1;
         FReg.WriteString(u"Text", u"new");
       },
       u"Failed to set data for 'Text'"},
      {"write to a key opened for reading",
       [&] {
         // The assertion returns from this lambda alone, which it can do because the lambda
         // returns nothing.
         ASSERT_TRUE(FReg.OpenKeyReadOnly(u"\\K"));
         FReg.WriteInteger(u"Number", 5);
       },
       u"Failed to set data for 'Number'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryExError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Neither refused write changed its value, and both can be read through the key opened for
  // reading.
  EXPECT_EQ(FReg.ReadString(u"Text"), u"abc");
  EXPECT_EQ(FReg.ReadInteger(u"Number"), -1);
}

TEST_F(RegistryClass, DeletingTheOpenKeyClosesIt) {
  ASSERT_TRUE(FReg.OpenKey(u"A\\B", true));
  // The open key is A\B, and its parent is deleted under another spelling; the open key has to
  // close all the same.
  EXPECT_TRUE(FReg.DeleteKey(u"\\a"));
  EXPECT_FALSE(FReg.HasCurrentKey());
  EXPECT_FALSE(FStore.KeyExists(HKEY_CURRENT_USER, u"A"));
  EXPECT_THROW(FReg.WriteString(u"x", u"y"), ERegistryExError);
}

}  // namespace
}  // namespace qz::hosts
