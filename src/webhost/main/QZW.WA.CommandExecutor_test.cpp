// The executor on the stand-in word processor with a scripted main application and dialogs:
// which commands are enabled, the order of every command's checks and their exact messages,
// the style menu's indexes, a command that arrives while another one runs, and the hot keys
// stored under the web host's own command names.
#include "webhost/main/QZW.WA.CommandExecutor.h"

#include "base/QZXClasses.h"
#include "testsupport/SecondProcess.h"
#include "testsupport/StyleHelpers.h"
#include "webhost/main/WebAddinFixture_test.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"
#include "wordstore/WordFixture_test.h"

namespace qzw::wa {
namespace {

using namespace test;
using addin::test::CitationField;
using addin::test::Group;
using addin::test::UID;

class WebCommands : public WebAddinFixture {
 protected:
  explicit WebCommands(bool realDialogs = false) : WebAddinFixture(realDialogs) {
    WriteSystemStyle(u"Author-Date");
    WriteSystemStyle(u"Nature");
    ::qz::AddinUserConfig().SetStyleName(u"Author-Date");
  }
  // Runs the command and answers the texts of the boxes it showed.
  std::vector<WideString> Run(::qz::WideStringView id) {
    Services.MessageBoxes.Calls.clear();
    Executor.Execute(id);
    return Boxes();
  }
  TScriptedHostManager& Host() { return *Addin->Host; }
  // The markup of a citation field of that ID and data with the cursor in its result.
  static WideString CitationAtCursor(const WideString& id, const WideString& data) {
    return u"{F| ADDIN QZ.Ref." + id + u"|(old){^}{/^}}" +
           oleaddin::test::Var(u"QZ.Ref" + id, oleaddin::test::Complete(u"QZ.Ref", id, data));
  }
  static WideString Cites(std::initializer_list<int> refs) {
    return u"<Citation>" + Group(refs) + u"</Citation>";
  }
  // The number (from 1) of the first field whose result the selection touches; 0 for none.
  int32_t SelectedField(const ::qz::hosts::word::TRef<::qz::hosts::word::IWordDocument>& word) {
    auto selection = App->Selection()->Range();
    auto fields = word->Fields();
    for (int32_t i = 1; i <= fields->Count(); ++i) {
      auto result = fields->Item(i)->Result();
      if (result->Start() <= selection->End() && selection->Start() <= result->End()) return i;
    }
    return 0;
  }
  TScriptedAddinUI& Dialogs() { return *Addin->Dialogs; }
  // One of the project's sample styles installed as a system style, with the item types its
  // templates name.
  static void InstallSampleStyle(const char* file) {
    namespace fs = std::filesystem;
    fs::copy_file(
        fs::path(QZ_SOURCE_DIR) / "samples" / "styles" / file,
        fs::path(::qz::WideToUTF8(::qz::TCfgFileInfoMatrixStyle::Class().PathSys())) / file,
        fs::copy_options::overwrite_existing);
    ::qz::test::FillStandardMetaData(*::qz::GetItemMetaDataManager());
  }

  TCommandExecutor Executor{Addin.get()};
};

using Texts = std::vector<WideString>;

// The executor with the host's own dialogs, shown on the scripted user interface.
class WebCommandsWithDialogs : public WebCommands {
 protected:
  WebCommandsWithDialogs() : WebCommands(true) {
    WriteSystemStyle(u"By Appearance", [](::qz::TStyleConfigFile& style) {
      style.DefaultLayer().References().Bibliography().SetSortType(::qz::scstByAppearance);
    });
    WriteSystemStyle(u"Footnotes", [](::qz::TStyleConfigFile& style) {
      style.DefaultLayer().References().SetPosition(::qz::scfpFootnote);
    });
  }
  // A dialog step of that kind, acting through the dialog's controls.
  void Act(WideString kind, std::function<void(::qz::hosts::IDialogViewModel&)> edit,
           ::qz::hosts::TModalResult result = ::qz::hosts::mrNone) {
    DialogUI.DialogScript.push_back({std::move(kind), std::move(edit), result});
  }
  // The rows of the dialog's reference list as shown: the cells joined by "|".
  static Texts ListRows(::qz::hosts::IDialogViewModel& form) {
    Texts rows;
    for (const auto& control : form.Controls()) {
      if (control.Id != u"grdReferences" || !control.List) continue;
      for (int row = 0; row < control.List->RowCount(); ++row) {
        WideString text;
        for (int column = 0; column < control.List->ColumnCount(); ++column) {
          text += (column ? u"|" : u"") + control.List->CellText(row, column);
        }
        rows.push_back(text);
      }
    }
    return rows;
  }
};

TEST_F(WebCommands, WithoutADocumentOnlyGoToArrangeHelpAndDuplicatesAreEnabled) {
  for (int i = 0; i <= pub::kAddinCommandCount; ++i) {
    const auto code = static_cast<pub::TAddinCommandCode>(i);
    const WideString id = code == pub::nacUnknown ? WideString(u"QZW.Nothing")
                                                  : u"QZW." + WideString(pub::AddinCommandNames[i]);
    const bool always = code == pub::nacRunQZ || code == pub::nacWindows || code == pub::nacHelp ||
                        code == pub::nacFindDuplicate;
    EXPECT_EQ(Executor.CanExecute(id), always) << ::qz::WideToUTF8(id);
  }
  // Go to works without a document; Arrange Window never does anything but say so.
  EXPECT_EQ(Run(u"QZW.GoToBibrix"), Texts{});
  EXPECT_EQ(Host().Calls, (Texts{u"EnsureHost", u"Activate"}));
  EXPECT_EQ(Run(u"QZW.ArrangeWindow"), Texts{u"Windows not implemented yet."});
  EXPECT_EQ(Run(u"QZW.Help"), Texts{u"On my way :)"});
  // A disabled command runs nothing and says nothing.
  Host().Calls.clear();
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  EXPECT_EQ(Host().Calls, Texts{});

  NewWordDoc(u"A¶");
  EXPECT_TRUE(Executor.CanExecute(u"QZW.Nothing"));
  EXPECT_EQ(Run(u"QZW.Nothing"), Texts{});
  EXPECT_EQ(Run(u"QZW.ArrangeWindow"), Texts{u"Windows not implemented yet."});
}

TEST_F(WebCommands, InsertCitationChecksHostSelectionAndInsertPointInThatOrder) {
  auto word = NewWordDoc(u"A {F| ADDIN QZ.Bib|Bibliography{^}{/^}} B¶");
  Host().Reachable = false;
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{WideString(host::kHostNotRunning)});
  Host().Reachable = true;
  EXPECT_EQ(Run(u"QZW.InsertCitation"),
            Texts{u"Please select references to be inserted in Bibrix"});
  Host().Select({1});
  EXPECT_EQ(Run(u"QZW.InsertCitation"),
            Texts{u"Please move the insert point out of any other field."});
  // Every command ended with the settings saved and the progress closed.
  EXPECT_EQ(std::count(Dialogs().Calls.begin(), Dialogs().Calls.end(), u"CloseProgress"), 3);

