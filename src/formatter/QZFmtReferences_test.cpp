/*
 * Exercises formatted references through small items XML texts and through references built by
 * hand. The fixture writes a table of readings, renews the process objects and fills in the field
 * definitions before each test, because translating names needs the table and counting names needs
 * the field types. Most tests run a table of cases, each on fresh references. The later ones
 * follow translation across edits, copies and a missing table, and compare a repeated translation
 * with one done from scratch on the same state.
 */
#include "formatter/QZFmtReferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"
#include "model/QZPinyin.h"
#include "foundation/xml/QZXXml.h"
#include "base/QZProcessObject.h"

namespace qz {
namespace {

const WideString kUid1 = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const WideString kUid2 = u"{11111111-2222-3333-4444-555555555555}";

// The readings of the names the tests use.
const WideString kPinyinTable =
    u"738B (wang2)\r\n5C0F (xiao3)\r\n660E (ming2)\r\n674E (li3)\r\n7EA2 (hong2)\r\n"
    u"5F20 (zhang1)\r\n4E09 (san1)\r\n";

// An item element of the items XML with the given texts of "Author", "Details" and "Extra".
WideString ItemXml(const WideString& Uid, const WideString& Author, const WideString& Details,
                   const WideString& Extra, int ID = 7) {
  // The children stand in a fixed order with "Extra" as the tenth. The texts are inserted as they
  // are, so Details and Extra may carry elements, and special characters must come already
  // escaped.
  return u"<Item><ID>" + IntToStr(ID) + u"</ID><UID>" + Uid +
         u"</UID><Title>T</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>" +
         Author + u"</Author><Year>2001</Year><Details>" + Details + u"</Details><Extra>" + Extra +
         u"</Extra></Item>";
}

// Each test starts with a written table and new process objects and ends by resetting them, so
// that definitions or readings loaded by one test do not reach the next.
class FmtReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteTable(); }
  void TearDown() override { ResetProcessObjects(); }

  // The readings table changes only with a fresh set of process objects; the field
  // definitions are filled in again after it.
  void WriteTable() {
    // If the write fails, this assertion ends WriteTable with a fatal failure during SetUp, and
    // googletest then skips the body of the test.
    ASSERT_TRUE(SaveUTF8File(FEnv.ConfigFileW("UnicodeMap.dat"), kPinyinTable, true));
    ResetProcessObjects();
    FillMetaData();
  }
  void RemoveTable() {
    // The file goes before the reset, so that the new process objects find no table when they look
    // for one.
    std::filesystem::remove(FEnv.ConfigFile("UnicodeMap.dat"));
    ResetProcessObjects();
    FillMetaData();
  }
  static void FillMetaData() {
    test::FillStandardMetaData(*GetItemMetaDataManager());
    TMetaFieldDefs& defs = *GetItemMetaDataManager()->GetFieldDefs(itRef);
    // GetPluralCount splits a value into names only for a field of type ftName, so these two roles
    // are given that type here.
    for (const char16_t* name : {u"_subsidiary_author", u"_tertiary_author"}) {
      defs.Add(name)->SetFieldType(ftName);
    }
  }

  // The texts of the children of the first item's "Extra" element, as name=value lines.
  static std::vector<WideString> ExtraLines(const WideString& Xml) {
    TNativeXml doc;
    XmlLoadFromWideString(doc, Xml);
    std::vector<WideString> lines;
    // The index is zero-based: child 9 of the first item is its tenth, "Extra". It has to follow
    // the order in which items are saved.
    TXmlNode extra = doc.Root().FirstElement().Nodes(9);
    // An "Extra" element without children gives an empty vector, which is what the case that sets
    // nothing expects.
    for (TXmlNode e = extra.FirstElement(); e; e = e.NextElement()) {
      lines.push_back(XmlNodeGetName(e) + u"=" + XmlNodeGetValue(e));
    }
    return lines;
  }

  test::ModelEnv FEnv;
};

// ---------------------------------------------------------------------------------------------
// The citation's additions in the items XML
// ---------------------------------------------------------------------------------------------

