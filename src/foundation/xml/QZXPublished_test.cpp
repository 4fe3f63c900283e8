/*
 * Declares small enums and classes, publishes them through macros, and checks the run-time tables
 * that result. Each fixture class names itself and its base inside the class body and lists its
 * properties after it, and the tests then fetch a property by name and read, write or query it on
 * a live object. The class and enum tables are shared by the tests, while each test builds its own
 * objects, so no order between tests is needed. The later tests leave the tables and exercise
 * string lists, assignment and the ownership and ordering of collection items.
 */
#include "foundation/xml/QZXPublished.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

QZ_ENUM(TPubPosition, ppNowhere, ppEndnote, ppFootnote);
QZ_ENUM(TPubFlag, pfA, pfB, pfC);

// Four bytes wide, unlike TPubPosition. The marker test still expects weFirst after writing
// kNoDefault, so the storage size alone does not decide how an enumeration value is cut.
enum class TWideEnum : int32_t { weFirst, weSecond };
QZ_ENUM_NAMES(TWideEnum, weFirst, weSecond);

// Names kept in a table of their own, as some units keep them.
enum TKeptEnum : uint8_t { keOne, keTwo };
// The place in the array is the ordinal, so the order must follow the enumerators: keTwo is found
// at 1.
const std::array<WideStringView, 2> KeptNames = {u"keOne", u"keTwo"};
QZ_ENUM_INFO(TKeptEnum, KeptNames);

// A base and two subclasses that publish a base property again with their own default, as the
// two formats of an output style do.
class TPubFormat : public TPersistent {
  QZ_PUBLISHED(TPubFormat, TPersistent);

 public:
  bool FEnabled = false;
  int32_t FSize = 20;
  WideString FTitle;
  TPubPosition FPosition = ppNowhere;
};
QZ_PUBLISH(TPubFormat, QZ_PROP(Enabled, FEnabled, false), QZ_PROP(Size, FSize, 20),
           QZ_PROP(Title, FTitle));

class TPubReferences : public TPubFormat {
  QZ_PUBLISHED(TPubReferences, TPubFormat);

 public:
  int32_t FCitation = 0;
};
// Enabled is republished with default true, but that is data of the property: the initializer in
// the base still starts FEnabled as false. Position is first published here although its field
// lives in the base.
QZ_PUBLISH(TPubReferences, QZ_PROP(Enabled, FEnabled, true), QZ_PROP(Citation, FCitation, 0),
           QZ_PROP(Position, FPosition, ppEndnote));

class TPubKinds : public TPersistent {
  QZ_PUBLISHED(TPubKinds, TPersistent);

 public:
  // The starting values of the ordinal fields differ from what the marker test expects afterwards,
  // so a write that did nothing would be noticed.
  uint16_t FHotkey = 7;
  TPubPosition FPosition = ppFootnote;
  TWideEnum FWide = TWideEnum::weSecond;
  int32_t FCount = 3;
  bool FFlag = true;
  TSet<TPubFlag> FFlags;
  int64_t FBig = 0;
  double FWhen = 0;
  char FLetter = 'x';
  std::vector<WideString> FLines;
  std::unique_ptr<TPubFormat> FFormat = std::make_unique<TPubFormat>();
  TPubFormat FEmbedded;
  // Counts calls of SetDouble, which proves that a write through the property runs the setter.
  int SetterCalls = 0;

