#include "foundation/config/QZXConfigList.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/ConfigFilesTestEnv_test.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FixedClock.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

class TStyleLikeFile : public TIndependentConfigFile {
 public:
  int32_t CurrentVersion() const override { return 213; }
  void PrepareRoot(TXmlNode root) override { XmlNodeSetName(root, u"Style"); }
};

// A list that opens its folder scan to the tests and can reject XML roots.
class TTestList : public TIndependentConfigList {
 public:
  using TIndependentConfigList::LoadFiles;
  using TIndependentConfigList::LoadFolder;
  bool CheckXmlRoot(TXmlNode root) override {
    return !StrictRoot || XmlNodeGetName(root) == u"QZConfigList";
  }
  void AfterFileIO(const WideString& fileName) override { FileIO.push_back(fileName); }
  bool StrictRoot = false;
  std::vector<WideString> FileIO;
};

std::vector<WideString> Names(const TIndependentConfigList& list) {
  std::vector<WideString> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name());
  return names;
}

class ConfigListTest : public test::ConfigFilesFixture {
 protected:
  void SaveStyle(const std::string& name, const WideString& title,
                 const WideString& category = u"") {
    TStyleLikeFile file;
    file.SetTitle(title);
    file.SetCategory(category);
    file.SaveToFile(File(name));
  }
};

TEST_F(ConfigListTest, ScanWritesTheWorkedExampleIndex) {
  {
    TStyleLikeFile file;
    file.SetTitle(u"APA 6th");
    file.SetCategory(u"Chinese");
    Clock.Set(2023, 11, 20, 0, 0, 0);
    file.SaveToFile(File("apa.qzs"));
    Clock.Set(2024, 3, 5, 14, 7, 9);
    file.SaveToFile(File("apa.qzs"));
  }
  TTestList list;
  list.LoadFolder(Folder(), u".qzs");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Owner(), &list);
  list.SaveToFile(File("index.dat"));
  EXPECT_EQ(Plain("index.dat"),
            u"[Item]\r\nCategory=Chinese\r\nDateCreated=2023-11-20\r\nDateModified=2024-03-05 "
            u"14:07:09\r\nName=apa\r\nTitle=APA 6th\r\nVersion=213\r\n\r\n");
  EXPECT_EQ(list.FileIO, std::vector<WideString>{File("index.dat")});

  TTestList back;
  back.LoadFromFile(File("index.dat"));
  ASSERT_EQ(back.Count(), 1);
  const auto& item = *back.Items(0);
  EXPECT_EQ(item.Category(), u"Chinese");
  EXPECT_EQ(DateTimeToStrISO(item.DateCreated()), u"2023-11-20");
  EXPECT_EQ(DateTimeToStrISO(item.DateModified()), u"2024-03-05 14:07:09");
  EXPECT_EQ(item.Title(), u"APA 6th");
  EXPECT_EQ(item.Version(), 213);
  EXPECT_FALSE(back.IsDirty());
}

TEST_F(ConfigListTest, EveryIndexLineAndLineBreaksInValues) {
  TQZConfigListMemIni ini;
  ASSERT_TRUE(ini.LoadFromText(
      u"[Item]\r\nCreator=c\r\nCategory=k\r\nData=d\r\nDateCreated=2024-01-02\r\nDateModified="
      u"2024-01-03 04:05:06\r\nName=n\r\nSource=s\r\nTitle=t\r\nVersion=7\r\nSubject=u\r\n"));
  TIndependentConfigItem item(nullptr);
  item.ReadFromIni(ini.GetSections(0));
  TQZConfigListMemIni out;
  item.WriteToIni(out.AddSection());
  EXPECT_EQ(out.SaveToText(),
            u"[Item]\r\nCreator=c\r\nCategory=k\r\nData=d\r\nDateCreated=2024-01-02\r\n"
            u"DateModified=2024-01-03 04:05:06\r\nName=n\r\nSource=s\r\nTitle=t\r\nVersion=7\r\n"
            u"Subject=u\r\n\r\n");

  // A title with line breaks stays on its line.
  TIndependentConfigItem broken(nullptr);
  broken.SetTitle(u"a\r\nb\nc");
  TQZConfigListMemIni text;
  broken.WriteToIni(text.AddSection());
  EXPECT_EQ(text.GetSections(0).Values(u"Title"), u"a  b c");
}

