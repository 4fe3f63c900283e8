/*
 * Exercises references, notes, their lists and their relations through the public item interface,
 * down to a round trip through the items XML. The fixture refills the standard metadata and zeroes
 * a shared destruction counter before a test runs, so reference counts and destructions can be
 * checked by number. A reference subclass and a matching list subclass carry this through copying
 * and loading: the list creates tracked items, which record their extra values and count their
 * load hooks. The field tests write values by name and read them back through getters, detail
 * lines and split lists. The XML tests share one sample filler, which also produces the seeds
 * compared with the fuzz corpus.
 */
#include "model/QZItemClasses.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdlib>

#include "foundation/files/QZExceptionLog.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TextHelpers.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// The same GUID stands as text in the XML literals further down, so a parsed UID can be compared
// with this constant.
const TGUID kGuid = WideStringToGUID(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

// A reference that counts its destructions and carries extra values through the items XML.
class TTrackedRef : public TReference {
 public:
  // Shared by all instances, so a test reads it after the item is gone. It counts from zero
  // because SetUp resets it.
  static inline int Destroyed = 0;
  TWideStringList Extras;

  // Returns the tracked type so that copies made through Create() are counted too: the copied list
  // in ListOperations takes the counter from 3 to 6.
  TItemPtr<TQZItem> Create() const override { return MakeItem<TTrackedRef>(); }
  // Values arriving from the XML are kept as Name=Value lines, the form GetExtraValues hands back
  // for writing, so a loaded item can be saved again unchanged.
  void SetExtraValue(const WideString& Name, const WideString& Value) override {
    Extras.Add(Name + u"=" + Value);
  }
  void GetExtraValues(TWideStringList& List) override { List.AddStrings(Extras); }
  // Counts instead of setting a flag, so the round trip can demand exactly one call per loaded
  // item.
  void AfterLoadFromNode() override { ++AfterLoads; }
  int AfterLoads = 0;

 protected:
  // Protected, so a test cannot delete the item directly; it has to go through Release, and the
  // counter then reflects reference counting alone.
  ~TTrackedRef() override { ++Destroyed; }
};

// Overriding CreateItem makes LoadFromXML build tracked items. Tests that static_cast a loaded
// item to TTrackedRef depend on this and must load into this list type.
class TTrackedRefs : public TReferences {
 public:
  using TReferences::TReferences;
  TItemPtr<TReference> CreateItem() const override { return MakeItem<TTrackedRef>(); }
};

class ItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Templates and field definitions are looked up in this global manager, so it has to be filled
    // before a test creates items that resolve them.
    test::FillStandardMetaData(*GetItemMetaDataManager());
    TTrackedRef::Destroyed = 0;
  }
  test::ModelEnv env;
};