  int32_t GetDouble() const { return FCount * 2; }
  // The division drops the remainder, so an odd value does not round-trip: 7 sets FCount to 3 and
  // GetDouble then returns 6.
  void SetDouble(int32_t v) {
    ++SetterCalls;
    FCount = v / 2;
  }
  bool IsCountStored() const { return FFlag; }
};
// Count, Double, ReadOnly and Hidden all rest on FCount and differ in accessors and stored rule,
// so a write through one shows in the others. AsDateTime is what makes a plain double a date
// property.
QZ_PUBLISH(TPubKinds, QZ_PROP(Hotkey, FHotkey), QZ_PROP(Position, FPosition), QZ_PROP(Wide, FWide),
           QZ_PROP(Count, FCount, 3).StoredIf<&TPubKinds::IsCountStored>(),
           QZ_PROP(Flag, FFlag, true), QZ_PROP(Flags, FFlags, TSet<TPubFlag>{pfB}),
           QZ_PROP(Big, FBig), QZ_PROP(When, FWhen, AsDateTime), QZ_PROP(Letter, FLetter),
           QZ_PROP(Lines, FLines), QZ_PROP(Format, FFormat), QZ_PROP(Embedded, FEmbedded),
           QZ_PROP_RW(Double, GetDouble, SetDouble), QZ_PROP_R(ReadOnly, GetDouble),
           QZ_PROP(Hidden, FCount).NotStored());

// Accessors declared noexcept, as the system's own classes declare their simple getters and
// setters.
class TPubNoexcept : public TPersistent {
  QZ_PUBLISHED(TPubNoexcept, TPersistent);

 public:
  // Since C++17 noexcept is part of a function's type, so templates that deduce accessor types
  // must accept these forms as well as the plain ones.
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t v) noexcept { FSize = v; }
  const WideString& Title() const noexcept { return FTitle; }
  void SetTitle(const WideString& v) noexcept { FTitle = v; }
  bool IsSizeStored() const noexcept { return FSize != 3; }

  int32_t FSize = 0;
  WideString FTitle;
};
QZ_PUBLISH(TPubNoexcept, QZ_PROP_RW(Size, Size, SetSize, 0).StoredIf<&TPubNoexcept::IsSizeStored>(),
           QZ_PROP_RW(Title, Title, SetTitle), QZ_PROP_R(Caption, Title));

class TPubItem : public TCollectionItem {
  QZ_PUBLISHED(TPubItem, TCollectionItem);

 public:
  using TCollectionItem::TCollectionItem;
  WideString FTitle;

 protected:
  // This object is the source and dest the receiver. The pointer form of dynamic_cast yields null
  // for another class, and the inherited version then decides what happens.
  void AssignTo(TPersistent& dest) const override {
    if (auto* item = dynamic_cast<TPubItem*>(&dest)) {
      item->FTitle = FTitle;
    } else {
      TCollectionItem::AssignTo(dest);
    }
  }
};
QZ_PUBLISH(TPubItem, QZ_PROP(Title, FTitle));

class TPubItems : public TCollectionOf<TPubItem> {
  QZ_PUBLISHED(TPubItems, TCollectionOf<TPubItem>);
};
QZ_PUBLISH(TPubItems);

// Keeps the order of the table, which is what the callers compare.
std::vector<WideString> Names(const TClassInfo& info) {
  std::vector<WideString> names;
  for (const TPropInfo& p : info.Properties()) names.emplace_back(p.Name);
  return names;
}

TEST(PublishedEnumTest, NamesComeFromTheDeclaration) {
  const TEnumInfo& info = EnumInfoOf<TPubPosition>();
  EXPECT_EQ(info.TypeName, u"TPubPosition");
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info.Name(2), u"ppFootnote");
  // An ordinal past the end gives an empty name, and an unknown name gives -1; neither raises.
  EXPECT_EQ(info.Name(3), u"");
  EXPECT_EQ(info.Ordinal(u"PPENDNOTE"), 1);  // letters a to z compare without case
  EXPECT_EQ(info.Ordinal(u"ppNone"), -1);
  EXPECT_EQ(sizeof(TPubPosition), 1u);
}

TEST(PublishedEnumTest, NamesFromATableOfTheirOwn) {
  EXPECT_EQ(EnumInfoOf<TKeptEnum>().TypeName, u"TKeptEnum");
  EXPECT_EQ(EnumInfoOf<TKeptEnum>().Ordinal(u"keTwo"), 1);
  static_assert(PublishedEnum<TKeptEnum>);
}

