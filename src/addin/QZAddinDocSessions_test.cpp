// The add-in object on the real document sessions: citations inserted and formatted through the
// ribbon, the reference picker of the locate commands, and the Edit Citation dialog's OK and
// cancel.
#include "addin/QZAddinDocSessions.h"

#include <gtest/gtest.h>

#include "addin/AddinTestEnv_test.h"
#include "addin/doc/QZAddinCitations.h"
#include "addin/lists/QZAddinUIUtils.h"
#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "addin/ui/QZAddinFrmEditField.h"
#include "addin/ui/QZAddinFrmFormat.h"
#include "addin/ui/QZAddinPopupFrmBase.h"
#include "addin/ui/QZDialogLists.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/TestSupport.h"

namespace qz::addin {
namespace {

using namespace qz::addin::test;

class DocSessionTest : public testing::Test, public AddinFixture {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", Model.ConfigFile("UnicodeMap.dat"));
    const fs::path styles = Model.ConfigDir().parent_path() / "Styles";
    fs::create_directories(styles);
    for (const char* name : {"Author-Date.qzs", "Numbered.qzs", "Annotated.qzs"}) {
      fs::copy_file(fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / name, styles / name);
    }
    MainApp->LoadDatabase(u"db1", AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml");
    MainApp->Library().Open(u"db1");
    MainApp->Start();
    Module.SetParts({});  // the word processor's documents
    Connect();
    Doc = NewDoc(u"Text ¶");
    App->Selection()->SetRange(5, 5);
  }
  void Insert(std::vector<int32_t> ids) {
    MainApp->Library().SelectedReferenceIDs = std::move(ids);
    Ribbon.Click(u"QZ2InsertCitation");
  }
  // The style menu's entry of that style clicked.
  void PickStyle(const WideString& style) {
    Ribbon.OpenMenu(u"QZ2StyleMenu");
    const std::vector<WideString>& recent = AddinUserConfig().RecentStyles();
    const auto at = std::find(recent.begin(), recent.end(), style);
    ASSERT_NE(at, recent.end());
    Ribbon.ClickMenuItem(u"s_" + IntToStr(static_cast<int32_t>(at - recent.begin())));
  }
  // The document's text with field results, as a reader sees it.
  WideString Visible() { return Doc->Content()->VisibleText(); }
  // The cursor into the first citation's result.
  void IntoFirstCitation() {
    auto field = Doc->Fields()->Item(1);
    const int32_t at = field->Result()->Start() + 1;
    App->Selection()->SetRange(at, at);
  }

  // The add-in's list headers on disk: the built-in reference list, sorted by year, newest
  // first.
  void WriteAddinListHeaders() {
    TQZListHeaderManager headers;
    AddSampleRefListMain(headers);
    ASSERT_TRUE(headers.SaveToFile(Model.ConfigFileW("WDListHeaders.dat")));
  }
  // The cells of one column of a dialog's list, row by row.
  static std::vector<WideString> Column(const IDialogList& list, int column) {
    std::vector<WideString> cells;
    for (int row = 0; row < list.RowCount(); ++row) {
      cells.push_back(const_cast<IDialogList&>(list).CellText(row, column));
    }
    return cells;
  }

