#include "model/QZTermLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/znRegGroup.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

// A term list whose terms stand in its element ("Terms", separated by "|"), as a concrete list
// of the main application keeps its options there.
class TTestTermList : public TQZTermList {
 public:
  using TQZTermList::TQZTermList;
  static const TQZTermListClass& Class() {
    static const TQZTermListClass cls(
        u"TTestTermList", &TQZTermList::Class(),
        MakeZnFactory<TTestTermList, TQZTermList, TQZCateItemType, WideString>());
    return cls;
  }
  const TQZTermListClass& GetClass() const override { return Class(); }

  void SetTerms(const WideString& Terms, bool Sorted = false) {
    FTermsText = Terms;
    SetSorted(Sorted);
  }
  void DoLoadItems() override {
    ++LoadCount;
    size_t start = 0;
    while (!FTermsText.empty() && start <= FTermsText.size()) {
      const size_t bar = std::min(FTermsText.find(u'|', start), FTermsText.size());
      AddTerm(FTermsText.substr(start, bar - start));
      start = bar + 1;
    }
  }
  void LoadOptionsFromXML(TXmlNode ANode) override {
    SetTerms(XmlNodeGetAttribute(ANode, u"Terms"), XmlNodeGetAttribute(ANode, u"Sorted") == u"1");
  }
  void SaveOptionsToXML(TXmlNode ANode) override {
    TQZTermList::SaveOptionsToXML(ANode);
    XmlNodeAddAttribute(ANode, u"Terms", FTermsText);
    XmlNodeAddAttribute(ANode, kTermListTypeAgain, ClassName());  // a careless second one
  }

  int LoadCount = 0;
  static constexpr WideStringView kTermListTypeAgain = u"TermListType";

 private:
  WideString FTermsText;
};

// A list for one database: ForDatabase answers another list.
class TDatabaseTermList : public TQZTermList {
 public:
  using TQZTermList::TQZTermList;
  static const TQZTermListClass& Class() {
    static const TQZTermListClass cls(
        u"TDatabaseTermList", &TQZTermList::Class(),
        MakeZnFactory<TDatabaseTermList, TQZTermList, TQZCateItemType, WideString>());
    return cls;
  }
  const TQZTermListClass& GetClass() const override { return Class(); }
  TQZTermListPtr ForDatabase(TObject* ADBManager) override {
    if (ADBManager == nullptr) return shared_from_this();
    if (!FOther) FOther = std::make_shared<TTestTermList>(ItemType(), FieldName());
    return FOther;
  }
  void SaveOptionsToXML(TXmlNode ANode) override {}  // writes no class attribute of its own

 private:
  TQZTermListPtr FOther;
};

std::vector<WideString> Results(TQZTermList& list) {
  std::vector<WideString> results;
  for (int32_t i = 0; i < list.LookupedCount(); ++i) results.push_back(list.GetLookupedItems(i));
  return results;
}

std::shared_ptr<TTestTermList> Greek(bool sorted = false) {
  auto list = std::make_shared<TTestTermList>(itRef, u"greek");
  list->SetTerms(u"Alpha|alphabet|Beta|Gamma alpha", sorted);
  return list;
}

TEST(TermList, TermsImagesAndUndefinedIndexes) {
  auto list = Greek();
  EXPECT_EQ(list->LoadCount, 0);
  EXPECT_EQ(list->TotalCount(), 4);
  EXPECT_EQ(list->LoadCount, 1);
  EXPECT_EQ(list->GetItems(2), u"Beta");
  EXPECT_EQ(list->GetItems(-1), u"<Undefined Term -1>");
  EXPECT_EQ(list->GetItems(4), u"<Undefined Term 4>");
  EXPECT_EQ(list->GetImages(1), -1);
  list->SetImages(1, 3);
  EXPECT_EQ(list->GetImages(1), 3);
  list->SetImages(9, 3);
  list->SetImages(-1, 3);
  EXPECT_EQ(list->GetImages(9), -1);
  EXPECT_EQ(list->LookupedCount(), 4);
  EXPECT_EQ(list->LoadCount, 1);

  TWideStringList saved;
  saved.Add(u"old");
  list->SaveItems(saved);
  EXPECT_EQ(saved.Text(), u"Alpha\r\nalphabet\r\nBeta\r\nGamma alpha\r\n");
  EXPECT_RAISES_MESSAGE(list->GetLookupedItems(4), EListError, u"List index out of bounds (4)");

  const TQZTermListPtr& null = GetNullTermList();
  EXPECT_EQ(null->TotalCount(), 0);
  EXPECT_EQ(null->ItemType(), itRef);
  EXPECT_EQ(null->FieldName(), u"");
  EXPECT_EQ(null->GetItems(0), u"<Undefined Term 0>");
  EXPECT_EQ(null->GetImages(0), -1);
}

