/*
 * Tests the lists of reference groups: their XML form, counting and finding references, back
 * links, ownership, sorting, and the marking of mirror groups. The fixture keeps a pool of
 * references and builds groups from them in a TFmtRefGroupStore, which owns its groups;
 * TFmtRefGroups is the view that holds bare pointers. Adding a reference to a group also links the
 * group in the reference, and the search for shared groups and the mirror rule both work from
 * those back links. The last test runs random edits and compares the marking functions with a
 * plain second form of the same rule.
 */
#include "formatter/QZFmtRefGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/QZProcessObject.h"
#include "formatter/QZFmtPassDocument.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZPinyin.h"
#include "testsupport/FuzzCorpus.h"

namespace qz {
namespace {

// What a list of groups accepts, to show that ownership is in the types.
template <typename List, typename Group>
concept AddsGroup = requires(List& L, Group G) {
  // The call depends on the template parameters, so a list that refuses it makes the concept false
  // instead of stopping the build. That is what lets the tests assert that a call is not possible.
  L.Add(std::move(G));
};
template <typename List, typename Group>
concept InsertsGroup = requires(List& L, Group G) {
  L.Insert(std::move(G), 0);
};
template <typename List>
concept ReadsGroupsWithoutCallback = requires(List& L, TXmlNode Node) {
  L.LoadXML(Node);
};

// The number is padded to eight hex digits, so 1 gives {00000001-0000-0000-0000-000000000000}.
// Tests use it both to create a reference and to look one up.
WideString UidText(int N) { return Format(u"{%.8X-0000-0000-0000-000000000000}", {N}); }

// Gives every test a fresh model environment, a small character map, standard metadata and an
// empty pool. The helpers return bare pointers: a reference lives as long as the pool or a group
// holds it, a group as long as its store does.
class FmtRefGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three entries are the readings of 王, 小 and 明, the characters of the CJK author used
    // below. The expected translation "Wang, Xiaoming" rests on them.
    ASSERT_TRUE(SaveUTF8File(FEnv.ConfigFileW("UnicodeMap.dat"),
                             u"738B (wang2)\r\n5C0F (xiao3)\r\n660E (ming2)\r\n", true));
    // The reset comes before the metadata is filled in, so that the standard data goes into the
    // manager this test will use and not into one left by an earlier test.
    ResetProcessObjects();
    test::FillStandardMetaData(*GetItemMetaDataManager());
  }
  void TearDown() override { ResetProcessObjects(); }

  // A reference of the pool, numbered N (ID and UID).
  TFmtReference* NewRef(int N, const WideString& Author = u"Berg, Jan") {
    // The local pointer is only one hold on the reference. The pool takes its own in AddItem,
    // which is why the bare pointer returned here stays valid after the local one is gone.
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(N);
    ref->SetUID(WideStringToGUID(UidText(N)));
    ref->SetTitle(u"Title " + IntToStr(N));
    ref->SetAuthor(Author);
    ref->SetYear(2000 + N);
    FPool.AddItem(ref);
    return ref.get();
  }
  // A group of the given pool references, added to Groups (which owns it).
  TFmtRefGroup* NewGroup(TFmtRefGroupStore& Groups, std::initializer_list<TFmtReference*> Refs,
                         const WideString& Prefix = {}, const WideString& Suffix = {}) {
    // The store takes over the group at once and hands back a bare pointer for further setup.
    // References go in through AddReference and not straight into the list, because that call also
    // sets the back link.
    TFmtRefGroup* group = Groups.Add(TFmtRefGroup::New());
    group->SetPrefix(Prefix);
    group->SetSuffix(Suffix);
    for (TFmtReference* ref : Refs) group->AddReference(ref);
    return group;
  }
  // The groups XML of a list, under a root element "Citation", as documents store it.
  static WideString SaveText(const TFmtRefGroups& Groups) {
    auto doc = CreateXmlDocument(u"Citation");
    Groups.SaveXML(doc->Root());
    return XmlSaveToWideString(*doc);
  }
  static WideString SaveText(const TFmtRefGroupStore& Groups) { return SaveText(Groups.View()); }
  static void LoadText(TFmtRefGroupStore& Groups, const WideString& Xml) {
    TNativeXml doc;
    XmlLoadFromWideString(doc, Xml);
    Groups.LoadXML(doc.Root());
  }

  // Members are destroyed in reverse order, so the pool and its references go before the
  // environment does.
  test::ModelEnv FEnv;
  TFmtReferences FPool{true, true};
};

// ---------------------------------------------------------------------------------------------
// Groups XML
// ---------------------------------------------------------------------------------------------