TEST_F(ConfigListTest, ReadingTheIndexText) {
  struct TCase {
    const char16_t* Text;
    std::vector<WideString> Names;
  };
  const std::vector<TCase> cases = {
      {u"", {}},
      {u"[Item]\r\nName=a\r\n\r\n[Item]\r\nName=b\r\n", {u"a", u"b"}},
      // Comments and blank lines are skipped; any bracketed header starts an item.
      {u"[x]\n; Name=no\n\n  Name=a  \r\n[Other]\rName=b", {u"a", u"b"}},
      // Keys count letter case; the value runs from the first "=".
      {u"[Item]\nname=no\nName=a=b\nName=second", {u"a=b"}},
      // Lines before the first header are dropped, the file order is kept.
      {u"[\nName=lost\n[Item]\nName=z\n[Item]\nName=a", {u"z", u"a"}},
  };
  for (const auto& c : cases) {
    WritePlain("index.dat", c.Text);
    TTestList list;
    list.LoadFromFile(File("index.dat"));
    EXPECT_EQ(Names(list), c.Names) << std::string(c.Text, c.Text + 0);
  }
  // A zero-byte file is an empty index.
  test::WriteFileBytes(Dir.Path() / "empty.dat", "");
  TTestList list;
  list.LoadFromFile(File("empty.dat"));
  EXPECT_EQ(list.Count(), 0);

  // A missing date reads as now, a missing version as 200.
  WritePlain("index.dat", u"[Item]\nName=a");
  list.LoadFromFile(File("index.dat"));
  EXPECT_EQ(DateTimeToStrISO(list.Items(0)->DateCreated()), u"2024-03-05 14:07:09");
  EXPECT_EQ(list.Items(0)->Version(), 200);
}

TEST_F(ConfigListTest, OlderXmlIndexIsReadAndRewritten) {
  WritePlain("index.dat",
             u"<QZConfigList><Item Name=\"b\" Title=\"B\" Version=\"210\"/><Other Name=\"x\"/>"
             u"<Item Name=\"a\" Title=\"A\" DateCreated=\"2023-11-20\"/></QZConfigList>");
  TTestList list;
  list.StrictRoot = true;
  list.LoadFromFile(File("index.dat"));
  EXPECT_EQ(Names(list), (std::vector<WideString>{u"b", u"a"}));
  EXPECT_EQ(list.Items(0)->Version(), 210);
  EXPECT_EQ(Plain("index.dat"),
            u"[Item]\r\nDateCreated=2024-03-05 14:07:09\r\nDateModified=2024-03-05 "
            u"14:07:09\r\nName=b\r\nTitle=B\r\nVersion=210\r\n\r\n[Item]\r\nDateCreated="
            u"2023-11-20\r\nDateModified=2024-03-05 14:07:09\r\nName=a\r\nTitle=A\r\n"
            u"Version=200\r\n\r\n");

  // A rejected root and a missing file are the load error; text that is neither form is the
  // parse error; an undecryptable index is the broken-file error.
  WritePlain("other.dat", u"<ThemeList/>");
  const WideString loadError = u"Load config file \"" + File("other.dat") + u"\" error";
  EXPECT_RAISES_MESSAGE(list.LoadFromFile(File("other.dat")), EQZConfigFile, loadError);
  EXPECT_THROW(list.LoadFromFile(File("missing.dat")), EQZConfigFile);
  WritePlain("garbage.dat", u"Name=a");
  EXPECT_THROW(list.LoadFromFile(File("garbage.dat")), Exception);
  test::WriteFileBytes(Dir.Path() / "broken.dat", std::string(17, 'x'));
  EXPECT_THROW(list.LoadFromFile(File("broken.dat")), EDecodeFileError);
}