TEST(PublishedEnumTest, SetTextRoundTripsAndRejectsUnknownElements) {
  const TEnumInfo& info = EnumInfoOf<TPubFlag>();
  EXPECT_EQ(SetToString(info, 0), u"[]");
  // Bit n stands for ordinal n, so pfA (bit 0) and pfC (bit 2) give 0b101. Reading back also
  // accepts blanks, other case and missing brackets.
  EXPECT_EQ(SetToString(info, 0b101), u"[pfA,pfC]");
  EXPECT_EQ(StringToSet(info, u"[pfA,pfC]"), 0b101u);
  EXPECT_EQ(StringToSet(info, u"[ pfb , pfC ]"), 0b110u);
  EXPECT_EQ(StringToSet(info, u"pfB"), 0b010u);
  EXPECT_EQ(StringToSet(info, u"[]"), 0u);
  EXPECT_RAISES_MESSAGE(StringToSet(info, u"[pfA,pfX]"), EPropertyConvertError,
                        u"Invalid property element: pfX");
}

TEST(ClassInfoTest, BaseFirstAndRepublishedPropertyKeepsItsPlace) {
  EXPECT_EQ(Names(TPubFormat::StaticClassInfo()),
            (std::vector<WideString>{u"Enabled", u"Size", u"Title"}));
  const TClassInfo& refs = TPubReferences::StaticClassInfo();
  // Enabled stays first instead of moving next to Citation, because a republished property
  // replaces the inherited entry in place.
  EXPECT_EQ(Names(refs),
            (std::vector<WideString>{u"Enabled", u"Size", u"Title", u"Citation", u"Position"}));
  EXPECT_EQ(refs.Find(u"Enabled")->Default, 1);
  // The override must not leak into the table of the base class.
  EXPECT_EQ(TPubFormat::StaticClassInfo().Find(u"Enabled")->Default, 0);
  EXPECT_TRUE(refs.InheritsFrom(TPubFormat::StaticClassInfo()));
  TPubReferences r;
  const TPersistent& asBase = r;
  EXPECT_EQ(asBase.ClassName(), u"TPubReferences");
}

TEST(ClassInfoTest, KindsDefaultsAndAccessors) {
  const TClassInfo& info = TPubKinds::StaticClassInfo();
  struct Case {
    const char16_t* name;
    TPropKind kind;
    int32_t def;
  };
  const Case cases[] = {
      {u"Hotkey", TPropKind::pkInteger, kNoDefault},
      {u"Position", TPropKind::pkEnumeration, kNoDefault},
      {u"Wide", TPropKind::pkEnumeration, kNoDefault},
      {u"Count", TPropKind::pkInteger, 3},
      {u"Flag", TPropKind::pkBoolean, 1},
      {u"Flags", TPropKind::pkSet, 0b10},
      {u"Big", TPropKind::pkInt64, kNoDefault},
      {u"When", TPropKind::pkDateTime, kNoDefault},
      {u"Letter", TPropKind::pkChar, kNoDefault},
      {u"Lines", TPropKind::pkStringList, kNoDefault},
      {u"Format", TPropKind::pkClass, kNoDefault},
      {u"Embedded", TPropKind::pkClass, kNoDefault},
      {u"Double", TPropKind::pkInteger, kNoDefault},
  };
  for (const Case& c : cases) {
    const TPropInfo* p = info.Find(c.name);
    // Stops the test before p is dereferenced. The message shows the first three characters, so a
    // name in the table needs at least two letters to keep the read inside its literal.
    ASSERT_NE(p, nullptr) << std::string(c.name, c.name + 3);
    EXPECT_EQ(p->Kind, c.kind);
    EXPECT_EQ(p->Default, c.def);
    EXPECT_TRUE(p->IsReadWrite());
  }
  EXPECT_FALSE(info.Find(u"ReadOnly")->IsReadWrite());
  // Compares addresses: the property must point at the one shared table of the enum, not at a
  // copy.
  EXPECT_EQ(info.Find(u"Flags")->Enum, &EnumInfoOf<TPubFlag>());

  TPubKinds k;
  const TPropInfo& dbl = *info.Find(u"Double");
  EXPECT_EQ(dbl.GetOrd(k), 6);
  // SetDouble(10) stores 10 / 2 = 5 in FCount.
  dbl.SetOrd(k, 10);
  EXPECT_EQ(k.FCount, 5);
  EXPECT_EQ(k.SetterCalls, 1);

  // A property held by unique_ptr and one embedded by value both yield a plain pointer to the
  // object; an empty unique_ptr yields null.
  EXPECT_EQ(info.Find(u"Format")->GetObject(k), k.FFormat.get());
  EXPECT_EQ(info.Find(u"Embedded")->GetObject(k), &k.FEmbedded);
  k.FFormat.reset();
  EXPECT_EQ(info.Find(u"Format")->GetObject(k), nullptr);

  EXPECT_TRUE(info.Find(u"Count")->IsStored(k));
  k.FFlag = false;
  EXPECT_FALSE(info.Find(u"Count")->IsStored(k));
  EXPECT_FALSE(info.Find(u"Hidden")->IsStored(k));
}

