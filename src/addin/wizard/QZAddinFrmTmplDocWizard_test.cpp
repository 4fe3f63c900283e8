/*
 * Checks the wizard at three depths: by calling its handlers on a document written in the
 * fixture's markup, by running it through a scripted dialog, and by feeding text commands to the
 * terminal host. Authors reach a wizard through the file, so a test stores them with Know before
 * it shows one. Show replaces the document, operator and wizard together, while the run tests let
 * RunDocTemplateWizard make its own. Results are read back from the wizard's lists, the visible
 * text of the document and the saved file.
 */
#include "addin/wizard/QZAddinFrmTmplDocWizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "addin/wizard/QZAddinFrmTmplAuthorEditor.h"
#include "base/QZXSysPath.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"
#include "wordstore/WordAutomation.h"
#include "wordstore/WordFixture_test.h"

namespace qz::addin {
namespace {

using qz::hosts::IDialogViewModel;
using qz::hosts::mrCancel;
using qz::hosts::mrOk;
using qz::hosts::TScriptedUserInterface;
using qz::hosts::word::IWordDocument;
using qz::hosts::word::TRef;

// Both macros rely on the joining of neighbouring literals, so their arguments must be u""
// literals and not variables. MARK(u"Funding") gives a field that shows its own name as
// "[Funding]"; HOLD takes the shown text separately.
#define MARK(name) u"{F| ADDIN QZ.Tep [" name u"]|[" name u"]}"
#define HOLD(keyword, shown) u"{F| ADDIN QZ.Tep [" keyword u"]|" shown u"}"

constexpr WideStringView kTag = u"{V:QZTag|Bibrix Template}";

// A template with every kind but 10 filled: title, running title in the header, page header in
// the footer, authors, affiliations, correspondence, keywords and MeSH keywords, and two
// optional sections.
constexpr WideStringView kTemplate =
    u"{H|" HOLD(u"Insert Running Title", u"[running]") u"}"
    u"{H:f|" HOLD(u"Insert Page Header", u"[page]") u"}"
    HOLD(u"Insert Title here", u"[title]") u"¶"
    HOLD(u"Insert Names of Author(s)", u"[authors]") u"¶"
    HOLD(u"Insert Affiliation information", u"[affiliations]") u"¶"
    u"Contact: " HOLD(u"Insert Corresponding Author information", u"[contact]") u"¶"
    u"Keywords: " HOLD(u"Insert Keywords", u"[keywords]") u"¶"
    u"MeSH: " HOLD(u"Insert MeSH Keywords", u"[mesh]") u"¶"
    u"Methods{¶:st=Heading 1}" MARK(u"Methods") u"¶"
    u"Funding: " MARK(u"Funding") u"¶"
    u"End.¶"
    u"{P:5|Journal paper\r\nFill in every step.}{V:QZTag|Bibrix Template}";

class TemplateWizardTest : public wordstore::test::WordFixture {
 protected:
  // Know saves the authors to a file, so the folder for it has to exist before a test body starts.
  TemplateWizardTest() { WideForceDirectories(GetConfigFolder()); }

  // The address differs from the built-in one, so a test can tell that the setting is used. The
  // policy is a copy of the fixture's, shared with the operator of a run.
  TTemplateWizardContext Context() {
    return {Dialogs, Config, u"https://mesh.example.org/",
            std::make_shared<wordstore::TWordStorePolicy>(Classic)};
  }

  // A known author in the file.
  void Know(const char16_t* first, const char16_t* last, const char16_t* affiliation = u"") {
    TQZTemplateAuthor& a = Config.TemplateAuthors().Add();
    a.SetFirstName(first);
    a.SetLastName(last);
    a.SetAffiliation(affiliation);
    // Saved at once, because the wizard loads its list from the file when it is shown. Saving
    // writes all the authors held so far, with any changes made to them since the last call.
    Config.Save();
  }

  // A wizard shown on the document, as the run shows it.
  TAddinFrmTmplDocWizard& Show(WideStringView markup) {
    // Each call replaces the document, the operator and the wizard, so a reference returned by an
    // earlier call must not be used afterwards.
    Doc = NewDoc(markup);
    Op = std::make_unique<TTemplateOperater>();
    Op->SetDocument(Doc);
    Wizard = std::make_unique<TAddinFrmTmplDocWizard>(Context(), *Op);
    // Calls the show handler directly, so no dialog and no script are needed.
    Wizard->TntFormShow();
    return *Wizard;
  }

