#include "model/QZMetaData.h"

#include <gtest/gtest.h>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "model/ModelTestEnv_test.h"
#include "foundation/xml/QZXXml.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

using test::ModelEnv;

std::vector<WideString> FieldNames(const TMetaTemplate& t) {
  std::vector<WideString> names;
  for (int32_t i = 0; i < t.Count(); ++i) names.push_back(t.GetFieldByIndex(i)->Name());
  return names;
}

std::vector<WideString> TemplateNames(const TMetaTemplates& list) {
  std::vector<WideString> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.GetTemplateByIndex(i)->Name());
  return names;
}

// ---------------------------------------------------------------------------------------------
// Field names and fields
// ---------------------------------------------------------------------------------------------

TEST(MetaField, NameClasses) {
  struct Case {
    const char16_t* Name;
    bool Master, User;
  } const cases[] = {
      {u"id", true, false}, {u"title", true, false},   {u"x", false, true},
      {u"", false, true},   {u"_pages", false, false}, {u"__mine", false, true},
      {u"_", false, true},  {u"a_", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WideToAscii(c.Name)));
    EXPECT_EQ(TMetaField::FieldIsMasterField(c.Name), c.Master);
    EXPECT_EQ(TMetaField::FieldIsUserField(c.Name), c.User);
    TMetaFieldDef def(c.Name);
    EXPECT_EQ(def.IsDetailField(), !c.Master);
    EXPECT_EQ(def.IsUserData(), c.User);
  }
}

TEST(MetaField, SearchClassesLeaveOutContentAndMultiPartFields) {
  TMetaFieldDef content(u"content");
  EXPECT_FALSE(content.IsMasterFieldForSearch());
  EXPECT_FALSE(content.IsDetailFieldForSearch());
  TMetaFieldDef pages(u"_pages");
  EXPECT_TRUE(pages.IsDetailFieldForSearch());
  for (TFieldType t : {ftName, ftCate, ftMultiple}) {
    pages.SetFieldType(t);
    EXPECT_TRUE(pages.IsMPField());
    EXPECT_FALSE(pages.IsDetailFieldForSearch());
  }
  TMetaFieldDef title(u"title");
  EXPECT_TRUE(title.IsMasterFieldForSearch());
}

TEST(MetaField, OnlyDefinitionsChangeEditableAndViewable) {
  TMetaFieldDef def(u"_x");
  EXPECT_EQ(def.FieldType(), ftString);
  EXPECT_TRUE(def.Editable() && def.Viewable());
  def.SetEditable(false);
  EXPECT_FALSE(def.Editable());
  EXPECT_TRUE(def.Viewable());
  TMetaFieldTmpl field(nullptr, u"_x");
  EXPECT_THROW(field.SetEditable(false), EAssertionFailed);
  EXPECT_THROW(field.SetViewable(false), EAssertionFailed);
  EXPECT_EQ(field.Index(), -1);
}

TEST(MetaField, AssignCopiesTypeFlagsNameAndTemplatePlacement) {
  TMetaFieldTmpl src(nullptr, u"_a");
  src.SetFieldType(ftDate);
  src.SetVisible(false);
  src.SetGroup(u"G");
  src.SetTitle(u"T");
  src.SetSortKey(7);
  TMetaFieldTmpl dst(nullptr, u"_b");
  dst.Assign(src);
  EXPECT_EQ(dst.Name(), u"_a");
  EXPECT_EQ(dst.FieldType(), ftDate);
  EXPECT_FALSE(dst.Visible());
  EXPECT_EQ(dst.Group(), u"G");
  EXPECT_EQ(dst.Title(), u"T");
  EXPECT_EQ(dst.SortKey(), 7);
  TMetaTemplate notAField(nullptr, u"t");
  EXPECT_THROW(dst.Assign(notAField), EConvertError);
}

// ---------------------------------------------------------------------------------------------
// Flag adapters
// ---------------------------------------------------------------------------------------------

TEST(MetaFlagsAdapter, RelationsAdapterNamesTheItemKinds) {
  TMetaFieldDef def(u"rel_flags");
  def.SetFieldType(ftFlags);
  auto adapter = def.FlagsAdapter();
  EXPECT_EQ(adapter->GetText(0x14000000), u"[Notes, References]");
  EXPECT_EQ(adapter->GetText(0x41000000), u"[Files, Directories]");
  EXPECT_EQ(adapter->GetText(0), u"");
  EXPECT_FALSE(adapter->Add(u"More"));
  EXPECT_FALSE(adapter->Clear());
  EXPECT_EQ(adapter->Count(), 4);
  EXPECT_EQ(adapter->FieldDef(), &def);
}