TEST_F(ConfigListTest, FolderScan) {
  SaveStyle("b.qzs", u"B", u"Chinese");
  SaveStyle("A.qzs", u"A", u"chinese");
  SaveStyle("c.qzs", u"C");
  SaveStyle("upper.QZS", u"not this extension");
  SaveStyle("d.qzf", u"another kind");
  std::filesystem::create_directory(Dir.Path() / "folder.qzs");
  // Files without a readable description give no item and do not stop the scan.
  WritePlain("nodesc.qzs", u"<Style><Def/></Style>");
  WritePlain("notfirst.qzs", u"<Style><Def/><Desc Title=\"x\"/></Style>");
  WritePlain("open.qzs", u"<Style><Desc Title=\"x\"></Desc><Def/></Style>");
  WritePlain("fragment.qzs", u"<Style><Desc Title=\"x/><Def/></Style>");
  WritePlain("other.qzs", u"<Style><Descx Title=\"x\"/><Desc Title=\"y\"/></Style>");
  test::WriteFileBytes(Dir.Path() / "empty.qzs", "");

  TTestList list;
  list.LoadFolder(Folder(), u".qzs");
  EXPECT_EQ(Names(list), (std::vector<WideString>{u"A", u"b", u"c"}));

  TWideStringList categories;
  list.GetCategories(&categories);
  ASSERT_EQ(categories.Count(), 2);
  EXPECT_EQ(categories.Strings(0), u"");
  EXPECT_TRUE(categories.Sorted());

  // A file that does not decrypt raises out of the scan.
  test::WriteFileBytes(Dir.Path() / "broken.qzs", std::string(17, 'x'));
  EXPECT_THROW(list.LoadFolder(Folder(), u".qzs"), EDecodeFileError);

  // A folder without files of the kind, or no folder at all, leaves the list empty.
  list.LoadFolder(Folder(), u".qzr");
  EXPECT_EQ(list.Count(), 0);
  list.Add(list.New());
  list.LoadFolder(File("none/"), u".qzs");
  EXPECT_EQ(list.Count(), 0);
}

// A title or memo holding "/>" keeps its file in the list: written now, the value holds "&gt;";
// written before, the quick read of the description does not parse and the whole file's
// description is read instead. A file that is broken as a whole still gives no item.
TEST_F(ConfigListTest, DescriptionsHoldingTheEndOfAnElementStayListed) {
  {
    TStyleLikeFile file;
    file.SetTitle(u"a/>b");
    file.SetMemo(u"line<br/>line");
    file.SaveToFile(File("new.qzs"));
  }
  EXPECT_EQ(Plain("new.qzs").find(u"/>b"), WideString::npos);
  WritePlain(
      "old.qzs",
      u"<Style><Desc Memo=\"line&lt;br/>line\" Title=\"x/>y\" Version=\"212\"/><Def/></Style>");
  WritePlain("broken.qzs", u"<Style><Desc Title=\"x/>y\" Version=\"212\"/><Def></Style>");
  WritePlain("second.qzs", u"<Style><Def/><Desc Title=\"x/>y\"/></Style>");
  TTestList list;
  list.LoadFolder(Folder(), u".qzs");
  ASSERT_EQ(Names(list), (std::vector<WideString>{u"new", u"old"}));
  EXPECT_EQ(list.Items(0)->Title(), u"a/>b");
  EXPECT_EQ(list.Items(1)->Title(), u"x/>y");
  EXPECT_EQ(list.Items(1)->Version(), 212);
}