// Copies the lines into a vector so that EXPECT_EQ compares whole lists, order included, and
// prints both on failure.
std::vector<WideString> Lines(const TWideStringList& list) {
  std::vector<WideString> lines;
  for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Base item, reference counting, relations
// ---------------------------------------------------------------------------------------------

TEST_F(ItemsTest, NewItemIsEmptyAndUnsaved) {
  auto ref = MakeItem<TReference>();
  // -1 is the ID of an item that has not been stored; later tests rely on it to tell unsaved items
  // from stored ones.
  EXPECT_EQ(ref->ID(), -1);
  EXPECT_EQ(ref->RefCount(), 1);
  EXPECT_FALSE(ref->IsDirty());
  EXPECT_FALSE(ref->IsDetailsLoaded());
  EXPECT_FALSE(ref->IsRelationsLoaded());
  EXPECT_EQ(ref->ItemType(), itRef);
  EXPECT_EQ(ref->MetaTemplateName(), u"Generic");
  EXPECT_EQ(MakeItem<TNote>()->MetaTemplateName(), u"General");
}

TEST_F(ItemsTest, LastReleaseDestroysTheItem) {
  TTrackedRef* raw = nullptr;
  {
    auto ref = MakeItem<TTrackedRef>();
    raw = ref.get();
    // The extra reference outlives the smart pointer: the count is 2 inside the block, 1 after it,
    // and the explicit Release takes it to 0 and destroys the item.
    raw->AddRef();
    EXPECT_EQ(raw->RefCount(), 2);
  }
  EXPECT_EQ(TTrackedRef::Destroyed, 0);
  EXPECT_EQ(raw->RefCount(), 1);
  raw->Release();
  EXPECT_EQ(TTrackedRef::Destroyed, 1);
}

TEST_F(ItemsTest, OwningListsHoldAReferenceEach) {
  {
    // The first flag decides ownership. The owning list adds a reference and the plain one does
    // not, so the count below is 2 with both lists filled, not 3.
    TReferences owning(true, true);
    TReferences plain(false, false);
    {
      auto ref = MakeItem<TTrackedRef>();
      ref->SetID(7);
      owning.AddItem(ref);
      plain.AddItem(ref);
      EXPECT_EQ(ref->RefCount(), 2);
    }
    // The local pointer is gone by now, so the owning list's reference is what keeps the plain
    // list's pointer usable.
    EXPECT_EQ(owning.FindByID(7), plain.GetItems(0));
    TReferences second(true, false);
    // A second owning list takes its own reference, bringing the count back to 2. Deleting from
    // the first list therefore leaves the item alive until the second list goes out of scope.
    second.AddItem(TItemPtr<TCategorizedItem>(owning.GetItems(0)));
    EXPECT_EQ(owning.GetItems(0)->RefCount(), 2);
    owning.Delete(0);
    EXPECT_EQ(TTrackedRef::Destroyed, 0);
    EXPECT_EQ(owning.FindByID(7), nullptr);
  }
  EXPECT_EQ(TTrackedRef::Destroyed, 1);
}

TEST_F(ItemsTest, RelationsDeleteAndDirtiness) {
  auto item = MakeItem<TReference>();
  // Ownership must be chosen before the first Relations() call, because that call creates the list
  // with the setting in force at that moment.
  item->SetOwnsRelations(true);
  TQZRelationItems& rel = item->Relations();
  item->SetOwnsRelations(false);  // too late: the list exists
  EXPECT_TRUE(item->OwnsRelations());
  EXPECT_TRUE(rel.OwnsItems());

  auto fresh = MakeItem<TTrackedRef>();
  auto stored = MakeItem<TTrackedRef>();
  // The two entries differ in state: this one is marked new, while the next keeps its default
  // state and is treated as stored when deleted.
  rel.Add(fresh)->SetState(rsNew);
  rel.Add(stored)->SetTypeIndex(1);
  EXPECT_EQ(stored->RefCount(), 2);
  EXPECT_TRUE(item->IsRelationsDirty());  // a new relation is not stored yet

  // Once this entry is removed, the stored relation moves to index 0, which is why the next call
  // deletes index 0 again.
  rel.Delete(0, true);  // a new relation leaves no trace
  EXPECT_EQ(rel.DeletedCount(), 0);
  EXPECT_EQ(fresh->RefCount(), 1);
  rel.Delete(0, true);  // a stored one is kept as deleted, with its item
  EXPECT_EQ(rel.DeletedCount(), 1);
  EXPECT_EQ(rel.GetItemsDeleted(0)->QZItem(), stored.get());
  EXPECT_EQ(rel.GetItemsDeleted(0)->TypeIndex(), 1);
  // Still 2, one for the test and one for the deleted entry: an item must stay alive while its
  // deletion is waiting to be saved.
  EXPECT_EQ(stored->RefCount(), 2);
  EXPECT_TRUE(rel.IsDirty());
  // Accepts the pending changes: the deleted entry is dropped together with its reference, so the
  // count falls from 2 to 1.
  rel.Unchanged();
  EXPECT_FALSE(rel.IsDirty());
  EXPECT_EQ(stored->RefCount(), 1);

  // Removed without being kept: the owning list lets go of the item.
  rel.Add(stored);
  rel.Clear(false);
  EXPECT_EQ(stored->RefCount(), 1);
  EXPECT_RAISES_MESSAGE(rel.Delete(0, false), EListError, u"List index out of bounds (0)");
}

TEST_F(ItemsTest, RelationTypeNamesAndFlags) {
  auto item = MakeItem<TReference>();
  item->SetOwnsRelations(true);
  item->ResetRelationFlags();  // nothing while relations are not loaded
  EXPECT_FALSE(item->IsRelationsLoaded());
  TWideStringList names;
  names.Add(u"cites");
  TQZRelationItems& rel = item->Relations();
  rel.SetTypeNames(&names);
  TQZRelationItem* a = rel.Add(MakeItem<TNote>());
  TQZRelationItem* b = rel.Add(MakeItem<TReference>());
  // The name list has one entry, so type index 3 lies beyond it and the type name reads as empty
  // instead of raising an error. The other relation keeps its default index and reads the first
  // name.
  b->SetTypeIndex(3);
  EXPECT_EQ(a->TypeName(), u"cites");
  EXPECT_EQ(b->TypeName(), u"");
  // The same call did nothing before; with the relations loaded it now computes the flags from the
  // entries.
  item->ResetRelationFlags();
  EXPECT_EQ(item->RelationFlags(), 0x14000000);
  EXPECT_TRUE(item->IsDirty());
}

// Ownership on the receiving item decides how relations are copied. An owner gets new related
// items, while a non-owner points at the items of the source.
TEST_F(ItemsTest, AssignCopiesRelationsDeepOnlyForOwners) {
  auto related = MakeItem<TTrackedRef>();
  related->SetTitle(u"related");
  auto src = MakeItem<TReference>();
  src->SetOwnsRelations(true);
  src->Relations().Add(related);
  src->Relations().GetItems(0)->SetDirection(rdBackward);

  auto owningCopy = MakeItem<TReference>();
  // Has to precede Assign, since the copy consults it when deciding whether to duplicate the
  // related items.
  owningCopy->SetOwnsRelations(true);
  owningCopy->Assign(*src);
  TQZRelationItem* entry = owningCopy->Relations().GetItems(0);
  EXPECT_NE(entry->QZItem(), related.get());
  EXPECT_EQ(entry->QZItem()->Title(), u"related");
  EXPECT_EQ(entry->Direction(), rdBackward);

  auto sharingCopy = MakeItem<TReference>();
  sharingCopy->Assign(*src);
  // The non-owning copy holds the same object without adding a reference, so it depends on the
  // source or another holder to keep that object alive.
  EXPECT_EQ(sharingCopy->Relations().GetItems(0)->QZItem(), related.get());
  EXPECT_EQ(related->RefCount(), 2);  // the test's and the owning source's

  auto noRelations = MakeItem<TReference>();
  // A source without loaded relations takes the list away from the copy as well, so entries from
  // an earlier Assign do not linger.
  sharingCopy->Assign(*noRelations);
  EXPECT_FALSE(sharingCopy->IsRelationsLoaded());

  auto made = MakeItem<TReference>();
  made->SetID(5);
  // Turns an item with ID 5 back into an unsaved one: the ID returns to -1, and the item, its
  // details and the full set of split field types are marked as changed.
  made->MakeNew(true);
  EXPECT_EQ(made->ID(), -1);
  EXPECT_TRUE(made->IsDirty());
  EXPECT_TRUE(made->IsRelationsLoaded());
  EXPECT_TRUE(made->IsDetailsDirty());
  EXPECT_EQ(made->MPFieldTypesChanged(), AllMPFieldTypes);
}

// The loader fills what a stored item asks for; it is asked only once per part.
class CountingLoader : public TQZCustomDBItemLoader {
 public:
  int Details = 0, Relations = 0, Extra = 0;
  void LoadDetails(TQZItem& Item) override {
    ++Details;
    // Calls Details() on the item while its details are being loaded. That nested call must not
    // start another load, and the count of 1 checked later would reveal it if it did.
    static_cast<TCategorizedItem&>(Item).Details().Add(u"_pages=10");
  }
  void LoadExtraData(TQZItem&) override { ++Extra; }
  void LoadRelations(TQZItem&) override { ++Relations; }
};

TEST_F(ItemsTest, StoredItemsLoadTheirPartsLazily) {
  CountingLoader loader;
  auto ref = MakeItem<TReference>();
  ref->SetLoader(&loader);
  ref->Details();
  EXPECT_EQ(loader.Details, 0);  // unsaved: nothing to load
  // Requests a fresh load. Once the item has an ID, the next read by name reaches the loader,
  // which supplies _pages=10.
  ref->ReloadDetails();
  ref->SetID(3);
  EXPECT_EQ(ref->GetValues(u"_pages"), u"10");
  EXPECT_EQ(ref->GetValues(u"_journal"), u"");
  // The details are already there, so their count stays at 1 while the relations are fetched for
  // the first time.
  ref->LoadAll();
  EXPECT_EQ(loader.Details, 1);
  EXPECT_EQ(loader.Relations, 1);
  auto note = MakeItem<TNote>();
  note->SetID(4);
  note->SetLoader(&loader);
  note->LoadAll();
  // The counter covers both LoadAll calls and this read, so reading the content must not request
  // the extra data a second time.
  note->Content();
  EXPECT_EQ(loader.Extra, 1);
}

// ---------------------------------------------------------------------------------------------
// Field values
// ---------------------------------------------------------------------------------------------

TEST_F(ItemsTest, MasterValuesAndDirtyMarking) {
  auto ref = MakeItem<TReference>();
  ref->SetValues(u"star", u"3");
  EXPECT_EQ(ref->Star(), 3);
  // Clears the mark left by the first assignment, so the check below sees just the next two: text
  // that is no number, which leaves 3 in place, and a value equal to the current one.
  ref->ClearDirtyFlags();
  ref->SetValues(u"star", u"x");
  ref->SetValues(u"star", u"3");
  EXPECT_EQ(ref->GetValues(u"star"), u"3");
  EXPECT_FALSE(ref->IsDirty());
  // The ID and the temp value can be changed without making the item dirty, unlike the fields set
  // further down.
  ref->SetValues(u"id", u"42");
  ref->SetValues(u"temp", u"scratch");
  EXPECT_EQ(ref->ID(), 42);
  EXPECT_EQ(ref->GetValues(u"temp"), u"scratch");
  EXPECT_FALSE(ref->IsDirty());
  // Text that is no number is ignored, so the ID stays 42 instead of falling to 0 or -1.
  ref->SetValues(u"id", u"x");
  EXPECT_EQ(ref->ID(), 42);

  EXPECT_EQ(ref->GetValues(u"is_read"), u"0");
  // The field is a flag: 7 is stored as set and reads back as 1.
  ref->SetValues(u"is_read", u"7");
  EXPECT_EQ(ref->GetValues(u"is_read"), u"1");
  EXPECT_TRUE(ref->IsDirty());
  ref->SetValues(u"title", u"A title");
  ref->SetValues(u"tag", u"2");
  ref->SetValues(u"rel_flags", u"16");
  EXPECT_EQ(ref->GetValues(u"title"), u"A title");
  EXPECT_EQ(ref->GetValues(u"tag"), u"2");
  EXPECT_EQ(ref->GetValues(u"rel_flags"), u"16");
  // An empty name is harmless both ways: it reads as empty text, and writing to it raises nothing.
  EXPECT_EQ(ref->GetValues(u""), u"");
  ref->SetValues(u"", u"ignored");

  ref->SetValues(u"uid", GUIDToWideString(kGuid));
  EXPECT_EQ(ref->UID(), kGuid);
  // Unlike a bad ID, a bad GUID raises an error. The conversion fails before the item is touched,
  // so the old UID is still there afterwards.
  EXPECT_RAISES_MESSAGE(ref->SetValues(u"uid", u"not a guid"), EConvertError,
                        u"'not a guid' is not a valid GUID value");
  EXPECT_EQ(ref->UID(), kGuid);
  EXPECT_EQ(ref->GetValues(u"uid"), u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
}

TEST_F(ItemsTest, TemplateNameResolvesToADefinedTemplate) {
  auto ref = MakeItem<TReference>();
  ref->SetValues(u"template", u"Journal Article");
  EXPECT_EQ(ref->MetaTemplate()->Name(), u"Journal Article");
  EXPECT_TRUE(ref->IsDirty());
  // An unknown name is kept as given but resolves to the Generic template. MetaTemplateName()
  // returns the kept text and GetValues returns the resolved name, so the two differ here.
  ref->SetMetaTemplateName(u"Undefined");
  EXPECT_EQ(ref->MetaTemplateName(), u"Undefined");
  EXPECT_EQ(ref->MetaTemplate()->Name(), u"Generic");
  EXPECT_EQ(ref->GetValues(u"template"), u"Generic");
  ref->SetMetaTemplate(GetReferenceTemplates()->FindTemplate(u"Journal Article"));
  EXPECT_EQ(ref->MetaTemplateName(), u"Journal Article");
}

TEST_F(ItemsTest, DateFieldsStoreMinutesAndShowIsoDates) {
  auto ref = MakeItem<TReference>();
  // The surrounding spaces are ignored and the seconds dropped: 14:07:09 is stored as the minute
  // count of 14:07:00.
  ref->SetValues(u"_pub_date", u"  2020-03-05 14:07:09 ");
  const WideString stored = ref->Details().Values(u"_pub_date");
  EXPECT_EQ(stored, DateTimeToMinutesStr(EncodeDateTime(2020, 3, 5, 14, 7, 0, 0)));
  EXPECT_EQ(ref->GetValues(u"_pub_date"), u"2020-03-05");  // the time stays, unseen
  // Text that holds no date removes the line altogether, so the earlier date does not survive a
  // failed edit.
  ref->SetValues(u"_pub_date", u"no date");
  EXPECT_EQ(ref->Details().IndexOfName(u"_pub_date"), -1);
  EXPECT_EQ(ref->GetValues(u"_pub_date"), u"");

  // This field does show its time, to the minute: 09:10:11 reads back as 09:10:00. A value without
  // a time, as set next, reads back as a bare date.
  ref->SetValues(u"_accessed", u"2021-07-08 09:10:11");
  EXPECT_EQ(ref->GetValues(u"_accessed"), u"2021-07-08 09:10:00");
  ref->SetValues(u"_accessed", u"2021-07-08");
  EXPECT_EQ(ref->GetValues(u"_accessed"), u"2021-07-08");
  EXPECT_EQ(ref->DateAccessed(), EncodeDate(2021, 7, 8));

  // Writing through Details() bypasses the date conversion, and a stored 0 is shown as it stands
  // rather than as a calendar date.
  ref->Details().SetValues(u"_pub_date", u"0");
  EXPECT_EQ(ref->GetValues(u"_pub_date"), u"0");
  // The typed setters write to the same detail lines in the same minute form, so access by name
  // and access by property agree.
  ref->SetDateCreated(EncodeDate(2000, 1, 2));
  EXPECT_EQ(ref->Details().Values(u"_created"), DateTimeToMinutesStr(EncodeDate(2000, 1, 2)));
  ref->SetKeywords(u"k1; k2");
  EXPECT_EQ(ref->GetValues(u"_keywords"), u"k1; k2");
  // A number in a field of another type is no date.
  ref->SetValues(u"_volume", u"30000000");
  // Conversion depends on the field's type and not on the look of the value, so digits that could
  // pass for a minute count come back untouched.
  EXPECT_EQ(ref->GetValues(u"_volume"), u"30000000");
}

// The author is lent as the item holds it, like a detail; the names of properties and of
// details read alike through the view and the copy.
TEST_F(ItemsTest, ValueViewLendsWhatTheItemHolds) {
  auto ref = MakeItem<TReference>();
  ref->SetAuthor(u"Smith, John; Doe, Jane");
  ref->SetYear(2001);
  ref->SetValues(u"_journal", u"Nature");
  ref->SetStar(3);
  // A marker value: if it is still there after the call, the view was served without using the
  // buffer.
  WideString buffer = u"untouched";
  const WideStringView author = ref->ValueView(u"author", buffer);
  // Comparing addresses, not text, proves that nothing was copied. Such a view is usable only
  // while the item keeps its author unchanged.
  EXPECT_EQ(author.data(), ref->Author().data());
  EXPECT_EQ(buffer, u"untouched");
  EXPECT_EQ(ref->ValueView(u"_journal", buffer), u"Nature");
  // Mixes stored text, numbers that need formatting, and two names that are not set, so both ways
  // of reading must agree in each case.
  for (const char16_t* name : {u"author", u"year", u"_journal", u"star", u"_none", u"none"}) {
    SCOPED_TRACE(test::U8(name));
    EXPECT_EQ(ref->ValueView(name, buffer), ref->GetValues(name));
  }
  EXPECT_EQ(ref->GetValues(u"year"), u"2001");
  EXPECT_EQ(ref->GetValues(u"star"), u"3");
  auto note = MakeItem<TNote>();
  note->SetAuthor(u"Me");
  EXPECT_EQ(note->ValueView(u"author", buffer).data(), note->Author().data());
}

TEST_F(ItemsTest, LoadingStateKeepsTheItemCleanButNotesDetailChanges) {
  auto ref = MakeItem<TReference>();
  // While loading, setters leave the item's own dirty flag alone, yet a changed detail line is
  // still recorded. The same kind of change after the return to isNormal marks the item dirty too.
  ref->SetState(isLoading);
  ref->SetStar(4);
  ref->SetValues(u"_journal", u"Nature");
  EXPECT_FALSE(ref->IsDirty());
  EXPECT_TRUE(ref->IsDetailsDirty());
  ref->SetState(isNormal);
  ref->SetValues(u"_journal", u"Science");
  EXPECT_TRUE(ref->IsDirty());
}

TEST_F(ItemsTest, AcceptDefaultValuesFillsOnlyWhatIsAsked) {
  TReferences list(true, false);
  auto a = MakeItem<TReference>();
  a->SetValues(u"_journal", u"Kept");
  list.AddItem(a);
  list.AddItem(MakeItem<TReference>());
  TWideStringList defaults;
  // Three kinds of line: one with a value, one with an empty value and one without an equals sign.
  // Just the first has an effect; the second must not even leave an empty _pages line.
  defaults.SetText(u"_journal=Default\r\n_pages=\r\nnoequals");
  // With false, a default fills a gap but does not replace a value, so the first item keeps Kept.
  // With true, the same default overwrites it.
  list.AcceptDefaultValues(defaults, false);
  EXPECT_EQ(list.GetItems(0)->GetValues(u"_journal"), u"Kept");
  EXPECT_EQ(list.GetItems(1)->GetValues(u"_journal"), u"Default");
  EXPECT_EQ(list.GetItems(1)->Details().IndexOfName(u"_pages"), -1);
  list.AcceptDefaultValues(defaults, true);
  EXPECT_EQ(list.GetItems(0)->GetValues(u"_journal"), u"Default");
}

TEST_F(ItemsTest, YearFromTextAndFromTheDateField) {
  auto ref = MakeItem<TReference>();
  // Letters before the digits are skipped, so a2019 gives 2019. A leading minus is kept, and empty
  // text gives 0.
  struct {
    const char16_t* Text;
    int32_t Year;
  } const cases[] = {{u"a2019", 2019}, {u"-5", -5}, {u"", 0}, {u"1999", 1999}};
  for (const auto& c : cases) {
    ref->SetValues(u"year", c.Text);
    EXPECT_EQ(ref->Year(), c.Year);
  }
  EXPECT_EQ(ref->GetValues(u"year"), u"1999");
  // Year 0 means no year here: it reads back as empty text, not as 0.
  ref->SetValues(u"year", u"");
  EXPECT_EQ(ref->GetValues(u"year"), u"");

  // The date field supplies the year only while the year is 0. Text without a date leaves it at 0,
  // 2011-05-12 sets it to 2011, and the later 1990 date does not replace it.
  ref->SetValues(u"_date", u"no date here");
  EXPECT_EQ(ref->Year(), 0);
  ref->SetValues(u"_date", u"2011-05-12");
  EXPECT_EQ(ref->Year(), 2011);
  EXPECT_EQ(ref->GetValues(u"_date"), u"2011-05-12");
  ref->SetValues(u"_date", u"1990-01-01");
  EXPECT_EQ(ref->Year(), 2011);
}

TEST_F(ItemsTest, SplitValueListsFollowAuthorAndDetailLines) {
  auto ref = MakeItem<TReference>();
  ref->SetValues(u"author", u"Smith, J.; Doe, A.");
  ref->SetValues(u"_secondary_author", u"Roe, R.");
  ref->SetValues(u"_keywords", u"alpha; beta");
  // This field is split at line breaks, one entry per line, whereas authors and keywords are split
  // at semicolons.
  ref->SetValues(u"_isbn", u"1\r\n2\r\n3");
  TWideStringList& names = *ref->GetMPList(ftName);
  // The author field comes first, followed by names from detail lines. Commas do not split, so
  // Smith, J. stays one entry.
  EXPECT_EQ(Lines(names), (std::vector<WideString>{u"Smith, J.", u"Doe, A.", u"Roe, R."}));
  TMetaFieldDefs& defs = *GetItemMetaDataManager()->GetFieldDefs(itRef);
  // The object beside a name is the definition of the field it came from, which tells authors from
  // secondary authors within the combined list.
  EXPECT_EQ(names.Objects(0), defs.GetFields(u"author"));
  EXPECT_EQ(names.Objects(2), defs.GetFields(u"_secondary_author"));
  EXPECT_EQ(Lines(*ref->GetMPList(ftCate)), (std::vector<WideString>{u"alpha", u"beta"}));
  EXPECT_EQ(ref->GetMPList(ftMultiple)->Count(), 3);
  // The names come back sorted, not in the order they were set: the underscore sorts before the
  // letter a, which puts author last.
  EXPECT_EQ(Lines(ref->MPFieldNamesChanged()),
            (std::vector<WideString>{u"_isbn", u"_keywords", u"_secondary_author", u"author"}));

  // The split lists follow the fields: emptying the field empties its list, while the list object
  // itself remains available.
  ref->SetValues(u"_keywords", u"");
  EXPECT_EQ(ref->GetMPList(ftCate)->Count(), 0);
  // Curly quotes become straight ones and do not protect the semicolon, so the text splits into
  // two entries in the middle of the quotation.
  ref->SetAuthor(u"\u201CSmith; Jr\u201D");
  EXPECT_EQ(ref->GetMPList(ftName)->Strings(0), u"\"Smith");
  // Clearing the details takes away the secondary author and the ISBN lines, but the author is
  // held outside the details and its two entries remain.
  ref->Details().Clear();
  EXPECT_EQ(Lines(*ref->GetMPList(ftName)), (std::vector<WideString>{u"\"Smith", u"Jr\""}));
  EXPECT_EQ(ref->GetMPList(ftMultiple)->Count(), 0);
  // A type without a split list yields a null pointer rather than an empty list, so callers have
  // to check before using it.
  EXPECT_EQ(ref->GetMPList(ftDate), nullptr);
}

TEST_F(ItemsTest, NotesSplitTheirCategoriesAndCopyContent) {
  auto note = MakeItem<TNote>();
  note->SetValues(u"_cate", u"one; two");
  note->SetValues(u"author", u"Me");
  EXPECT_EQ(Lines(*note->GetMPList(ftCate)), (std::vector<WideString>{u"one", u"two"}));
  // A note has an author but no split list of names, so this is null even though the author is
  // set.
  EXPECT_EQ(note->GetMPList(ftName), nullptr);
  EXPECT_EQ(note->GetValues(u"author"), u"Me");
  TFastStringStream text(WideStringView(u"body"));
  note->SetContent(text);
  note->SetPlainText(u"body");
  // Create() returns the base pointer type, hence the cast back to TNote before the content can be
  // reached.
  auto copy = DynamicItemCast<TNote>(note->Create());
  copy->Assign(*note);
  EXPECT_EQ(copy->Author(), u"Me");
  EXPECT_EQ(copy->Content().DataWideString(), u"body");
  EXPECT_EQ(copy->PlainText(), u"body");
  EXPECT_EQ(Lines(*copy->GetMPList(ftCate)), (std::vector<WideString>{u"one", u"two"}));
  EXPECT_FALSE(copy->IsDirty());
  // A line removed directly through Details() must reach the split list too, not just changes made
  // by name.
  note->Details().Delete(0);
  EXPECT_EQ(note->GetMPList(ftCate)->Count(), 0);
}

TEST_F(ItemsTest, AssignMakesAnIndependentCleanCopy) {
  auto src = MakeItem<TReference>();
  src->SetValues(u"author", u"A, B.");
  src->SetValues(u"year", u"2001");
  src->SetValues(u"_journal", u"J");
  src->SetValues(u"template", u"Journal Article");
  src->SetUID(kGuid);
  src->SetNumCategoryNormal(3);
  src->SetNumCategoryRecycler(2);
  // Set on the source to show that Assign leaves this mark behind: the copy is checked for false
  // below.
  src->SetOnlyTouch(true);
  auto copy = DynamicItemCast<TReference>(src->Create());
  ASSERT_TRUE(copy);
  copy->Assign(*src);
  EXPECT_EQ(copy->Author(), u"A, B.");
  EXPECT_EQ(copy->Year(), 2001);
  EXPECT_EQ(copy->GetValues(u"_journal"), u"J");
  EXPECT_EQ(copy->MetaTemplateName(), u"Journal Article");
  EXPECT_EQ(copy->UID(), kGuid);
  // The two counts share one value: 2 in the upper 16 bits and 3 in the lower 16, giving
  // 0x00020003.
  EXPECT_EQ(copy->NumCategory(), 0x00020003u);
  EXPECT_FALSE(copy->OnlyTouch());
  // The source is dirty from the setters above, but Assign does not carry that over; it takes the
  // separate AssignDirtyFlags call below.
  EXPECT_FALSE(copy->IsDirty());
  EXPECT_FALSE(copy->IsDetailsDirty());
  copy->SetValues(u"_journal", u"K");
  EXPECT_EQ(src->GetValues(u"_journal"), u"J");
  copy->AssignDirtyFlags(*src);
  EXPECT_TRUE(copy->IsDirty());
  // A source of an unrelated class is refused with an error instead of being partly copied.
  EXPECT_THROW(copy->Assign(TMetaFieldDefs(itRef)), EConvertError);
  // Assigning an item to itself keeps everything.
  src->Assign(*src);
  EXPECT_EQ(src->GetValues(u"_journal"), u"J");
}

// A copy reads the detail lines of its source until either changes them: each change, made
// any way a line changes, stays with the item that made it and is reported to that item alone,
// also when the other item is gone by then.
TEST_F(ItemsTest, CopiesShareDetailLinesUntilEitherChanges) {
  struct Case {
    const char* What;
    // A plain function pointer is enough because the lambdas capture nothing; the item to change
    // is passed in, so one case serves both source and copy.
    void (*Change)(TReference&);
    const char16_t* Journal;  // afterwards, on the changed item
  };
  const Case cases[] = {
      {"SetValues", [](TReference& R) { R.SetValues(u"_journal", u"K"); }, u"K"},
      {"a date", [](TReference& R) { R.SetDateAccessed(40000.0); }, u"J"},
      {"Details", [](TReference& R) { R.Details().Clear(); }, u""},
      {"SetDetails",
       [](TReference& R) {
         TWideStringList lines;
         lines.Add(u"_journal=K");
         R.SetDetails(&lines);
       },
       u"K"},
      {"SetDetails with its own lines",
       [](TReference& R) {
         // Passes the item its own list as the source, so SetDetails must cope with both being the
         // same object. The SetValues that follows gives the case a known result to check.
         R.SetDetails(R.IsDetailsLoaded() ? &R.Details() : nullptr);
         R.SetValues(u"_journal", u"K");
       },
       u"K"},
  };
  const std::vector<WideString> editors{u"Roe, R.", u"Poe, P."};
  // Two choices of the changed item, with the other one alive or gone, times five ways of changing
  // give 20 combinations, named in full by the trace.
  for (const bool changeCopy : {false, true}) {
    for (const bool dropOther : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + (changeCopy ? " on the copy" : " on the source") +
                     (dropOther ? ", the other gone" : ""));
        auto src = MakeItem<TReference>();
        src->SetValues(u"_journal", u"J");
        src->SetValues(u"_secondary_author", u"Roe, R.; Poe, P.");
        // Starts the source clean so that a dirty mark found later can only come from the change
        // under test.
        src->ClearDirtyFlags();
        auto copy = DynamicItemCast<TReference>(src->Create());
        copy->Assign(*src);
        EXPECT_EQ(copy->GetValues(u"_journal"), u"J");
        EXPECT_EQ(Lines(*copy->GetMPList(ftName)), editors);
        EXPECT_FALSE(copy->IsDetailsDirty());

        TItemPtr<TReference> changed = changeCopy ? copy : src;
        TItemPtr<TReference> other = changeCopy ? src : copy;
        // Releases the original pointers, leaving one holder per item. Without this, other.reset()
        // would not destroy the item and the case with the other gone would test nothing.
        src.reset();
        copy.reset();
        if (dropOther) other.reset();
        c.Change(*changed);
        EXPECT_TRUE(changed->IsDetailsDirty());
        EXPECT_EQ(changed->GetValues(u"_journal"), c.Journal);
        if (other) {
          EXPECT_FALSE(other->IsDetailsDirty());
          EXPECT_EQ(other->GetValues(u"_journal"), u"J");
          EXPECT_EQ(Lines(*other->GetMPList(ftName)), editors);
          // A new item supplies the expected value for an unset access date, which shows that the
          // date case did not leak into the other item.
          EXPECT_EQ(other->DateAccessed(), MakeItem<TReference>()->DateAccessed());
        }
      }
    }
  }
}