  auto plain = NewWordDoc(u"Text {^}{/^}¶");
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  const WideString text = Describe(plain);
  EXPECT_NE(text.find(u"ADDIN QZ.Ref.{"), WideString::npos) << ::qz::WideToUTF8(text);
}

TEST_F(WebCommands, InsertCommentAsksForTheTextOnlyAfterEveryCheck) {
  NewWordDoc(u"Text {^}{/^}¶");
  Host().Select({1, 2});
  EXPECT_EQ(Run(u"QZW.InsertComment"),
            Texts{u"Only one reference can be inserted as comment each time"});
  Host().Select({1});
  Host().Reachable = false;
  EXPECT_EQ(Run(u"QZW.InsertComment"), Texts{WideString(host::kHostNotRunning)});
}

TEST_F(WebCommands, InsertNoteNeedsANoteWithContent) {
  NewWordDoc(u"Text {^}{/^}¶");
  EXPECT_EQ(Run(u"QZW.InsertNote"), Texts{u"Please select a note to be inserted in Bibrix"});
  Host().NoteCount = 1;
  EXPECT_EQ(Run(u"QZW.InsertNote"), Texts{u"The selected note contains nothing."});
  Host().NoteCount = 2;
  Host().NoteRTF = "{\\rtf1 Note text.}";
  EXPECT_EQ(Run(u"QZW.InsertNote"),
            Texts{u"You selected more than one notes, but Bibrix adds only the first one."});
}

TEST_F(WebCommands, TheStyleMenuRunsTheRecentStyleAtItsIndex) {
  NewWordDoc(u"A¶");
  std::vector<WideString>& recent = ::qz::AddinUserConfig().RecentStyles();
  EXPECT_EQ(Run(u"QZW.StyleMenu.0").size(), 1u);  // no recent style: an internal error box
  const struct {
    WideStringView Id;
    WideStringView Style;  // empty: the list's index error
  } cases[] = {
      {u"QZW.StyleMenu.1", u"Nature"},      {u"QZW.StyleMenu", u"Author-Date"},
      {u"QZW.StyleMenu.x", u"Author-Date"}, {u"QZW.StyleMenu.2", u""},
      {u"QZW.StyleMenu.-1", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::qz::WideToUTF8(WideString(c.Id)));
    recent = {u"Author-Date", u"Nature"};
    ::qz::AddinUserConfig().SetStyleName(u"Author-Date");
    const Texts boxes = Run(c.Id);
    if (c.Style.empty()) {
      EXPECT_EQ(boxes, Texts{::qz::ListIndexErrorMessage(c.Id.back() == u'2' ? 2 : -1)});
      EXPECT_EQ(Services.MessageBoxes.Calls[0].Caption, u"Error");
    } else {
      EXPECT_EQ(boxes, Texts{});
      EXPECT_EQ(::qz::AddinUserConfig().StyleName(), c.Style);
    }
  }
  // The gallery's items come as the identifier and the index.
  recent = {u"Author-Date", u"Nature"};
  Services.MessageBoxes.Calls.clear();
  Executor.ExecuteOnItem(u"QZW.StyleMenu", 1);
  EXPECT_EQ(Boxes(), Texts{});
  EXPECT_EQ(::qz::AddinUserConfig().StyleName(), u"Nature");
  EXPECT_EQ(::qz::AddinUserConfig().RecentStyles().front(), u"Nature");
}

TEST_F(WebCommands, ASwitchToAMissingStyleSaysSo) {
  NewWordDoc(u"A¶");
  Host().StyleToSelect = u"Gone";
  EXPECT_EQ(Run(u"QZW.StyleMenuMore"),
            Texts{u"Cannot locate style 'Gone', please check your settings."});
  Host().StyleToSelect = u"";
  EXPECT_EQ(Run(u"QZW.StyleMenuMore"), Texts{});
}

// A footnote style chosen as the first command on a document just opened removes the
// bibliography the document was saved with, as it does after any other command.
TEST_F(WebCommands, AFootnoteStyleChosenFirstOnAnOpenedDocumentRemovesItsBibliography) {
  WriteSystemStyle(u"Footnotes", [](::qz::TStyleConfigFile& style) {
    style.DefaultLayer().References().SetPosition(::qz::scfpFootnote);
  });
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live);
    ::qz::AddinUserConfig().SetLiveFormat(live);
    ::qz::AddinUserConfig().SetStyleName(u"Author-Date");
    auto word = NewWordDoc(u"A " + CitationAtCursor(UID(901), Cites({1})) +
                           u"{F| ADDIN QZ.Bib|References: Author. Title 1}¶" +
                           oleaddin::test::Var(u"qz_stylename", u"Author-Date"));
    Host().StyleToSelect = u"Footnotes";
    EXPECT_EQ(Run(u"QZW.StyleMenuMore"), Texts{});
    const WideString text = Describe(word);
    EXPECT_EQ(word->Fields()->Count(), 1) << ::qz::WideToUTF8(text);
    EXPECT_EQ(text.find(u"QZ.Bib"), WideString::npos) << ::qz::WideToUTF8(text);
    EXPECT_EQ(word->Footnotes()->Count(), 1) << ::qz::WideToUTF8(text);
  }
}

TEST_F(WebCommands, EditAndLocateNeedACitationField) {
  NewWordDoc(u"A {^}{/^}¶");
  EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{u"Please select a citation."});
  NewWordDoc(u"A {F| ADDIN QZ.Bib|Bib{^}{/^}}¶");
  EXPECT_EQ(Run(u"QZW.EditCitation"),
            Texts{u"The selected field is not a valid Bibrix citation field."});
  EXPECT_EQ(Run(u"QZW.Locate"), Texts{u"The selected field is not a valid Bibrix citation field."});
}

// A citation copied from another document carries no data of its own: they come from the
// document it was copied from, also once this one has been saved under another name.
TEST_F(WebCommands, ACopiedCitationOpensInTheEditorAfterSaveAs) {
  auto copy = NewWordDoc(u"B {F| ADDIN QZ.Ref." + UID(901) + u"|(old){^}{/^}}¶");
  EXPECT_EQ(Run(u"QZW.Nothing"), Texts{});  // the host knows the copy first
  const WideString data = u"<Citation>" + Group({1}) + u"</Citation>";
  auto source = NewWordDoc(u"A " + CitationField(UID(901), data) + u"¶");
  EXPECT_EQ(Run(u"QZW.Nothing"), Texts{});
  copy->Activate();
  copy->SaveAs(::qz::SysPathToWide((Model.ConfigDir().parent_path() / "Copy.rtf").string()));
  Dialogs().Calls.clear();
  EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
  EXPECT_EQ(Dialogs().Calls, (Texts{u"EditReference", u"CloseProgress"}));
}