TEST_F(ConfigListTest, NamesDifferingInCaseAreOneItem) {
  SaveStyle("APA.qzs", u"upper");
  SaveStyle("apa.qzs", u"lower");
  SaveStyle("b.qzs", u"B");
  TTestList list;
  list.LoadFolder(Folder(), u".qzs");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.FindByName(u"Apa")->Title(), u"lower");
  list.Delete(u"APA");
  EXPECT_EQ(Names(list), std::vector<WideString>{u"b"});

  // The same from an index that holds both.
  WritePlain("index.dat", u"[Item]\nName=x\nTitle=1\n[Item]\nName=X\nTitle=2\n[Item]\nName=y");
  list.LoadFromFile(File("index.dat"));
  EXPECT_EQ(Names(list), (std::vector<WideString>{u"X", u"y"}));
  list.Delete(u"x");
  list.Delete(u"y");
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ConfigListTest, NamesThatLeaveTheFolderAreRefused) {
  WritePlain("index.dat",
             u"[Item]\nName=../up\n[Item]\nName=a/b\n[Item]\nName=..\n[Item]\nName=.\n[Item]\n"
             u"Name=a\\b\n[Item]\nName=ok");
  TTestList list;
  list.LoadFromFile(File("index.dat"));
  EXPECT_EQ(Names(list), std::vector<WideString>{u"ok"});
  EXPECT_EQ(list.FindByName(u"../ok"), nullptr);
  EXPECT_EQ(list.FindByName(WideString(u"ok\0", 3)), nullptr);
  EXPECT_NE(list.FindByName(u"OK"), nullptr);
}

TEST_F(ConfigListTest, AddDeleteFindAndOwnership) {
  TTestList list;
  for (const char16_t* name : {u"apa", u"Chicago", u"mla"}) {
    auto item = list.New();
    item->SetName(name);
    list.Add(item);
  }
  EXPECT_TRUE(list.IsDirty());
  EXPECT_EQ(list.FindByName(u"APA")->Name(), u"apa");

  // Deleting the first keeps the lookups of the others; the deleted item stays valid for a
  // holder but belongs to no list any more.
  const TIndependentConfigItemPtr held = list.FindByName(u"apa");
  list.Delete(*held);
  EXPECT_EQ(held->Owner(), nullptr);
  EXPECT_EQ(list.FindByName(u"chicago")->Name(), u"Chicago");
  EXPECT_EQ(list.FindByName(u"mla"), list.Items(1));
  list.Delete(u"unknown");
  EXPECT_EQ(list.Count(), 2);

  // Assign copies the items in their order into new objects.
  TTestList copy;
  copy.Assign(list);
  EXPECT_EQ(Names(copy), Names(list));
  EXPECT_NE(copy.Items(0), list.Items(0));
  EXPECT_EQ(copy.Items(0)->Owner(), &copy);
  EXPECT_EQ(copy.FindByName(u"MLA"), copy.Items(1));

  // Sort is by name without case and stable.
  auto z = copy.New();
  z->SetName(u"a");
  copy.Add(z);
  copy.Sort();
  EXPECT_EQ(Names(copy), (std::vector<WideString>{u"a", u"Chicago", u"mla"}));
  EXPECT_EQ(copy.FindByName(u"A"), copy.Items(0));

  const TIndependentConfigItemPtr first = copy.Items(0);
  copy.Clear();
  EXPECT_EQ(first->Owner(), nullptr);
  EXPECT_EQ(first->Name(), u"a");

  TPersistent other;
  EXPECT_THROW(copy.Assign(other), EConvertError);
  EXPECT_THROW(copy.GetCategories(nullptr), EAssertionFailed);
}