  TRef<IWordDocument> Doc;
};

TEST_F(DocSessionTest, CitationsAreInsertedAndFormatted) {
  Insert({101});
  const WideString text = Visible();
  EXPECT_NE(text.find(u"(Smith & van der Berg, 2019)"), WideString::npos) << WideToAscii(text);
  EXPECT_NE(text.find(u"References:"), WideString::npos);
  EXPECT_TRUE(Balloons().empty());
  // The command reported progress; its window closed at the command's end.
  EXPECT_FALSE(Addin->ProgressShown());
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress close"), 1);
  // One window for the command, titled by its message line and brought to the front at the
  // centre of the screen.
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress open "), 1);
  EXPECT_EQ(std::count(Host.UI.Log.begin(), Host.UI.Log.end(), u"Progress message Bibrix"), 1);
  const auto placed = std::find_if(Host.UI.Log.begin(), Host.UI.Log.end(), [](const auto& line) {
    return line.rfind(u"Place ", 0) == 0 &&
           line.find(u"at 790,483,1130,596 topmost shown") != WideString::npos;
  });
  EXPECT_NE(placed, Host.UI.Log.end());
}

TEST_F(DocSessionTest, LocatingACitationOfTwoReferencesAsksThePicker) {
  Insert({101, 102});
  IntoFirstCitation();
  // The user clicks the second reference's row of the picker.
  Host.UI.DialogScript.push_back({u"TAddinPopupFrmBase",
                                  [](IDialogViewModel& m) {
                                    auto& pick = static_cast<TAddinPopupFrmBase&>(m);
                                    EXPECT_EQ(pick.Refs().Count(), 2);
                                    EXPECT_TRUE(m.SelectRow(u"lstRef", 1, false));
                                  },
                                  mrNone});
  Ribbon.Click(u"QZ2LocateBib");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  // The bibliography entry of the chosen reference holds the selection: the second of the
  // citation, whose style orders its works by author and year (Dupont, then Smith).
  auto bookmark = Doc->Bookmarks()->Item(u"_qzb6F1C2A40_3B5D_4E7A_9C21_0A1B2C3D4E5F");
  EXPECT_EQ(App->Selection()->Start(), bookmark->Start());
  EXPECT_TRUE(Balloons().empty());
}

TEST_F(DocSessionTest, EditingACitationAwayDeletesItAndTheBibliography) {
  Insert({101});
  IntoFirstCitation();
  Host.UI.DialogScript.push_back({u"TAddinFrmEditField", [](IDialogViewModel&) {}, mrCancel});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_EQ(Doc->Fields()->Count(), 2);  // cancelled: citation and bibliography stay
  IntoFirstCitation();
  // The user deletes the citation's only reference and confirms.
  Host.UI.DialogScript.push_back({u"TAddinFrmEditField",
                                  [](IDialogViewModel& m) {
                                    auto& edit = static_cast<TAddinFrmEditField&>(m);
                                    EXPECT_EQ(edit.Page(), ecpReferences);
                                    EXPECT_TRUE(m.SelectRow(u"lstReferences", 0, false));
                                    EXPECT_TRUE(m.Press(u"btnDelete"));
                                    EXPECT_EQ(edit.References().Count(), 0);
                                  },
                                  mrOk});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_EQ(Doc->Fields()->Count(), 0);
  EXPECT_EQ(Visible(), u"Text \r");
}

// A work taken out of a citation in Edit Citation gives the others no year letter any more, at
// once, as a format would: whether the citation keeps another reference or goes with its last.
TEST_F(DocSessionTest, AWorkEditedOutOfACitationLeavesNoYearLetterBehind) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<int32_t>> Citations;  // after "A" and after "B"
    int32_t Edited;                               // the citation edited (from 1)
    WideString Before, After;
  };
  const TCase cases[] = {
      {"one of two references",
       {{101, 104}},
       1,
       u"A (Smith & van der Berg, 2019a, 2019b) B",
       u"A (Smith & van der Berg, 2019) B"},
      {"the citation's only reference",
       {{101}, {104}},
       2,
       u"A (Smith & van der Berg, 2019a) B (Smith & van der Berg, 2019b)",
       u"A (Smith & van der Berg, 2019) B"},
  };
  AddinUserConfig().SetGenerateReport(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = NewDoc(u"A  B ¶");
    App->Selection()->SetRange(2, 2);
    Insert(c.Citations[0]);
    if (c.Citations.size() > 1) {
      const auto afterB = static_cast<int32_t>(Doc->Content()->Text().find(u" B ")) + 3;
      App->Selection()->SetRange(afterB, afterB);
      Insert(c.Citations[1]);
    }
    PickStyle(u"Author-Date");
    ASSERT_NE(Visible().find(c.Before), WideString::npos) << WideToUTF8(Visible());
    // The edited citation's last reference deleted, and OK.
    const int32_t inside = Doc->Fields()->Item(c.Edited)->Result()->Start() + 1;
    App->Selection()->SetRange(inside, inside);
    Host.UI.DialogScript.push_back(
        {u"TAddinFrmEditField",
         [](IDialogViewModel& m) {
           auto& edit = static_cast<TAddinFrmEditField&>(m);
           EXPECT_TRUE(m.SelectRow(u"lstReferences", edit.References().Count() - 1, false));
           EXPECT_TRUE(m.Press(u"btnDelete"));
         },
         mrOk});
    Ribbon.Click(u"QZ2EditCitation");
    const WideString edited = Visible();
    EXPECT_NE(edited.find(c.After), WideString::npos) << WideToUTF8(edited);
    EXPECT_EQ(edited.find(u"2019a"), WideString::npos) << WideToUTF8(edited);
    Ribbon.Click(u"QZ2QuickFormat");
    EXPECT_EQ(Visible(), edited);
    Doc->Close(wdDoNotSaveChanges);
  }
}