  // Sets the flags without going through SelectRow, so AuthorsFocus does not move; a test that
  // edits sets it by itself. Being static, it can also be called from the dialog scripts, which
  // capture nothing.
  static void Select(std::vector<TAddinFrmTmplDocWizard::TAuthorEntry>& list,
                     std::initializer_list<int> rows) {
    for (auto& e : list) e.Selected = false;
    for (int row : rows) list.at(static_cast<size_t>(row)).Selected = true;
  }
  static std::string Names(const std::vector<TAddinFrmTmplDocWizard::TAuthorEntry>& list) {
    std::string text;
    for (const auto& e : list) {
      text += (text.empty() ? "" : "|") + WideToUTF8(e.Text);
      // Marks an entry whose cached text no longer matches its author, so that each comparison of
      // names also proves that the two agree after a reload.
      if (e.Text != e.Author->DisplayName()) text += "(stale)";
    }
    return text;
  }
  std::string Text() const { return WideToUTF8(Doc->Content()->VisibleText()); }

  test::TScratchFolders Dir;
  TScriptedUserInterface UI;
  TQZConfigAddinUser Settings;
  // Holds on to the two objects above, which therefore have to be declared first.
  TAddinDialogContext Dialogs{UI, Settings};
  TQZConfigTemplateInfo Config;
  TRef<IWordDocument> Doc;
  std::unique_ptr<TTemplateOperater> Op;
  // Declared after the operator and so destroyed before it, as the wizard refers to the operator.
  std::unique_ptr<TAddinFrmTmplDocWizard> Wizard;
};

TEST_F(TemplateWizardTest, StepsPanelsAndKeywordBoxFollowTheKindsFound) {
  // The cases vary which placeholder kinds are present. Kind 4 or kind 5 alone brings the fourth
  // step, but only kind 5 brings the button and the lower box. Without either, the box keeps its
  // default height of 241.
  struct Case {
    const char* Name;
    const char16_t* Markup;
    int Steps;
    bool Title, Running, Page;
    int KeywordsHeight;
    bool MeSH;
  } cases[] = {
      {"everything", kTemplate.data(), 4, true, true, true, 207, true},
      {"keywords without MeSH", HOLD(u"Insert Keywords", u"k") u"¶", 4, false, false, false, 241,
       false},
      {"MeSH alone", HOLD(u"Insert MeSH Keywords", u"k") u"¶", 4, false, false, false, 207, true},
      {"no keywords", HOLD(u"Insert Title", u"t") u"¶{H|" HOLD(u"Insert Page Header", u"p") u"}",
       3, true, false, true, 241, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAddinFrmTmplDocWizard& w = Show(c.Markup);
    ASSERT_EQ(static_cast<int>(w.Steps.size()), c.Steps);
    EXPECT_EQ(w.Steps[2], u"Secations");
    EXPECT_EQ(w.StepIndex, 0);
    EXPECT_EQ(w.StepText, u"Title");
    EXPECT_EQ(w.TitleVisible, c.Title);
    EXPECT_EQ(w.RunningHeaderVisible, c.Running);
    EXPECT_EQ(w.PageHeaderVisible, c.Page);
    EXPECT_EQ(w.KeywordsHeight, c.KeywordsHeight);
    EXPECT_EQ(w.MeSHVisible, c.MeSH);
    // Next stops at the last step; Back at the first.
    for (int i = 0; i < 6; ++i) w.actNextExecute();
    // Six presses are more than the longest wizard has steps, so the index has to be held at the
    // end: 3 with four steps, 2 with three.
    EXPECT_EQ(w.StepIndex, c.Steps - 1);
    EXPECT_EQ(w.PageIndex, c.Steps - 1);
    EXPECT_EQ(w.StepText, c.Steps == 4 ? u"Keywords" : u"Secations");
    for (int i = 0; i < 6; ++i) w.actBackExecute();
    EXPECT_EQ(w.PageIndex, twpTitle);
  }
}

TEST_F(TemplateWizardTest, CommentHeadingAndSections) {
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  EXPECT_EQ(w.Comment, u"Journal paper\r\nFill in every step.");
  // "Journal paper" has 13 characters, and the carriage return after it counts as well.
  EXPECT_EQ(w.CommentHeadingLength, 14);
  // The numbers count the sections from 1 in document order, and each one starts checked.
  EXPECT_EQ(w.Sections, (std::vector<TSectionCheckItem>{{u"Methods", 1, true},
                                                        {u"Funding", 2, true}}));
  // The line break stands at index 1, and a heading of one character is too short to count. This
  // call replaces the wizard behind w, which is not used from here on.
  EXPECT_EQ(Show(u"x¶{P:5|A\r\nshort heading}").CommentHeadingLength, 0);
  EXPECT_EQ(Show(u"x¶").Comment, u"");
}

TEST_F(TemplateWizardTest, EnabledStates) {
  Know(u"Ann", u"Lee");
  Know(u"Bo", u"Wu");
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  using A = TTemplateWizardActions;
  // Builds the expected state from eight flags and leaves Import at its default of true, so each
  // comparison also checks that Import stays on.
  auto actions = [](bool edit, bool del, bool join, bool remove, bool up, bool down, bool back,
                    bool next) {
    A a;
    a.Edit = edit, a.Delete = del, a.Join = join, a.Remove = remove, a.MoveUp = up,
    a.MoveDown = down, a.Back = back, a.Next = next;
    return a;
  };
  // With nothing selected on the first step, only Next is on.
  EXPECT_EQ(w.UpdateActions(), actions(false, false, false, false, false, false, false, true));
  Select(w.Authors, {0});
  EXPECT_EQ(w.UpdateActions(), actions(true, true, true, false, false, false, false, true));
  Select(w.Authors, {0, 1});
  w.actJoinExecute();
  // Two known authors are selected, so Edit is off while Delete and Join stay on. The authors just
  // joined arrive unselected, which keeps Remove and the moves off.
  EXPECT_EQ(w.UpdateActions(), actions(false, true, true, false, false, false, false, true));
  Select(w.PaperAuthors, {1});
  w.actNextExecute();
  // One selected paper author turns on Remove and both moves, and the second step turns on Back.
  EXPECT_EQ(w.UpdateActions(), actions(false, true, true, true, true, true, true, true));
  Select(w.PaperAuthors, {0, 1});
  w.actNextExecute();
  w.actNextExecute();
  // Two selected paper authors still allow Remove but no move. Two more presses of Next have
  // reached the last of four steps, so Next is off.
  EXPECT_EQ(w.UpdateActions(), actions(false, true, true, true, false, false, true, false));
  EXPECT_TRUE(w.Actions().Import);
}

TEST_F(TemplateWizardTest, JoinTwiceMoveAndRemove) {
  Know(u"Ann", u"Lee");
  Know(u"Bo", u"Wu");
  Know(u"Cy", u"Ma");
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  EXPECT_EQ(Names(w.Authors), "Lee,Ann|Wu,Bo|Ma,Cy");
  // The rows are named in reverse on purpose: joining follows the known list, so Lee comes before
  // Ma.
  Select(w.Authors, {2, 0});
  w.actJoinExecute();
  w.actJoinExecute();  // already there: nothing twice
  EXPECT_EQ(Names(w.PaperAuthors), "Lee,Ann|Ma,Cy");
  Select(w.Authors, {1});
  // The double click joins the selected author at the end of the paper list, behind those already
  // there.
  w.lstAuthorsDblClick();
  EXPECT_EQ(Names(w.PaperAuthors), "Lee,Ann|Ma,Cy|Wu,Bo");

  // Move Down with the last entry alone selected does nothing; Move Up carries the selection.
  Select(w.PaperAuthors, {2});
  w.actMoveDownExecute();
  EXPECT_EQ(Names(w.PaperAuthors), "Lee,Ann|Ma,Cy|Wu,Bo");
  w.actMoveUpExecute();
  EXPECT_EQ(Names(w.PaperAuthors), "Lee,Ann|Wu,Bo|Ma,Cy");
  // The flag travels with the entry, which is why the next moves need no new selection.
  EXPECT_TRUE(w.PaperAuthors[1].Selected);
  w.actMoveUpExecute();
  // The first of the two calls brings Wu to the top; the second finds no selected entry from index
  // 1 on.
  w.actMoveUpExecute();  // at the top: nothing
  EXPECT_EQ(Names(w.PaperAuthors), "Wu,Bo|Lee,Ann|Ma,Cy");
  w.actMoveDownExecute();
  EXPECT_EQ(Names(w.PaperAuthors), "Lee,Ann|Wu,Bo|Ma,Cy");

  // Both ends are removed in one call, which leaves the middle entry.
  Select(w.PaperAuthors, {0, 2});
  w.actRemoveExecute();
  EXPECT_EQ(Names(w.PaperAuthors), "Wu,Bo");
  Select(w.PaperAuthors, {});
  w.lstPaperAuthorDblClick();  // nothing selected: nothing removed
  EXPECT_EQ(Names(w.PaperAuthors), "Wu,Bo");
}

TEST_F(TemplateWizardTest, DeleteRefusesAuthorsOfThePaperAndDeletesTheOthers) {
  Know(u"Ann", u"Lee");
  Know(u"Bo", u"Wu");
  Know(u"Cy", u"Ma");
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  Select(w.Authors, {1});
  w.actJoinExecute();
  // All three are selected while Wu, at row 1, is in the paper, so one call has to delete and to
  // refuse.
  Select(w.Authors, {0, 1, 2});
  Services.MessageBoxes.Answers = {7};  // No: nothing deleted, the file saved all the same
  w.actDeleteExecute();
  EXPECT_EQ(Names(w.Authors), "Lee,Ann|Wu,Bo|Ma,Cy");
  Services.MessageBoxes.Answers = {6};  // Yes
  w.actDeleteExecute();
  EXPECT_EQ(Names(w.Authors), "Wu,Bo");
  // One question answered with No, one answered with Yes, and one message for the author that was
  // refused.
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 3u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Text, u"Confirm delete?");
  EXPECT_EQ(Services.MessageBoxes.Calls[2].Text,
            u"You can not delete a author which is in paper author list now.");
  // A second settings object reads the file, so the check does not depend on what the wizard or
  // Config still hold in memory.
  TQZConfigTemplateInfo stored;
  stored.LoadFromFile(stored.DefaultFileName());
  ASSERT_EQ(stored.TemplateAuthors().Count(), 1);
  EXPECT_EQ(stored.TemplateAuthors().Items(0).DisplayName(), u"Wu,Bo");
}

TEST_F(TemplateWizardTest, NewAndEditDuringARunKeepThePaperListWhole) {
  Know(u"Ann", u"Lee", u"Botany");
  Know(u"Bo", u"Wu", u"Soils");
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  Select(w.Authors, {0, 1});
  w.actJoinExecute();
  // Keeps the object from before the reloads, to show later that a reload makes new objects and
  // leaves the old ones as they were.
  const TTemplateAuthorRef heldBefore = w.PaperAuthors[0].Author;

  // The wizard passes the foreground window to the editor; the number only has to be one that can
  // be recognized in the script below.
  Services.Windows.Foreground = 55;
  // A scripted dialog names the kind it expects, the action to run on its model and the result to
  // give. It must be queued before the call that opens the dialog.
  UI.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor",
                             [](IDialogViewModel& model) {
                               auto& e = dynamic_cast<TAddinFrmTmplAuthorEditor&>(model);
                               EXPECT_EQ(e.AddinHandle, 55);
                               e.First = u"Cy";
                               e.Last = u"Ma";
                             },
                             mrOk});
  w.actNewExecute();
  EXPECT_EQ(Names(w.Authors), "Lee,Ann|Wu,Bo|Ma,Cy");