TEST(MetaFlagsAdapter, UserAdapterTextsAndRange) {
  TMetaFieldDef def(u"_flags");
  def.SetFieldType(ftFlags);
  auto adapter = def.FlagsAdapter();
  ASSERT_TRUE(adapter->Add(u"Red"));
  ASSERT_TRUE(adapter->Add(u"Blue"));
  EXPECT_EQ(adapter->FlagsMax(), 4);
  EXPECT_EQ(adapter->GetText(3), u"[Red, Blue]");
  EXPECT_EQ(adapter->GetText(2), u"[Blue]");
  EXPECT_EQ(adapter->GetText(4), u"");  // outside the range
  EXPECT_EQ(adapter->GetText(-1), u"");
  // Each read is a new adapter that the caller owns: the texts above are not in the next one.
  auto second = def.FlagsAdapter();
  EXPECT_NE(second.get(), adapter.get());
  EXPECT_EQ(second->Count(), 0);
  EXPECT_EQ(adapter->GetText(3), u"[Red, Blue]");
  EXPECT_TRUE(adapter->Clear());
  EXPECT_EQ(adapter->FlagsMax(), 1);
}

TEST(MetaFlagsAdapter, FlagsMaximumStopsAtThirtyOneTexts) {
  TMetaFlagsAdapterUser adapter(nullptr);
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(adapter.Add(u"f" + IntToStr(i)));
  EXPECT_EQ(adapter.FlagsMax(), TMetaFlagsAdapter::FlagsMaxLimit);
  EXPECT_EQ(adapter.GetFlags(0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(adapter.GetFlags(-1), 0);
  const WideString text = adapter.GetText(0x40000001);
  EXPECT_EQ(text, u"[f0, f30]");
}

TEST(MetaFlagsAdapter, OtherTypesGiveAnEmptyAdapter) {
  TMetaFieldDef def(u"_pages");
  auto adapter = def.FlagsAdapter();
  EXPECT_EQ(adapter->FieldDef(), nullptr);
  EXPECT_EQ(adapter->GetText(1), u"");
  EXPECT_EQ(NullFlagsAdapter().GetText(1), u"");
}

// ---------------------------------------------------------------------------------------------
// Lists and templates
// ---------------------------------------------------------------------------------------------

TEST(MetaFieldDefs, LookupsAndDuplicateNames) {
  TMetaFieldDefs defs(itRef);
  TMetaFieldDef* a = defs.Add(u"_a");
  TMetaFieldDef* b = defs.Add(u"_b");
  EXPECT_EQ(defs.GetFields(u"_b"), b);
  EXPECT_EQ(defs.IndexOfField(u"_b"), 1);
  EXPECT_EQ(defs.IndexOfField(u"_B"), -1);  // exact names
  TMetaFieldDef* unknown = defs.GetFields(u"_none");
  EXPECT_TRUE(unknown->IsNull());
  EXPECT_EQ(unknown->FieldType(), ftString);
  EXPECT_RAISES_MESSAGE(defs.GetFieldByIndex(2), EListError, u"List index out of bounds (2)");

  // A name added twice: the newer is found; deleting it brings the older back.
  TMetaFieldDef* a2 = defs.Insert(u"_a", 0);
  EXPECT_EQ(defs.Count(), 3);
  EXPECT_EQ(defs.GetFields(u"_a"), a2);
  defs.Delete(0);
  EXPECT_EQ(defs.GetFields(u"_a"), a);
  defs.Delete(defs.IndexOfField(u"_a"));
  EXPECT_TRUE(defs.GetFields(u"_a")->IsNull());

  TMetaFieldDefs copy(itRef);
  b->SetFieldType(ftCate);
  copy.Assign(defs);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_NE(copy.GetFields(u"_b"), b);
  EXPECT_EQ(copy.GetFields(u"_b")->FieldType(), ftCate);
}

TEST(MetaTemplates, LookupsGiveTheFirstOrTheNullTemplate) {
  TMetaTemplates list(itRef);
  EXPECT_EQ(list.GetTemplates(u"x"), NullTemplate());
  EXPECT_EQ(list.FindTemplate(u"x"), NullTemplate());
  TMetaTemplate* a = list.Add(u"A");
  TMetaTemplate* b = list.Add(u"B");
  EXPECT_EQ(list.GetTemplates(u"B"), b);
  EXPECT_EQ(list.GetTemplates(u"unknown"), a);
  EXPECT_EQ(list.GetTemplates(u""), a);
  EXPECT_EQ(list.FindTemplate(u"unknown"), NullTemplate());
  EXPECT_EQ(list.GetTemplateByIndex(5), NullTemplate());
  EXPECT_EQ(list.IndexOf(u""), -1);
  EXPECT_EQ(b->ItemType(), itRef);
  EXPECT_THROW(NullTemplate()->ItemType(), EAssertionFailed);

  a->SetVisible(false);
  EXPECT_EQ(list.GetTemplateByVisibleIndex(0), b);
  EXPECT_EQ(list.GetTemplateByVisibleIndex(1), NullTemplate());
}

TEST(MetaTemplates, RenamingThroughTheOwnerMovesTheIndexEntry) {
  TMetaTemplates list(itRef);
  TMetaTemplate* t = list.Add(u"Old");
  t->SetName(u"New");
  EXPECT_EQ(t->Name(), u"New");
  EXPECT_EQ(list.FindTemplate(u"New"), t);
  EXPECT_EQ(list.FindTemplate(u"Old"), NullTemplate());
  EXPECT_EQ(list.IndexOf(u"New"), 0);
  // A second template that kept the old name becomes findable under it again.
  TMetaTemplate* other = list.Add(u"Twin");
  TMetaTemplate* twin = list.Add(u"Twin");
  twin->SetName(u"Renamed");
  EXPECT_EQ(list.FindTemplate(u"Twin"), other);
  list.Delete(list.IndexOf(u"New"));
  EXPECT_EQ(list.FindTemplate(u"New"), NullTemplate());
}

// Each owning list keeps its name index true when one of two same-named entries goes: removing
// the newer brings the older back, removing the older leaves the newer, a position out of range
// changes nothing.
template <typename List, typename Find, typename Null>
void ExpectDeletesKeepDoubledNamesFindable(List& list, Find find, Null* null) {
  auto* older = list.Add(u"n");
  list.Add(u"other");
  auto* newer = list.Add(u"n");
  EXPECT_EQ(find(list, u"n"), newer);
  list.Delete(2);
  EXPECT_EQ(find(list, u"n"), older);
  newer = list.Add(u"n");
  list.Delete(0);
  EXPECT_EQ(find(list, u"n"), newer);
  EXPECT_RAISES_MESSAGE(list.Delete(list.Count()), EListError, u"List index out of bounds (2)");
  EXPECT_RAISES_MESSAGE(list.Delete(-1), EListError, u"List index out of bounds (-1)");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(find(list, u"n"), newer);
  list.Delete(1);
  EXPECT_EQ(find(list, u"n"), null);
  EXPECT_NE(find(list, u"other"), null);
}

TEST(MetaLists, DeletesKeepDoubledNamesFindable) {
  {
    SCOPED_TRACE("field definitions");
    TMetaFieldDefs defs(itRef);
    ExpectDeletesKeepDoubledNamesFindable(
        defs, [](const TMetaFieldDefs& l, WideStringView n) { return l.GetFields(n); },
        NullFieldDef());
  }
  {
    SCOPED_TRACE("template fields");
    TMetaTemplate tmpl(nullptr, u"T");
    ExpectDeletesKeepDoubledNamesFindable(
        tmpl, [](const TMetaTemplate& l, WideStringView n) { return l.GetFields(n); },
        NullFieldTmpl());
  }
  {
    SCOPED_TRACE("templates");
    TMetaTemplates templates(itRef);
    ExpectDeletesKeepDoubledNamesFindable(
        templates, [](const TMetaTemplates& l, WideStringView n) { return l.FindTemplate(n); },
        NullTemplate());
  }
}

TEST(MetaTemplate, SortFieldsByGroupOfFirstAppearanceThenKey) {
  TMetaTemplate t(nullptr, u"T");
  struct {
    const char16_t* Name;
    const char16_t* Group;
    int32_t Key;
  } const fields[] = {{u"b2", u"B", 2}, {u"a1", u"A", 1}, {u"b0", u"b", 0}};
  for (const auto& f : fields) {
    TMetaFieldTmpl* field = t.Add(f.Name);
    field->SetGroup(f.Group);
    field->SetSortKey(f.Key);
  }
  t.SortFields();
  EXPECT_EQ(FieldNames(t), (std::vector<WideString>{u"b0", u"b2", u"a1"}));
  EXPECT_EQ(t.GetFields(u"a1")->GroupIdx(), 1);
  EXPECT_EQ(t.IndexOf(u"a1"), 2);
}

TEST(MetaTemplate, IndexWritesMoveOrWaitForTheUpdateToEnd) {
  TMetaTemplates list(itRef);
  TMetaTemplate* t = list.Add(u"T");
  for (const char16_t* n : {u"f0", u"f1", u"f2", u"f3", u"f4", u"f5"}) t->Add(n);
  t->GetFields(u"f2")->SetIndex(4);
  EXPECT_EQ(FieldNames(*t), (std::vector<WideString>{u"f0", u"f1", u"f3", u"f4", u"f2", u"f5"}));
  EXPECT_RAISES_MESSAGE(t->GetFields(u"f0")->SetIndex(9), EListError,
                        u"List index out of bounds (9)");

  for (int32_t i = 0; i < t->Count(); ++i) t->GetFieldByIndex(i)->SetSortKey(i);
  t->BeginUpdateFieldIndex();
  t->GetFields(u"f3")->SetIndex(5);
  EXPECT_EQ(t->GetFields(u"f3")->Index(), 2);
  t->EndUpdateFieldIndex();
  EXPECT_EQ(FieldNames(*t), (std::vector<WideString>{u"f0", u"f1", u"f4", u"f2", u"f3", u"f5"}));

  TMetaTemplate* u = list.Add(u"U");
  u->SetIndex(0);
  EXPECT_EQ(TemplateNames(list), (std::vector<WideString>{u"U", u"T"}));
  list.BeginUpdateTemplateIndex();
  t->SetSortKey(0);
  u->SetIndex(1);
  EXPECT_EQ(u->Index(), 0);
  list.EndUpdateTemplateIndex();
  EXPECT_EQ(TemplateNames(list), (std::vector<WideString>{u"T", u"U"}));
}

TEST(MetaTemplate, TitlesAndUserTemplates) {
  TMetaTemplate t(nullptr, u"_mine");
  EXPECT_TRUE(t.IsUserTemplate());
  EXPECT_TRUE(TMetaTemplate(nullptr, u"X").IsUserTemplate());
  EXPECT_FALSE(TMetaTemplate(nullptr, u"Book").IsUserTemplate());
  t.Add(u"_a")->SetTitle(u"Pages");
  t.Add(u"_b")->SetTitle(u"pages");
  EXPECT_EQ(t.GetFieldByTitle(u"pages"), t.GetFields(u"_b"));
  EXPECT_EQ(t.IndexOfTitle(u"PAGES"), 0);
  EXPECT_TRUE(t.GetFieldByTitle(u"none")->IsNull());
  EXPECT_EQ(t.IndexOfTitle(u"none"), -1);
}

TEST(MetaTemplate, SynchronizeTakesTypesAndNarrowsFlags) {
  TMetaFieldDefs defs(itRef);
  TMetaFieldDef* locked = defs.Add(u"_locked");
  locked->SetEditable(false);
  locked->SetFieldType(ftDate);
  defs.Add(u"_open");
  TMetaTemplate t(nullptr, u"T");
  t.Add(u"_locked");
  TMetaFieldTmpl* open = t.Add(u"_open");
  TMetaFieldTmpl* undefined = t.Add(u"_undefined");
  undefined->SetFieldType(ftCate);
  // A template field whose flag is cleared stays cleared although the definition has it.
  open->SetVisible(false);
  t.SynchronizeFields(defs);
  EXPECT_EQ(t.GetFields(u"_locked")->FieldType(), ftDate);
  EXPECT_FALSE(t.GetFields(u"_locked")->Editable());
  EXPECT_TRUE(t.GetFields(u"_locked")->Viewable());
  EXPECT_FALSE(open->Visible());
  EXPECT_TRUE(open->Editable());
  EXPECT_EQ(undefined->FieldType(), ftString);
}

TEST(MetaTemplate, AssignAndSameTo) {
  TMetaTemplates list(itRef);
  TMetaTemplate* a = list.Add(u"A");
  a->SetTitle(u"Title");
  a->SetImageIndex(3);
  a->Add(u"_f")->SetGroup(u"G");
  TMetaTemplates other(itRef);
  TMetaTemplate* b = other.Add(u"A");
  b->Assign(*a);
  EXPECT_EQ(b->ImageIndex(), 3);
  EXPECT_TRUE(a->SameTo(*b));
  EXPECT_TRUE(list.SameTo(other));
  b->GetFields(u"_f")->SetTitle(u"changed");
  EXPECT_FALSE(a->SameTo(*b));
  // A default template compares fields by position, type, name and group only.
  a->SetIsDefaultTmpl(true);
  b->SetTitle(u"other");
  EXPECT_TRUE(a->SameTo(*b));
  b->GetFields(u"_f")->SetGroup(u"H");
  EXPECT_FALSE(a->SameTo(*b));
  TMetaTemplates notes(itNote);
  EXPECT_FALSE(TMetaTemplates(itRef).SameTo(notes));
}

// ---------------------------------------------------------------------------------------------
// Definition files and the manager
// ---------------------------------------------------------------------------------------------

// A system file with the lists in an unusual order, hidden and locked fields, templates without
// sort keys and an attribute that does not parse.
const char16_t kSysXml[] =
    u"<MetaData>"
    u"<TemplatesRef>"
    u"<Template Name=\"Book\" Title=\"Book\" ImageIndex=\"x\">"
    u"<Field Name=\"_pages\" Title=\"Pages\" Group=\"Detail\"/>"
    u"<Field Name=\"title\" Title=\"Title\" Flags=\"V\"/>"
    u"<Field Name=\"__user\" Title=\"Mine\"/>"
    u"</Template>"
    u"<Template Name=\"Generic\" Title=\"Generic\" ImageIndex=\"2\" Visible=\"0\">"
    u"<Field Name=\"title\" Title=\"Title\"/>"
    u"</Template>"
    u"<Template Name=\"Thesis\" Title=\"Thesis\"/>"
    u"</TemplatesRef>"
    u"<FieldsRef>"
    u"<Field Name=\"title\" FieldType=\"FTSTRING\"/>"
    u"<Field Name=\"_pages\" Flags=\"E\" FieldType=\"ftInteger\"/>"
    u"<Field Name=\"__user\" FieldType=\"ftDate\"/>"
    u"<Field Name=\"_odd\" FieldType=\"ftNothing\"/>"
    u"</FieldsRef>"
    u"<FieldsNote><Other Name=\"_cate\" FieldType=\"ftCate\"/></FieldsNote>"
    u"<TemplatesNote><Template Name=\"General\"><Field Name=\"_cate\"/></Template>"
    u"</TemplatesNote>"
    u"</MetaData>";

class MetaDataFiles : public ::testing::Test {
 protected:
  ModelEnv env;
};

TEST_F(MetaDataFiles, SystemFileReadsInAnyOrderWithDefaults) {
  env.WriteConfigXml("FieldDefsSys.dat", kSysXml);
  TItemMetaDataManager* m = GetItemMetaDataManager();
  TMetaFieldDefs& defs = *m->GetFieldDefs(itRef);
  EXPECT_EQ(defs.Count(), 3);  // the user field of the system file is skipped
  EXPECT_TRUE(defs.GetFields(u"__user")->IsNull());
  EXPECT_EQ(defs.GetFields(u"title")->FieldType(), ftString);
  TMetaFieldDef* pages = defs.GetFields(u"_pages");
  EXPECT_EQ(pages->FieldType(), ftInteger);
  EXPECT_FALSE(pages->Editable());
  EXPECT_TRUE(pages->Viewable());
  EXPECT_EQ(defs.GetFields(u"_odd")->FieldType(), ftString);
  EXPECT_EQ(m->GetFieldDefs(itNote)->GetFields(u"_cate")->FieldType(), ftCate);

  TMetaTemplates& tmpls = *m->GetTemplates(itRef);
  EXPECT_EQ(TemplateNames(tmpls), (std::vector<WideString>{u"Book", u"Generic", u"Thesis"}));
  TMetaTemplate* book = tmpls.FindTemplate(u"Book");
  EXPECT_EQ(book->ImageIndex(), -1);
  EXPECT_TRUE(book->Visible());
  EXPECT_FALSE(tmpls.FindTemplate(u"Generic")->Visible());
  EXPECT_EQ(tmpls.FindTemplate(u"Generic")->ImageIndex(), 2);
  // Groups in order of first appearance: "Detail" first, then the fields of no group.
  EXPECT_EQ(FieldNames(*book), (std::vector<WideString>{u"_pages", u"title", u"__user"}));
  EXPECT_FALSE(book->GetFields(u"title")->Visible());
  EXPECT_FALSE(book->GetFields(u"_pages")->Editable());  // narrowed by its definition
  EXPECT_EQ(book->GetFields(u"_pages")->FieldType(), ftInteger);
  EXPECT_EQ(book->GetFields(u"__user")->FieldType(), ftString);  // no definition
  EXPECT_EQ(GetReferenceTemplates(), &tmpls);
}

TEST_F(MetaDataFiles, UserFileMergesUserFieldsAndTemplateChanges) {
  env.WriteConfigXml("FieldDefsSys.dat", kSysXml);
  env.WriteConfigXml(
      "FieldDefsUser.dat",
      u"<MetaData><FieldsRef>"
      u"<Field Name=\"_pages\" FieldType=\"ftDate\"/>"  // redefinition: ignored
      u"<Field Name=\"isbn\" FieldType=\"ftString\"/>"  // no user name: ignored
      u"<Field Name=\"__mine\" FieldType=\"ftMultiple\"/>"
      u"<Field Name=\"__kept\" FieldType=\"bogus\"/>"
      u"</FieldsRef><TemplatesRef>"
      u"<Template Name=\"Thesis\" Visible=\"0\"/>"
      u"<Template Name=\"Book\"><Field Name=\"__mine\" Index=\"1\"/>"
      u"<Field Name=\"title\" Flags=\"\"/></Template>"
      u"<Template Name=\"_Own\" Title=\"Own\" Index=\"0\"><Field Name=\"__mine\"/></Template>"
      u"</TemplatesRef></MetaData>");
  TItemMetaDataManager* m = GetItemMetaDataManager();
  TMetaFieldDefs& defs = *m->GetFieldDefs(itRef);
  EXPECT_EQ(defs.GetFields(u"_pages")->FieldType(), ftInteger);
  EXPECT_TRUE(defs.GetFields(u"isbn")->IsNull());
  TMetaFieldDef* mine = defs.GetFields(u"__mine");
  EXPECT_EQ(mine->FieldType(), ftMultiple);
  EXPECT_TRUE(mine->Editable() && mine->Viewable());
  EXPECT_EQ(defs.GetFields(u"__kept")->FieldType(), ftString);

  TMetaTemplates& tmpls = *m->GetTemplates(itRef);
  TMetaTemplate* thesis = tmpls.FindTemplate(u"Thesis");
  EXPECT_FALSE(thesis->Visible());
  EXPECT_EQ(thesis->Title(), u"Thesis");
  // The user template sorts to the front by its key; the system ones keep their order.
  EXPECT_EQ(TemplateNames(tmpls),
            (std::vector<WideString>{u"_Own", u"Book", u"Generic", u"Thesis"}));
  // A user field placed at key 1 in the group of no name, after "title" (key 1 as well, earlier).
  TMetaTemplate* book = tmpls.FindTemplate(u"Book");
  EXPECT_EQ(FieldNames(*book),
            (std::vector<WideString>{u"_pages", u"title", u"__mine", u"__user"}));
  EXPECT_FALSE(book->GetFields(u"title")->Visible());  // "Flags" without "V" changes nothing
  EXPECT_EQ(book->GetFields(u"__mine")->FieldType(), ftMultiple);
}

TEST_F(MetaDataFiles, UserFieldWithoutGroupSortsIntoTheUngroupedFieldsByKey) {
  env.WriteConfigXml("FieldDefsSys.dat",
                     u"<MetaData><TemplatesRef><Template Name=\"T\">"
                     u"<Field Name=\"_a\"/><Field Name=\"_b\"/><Field Name=\"_c\"/>"
                     u"<Field Name=\"_d\"/><Field Name=\"_e\"/>"
                     u"</Template></TemplatesRef></MetaData>");
  env.WriteConfigXml("FieldDefsUser.dat",
                     u"<MetaData><TemplatesRef><Template Name=\"T\">"
                     u"<Field Name=\"__u\" Index=\"3\"/></Template></TemplatesRef></MetaData>");
  TMetaTemplate* t = GetReferenceTemplates()->FindTemplate(u"T");
  EXPECT_EQ(FieldNames(*t), (std::vector<WideString>{u"_a", u"_b", u"_c", u"_d", u"__u", u"_e"}));
}

// Counts the hook calls; installed through the factory slot.
class CountingManager : public TItemMetaDataManager {
 public:
  static inline int AfterLoads = 0;
  static std::unique_ptr<TItemMetaDataManager> New() { return std::make_unique<CountingManager>(); }

 protected:
  bool AfterLoad() override {
    ++AfterLoads;
    return false;
  }
};

TEST_F(MetaDataFiles, FactorySlotMakesBothManagersAndAfterLoadRunsWithoutUserFile) {
  env.WriteConfigXml("FieldDefsSys.dat", kSysXml);
  const TItemMetaDataManagerClass saved = ItemMetaDataManagerClass;
  ItemMetaDataManagerClass = &CountingManager::New;
  CountingManager::AfterLoads = 0;
  TItemMetaDataManager* m = GetItemMetaDataManager();
  EXPECT_NE(dynamic_cast<CountingManager*>(m), nullptr);
  EXPECT_EQ(GetItemMetaDataManager(), m);
  EXPECT_EQ(CountingManager::AfterLoads, 1);
  TItemMetaDataManager* sys = GetItemMetaDataManagerSys();
  EXPECT_NE(dynamic_cast<CountingManager*>(sys), nullptr);
  EXPECT_NE(sys, m);
  EXPECT_EQ(CountingManager::AfterLoads, 1);  // the system-only manager loads no more
  ItemMetaDataManagerClass = saved;
}

TEST_F(MetaDataFiles, WithoutSystemFileEverythingIsEmptyAndUserFileUnread) {
  env.WriteConfigXml("FieldDefsUser.dat",
                     u"<MetaData><FieldsRef><Field Name=\"__x\"/></FieldsRef></MetaData>");
  TItemMetaDataManager* m = GetItemMetaDataManager();
  EXPECT_EQ(m->GetFieldDefs(itRef)->Count(), 0);
  EXPECT_EQ(m->GetTemplates(itRef)->GetTemplates(u"any"), NullTemplate());
  EXPECT_EQ(m->GetFieldDefs(itDir), NullFieldDefs());
  EXPECT_EQ(m->GetTemplates(itFile), NullTemplates());
}

TEST_F(MetaDataFiles, BrokenSystemFileRaisesButTheManagerStays) {
  test::WriteFileBytes(env.ConfigDir() / "FieldDefsSys.dat", std::string(40, 'x'));
  EXPECT_RAISES_MESSAGE(GetItemMetaDataManager(), EDecodeFileError,
                        u"Config file broken:\r\n\r\n" + env.ConfigFileW("FieldDefsSys.dat") +
                            u"\r\n\r\nyou need to reinstall");
  TItemMetaDataManager* m = GetItemMetaDataManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetFieldDefs(itRef)->Count(), 0);
}

TEST_F(MetaDataFiles, DocumentWithoutListsLoadsNothing) {
  env.WriteConfigXml("FieldDefsSys.dat", u"<Other><Nothing/></Other>");
  EXPECT_TRUE(GetItemMetaDataManager()->LoadFileSys());
  EXPECT_EQ(GetItemMetaDataManager()->GetTemplates(itRef)->Count(), 0);
}

TEST_F(MetaDataFiles, SavedFilesReadBackToTheSameData) {
  // The product's data: the standard set, saved as the system file.
  TItemMetaDataManager product;
  test::FillStandardMetaData(product);
  product.GetFieldDefs(itRef)->GetFields(u"_pages")->SetViewable(false);
  product.GetTemplates(itRef)->FindTemplate(u"Journal Article")->SetVisible(false);
  product.GetTemplates(itRef)
      ->FindTemplate(u"Journal Article")
      ->GetFields(u"_pages")
      ->SetGroup(u"Where");
  const WideString sysFile = AsciiToWide((env.ConfigDir() / "FieldDefsSys.dat").string());
  ASSERT_TRUE(product.SaveToFileSys(sysFile));

  // The user's changes on top of it.
  TItemMetaDataManager* m = GetItemMetaDataManager();
  TMetaTemplates& tmpls = *m->GetTemplates(itRef);
  ASSERT_EQ(tmpls.Count(), 2);
  TMetaTemplate* article = tmpls.FindTemplate(u"Journal Article");
  EXPECT_FALSE(article->Visible());
  EXPECT_FALSE(m->GetFieldDefs(itRef)->GetFields(u"_pages")->Viewable());
  EXPECT_TRUE(article->SameTo(
      *GetItemMetaDataManagerSys()->GetTemplates(itRef)->FindTemplate(u"Journal Article")));
  article->SetTitle(u"Article");
  article->GetFields(u"_journal")->SetTitle(u"Journal name");
  article->Move(article->IndexOf(u"_journal"), 0);
  m->GetFieldDefs(itRef)->Add(u"__extra")->SetFieldType(ftDate);
  article->Add(u"__extra")->SetGroup(u"Mine");
  // The default template keeps the product's titles: a changed title is not saved.
  tmpls.FindTemplate(u"Generic")->SetTitle(u"Anything");
  tmpls.FindTemplate(u"Generic")->GetFields(u"_pages")->SetTitle(u"Seiten");
  TMetaTemplate* own = tmpls.Add(u"_own");
  own->SetTitle(u"Own");
  own->Add(u"title");
  ASSERT_TRUE(m->SaveFileUser());

  // What the user file holds: only what differs from the product.
  TNativeXml doc;
  ASSERT_TRUE(
      XmlLoadFromFile(doc, AsciiToWide((env.ConfigDir() / "FieldDefsUser.dat").string()), true));
  TXmlNode refs = XmlNodeFindChild(doc.Root(), u"TemplatesRef");
  ASSERT_EQ(refs.NodeCount(), 2);  // "Generic" is unchanged
  TXmlNode art = refs.Nodes(0);
  EXPECT_EQ(XmlNodeGetAttribute(art, u"Name"), u"Journal Article");
  EXPECT_EQ(XmlNodeGetAttribute(art, u"Title"), u"Article");
  int32_t ignored = 0;
  EXPECT_FALSE(XmlNodeFindAttribute(art, u"ImageIndex", ignored));
  EXPECT_EQ(XmlNodeGetAttribute(XmlNodeFindChild(doc.Root(), u"FieldsRef").Nodes(0), u"Name"),
            u"__extra");

  // A fresh start reads both files back to the same data.
  const std::vector<WideString> articleFields = FieldNames(*article);
  const std::vector<WideString> genericFields = FieldNames(*tmpls.FindTemplate(u"Generic"));
  ResetProcessObjects();
  TItemMetaDataManager* again = GetItemMetaDataManager();
  TMetaTemplates& tmpls2 = *again->GetTemplates(itRef);
  TMetaTemplate* article2 = tmpls2.FindTemplate(u"Journal Article");
  EXPECT_EQ(article2->Title(), u"Article");
  EXPECT_EQ(article2->GetFields(u"_journal")->Title(), u"Journal name");
  EXPECT_EQ(FieldNames(*article2), articleFields);
  EXPECT_EQ(articleFields.front(), u"_journal");
  EXPECT_EQ(article2->GetFields(u"__extra")->FieldType(), ftDate);
  EXPECT_EQ(tmpls2.FindTemplate(u"_own")->Title(), u"Own");
  EXPECT_EQ(again->GetFieldDefs(itRef)->GetFields(u"__extra")->FieldType(), ftDate);
  EXPECT_EQ(FieldNames(*tmpls2.FindTemplate(u"Generic")), genericFields);
  EXPECT_EQ(tmpls2.FindTemplate(u"Generic")->Title(), u"Generic");
  EXPECT_EQ(tmpls2.FindTemplate(u"Generic")->GetFields(u"_pages")->Title(), u"_pages");
}

TEST_F(MetaDataFiles, SystemDataRoundTripsThroughItsFile) {
  TItemMetaDataManager product;
  test::FillStandardMetaData(product);
  product.GetTemplates(itRef)->Add(u"_user");  // user templates stay out of the system file
  const WideString file = AsciiToWide((env.ConfigDir() / "sys.dat").string());
  ASSERT_TRUE(product.SaveToFileSys(file));
  TItemMetaDataManager read;
  ASSERT_TRUE(read.LoadFromFileSys(file));
  EXPECT_EQ(read.GetFieldDefs(itRef)->Count(), product.GetFieldDefs(itRef)->Count() - 1);
  EXPECT_EQ(read.GetTemplates(itRef)->Count(), 2);
  EXPECT_EQ(FieldNames(*read.GetTemplates(itRef)->FindTemplate(u"Generic")).size(),
            FieldNames(*product.GetTemplates(itRef)->FindTemplate(u"Generic")).size() - 1);
  EXPECT_FALSE(read.LoadFromFileSys(file + u".missing"));
  EXPECT_EQ(read.GetTemplates(itRef)->Count(), 0);

  TItemMetaDataManager copy;
  copy.Assign(product);
  EXPECT_TRUE(copy.GetTemplates(itRef)->SameTo(*product.GetTemplates(itRef)));
}

}  // namespace
}  // namespace qz
