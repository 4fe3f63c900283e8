/*
 * Checks the list-header manager by parsing XML text into headers and columns, writing it back,
 * and storing it through the encrypted file. Other tests cover lookups that miss, filtering by
 * item type, copying, and editing columns. Each test builds its own managers, while the fixture's
 * environment supplies the configuration folder for those that touch files. Expected output is
 * compared with literal XML as well as by reading it back, so a change to the stored format shows
 * even when reader and writer still agree.
 */
#include "addin/lists/QZLstHdrMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "addin/lists/ListsTestEnv_test.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/text/WideStrings.h"

namespace qz::addin {
namespace {

class ListHeadersTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test. The missing-file test depends on that, since it
  // expects no "ListHeaders.dat" although other tests write one.
  test::ListsEnv env;
};

// Pairs each template name with the field it resolves to. The set makes the comparison independent
// of the order in which a column lists its templates.
std::set<std::pair<WideString, WideString>> TemplateFields(const TQZListColumn& column) {
  std::vector<WideString> names;
  column.GetFieldTemplates(names);
  std::set<std::pair<WideString, WideString>> fields;
  for (const WideString& name : names) fields.emplace(name, column.Field(name));
  return fields;
}

TEST_F(ListHeadersTest, ReadsDefaultsForWhatAFileLeavesOut) {
  TQZListHeaderManager m;
  m.LoadFromString(
      u"<ListHeaders><Bare/><!-- a note --><RefListMain Type=\"2\" AutoSize=\"7\" "
      u"Customizable=\"true\" GroupParams=\"Iyear;0;1,0,9;\" SortParams=\"-year;+Nothing;\">"
      u"<Item Field=\"title\" Title=\"Title\"/><Item Field=\"year\" Width=\"abc\"/>"
      u"<Column Field=\"author\" Width=\"80\"><Item Type=\"Journal Article\" Field=\"_journal\"/>"
      u"</Column></RefListMain></ListHeaders>");
  // The XML comment between the two elements must not count as a header. This is an ASSERT because
  // the lines below index into the result.
  ASSERT_EQ(m.Count(), 2);
  const TQZListHeader* bare = m.GetHeaderByIndex(0);
  EXPECT_EQ(bare->ID(), u"Bare");
  EXPECT_EQ(bare->ItemType(), itUnknown);
  EXPECT_EQ(bare->AutoSize(), -1);
  EXPECT_FALSE(bare->Customizable());
  EXPECT_EQ(bare->GroupParams().Field(), u"");
  // Three sort slots are written even when none is set; an empty slot reads "+;".
  EXPECT_EQ(bare->SortParams().SaveToString(), u"+;+;+;");

  const TQZListHeader* main = m.GetHeaders(u"RefListMain");
  EXPECT_EQ(main->ItemType(), itRef);
  EXPECT_TRUE(main->Customizable());
  EXPECT_EQ(main->AutoSize(), 7);        // kept as the file says ...
  EXPECT_EQ(main->ValidAutoSize(), -1);  // ... but never a column index
  EXPECT_EQ(main->GroupParams().SaveToString(), u"Iyear;0;1,0,9;");
  // Slots count from 1: "-year" is the first key and is typed as an integer, while the unknown
  // name "Nothing" stays in slot 2 with an unknown type.
  EXPECT_EQ(main->SortParams().Typ[1], ftInteger);
  EXPECT_EQ(main->SortParams().Typ[2], ftUnknown);
  ASSERT_EQ(main->Count(), 3);
  EXPECT_EQ(main->GetColumns(0)->Title(), u"Title");
  // 24 is the default width, used both here, where the attribute is absent, and for the next
  // column, whose "abc" is no number.
  EXPECT_EQ(main->GetColumns(0)->Width(), 24);
  EXPECT_EQ(main->GetColumns(1)->Width(), 24);
  const TQZListColumn* author = main->GetColumns(2);
  EXPECT_EQ(author->Width(), 80);
  EXPECT_EQ(author->ColumnType(), lctMultiField);
  EXPECT_EQ(author->Field(u"Journal Article"), u"_journal");
  // A type without a template of its own falls back to the column's default field.
  EXPECT_EQ(author->Field(u"Generic"), u"author");
  EXPECT_EQ(author->Field(u""), u"author");
  EXPECT_EQ(main->IndexOfField(u"year"), 1);
  // Loading is not a change, so a manager that was just read has nothing to save.
  EXPECT_FALSE(m.IsDirty());
}

TEST_F(ListHeadersTest, MissesGiveTheSharedEmptyHeaderAndColumn) {
  TQZListHeaderManager m;
  m.Add(u"A", itRef)->Add(u"title");
  // These compare pointers: a miss answers one shared object instead of null, so a caller can go
  // on to ask for columns or fields.
  EXPECT_EQ(m.GetHeaders(u"unknown"), EmptyListHeader());
  EXPECT_EQ(m.GetHeaders(u"a"), EmptyListHeader());  // IDs compare exactly
  EXPECT_EQ(m.GetHeaderByIndex(1), EmptyListHeader());
  EXPECT_EQ(m.GetHeaders(u"A")->GetColumns(-1), EmptyListColumn());
  EXPECT_EQ(EmptyListHeader()->Count(), 0);
  EXPECT_EQ(EmptyListHeader()->ItemType(), itRef);
  EXPECT_EQ(EmptyListColumn()->DefaultField(), u"");
}

TEST_F(ListHeadersTest, WritesTheFileFormatAndReadsItBack) {
  TQZListHeaderManager m;
  TQZListHeader* main = m.Add(u"RefListMain", itRef);
  main->Add(u"template")->SetWidth(20);
  TQZListColumn* source = main->Add(u"_journal");
  source->SetTitle(u"Source & \"more\"");
  source->AddField(u"Book", u"_publisher");
  source->AddField(u"Thesis", u"_university");
  // Set after both columns exist, because an index outside the columns is refused.
  main->SetAutoSize(1);
  main->GroupParams().LoadFromString(u"Istar;1;1,0,2;");
  main->SortParams().LoadFromString(u"-year;+Source;",
                                    *GetItemMetaDataManager()->GetFieldDefs(itRef));
  TQZListHeader* notes = m.Add(u"NoteList", itNote);
  notes->SetCustomizable(false);
  m.Changed();

  const WideString xml = m.SaveToString();
  EXPECT_FALSE(m.IsDirty());
  EXPECT_EQ(xml.find(u"<?xml"), WideString::npos);
  // The flag is written as "1" although the reader also takes "true", and the two sort keys are
  // padded with an empty third slot.
  EXPECT_NE(xml.find(u"<RefListMain Type=\"2\" AutoSize=\"1\" Customizable=\"1\" "
                     u"GroupParams=\"Istar;1;1,0,2;\" SortParams=\"-year;+Source;+;\">"
                     u"<Item Field=\"template\" Title=\"\" Width=\"20\"/>"),
            WideString::npos)
      << WideToUTF8(xml);
  // A header that is not customizable leaves the attribute out, so GroupParams follows AutoSize
  // directly.
  EXPECT_NE(xml.find(u"<NoteList Type=\"1\" AutoSize=\"-1\" GroupParams=\"S;\""), WideString::npos);

  TQZListHeaderManager again;
  again.LoadFromString(xml);
  ASSERT_EQ(again.Count(), 2);
  const TQZListHeader* read = again.GetHeaders(u"RefListMain");
  EXPECT_EQ(read->AutoSize(), 1);
  EXPECT_EQ(read->GroupParams().SaveToString(), u"Istar;1;1,0,2;");
  EXPECT_EQ(read->SortParams().SaveToString(), u"-year;+Source;+;");
  ASSERT_EQ(read->Count(), 2);
  EXPECT_EQ(read->GetColumns(1)->Title(), u"Source & \"more\"");
  EXPECT_EQ(TemplateFields(*read->GetColumns(1)), TemplateFields(*source));
  EXPECT_FALSE(again.GetHeaders(u"NoteList")->Customizable());

  // Through the encrypted file.
  const WideString file = env.Model().ConfigFileW("ListHeaders.dat");
  ASSERT_TRUE(m.SaveToFile(file));
  TQZListHeaderManager fromFile;
  // Load takes no path, so this also shows that it reads the "ListHeaders.dat" saved just above.
  fromFile.Load();
  EXPECT_EQ(fromFile.SaveToString(), m.SaveToString());
}

TEST_F(ListHeadersTest, TheWriterRefusesAnIDThatCannotNameAnElement) {
  TQZListHeaderManager m;
  m.Add(u"RefListMain", itRef);
  const WideString file = env.Model().ConfigFileW("ListHeaders.dat");
  ASSERT_TRUE(m.SaveToFile(file));
  // An ID becomes an element name. These are empty, start with a digit, hold a space, or hold
  // markup that would end the element early.
  for (const char16_t* id : {u"", u"1st", u"a b", u"x\"/><y"}) {
    TQZListHeaderManager bad;
    // A valid header comes first, so the refusal has to come while the writer has a good header to
    // write, and the stored file must still survive.
    bad.Add(u"Fine", itRef);
    bad.Add(id, itRef);
    EXPECT_THROW(bad.SaveToFile(file), EListHeaderError);
    EXPECT_THROW(bad.SaveToString(), EListHeaderError);
  }
  TQZListHeaderManager kept;
  kept.LoadFromFile(file);  // what was stored stays
  EXPECT_EQ(kept.IndexOfHeader(u"RefListMain"), 0);
}

TEST_F(ListHeadersTest, AMissingFileGivesNoHeadersAndAnotherRootRaises) {
  TQZListHeaderManager m;
  // Gives the load something to clear; a count of zero would otherwise prove nothing.
  m.Add(u"Old", itRef);
  m.LoadFromFile(env.Model().ConfigFileW("nothing.dat"));
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(GetListHeaderManager().Count(), 0);  // no "ListHeaders.dat" either

  m.Add(u"Old", itRef);
  EXPECT_THROW(m.LoadFromString(u"<Headers><RefListMain/></Headers>"), EListHeaderError);
  // A refused root leaves the manager empty; "Old" does not come back.
  EXPECT_EQ(m.Count(), 0);
  env.Model().WriteConfigXml("WrongRoot.dat", u"<Other/>");
  EXPECT_THROW(m.LoadFromFile(env.Model().ConfigFileW("WrongRoot.dat")), EListHeaderError);
  env.Model().WriteConfigBytes("Broken.dat", "not encrypted at all");
  EXPECT_ANY_THROW(m.LoadFromFile(env.Model().ConfigFileW("Broken.dat")));
}

TEST_F(ListHeadersTest, ItemHeadersListOnlyCustomizableHeadersOfTheType) {
  TQZListHeaderManager m;
  m.Add(u"A", itRef);
  m.Add(u"B", itNote);
  m.Add(u"C", itRef)->SetCustomizable(false);
  m.Insert(0, u"D", itRef);
  TWideStringList list;
  list.Add(u"stale");
  // B drops out by type and C by its flag. D was inserted at index 0, so it comes before A, and
  // the "stale" entry is cleared.
  m.GetItemHeaders(itRef, list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(0), u"D");
  EXPECT_EQ(list.Strings(1), u"A");
  // The list carries pointers to the manager's own headers, not copies.
  EXPECT_EQ(list.Objects(1), m.GetHeaders(u"A"));
}

TEST_F(ListHeadersTest, AssignCopiesHeadersColumnsAndParameters) {
  TQZListHeaderManager m;
  TQZListHeader* h = m.Add(u"RefListMain", itRef);
  h->Add(u"title")->SetTitle(u"Title");
  h->Add(u"author")->AddField(u"Book", u"_editor");
  h->SetAutoSize(0);
  h->GroupParams().LoadFromString(u"Stitle;");
  TQZListHeaderManager copy;
  // Must vanish: Assign replaces what was there and does not merge.
  copy.Add(u"Gone", itNote);
  copy.Assign(m);
  EXPECT_EQ(copy.SaveToString(), m.SaveToString());
  // Copied headers and columns must point to their new owners; a link back to the source would
  // dangle once that manager is gone.
  EXPECT_EQ(copy.GetHeaders(u"RefListMain")->Manager(), &copy);
  EXPECT_EQ(copy.GetHeaders(u"RefListMain")->GetColumns(0)->Owner(),
            copy.GetHeaders(u"RefListMain"));

  // Columns: moving and deleting, and a column's template fields coming and going.
  h->Move(0, 1);
  EXPECT_EQ(h->GetColumns(0)->DefaultField(), u"author");
  // Position 5 is outside the two columns, so the move is ignored and "author" stays first.
  h->Move(0, 5);
  EXPECT_EQ(h->GetColumns(0)->DefaultField(), u"author");
  TQZListColumn* author = h->GetColumns(0);
  EXPECT_EQ(h->IndexOfMultiFieldTitle(u""), 0);
  // "Book" was the column's only template. Without it the column is a plain field again, so the
  // search for a multi-field column with an empty title no longer finds it.
  author->DeleteField(u"Book");
  EXPECT_EQ(author->ColumnType(), lctField);
  EXPECT_EQ(h->IndexOfMultiFieldTitle(u""), -1);
  h->SetAutoSize(2);  // out of range: refused
  EXPECT_EQ(h->AutoSize(), 0);
  h->Delete(0);
  EXPECT_EQ(h->Count(), 1);
}

}  // namespace
}  // namespace qz::addin