  // The reload after New set the focus to -1, and Edit does nothing without one.
  w.AuthorsFocus = 0;
  UI.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor",
                             [](IDialogViewModel& model) {
                               auto& e = dynamic_cast<TAddinFrmTmplAuthorEditor&>(model);
                               // Shows that the editor was opened on the focused author and not
                               // empty as for New.
                               EXPECT_EQ(e.Last, u"Lee");
                               e.Last = u"Lee-Wu";
                               e.Afflication = u"Plant Science";
                             },
                             mrOk});
  w.actEditExecute();
  EXPECT_EQ(Names(w.Authors), "Lee-Wu,Ann|Wu,Bo|Ma,Cy");
  // The paper's entries moved onto the reloaded authors; the one held before stays whole.
  EXPECT_EQ(Names(w.PaperAuthors), "Lee-Wu,Ann|Wu,Bo");
  // Compares references, not names: joining looks an author up by reference, so equal names would
  // not be enough to prevent a second entry.
  EXPECT_EQ(w.PaperAuthors[0].Author, w.Authors[0].Author);
  EXPECT_EQ(heldBefore->LastName(), u"Lee");

  // Joining the edited author again adds nothing, and the paper writes the edited names.
  Select(w.Authors, {0});
  w.actJoinExecute();
  EXPECT_EQ(Names(w.PaperAuthors), "Lee-Wu,Ann|Wu,Bo");
  w.WriteDocument();
  // The numbers stand for the two affiliations, which differ. The new name and the new affiliation
  // show that the writing uses the reloaded author.
  EXPECT_NE(Text().find("Lee-Wu,Ann 1*, Wu,Bo 2**"), std::string::npos) << Text();
  EXPECT_NE(Text().find("1Plant Science, 2Soils"), std::string::npos) << Text();

  // A cancelled editor reloads nothing.
  UI.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor", nullptr, mrCancel});
  const TTemplateAuthorRef before = w.Authors[0].Author;
  w.actNewExecute();
  EXPECT_EQ(w.Authors[0].Author, before);
}

