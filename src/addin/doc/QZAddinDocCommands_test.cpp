// The document model as the writer reaches it: the add-in object connected to the stand-in word
// processor on real document sessions, the commands clicked on its ribbon or run by its
// executer, and what they leave in the document (its text, its fields, their stored data).
#include <gtest/gtest.h>

#include <filesystem>

#include "addin/AddinTestEnv_test.h"
#include "addin/QZAddinFactoryWord.h"
#include "addin/ui/QZAddinFrmEditField.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/QZStyleClasses.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

using namespace qz::addin::test;

// The items of the sample library (samples/references.xml) by their IDs, 101 the first.
constexpr const char16_t* kSmithUID = u"{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F}";  // 101

class DocCommandsTest : public testing::Test, public AddinFixture {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", Model.ConfigFile("UnicodeMap.dat"));
    Styles = Model.ConfigDir().parent_path() / "Styles";
    fs::create_directories(Styles);
    for (const char* name : {"Author-Date.qzs", "Numbered.qzs", "Footnote.qzs", "Annotated.qzs"}) {
      fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / name, Styles / name);
    }
    Library =
        UTF8ToWide(qz::test::ReadFileBytes(fs::path(QZ_SOURCE_DIR) / "samples" / "references.xml"));
    MainApp->LoadDatabase(u"db1", AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml");
    MainApp->Library().Open(u"db1");
    MainApp->Start();
    Module.SetParts({});  // the word processor's documents
    Connect();
  }

  // A sample style changed by the test, saved under another name beside the samples.
  void SaveStyle(const char* from, const char* name,
                 const std::function<void(TStyleConfigFile&)>& change) {
    TStyleConfigFile style;
    style.LoadFromFile(UTF8ToWide((Styles / from).string()));
    change(style);
    style.SaveToFile(UTF8ToWide((Styles / name).string()));
  }
  // The items XML of one library item as the library stores it.
  WideString Item(int32_t id) const {
    const WideString tag = u"<ID>" + IntToStr(id) + u"</ID>";
    const size_t at = Library.find(tag);
    QZ_CHECK(at != WideString::npos);
    const size_t start = Library.rfind(u"<Item>", at);
    const size_t end = Library.find(u"</Item>", at) + 7;
    return Library.substr(start, end - start);
  }
  // A citation field of that ID in the markup, with its stored data in the document's variable.
  static WideString Citation(const WideString& id, const WideString& data,
                             const WideString& result = u"(old)") {
    return u"{F| ADDIN QZ.Ref." + id + u"|" + result + u"}" + u"{V:QZ.Ref" + id +
           u"| ADDIN QZ.Ref." + id + data + u"}";
  }
  void Insert(std::vector<int32_t> ids) {
    MainApp->Library().SelectedReferenceIDs = std::move(ids);
    Ribbon.Click(u"QZ2InsertCitation");
  }
  // The document's text with field results, as a reader sees it.
  WideString Visible() { return Doc->Content()->VisibleText(); }
  // The stored data of the document's n-th field (from 1).
  WideString StoredData(int32_t n) {
    const WideString code = Doc->Fields()->Item(n)->Code()->Text();
    const WideString id = code.substr(code.find(u".{") + 1, 38);
    return Doc->Variables()->Item(u"QZ.Ref" + id)->Value();
  }
  // The rows of the references list that Edit Citation shows for the n-th field (from 1),
  // cancelled; -1 when it does not open.
  int32_t EditCitationRows(int32_t n) {
    const int32_t inside = Doc->Fields()->Item(n)->Result()->Start() + 1;
    App->Selection()->SetRange(inside, inside);
    int32_t rows = -1;
    Host.UI.DialogScript.push_back(
        {u"TAddinFrmEditField",
         [&](IDialogViewModel& m) {
           rows = TTreeDialogList(static_cast<TAddinFrmEditField&>(m).lstReferences()).RowCount();
         },
         mrCancel});
    Ribbon.Click(u"QZ2EditCitation");
    EXPECT_TRUE(Host.UI.DialogScript.empty());
    return rows;
  }
  static size_t Occurrences(const WideString& text, WideStringView what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != WideString::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::filesystem::path Styles;
  WideString Library;
  TRef<IWordDocument> Doc;
};