// The values stamp moves with every change of a value read by name and stays while the item
// is only read; a copy changed on its own leaves the original's stamp alone.
TEST_F(ItemsTest, ValuesStampMovesWithEveryChangeOfTheValues) {
  // Covers changes by name, through the raw detail list and through typed setters, since callers
  // that cache by stamp would miss a route that forgets to move it.
  struct Case {
    const char* What;
    void (*Change)(TReference&);
  };
  const Case cases[] = {
      {"SetValues", [](TReference& R) { R.SetValues(u"_journal", u"K"); }},
      {"a line removed", [](TReference& R) { R.SetValues(u"_journal", u""); }},
      {"Put", [](TReference& R) { R.Details().Put(0, u"_journal=K"); }},
      {"Exchange", [](TReference& R) { R.Details().Exchange(0, 1); }},
      {"Clear", [](TReference& R) { R.Details().Clear(); }},
      {"case rule", [](TReference& R) { R.Details().SetCaseSensitive(true); }},
      {"SetDetails",
       [](TReference& R) {
         TWideStringList lines;
         lines.Add(u"_journal=J");
         R.SetDetails(&lines);
       }},
      {"ReloadDetails", [](TReference& R) { R.ReloadDetails(); }},
      {"author", [](TReference& R) { R.SetAuthor(u"Poe, P."); }},
      {"author by name", [](TReference& R) { R.SetValues(u"author", u"Poe, P."); }},
      {"year", [](TReference& R) { R.SetYear(1999); }},
      {"template", [](TReference& R) { R.SetMetaTemplateName(u"Book"); }},
      {"assigned", [](TReference& R) { R.Assign(*MakeItem<TReference>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto ref = MakeItem<TReference>();
    ref->SetAuthor(u"Roe, R.");
    ref->SetValues(u"_journal", u"J");
    ref->SetValues(u"_secondary_author", u"Doe, D.");
    const TCategorizedItem::TValuesStamp before = ref->ValuesStamp();
    // Reading, copying and changing a copy keep it.
    WideString buffer;
    EXPECT_EQ(ref->ValueView(u"_journal", buffer), u"J");
    EXPECT_EQ(ref->GetValues(u"author"), u"Roe, R.");
    auto copy = MakeItem<TReference>();
    copy->Assign(*ref);
    // The change goes to the copy first, while it may still share lines with the original. The
    // same change is then applied to the original, where the stamp has to move.
    c.Change(*copy);
    EXPECT_EQ(ref->ValuesStamp(), before);
    c.Change(*ref);
    EXPECT_NE(ref->ValuesStamp(), before);
  }
}

// Detail lines are read from the element's bytes: names and values in ASCII and beyond it
// read as the element helpers read them.
TEST_F(ItemsTest, DetailLinesReadAsTheElementHelpersReadThem) {
  // Covers plain ASCII, Chinese text, an accented letter with a character outside the basic plane,
  // a single character, an escaped ampersand and surrounding spaces.
  const WideString values[] = {
      u"Plain, A.", u"\u738B\u5C0F\u660E; Smith", u"Caf\u00E9 \U0001F600", u"x", u"a &amp; b",
      u"  spaced  "};
  for (const WideString& value : values) {
    SCOPED_TRACE(WideToUTF8(value));
    const WideString item =
        u"<Item><ID>1</ID><UID>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</UID><Title>T</Title>"
        u"<Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>A</Author>"
        u"<Year>2000</Year><Details><_journal>" +
        value + u"</_journal><_n\u00E4me>" + value + u"</_n\u00E4me></Details><Extra/></Item>";
    // The expected lines come from walking the same document with the element helpers, so the test
    // compares two readers and does not fix by hand how spaces or entities should read.
    TNativeXml doc;
    XmlLoadFromWideString(doc, u"<References>" + item + u"</References>");
    // Steps from the root to the item and then to its first child; the loop moves along the
    // siblings until it reaches the details.
    TXmlNode details = doc.Root().FirstElement().FirstElement();
    while (details && XmlNodeGetName(details) != u"Details") details = details.NextElement();
    std::vector<WideString> expected;
    for (TXmlNode d = details.FirstElement(); d; d = d.NextElement()) {
      expected.push_back(XmlNodeGetName(d) + u"=" + XmlNodeGetValue(d));
    }
    TReferences list(true, false);
    list.LoadFromXML(doc.Root());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Lines(list.GetItems(0)->Details()), expected);
  }
}

TEST_F(ItemsTest, ListOperations) {
  TReferences owning(true, true);
  for (int id : {1, 2, 3}) {
    auto ref = MakeItem<TTrackedRef>();
    ref->SetID(id);
    // Fills just the first field of the GUID and leaves the rest zero, which is enough to keep the
    // three apart.
    ref->SetUID(TGUID{static_cast<uint32_t>(id)});
    owning.AddItem(ref);
  }
  TReferences copies(true, false);
  // Adding to an owning list makes new items, whereas the non-owning list below takes over the
  // same pointers on Assign.
  copies.AddItems(owning);
  EXPECT_NE(copies.GetItems(0), owning.GetItems(0));
  EXPECT_EQ(copies.FindByID(2)->ID(), 2);
  TReferences shared(false, true);
  shared.Assign(owning);
  EXPECT_EQ(shared.GetItems(0), owning.GetItems(0));
  EXPECT_EQ(shared.FindByUID(TGUID{3}), owning.GetItems(2));

  // The IDs go from 1, 2, 3 to 3, 1, 2. A null item raises an error, while an index out of range
  // passed to Delete is ignored.
  owning.Move(owning.GetItems(2), 0);
  EXPECT_EQ(owning.GetItems(0)->ID(), 3);
  EXPECT_THROW(owning.Move(nullptr, 0), EAssertionFailed);
  owning.Delete(7);  // out of range: nothing
  EXPECT_EQ(owning.Count(), 3);

  // A new order of the same items only; anything else changes nothing.
  std::vector<TCategorizedItem*> order(owning.begin(), owning.end());
  // Reversing 3, 1, 2 gives 2, 1, 3, so order[2] is the item with ID 3 and lookup by ID must still
  // find it.
  std::reverse(order.begin(), order.end());
  owning.Reorder(order);
  EXPECT_EQ(owning.GetItems(0)->ID(), 2);
  EXPECT_EQ(owning.FindByID(3), order[2]);
  EXPECT_EQ(TTrackedRef::Destroyed, 0);
  // The order now names item 1 twice and item 2 not at all. After the pop it is also too short;
  // both are refused with the list left as it was.
  order[0] = order[1];
  EXPECT_THROW(owning.Reorder(order), EAssertionFailed);
  order.pop_back();
  EXPECT_THROW(owning.Reorder(order), EAssertionFailed);
  EXPECT_EQ(owning.GetItems(0)->ID(), 2);
  // From 2, 1, 3 the first move gives 1, 3, 2 and the second 3, 1, 2.
  owning.Move(0, 2);
  owning.Move(0, 1);
  EXPECT_EQ(owning.GetItems(0)->ID(), 3);

  // This list holds bare pointers, so it is emptied before the owner starts destroying the items
  // they point to.
  shared.Clear();
  TReferences toDelete(false, false);
  toDelete.AddItem(TItemPtr<TCategorizedItem>(copies.GetItems(0)));
  // The list of items to delete holds the copy with ID 1. The owner removes its own item with that
  // ID, so one destruction is counted and the copy survives.
  owning.DeleteItems(toDelete);  // by ID, not by object
  EXPECT_EQ(owning.FindByID(1), nullptr);
  EXPECT_EQ(owning.Count(), 2);
  EXPECT_EQ(TTrackedRef::Destroyed, 1);

  int seen = 0;
  // The enumerator starts before the first item, so MoveNext() has to succeed before Current() is
  // read.
  for (TReferenceEnumerator e = owning.GetEnumerator(); e.MoveNext();) {
    EXPECT_NE(e.Current(), nullptr);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  for (TCategorizedItem* item : owning) item->ClearDirtyFlags();
  EXPECT_FALSE(owning.IsDirty());
  owning.GetItems(0)->SetTitle(u"changed");
  EXPECT_TRUE(owning.IsDirty());

  owning.GetItems(0)->SetID(9);
  EXPECT_EQ(owning.FindByID(9), nullptr);  // the index is refreshed by Rehash only
  owning.Rehash();
  EXPECT_EQ(owning.FindByID(9), owning.GetItems(0));
  owning.Clear();
  // One item went with DeleteItems and two go here. The three copies follow below and bring the
  // counter to 6.
  EXPECT_EQ(TTrackedRef::Destroyed, 3);
  // Emptied ahead of the copies because it does not own the item it points to.
  toDelete.Clear();
  copies.Clear();
  EXPECT_EQ(TTrackedRef::Destroyed, 6);
}

// ---------------------------------------------------------------------------------------------
// Items XML
// ---------------------------------------------------------------------------------------------

void ExpectSameReference(TReference& a, TReference& b) {
  for (const char16_t* name :
       {u"id", u"uid", u"title", u"template", u"star", u"tag", u"author", u"year"}) {
    EXPECT_EQ(a.GetValues(name), b.GetValues(name)) << WideToAscii(name);
  }
  // Checked apart from the loop, because reading template by name returns the resolved template
  // and would hide a lost undefined name.
  EXPECT_EQ(a.MetaTemplateName(), b.MetaTemplateName());
  EXPECT_EQ(Lines(a.Details()), Lines(b.Details()));
  EXPECT_EQ(Lines(*a.GetMPList(ftName)), Lines(*b.GetMPList(ftName)));
}

// Five references covering the fields of the items XML.
void FillSample(TReferences& list) {
  // Item 0 stays without an ID or UID and has year 0, which covers the unsaved case; the others
  // get IDs 101 to 104.
  for (int i = 0; i < 5; ++i) {
    auto ref = MakeItem<TTrackedRef>();
    if (i > 0) ref->SetID(100 + i);
    if (i > 0)
      ref->SetUID(TGUID{0x1000u + i, 2, 3, {4, 5, 6, 7, 8, 9, 10, static_cast<uint8_t>(i)}});
    // Markup characters, quotes, Chinese text and a character outside the basic plane have to
    // survive escaping and encoding.
    ref->SetTitle(u"Title <" + IntToStr(i) + u"> & \"quoted\" \u4E2D\u6587 \U0001F600");
    ref->SetMetaTemplateName(i % 2 ? u"Journal Article" : u"Generic");
    ref->SetStar(i);
    ref->SetTag(-i);
    ref->SetAuthor(u"Smith, J.; Doe, A.");
    ref->SetYear(i ? 1990 + i : 0);
    // The line break here and the spaces around the pages below would be lost if the writer or
    // reader normalised white space.
    ref->SetValues(u"_journal", u"Journal\r\nof things");
    ref->SetValues(u"_pages", u"  12-34  ");
    ref->SetValues(u"_secondary_author", u"Roe, R.");
    ref->SetValues(u"_pub_date", u"2020-03-05");
    ref->SetValues(u"__user1", u"mine");
    // One item carries extras, one of them with an empty value, so both a filled and an empty
    // Extra element occur in the output.
    if (i == 2) ref->Extras.Add(u"prefix=see ");
    if (i == 2) ref->Extras.Add(u"omit=");
    list.AddItem(ref);
  }
}

TEST_F(ItemsTest, ItemsXmlRoundTrip) {
  TTrackedRefs list(true, true);
  FillSample(list);
  WideString xml;
  list.SaveToXML(xml);
  // The first sample item is the unsaved one, so the text begins with ID -1 and a zero UID: both
  // are written out rather than omitted.
  EXPECT_TRUE(
      xml.starts_with(u"<References><Item><ID>-1</ID><UID>{00000000-0000-0000-0000-"
                      u"000000000000}</UID>"));
  EXPECT_NE(xml.find(u"<Year>0</Year><Details>"), WideString::npos);
  EXPECT_NE(xml.find(u"<Extra/>"), WideString::npos);

  TTrackedRefs read(true, true);
  read.LoadFromXML(xml, false);
  ASSERT_EQ(read.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ExpectSameReference(*list.GetItems(i), *read.GetItems(i));
    auto& r = static_cast<TTrackedRef&>(*read.GetItems(i));
    EXPECT_EQ(Lines(r.Extras), Lines(static_cast<TTrackedRef&>(*list.GetItems(i)).Extras));
    EXPECT_EQ(r.AfterLoads, 1);
    // Items read from XML have yet to be stored, so they arrive dirty.
    EXPECT_TRUE(r.IsDirty());
  }
  // Stored forms travel unconverted; the index finds what was read.
  EXPECT_EQ(read.GetItems(1)->Details().Values(u"_pub_date"),
            list.GetItems(1)->Details().Values(u"_pub_date"));
  EXPECT_EQ(read.FindByID(103), read.GetItems(3));
  WideString again;
  read.SaveToXML(again);
  // Writing what was read must give the identical text, which catches losses the comparison by
  // field does not look at.
  EXPECT_EQ(again, xml);
}

TEST_F(ItemsTest, ItemsXmlReadsChildrenByPosition) {
  const WideString item =
      u"<Item><a>5</a><b>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</b><c>T</c><d>Nowhere</d>"
      u"<e>x</e><f>2</f><g>Doe, A.</g><h>y</h>"
      u"<i><_journal>J</_journal><_pages></_pages><__user1>u</__user1></i>"
      u"<j><prefix/><suffix>s</suffix></j><k>ignored</k></Item>";
  // The child names in the literal are arbitrary. The order alone assigns them: ID, UID, title,
  // template, star, tag, author, year, details, extra; an eleventh child is ignored, and so is the
  // comment after the item.
  TTrackedRefs list(true, false);
  list.LoadFromXML(u"<References>" + item + u"<!-- note --></References>", false);
  ASSERT_EQ(list.Count(), 1);
  TReference& ref = *list.GetItems(0);
  EXPECT_EQ(ref.ID(), 5);
  EXPECT_EQ(ref.UID(), kGuid);
  EXPECT_EQ(ref.Title(), u"T");
  EXPECT_EQ(ref.MetaTemplateName(), u"Nowhere");
  EXPECT_EQ(ref.MetaTemplate()->Name(), u"Generic");
  // Text that is no number reads as 0 here and for the year, without an error.
  EXPECT_EQ(ref.Star(), 0);
  EXPECT_EQ(ref.Tag(), 2);
  EXPECT_EQ(ref.Author(), u"Doe, A.");
  EXPECT_EQ(ref.Year(), 0);
  // The empty _pages element leaves no detail line, whereas an empty extra value is passed on, as
  // the prefix entry below shows.
  EXPECT_EQ(Lines(ref.Details()), (std::vector<WideString>{u"_journal=J", u"__user1=u"}));
  EXPECT_EQ(Lines(static_cast<TTrackedRef&>(ref).Extras),
            (std::vector<WideString>{u"prefix=", u"suffix=s"}));
  WideString xml;
  list.SaveToXML(xml);
  // The unresolved template name is written as it was read, so a definition missing at load time
  // does not cost the item its template.
  EXPECT_NE(xml.find(u"<Template>Nowhere</Template>"), WideString::npos);

  // Append keeps what is there; an empty text without Append only clears.
  list.LoadFromXML(u"<References>" + item + u"</References>", true);
  EXPECT_EQ(list.Count(), 2);
  // A root element with another name contributes nothing, and with Append set the two items stay.
  list.LoadFromXML(u"<Other>" + item + u"</Other>", true);
  EXPECT_EQ(list.Count(), 2);
  list.LoadFromXML(u"", false);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ItemsTest, ItemsXmlFailuresKeepTheItemsReadBefore) {
  const WideString good =
      u"<Item><ID>1</ID><UID>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</UID><Title/><Template/>"
      u"<Star/><Tag/><Author/><Year/><Details/><Extra/></Item>";
  // With the first two children exchanged, reading by position meets 1 where the GUID belongs,
  // which produces the error text expected below.
  const WideString swapped =
      u"<Item><UID>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</UID><ID>1</ID><Title/><Template/>"
      u"<Star/><Tag/><Author/><Year/><Details/><Extra/></Item>";
  const WideString shortItem = u"<Item><ID>1</ID><UID/></Item>";
  TTrackedRefs list(true, true);
  EXPECT_RAISES_MESSAGE(
      list.LoadFromXML(u"<References>" + good + swapped + good + u"</References>", false),
      EConvertError, u"'1' is not a valid GUID value");
  // The first item stays, the half-read second one is destroyed, and the third is not reached.
  // Lookup by ID works for what remains even though loading stopped early.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(TTrackedRef::Destroyed, 1);
  EXPECT_EQ(list.FindByID(1), list.GetItems(0));

  // Loading without Append clears the list first, so the count of 1 afterwards is the good item of
  // this text, not the one from before. An item with two children is too short and fails the
  // assertion.
  EXPECT_THROW(list.LoadFromXML(u"<References>" + good + shortItem + u"</References>", false),
               EAssertionFailed);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(list.LoadFromXML(u"<References><Item>", false), EXmlParseError);
  // The clearing happens even when the text cannot be parsed, so the previous item is gone after
  // this failure.
  EXPECT_EQ(list.Count(), 0);

  // A list that does not own its items cannot load, as nothing would hold the newly created ones.
  TTrackedRefs plain(false, false);
  EXPECT_THROW(plain.LoadFromXML(u"<References>" + good + u"</References>", false),
               EAssertionFailed);
}

TEST_F(ItemsTest, WritingSkipsNamesThatAreNoXmlElementNames) {
  EXPECT_TRUE(IsValidXmlElementName(u"_journal"));
  EXPECT_TRUE(IsValidXmlElementName(u"__user.1-x"));
  EXPECT_TRUE(IsValidXmlElementName(u"\u4E2D\u6587"));
  // Empty, a leading digit, a space, a markup character, a leading hyphen, a control character and
  // half of a surrogate pair.
  for (const char16_t* bad : {u"", u"1abc", u"a b", u"a<b", u"-x", u"a\u0001", u"\xD800"}) {
    EXPECT_FALSE(IsValidXmlElementName(bad)) << WideToAscii(bad);
  }
  auto ref = MakeItem<TTrackedRef>();
  // Four detail lines, of which two are written: the invalid name and the line without an equals
  // sign are dropped, and the empty value becomes an empty element. The extra named 1st is dropped
  // as well.
  ref->Details().Add(u"bad name=v1");
  ref->Details().Add(u"_ok=v2");
  ref->Details().Add(u"noequals");
  ref->Details().Add(u"_empty=");
  ref->Extras.Add(u"1st=x");
  TTrackedRefs list(true, false);
  list.AddItem(ref);
  WideString xml;
  list.SaveToXML(xml);
  EXPECT_NE(xml.find(u"<Details><_ok>v2</_ok><_empty/></Details><Extra/>"), WideString::npos);
  TTrackedRefs read(true, false);
  read.LoadFromXML(xml, false);
  // The empty element was written but yields no line on reading, so an empty detail does not
  // survive the round trip.
  EXPECT_EQ(Lines(read.GetItems(0)->Details()), (std::vector<WideString>{u"_ok=v2"}));
}

TEST_F(ItemsTest, ReferencesSaveIntoAGivenElement) {
  TTrackedRefs list(true, false);
  FillSample(list);
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(u"Group");
  TXmlNode child = XmlNodeAddChild(doc->Root(), u"");
  // The given element is created without a name; saving names it References and puts the five
  // items directly inside it.
  list.SaveToXML(child);
  EXPECT_EQ(XmlNodeGetName(child), u"References");
  EXPECT_EQ(child.NodeCount(), 5);
  TTrackedRefs read(true, true);
  read.LoadFromXML(XmlNodeFindChild(doc->Root(), u"References"));
  ASSERT_EQ(read.Count(), 5);
  ExpectSameReference(*list.GetItems(4), *read.GetItems(4));
  // A null element behaves like empty text: the list is cleared and no error is raised.
  read.LoadFromXML(TXmlNode());
  EXPECT_EQ(read.Count(), 0);
}

// The seeds of the items XML fuzz target are written by the writer above. With
// QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed corpus
// still holds what the writer writes.
TEST_F(ItemsTest, FuzzCorpusMatchesTheWriter) {
  // Pairs of a seed name and its XML text. The text is copied in, so one string variable can be
  // reused for the next save.
  std::vector<std::pair<std::string, WideString>> seeds;
  {
    TTrackedRefs list(true, false);
    FillSample(list);
    WideString xml;
    list.SaveToXML(xml);
    seeds.emplace_back("sample5", xml);
    TTrackedRefs one(true, false);
    // Takes the sample item at index 2, the one with extra values, and shares it with the full
    // list through a reference of its own.
    one.AddItem(TItemPtr<TCategorizedItem>(list.GetItems(2)));
    one.SaveToXML(xml);
    seeds.emplace_back("one_with_extras", xml);
    TTrackedRefs empty(true, false);
    empty.SaveToXML(xml);
    seeds.emplace_back("empty_list", xml);
    auto blank = MakeItem<TReference>();
    // Removes the sample item so that this seed holds nothing but a reference with default values.
    one.Clear();
    one.AddItem(blank);
    one.SaveToXML(xml);
    seeds.emplace_back("unsaved", xml);
  }
  std::vector<test::FuzzSeed> files;
  // Seeds are compared as UTF-8 files, so a change to the writer or to the sample items makes this
  // test fail until the corpus is rewritten.
  for (const auto& [name, text] : seeds) files.emplace_back(name + ".xml", WideToUTF8(text));
  test::CheckFuzzCorpus("ItemsXmlFuzz", files);
}

}  // namespace
}  // namespace qz