TEST_F(FmtRefGroupsTest, GroupsXmlIsWrittenExactly) {
  TFmtRefGroupStore groups;
  TFmtReference* r1 = NewRef(1);
  r1->SetCitOmitYear(true);
  NewGroup(groups, {r1}, u"", u"; ");
  NewGroup(groups, {}, u"skipped", u"skipped");
  NewGroup(groups, {r1}, u" and ");
  const WideString item =
      u"<Item><ID>1</ID><UID>{00000001-0000-0000-0000-000000000000}</UID><Title>Title 1</Title>"
      u"<Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>Berg, Jan</Author>"
      u"<Year>2001</Year><Details/><Extra><CitOmitYear>1</CitOmitYear></Extra></Item>";
  // An empty prefix or suffix gets no element, and the middle group is left out altogether because
  // it has no references, even though it has a prefix and a suffix. The same reference is written
  // in full in both groups that hold it.
  EXPECT_EQ(SaveText(groups), u"<Citation><Group><Suffix>; </Suffix><References>" + item +
                                  u"</References></Group><Group><Prefix> and </Prefix>"
                                  u"<References>" +
                                  item + u"</References></Group></Citation>");
}

TEST_F(FmtRefGroupsTest, GroupsXmlReadsBackEqualBlanksIncluded) {
  TFmtRefGroupStore groups;
  TFmtReference* r1 = NewRef(1);
  TFmtReference* r2 = NewRef(2, u"王小明");
  TFmtReference* r3 = NewRef(3, u"\"Team, The\"");
  // Blanks at the ends, a value that is only a blank, tabs and line breaks are what an XML reader
  // is likely to trim or normalise, so each kind appears somewhere in this data.
  r1->SetCitPrefix(u" and ");
  r1->SetCitSuffix(u"; ");
  r1->SetCitPages(u" ");
  r2->SetDBUID(u"db 2");
  r2->SetCitOmitAuthors(true);
  r3->SetValues(u"_journal", u" ");
  r3->SetValues(u"_pages", u"12 -\r\n15");
  NewGroup(groups, {r1, r2}, u" ", u"; ");
  NewGroup(groups, {r3}, u"see <also> & ", u" \t");
  NewGroup(groups, {r2}, u"\r\n");
  const WideString xml = SaveText(groups);

  TFmtRefGroupStore loaded;
  LoadText(loaded, xml);
  ASSERT_EQ(loaded.Count(), 3);
  for (int32_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const TFmtRefGroup& a = *groups.Items(g);
    const TFmtRefGroup& b = *loaded.Items(g);
    EXPECT_EQ(b.Prefix(), a.Prefix());
    EXPECT_EQ(b.Suffix(), a.Suffix());
    ASSERT_EQ(b.References().Count(), a.References().Count());
    for (int32_t i = 0; i < a.References().Count(); ++i) {
      const TFmtReference& x = *a.References().Items(i);
      TFmtReference& y = *b.References().Items(i);
      EXPECT_EQ(y.UID(), x.UID());
      EXPECT_EQ(y.Author(), x.Author());
      EXPECT_EQ(y.DBUID(), x.DBUID());
      EXPECT_EQ(y.CitOmitAuthors(), x.CitOmitAuthors());
      EXPECT_EQ(y.CitPages(), x.CitPages());
      EXPECT_EQ(y.CitPrefix(), x.CitPrefix());
      EXPECT_EQ(y.CitSuffix(), x.CitSuffix());
    }
  }
  EXPECT_EQ(loaded.Items(1)->References().Items(0)->GetValues(u"_journal"), u" ");
  EXPECT_EQ(loaded.Items(1)->References().Items(0)->GetValues(u"_pages"), u"12 -\r\n15");
  // Reading translated the CJK author (each group read its own copy); writing again keeps
  // everything else byte for byte.
  for (TFmtReference* r2 :
       {loaded.Items(0)->References().Items(1), loaded.Items(2)->References().Items(0)}) {
    EXPECT_EQ(r2->GetValues(u"_translated_author"), u"Wang, Xiaoming");
    // The source had no translated author, so this value has to be emptied again before the two
    // texts can match. The loop visits both copies of the second reference, one in the first group
    // and one in the third.
    r2->SetValues(u"_translated_author", u"");
  }
  EXPECT_EQ(SaveText(loaded), xml);
}