// A grouped citation of three references split by a switch to a style without groups: the
// suffix stays with the last reference only, on the page and in the stored data.
TEST_F(DocCommandsTest, SwitchingToAStyleWithoutGroupsKeepsTheSuffixOnTheLastPiece) {
  SaveStyle("Author-Date.qzs", "Grouped.qzs",
            [](TStyleConfigFile& style) { style.GroupOptions().SetEnabled(true); });
  const WideString id = u"{11111111-2222-4333-8444-555555555555}";
  Doc = NewDoc(u"Text " +
               Citation(id, u"<Citation><Group><Suffix>, and others</Suffix><References>" +
                                Item(102) + Item(103) + Item(105) +
                                u"</References></Group></Citation>") +
               u" end.¶");
  // Formatted with the grouped style, then switched.
  Addin->ExecuteCommand(nacSelStyle, u"Grouped");
  Addin->ExecuteCommand(nacSelStyle, u"Author-Date");
  const WideString data = StoredData(1);
  EXPECT_EQ(Occurrences(data, u"<Group>"), 3u) << WideToUTF8(data);
  EXPECT_EQ(Occurrences(data, u"<Suffix>"), 1u) << WideToUTF8(data);
  EXPECT_LT(data.rfind(u"<Group>"), data.find(u"<Suffix>"));
  // The list shows it once, with the last reference.
  EXPECT_EQ(Occurrences(Visible(), u", and others"), 1u) << WideToUTF8(Visible());
  EXPECT_NE(Visible().find(u"Facet Publishing., and others"), WideString::npos);
  // Formatted again from what was saved: the same.
  Ribbon.Click(u"QZ2QuickFormat");
  EXPECT_EQ(Occurrences(StoredData(1), u"<Suffix>"), 1u);
  EXPECT_EQ(Occurrences(Visible(), u", and others"), 1u) << WideToUTF8(Visible());
}

// A citation of a reference of another library, matched in the open one by author, title and
// year: Update References, Yes, gives it the library's reference and keeps what the writer gave
// this citation (cited pages, prefix) and the reference's database ID, which the library's answer
// does not carry; the library's reference cited again is the same one.
TEST_F(DocCommandsTest, UpdateByAuthorTitleAndYearKeepsTheCitationsOwnValues) {
  const WideString foreign = u"{99999999-0000-4000-8000-000000000001}";
  WideString item = Item(101);
  item.replace(item.find(kSmithUID), 38, foreign);
  item.replace(
      item.find(u"<Extra/>"), 8,
      u"<Extra><DBUID>db9</DBUID><CitPages>77</CitPages><CitPrefix>see </CitPrefix></Extra>");
  Doc = NewDoc(
      u"Text " +
      Citation(u"{11111111-2222-4333-8444-555555555555}",
               u"<Citation><Group><References>" + item + u"</References></Group></Citation>") +
      u" more{B:here}{/B:here} end.¶");
  Ribbon.Click(u"QZ2QuickFormat");
  EXPECT_NE(Visible().find(u"(see Smith & van der Berg, 2019, p. 77)"), WideString::npos)
      << WideToUTF8(Visible());
  Services.MessageBoxes.Answers = {platform::IDYES};
  Ribbon.Click(u"QZ2Update");
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  const WideString data = StoredData(1);
  EXPECT_EQ(data.find(foreign), WideString::npos) << WideToUTF8(data);
  EXPECT_NE(data.find(kSmithUID), WideString::npos) << WideToUTF8(data);
  EXPECT_NE(data.find(u"<CitPages>77</CitPages>"), WideString::npos) << WideToUTF8(data);
  EXPECT_NE(data.find(u"<CitPrefix>see </CitPrefix>"), WideString::npos) << WideToUTF8(data);
  EXPECT_NE(data.find(u"<DBUID>db9</DBUID>"), WideString::npos) << WideToUTF8(data);
  EXPECT_NE(Visible().find(u"(see Smith & van der Berg, 2019, p. 77)"), WideString::npos)
      << WideToUTF8(Visible());
  // The same reference inserted from the library: one reference, one entry in the list.
  const int32_t at = Doc->Bookmarks()->Item(u"here")->Start();
  App->Selection()->SetRange(at, at);
  Insert({101});
  const WideString text = Visible();
  EXPECT_EQ(Occurrences(text, u"Citation practice in long documents"), 1u) << WideToUTF8(text);
  EXPECT_EQ(Occurrences(text, u"2019a"), 0u) << WideToUTF8(text);
  EXPECT_NE(text.find(u"(see Smith & van der Berg, 2019, p. 77) more(Smith & van der Berg, 2019)"),
            WideString::npos)
      << WideToUTF8(text);
}