// The dialogs' lists stand on the add-in's own list headers and hear of header changes through
// the add-in's hub; the reference type icons are ready when the lists are made.
TEST_F(DocSessionTest, EditCitationListsUseTheAddinsHeadersAndHub) {
  WriteAddinListHeaders();
  GetItemMetaDataManager()->GetFieldDefs(itRef)->Add(u"template")->SetFieldType(ftImage);
  SetAddinDataFolder(u"" QZ_DATA_DIR);
  Insert({101});
  IntoFirstCitation();
  std::vector<WideString> columns;
  std::vector<WideString> changed;
  const TFieldImageList* icons = nullptr;
  Host.UI.DialogScript.push_back(
      {u"TAddinFrmEditField",
       [&](IDialogViewModel& m) {
         auto& edit = static_cast<TAddinFrmEditField&>(m);
         TTreeDialogList rows(edit.lstReferences());
         for (int c = 0; c < rows.ColumnCount(); ++c) columns.push_back(rows.ColumnText(c));
         icons =
             FieldImages(*GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"template"));
         // Another part of the add-in renames a column and tells the hub.
         GetAddinListHeaderManager()
             .GetHeaders(RefListMainHeaderID)
             ->GetColumns(2)
             ->SetTitle(u"Writers");
         Module.Notifier().Notify(niListHeadersChanged, 0, 0);
         changed.push_back(rows.ColumnText(2));
       },
       mrCancel});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  EXPECT_EQ(columns, (std::vector<WideString>{u"", u"Year", u"Author", u"Title"}));
  EXPECT_EQ(changed, std::vector<WideString>{u"Writers"});
  ASSERT_NE(icons, nullptr);
  EXPECT_GT(icons->Count(), 0);
}

// A header that sorts by year, newest first, changes neither what the dialogs show nor what
// Edit Citation stores: the citation's own order, then the order the user arranged.
TEST_F(DocSessionTest, EditCitationAndThePickerKeepTheCitationsOrder) {
  namespace fs = std::filesystem;
  fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", Model.ConfigFile("UnicodeMap.dat"),
                fs::copy_options::overwrite_existing);
  WriteAddinListHeaders();
  // A style that keeps each citation's own order (the sample orders the works of a citation by
  // author and year, over any order the user arranges).
  const WideString sample =
      AsciiToWide((Model.ConfigDir().parent_path() / "Styles" / "Author-Date.qzs").string());
  TStyleConfigFile style;
  style.LoadFromFile(sample);
  style.DefaultLayer().References().Citation().SortOrder().Clear();
  style.SaveToFile(sample);
  Insert({102, 101, 103});
  const WideString before = u"(Dupont, 2021; Smith & van der Berg, 2019; 张三 & 李四, 2020)";
  ASSERT_NE(Visible().find(before), WideString::npos) << WideToUTF8(Visible());
  const std::vector<WideString> citationOrder{u"2021", u"2019", u"2020"};

  IntoFirstCitation();
  std::vector<WideString> picked;
  Host.UI.DialogScript.push_back({u"TAddinPopupFrmBase",
                                  [&](IDialogViewModel& m) {
                                    auto& pick = static_cast<TAddinPopupFrmBase&>(m);
                                    picked = Column(TTreeDialogList(pick.lstRef()), 1);
                                    m.KeyPress(u"Escape");
                                  },
                                  mrNone});
  Ribbon.Click(u"QZ2LocateBib");
  EXPECT_EQ(picked, citationOrder);

  IntoFirstCitation();
  std::vector<WideString> shown;
  Host.UI.DialogScript.push_back({u"TAddinFrmEditField",
                                  [&](IDialogViewModel& m) {
                                    auto& edit = static_cast<TAddinFrmEditField&>(m);
                                    shown = Column(TTreeDialogList(edit.lstReferences()), 1);
                                    // The first row one down.
                                    EXPECT_TRUE(m.SelectRow(u"lstReferences", 0, false));
                                    EXPECT_TRUE(m.Press(u"btnCitMoveDown"));
                                  },
                                  mrOk});
  Ribbon.Click(u"QZ2EditCitation");
  EXPECT_EQ(shown, citationOrder);
  const WideString after = u"(Smith & van der Berg, 2019; Dupont, 2021; 张三 & 李四, 2020)";
  EXPECT_NE(Visible().find(after), WideString::npos) << WideToUTF8(Visible());
}