TEST(TermList, SavingIntoAListThatRefusesATermEndsItsUpdate) {
  auto list = std::make_shared<TTestTermList>(itRef, u"greek");
  list->SetTerms(u"Alpha|ALPHA", false);
  TWideStringList saved;
  saved.SetSorted(true);
  saved.SetDuplicates(TDuplicates::dupError);
  EXPECT_RAISES_MESSAGE(list->SaveItems(saved), EStringListError,
                        u"String list does not allow duplicates");
  EXPECT_EQ(saved.UpdateCount(), 0);
}

TEST(TermList, LookupsNarrowAsTheUserTypes) {
  auto list = Greek();
  list->Lookup(u"al", true);
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"Alpha", u"alphabet"}));
  list->Lookup(u"ALP", true);  // narrows the previous results
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"Alpha", u"alphabet"}));
  list->Lookup(u"alpha", false);  // another kind of search: all terms again
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"Alpha", u"alphabet", u"Gamma alpha"}));
  list->Lookup(u"alphab", false);
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"alphabet"}));
  list->Lookup(u"ga", false);  // does not extend the previous key: all terms again
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"Gamma alpha"}));
  list->Lookup(u"", true);
  EXPECT_EQ(Results(*list),
            (std::vector<WideString>{u"Alpha", u"alphabet", u"Beta", u"Gamma alpha"}));
  list->Lookup(u"x", true);
  EXPECT_EQ(list->LookupedCount(), 0);

  // Substring results are ordered by where the key stands, equal positions in term order.
  auto places = std::make_shared<TTestTermList>(itNote, u"places");
  places->SetTerms(u"Bonn|Ostende|London|Berlin|Rostock");
  places->Lookup(u"on", false);
  EXPECT_EQ(Results(*places), (std::vector<WideString>{u"Bonn", u"London"}));
  places->Lookup(u"o", false);
  EXPECT_EQ(Results(*places),
            (std::vector<WideString>{u"Ostende", u"Bonn", u"London", u"Rostock"}));
  // Unicode letter case.
  auto accents = std::make_shared<TTestTermList>(itNote, u"accents");
  accents->SetTerms(u"ÉCOLE|Ecole|école");
  accents->Lookup(u"éc", true);
  EXPECT_EQ(Results(*accents), (std::vector<WideString>{u"ÉCOLE", u"école"}));
}

TEST(TermList, ASortedListStopsAfterTheMatchingRun) {
  // Deliberately out of order: a sorted list believes its order and stops early.
  auto list = std::make_shared<TTestTermList>(itRef, u"s");
  list->SetTerms(u"Alpha|Beta|Alpine", true);
  list->Lookup(u"al", true);
  EXPECT_EQ(Results(*list), (std::vector<WideString>{u"Alpha"}));
  auto unsorted = std::make_shared<TTestTermList>(itRef, u"u");
  unsorted->SetTerms(u"Alpha|Beta|Alpine");
  unsorted->Lookup(u"al", true);
  EXPECT_EQ(Results(*unsorted), (std::vector<WideString>{u"Alpha", u"Alpine"}));
}

class TermListManagerTest : public testing::Test {
 protected:
  test::ModelEnv FEnv;
};