// Insert Citation with the cursor in a comment: the citation goes right after the comment.
TEST_F(DocCommandsTest, InsertingInACommentPutsTheCitationAfterIt) {
  const WideString id = u"{22222222-2222-4333-8444-555555555555}";
  Doc = NewDoc(u"Text {F| ADDIN QZ.Cmt." + id + u"|Worth {^}reading} end.¶{V:QZ.Cmt" + id +
               u"| ADDIN QZ.Cmt." + id + u"<Comment><References>" + Item(102) +
               u"</References></Comment>}");
  Insert({101});
  EXPECT_TRUE(Balloons().empty());
  const WideString text = Visible();
  EXPECT_EQ(text.rfind(u"Text Worth reading(Smith & van der Berg, 2019) end.", 0), 0u)
      << WideToUTF8(text);
  ASSERT_EQ(Doc->Fields()->Count(), 3);  // the comment, the citation, the bibliography
  EXPECT_EQ(Doc->Fields()->Item(2)->Code()->Text().find(u" ADDIN QZ.Ref.{"), 0u);
}

// Unformat in a footnote style: the placeholders are visible text, though the marks they replace
// in the citations' results were hidden.
TEST_F(DocCommandsTest, UnformatInAFootnoteStyleLeavesThePlaceholdersVisible) {
  Doc = NewDoc(
      u"Text " +
      Citation(u"{33333333-2222-4333-8444-555555555555}",
               u"<Citation><Group><References>" + Item(105) + u"</References></Group></Citation>",
               u"{A:super,v|{N:1||Smith, J. A. Managing references.¶}}") +
      u" end.¶{V:qz_stylename|Footnote}");
  Host.UI.DialogScript.push_back(
      {u"TAddinFrmUnFormat", [](IDialogViewModel& m) { m.Press(u"btnUnFormat"); }, mrNone});
  Ribbon.Click(u"QZ2UnformatBibliography");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  auto result = Doc->Fields()->Item(1)->Result();
  EXPECT_EQ(result->Text(), u"{#1}");
  EXPECT_EQ(result->Font()->Hidden(), 0) << WideToUTF8(DescribeWordDocument(*Doc));
}

// Locate Citation from a citation into the bibliography and back, for citations inserted since
// the last formatting: back at the citation it started from, not the reference's first.
TEST_F(DocCommandsTest, LocatingIntoTheBibliographyAndBackReturnsToTheSameCitation) {
  Doc = NewDoc(u"One {B:a}{/B:a} two {B:b}{/B:b} three.¶");
  for (const char16_t* mark : {u"a", u"b"}) {
    const int32_t at = Doc->Bookmarks()->Item(mark)->Start();
    App->Selection()->SetRange(at, at);
    Insert({101});
  }
  ASSERT_EQ(Doc->Fields()->Count(), 3);  // two citations, the bibliography
  auto second = Doc->Fields()->Item(2);
  const int32_t inside = second->Result()->Start() + 1;
  App->Selection()->SetRange(inside, inside);
  Ribbon.Click(u"QZ2LocateBib");
  auto bookmark = Doc->Bookmarks()->Item(u"_qzb6F1C2A40_3B5D_4E7A_9C21_0A1B2C3D4E5F");
  ASSERT_EQ(App->Selection()->Start(), bookmark->Start());
  Ribbon.Click(u"QZ2LocateBib");
  EXPECT_TRUE(Balloons().empty());
  // The second citation is selected.
  EXPECT_LE(App->Selection()->Start(), second->Code()->Start());
  EXPECT_GE(App->Selection()->End(), second->Result()->End());
  EXPECT_GT(App->Selection()->Start(), Doc->Fields()->Item(1)->Result()->End());
}

// A document just opened: Edit Citation, its first command, lists what the citation stores in
// the document, before any command has collected the document's fields.
TEST_F(DocCommandsTest, EditCitationAsTheFirstCommandListsTheStoredReferences) {
  const WideString id = u"{11111111-2222-4333-8444-555555555556}";
  Doc = NewDoc(u"Text " +
               Citation(id, u"<Citation><Group><References>" + Item(101) + Item(105) +
                                u"</References></Group></Citation>") +
               u" end.¶");
  EXPECT_EQ(EditCitationRows(1), 2);
}