// Putting an item at a position keeps the name lookup in step: the new name finds it, the old
// name finds nothing, and an item elsewhere of the new name leaves the list, as names are one
// item each.
TEST_F(ConfigListTest, ReplacingAnItemByPositionKeepsTheNameLookup) {
  TTestList list;
  auto named = [&list](const char16_t* name) {
    auto item = list.New();
    item->SetName(name);
    return item;
  };
  for (const char16_t* name : {u"a", u"b", u"d"}) list.Add(named(name));
  const TIndependentConfigItemPtr old = list.Items(0);
  const TIndependentConfigItemPtr c = named(u"c");
  list.SetItems(0, c);
  EXPECT_EQ(list.FindByName(u"C"), c);
  EXPECT_EQ(list.FindByName(u"a"), nullptr);
  EXPECT_EQ(old->Owner(), nullptr);
  EXPECT_EQ(list.FindByName(u"b"), list.Items(1));

  // The same item again, and an item of its own name, change nothing else.
  list.SetItems(0, c);
  const TIndependentConfigItemPtr c2 = named(u"C");
  list.SetItems(0, c2);
  EXPECT_EQ(Names(list), (std::vector<WideString>{u"C", u"b", u"d"}));
  EXPECT_EQ(list.FindByName(u"c"), c2);

  // A name that another position holds: that item goes, the others keep their lookups.
  const TIndependentConfigItemPtr d2 = named(u"D");
  list.SetItems(0, d2);
  EXPECT_EQ(Names(list), (std::vector<WideString>{u"D", u"b"}));
  EXPECT_EQ(list.FindByName(u"d"), d2);
  EXPECT_EQ(list.FindByName(u"b"), list.Items(1));
  EXPECT_EQ(list.FindByName(u"c"), nullptr);
  list.Delete(u"b");
  list.Delete(u"d");
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ConfigListTest, SaveFailureNamesTheFile) {
  TTestList list;
  const WideString target = File("missing/index.dat");
  EXPECT_RAISES_MESSAGE(list.SaveToFile(target), EQZConfigFile,
                        u"Save config file \"" + target + u"\" error. " + SysErrorMessage(ENOENT));
  EXPECT_TRUE(list.FileIO.empty());
}

// The seeds of fuzz/corpus/ConfigIndexFuzz and fuzz/corpus/ConfigFileFuzz are what the
// system's own writers produce; this test keeps them so. After a change of the formats, write
// them anew with QZ_WRITE_FUZZ_SEEDS=1 set.
TEST_F(ConfigListTest, FuzzCorporaMatchTheWriters) {
  std::vector<test::FuzzSeed> files, index;
  auto seed = [](std::vector<test::FuzzSeed>& corpus, const char* name, WideStringView text) {
    corpus.emplace_back(name, WideToUTF8(text));
  };

  TStyleLikeFile file;
  file.SetTitle(u"APA 6th \x4E2D\x6587 \"q\" />");
  file.SetCategory(u"Chinese");
  file.SetMemo(u"line\r\nbreak");
  file.SetDependedModule(u"Pdf");
  file.SaveToFile(File("apa.qzs"));
  seed(files, "style", Plain("apa.qzs"));
  seed(files, "no-version", u"<Style><Desc Title=\"T\"/><Def a=\"1\"><x/></Def></Style>");
  seed(files, "old-version", u"<Style><Desc Title=\"T\" Version=\"150\"/><Def/></Style>");
  seed(files, "comment", u"<Style><Desc/><!-- c --><Def/></Style>");

  SaveStyle("b.qzs", u"B", u"English");
  TTestList list;
  list.LoadFolder(Folder(), u".qzs");
  seed(index, "ini", list.SaveToText());
  seed(index, "comments", u"; note\r\n[Other]\r\nName=a\r\n\r\n[Item]\r\nName=b=c\r\n");
  seed(index, "older-xml",
       u"<QZConfigList><Item Name=\"b\" Title=\"B\" Version=\"210\"/><Other/>"
       u"<Item Name=\"a\" DateCreated=\"2023-11-20\"/></QZConfigList>");
  seed(index, "refused-names", u"[Item]\nName=../x\n[Item]\nName=X\n[Item]\nName=x\n");

  test::CheckFuzzCorpus("ConfigFileFuzz", files);
  test::CheckFuzzCorpus("ConfigIndexFuzz", index);
}

}  // namespace
}  // namespace qz