TEST_F(TermListManagerTest, AnswersTheEmptyListForWhatItDoesNotHold) {
  TQZTermListManager& manager = GetTermListManager(true);
  EXPECT_TRUE(manager.Loaded());  // also without a file
  EXPECT_EQ(manager.GetTermLists(itRef, u"star"), GetNullTermList());
  manager.Add(Greek());
  EXPECT_EQ(manager.GetTermLists(itRef, u"GREEK")->FieldName(), u"greek");
  EXPECT_EQ(manager.GetTermLists(itNote, u"greek"), GetNullTermList());
  EXPECT_EQ(manager.GetTermLists(itDir, u"greek"), GetNullTermList());
  EXPECT_EQ(manager.GetTermLists(itUnknown, u"greek"), GetNullTermList());
  EXPECT_EQ(manager.GetCount(itRef), 1);
  EXPECT_EQ(manager.GetCount(itFile), 0);
  manager.Clear(itRef);
  EXPECT_EQ(manager.GetCount(itRef), 0);
}

TEST_F(TermListManagerTest, ListsComeFromTheFileByRegisteredClass) {
  TQZTermListManager::RegisterTermListClass(TTestTermList::Class());
  TQZTermListManager::RegisterTermListClass(TTestTermList::Class());  // once is enough
  ASSERT_TRUE(
      SaveUTF8File(FEnv.ConfigFileW("TermLists.dat"),
                   u"<TermLists><Ref><star TermListType=\"TTestTermList\" Terms=\"None|One|Two\"/>"
                   u"<color TermListType=\"tTestTermList\" Terms=\"Red|Blue\"/>"
                   u"<unknown TermListType=\"TNoSuchList\" Terms=\"X\"/>"
                   u"<plain Terms=\"Y\"/></Ref>"
                   u"<note><cate TermListType=\"TTestTermList\" Terms=\"A\"/></note></TermLists>",
                   true));
  TQZTermListManager& manager = GetTermListManager(true);
  EXPECT_EQ(manager.GetCount(itRef), 2);
  EXPECT_EQ(manager.GetCount(itNote), 1);
  EXPECT_EQ(manager.GetTermLists(itRef, u"star")->GetItems(1), u"One");
  EXPECT_EQ(manager.GetTermLists(itRef, u"color")->TotalCount(), 2);
  EXPECT_EQ(manager.GetTermLists(itRef, u"unknown"), GetNullTermList());
  EXPECT_EQ(manager.GetTermLists(itNote, u"cate")->ItemType(), itNote);

  // Saved and read back into a loaded manager: the lists read before are replaced, and a caller
  // still holding one keeps it whole.
  const TQZTermListPtr held = manager.GetTermLists(itRef, u"star");
  manager.Save();
  manager.LoadFromFile(FEnv.ConfigFileW("TermLists.dat"));
  EXPECT_EQ(manager.GetCount(itRef), 2);
  EXPECT_NE(manager.GetTermLists(itRef, u"star"), held);
  EXPECT_EQ(manager.GetTermLists(itRef, u"star")->GetItems(2), u"Two");
  EXPECT_EQ(held->GetItems(2), u"Two");

  WideString text;
  ASSERT_TRUE(LoadUTF8File(FEnv.ConfigFileW("TermLists.dat"), text, true));
  EXPECT_EQ(text,
            u"<TermLists><Note><cate TermListType=\"TTestTermList\" Terms=\"A\"/></Note>"
            u"<Ref><star TermListType=\"TTestTermList\" Terms=\"None|One|Two\"/>"
            u"<color TermListType=\"TTestTermList\" Terms=\"Red|Blue\"/></Ref></TermLists>");
}

TEST_F(TermListManagerTest, AFileWithAnotherRootLoadsNothing) {
  TQZTermListManager::RegisterTermListClass(TTestTermList::Class());
  TQZTermListManager& manager = GetTermListManager(false);
  EXPECT_FALSE(manager.Loaded());
  manager.Add(Greek());
  const WideString file = FEnv.ConfigFileW("other.dat");
  ASSERT_TRUE(SaveUTF8File(
      file, u"<termlists><Ref><star TermListType=\"TTestTermList\" Terms=\"A\"/></Ref></termlists>",
      true));
  // Not loaded yet: the lists stay.
  manager.LoadFromFile(file);
  EXPECT_EQ(manager.GetCount(itRef), 1);
  GetTermListManager(true);
  // Loaded now: reading frees the lists read before, even when the file holds none.
  manager.LoadFromFile(file);
  EXPECT_EQ(manager.GetCount(itRef), 0);
  manager.LoadFromFile(FEnv.ConfigFileW("missing.dat"));

  FEnv.WriteConfigBytes("broken.dat", "<TermLists>");
  EXPECT_RAISES_MESSAGE(manager.LoadFromFile(FEnv.ConfigFileW("broken.dat")), EDecodeFileError,
                        u"Config file broken:\r\n\r\n" + FEnv.ConfigFileW("broken.dat") +
                            u"\r\n\r\nyou need to reinstall");
}