TEST_F(TemplateWizardTest, MeSHBrowserOpensTheSetting) {
  TAddinFrmTmplDocWizard& w = Show(kTemplate);
  w.btnMeSHClick();
  ASSERT_EQ(Services.Shell.Opens.size(), 1u);
  EXPECT_EQ(Services.Shell.Opens[0].Target, u"https://mesh.example.org/");
  EXPECT_EQ(Services.Shell.Opens[0].Parameters, u"");
}

// The wizard writes the kinds in its order, through the operator's writers.
class RecordingOperator : public TTemplateOperater {
 public:
  // These replacements only note the call and leave the document alone. Scanning is not replaced,
  // so the wizard still gets its steps and sections from a real document.
  void SetPaperAuthors(const std::vector<TTemplateAuthorRef>& authors) override {
    Calls.push_back("authors " + std::to_string(authors.size()));
  }
  void WriteTextKind(int kind, WideStringView text) override {
    Calls.push_back("text " + std::to_string(kind) + " " + WideToUTF8(text));
  }
  void WriteAuthorKind(int kind) override { Calls.push_back("author " + std::to_string(kind)); }
  void DeleteUncheckedSections(const std::vector<TSectionCheckItem>& list) override {
    Calls.push_back("unchecked " + std::to_string(list.size()));
  }
  void DeleteEmptySections() override { Calls.push_back("empty"); }
  std::vector<std::string> Calls;
};