// Cancel leaves the citation's groups as they were, so that a later edit that removes every
// reference leaves no group behind that names the deleted citation.
TEST_F(WebCommandsWithDialogs, EditCancelledThenEmptiedLeavesNoGroupOfTheDeletedCitation) {
  for (const WideString style : {u"By Appearance", u"Footnotes", u"Author-Date"}) {
    SCOPED_TRACE(::qz::WideToUTF8(style));
    ::qz::AddinUserConfig().SetStyleName(style);
    auto word = NewWordDoc(
        u"A " + CitationAtCursor(UID(901), u"<Citation>" + Group({1}) + u"</Citation>") + u" B " +
        CitationField(UID(902), u"<Citation>" + Group({2}) + u"</Citation>") + u"¶");
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    addin::TFormatSystem& refs = Addin->QZApp().GetItems(word)->RefSys();
    const std::vector<::qz::TFmtRefGroup*> registered = refs.GroupMgr().Groups().List();
    ASSERT_EQ(registered.size(), 2u);
    // Pages typed, then Cancel and No to saving them.
    Services.MessageBoxes.Answers = {::platform::IDNO};
    Act(
        u"TfrmEditReference",
        [](::qz::hosts::IDialogViewModel& form) {
          ASSERT_TRUE(form.SelectRow(u"grdReferences", 0));
          EXPECT_TRUE(form.SetText(u"edtPages", u"77"));
        },
        ::qz::hosts::mrCancel);
    EXPECT_EQ(Run(u"QZW.EditCitation"), (Texts{u"Save changes?"}));
    EXPECT_EQ(refs.GroupMgr().Groups().List(), registered);
    EXPECT_EQ(refs.CitationMgr().Items(0)->Groups().List(), std::vector{registered[0]});
    EXPECT_EQ(registered[0]->References().Items(0)->CitPages(), u"");
    Act(u"TfrmEditReference", [](::qz::hosts::IDialogViewModel& form) {
      ASSERT_TRUE(form.SelectRow(u"grdReferences", 0));
      EXPECT_TRUE(form.Press(u"btnDelete"));
      EXPECT_TRUE(form.Press(u"btnOk"));
    });
    EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
    EXPECT_TRUE(DialogUI.DialogScript.empty());
    // The text without the document variables: the other citation and its reference alone.
    WideString text = Describe(word);
    text.erase(text.find(u"{V:"));
    EXPECT_EQ(text.find(u"QZ.Ref." + UID(901)), WideString::npos) << ::qz::WideToUTF8(text);
    EXPECT_EQ(text.find(u"Title 1"), WideString::npos) << ::qz::WideToUTF8(text);
    EXPECT_NE(text.find(u"Title 2"), WideString::npos) << ::qz::WideToUTF8(text);
  }
}

// The last citation emptied in the editor goes, and the bibliography with it.
TEST_F(WebCommandsWithDialogs, EditRemovingEveryReferenceOfTheLastCitationRemovesTheBibliography) {
  auto word = NewWordDoc(u"A " + CitationAtCursor(UID(901), Cites({1})) + u"¶");
  EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
  ASSERT_EQ(word->Fields()->Count(), 2);
  Act(u"TfrmEditReference", [](::qz::hosts::IDialogViewModel& form) {
    ASSERT_TRUE(form.SelectRow(u"grdReferences", 0));
    EXPECT_TRUE(form.Press(u"btnDelete"));
    EXPECT_TRUE(form.Press(u"btnOk"));
  });
  EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
  EXPECT_EQ(word->Fields()->Count(), 0);
}

// A work taken out of a citation in Edit Citation gives the others no year letter any more, at
// once, as a format would: whether the citation keeps another reference or goes with its last.
TEST_F(WebCommandsWithDialogs, AWorkEditedOutOfACitationLeavesNoYearLetterBehind) {
  InstallSampleStyle("Author-Date.qzs");
  ::qz::AddinUserConfig().SetGenerateReport(false);
  const auto cites = [](std::initializer_list<int> works) {
    WideString xml = u"<Citation>";
    for (int n : works) {
      xml += u"<Group><References>" + addin::test::Item(n, u"Berg, Jan", 2001) +
             u"</References></Group>";
    }
    return xml + u"</Citation>";
  };
  struct TCase {
    const char* Name;
    WideString Markup;
    Texts Before, After;  // the citations' texts
  };
  const TCase cases[] = {
      {"one of two references",
       u"A " + CitationAtCursor(UID(901), cites({1, 2})) + u" B¶",
       {u"(Berg, 2001a, 2001b)"},
       {u"(Berg, 2001)"}},
      {"the citation's only reference",
       u"A " + CitationField(UID(901), cites({1})) + u" B " +
           CitationAtCursor(UID(902), cites({2})) + u"¶",
       {u"(Berg, 2001a)", u"(Berg, 2001b)"},
       {u"(Berg, 2001)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto word = NewWordDoc(c.Markup);
    const auto citations = [&word] {
      Texts texts = ::qz::wordstore::test::FieldResults(*word);
      texts.pop_back();  // the bibliography
      return texts;
    };
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    ASSERT_EQ(citations(), c.Before) << ::qz::WideToUTF8(Describe(word));
    // The edited citation's last reference deleted, and OK.
    Act(u"TfrmEditReference", [](::qz::hosts::IDialogViewModel& form) {
      int rows = 0;
      for (const auto& control : form.Controls()) {
        if (control.Id == u"grdReferences" && control.List) rows = control.List->RowCount();
      }
      ASSERT_TRUE(form.SelectRow(u"grdReferences", rows - 1));
      EXPECT_TRUE(form.Press(u"btnDelete"));
      EXPECT_TRUE(form.Press(u"btnOk"));
    });
    EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
    EXPECT_EQ(citations(), c.After) << ::qz::WideToUTF8(Describe(word));
    const WideString bibliography = ::qz::wordstore::test::FieldResults(*word).back();
    EXPECT_EQ(bibliography.find(u"2001a"), WideString::npos) << ::qz::WideToUTF8(bibliography);
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    EXPECT_EQ(citations(), c.After);
    word->Close(::qz::hosts::word::wdDoNotSaveChanges);
  }
}

TEST_F(WebCommandsWithDialogs, PreferencesSaveTheChangedSettings) {
  NewWordDoc(u"A¶");
  ::qz::AddinUserConfig().SetLiveFormat(false);
  Act(u"TfrmPreference", [](::qz::hosts::IDialogViewModel& form) {
    EXPECT_TRUE(form.Toggle(u"chkLiveFormat"));
    EXPECT_TRUE(form.Press(u"btnOk"));
  });
  EXPECT_EQ(Run(u"QZW.Preference"), Texts{});
  EXPECT_TRUE(DialogUI.DialogScript.empty());
  ::qz::TQZConfigAddinUser saved;
  saved.LoadFromFile(pub::AddinUserConfigFileName());
  EXPECT_TRUE(saved.LiveFormat());
}

// Two windows of one user on one settings file: a style picked in this window's format dialog
// goes onto the recent styles as the file holds them when OK is pressed, so a style that the
// other window added or moved to the top meanwhile stays.
TEST_F(WebCommandsWithDialogs, AStylePickedInTheFormatDialogKeepsAnotherWindowsRecentStyles) {
  WriteSystemStyle(u"APA");
  WriteSystemStyle(u"Harvard");
  struct TCase {
    const char* What;
    std::vector<WideString> Recent;  // when both windows read the file
  };
  const TCase cases[] = {
      {"a style added", {u"Author-Date", u"Nature", u"Harvard"}},
      {"a style moved to the top", {u"Author-Date", u"Nature", u"Harvard", u"APA"}},
  };
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    NewWordDoc(u"A¶");  // in no style yet: the settings' style is the current one
    settings.RecentStyles() = c.Recent;
    settings.SetStyleName(u"Author-Date");
    pub::SaveAddinUserConfig();
    ::qz::TQZConfigAddinUser other;
    other.LoadFromFile(pub::AddinUserConfigFileName());
    Act(u"TfrmFormat", [&](::qz::hosts::IDialogViewModel& form) {
      // The other window's style menu, while this window's dialog is open.
      other.Change(
          [](::qz::TQZConfigAddinUser& s) { ::qz::MoveStyleToTop(s.RecentStyles(), u"APA"); });
      ::qz::TWideStringList styles;
      styles.Assign(pub::RecentStyleAdapter().Styles());
      EXPECT_TRUE(form.SelectRow(u"cbbStyles", styles.IndexOf(u"Nature")));
      EXPECT_TRUE(form.Press(u"btnOk"));
    });
    EXPECT_EQ(Run(u"QZW.FormatBibliography"), Texts{});
    EXPECT_TRUE(DialogUI.DialogScript.empty());
    ::qz::TQZConfigAddinUser saved;
    saved.LoadFromFile(pub::AddinUserConfigFileName());
    // The switch puts the style that was current second, as the style menu's does.
    EXPECT_EQ(saved.RecentStyles(),
              (std::vector<WideString>{u"Nature", u"Author-Date", u"APA", u"Harvard"}));
    EXPECT_EQ(saved.StyleName(), u"Nature");
  }
}

// The editor lists the citation's references also when nothing has read the document before.
TEST_F(WebCommandsWithDialogs, EditAsTheFirstCommandListsTheCitationsReferences) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live);
    ::qz::AddinUserConfig().SetLiveFormat(live);
    NewWordDoc(u"A " +
               CitationAtCursor(UID(live ? 901 : 902),
                                u"<Citation>" + Group({1}) + Group({2}) + u"</Citation>") +
               u"¶");
    Texts rows;
    Act(
        u"TfrmEditReference",
        [&rows](::qz::hosts::IDialogViewModel& form) { rows = ListRows(form); },
        ::qz::hosts::mrCancel);
    EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
    EXPECT_EQ(rows, (Texts{u"|2001|Author1|Title 1", u"|2002|Author2|Title 2"}));
  }
}