TEST_F(FmtReferencesTest, ExtraValuesAreWrittenOnlyWhenSetInTheirOrder) {
  // Set runs on a new reference, and Lines is what "Extra" must then hold, in order.
  struct Case {
    const char* What;
    std::function<void(TFmtReference&)> Set;
    std::vector<WideString> Lines;
  };
  const Case cases[] = {
      {"nothing", [](TFmtReference&) {}, {}},
      {"omit year only", [](TFmtReference& r) { r.SetCitOmitYear(true); }, {u"CitOmitYear=1"}},
      {"all, set in another order",
       [](TFmtReference& r) {
         // The setters run in the reverse of the written order, so the expected lines can only
         // come out right if the writer fixes the order itself.
         r.SetCitSuffix(u"; ");
         r.SetCitPrefix(u" and ");
         // A single blank is a value: it must be written as "CitPages= " and must survive the
         // reading.
         r.SetCitPages(u" ");
         r.SetCitOmitYear(true);
         r.SetCitOmitAuthors(true);
         r.SetDBUID(u"db-1");
       },
       {u"DBUID=db-1", u"CitOmitAuthors=1", u"CitOmitYear=1", u"CitPages= ", u"CitPrefix= and ",
        u"CitSuffix=; "}},
      {"texts with markup and line breaks",
       [](TFmtReference& r) {
         // Angle brackets, an ampersand, quotes and a line break must pass through the XML and
         // come back unchanged.
         r.SetCitPrefix(u"<see> & \"also\"");
         r.SetCitSuffix(u"a\r\nb");
       },
       {u"CitPrefix=<see> & \"also\"", u"CitSuffix=a\r\nb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFmtReferences list(true, false);
    auto ref = MakeItem<TFmtReference>();
    c.Set(*ref);
    // The reference is kept in ref as well, so that the values read back can be compared with the
    // ones that were set.
    list.AddItem(ref);
    WideString xml;
    list.SaveToXML(xml);
    EXPECT_EQ(ExtraLines(xml), c.Lines);

    // Read back, every text as it was, blanks included.
    TFmtReferences again(true, false);
    again.LoadFromXML(xml, false);
    ASSERT_EQ(again.Count(), 1);
    // Items gives a null pointer for an item of another class, so this also relies on the load
    // having made a TFmtReference.
    const TFmtReference& back = *again.Items(0);
    EXPECT_EQ(back.DBUID(), ref->DBUID());
    EXPECT_EQ(back.CitOmitAuthors(), ref->CitOmitAuthors());
    EXPECT_EQ(back.CitOmitYear(), ref->CitOmitYear());
    EXPECT_EQ(back.CitPages(), ref->CitPages());
    EXPECT_EQ(back.CitPrefix(), ref->CitPrefix());
    EXPECT_EQ(back.CitSuffix(), ref->CitSuffix());
  }
}

TEST_F(FmtReferencesTest, ExtraValuesAreReadByExactName) {
  struct Case {
    const char16_t* Extra;
    bool OmitAuthors;
    bool OmitYear;
    const char16_t* Prefix;
  };
  // "-3" is true because any integer but 0 is. Of two "CitOmitYear" children the later "x" wins
  // and gives false. The lower-case name is passed over like an unknown one, while the blank
  // prefix after it is still taken.
  const Case cases[] = {
      {u"<CitOmitYear>1</CitOmitYear>", false, true, u""},
      {u"<CitOmitYear>true</CitOmitYear>", false, true, u""},
      {u"<CitOmitYear>TRUE</CitOmitYear><CitOmitAuthors>-3</CitOmitAuthors>", true, true, u""},
      {u"<CitOmitYear>x</CitOmitYear>", false, false, u""},
      {u"<CitOmitYear>0</CitOmitYear><CitOmitAuthors>False</CitOmitAuthors>", false, false, u""},
      {u"<CitOmitYear></CitOmitYear>", false, false, u""},
      {u"<CitOmitYear>1</CitOmitYear><CitOmitYear>x</CitOmitYear>", false, false, u""},
      {u"<citomityear>1</citomityear><Unknown>1</Unknown><CitPrefix> </CitPrefix>", false, false,
       u" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Extra));
    TFmtReferences list(true, false);
    // The author is empty, so the translation at the end of loading has nothing to do and the
    // outcome depends on "Extra" alone.
    list.LoadFromXML(u"<References>" + ItemXml(kUid1, u"", u"", c.Extra) + u"</References>", false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->CitOmitAuthors(), c.OmitAuthors);
    EXPECT_EQ(list.Items(0)->CitOmitYear(), c.OmitYear);
    EXPECT_EQ(list.Items(0)->CitPrefix(), c.Prefix);
  }
}

TEST_F(FmtReferencesTest, ExtraInfoFlagsAndClearing) {
  struct Case {
    const char* What;
    std::function<void(TFmtReference&)> Set;
    bool HasExtra;
  };
  // Cited pages and DBUID do not make extra information. A prefix of one blank does, since the
  // texts are compared untrimmed.
  const Case cases[] = {
      {"nothing", [](TFmtReference&) {}, false},
      {"pages only", [](TFmtReference& r) { r.SetCitPages(u"12"); }, false},
      {"DBUID only", [](TFmtReference& r) { r.SetDBUID(u"db"); }, false},
      {"omit authors", [](TFmtReference& r) { r.SetCitOmitAuthors(true); }, true},
      {"omit year", [](TFmtReference& r) { r.SetCitOmitYear(true); }, true},
      {"prefix", [](TFmtReference& r) { r.SetCitPrefix(u" "); }, true},
      {"suffix", [](TFmtReference& r) { r.SetCitSuffix(u"x"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto ref = MakeItem<TFmtReference>();
    // DBUID is set in every case, so that the check after the clearing shows that it outlives the
    // other texts.
    ref->SetDBUID(u"db");
    c.Set(*ref);
    EXPECT_EQ(ref->HasExtraInfo(), c.HasExtra);
    ref->ClearExtraInfo();
    EXPECT_FALSE(ref->HasExtraInfo());
    // Cited pages are looked at separately because HasExtraInfo ignores them and would answer
    // false even if they were left behind.
    EXPECT_EQ(ref->CitPages(), u"");
    EXPECT_EQ(ref->DBUID(), u"db");
  }
}

// ---------------------------------------------------------------------------------------------
// Items XML into formatted references
// ---------------------------------------------------------------------------------------------

TEST_F(FmtReferencesTest, ReadingTheItemsXmlMakesFormattedReferences) {
  // The second argument asks for the ID index, which the FindByID checks below need.
  TFmtReferences list(true, true);
  list.LoadFromXML(u"<References>" + ItemXml(kUid1, u"Berg, Jan", u"", u"") +
                       ItemXml(kUid2, u"", u"", u"", 8) + u"</References>",
                   false);
  ASSERT_EQ(list.Count(), 2);
  ASSERT_NE(list.Items(0), nullptr);
  ASSERT_NE(list.Items(1), nullptr);
  // Nothing here parses the author: the one name comes from the translation that runs when an item
  // has been loaded.
  EXPECT_EQ(list.Items(0)->AuthorNames().Names().Count(), 1);
  EXPECT_EQ(list.FindByID(7), list.Items(0));
  EXPECT_EQ(list.FindByID(8), list.Items(1));

  // Copies made by an owning list are formatted references too.
  TFmtReferences copies(true, false);
  // AddItems into an owning list makes new objects, as the differing pointers show; AddItemPtr,
  // tested below, shares them.
  copies.AddItems(list);
  ASSERT_NE(copies.Items(1), nullptr);
  EXPECT_NE(copies.Items(1), list.Items(1));
  auto made = list.Create(true, false);
  // Create returns a pointer to the base list, so the cast checks which class was really made.
  EXPECT_NE(dynamic_cast<TFmtReferences*>(made.get()), nullptr);
}

TEST_F(FmtReferencesTest, AnItemOfTooFewChildrenFailsAndTheReferencesBeforeStay) {
  // Nine children, from "ID" to "Details": the tenth, "Extra", is the one left out.
  const WideString shortItem =
      u"<Item><ID>9</ID><UID>" + kUid2 +
      u"</UID><Title/><Template/><Star/><Tag/><Author/><Year/><Details/></Item>";
  TFmtReferences list(true, true);
  // The error is caught by hand rather than with EXPECT_THROW so that its message can be compared.
  try {
    // A well-formed item follows the short one. The single reference counted below shows that
    // reading stopped at the failure and kept what came before it.
    list.LoadFromXML(u"<References>" + ItemXml(kUid1, u"Berg, Jan", u"", u"") + shortItem +
                         ItemXml(kUid1, u"", u"", u"") + u"</References>",
                     false);
    FAIL() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Internal error, please contact us: Assertion failure");
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Author(), u"Berg, Jan");
}

TEST_F(FmtReferencesTest, AddItemPtrSharesTheReference) {
  auto ref = MakeItem<TFmtReference>();
  // The ID is set before the reference is added, so a failed search for it can only mean that
  // there is no index entry.
  ref->SetID(5);
  {
    // Both lists live in this inner block, so the last check sees the count after their
    // destruction.
    TFmtReferences plain(false, true);
    EXPECT_EQ(plain.AddItemPtr(ref.get()), ref.get());
    // A list that does not own its items takes no reference: the count stays at the one held by
    // ref.
    EXPECT_EQ(ref->RefCount(), 1);
    EXPECT_EQ(plain.Items(0), ref.get());
    EXPECT_EQ(plain.FindByID(5), nullptr);  // no index entry
    TFmtReferences holding(true, true);
    holding.AddItemPtr(ref.get());
    holding.AddItemPtr(ref.get());
    // The owning list takes one reference for each entry, even for the same item: 1 from ref and 2
    // from the entries make 3. Deleting an entry gives back one, and the end of the list the
    // other.
    EXPECT_EQ(ref->RefCount(), 3);
    EXPECT_EQ(holding.Items(1), ref.get());
    holding.Delete(0);
    EXPECT_EQ(ref->RefCount(), 2);
  }
  EXPECT_EQ(ref->RefCount(), 1);
}

TEST_F(FmtReferencesTest, ClearHugeItemsEmptiesOnlyTheLargeTexts) {
  TFmtReferences list(true, false);
  for (int i = 0; i < 2; ++i) {
    auto ref = MakeItem<TFmtReference>();
    // Three large texts and one that must stay, so that clearing too much shows as well as
    // clearing too little.
    for (const char16_t* name : {u"_abstract", u"_notes", u"_ref_cite", u"_journal"}) {
      ref->SetValues(name, u"text");
    }
    list.AddItem(ref);
  }
  list.ClearHugeItems();
  for (int i = 0; i < 2; ++i) {
    TFmtReference& ref = *list.Items(i);
    // A count of 1 out of four shows that emptied values leave the list of details instead of
    // staying as lines without text.
    EXPECT_EQ(ref.Details().Count(), 1);
    EXPECT_EQ(ref.GetValues(u"_journal"), u"text");
  }
}

// ---------------------------------------------------------------------------------------------
// Assign
// ---------------------------------------------------------------------------------------------

TEST_F(FmtReferencesTest, AssignCopiesTheFormattingStateButNotThePositionAndLinks) {
  auto src = MakeItem<TFmtReference>();
  src->SetUID(WideStringToGUID(kUid1));
  src->SetAuthor(u"Berg, Jan");
  src->SetValues(u"_journal", u"J");
  src->SetDBUID(u"db");
  src->SetCitOmitAuthors(true);
  src->SetCitOmitYear(true);
  src->SetCitPages(u"3");
  src->SetCitPrefix(u"see ");
  src->SetCitSuffix(u", fig. 2");
  src->AuthorNames().Names().Parse(u"Berg, Jan");
  src->AuthorNames().SetSuffix(u" et al.");
  src->EditorNames().Names().Parse(u"Li, Hong");
  // Only a formatted entry is added and no parsed name, to show that both halves of a name list
  // are copied.
  src->OtherNames().NamesFmt().push_back({u"Other", 0});
  src->SubsidiaryNames().Names().Parse(u"Subsidiary, Copied");
  src->TranslatedNames().Names().Parse(u"Translated, Copied");
  // This list and the translated publisher text below are filled only to show that Assign leaves
  // them out.
  src->SecondaryNames().Names().Parse(u"Not, Copied");
  src->SetAmbAddInitial(1);
  src->SetAmbAuthors(3);
  src->SetAmbTitle(u"Title");
  src->SetAmbYearLetter(2);
  src->SetOmitAuthors(true);
  src->SetPageCount(4);
  src->SetPages(u"1-4");
  src->SetVolumeCount(2);
  src->SetJournal(u"Journal");
  src->SetJournalUseAbbrevFont(true);
  src->SetAnonymousOutputed(true);
  src->SetPublisherText(u"Pub");
  src->SetTranslatedPublisherText(u"Not copied");
  src->SetIndex(9);
  // Set against the author "Berg, Jan" on purpose: the copy must work the flag out anew and get
  // false.
  src->SetIsAnonymous(true);

  auto dst = MakeItem<TFmtReference>();
  // A position different from the source's 9 tells a kept index from a copied one.
  dst->SetIndex(4);
  dst->Assign(*src);
  EXPECT_EQ(dst->UID(), src->UID());
  EXPECT_EQ(dst->GetValues(u"_journal"), u"J");
  EXPECT_EQ(dst->DBUID(), u"db");
  EXPECT_TRUE(dst->CitOmitAuthors());
  EXPECT_TRUE(dst->CitOmitYear());
  EXPECT_EQ(dst->CitPages(), u"3");
  EXPECT_EQ(dst->CitPrefix(), u"see ");
  EXPECT_EQ(dst->CitSuffix(), u", fig. 2");
  EXPECT_TRUE(dst->AuthorNames().SameTo(src->AuthorNames()));
  EXPECT_EQ(dst->EditorNames().Names().Count(), 1);
  EXPECT_EQ(dst->OtherNames().NamesFmt(), src->OtherNames().NamesFmt());
  // The parsed and translated lists travel with the values they were made from.
  EXPECT_TRUE(dst->SubsidiaryNames().SameTo(src->SubsidiaryNames()));
  EXPECT_TRUE(dst->TranslatedNames().SameTo(src->TranslatedNames()));
  EXPECT_EQ(dst->SecondaryNames().Names().Count(), 0);
  EXPECT_EQ(dst->AmbAddInitial(), 1);
  EXPECT_EQ(dst->AmbAuthors(), 3);
  EXPECT_EQ(dst->AmbTitle(), u"Title");
  EXPECT_EQ(dst->AmbYearLetter(), 2);
  EXPECT_TRUE(dst->OmitAuthors());
  EXPECT_EQ(dst->PageCount(), 4);
  EXPECT_EQ(dst->Pages(), u"1-4");
  EXPECT_EQ(dst->VolumeCount(), 2);
  EXPECT_EQ(dst->Journal(), u"Journal");
  EXPECT_TRUE(dst->JournalUseAbbrevFont());
  EXPECT_TRUE(dst->AnonymousOutputed());
  EXPECT_EQ(dst->PublisherText(), u"Pub");
  EXPECT_EQ(dst->TranslatedPublisherText(), u"");
  EXPECT_EQ(dst->Index(), 4);
  // IsAnonymous follows the author text.
  EXPECT_FALSE(dst->IsAnonymous());
  // A blank and a tab trim to nothing, so the next copy counts as anonymous.
  src->SetAuthor(u" \t");
  dst->Assign(*src);
  EXPECT_TRUE(dst->IsAnonymous());

  // From a plain reference only the reference's own parts.
  auto plain = MakeItem<TReference>();
  // A plain TReference carries no formatting state: the author changes, while DBUID and the
  // anonymous flag stay from the copy before. The flag is therefore still true although there is
  // an author now.
  plain->SetAuthor(u"Doe, J");
  dst->Assign(*plain);
  EXPECT_EQ(dst->Author(), u"Doe, J");
  EXPECT_EQ(dst->DBUID(), u"db");
  EXPECT_TRUE(dst->IsAnonymous());
}

// ---------------------------------------------------------------------------------------------
// Plural counts and translated names
// ---------------------------------------------------------------------------------------------

TEST_F(FmtReferencesTest, PluralCounts) {
  auto ref = MakeItem<TFmtReference>();
  ref->SetAuthor(u"A, B; C, D; E, F");
  // The author count comes from the parsed list and not from the text, so the list has to be
  // filled by hand here: three names.
  ref->AuthorNames().Names().Parse(ref->Author());
  ref->EditorNames().Names().Parse(u"G, H");
  // No page or volume text is set, so the expected 7 and 3 can only come from these counts.
  ref->SetPageCount(7);
  ref->SetVolumeCount(3);
  // Three names: the semicolon and the line break separate, while the comma inside the curly
  // quotes does not.
  ref->SetValues(u"_tertiary_author", u"X; \u201CY, Z\u201D\r\nW");
  ref->SetValues(u"_journal", u"J");
  // A marker entry that must still be there at the end, since counting the tertiary authors has to
  // use a list of its own.
  ref->OtherNames().NamesFmt().push_back({u"kept", 0});
  struct Case {
    const char16_t* Field;
    const char16_t* CitPages;
    int32_t Count;
  };
  const Case cases[] = {
      {u"", u"12", 1},
      {u"", u"12-15", 2},
      {u"", u"3, 7", 2},
      {u"", u"4;5", 2},
      {u"", u"", 0},
      {u"", u" ", 1},
      {u"author", u"", 3},
      {u"_secondary_author", u"", 1},
      {u"_pages", u"", 7},
      {u"_volume", u"", 3},
      {u"_tertiary_author", u"", 3},
      {u"_subsidiary_author", u"", 0},
      {u"_journal", u"", 1},
      {u"_issue", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(WideString(c.Field) + u"|" + c.CitPages));
    // The cited pages matter only where the field name is empty; the other cases set them to an
    // empty text.
    ref->SetCitPages(c.CitPages);
    EXPECT_EQ(ref->GetPluralCount(c.Field), c.Count);
  }
  // The tertiary authors' formatted list is no scratch list.
  ASSERT_EQ(ref->OtherNames().NamesFmt().size(), 1u);
  EXPECT_EQ(ref->OtherNames().NamesFmt()[0].Text, u"kept");
}

TEST_F(FmtReferencesTest, HasTranslatedInfoLooksAtTheTrimmedTitle) {
  struct Case {
    const char16_t* Title;
    bool Has;
  };
  const Case cases[] = {{u"", false}, {u" \t", false}, {u" x ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Title));
    auto ref = MakeItem<TFmtReference>();
    ref->SetValues(u"_translated_title", c.Title);
    EXPECT_EQ(ref->HasTranslatedInfo(), c.Has);
  }
}

TEST_F(FmtReferencesTest, TranslateNamesFillsEmptyTranslatedRoles) {
  auto ref = MakeItem<TFmtReference>();
  // One CJK name beside a Latin one: the stored translation must hold both, the second unchanged,
  // which is why two translated names are expected.
  ref->SetAuthor(u"王小明; Smith, John");
  ref->SetValues(u"_secondary_author", u"李红");
  // A value given in advance makes translation pass over the whole role, its CJK name included.
  ref->SetValues(u"_translated_secondary_author", u"Given, Already");
  ref->SetValues(u"_subsidiary_author", u"Doe, Jane");
  ref->SetValues(u"_tertiary_author", u"张三");
  ref->DoTranslateNames();

  EXPECT_EQ(ref->GetValues(u"_translated_author"), u"Wang, Xiaoming;Smith, John");
  EXPECT_EQ(ref->AuthorNames().Names().Count(), 2);
  ASSERT_EQ(ref->TranslatedNames().Names().Count(), 2);
  EXPECT_EQ(ref->TranslatedNames().Names().Names(0).Surname(), u"Wang");
  // A role with a translated value is left as it is, its names not even parsed.
  EXPECT_EQ(ref->GetValues(u"_translated_secondary_author"), u"Given, Already");
  EXPECT_EQ(ref->EditorNames().Names().Count(), 0);
  EXPECT_EQ(ref->TranslatedEditorNames().Names().Count(), 0);
  // Without CJK names the translated value stays empty.
  EXPECT_EQ(ref->SubsidiaryNames().Names().Count(), 1);
  EXPECT_EQ(ref->TranslatedSubsidiaryNames().Names().Count(), 0);
  // The index of -1 shows that no detail line is made at all, not even an empty one.
  EXPECT_EQ(ref->Details().IndexOfName(u"_translated_subsidiary_author"), -1);
  EXPECT_EQ(ref->GetValues(u"_translated_tertiary_author"), u"Zhang, San");
  EXPECT_EQ(ref->TranslatedOtherNames().Names().Names(0).GivenNames(0), u"San");
}

TEST_F(FmtReferencesTest, TranslatingAgainFollowsTheValuesAndCopiesKeepTheTranslation) {
  auto ref = MakeItem<TFmtReference>();
  ref->SetAuthor(u"Smith, John; Doe, Jane");
  ref->SetValues(u"_tertiary_author", u"王小明");
  ref->DoTranslateNames();
  EXPECT_EQ(ref->AuthorNames().Names().Count(), 2);
  // The text is remembered because no name in it needed translating; a later call compares with it
  // to decide whether to parse again.
  EXPECT_EQ(ref->AuthorNames().UntranslatedSource(), u"Smith, John; Doe, Jane");

  // A changed value is parsed again, CJK names and all; one emptied empties its lists.
  ref->SetAuthor(u"李红");
  ref->SetValues(u"_tertiary_author", u"");
  // The earlier call stored a translation here. It has to be emptied along with the names, or the
  // role would be passed over and its lists would keep the old name.
  ref->SetValues(u"_translated_tertiary_author", u"");
  ref->DoTranslateNames();
  ASSERT_EQ(ref->AuthorNames().Names().Count(), 1);
  EXPECT_TRUE(ref->AuthorNames().Names().Names(0).IsCJK());
  // Empty again, because this text was translated: only a text that gave no translation is
  // remembered.
  EXPECT_EQ(ref->AuthorNames().UntranslatedSource(), u"");
  EXPECT_EQ(ref->GetValues(u"_translated_author"), u"Li, Hong");
  EXPECT_EQ(ref->TranslatedNames().Names().Count(), 1);
  EXPECT_EQ(ref->OtherNames().Names().Count(), 0);
  EXPECT_EQ(ref->TranslatedOtherNames().Names().Count(), 0);

  ref->SetAuthor(u"Berg, Jan");
  // "Li, Hong" was stored by the call before, so without this line the new author would not be
  // looked at.
  ref->SetValues(u"_translated_author", u"");
  ref->DoTranslateNames();
  ASSERT_EQ(ref->AuthorNames().Names().Count(), 1);
  EXPECT_EQ(ref->AuthorNames().Names().Names(0).Surname(), u"Berg");
  EXPECT_EQ(ref->TranslatedNames().Names().Count(), 0);

  // A copy takes the translated lists with it: translating the copy changes nothing, and its
  // lists are those of the original (a copy's translated authors used to stay empty).
  auto cjk = MakeItem<TFmtReference>();
  cjk->SetAuthor(u"王小明; Smith, John");
  cjk->SetValues(u"_secondary_author", u"Lee, Ann");
  cjk->DoTranslateNames();
  auto copy = MakeItem<TFmtReference>();
  copy->Assign(*cjk);
  // Checked before the copy is translated, so the equal lists can only have come with Assign.
  EXPECT_TRUE(copy->TranslatedNames().SameTo(cjk->TranslatedNames()));
  copy->DoTranslateNames();
  EXPECT_TRUE(copy->AuthorNames().SameTo(cjk->AuthorNames()));
  EXPECT_TRUE(copy->TranslatedNames().SameTo(cjk->TranslatedNames()));
  EXPECT_EQ(copy->TranslatedNames().Names().Count(), 2);
  EXPECT_TRUE(copy->EditorNames().SameTo(cjk->EditorNames()));
}

// What translating leaves on a reference, as text: every role's parsed and translated names,
// its untranslated source and its translated value.
WideString TranslationState(TFmtReference& Ref) {
  struct Role {
    const char16_t* Translated;
    const TFmtPersonNames& Names;
    const TFmtPersonNames& TranslatedNames;
  };
  // The const reference selects the const accessors of the lists. Ref itself is still needed
  // below, where GetValues is called.
  const TFmtReference& ref = Ref;
  const Role roles[] = {
      {u"_translated_author", ref.AuthorNames(), ref.TranslatedNames()},
      {u"_translated_secondary_author", ref.EditorNames(), ref.TranslatedEditorNames()},
      {u"_translated_subsidiary_author", ref.SubsidiaryNames(), ref.TranslatedSubsidiaryNames()},
      {u"_translated_tertiary_author", ref.OtherNames(), ref.TranslatedOtherNames()},
  };
  auto names = [](const TFmtPersonNames& List) {
    TPersonNames copy;  // composing capitalises: a copy of its own
    copy.Assign(List.Names());
    // The count stands before the text, so an empty list reads "0:" and two lists with the same
    // text but different counts still differ.
    return IntToStr(copy.Count()) + u":" + copy.FormatInternal();
  };
  WideString state;
  for (const Role& role : roles) {
    state += names(role.Names) + u" | " + role.Names.UntranslatedSource() + u" | " +
             names(role.TranslatedNames) + u" | " + Ref.GetValues(role.Translated) + u"\n";
  }
  return state;
}

// A reference read from the items XML has its names translated once; translating it again
// after any change of its values (or of its run values) answers as translating a reference in
// the same state from scratch, and an edited name is parsed and translated again.
TEST_F(FmtReferencesTest, TranslatingAgainAfterAnEditAnswersAsTheFullTranslation) {
  // Two roles in Latin letters and one in CJK, so that loading leaves both kinds of outcome
  // behind: remembered source texts and a stored translation.
  const WideString xml = u"<References>" +
                         ItemXml(kUid1, u"Smith, John; Doe, Jane",
                                 u"<_secondary_author>Lee, Ann</_secondary_author>"
                                 u"<_tertiary_author>\u738B\u5C0F\u660E</_tertiary_author>",
                                 u"") +
                         u"</References>";
  struct Case {
    const char* Edit;
    std::function<void(TFmtReference&)> Apply;
    // A surname the authors or editors must have afterwards ("" for none to check).
    const char16_t* AuthorSurname;
    // These guard against both sides being wrong in the same way, which comparing them with each
    // other would not reveal.
    const char16_t* EditorSurname;
  };
  const Case cases[] = {
      {"none", [](TFmtReference&) {}, u"Smith", u"Lee"},
      {"author set", [](TFmtReference& R) { R.SetAuthor(u"\u674E\u7EA2"); }, u"\u674E", u"Lee"},
      {"author by name", [](TFmtReference& R) { R.SetValues(u"author", u"Berg, Jan"); }, u"Berg",
       u"Lee"},
      {"detail value", [](TFmtReference& R) { R.SetValues(u"_secondary_author", u"\u5F20\u4E09"); },
       u"Smith", u"\u5F20"},
      {"detail line replaced",
       [](TFmtReference& R) {
         // The line is replaced in the list of details directly, not through SetValues; the change
         // must be noticed all the same.
         TItemDetailStringList& lines = R.Details();
         lines.Put(lines.IndexOfName(u"_secondary_author"), u"_secondary_author=Berg, Jan");
       },
       u"Smith", u"Berg"},
      {"detail line deleted",
       [](TFmtReference& R) { R.Details().Delete(R.Details().IndexOfName(u"_secondary_author")); },
       u"Smith", u""},
      {"name case of a line",
       [](TFmtReference& R) {
         TItemDetailStringList& lines = R.Details();
         // The line keeps its place but its name is now in capitals. The value must still be found
         // as the editors, which gives the surname "Wu".
         lines.Put(lines.IndexOfName(u"_secondary_author"), u"_SECONDARY_AUTHOR=Wu, Li");
       },
       u"Smith", u"Wu"},
      {"details set",
       [](TFmtReference& R) {
         // The new details hold the editors alone, so the tertiary author and its stored
         // translation disappear along with the old lines.
         TWideStringList lines;
         lines.Add(u"_secondary_author=\u738B\u5C0F\u660E; Doe, J");
         R.SetDetails(&lines);
       },
       u"Smith", u"\u738B"},
      {"details let go", [](TFmtReference& R) { R.ReloadDetails(); }, u"Smith", u""},
      {"translated value emptied",
       [](TFmtReference& R) { R.SetValues(u"_translated_tertiary_author", u""); }, u"Smith",
       u"Lee"},
      {"run values cleared", [](TFmtReference& R) { R.RunValues() = TFmtRunValues(); }, u"Smith",
       u"Lee"},
      {"assigned from another",
       [](TFmtReference& R) {
         // The other reference was not translated, so assigning it must also end the knowledge
         // that this one was.
         auto other = MakeItem<TFmtReference>();
         other->SetAuthor(u"\u5F20\u4E09");
         other->SetValues(u"_secondary_author", u"Ng, Al");
         R.Assign(*other);
       },
       u"\u5F20", u"Ng"},
      {"a copy edited",
       [](TFmtReference& R) {
         // The copy is changed and translated while the original stays as it is; the original's
         // lists must show nothing of it.
         auto copy = MakeItem<TFmtReference>();
         copy->Assign(R);
         copy->SetAuthor(u"Other, One");
         copy->SetValues(u"_secondary_author", u"Other, Two");
         copy->DoTranslateNames();
       },
       u"Smith", u"Lee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Edit);
    TFmtReferences list(true, false);
    list.LoadFromXML(xml, false);
    TFmtReference& ref = *list.Items(0);
    // Makes sure that loading has already translated the names; otherwise the second call would be
    // a first one and the case would prove nothing.
    ASSERT_EQ(ref.GetValues(u"_translated_tertiary_author"), u"Wang, Xiaoming");
    c.Apply(ref);
    // The same state, translated without knowing it was translated before.
    auto full = MakeItem<TFmtReference>();
    // Assign may bring over the knowledge that the names are in step. The writable RunValues() in
    // the next line drops it again, which forces the full translation.
    full->Assign(ref);
    // The const form is essential for ref: its writable RunValues() would reset the stamp there
    // too, and both references would then take the long way.
    full->RunValues() = std::as_const(ref).RunValues();
    full->DoTranslateNames();
    ref.DoTranslateNames();
    EXPECT_EQ(TranslationState(ref), TranslationState(*full));
    const TPersonNames& authors = std::as_const(ref).AuthorNames().Names();
    ASSERT_GT(authors.Count(), 0);
    EXPECT_EQ(authors.Names(0).Surname(), c.AuthorSurname);
    const TPersonNames& editors = std::as_const(ref).EditorNames().Names();
    // A leading zero character means an empty surname: these cases must end without editors, so it
    // is the count that is checked.
    if (*c.EditorSurname == 0) {
      EXPECT_EQ(editors.Count(), 0);
    } else {
      ASSERT_GT(editors.Count(), 0);
      EXPECT_EQ(editors.Names(0).Surname(), c.EditorSurname);
    }
    // Once more without a change: nothing moves.
    const WideString state = TranslationState(ref);
    ref.DoTranslateNames();
    EXPECT_EQ(TranslationState(ref), state);
  }
}

TEST_F(FmtReferencesTest, ReadingTranslatesNamesAndAMissingTableIsAnError) {
  // The first item has no CJK name and can be read without the table; the second needs it.
  const WideString xml = u"<References>" +
                         ItemXml(kUid1, u"Smith, John", u"", u"<CitPages>5</CitPages>") +
                         ItemXml(kUid2, u"王小明", u"", u"") + u"</References>";
  {
    TFmtReferences list(true, false);
    list.LoadFromXML(xml, false);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->GetValues(u"_translated_author"), u"Wang, Xiaoming");
    EXPECT_EQ(list.Items(1)->TranslatedNames().Names().Count(), 1);
  }
  // No readings table: the CJK name is not left untransliterated.
  RemoveTable();
  // A new list, filled after the table is gone, so nothing read earlier can satisfy the checks.
  TFmtReferences list(true, false);
  try {
    list.LoadFromXML(xml, false);
    FAIL() << "no error";
  } catch (const EPinyinMapError& e) {
    EXPECT_EQ(e.Message(), u"Pinyin map file missed!");
  }
  // The item that failed is not in the list, while the one before it was read completely, its
  // cited pages included.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->CitPages(), u"5");
  // A translated value given in the XML needs no table.
  list.LoadFromXML(
      u"<References>" +
          ItemXml(kUid2, u"王小明", u"<_translated_author>Wang, X.</_translated_author>", u"") +
          u"</References>",
      false);
  // The given translation ends the role's work before any reading is looked up. Position 0 holds
  // the new item, so this load did not append to the earlier content.
  EXPECT_EQ(list.Items(0)->GetValues(u"_translated_author"), u"Wang, X.");
}

}  // namespace
}  // namespace qz