TEST_F(TemplateWizardTest, WritingOrder) {
  Know(u"Ann", u"Lee");
  RecordingOperator op;
  // The operator is given its document before the wizard is shown, since showing scans it. It is
  // also declared before the wizard, which refers to it.
  op.SetDocument(NewDoc(kTemplate));
  TAddinFrmTmplDocWizard w(Context(), op);
  w.TntFormShow();
  Select(w.Authors, {0});
  w.actJoinExecute();
  w.FullTitle = u"T";
  w.RunningHeader = u"R";
  w.PageHeader = u"P";
  w.Keywords = u"K";
  w.WriteDocument();
  // The authors come before all the kinds, and both keyword kinds get the same text. The kinds
  // follow the writing order, in which 12 stands before 11. The number after "unchecked" is the
  // length of the whole list, as both sections are still checked.
  EXPECT_EQ(op.Calls, (std::vector<std::string>{
                          "authors 1", "text 1 T", "text 2 R", "text 3 P", "author 6",
                          "author 7", "author 8", "author 9", "author 12", "author 11",
                          "author 13", "text 4 K", "text 5 K", "unchecked 2", "empty"}));
}

TEST_F(TemplateWizardTest, TemplateDocumentsAreTaggedExactly) {
  // The tag may follow other variables, but its name and value must match in each character:
  // another letter case or a trailing blank is enough to miss.
  struct Case {
    const char16_t* Markup;
    bool Template;
  } cases[] = {
      {u"x¶{V:QZTag|Bibrix Template}", true},
      {u"x¶{V:a|b}{V:QZTag|Bibrix Template}", true},
      {u"x¶{V:QZTag|Bibrix template}", false},
      {u"x¶{V:qztag|Bibrix Template}", false},
      {u"x¶{V:QZTag|Bibrix Template }", false},
      {u"x¶", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemplateDocument(*NewDoc(c.Markup)), c.Template) << WideToUTF8(c.Markup);
  }
}