TEST(ClassInfoTest, NoexceptGettersSettersAndStoredTests) {
  const TClassInfo& info = TPubNoexcept::StaticClassInfo();
  TPubNoexcept o;
  const TPropInfo& size = *info.Find(u"Size");
  EXPECT_TRUE(size.IsReadWrite());
  EXPECT_EQ(size.Default, 0);
  size.SetOrd(o, 3);
  EXPECT_EQ(o.FSize, 3);
  EXPECT_EQ(size.GetOrd(o), 3);
  // 3 differs from the default 0, so the refusal can come only from IsSizeStored.
  EXPECT_FALSE(size.IsStored(o));
  size.SetOrd(o, 4);
  EXPECT_TRUE(size.IsStored(o));

  const TPropInfo& title = *info.Find(u"Title");
  title.SetStr(o, u"APA");
  EXPECT_EQ(o.FTitle, u"APA");
  EXPECT_EQ(title.GetStr(o), u"APA");
  EXPECT_FALSE(info.Find(u"Caption")->IsReadWrite());
  EXPECT_EQ(info.Find(u"Caption")->GetStr(o), u"APA");
}

// The marker of a missing default keeps its 32 bits in an integer and only its low byte (or
// word) in smaller types, so byte-sized values become their first value or false.
TEST(ClassInfoTest, MarkerIsTruncatedToTheSizeOfTheValue) {
  const TClassInfo& info = TPubKinds::StaticClassInfo();
  TPubKinds k;
  info.Find(u"Hotkey")->SetOrd(k, kNoDefault);
  info.Find(u"Position")->SetOrd(k, kNoDefault);
  info.Find(u"Wide")->SetOrd(k, kNoDefault);
  info.Find(u"Flag")->SetOrd(k, kNoDefault);
  info.Find(u"Count")->SetOrd(k, kNoDefault);
  EXPECT_EQ(k.FHotkey, 0);
  EXPECT_EQ(k.FPosition, ppNowhere);
  EXPECT_EQ(k.FWide, TWideEnum::weFirst);
  EXPECT_FALSE(k.FFlag);
  EXPECT_EQ(k.FCount, kNoDefault);
  k.FHotkey = 65535;
  // The word is read back unsigned: 65535, not -1.
  EXPECT_EQ(info.Find(u"Hotkey")->GetOrd(k), 65535);
}