TEST_F(FmtRefGroupsTest, ReadingTakesChildrenAsGroupsWhateverTheirNames) {
  const WideString item = u"<Item><ID>4</ID><UID>" + UidText(4) +
                          u"</UID><Title/><Template/><Star/><Tag/><Author/><Year/><Details/>"
                          u"<Extra/></Item>";
  TFmtRefGroupStore groups;
  // The four children cover an ordinary group, one with another element name and mixed letter
  // case, one whose references element is in lower case, and one whose item sits under a different
  // element. All four become groups, but only the first gets a reference.
  LoadText(groups, u"<Citation SecTmpl=\"1\"><Group><References>" + item +
                       u"</References></Group>"
                       u"<G><suffix>s</suffix><PREFIX>p</PREFIX><References/></G>"
                       u"<Group><Prefix/><references>" +
                       item + u"</references></Group><Group><Other>" + item +
                       u"</Other></Group></Citation>");
  ASSERT_EQ(groups.Count(), 4);
  EXPECT_EQ(groups.Items(0)->References().Count(), 1);
  EXPECT_EQ(groups.Items(0)->Prefix(), u"");
  // Prefix and suffix are found without regard to letter case, in any order.
  EXPECT_EQ(groups.Items(1)->Prefix(), u"p");
  EXPECT_EQ(groups.Items(1)->Suffix(), u"s");
  EXPECT_EQ(groups.Items(1)->References().Count(), 0);
  // The references element itself must be named "References".
  EXPECT_EQ(groups.Items(2)->References().Count(), 0);
  EXPECT_EQ(groups.Items(3)->References().Count(), 0);
  // Reading does not number the groups; Index stays at -1 until something sets it.
  for (const TFmtRefGroup* g : groups) EXPECT_EQ(g->Index(), -1);
  // Groups without references are not written back.
  TFmtRefGroupStore again;
  // Four groups were read and one has a reference, so one is left after writing and reading again.
  LoadText(again, SaveText(groups));
  EXPECT_EQ(again.Count(), 1);
}