TEST_F(TemplateWizardTest, CancelClosesTheNewDocumentUnsaved) {
  Doc = NewDoc(kTemplate);
  UI.DialogScript.push_back({u"TAddinFrmTmplDocWizard",
                             [](IDialogViewModel& model) {
                               dynamic_cast<TAddinFrmTmplDocWizard&>(model).FullTitle = u"Lost";
                             },
                             mrCancel});
  // Taken with the template document already open, so a closed document makes the count one lower.
  const int before = App->Documents()->Count();
  OnTemplateDocument(Context(), Doc);
  EXPECT_EQ(App->Documents()->Count(), before - 1);
  // The single line shows that the wizard opened and was cancelled, not that the document was
  // closed for some other reason.
  EXPECT_EQ(UI.Log, std::vector<WideString>{u"Dialog TAddinFrmTmplDocWizard -> cancel"});

  // A document without the tag is left alone.
  auto plain = NewDoc(u"x¶");
  OnTemplateDocument(Context(), plain);
  // The plain document brings the count back up to its old value. Had it been closed too, the
  // count would be one lower.
  EXPECT_EQ(App->Documents()->Count(), before);
}

TEST_F(TemplateWizardTest, OkFillsTheDocumentAndSavesTheAuthors) {
  Know(u"Ann", u"Lee", u"Botany");
  Know(u"Bo", u"Wu", u"Soils");
  Doc = NewDoc(kTemplate);
  UI.DialogScript.push_back({u"TAddinFrmTmplDocWizard",
                             [](IDialogViewModel& model) {
                               auto& w = dynamic_cast<TAddinFrmTmplDocWizard&>(model);
                               w.FullTitle = u"Plants in winter";
                               w.RunningHeader = u"Winter plants";
                               w.PageHeader = u"J. Bot. 2026";
                               Select(w.Authors, {1, 0});
                               w.actJoinExecute();
                               // Sections[1] is the Funding section, which starts checked.
                               w.Sections[1].Checked = false;  // no funding section
                               w.Keywords = u"frost; leaves";
                             },
                             mrOk});
  // Called directly and not through OnTemplateDocument, so the return value for OK can be checked
  // too.
  EXPECT_TRUE(RunDocTemplateWizard(Context(), 9, Doc));
  // The unchecked Funding paragraph is gone with its label, while the checked Methods section
  // keeps its placeholder text. Both keyword lines carry the one text that was entered. The
  // authors stand in the order of the known list, although the script names row 1 first.
  EXPECT_EQ(Text(),
            "Plants in winter\r"
            "Lee,Ann 1*, Wu,Bo 2**\r"
            "1Botany, 2Soils\r"
            "Contact:  * **\r"
            "Keywords: frost; leaves\r"
            "MeSH: frost; leaves\r"
            "Methods\r[Methods]\r"
            "End.\r");
}