// Edit Citation on a new document whose style was never chosen: the style the document was
// formatted in becomes the current one, so the edit shows at once.
TEST_F(WebCommandsWithDialogs, AnEditShowsAtOnceOnADocumentWhoseStyleWasNeverChosen) {
  WriteSystemStyle(u"Author-Date", [](::qz::TStyleConfigFile& style) {
    ::qz::TQZStyleTemplateFields& cite =
        style.DefaultLayer().References().Citation().Templates().Items(0).Fields();
    ::qz::test::AddField(cite, ::qz::scftText, u", p. ");
    ::qz::test::AddField(cite, ::qz::scftCitedPages);
  });
  ::qz::AddinUserConfig().SetStyleName(u"");
  auto word = NewWordDoc(u"Hello {^}{/^}¶");
  Host().Select({1});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  Act(u"TfrmEditReference", [](::qz::hosts::IDialogViewModel& form) {
    ASSERT_TRUE(form.SelectRow(u"grdReferences", 0));
    EXPECT_TRUE(form.SetText(u"edtPages", u"9"));
    EXPECT_TRUE(form.Press(u"btnOk"));
  });
  EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
  EXPECT_TRUE(DialogUI.DialogScript.empty());
  EXPECT_NE(word->Fields()->Item(1)->Result()->Text().find(u", p. 9"), WideString::npos)
      << ::qz::WideToUTF8(Describe(word));
}