// A field name that is no well-formed UTF-8 would be written back as another name, one that
// need not even be XML: such an element is skipped.
TEST_F(TermListManagerTest, AnElementNameThatIsNoUtf8IsSkipped) {
  TQZTermListManager::RegisterTermListClass(TTestTermList::Class());
  TNativeXml doc;
  doc.ReadFromString(
      "<TermLists><Ref><\xC0\xC0x TermListType=\"TTestTermList\" Terms=\"A\"/>"
      "<star TermListType=\"TTestTermList\" Terms=\"B\"/></Ref></TermLists>");
  TQZTermListManager manager;
  manager.LoadFromXML(doc.Root());
  EXPECT_EQ(manager.GetCount(itRef), 1);
  EXPECT_EQ(manager.GetTermLists(itRef, u"star")->GetItems(0), u"B");
  const WideString file = FEnv.ConfigFileW("TermLists.dat");
  manager.SaveToFile(file);
  manager.LoadFromFile(file);
  EXPECT_EQ(manager.GetCount(itRef), 1);
}

TEST_F(TermListManagerTest, ListsAnswerForTheirDatabase) {
  TQZTermListManager manager;
  const TQZTermListPtr list = manager.Add(std::make_shared<TDatabaseTermList>(itNote, u"db"));
  TObject database;
  EXPECT_EQ(manager.GetTermListsEx(itNote, u"db", nullptr), list);
  const TQZTermListPtr other = manager.GetTermListsEx(itNote, u"db", &database);
  EXPECT_NE(other, list);
  EXPECT_EQ(other->ClassName(), u"TTestTermList");

  // A list that writes no class attribute still gets exactly one.
  const WideString file = FEnv.ConfigFileW("db.dat");
  manager.SaveToFile(file);
  WideString text;
  ASSERT_TRUE(LoadUTF8File(file, text, true));
  EXPECT_EQ(text,
            u"<TermLists><Note><db TermListType=\"TDatabaseTermList\"/></Note><Ref/></TermLists>");
}

// The seeds of fuzz/corpus/TermListsFuzz are documents as SaveToFile writes them (without the
// encryption). With
// QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed corpus
// still holds what the writer writes.
TEST_F(TermListManagerTest, FuzzSeedsAreWhatTheWriterWrites) {
  TQZTermListManager::RegisterTermListClass(TTestTermList::Class());
  TQZTermListManager full;
  full.Add(Greek());
  auto stars = std::make_shared<TTestTermList>(itRef, u"star");
  stars->SetTerms(u"None|One|Two|Three");
  full.Add(stars);
  auto cate = std::make_shared<TTestTermList>(itNote, u"_cate");
  cate->SetTerms(u"Work|Home|ÉCOLE|工作");
  full.Add(cate);
  full.Add(std::make_shared<TQZTermList>(itRef, u"rel_flags"));
  TQZTermListManager empty;

  const std::pair<const char*, TQZTermListManager*> managers[] = {{"full", &full},
                                                                  {"empty", &empty}};
  std::vector<test::FuzzSeed> seeds;
  for (const auto& [name, manager] : managers) {
    TNativeXml doc("TermLists");
    manager->SaveToXML(doc.Root());
    seeds.emplace_back(std::string(name) + ".xml", WideToUTF8(XmlSaveToWideString(doc)));
  }
  test::CheckFuzzCorpus("TermListsFuzz", seeds);
}

}  // namespace
}  // namespace qz