// The annotated style prints a reference's notes, which citation data never hold. Inserted
// with instant formatting, the new entry shows its notes at once, and so do the entries of the
// citations already there, also in a document just opened.
TEST_F(DocCommandsTest, InsertingInAnAnnotatedStyleShowsTheNotesOfEveryEntry) {
  const WideString notes = u"How writers collect, cite and format their sources";
  Doc = NewDoc(u"One {B:a}{/B:a} two {B:b}{/B:b} three.¶");
  Addin->ExecuteCommand(nacSelStyle, u"Annotated");
  auto insertAt = [this](const char16_t* mark, int32_t id) {
    const int32_t at = Doc->Bookmarks()->Item(mark)->Start();
    App->Selection()->SetRange(at, at);
    Insert({id});
  };
  insertAt(u"a", 102);
  EXPECT_EQ(Occurrences(Visible(), notes), 1u) << WideToUTF8(Visible());
  Ribbon.Click(u"QZ2QuickFormat");
  EXPECT_EQ(Occurrences(Visible(), notes), 1u) << WideToUTF8(Visible());
  // Another reference into the same citation: its data are saved again, without the notes.
  const int32_t inside = Doc->Fields()->Item(1)->Result()->Start() + 1;
  App->Selection()->SetRange(inside, inside);
  Insert({105});
  EXPECT_EQ(Occurrences(Visible(), notes), 1u) << WideToUTF8(Visible());
  EXPECT_NE(StoredData(1).find(u"Managing references"), WideString::npos);
  EXPECT_EQ(StoredData(1).find(notes), WideString::npos);
  // Saved, opened again: the next insertion rewrites the list with every entry's notes.
  const WideString file = UTF8ToWide(Model.ConfigFile("annotated.rtf").string());
  Doc->SaveAs(file);
  Doc->Close(wdDoNotSaveChanges);
  Doc = App->Documents()->Open(file);
  insertAt(u"b", 101);
  EXPECT_EQ(Occurrences(Visible(), notes), 1u) << WideToUTF8(Visible());
  EXPECT_NE(Visible().find(u"Citation practice in long documents"), WideString::npos);
  for (int32_t n : {1, 2}) EXPECT_EQ(StoredData(n).find(notes), WideString::npos) << n;
}

// A citation in a note the writer wrote, in a footnote style: a note holds no note, so the
// citation's text is its note's, where it stands, never shortened; the other notes are
// numbered and shortened as if it were not there. The same after the document went through its
// file, and at once when Insert Citation puts another one into the note.
TEST_F(DocCommandsTest, ACitationInAHandWrittenNoteWritesItsNoteThere) {
  const WideString ids[] = {u"{11111111-2222-4333-8444-000000000001}",
                            u"{11111111-2222-4333-8444-000000000002}",
                            u"{11111111-2222-4333-8444-000000000003}"};
  const auto field = [](const WideString& id) { return u"{F| ADDIN QZ.Ref." + id + u"|(old)}"; };
  const auto data = [](const WideString& id, const WideString& items) {
    return u"{V:QZ.Ref" + id + u"| ADDIN QZ.Ref." + id + u"<Citation><Group><References>" + items +
           u"</References></Group></Citation>}";
  };
  // The note cites what the note before it cites, and then a work of the same authors; a
  // citation inserted at the note's start comes before the last citation of the main text.
  Doc = NewDoc(u"Text " + field(ids[0]) + u" one{N|A note by hand, {B:here}{/B:here}citing " +
               field(ids[1]) + u" inside.} two " + field(ids[2]) + u" end.¶" +
               data(ids[0], Item(101)) +
               data(ids[1], Item(101) + u"</References></Group><Group><References>" + Item(104)) +
               data(ids[2], Item(101)));
  const WideString smith =
      u"J. A. Smith and A. van der Berg, Citation practice in long documents, Journal of "
      u"Documentation 75 (2019): 812-830.";
  const WideString same =
      u"J. A. Smith and A. van der Berg, Footnotes and endnotes in scholarly writing, Journal of "
      u"Documentation 75 (2019): 1201-1215.";
  const auto check = [&](const WideString& handNote) {
    EXPECT_TRUE(Services.MessageBoxes.Calls.empty());
    const std::vector<WideString> texts = wordstore::test::NoteTexts(*Doc);
    ASSERT_EQ(texts.size(), 3u) << WideToUTF8(DescribeWordDocument(*Doc));
    EXPECT_EQ(texts[0], u"1 " + smith);
    EXPECT_EQ(texts[1], handNote);
    EXPECT_EQ(texts[2], u"2 Ibid.");
  };
  Addin->ExecuteCommand(nacSelStyle, u"Footnote");
  const WideString cited = u"A note by hand, citing " + smith + u" " + same + u" inside.";
  check(cited);
  // Through the document's file and formatted again.
  const WideString file = UTF8ToWide(Model.ConfigFile("notes.rtf").string());
  Doc->SaveAs(file);
  Doc->Close(wdDoNotSaveChanges);
  Doc = App->Documents()->Open(file);
  Ribbon.Click(u"QZ2QuickFormat");
  check(cited);
  // Insert Citation in the note: its text at once, the notes numbered as before.
  Doc->Bookmarks()->Item(u"here")->Select();
  Insert({105});
  EXPECT_TRUE(Balloons().empty());
  check(
      u"A note by hand, J. A. Smith, Managing references (London: Facet Publishing, 2019).citing " +
      smith + u" " + same + u" inside.");
}