TEST_F(FmtRefGroupsTest, CallbacksReadAndWriteTheReferences) {
  TFmtRefGroupStore groups;
  NewGroup(groups, {NewRef(1), NewRef(2)}, u"p ");
  NewGroup(groups, {}, u"none");
  NewGroup(groups, {NewRef(3)}, u"", u" s");
  TObject data;

  // Saving: the callback writes what stands in the "Group" element after prefix and suffix.
  auto doc = CreateXmlDocument(u"Citation");
  std::vector<TFmtRefGroup*> saved;
  groups.SaveXML(
      doc->Root(),
      [&](TFmtRefGroup& Group, TXmlNode Node, TObject* Data) {
        EXPECT_EQ(Data, &data);
        EXPECT_EQ(XmlNodeGetName(Node), u"Group");
        saved.push_back(&Group);
        // The child is added without a name. The text must still equal the one written without a
        // callback, so SaveToXML has to name the element itself.
        TXmlNode refs = XmlNodeAddChild(Node, u"");
        Group.References().SaveToXML(refs);
      },
      &data);
  // The group without references is passed over here too: the callback is not called for it.
  EXPECT_EQ(saved, (std::vector<TFmtRefGroup*>{groups.Items(0), groups.Items(2)}));
  const WideString xml = XmlSaveToWideString(*doc);
  EXPECT_EQ(xml, SaveText(groups));

  // Loading: the callback owns each group; the list itself takes none.
  TFmtRefGroupStore target;
  TFmtRefGroups plain;
  TNativeXml read;
  XmlLoadFromWideString(read, xml);
  std::vector<WideString> nodeNames;
  plain.LoadXML(
      read.Root(),
      [&](std::unique_ptr<TFmtRefGroup> Group, TXmlNode Node, TObject* Data) {
        EXPECT_EQ(Data, &data);
        // An empty prefix is not written, so the first child of the second group read is its
        // suffix.
        nodeNames.push_back(XmlNodeGetName(Node.FirstElement()));
        // Prefix and suffix are already set when the callback gets the group, as the checks below
        // show, but the references are left for the callback to read.
        Group->References().LoadFromXML(XmlNodeFindChild(Node, u"References"));
        target.Add(std::move(Group));
      },
      &data);
  EXPECT_EQ(plain.Count(), 0);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(nodeNames, (std::vector<WideString>{u"Prefix", u"Suffix"}));
  EXPECT_EQ(target.Items(0)->Prefix(), u"p ");
  EXPECT_EQ(target.Items(1)->Suffix(), u" s");
  // Two references from the first group and one from the last.
  EXPECT_EQ(target.RefCount(), 3);

  // A callback that leaves the group frees it.
  TFmtRefGroupStore none;
  // The parameter owns the group, so it is destroyed when the callback returns without moving it
  // on.
  none.LoadXML(read.Root(), [](std::unique_ptr<TFmtRefGroup>, TXmlNode, TObject*) {});
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(FmtRefGroupsTest, AFailingGroupGoesAndTheGroupsBeforeStay) {
  struct Case {
    const char* What;
    WideString Item;
    bool Internal;
  };
  // This item lacks the Extra element and so has nine children, where a complete one has ten. That
  // fails as an internal check, while the malformed UID of the other case fails as a conversion.
  const WideString nine = u"<Item><ID>9</ID><UID>" + UidText(9) +
                          u"</UID><Title/><Template/><Star/><Tag/><Author/><Year/><Details/>"
                          u"</Item>";
  const WideString badUid =
      u"<Item><ID>9</ID><UID>9</UID><Title/><Template/><Star/><Tag/><Author/><Year/><Details/>"
      u"<Extra/></Item>";
  const Case cases[] = {{"nine children", nine, true}, {"no GUID", badUid, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFmtRefGroupStore groups;
    NewGroup(groups, {NewRef(1)});
    const WideString good = SaveText(groups);
    // The closing tag </Citation> is 11 characters long; cutting it off lets another group be
    // appended. That group starts with a copy of the good item, so the failure comes at its second
    // reference, and an empty group follows it.
    const WideString xml =
        good.substr(0, good.size() - 11) + u"<Group><Prefix>x</Prefix><References>" +
        good.substr(good.find(u"<Item>"), good.find(u"</References>") - good.find(u"<Item>")) +
        c.Item + u"</References></Group><Group/></Citation>";
    TFmtRefGroupStore loaded;
    if (c.Internal) {
      EXPECT_THROW(LoadText(loaded, xml), EAssertionFailed);
    } else {
      EXPECT_THROW(LoadText(loaded, xml), EConvertError);
    }
    // The group that failed is dropped whole, together with the good reference it had already been
    // given, and the empty group after it is not reached. Only the group read before the failure
    // remains.
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Items(0)->Prefix(), u"");
    EXPECT_EQ(loaded.Items(0)->References().Count(), 1);
  }
}

TEST_F(FmtRefGroupsTest, AViewCannotReadGroupsOfItsOwnMaking) {
  // Only a callback can take the groups a view reads: without one the call does not compile,
  // and an empty one fails the internal check.
  static_assert(!ReadsGroupsWithoutCallback<TFmtRefGroups>);
  static_assert(ReadsGroupsWithoutCallback<TFmtRefGroupStore>);
  TFmtRefGroups plain;
  TNativeXml doc;
  XmlLoadFromWideString(doc, u"<Citation><Group/></Citation>");
  EXPECT_THROW(plain.LoadXML(doc.Root(), TFmtRefGroupLoadEvent{}), EAssertionFailed);
  EXPECT_EQ(plain.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Counting, finding and the groups of shared references
// ---------------------------------------------------------------------------------------------

TEST_F(FmtRefGroupsTest, RefCountAndFindReference) {
  TFmtReference* r1 = NewRef(1);
  TFmtReference* r2 = NewRef(2);
  TFmtReference* r3 = NewRef(3);
  // This one is in the pool but in no group, so the search must not find it. Number 5 does not
  // exist at all.
  NewRef(4);
  TFmtRefGroupStore groups;
  EXPECT_EQ(groups.RefCount(), 0);
  NewGroup(groups, {r1});
  NewGroup(groups, {r2, r1, r3});
  // Counts places and not distinct references: one in the first group and three in the second,
  // with r1 counted twice.
  EXPECT_EQ(groups.RefCount(), 4);
  struct Case {
    int N;
    TFmtReference* Found;
  };
  const Case cases[] = {{1, r1}, {2, r2}, {3, r3}, {4, nullptr}, {5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    EXPECT_EQ(groups.FindReference(WideStringToGUID(UidText(c.N))), c.Found);
  }
  groups.ClearReferences();
  EXPECT_EQ(groups.RefCount(), 0);
  EXPECT_EQ(groups.FindReference(WideStringToGUID(UidText(1))), nullptr);
  // Clearing the references leaves the groups themselves in the store.
  EXPECT_EQ(groups.Count(), 2);
}

TEST_F(FmtRefGroupsTest, GroupsOfRefs) {
  TFmtReference* r1 = NewRef(1);
  TFmtReference* r2 = NewRef(2);
  TFmtReference* r3 = NewRef(3);
  TFmtRefGroupStore groups;
  TFmtRefGroup* a = NewGroup(groups, {r1, r2});
  TFmtRefGroup* b = NewGroup(groups, {r2, r1});
  TFmtRefGroup* c = NewGroup(groups, {r1});
  TFmtRefGroup* d = NewGroup(groups, {r3});
  TFmtRefGroup* e = NewGroup(groups, {r2, r3});
  TFmtRefGroup* empty = NewGroup(groups, {});
  struct Case {
    const char* What;
    TFmtRefGroup* Group;
    TFmtRefGroupList Expected;
  };
  // The result is the set of groups that hold every reference of the group asked, itself included.
  // For e, r2 is held by a, b and e, and r3 by d and e, so only e is in both. The order of
  // references in a group plays no part.
  const Case cases[] = {
      {"shared pair", a, {a, b}},
      {"same pair, other order", b, {a, b}},
      {"single reference: its groups", c, {a, b, c}},
      {"single, shared with another", d, {d, e}},
      {"nothing in common", e, {e}},
      {"no references", empty, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.What);
    EXPECT_EQ(t.Group->GroupsOfRefs(), t.Expected);
  }
  // References that share no group at all (back links kept by hand).
  TFmtRefGroup loose;
  // AddItemPtr fills the list without setting back links, so this group is unknown to its own
  // references. The groups of r1 are a, b and c, those of r3 are d and e, and nothing is common to
  // both.
  loose.References().AddItemPtr(r1);
  loose.References().AddItemPtr(r3);
  EXPECT_TRUE(loose.GroupsOfRefs().empty());
}

// ---------------------------------------------------------------------------------------------
// Back links and ownership
// ---------------------------------------------------------------------------------------------

TEST_F(FmtRefGroupsTest, GroupsKeepTheBackLinksOfTheirReferences) {
  TFmtReference* r1 = NewRef(1);
  TFmtReference* r2 = NewRef(2);
  TFmtRefGroupStore groups;
  TFmtRefGroup* a = NewGroup(groups, {r1, r2});
  TFmtRefGroup* b = NewGroup(groups, {r1});
  b->AddReference(r1);  // twice in the list, once in the back links
  EXPECT_EQ(r1->Groups(), (TFmtRefGroupList{a, b}));
  EXPECT_EQ(r2->Groups(), (TFmtRefGroupList{a}));

  a->ClearReferences();
  EXPECT_EQ(r1->Groups(), (TFmtRefGroupList{b}));
  EXPECT_TRUE(r2->Groups().empty());
  // Freeing the group removes its back link as well. One link is enough to remove although r1
  // stood twice in its list.
  groups.Delete(b);
  EXPECT_EQ(groups.Count(), 1);
  EXPECT_TRUE(r1->Groups().empty());

  // Groups read from the groups XML link their references too, and unlink them when they go.
  TFmtRefGroupStore other;
  NewGroup(other, {r1, r2});
  NewGroup(other, {r2});
  TFmtRefGroupStore loaded;
  LoadText(loaded, SaveText(other));
  // Each loaded group read its own copy of the second reference. This copy is therefore linked to
  // the first group only, though the other loaded group holds a reference with the same UID.
  TFmtReference* l2 = loaded.Items(0)->References().Items(1);
  EXPECT_EQ(l2->Groups(), (TFmtRefGroupList{loaded.Items(0)}));
  EXPECT_EQ(loaded.Items(0)->GroupsOfRefs(), (TFmtRefGroupList{loaded.Items(0)}));
  // This extra hold keeps the reference alive past Clear; without it the check below would read a
  // freed object.
  auto keep = TItemPtr<TFmtReference>(l2);
  loaded.Clear();
  EXPECT_TRUE(keep->Groups().empty());
}

TEST_F(FmtRefGroupsTest, AGroupKeepsItsReferencesAlive) {
  TFmtRefGroupStore groups;
  TFmtRefGroup* group = NewGroup(groups, {NewRef(1)});
  TFmtReference* ref = group->References().Items(0);
  // One hold by the pool and one by the group.
  EXPECT_EQ(ref->RefCount(), 2);
  FPool.Clear();
  // The pool is gone; the group still holds the reference and its back link.
  EXPECT_EQ(ref->RefCount(), 1);
  EXPECT_EQ(ref->Groups(), (TFmtRefGroupList{group}));
  EXPECT_EQ(groups.FindReference(WideStringToGUID(UidText(1))), ref);
  groups.Clear();  // frees the group and with it the last hold on the reference
}

TEST_F(FmtRefGroupsTest, ListOperationsAndOwnership) {
  TFmtRefGroupStore owned;
  TFmtRefGroup* a = owned.Add(TFmtRefGroup::New());
  TFmtRefGroup* c = owned.Add(TFmtRefGroup::New());
  // Inserting at 1 puts b between the two groups already there, so the letters match the
  // positions.
  TFmtRefGroup* b = owned.Insert(TFmtRefGroup::New(), 1);
  EXPECT_EQ(owned.List(), (std::vector<TFmtRefGroup*>{a, b, c}));
  EXPECT_EQ(owned.IndexOf(c), 2);
  EXPECT_EQ(owned.IndexOf(nullptr), -1);

  EXPECT_EQ(owned.View().List(), owned.List());

  TFmtRefGroups plain;
  plain.Add(c);
  plain.Insert(a, 0);
  EXPECT_EQ(plain.List(), (std::vector<TFmtRefGroup*>{a, c}));
  plain.Delete(a);
  plain.Clear();  // frees nothing: the store still holds a and c
  EXPECT_EQ(owned.Items(0), a);

  // Ownership is in the types: a store takes only groups handed over, a view only pointers.
  static_assert(AddsGroup<TFmtRefGroupStore, std::unique_ptr<TFmtRefGroup>>);
  static_assert(!AddsGroup<TFmtRefGroupStore, TFmtRefGroup*>);
  static_assert(!InsertsGroup<TFmtRefGroupStore, TFmtRefGroup*>);
  static_assert(AddsGroup<TFmtRefGroups, TFmtRefGroup*>);
  static_assert(!AddsGroup<TFmtRefGroups, std::unique_ptr<TFmtRefGroup>>);
  static_assert(!InsertsGroup<TFmtRefGroups, std::unique_ptr<TFmtRefGroup>>);
  static_assert(!std::is_copy_constructible_v<TFmtRefGroupStore>);

  struct Case {
    const char* What;
    std::function<void()> Call;
  };
  // A group that is in no list, used below to delete something the store does not hold.
  TFmtRefGroup stack;
  const Case internal[] = {
      {"no group for the store", [&] { owned.Add(std::unique_ptr<TFmtRefGroup>()); }},
      {"no group for the view", [&] { plain.Add(static_cast<TFmtRefGroup*>(nullptr)); }},
  };
  for (const Case& t : internal) {
    SCOPED_TRACE(t.What);
    EXPECT_THROW(t.Call(), EAssertionFailed);
  }
  // The store has three groups and the view is empty at this point, so each index is outside its
  // list. Inserting at an index equal to the count would be allowed, which is why the store is
  // tried with 4 and not with 3.
  const Case range[] = {
      {"insert past the end", [&] { owned.Insert(TFmtRefGroup::New(), 4); }},
      {"delete past the end", [&] { owned.Delete(3); }},
      {"extract past the end", [&] { owned.Extract(3); }},
      {"negative index", [&] { owned.Items(-1); }},
      {"view: insert past the end", [&] { plain.Insert(a, 1); }},
      {"view: delete past the end", [&] { plain.Delete(0); }},
  };
  for (const Case& t : range) {
    SCOPED_TRACE(t.What);
    EXPECT_THROW(t.Call(), EListError);
  }
  // None of the refused calls changed the store.
  EXPECT_EQ(owned.Count(), 3);
  owned.Delete(&stack);  // not in the list: nothing
  owned.Delete(1);
  EXPECT_EQ(owned.List(), (std::vector<TFmtRefGroup*>{a, c}));

  // A group taken out is handed over; the store and its view no longer hold it.
  std::unique_ptr<TFmtRefGroup> taken = owned.Extract(1);
  EXPECT_EQ(taken.get(), c);
  EXPECT_EQ(owned.View().List(), (std::vector<TFmtRefGroup*>{a}));
  owned.Clear();
  EXPECT_EQ(owned.Count(), 0);
  EXPECT_EQ(owned.View().Count(), 0);
}

TEST_F(FmtRefGroupsTest, ApplySortResults) {
  TFmtRefGroupStore owned;
  TFmtRefGroup* a = owned.Add(TFmtRefGroup::New());
  TFmtRefGroup* b = owned.Add(TFmtRefGroup::New());
  TFmtRefGroup* c = owned.Add(TFmtRefGroup::New());
  TFmtRefGroups plain;
  plain.Add(a);
  const TFmtRefGroupList sorted{c, a, b};

  // A view takes the given list as its new content, even though it held only one group before, and
  // leaves the Index of the groups alone.
  plain.ApplySortResults(sorted);
  EXPECT_EQ(plain.List(), (std::vector<TFmtRefGroup*>{c, a, b}));
  EXPECT_EQ(a->Index(), -1);

  // A store accepts only a reordering of the groups it owns, and numbers them from 0 in the new
  // order.
  owned.ApplySortResults(sorted);
  EXPECT_EQ(owned.List(), (std::vector<TFmtRefGroup*>{c, a, b}));
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(b->Index(), 2);

  TFmtRefGroup stranger;
  struct Case {
    const char* What;
    std::vector<TFmtRefGroup*> Results;
  };
  // The first case has the wrong length. The other two have the right length, so they fail only if
  // the content is compared as well. The check must come before any change, because the old order
  // has to survive.
  const Case cases[] = {
      {"one missing", {a, b}},
      {"one twice", {a, b, b}},
      {"a stranger", {a, b, &stranger}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.What);
    EXPECT_THROW(owned.ApplySortResults(t.Results), EAssertionFailed);
    EXPECT_EQ(owned.List(), (std::vector<TFmtRefGroup*>{c, a, b}));
  }
}

// ---------------------------------------------------------------------------------------------
// Fuzz seeds
// ---------------------------------------------------------------------------------------------

TEST_F(FmtRefGroupsTest, FuzzCorpusMatchesTheWriter) {
  std::vector<test::FuzzSeed> seeds;
  // Each seed is the text the writer produces now, paired with its file name, so a change in the
  // written form shows up against the stored corpus.
  auto add = [&](const std::string& Name, const TFmtRefGroupStore& Groups) {
    seeds.emplace_back(Name, WideToUTF8(SaveText(Groups)));
  };
  TFmtReference* r1 = NewRef(1);
  TFmtReference* r2 = NewRef(2, u"王小明; Smith, John");
  TFmtReference* r3 = NewRef(3, u"\"Team, The\"");
  r1->SetCitPrefix(u" and ");
  r1->SetCitSuffix(u"; ");
  r1->SetCitPages(u"12-15");
  r1->SetCitOmitYear(true);
  r2->SetDBUID(u"db");
  r2->SetCitOmitAuthors(true);
  r2->SetValues(u"_translated_author", u"Wang, Xiaoming;Smith, John");
  r3->SetValues(u"_journal", u"J");
  r3->SetValues(u"_pub_date", u"1000000");

  TFmtRefGroupStore one;
  NewGroup(one, {r1});
  add("one_group.xml", one);
  TFmtRefGroupStore several;
  NewGroup(several, {r1, r2}, u" ", u"; ");
  NewGroup(several, {r3}, u"see ", u"");
  NewGroup(several, {r2, r1}, u"", u" \r\n");
  add("several_groups_with_blanks.xml", several);
  TFmtRefGroupStore none;
  // A group without references is not written, so this seed is the bare root element.
  NewGroup(none, {});
  add("no_group.xml", none);
  test::CheckFuzzCorpus("GroupsXmlFuzz", seeds);
}

// ---------------------------------------------------------------------------------------------
// Mirror groups
// ---------------------------------------------------------------------------------------------

// The rule of MarkMirrorGroup (QZFmtPassDocument.h) read straight off the back links, every
// holder of every reference of the group looked at.
void MarkByEveryBackLink(TFmtRefGroup& Group, bool Footnotes) {
  const TFmtReferences& refs = Group.References();
  if (refs.Count() == 0) return;
  // Starts from a copy of the first reference's back links, so that the erasing below does not
  // touch the links themselves. What remains after the loop are the groups that hold every
  // reference of Group; they may hold others besides.
  TFmtRefGroupList holders = std::as_const(*refs.GetItems(0)).Groups();
  for (int32_t i = 1; i < refs.Count(); ++i) {
    const TFmtRefGroupList& links = std::as_const(*refs.GetItems(i)).Groups();
    std::erase_if(holders, [&](const TFmtRefGroup* g) {
      return std::find(links.begin(), links.end(), g) == links.end();
    });
  }
  // With fewer than two holders nothing is marked. Normally the one left is Group itself, but
  // after its back links were dropped by hand it can be another group, and that does not count as
  // a pair either.
  if (holders.size() < 2) return;
  std::vector<TFmtRefGroup*> others;
  TFmtRefGroup* main = nullptr;
  // The test compares before it decrements, so the body sees size - 1 down to 0 and the unsigned
  // counter is not used after it wraps.
  for (size_t j = holders.size(); j-- > 0;) {
    TFmtRefGroup* other = holders[j];
    // In footnote mode only groups on the same page can mirror each other.
    if (other == &Group || (Footnotes && other->PageNumber() != Group.PageNumber())) continue;
    others.push_back(other);
    // Finds the earliest holder before Group. With Group at Index 5 and holders at 3, 1 and 7,
    // main becomes 1. An equal Index does not count as earlier, and of two holders sharing the
    // lowest Index the one met first in this backward walk stays.
    if (other->Index() < Group.Index() && (main == nullptr || other->Index() < main->Index())) {
      main = other;
    }
  }
  if (main != nullptr) {
    // The sizes are not compared here: a group of r1 at Index 4 becomes a mirror of a group of r1
    // and r2 at Index 2. Once an earlier holder is found, the later groups are left as they are.
    Group.SetIsMirror(true);
    Group.SetMirrorMain(main);
    return;
  }
  for (TFmtRefGroup* other : others) {
    // When Group comes first, a later holder becomes its mirror only if its list is equally long.
    // So a group of r1 at Index 2 does not mark one of r1 and r2 at Index 4. A reference listed
    // twice counts twice.
    if (other->References().Count() == refs.Count()) {
      other->SetIsMirror(true);
      other->SetMirrorMain(&Group);
    }
  }
}

using TMarks = std::vector<std::pair<bool, const TFmtRefGroup*>>;

// Takes the marks in list order. They can be put back with SetMarks only while the store still has
// the same groups in the same order.
TMarks MarksOf(const TFmtRefGroupStore& Groups) {
  TMarks marks;
  for (const TFmtRefGroup* g : Groups) marks.emplace_back(g->IsMirror(), g->MirrorMain());
  return marks;
}

void SetMarks(const TFmtRefGroupStore& Groups, const TMarks& Marks) {
  for (size_t i = 0; i < Marks.size(); ++i) {
    Groups.List()[i]->SetIsMirror(Marks[i].first);
    Groups.List()[i]->SetMirrorMain(const_cast<TFmtRefGroup*>(Marks[i].second));
  }
}

// Documents changed as the add-ins change them (groups inserted and renumbered, sorted, freed,
// moved to other pages, their back links dropped by hand, numbered alike), the marks of each
// inserted group, and of every group as a pass marks them, compared with the rule read off
// every back link.
TEST_F(FmtRefGroupsTest, MirrorMarksAreThoseOfTheRuleReadOffEveryBackLink) {
  std::vector<TFmtReference*> refs;
  for (int n = 1; n <= 5; ++n) refs.push_back(NewRef(n));
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // The engine gives the same numbers for a seed everywhere, and the trace names the seed, so a
    // failing run can be repeated. Only std::shuffle may draw from it differently in another
    // standard library.
    std::mt19937 random(seed);
    // N must not be 0. The branches that pass the group count are reached only when the store has
    // a group, and the insert position uses the count plus one.
    auto below = [&random](size_t N) { return static_cast<int32_t>(random() % N); };
    TFmtRefGroupStore groups;
    auto renumber = [&groups] {
      for (int32_t i = 0; i < groups.Count(); ++i) groups.Items(i)->SetIndex(i);
    };
    // Runs Mark with the marks as they stand under both rules and compares the results.
    auto compare = [&](const std::function<void(bool)>& Mark,
                       const std::function<void(bool)>& Expected, const char* What) {
      const bool footnotes = below(2) == 0;
      const TMarks before = MarksOf(groups);
      // Both rules must start from the same marks, because marking one group leaves the marks of
      // unaffected groups as they were. So the state is saved, the expected rule runs, and the
      // state is put back before the function under test runs.
      Expected(footnotes);
      const TMarks expected = MarksOf(groups);
      SetMarks(groups, before);
      Mark(footnotes);
      // A failure returns from this lambda only; the steps after it still run.
      ASSERT_EQ(MarksOf(groups), expected) << What << (footnotes ? " in footnote mode" : "");
    };
    for (int step = 0; step < 150; ++step) {
      // Half of the draws insert a group, so the store tends to grow. 6 sorts, 7 deletes, 8 moves
      // a group to another page, 9 disturbs links or numbers, and 10 and 11 mark every group.
      const int32_t op = below(12);
      if (op < 6 || groups.Count() == 0) {
        // A new group of one to three references (one of them perhaps twice), inserted.
        auto group = TFmtRefGroup::New();
        const int32_t count = 1 + below(3);
        // Mostly the first three references are drawn, which makes groups with common references
        // frequent. Only when op is 5 can all five occur.
        for (int32_t k = 0; k < count; ++k) group->AddReference(refs[below(op == 5 ? 5 : 3)]);
        group->SetPageNumber(1 + below(3));
        const int32_t at = below(static_cast<size_t>(groups.Count()) + 1);
        group->SetIndex(at);
        TFmtRefGroup& added = *groups.Insert(std::move(group), at);
        // The mirror rule compares Index, so the groups pushed back must be renumbered before
        // marking: an insert at 1 among three groups moves the old 1 and 2 to 2 and 3. Groups
        // before the position keep their numbers, including any equal ones made below.
        for (int32_t i = at + 1; i < groups.Count(); ++i) groups.Items(i)->SetIndex(i);
        compare([&](bool F) { MarkMirrorGroup(added, F); },
                [&](bool F) { MarkByEveryBackLink(added, F); }, "an inserted group");
      } else if (op == 6) {
        TFmtRefGroupList order = groups.List();
        std::shuffle(order.begin(), order.end(), random);
        // The store numbers the groups itself here, so no renumbering follows, unlike after a
        // delete.
        groups.ApplySortResults(order);
      } else if (op == 7) {
        groups.Delete(below(static_cast<size_t>(groups.Count())));
        renumber();
      } else if (op == 8) {
        groups.Items(below(static_cast<size_t>(groups.Count())))->SetPageNumber(1 + below(3));
      } else if (op == 9) {
        // A host drops a group's back links by hand (as before it frees the group), or gives
        // two groups one Index.
        TFmtRefGroup* group = groups.Items(below(static_cast<size_t>(groups.Count())));
        if (below(2) == 0) {
          // The group still lists its references, but they no longer name it, so it is not found
          // as a holder of them.
          for (TFmtReference* ref : refs) std::erase(ref->Groups(), group);
        } else {
          group->SetIndex(groups.Items(below(static_cast<size_t>(groups.Count())))->Index());
        }
        compare([&](bool F) { MarkMirrorGroup(*group, F); },
                [&](bool F) { MarkByEveryBackLink(*group, F); }, "a changed group");
      } else {
        compare([&](bool F) { MarkMirrorGroups(groups.View(), F); },
                [&](bool F) {
                  // The plain rule only sets marks and does not remove any, so old ones are
                  // cleared first. MarkMirrorGroups must give the same result from whatever marks
                  // it finds.
                  ClearMirrorGroups(groups.View());
                  for (TFmtRefGroup* g : groups) MarkByEveryBackLink(*g, F);
                },
                "every group");
      }
    }
  }
}

}  // namespace
}  // namespace qz