TEST(StringListPropertyTest, AListThatRefusesTheEmptyLinesStillEndsItsUpdate) {
  TWideStringList list;
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupError);
  // The first empty line fits and the second is its duplicate, so the error strikes in the middle
  // of the update. The count must still return to 0, or the list would stay in its updating state.
  EXPECT_RAISES_MESSAGE(TStringListTraits<TWideStringList>::Ops.AddEmpty(&list, 2),
                        EStringListError, u"String list does not allow duplicates");
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(PersistentTest, AssignBetweenUnrelatedClassesRaises) {
  TPubFormat a;
  TPubItems items;
  // The message names the source first and the receiver second.
  EXPECT_RAISES_MESSAGE(a.Assign(items), EConvertError,
                        u"Cannot assign a TPubItems to a TPubFormat");
}

TEST(CollectionTest, ItemsKnowTheirCollectionAndPosition) {
  TPubItems items;
  items.Add().FTitle = u"a";
  items.Add().FTitle = u"b";
  items.Insert(0).FTitle = u"c";
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.Items(0).FTitle, u"c");
  EXPECT_EQ(items.Items(2).Index(), 2);
  EXPECT_EQ(items.Items(1).Collection(), &items);
  // The order goes from c, a, b to a, b, c.
  items.Items(0).SetIndex(2);
  EXPECT_EQ(items.Items(2).FTitle, u"c");
  EXPECT_EQ(items.Items(0).FTitle, u"a");

  TPubItems copy;
  // The item already present shows that Assign replaces the contents: appending would give 4
  // items.
  copy.Add();
  copy.Assign(items);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Items(2).FTitle, u"c");

  // The caller owns this item; it is outside the list, hence index -1 and an unchanged count.
  std::unique_ptr<TCollectionItem> scratch = items.NewItem();
  EXPECT_EQ(scratch->Index(), -1);
  EXPECT_EQ(items.Count(), 3);

  items.Delete(1);
  EXPECT_EQ(items.Count(), 2);
  EXPECT_RAISES_MESSAGE(items.GetItem(2), EListError, u"List index out of bounds (2)");
  EXPECT_RAISES_MESSAGE(items.Insert(5), EListError, u"List index out of bounds (5)");
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

TEST(CollectionTest, RearrangeKeepsNamedItemsMakesNewOnesAndFreesTheRest) {
  TPubItems items;
  for (const char16_t* title : {u"a", u"b", u"c", u"d"}) items.Add().FTitle = title;
  TPubItem* const c = &items.Items(2);
  // Each number is an old position and -1 asks for a new item, so a, b, c, d become c, new, a,
  // new, d. Position 1 is not named, so b is freed. The result lists the new items in order, while
  // the collection keeps owning them.
  const std::vector<TCollectionItem*> added = items.Rearrange({2, -1, 0, -1, 3});
  ASSERT_EQ(items.Count(), 5);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(&items.Items(0), c) << "an item that stays is the same object";
  EXPECT_EQ(added[0], &items.Items(1));
  EXPECT_EQ(added[1], &items.Items(3));
  EXPECT_EQ(added[1]->Collection(), &items);
  EXPECT_EQ(added[1]->Index(), 3);
  std::u16string titles;
  for (int k = 0; k < items.Count(); ++k) titles += items.Items(k).FTitle + u",";
  EXPECT_EQ(titles, u"c,,a,,d,");

  // A position outside the list changes nothing.
  EXPECT_RAISES_MESSAGE(items.Rearrange({0, 5}), EListError, u"List index out of bounds (5)");
  // Position 0 was valid, so the bad 5 has to be found before anything is moved or freed.
  EXPECT_EQ(items.Count(), 5);
  EXPECT_EQ(&items.Items(0), c);
  // An empty list names no item to keep, so all are freed and c must not be dereferenced from here
  // on.
  EXPECT_TRUE(items.Rearrange({}).empty());
  EXPECT_EQ(items.Count(), 0);
}

}  // namespace
}  // namespace qz