// A style that prints the abstract has it fetched for the bibliography, but citation data
// never store it: not when a reference joins a citation after a format, nor when a refresh
// from another library after a style switch updates nothing.
TEST_F(WebCommands, TheAbstractIsPrintedButNeverStoredInCitationData) {
  WriteSystemStyle(u"Abstracts", [](::qz::TStyleConfigFile& style) {
    ::qz::test::AddField(
        style.DefaultLayer().References().Bibliography().Templates().Items(0).Fields(),
        ::qz::scftField, u"_abstract");
  });
  Host().FieldValue = [](const ::qz::TFmtReference& ref, const WideString& name) {
    return name == u"_abstract" ? u"Abstract of " + ref.Title() : WideString();
  };
  ::qz::AddinUserConfig().RecentStyles() = {u"Abstracts"};
  const struct {
    const char* Name;
    std::function<Texts()> Act;
  } cases[] = {
      {"insert into the citation after a format",
       [&] {
         Host().Select({2});
         return Run(u"QZW.InsertCitation");
       }},
      {"switch with a refresh that updates nothing",
       [&] {
         ::qz::AddinUserConfig().SetSynchronizedFormat(true);
         Services.MessageBoxes.Answers = {::platform::IDNO};
         return Run(u"QZW.StyleMenu.0");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ::qz::AddinUserConfig().SetStyleName(u"Abstracts");
    ::qz::AddinUserConfig().SetSynchronizedFormat(false);
    const WideString id = UID(c.Name[0] == 'i' ? 901 : 902);
    auto word = NewWordDoc(
        u"A {F| ADDIN QZ.Ref." + id + u"|(old){^}{/^}}" +
        oleaddin::test::Var(
            u"QZ.Ref" + id,
            oleaddin::test::Complete(u"QZ.Ref", id, u"<Citation>" + Group({1}) + u"</Citation>")) +
        u"¶");
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    c.Act();
    const WideString text = Describe(word);
    const size_t variables = text.find(u"{V:");
    EXPECT_NE(text.substr(0, variables).find(u"Abstract of Title 1"), WideString::npos)
        << ::qz::WideToUTF8(text);
    EXPECT_EQ(text.find(u"Abstract of", variables), WideString::npos) << ::qz::WideToUTF8(text);
  }
}

// A document LibreOffice saved again, whose field codes lack their leading blank: switched to
// another style, its citations and bibliography are found and formatted as those of the
// document the add-in wrote, and Edit Citation opens on a citation.
TEST_F(WebCommands, ADocumentLibreOfficeSavedIsFormattedAsTheOneTheAddinWrote) {
  namespace fs = std::filesystem;
  for (const char* name : {"Author-Date.qzs", "Numbered.qzs"}) InstallSampleStyle(name);
  ::qz::AddinUserConfig().RecentStyles() = {u"Numbered"};
  const auto formatted = [this](const char* file) {
    SCOPED_TRACE(file);
    auto word = App->Documents()->Open(
        ::qz::UTF8ToWide((fs::path(QZ_TESTDATA_DIR) / "libreoffice" / file).string()));
    const WideString before = word->Fields()->Item(1)->Result()->Text();
    EXPECT_EQ(Run(u"QZW.StyleMenu.0"), Texts{});
    const Texts results = ::qz::wordstore::test::FieldResults(*word);
    EXPECT_NE(results.front(), before);
    const int32_t inside = word->Fields()->Item(2)->Result()->Start() + 1;
    App->Selection()->SetRange(inside, inside);
    Dialogs().Calls.clear();
    EXPECT_EQ(Run(u"QZW.EditCitation"), Texts{});
    EXPECT_EQ(Dialogs().Calls, (Texts{u"EditReference", u"CloseProgress"}));
    return results;
  };
  const std::vector<WideString> written = formatted("written-by-qzword.rtf");
  ASSERT_EQ(written.size(), 3u);  // two citations, the bibliography
  EXPECT_EQ(formatted("saved-again-by-libreoffice.rtf"), written);
}

// A style that prints the references' notes, which citation data never hold. Without the full
// format that the report asks for, an insertion shows the new entry's notes at once, and those
// of the entries already there, also in a document just opened.
TEST_F(WebCommands, AnInsertionFetchesTheNotesTheBibliographyPrints) {
  WriteSystemStyle(u"Annotated", [](::qz::TStyleConfigFile& style) {
    ::qz::test::AddField(style.DefaultLayer().References().Bibliography().SuffixFields(),
                         ::qz::scftField, u"_notes");
  });
  Host().FieldValue = [](const ::qz::TFmtReference& ref, const WideString& name) {
    return name == u"_notes" ? u"Notes on " + ref.Title() : WideString();
  };
  ::qz::AddinUserConfig().SetGenerateReport(false);
  ::qz::AddinUserConfig().SetStyleName(u"Annotated");
  const auto shown = [this](const ::qz::hosts::word::TRef<::qz::hosts::word::IWordDocument>& word,
                            ::qz::WideStringView notes) {
    const WideString text = Describe(word);
    const size_t variables = text.find(u"{V:");
    EXPECT_NE(text.substr(0, variables).find(notes), WideString::npos) << ::qz::WideToUTF8(text);
    EXPECT_EQ(text.find(notes, variables), WideString::npos) << ::qz::WideToUTF8(text);
  };
  auto word = NewWordDoc(u"A {^}{/^}B¶");
  Host().Select({1});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  shown(word, u"Notes on Title 1");
  // Saved and opened again: the model is read from the document.
  const WideString file = ::qz::UTF8ToWide(Model.ConfigFile("annotated.rtf").string());
  word->SaveAs(file);
  word->Close(::qz::hosts::word::wdDoNotSaveChanges);
  word = App->Documents()->Open(file);
  const int32_t end = word->Content()->End() - 1;
  App->Selection()->SetRange(end, end);
  Host().Select({2});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  shown(word, u"Notes on Title 1");
  shown(word, u"Notes on Title 2");
}

// A citation in a note the writer wrote, in a footnote style: a note holds no note, so the
// citation's text is its note's, where it stands, never shortened; the other notes are
// numbered and shortened as if it were not there. The same after the document went through its
// file, and at once when Insert Citation puts another one into the note.
TEST_F(WebCommands, ACitationInAHandWrittenNoteWritesItsNoteThere) {
  InstallSampleStyle("Footnote.qzs");
  ::qz::AddinUserConfig().RecentStyles() = {u"Footnote"};
  const WideString ids[] = {UID(901), UID(902), UID(903)};
  const auto field = [](const WideString& id) { return u"{F| ADDIN QZ.Ref." + id + u"|(old)}"; };
  const auto data = [](const WideString& id, const WideString& groups) {
    return oleaddin::test::Var(
        u"QZ.Ref" + id,
        oleaddin::test::Complete(u"QZ.Ref", id, u"<Citation>" + groups + u"</Citation>"));
  };
  const auto group = [](int n) {
    return u"<Group><References>" + addin::test::Item(n, u"Berg, Jan", 2000 + n) +
           u"</References></Group>";
  };
  // The note cites what the note before it cites, and then another work of the same author; a
  // citation inserted at the note's start comes before the last citation of the main text.
  auto word = NewWordDoc(u"Text " + field(ids[0]) +
                         u" one{N|A note by hand, {B:here}{/B:here}citing " + field(ids[1]) +
                         u" inside.} two " + field(ids[2]) + u" end.¶" + data(ids[0], group(1)) +
                         data(ids[1], group(1) + group(7)) + data(ids[2], group(1)));
  const WideString first = u"J. Berg, Title 1, 2001.";
  const auto check = [&](const WideString& handNote) {
    const Texts texts = ::qz::wordstore::test::NoteTexts(*word);
    ASSERT_EQ(texts.size(), 3u) << ::qz::WideToUTF8(Describe(word));
    EXPECT_EQ(texts[0], u"1 " + first);
    EXPECT_EQ(texts[1], handNote);
    EXPECT_EQ(texts[2], u"2 Ibid.") << ::qz::WideToUTF8(Describe(word));
  };
  EXPECT_EQ(Run(u"QZW.StyleMenu.0"), Texts{});
  const WideString cited = u"A note by hand, citing " + first + u" J. Berg, Title 7, 2007. inside.";
  check(cited);
  // Through the document's file and formatted again.
  const WideString file = ::qz::UTF8ToWide(Model.ConfigFile("notes.rtf").string());
  word->SaveAs(file);
  word->Close(::qz::hosts::word::wdDoNotSaveChanges);
  word = App->Documents()->Open(file);
  EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
  check(cited);
  // Insert Citation in the note, formatting only what the insertion touches: its text at once,
  // the notes numbered as before.
  ::qz::AddinUserConfig().SetGenerateReport(false);
  word->Bookmarks()->Item(u"here")->Select();
  Host().Select({5});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  check(u"A note by hand, Author, Title 5, 2005.citing " + first +
        u" J. Berg, Title 7, 2007. inside.");
}

// A reference of another library found again by author, title and year takes the library's
// identity, and every citation keeps the pages and prefix it gave the reference; a later
// insertion of the library's reference joins the same pooled reference.
TEST_F(WebCommands, UpdateByAuthorTitleAndYearKeepsEachCitationsValues) {
  Host().Find = [](const WideString& author, const WideString& title, int32_t year) {
    auto found = ::qz::MakeItem<::qz::TFmtReference>();
    ::qz::TFmtReferences read(true, false);
    read.LoadFromXML(u"<References>" + addin::test::Item(501, author, year) + u"</References>",
                     false);
    found->Assign(*read.Items(0));
    found->SetTitle(title + u" (library)");
    return found;
  };
  WideString cited = u"<Citation>" + Group({1}) + u"</Citation>";
  cited.replace(cited.find(u"<Extra/>"), 8,
                u"<Extra><CitPages>77</CitPages><CitPrefix>see </CitPrefix></Extra>");
  auto word = NewWordDoc(u"A " + CitationField(UID(901), cited) + u" B {^}{/^}¶");
  Services.MessageBoxes.Answers = {::platform::IDYES};
  EXPECT_EQ(Run(u"QZW.Update"),
            Texts{u"You are trying to update references from none original library (maybe not "
                  u"open) which may cause damages to your document. Continue?"});
  const WideString stored = Describe(word);
  EXPECT_NE(stored.find(u"Title 1 (library)"), WideString::npos) << ::qz::WideToUTF8(stored);
  const WideString libraryUID = UID(501).substr(1, 36);  // the stored text escapes braces
  EXPECT_NE(stored.find(u"<UID>\\{" + libraryUID + u"\\}</UID>"), WideString::npos)
      << ::qz::WideToUTF8(stored);
  EXPECT_NE(stored.find(u"<CitPages>77</CitPages><CitPrefix>see </CitPrefix>"), WideString::npos)
      << ::qz::WideToUTF8(stored);

  Host().Select({501});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  EXPECT_EQ(Addin->QZApp().GetItems(word)->RefSys().AddinRefs().Count(), 1);
}

// Two pooled references found as one library reference by author, title and year become that
// one reference, also when the library's reference is cited already; every citation keeps its
// own pages and prefix, and the references keep their database ID, which the library's answer
// does not carry.
TEST_F(WebCommands, UpdateMergesReferencesFoundAsOneLibraryReference) {
  Host().Find = [](const WideString&, const WideString&, int32_t) {
    ::qz::TFmtReferences read(true, false);
    read.LoadFromXML(
        u"<References>" + addin::test::Item(501, u"Author501", 2501) + u"</References>", false);
    auto found = ::qz::MakeItem<::qz::TFmtReference>();
    found->Assign(*read.Items(0));
    return found;
  };
  // One group of that reference with the citation's own values and a database ID.
  const auto cites = [](int ref, const WideString& pages, const WideString& prefix) {
    WideString xml = u"<Citation>" + Group({ref}) + u"</Citation>";
    xml.replace(xml.find(u"<Extra/>"), 8,
                u"<Extra><DBUID>db7</DBUID><CitPages>" + pages + u"</CitPages><CitPrefix>" +
                    prefix + u"</CitPrefix></Extra>");
    return xml;
  };
  const struct {
    const char* Name;
    int Second;  // the second citation's reference
  } cases[] = {{"two references of another library", 2}, {"one of them the library's", 501}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto word = NewWordDoc(u"A " + CitationField(UID(901), cites(1, u"77", u"see ")) + u" B " +
                           CitationField(UID(902), cites(c.Second, u"88", u"cf. ")) + u"¶");
    Services.MessageBoxes.Answers = {::platform::IDYES};
    EXPECT_EQ(Run(u"QZW.Update").size(), 1u);
    addin::TFormatSystem& refs = Addin->QZApp().GetItems(word)->RefSys();
    EXPECT_EQ(refs.AddinRefs().Count(), 1);
    ASSERT_EQ(refs.CitationMgr().Count(), 2);
    const WideString own[][2] = {{u"77", u"see "}, {u"88", u"cf. "}};
    for (int32_t i = 0; i < 2; ++i) {
      const WideString data = refs.CitationMgr().Items(i)->Field()->Data();
      EXPECT_NE(data.find(u"<UID>" + UID(501) + u"</UID>"), WideString::npos)
          << ::qz::WideToUTF8(data);
      EXPECT_NE(data.find(u"<DBUID>db7</DBUID>"), WideString::npos) << ::qz::WideToUTF8(data);
      EXPECT_NE(data.find(u"<CitPages>" + own[i][0] + u"</CitPages><CitPrefix>" + own[i][1]),
                WideString::npos)
          << ::qz::WideToUTF8(data);
    }
  }
}

// In a comment the citation goes behind the comment, not into it and not nowhere.
TEST_F(WebCommands, InsertCitationInACommentInsertsBehindIt) {
  const WideString id = UID(801);
  const WideString comment = u"<Comment><References>" + addin::test::Item(5, u"Author5", 2005) +
                             u"</References></Comment>";
  auto word = NewWordDoc(
      u"Text {F| ADDIN QZ.Cmt." + id + u"|my remark{^}{/^}}" +
      oleaddin::test::Var(u"QZ.Cmt" + id, oleaddin::test::Complete(u"QZ.Cmt", id, comment)) +
      u" more¶");
  Host().Select({1});
  EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  const WideString text = Describe(word);
  EXPECT_NE(text.find(u"|my remark}{F| ADDIN QZ.Ref.{"), WideString::npos)
      << ::qz::WideToUTF8(text);
}

// Unformat numbers the citations and removes the bibliography; in a footnote style the
// numbered placeholders are visible, not hidden like the note marks they replace.
TEST_F(WebCommands, UnformatLeavesVisibleNumberedPlaceholdersAndNoBibliography) {
  WriteSystemStyle(u"Footnotes", [](::qz::TStyleConfigFile& style) {
    style.DefaultLayer().References().SetPosition(::qz::scfpFootnote);
  });
  for (const WideString style : {u"Author-Date", u"Footnotes"}) {
    SCOPED_TRACE(::qz::WideToUTF8(style));
    ::qz::AddinUserConfig().SetStyleName(style);
    auto word = NewWordDoc(u"A " + CitationField(UID(901), Cites({1})) + u" B " +
                           CitationField(UID(902), Cites({2})) + u"¶");
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    if (style == u"Footnotes") {
      ASSERT_EQ(word->Fields()->Item(1)->Result()->Font()->Hidden(),
                ::qz::hosts::word::wdUndefined);
    } else {
      ASSERT_EQ(word->Fields()->Count(), 3);
    }
    EXPECT_EQ(Run(u"QZW.UnformatBibliography"), Texts{u"Unformat successful"});
    ASSERT_EQ(word->Fields()->Count(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
      auto result = word->Fields()->Item(i)->Result();
      EXPECT_EQ(result->Text(), ::qz::Format(u"{#%d}", {i}));
      EXPECT_EQ(result->Font()->Hidden(), 0) << i;
    }
  }
}

// No to references of another library: they stay as they were, and the document is formatted.
TEST_F(WebCommands, UpdateAnsweredNoKeepsTheReferencesAndFormats) {
  auto word = NewWordDoc(u"A " + CitationField(UID(901), Cites({1, 2})) + u"¶");
  Services.MessageBoxes.Answers = {::platform::IDNO};
  EXPECT_EQ(Run(u"QZW.Update").size(), 1u);  // one question for both references
  EXPECT_EQ(std::count(Host().Calls.begin(), Host().Calls.end(), u"UpdateReference"), 2);
  EXPECT_EQ(std::count(Host().Calls.begin(), Host().Calls.end(), u"FindSpecReference Title 1"), 0);
  EXPECT_TRUE(word->Fields()->Item(1)->Result()->Text().starts_with(u"Author, 2001"));
  EXPECT_EQ(word->Fields()->Count(), 2);  // and its bibliography
}

TEST_F(WebCommands, FindCitationGoesOnFromTheTopAndSaysSo) {
  auto word = NewWordDoc(u"A " + CitationField(UID(901), Cites({1})) + u" B " +
                         CitationField(UID(902), Cites({2})) + u" C " +
                         CitationAtCursor(UID(903), Cites({1})) + u"¶");
  EXPECT_EQ(Run(u"QZW.Locate"), Texts{u"Reached end of document, continued from top."});
  EXPECT_EQ(SelectedField(word), 1);
  EXPECT_EQ(Run(u"QZW.Locate"), Texts{});
  EXPECT_EQ(SelectedField(word), 3);
  // A citation of several references asks which one; a cancelled choice finds nothing.
  NewWordDoc(u"A " + CitationAtCursor(UID(904), Cites({1, 2})) + u"¶");
  Dialogs().Calls.clear();
  EXPECT_EQ(Run(u"QZW.Locate"), Texts{});
  EXPECT_EQ(Dialogs().Calls, (Texts{u"SelectReference", u"CloseProgress"}));
}

TEST_F(WebCommands, LocateCitationGoesToTheBibliographyAndBack) {
  auto word = NewWordDoc(u"A " + CitationAtCursor(UID(901), Cites({1})) + u" B " +
                         CitationField(UID(902), Cites({2})) + u"¶");
  EXPECT_EQ(Run(u"QZW.LocateBib"), Texts{u"Bibliography has not been generated in this document."});
  EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
  ASSERT_EQ(word->Fields()->Count(), 3);
  // The cursor stands behind the first citation again, which counts as in it.
  EXPECT_EQ(Run(u"QZW.LocateBib"), Texts{});
  EXPECT_EQ(SelectedField(word), 3);  // the entry in the bibliography
  EXPECT_NE(App->Selection()->Range()->Text().find(u"Title 1"), WideString::npos);
  EXPECT_EQ(Run(u"QZW.LocateBib"), Texts{});
  EXPECT_EQ(SelectedField(word), 1);  // back to the citation it came from
}

// The test style's citations as their bibliography numbers in brackets, in the text or in notes.
std::function<void(::qz::TStyleConfigFile&)> Numbered(bool footnotes) {
  return [footnotes](::qz::TStyleConfigFile& style) {
    ::qz::TQZStyleTemplateFields& cite =
        style.DefaultLayer().References().Citation().Templates().Items(0).Fields();
    cite.Clear();
    ::qz::test::AddField(cite, ::qz::scftText, u"[");
    ::qz::test::AddField(cite, ::qz::scftBibNum, u"");
    ::qz::test::AddField(cite, ::qz::scftText, u"]");
    if (footnotes) style.DefaultLayer().References().SetPosition(::qz::scfpFootnote);
  };
}

// With instant formatting, a citation inserted before the others takes the first number at
// once, in a numbered style as in a footnote style, as an explicit format would number them.
TEST_F(WebCommands, ACitationInsertedBeforeTheOthersIsNumberedFirst) {
  WriteSystemStyle(u"Numbers", Numbered(false));
  WriteSystemStyle(u"Numbered Notes", Numbered(true));
  for (const WideString style : {u"Numbers", u"Numbered Notes"}) {
    SCOPED_TRACE(::qz::WideToUTF8(style));
    ::qz::AddinUserConfig().SetStyleName(style);
    auto word = NewWordDoc(u"{^}{/^}Text " + CitationField(UID(901), Cites({1})) + u" more " +
                           CitationField(UID(902), Cites({2})) + u"¶");
    EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
    App->Selection()->SetRange(0, 0);
    Host().Select({4});
    EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
    // The citations in their order, the new one first: 1, 2, 3; the first note or bibliography
    // entry is the new citation's.
    ASSERT_EQ(word->Fields()->Count(), style == u"Numbers" ? 4 : 3);
    for (int32_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(word->Fields()->Item(i)->Result()->Text().ends_with(::qz::Format(u"[%d]", {i})))
          << ::qz::WideToUTF8(Describe(word));
    }
    const WideString first = style == u"Numbers" ? word->Fields()->Item(4)->Result()->Text()
                                                 : word->Footnotes()->Item(1)->Range()->Text();
    EXPECT_LT(first.find(u"Title 4"), first.find(u"Title 1")) << ::qz::WideToUTF8(first);
  }
}

// A citation inserted in a note the writer wrote takes, at once, the number a format gives it:
// a document's notes are read after its main text, so it follows the main text's citations
// wherever the main text's list puts its small index in the notes.
TEST_F(WebCommands, ACitationInsertedInAHandWrittenNoteIsNumberedAsAFormatNumbersIt) {
  WriteSystemStyle(u"Numbers", Numbered(false));
  ::qz::AddinUserConfig().SetStyleName(u"Numbers");
  auto word = NewWordDoc(
      u"One {B:a}{/B:a} two {B:b}{/B:b} three{N|A note by hand, {B:here}{/B:here}.} end.¶");
  for (const auto& [mark, id] : {std::pair{u"a", 1}, {u"b", 2}, {u"here", 4}}) {
    word->Bookmarks()->Item(mark)->Select();
    Host().Select({id});
    EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  }
  const auto numbers = [&word] {
    const Texts main = ::qz::wordstore::test::FieldResults(*word);
    return Texts{main.at(0), main.at(1), ::qz::wordstore::test::NoteTexts(*word).at(0)};
  };
  const Texts inserted = numbers();
  EXPECT_EQ(inserted, (Texts{u"[1]", u"[2]", u"A note by hand, [3]."}))
      << ::qz::WideToUTF8(Describe(word));
  EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
  EXPECT_EQ(numbers(), inserted);
}

// With instant formatting, a second work of the same authors and year gives the citation
// already in the document its year letter at once, as the bibliography and a format give it.
TEST_F(WebCommands, AnInsertionGivesTheCitationsAlreadyThereTheirYearLetters) {
  InstallSampleStyle("Author-Date.qzs");
  ::qz::AddinUserConfig().SetGenerateReport(false);
  auto word = NewWordDoc(u"One {B:a}{/B:a} two {B:b}{/B:b} three.¶");
  for (const auto& [mark, id] : {std::pair{u"a", 1}, {u"b", 2}}) {
    word->Bookmarks()->Item(mark)->Select();
    Host().SelectedXml =
        u"<References>" + addin::test::Item(id, u"Berg, Jan", 2001) + u"</References>";
    Host().Selected.LoadFromXML(Host().SelectedXml, false);
    EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  }
  const Texts inserted = ::qz::wordstore::test::FieldResults(*word);
  ASSERT_EQ(inserted.size(), 3u);
  EXPECT_EQ(inserted[0], u"(Berg, 2001a)") << ::qz::WideToUTF8(Describe(word));
  EXPECT_EQ(inserted[1], u"(Berg, 2001b)");
  EXPECT_EQ(Run(u"QZW.QuickFormat"), Texts{});
  EXPECT_EQ(::qz::wordstore::test::FieldResults(*word), inserted);
}

// Locate Citation from a citation into the bibliography and back, for citations inserted since
// the last formatting: back at the citation it started from, not the reference's first.
TEST_F(WebCommands, LocatingIntoTheBibliographyAndBackReturnsToTheSameCitation) {
  auto word = NewWordDoc(u"One {B:a}{/B:a} two {B:b}{/B:b} three.¶");
  Host().Select({1});
  for (const char16_t* mark : {u"a", u"b"}) {
    const int32_t at = word->Bookmarks()->Item(mark)->Start();
    App->Selection()->SetRange(at, at);
    EXPECT_EQ(Run(u"QZW.InsertCitation"), Texts{});
  }
  ASSERT_EQ(word->Fields()->Count(), 3);  // two citations, the bibliography
  const int32_t inside = word->Fields()->Item(2)->Result()->Start() + 1;
  App->Selection()->SetRange(inside, inside);
  EXPECT_EQ(Run(u"QZW.LocateBib"), Texts{});
  EXPECT_EQ(SelectedField(word), 3);
  EXPECT_EQ(Run(u"QZW.LocateBib"), Texts{});
  EXPECT_EQ(SelectedField(word), 2);
}

TEST_F(WebCommands, SearchOpensTheMainApplicationsSearchForTheEditor) {
  NewWordDoc(u"A¶");
  EXPECT_EQ(Run(u"QZW.FindCitation"), Texts{});
  EXPECT_EQ(Host().Calls, (Texts{u"EnsureHost", u"ShowSearchWindow MSWord"}));
  Host().Calls.clear();
  Host().Reachable = false;
  EXPECT_EQ(Run(u"QZW.FindCitation"), Texts{WideString(host::kHostNotRunning)});
  EXPECT_EQ(Host().Calls, Texts{u"EnsureHost"});
}

TEST_F(WebCommands, HelpAndFindDuplicatesOpenTheirAddresses) {
  ::qz::SysConfig().SetURLWordAddinHelp(u"https://help.example/addin");
  ::qz::SysConfig().SetURLWordAddinFindDup(u"https://help.example/duplicates");
  EXPECT_EQ(Run(u"QZW.Help"), Texts{});
  EXPECT_EQ(Run(u"QZW.FindDuplicate"), Texts{});
  ASSERT_EQ(Services.Shell.Opens.size(), 2u);
  EXPECT_EQ(Services.Shell.Opens[0].Target, u"https://help.example/addin");
  EXPECT_EQ(Services.Shell.Opens[1].Target, u"https://help.example/duplicates");
  ::qz::SysConfig().SetURLWordAddinHelp({});
  EXPECT_EQ(Run(u"QZW.Help"), Texts{u"On my way :)"});
}

TEST_F(WebCommands, RemoveFieldsAsksWithNoAsTheDefault) {
  NewWordDoc(u"A¶");
  Services.MessageBoxes.Answers = {::platform::IDNO};
  EXPECT_EQ(Run(u"QZW.RemoveFields").size(), 1u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags & 0xF00u, ::platform::MB_DEFBUTTON2);
  Services.MessageBoxes.Answers = {::platform::IDYES};
  EXPECT_EQ(Run(u"QZW.RemoveFields").back(), u"Field codes removed");
}

TEST_F(WebCommands, ACommandArrivingWhileADialogIsOpenRunsAfterTheRunningOne) {
  auto word = NewWordDoc(u"Text {^}{/^}¶");
  Host().Select({1});
  Dialogs().Answer = false;  // the format dialog is cancelled
  bool ran = true;
  Dialogs().OnDialog = [&] {
    // The reverse channel's insert, dispatched by the dialog's message loop.
    ran = Executor.Execute(u"QZW.InsertCitation");
    EXPECT_EQ(Describe(word).find(u"QZ.Ref"), WideString::npos);
  };
  EXPECT_EQ(Run(u"QZW.FormatBibliography"), Texts{});
  EXPECT_FALSE(ran);
  EXPECT_EQ(Executor.PendingCount(), 0u);
  EXPECT_FALSE(Executor.Running());
  // It ran once, after the format command had ended.
  const WideString text = Describe(word);
  EXPECT_NE(text.find(u"ADDIN QZ.Ref.{"), WideString::npos) << ::qz::WideToUTF8(text);
  EXPECT_EQ(text.find(u"ADDIN QZ.Ref.{"), text.rfind(u"ADDIN QZ.Ref.{"));
}

TEST_F(WebCommands, HotKeysAreStoredAndRunByTheWebHostsCommandNames) {
  NewWordDoc(u"A¶");
  // The same names as the classic add-in writes, numbered apart: Update follows Remove Fields.
  Model.WriteConfigXml(
      "WordAddinConfig.dat",
      u"<QZAddinUser PropFormat=\"node\"><TQZConfigAddinUser><RecentStyles Count=\"0\"/>"
      u"<ShortCutKeys>"
      u"<o><Hotkey>32853</Hotkey><Cmd>Update</Cmd></o>"        // Alt+U
      u"<o><Hotkey>32855</Hotkey><Cmd>Windows</Cmd></o>"       // Alt+W
      u"<o><Hotkey>32850</Hotkey><Cmd>RemoveFields</Cmd></o>"  // Alt+R
      u"<o><Hotkey>32848</Hotkey><Cmd>Pref</Cmd></o>"          // Alt+P
      u"<o><Hotkey>32856</Hotkey><Cmd>Unknown</Cmd></o>"       // no command: dropped
      u"</ShortCutKeys></TQZConfigAddinUser></QZAddinUser>");
  pub::LoadAddinUserConfig();
  const ::qz::TQZAShortcuts& keys = ::qz::AddinUserConfig().ShortCutKeys();
  ASSERT_EQ(keys.Count(), 4);
  const pub::TAddinCommandCode codes[] = {pub::nacUpdate, pub::nacWindows, pub::nacRemoveFields,
                                          pub::nacPref};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pub::ShortcutCommand(keys.Items(i)), codes[i]) << i;

  // Each key runs its own command: Update refreshes the references and never asks to remove
  // the field codes.
  const struct {
    uint16_t Key;
    bool Taken;
    Texts Boxes;
    Texts Dialogs;
  } runs[] = {{32853, true, {}, {u"CloseProgress"}},
              {32855, true, {u"Windows not implemented yet."}, {u"CloseProgress"}},
              {32848, true, {}, {u"Preference", u"CloseProgress"}},
              {0x4055, false, {}, {}},  // Ctrl+U: no hot key
              {0, false, {}, {}}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.Key);
    Services.MessageBoxes.Calls.clear();
    Dialogs().Calls.clear();
    Host().Calls.clear();
    EXPECT_EQ(Executor.ExecuteHotKey(r.Key), r.Taken);
    EXPECT_EQ(Boxes(), r.Boxes);
    EXPECT_EQ(Dialogs().Calls, r.Dialogs);
  }
  Services.MessageBoxes.Calls.clear();
  Host().Calls.clear();
  EXPECT_TRUE(Executor.ExecuteHotKey(32853));
  EXPECT_EQ(Host().Calls.front(), u"EnsureHost");
  EXPECT_EQ(Boxes(), Texts{});

  // Saved under the web host's names; the classic add-in reads the names it shares and drops
  // the one it lacks.
  pub::SetShortcutCommand(::qz::AddinUserConfig().ShortCutKeys().Add(), pub::nacQuickFormat);
  ::qz::AddinUserConfig().ShortCutKeys().Items(4).SetHotkey(32849);  // Alt+Q
  pub::SaveAddinUserConfig();
  ::qz::TQZConfigAddinUser classic;
  classic.LoadFromFile(pub::AddinUserConfigFileName());
  ASSERT_EQ(classic.ShortCutKeys().Count(), 4);
  EXPECT_EQ(classic.ShortCutKeys().Items(0).Cmd(), ::qz::nacUpdate);
  EXPECT_EQ(classic.ShortCutKeys().Items(1).Cmd(), ::qz::nacWindows);
  EXPECT_EQ(classic.ShortCutKeys().Items(2).Cmd(), ::qz::nacPref);
  EXPECT_EQ(classic.ShortCutKeys().Items(3).Cmd(), ::qz::nacQuickFormat);
  ::qz::AddinUserConfig().ShortCutKeys().Clear();
  pub::LoadAddinUserConfig();
  ASSERT_EQ(keys.Count(), 5);
  EXPECT_EQ(pub::ShortcutCommand(keys.Items(2)), pub::nacRemoveFields);
  EXPECT_EQ(pub::ShortcutCommand(keys.Items(4)), pub::nacQuickFormat);

  // Key binding off, or switched on only in this session: the keys are the editor's.
  ::qz::AddinUserConfig().SetKeyBinding(false);
  EXPECT_FALSE(Executor.ExecuteHotKey(32855));
  ::qz::AddinUserConfig().SetKeyBinding(true);
  ASSERT_TRUE(::qz::AddinUserConfig().KeyBindingPending());
  EXPECT_FALSE(Executor.ExecuteHotKey(32855));
}

// Two windows of one user, both started before either chooses a style: each choice applies to
// the recent styles as the settings file holds them, so the first one's choice survives the
// second one's, and so does a preference set in between.
TEST_F(WebCommands, TwoWindowsKeepEachOthersStyleChoices) {
  WriteSystemStyle(u"APA");
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.RecentStyles() = {u"Author-Date", u"Nature", u"APA"};
  pub::SaveAddinUserConfig();
  NewWordDoc(u"A¶");
  // The second window: it waits until the first has chosen, then chooses a style of its own.
  ::qz::test::TSecondProcess second([this](::qz::test::TSecondProcess& self) {
    self.Pause();
    return Run(u"QZW.StyleMenu.2").empty();
  });
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.WaitPaused());
  EXPECT_EQ(Run(u"QZW.StyleMenu.1"), Texts{});
  settings.SetAutoStart(true);
  pub::SaveAddinUserConfig();
  second.Resume();
  ASSERT_TRUE(second.Succeeded());

  pub::LoadAddinUserConfig();
  EXPECT_EQ(settings.RecentStyles(), (std::vector<WideString>{u"APA", u"Nature", u"Author-Date"}));
  EXPECT_EQ(settings.StyleName(), u"APA");
  EXPECT_TRUE(settings.AutoStart());
}

}  // namespace
}  // namespace qzw::wa