// With a list header that groups, the picker shows each group's header row; a click on it or
// Enter on it picks nothing, a click on a reference does.
TEST_F(DocSessionTest, APickerGroupRowPicksNothing) {
  TQZListHeaderManager headers;
  AddSampleRefListMain(headers)->GroupParams().SetField(u"year");
  ASSERT_TRUE(headers.SaveToFile(Model.ConfigFileW("WDListHeaders.dat")));
  Insert({101, 102});
  // What the user does on the second group's row: the picker stays open.
  const struct {
    const char* What;
    std::function<void(IDialogViewModel&)> Act;
  } cases[] = {
      {"a click", [](IDialogViewModel& m) { m.SelectRow(u"lstRef", 2, false); }},
      {"Enter",
       [](IDialogViewModel& m) {
         m.SelectRow(u"lstRef", 2, false);
         ASSERT_TRUE(static_cast<TAddinPopupFrmBase&>(m).lstRef().CurrItemIsGroupHeader());
         EXPECT_TRUE(m.KeyPress(u"Enter"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    IntoFirstCitation();
    Host.UI.DialogScript.push_back({u"TAddinPopupFrmBase",
                                    [&c](IDialogViewModel& m) {
                                      auto& pick = static_cast<TAddinPopupFrmBase&>(m);
                                      ASSERT_TRUE(pick.lstRef().Grouped());
                                      TTreeDialogList rows(pick.lstRef());
                                      ASSERT_EQ(rows.RowCount(), 4);  // two groups of one
                                      ASSERT_EQ(rows.RowLevel(2), 0);
                                      c.Act(m);
                                      EXPECT_FALSE(pick.Closing());
                                      EXPECT_TRUE(m.SelectRow(u"lstRef", 3, false));
                                      EXPECT_TRUE(pick.Closing());
                                    },
                                    mrNone});
    Host.UI.Log.clear();
    Ribbon.Click(u"QZ2LocateBib");
    EXPECT_TRUE(Host.UI.DialogScript.empty());
    EXPECT_TRUE(Balloons().empty());
    // Grouped by year, 2019 first: the second group holds the reference of 2021.
    auto bookmark = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
    EXPECT_EQ(App->Selection()->Start(), bookmark->Start());
  }
}

// The Format dialog offers the style the document uses, whatever style the settings on disk name;
// opening it writes nothing.
TEST_F(DocSessionTest, TheFormatDialogOffersTheDocumentsStyle) {
  TQZConfigAddinUser& settings = AddinUserConfig();
  settings.SetStyleName(u"Author-Date");
  settings.RecentStyles() = {u"Author-Date", u"Numbered"};
  const WideString file = Model.ConfigFileW("WordAddinConfig.dat");
  settings.SaveToFile(file);
  Insert({101});
  ASSERT_NE(Visible().find(u"(Smith & van der Berg, 2019)"), WideString::npos);
  // The style menu formats the document in Numbered.
  Ribbon.OpenMenu(u"QZ2StyleMenu");
  Ribbon.ClickMenuItem(u"s_1");
  ASSERT_EQ(Doc->Variables()->Item(u"qz_stylename")->Value(), u"Numbered");
  const auto savedStyle = [&] {
    TQZConfigAddinUser saved;
    saved.LoadFromFile(file);
    return saved.StyleName();
  };
  const WideString onDisk = savedStyle();
  const std::string fileBefore = qz::test::ReadFileBytes(Model.ConfigFile("WordAddinConfig.dat"));

  WideString offered;
  const auto offer = [&](IDialogViewModel& m) {
    auto& format = static_cast<TAddinFrmFormat&>(m);
    ASSERT_GE(format.StyleIndex(), 0);
    offered = format.Styles().Strings(format.StyleIndex());
  };
  Host.UI.DialogScript.push_back({u"TAddinFrmFormat", offer, mrCancel});
  Ribbon.Click(u"QZ2FormatBibliography");
  EXPECT_EQ(offered, u"Numbered");
  EXPECT_EQ(qz::test::ReadFileBytes(Model.ConfigFile("WordAddinConfig.dat")), fileBefore);
  EXPECT_EQ(savedStyle(), onDisk);

  // A plain OK keeps the document in its style.
  offered.clear();
  Host.UI.DialogScript.push_back({u"TAddinFrmFormat", offer, mrOk});
  Ribbon.Click(u"QZ2FormatBibliography");
  EXPECT_EQ(offered, u"Numbered");
  EXPECT_EQ(Doc->Variables()->Item(u"qz_stylename")->Value(), u"Numbered");
  EXPECT_EQ(Visible().find(u"(Smith & van der Berg, 2019)"), WideString::npos)
      << WideToUTF8(Visible());
}

// Quick Format formats a document in the style it is in, whatever style the settings file names
// after the style menu switched this document or another one. The file stays as it was.
TEST_F(DocSessionTest, QuickFormatKeepsTheDocumentsStyle) {
  const WideString authorDate = u"(Smith & van der Berg, 2019)";
  const std::string file = Model.ConfigFile("WordAddinConfig.dat");
  const auto quickFormat = [&](const TRef<IWordDocument>& doc) {
    const std::string before = qz::test::ReadFileBytes(file);
    Ribbon.Click(u"QZ2QuickFormat");
    EXPECT_EQ(qz::test::ReadFileBytes(file), before);
    return doc->Variables()->Item(u"qz_stylename")->Value();
  };
  Insert({101});
  PickStyle(u"Author-Date");
  PickStyle(u"Numbered");
  ASSERT_EQ(Doc->Variables()->Item(u"qz_stylename")->Value(), u"Numbered");
  EXPECT_EQ(quickFormat(Doc), u"Numbered");
  EXPECT_EQ(Visible().find(authorDate), WideString::npos) << WideToUTF8(Visible());

  // A second document formatted in Author-Date; back in the first one.
  TRef<IWordDocument> second = NewDoc(u"Other ¶");
  App->Selection()->SetRange(6, 6);
  Insert({101});
  PickStyle(u"Author-Date");
  ASSERT_EQ(second->Variables()->Item(u"qz_stylename")->Value(), u"Author-Date");
  Doc->Activate();
  EXPECT_EQ(quickFormat(Doc), u"Numbered");
  EXPECT_EQ(Visible().find(authorDate), WideString::npos) << WideToUTF8(Visible());
}

// Two windows of one user on one settings file: a style picked in this window's Format dialog
// goes to the top of the recent styles as the file holds them when OK is pressed, so a style
// that the other window added or moved to the top meanwhile stays.
TEST_F(DocSessionTest, AStylePickedInTheFormatDialogKeepsAnotherWindowsRecentStyles) {
  struct TCase {
    const char* What;
    std::vector<WideString> Recent;  // when both windows read the file
  };
  const TCase cases[] = {
      {"a style added", {u"Author-Date", u"Numbered"}},
      {"a style moved to the top", {u"Author-Date", u"Numbered", u"Annotated"}},
  };
  const WideString file = Model.ConfigFileW("WordAddinConfig.dat");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQZConfigAddinUser& settings = AddinUserConfig();
    settings.RecentStyles() = c.Recent;
    settings.SetStyleName(u"Author-Date");
    settings.SaveToFile(file);
    TQZConfigAddinUser other;
    other.LoadFromFile(file);
    Host.UI.DialogScript.push_back(
        {u"TAddinFrmFormat",
         [&](IDialogViewModel& m) {
           // The other window's style menu, while this window's dialog is open.
           other.Change(
               [](TQZConfigAddinUser& s) { MoveStyleToTop(s.RecentStyles(), u"Annotated"); });
           TWideStringList styles;
           styles.Assign(static_cast<TAddinFrmFormat&>(m).Styles());
           EXPECT_TRUE(m.SelectRow(u"cbbStyles", styles.IndexOf(u"Numbered"), false));
         },
         mrOk});
    Ribbon.Click(u"QZ2FormatBibliography");
    ASSERT_TRUE(Host.UI.DialogScript.empty());
    EXPECT_EQ(Doc->Variables()->Item(u"qz_stylename")->Value(), u"Numbered");
    TQZConfigAddinUser saved;
    saved.LoadFromFile(file);
    EXPECT_EQ(saved.RecentStyles(),
              (std::vector<WideString>{u"Numbered", u"Annotated", u"Author-Date"}));
    EXPECT_EQ(saved.StyleName(), u"Numbered");
  }
}

// A citation deleted with the Delete key leaves the bibliography without its reference; in a
// style that numbers its citations by the bibliography the other citations take their new
// numbers at once, and in an author-year style a citation loses at once the year letter that
// only the deleted citation's work of the same authors and year asked for.
TEST_F(DocSessionTest, DeletingACitationWithTheDeleteKeyRenumbersTheOthers) {
  struct TCase {
    WideString Style;
    int32_t First, Second;     // the references cited after "A" and after "B"
    WideString Before, After;  // the text from the remaining citation on
    WideString Gone;           // the deleted reference's title, gone from the bibliography
  };
  const TCase cases[] = {
      {u"Numbered", 101, 102, u"A [1] B [2]", u"B [1]", u"Citation practice"},
      {u"Author-Date", 101, 102, u"A (Smith & van der Berg, 2019) B (Dupont, 2021)",
       u"B (Dupont, 2021)", u"Citation practice"},
      {u"Author-Date", 101, 104, u"A (Smith & van der Berg, 2019a) B (Smith & van der Berg, 2019b)",
       u"B (Smith & van der Berg, 2019)", u"Citation practice"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Style) + " " + std::to_string(c.Second));
    Doc = NewDoc(u"A  B ¶");
    App->Selection()->SetRange(2, 2);
    Insert({c.First});
    const auto afterB = static_cast<int32_t>(Doc->Content()->Text().find(u" B ")) + 3;
    App->Selection()->SetRange(afterB, afterB);
    Insert({c.Second});
    PickStyle(c.Style);
    ASSERT_NE(Visible().find(c.Before), WideString::npos) << WideToUTF8(Visible());

    // The first citation's field selected and deleted, as the word processor does between the
    // key's down and up.
    auto first = Doc->Fields()->Item(1);
    App->Selection()->SetRange(first->Code()->Start() - 1, first->Result()->End() + 1);
    Host.Keyboard.FocusedClass = u"_WwG";
    Host.Keyboard.KeyDown(VK_DELETE);
    App->Selection()->Range()->Delete();
    Host.Keyboard.KeyUp(VK_DELETE);

    const WideString text = Visible();
    EXPECT_NE(text.find(c.After), WideString::npos) << WideToUTF8(text);
    EXPECT_EQ(text.find(c.Gone), WideString::npos) << WideToUTF8(text);
    Doc->Close(wdDoNotSaveChanges);
  }
}

// With instant formatting, a second work of the same authors and year gives the citation
// already in the document its year letter at once, as the bibliography and a format give it.
TEST_F(DocSessionTest, AnInsertionGivesTheCitationsAlreadyThereTheirYearLetters) {
  AddinUserConfig().SetGenerateReport(false);
  Doc = NewDoc(u"A  B ¶");
  App->Selection()->SetRange(2, 2);
  Insert({101});
  PickStyle(u"Author-Date");
  ASSERT_NE(Visible().find(u"A (Smith & van der Berg, 2019) B"), WideString::npos)
      << WideToUTF8(Visible());
  const auto afterB = static_cast<int32_t>(Doc->Content()->Text().find(u" B ")) + 3;
  App->Selection()->SetRange(afterB, afterB);
  Insert({104});
  const WideString inserted = Visible();
  EXPECT_NE(inserted.find(u"A (Smith & van der Berg, 2019a) B (Smith & van der Berg, 2019b)"),
            WideString::npos)
      << WideToUTF8(inserted);
  Ribbon.Click(u"QZ2QuickFormat");
  EXPECT_EQ(Visible(), inserted);
}

// The word processor answers a paragraph inside a field's result with that field, so the field
// under the cursor is the bibliography on any of its entries, not only on its first paragraph.
TEST_F(DocSessionTest, TheCursorOnABibliographyEntryIsInTheBibliography) {
  Insert({101, 102});
  auto entry = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
  auto intoEntry = [&] {
    const int32_t at = entry->Start() + 3;
    App->Selection()->SetRange(at, at);
  };
  auto bibliography = Doc->Fields()->Item(Doc->Fields()->Count())->Result();
  ASSERT_NE(bibliography->Text().find(u"References:"), WideString::npos);
  intoEntry();
  auto paragraph = App->Selection()->Range();
  paragraph->Expand(wdParagraph);
  ASSERT_GT(paragraph->Start(), bibliography->Start());  // an entry after the first paragraph

  // Format comes back onto the entry, not to the bibliography's start.
  Host.UI.DialogScript.push_back({u"TAddinFrmFormat", [](IDialogViewModel&) {}, mrOk});
  Ribbon.Click(u"QZ2FormatBibliography");
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  entry = Doc->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B");
  EXPECT_EQ(App->Selection()->Start(), entry->Start());

  // A citation is not written into the bibliography.
  const WideString before = Visible();
  intoEntry();
  Insert({101});
  EXPECT_EQ(Balloons(),
            (std::vector<WideString>{u"Please move the insert point out of any other field."}));
  EXPECT_EQ(Visible(), before);
  EXPECT_EQ(Doc->Fields()->Count(), 2);
}

}  // namespace
}  // namespace qz::addin