// A citation inserted in a note the writer wrote takes, at once, the number a format gives it:
// a document's notes are read after its main text, so it follows the main text's citations
// wherever the main text's list puts its small index in the notes.
TEST_F(DocCommandsTest, ACitationInsertedInAHandWrittenNoteIsNumberedAsAFormatNumbersIt) {
  Doc =
      NewDoc(u"One {B:a}{/B:a} two {B:b}{/B:b} three{N|A note by hand, {B:here}{/B:here}.} end.¶");
  Addin->ExecuteCommand(nacSelStyle, u"Numbered");
  for (const auto& [mark, id] : {std::pair{u"a", 101}, {u"b", 102}, {u"here", 104}}) {
    Doc->Bookmarks()->Item(mark)->Select();
    Insert({id});
  }
  const auto numbers = [this] {
    const std::vector<WideString> main = wordstore::test::FieldResults(*Doc);
    return std::vector<WideString>{main.at(0), main.at(1), wordstore::test::NoteTexts(*Doc).at(0)};
  };
  const std::vector<WideString> inserted = numbers();
  EXPECT_EQ(inserted, (std::vector<WideString>{u"[1]", u"[2]", u"A note by hand, [3]."}))
      << WideToUTF8(DescribeWordDocument(*Doc));
  Ribbon.Click(u"QZ2QuickFormat");
  EXPECT_EQ(numbers(), inserted);
}

// In a footnote style that leaves a repeated citation out, the citation in a note the writer
// wrote and a later citation of the main text with the same reference each write their note:
// neither repeats the other.
TEST_F(DocCommandsTest, ACitationInAHandWrittenNoteRepeatsNoNoteAndIsRepeatedByNone) {
  SaveStyle("Footnote.qzs", "Omitting.qzs", [](TStyleConfigFile& style) {
    style.DefaultLayer().References().Footnotes().Repeated().SetConsecutiveRef(scfcrOmit);
  });
  const WideString inNote = u"{11111111-2222-4333-8444-000000000011}";
  const WideString main = u"{11111111-2222-4333-8444-000000000012}";
  const WideString cited =
      u"<Citation><Group><References>" + Item(105) + u"</References></Group></Citation>";
  Doc = NewDoc(u"Text one{N|A note citing {F| ADDIN QZ.Ref." + inNote + u"|(old)}.} two " +
               Citation(main, cited) + u" end.¶{V:QZ.Ref" + inNote + u"| ADDIN QZ.Ref." + inNote +
               cited + u"}");
  Addin->ExecuteCommand(nacSelStyle, u"Omitting");
  const WideString text = u"J. A. Smith, Managing references (London: Facet Publishing, 2019).";
  EXPECT_EQ(wordstore::test::NoteTexts(*Doc),
            (std::vector<WideString>{u"A note citing " + text + u".", u"1 " + text}))
      << WideToUTF8(DescribeWordDocument(*Doc));
}

// A document LibreOffice saved again, whose field codes lack their leading blank: switched to
// another style, its citations and bibliography are found and formatted as those of the
// document the add-in wrote, and Edit Citation lists a citation's references.
TEST_F(DocCommandsTest, ADocumentLibreOfficeSavedIsFormattedAsTheOneTheAddinWrote) {
  const auto formatted = [this](const char* file) {
    SCOPED_TRACE(file);
    Doc = App->Documents()->Open(
        UTF8ToWide((std::filesystem::path(QZ_TESTDATA_DIR) / "libreoffice" / file).string()));
    const WideString before = Doc->Fields()->Item(1)->Result()->Text();
    Addin->ExecuteCommand(nacSelStyle, u"Numbered");
    EXPECT_TRUE(Balloons().empty());
    EXPECT_TRUE(Services.MessageBoxes.Calls.empty());
    const std::vector<WideString> results = wordstore::test::FieldResults(*Doc);
    EXPECT_NE(results.front(), before);
    // The second citation holds two references.
    EXPECT_EQ(EditCitationRows(2), 2);
    return results;
  };
  const std::vector<WideString> written = formatted("written-by-qzword.rtf");
  ASSERT_EQ(written.size(), 3u);  // two citations, the bibliography
  EXPECT_EQ(formatted("saved-again-by-libreoffice.rtf"), written);
}

}  // namespace
}  // namespace qz::addin