// The sample template of the demo, filled through the wizard with scripted answers and saved
// as the paper; the same paper from the template as another word processor saves it again,
// every field code without its leading blank.
TEST_F(TemplateWizardTest, SampleTemplateBecomesAPaper) {
  Know(u"Ann", u"Lee", u"Department of Botany, Springfield University");
  TQZTemplateAuthor& ann = Config.TemplateAuthors().Items(0);
  ann.SetTitle(u"Dr.");
  ann.SetDegree(u"PhD");
  ann.SetEMail(u"ann.lee@example.org");
  ann.SetAddress(u"1 Main Street, Springfield");
  // This second call also saves what was set on the first author since his own save; without it
  // the title and the address would never reach the file that the wizard loads.
  Know(u"Bo", u"Wu", u"Institute of Soil Science");
  const std::string sample = std::string(QZ_SOURCE_DIR) + "/samples/PaperTemplate.rtf";
  const std::string resaved = Dir.Dir() + "PaperTemplateResaved.rtf";
  std::string bytes = test::ReadFileBytes(sample);
  const std::string blank = "\\fldinst { ADDIN";
  // The search text ends in " ADDIN", six characters, so its size of 16 less 6 gives offset 10,
  // the blank to be removed. Once it is gone the text no longer matches at that place, and the
  // next search from there moves on.
  for (size_t at = bytes.find(blank); at != std::string::npos; at = bytes.find(blank, at)) {
    bytes.erase(at + blank.size() - 6, 1);
  }
  // Stops the test when some field code kept its blank, since the second round would then not try
  // the other form throughout.
  ASSERT_EQ(bytes.find(" ADDIN"), std::string::npos);
  test::WriteFileBytes(resaved, bytes);
  // Both files run through the same steps and the same expectations, so the blank in the field
  // codes must make no difference.
  for (const std::string& file : {sample, resaved}) {
    SCOPED_TRACE(file);
    // A new document made from the template, as the word processor makes it.
    Doc = App->Documents()->Add(SysPathToWide(file));
    ASSERT_TRUE(IsTemplateDocument(*Doc));

    UI.DialogScript.push_back(
        {u"TAddinFrmTmplDocWizard",
         [](IDialogViewModel& model) {
           // The script works by control ids only and goes from page to page with btnNext before
           // it touches a page's controls, because the input methods ask CanAct first.
           auto& w = dynamic_cast<TAddinFrmTmplDocWizard&>(model);
           EXPECT_EQ(w.Steps.size(), 4u);
           EXPECT_EQ(w.CommentHeadingLength, 23);  // "Journal paper template"
           EXPECT_TRUE(w.SetText(u"redtFullTitle", u"Frost and the leaves of winter oaks"));
           EXPECT_TRUE(w.SetText(u"edtRunningHeader", u"Frost and oak leaves"));
           EXPECT_TRUE(w.SetText(u"edtPageHeader", u"J. Plant Sci. 2026"));
           EXPECT_TRUE(w.Press(u"btnNext"));
           EXPECT_TRUE(w.SelectRow(u"lstAuthors", 0));
           // The extending click adds the second row to the first; a plain one would replace it,
           // and just one author would be joined.
           EXPECT_TRUE(w.SelectRow(u"lstAuthors", 1, true));
           EXPECT_TRUE(w.Press(u"btnJoin"));
           EXPECT_TRUE(w.Press(u"btnNext"));
           std::vector<WideString> captions;
           for (const auto& item : w.Sections) captions.push_back(item.Caption);
           EXPECT_EQ(captions,
                     (std::vector<WideString>{u"Acknowledgements", u"Funding", u"Appendix"}));
           // All sections start checked, so one toggle each takes out Funding and Appendix and
           // leaves Acknowledgements.
           EXPECT_TRUE(w.Toggle(u"chklstSecations.2"));
           EXPECT_TRUE(w.Toggle(u"chklstSecations.3"));
           EXPECT_TRUE(w.Press(u"btnNext"));
           EXPECT_TRUE(w.SetText(u"redtKeywors", u"frost; oak; leaf"));
           EXPECT_TRUE(w.Press(u"btnOK"));
         },
         qz::hosts::mrNone});
    // The script entry ends with mrNone, so the OK comes from the btnOK press inside it, which
    // runs the same path as a user's press.
    OnTemplateDocument(Context(), Doc);
    const std::string text = Text();
    // Looks for parts and not the whole text. The contact line still shows the template's own
    // hint, and the checked section keeps its text.
    for (const char* part :
         {"Frost and the leaves of winter oaks\r", "Dr. Lee,Ann 1*, Wu,Bo 2**\r",
          "1Department of Botany, Springfield University, 2Institute of Soil Science\r",
          "Keywords: frost; oak; leaf\r", "MeSH terms: frost; oak; leaf\r", "First author: Lee\r",
          "Contact: [E-mail, telephone and fax]", "Acknowledgements\r[Thank those who helped]\r"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    }
    // The template cannot know how many authors follow the first: it claims no "et al.".
    for (const char* gone : {"Funding", "Name the grants", "Appendix", "Supplementary", "et al."}) {
      EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in\n" << text;
    }

    const std::string paper = Dir.Dir() + "paper.rtf";
    Doc->SaveAs(SysPathToWide(paper));
    auto reopened = App->Documents()->Open(SysPathToWide(Dir.Dir() + "paper.rtf"));
    // The paper has to read the same after it is saved and opened again.
    EXPECT_EQ(WideToUTF8(reopened->Content()->VisibleText()), text);
    TRef<qz::hosts::word::IWordRange> header;
    // The running header and the page header lie outside the main content, so the comparison above
    // does not cover them. Each is fetched from its own story of the reopened file.
    ASSERT_TRUE(wordstore::GetStoryRange(*reopened, header, qz::hosts::word::wdPrimaryHeaderStory));
    EXPECT_EQ(WideToUTF8(header->VisibleText()), "Frost and oak leaves\r");
    TRef<qz::hosts::word::IWordRange> footer;
    ASSERT_TRUE(wordstore::GetStoryRange(*reopened, footer, qz::hosts::word::wdPrimaryFooterStory));
    EXPECT_EQ(WideToUTF8(footer->VisibleText()), "J. Plant Sci. 2026\r");
  }
}

// The terminal host drives the wizard and the author editor by the controls' ids, as the demo
// answers them from a script.
TEST_F(TemplateWizardTest, TerminalScriptFillsTheSampleTemplate) {
  Know(u"Ann", u"Lee", u"Botany");
  // One command a line, in the order a user would work. The first "ok" closes the author editor
  // that btnNew opened, the last one the wizard. Rows count from 1 here. A plain select drops the
  // row chosen before, so each author is selected and joined in turn. The lone numbers jump to a
  // step: 4 for the keywords, then back to 3 for the sections.
  std::istringstream script(
      "set redtFullTitle Frost and oak leaves\n"
      "press btnNext\n"
      "press btnNew\n"
      "set edtFirst Bo\n"
      "set edtLast Wu\n"
      "set edtAfflication Soils\n"
      "ok\n"
      "select lstAuthors 1\n"
      "press btnJoin\n"
      "select lstAuthors 2\n"
      "press btnJoin\n"
      "4\n"
      "set redtKeywors frost\n"
      "3\n"
      "toggle chklstSecations.2\n"
      "toggle chklstSecations.3\n"
      "ok\n");
  std::ostringstream shown;
  qz::hosts::TTerminalUserInterface terminal;
  terminal.Input = &script;
  terminal.Output = &shown;
  TAddinDialogContext dialogs{terminal, Settings};
  // Leaves out the address and the policy, so this run uses the defaults for both.
  TTemplateWizardContext context{dialogs, Config};
  Doc = App->Documents()->Add(AsciiToWide(QZ_SOURCE_DIR) + u"/samples/PaperTemplate.rtf");
  OnTemplateDocument(context, Doc);
  const std::string text = Text();
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with these lines. The output of the dialogs is printed with a failure to show which
  // command went wrong.
  EXPECT_EQ(text.rfind("Frost and oak leaves\rLee,Ann 1*, Wu,Bo 2**\r1Botany, 2Soils\r", 0), 0u)
      << text << "\n" << shown.str();
  EXPECT_NE(text.find("Keywords: frost\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("Funding"), std::string::npos) << text;
  EXPECT_NE(shown.str().find("Dialog Bibrix Document Template -> ok"), std::string::npos)
      << shown.str();
  EXPECT_NE(shown.str().find("Dialog Author Editor -> ok"), std::string::npos);
  // Read anew from the file: the author made in the middle of the wizard is stored beside the
  // first one.
  TQZConfigTemplateInfo stored;
  stored.LoadFromFile(stored.DefaultFileName());
  EXPECT_EQ(stored.TemplateAuthors().Count(), 2);
}

}  // namespace
}  // namespace qz::addin
