/*
 * Runs the Edit Citation dialog from opening to closing against a citation held in memory, with a
 * scripted user in place of the screen. A test fills the citation with Build, then hands Show a
 * page and a step; the step gets the open dialog as a view model, selects rows, types and presses,
 * and may name the result that closes it. Afterwards the test looks at the citation, the logged
 * balloons and beeps, and the recorded message boxes. All of these belong to the fixture and carry
 * over from one Show to the next, so tests with several rounds reset what they check.
 */
#include "addin/ui/QZAddinFrmEditField.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/ui/DialogTestEnv_test.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/mainapp/MainApplication.h"
#include "platform/TextMeasurer.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;
using namespace qz::hosts::mainapp;

// A citation as the document keeps it: the group manager owns the groups, the citation lists its
// own; the references are held by the groups alone.
class TTestCitation : public IEditCitation {
 public:
  TFmtRefGroups& Groups() override { return FGroups; }
  TFmtRefGroup* AddNewGroup() override {
    // FManager takes the group and FGroups lists the same object, so clearing FGroups empties the
    // citation while the groups live on.
    TFmtRefGroup* group = FManager.Add(TFmtRefGroup::New());
    group->SetCitation(reinterpret_cast<TObject*>(this));
    return FGroups.Add(group);
  }
  bool UseSecondaryTemplates() const override { return FSecond; }
  void SetUseSecondaryTemplates(bool value) override { FSecond = value; }
  WideString CommentText() override { return Comment; }
  void SetCommentText(const WideString& text) override { Comment = text; }

  // The references' titles, group by group: "A B | C".
  std::string Layout() const {
    // Every title brings a leading space and every group but the first a leading bar. Groups (A,
    // B) and (C) give " A B | C", an empty second group leaves " A B |", and two empty groups give
    // " |".
    std::string out;
    for (int32_t g = 0; g < FGroups.Count(); ++g) {
      if (g) out += " |";
      const TFmtReferences& refs = FGroups.Items(g)->References();
      for (int32_t i = 0; i < refs.Count(); ++i)
        out += " " + qz::WideToUTF8(refs.GetItems(i)->Title());
    }
    return out;
  }

  // Declared before FGroups and so destroyed after it: the list does not outlive the groups it
  // points to.
  TFmtRefGroupStore FManager;
  TFmtRefGroups FGroups;
  bool FSecond = false;
  WideString Comment;
};

// Joins the test citation to a started main application whose library has one database, db1. Build
// must run before Show, since the dialog works on the groups it finds.
class EditCitation : public ::testing::Test, public test::TDialogTest {
 protected:
  EditCitation() {
    FHeaders.Add(u"RefListMain", itRef)->Add(u"title")->SetTitle(u"Title");
    Context.ListHeaders = &FHeaders;
    Main->Library().AddDatabase(u"db1");
    Main->Start();
    // Running is asked at each call, so a test that stops the main application gets no host from
    // the next bind on.
    Context.BindHost = [this]() -> std::shared_ptr<IQZInternals> {
      if (!Main->Running()) return nullptr;
      std::shared_ptr<IQZInternals> internals;
      ComQuery<IQZHost>(Main->HostObject(), IID_IQZHost)->Internals(internals);
      return internals;
    };
  }

  // Groups of references titled by the letters: {"AB", "C"} makes (A, B) and (C). Each is a
  // record of the library too.
  void Build(std::initializer_list<const char*> groups) {
    for (const char* letters : groups) {
      TFmtRefGroup* group = FCitation.AddNewGroup();
      for (const char* c = letters; *c; ++c) {
        auto record = MakeItem<TReference>();
        record->SetTitle(qz::UTF8ToWide(std::string(1, *c)));
        // The citation's copy is made from the record as Store answers it, not from the local one,
        // so it agrees with the library on anything that storing fills in.
        const TReference* stored = Main->Library().FindDatabase(u"db1")->Store(*record);
        auto ref = MakeItem<TFmtReference>();
        ref->Assign(*stored);
        ref->SetDBUID(u"db1");
        // The local handle ends with this pass of the loop; from here on the group keeps the
        // reference alive.
        group->AddReference(ref.get());
      }
    }
  }

  bool Show(TEditCitationPage page, std::vector<TScriptedUserInterface::TDialogStep> steps,
            bool enableSecond = true) {
    // Replaces the whole script, so steps do not pile up over several calls. A step that names no
    // result closes the dialog with OK, which is why such calls are expected to answer true.
    UI.DialogScript.assign(steps.begin(), steps.end());
    return TAddinFrmEditField::ShowForm(Context, 0x50, FCitation, page, enableSecond);
  }
  static TAddinFrmEditField& Form(IDialogViewModel& m) {
    // The cast is not checked, so use this only in steps that run while the Edit Citation dialog
    // is the open one.
    return static_cast<TAddinFrmEditField&>(m);
  }
  // The balloons shown, their messages only.
  std::vector<WideString> Notes() const {
    std::vector<WideString> out;
    for (const WideString& line : UI.Log) {
      if (line.starts_with(u"Balloon Bibrix: ")) {
        // The prefix is 16 characters long and the message runs up to the first " at ", so a
        // message tested this way must not contain that sequence itself.
        out.push_back(line.substr(16, line.find(u" at ") - 16));
      }
    }
    return out;
  }

  test::ListsEnv FEnv;
  TScopedProcessObject<platform::ITextMeasurer> FMeasurer{
      platform::ProcessTextMeasurer, std::make_unique<platform::TFixedTextMeasurer>()};
  TQZListHeaderManager FHeaders;
  TTestCitation FCitation;
  std::shared_ptr<TMainApplication> Main = TMainApplication::Create();
};

// The tests compare this text whole, so it has to follow the dialog's wording to the letter.
const WideString kOrderNote =
    u"Setting the orders of in-text citations only takes effect with styles of \"Don't Sort\" "
    u"property in Citations.";
const WideString kNoneLeft =
    u"This in-text citation will be deleted after save since it has not references.";

TEST_F(EditCitation, MovingTheThirdReferenceToTheTopGivesEachReferenceItsOwnGroup) {
  Build({"ABC"});
  EXPECT_TRUE(Show(ecpReferences, {{u"TAddinFrmEditField", [](IDialogViewModel& m) {
                                      EXPECT_TRUE(m.SelectRow(u"lstReferences", 2, false));
                                      EXPECT_TRUE(m.Press(u"btnCitMoveUp"));
                                      EXPECT_TRUE(m.Press(u"btnCitMoveUp"));
                                      // Press answers true even here, because the button was
                                      // handled; only the beep counted below tells that nothing
                                      // moved.
                                      EXPECT_TRUE(m.Press(u"btnCitMoveUp"));  // at the top
                                    }}}));
  // One group of three went in and three groups of one come out: C passed B, then A, and saving
  // the changed order split the group.
  EXPECT_EQ(FCitation.Layout(), " C | A | B");
  // The note comes once; the move that could not be done beeps.
  EXPECT_EQ(Notes(), std::vector<WideString>{kOrderNote});
  EXPECT_EQ(std::count(UI.Log.begin(), UI.Log.end(), u"Beep"), 1);
}

TEST_F(EditCitation, DeletingEveryReferenceWarnsThatTheCitationGoes) {
  Build({"AB"});
  EXPECT_TRUE(Show(ecpReferences, {{u"", [](IDialogViewModel& m) {
                                      m.SelectRow(u"lstReferences", 0, false);
                                      // The last argument extends the selection, so one press
                                      // deletes both rows.
                                      m.SelectRow(u"lstReferences", 1, true);
                                      EXPECT_TRUE(m.Press(u"btnDelete"));
                                      EXPECT_FALSE(Form(m).DeleteEnabled());
                                    }}}));
  EXPECT_EQ(Notes(), std::vector<WideString>{kNoneLeft});
  // The bar stands before the second group, so the citation now has one more group than Build
  // made, both without references.
  EXPECT_EQ(FCitation.Layout(), " |");  // two empty groups: the caller deletes the citation
}

TEST_F(EditCitation, OnTheGroupsPageOnlyTheLastReferenceRowWarns) {
  Build({"AB"});
  // Rows: Group 1, A, B, Group 2 (added so there are as many groups as references).
  EXPECT_TRUE(Show(ecpGroups, {{u"", [&](IDialogViewModel& m) {
                                  m.SelectRow(u"lstGroups", 1, false);
                                  m.Press(u"btnDelete");
                                  EXPECT_TRUE(Notes().empty());
                                  // With A gone the rows are Group 1, B, Group 2, so row 1 is now
                                  // B, the last reference. Only this second deletion may bring the
                                  // note.
                                  m.SelectRow(u"lstGroups", 1, false);
                                  m.Press(u"btnDelete");
                                }}}));
  EXPECT_EQ(Notes(), std::vector<WideString>{kNoneLeft});
  // An emptied citation thus comes in two shapes: no groups at all from this page, but empty
  // groups from the references page. Code that looks for empty citations has to cope with both.
  EXPECT_EQ(FCitation.FGroups.Count(), 0);   // groups without rows drop out of the citation
  EXPECT_EQ(FCitation.FManager.Count(), 2);  // and stay with the document
}

TEST_F(EditCitation, MovesOnTheGroupsPageNeedAPlainSelection) {
  Build({"AB", "C"});
  EXPECT_TRUE(Show(ecpGroups, {{u"", [](IDialogViewModel& m) {
                                  // The rows start with Group 1, A, B, Group 2, C, numbered from
                                  // 0. Selecting a group together with one of its references is
                                  // the mixed selection that a move refuses with a beep.
                                  m.SelectRow(u"lstGroups", 0, false);  // Group 1
                                  m.SelectRow(u"lstGroups", 1, true);   // and A
                                  EXPECT_TRUE(m.Press(u"btnGrpMoveDown"));
                                  EXPECT_FALSE(Form(m).IsOrderDirty());
                                  m.SelectRow(u"lstGroups", 4, false);  // C
                                  m.Press(u"btnGrpMoveUp");             // into group 1
                                }}}));
  EXPECT_EQ(std::count(UI.Log.begin(), UI.Log.end(), u"Beep"), 1);
  // C stood first in group 2, so moving up takes it behind B into group 1. No bar follows, since
  // saving the changed order dropped the groups left without references.
  EXPECT_EQ(FCitation.Layout(), " A B C");
}

TEST_F(EditCitation, ClosingWithChangesAsksWhetherToSave) {
  struct TCase {
    const char* Name;
    bool Change;
    std::vector<int> Answers;
    bool Expected;
    size_t Questions;
  };
  // Each case closes the dialog with Cancel. Yes in the question turns that into a confirmed
  // close, so Show answers true; the last case scripts no answer and so gets the box's default.
  const TCase cases[] = {
      {"no change, no question", false, {}, false, 0},
      {"yes saves", true, {platform::IDYES}, true, 1},
      {"no discards", true, {platform::IDNO}, false, 1},
      {"the default is yes", true, {}, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FCitation.FGroups.Clear();  // a new citation; the old groups stay with the document
    Build({"A", "B"});
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers.assign(c.Answers.begin(), c.Answers.end());
    EXPECT_EQ(Show(ecpReferences, {{u"",
                                    [&](IDialogViewModel& m) {
                                      // No row is selected first, so the text goes to the
                                      // reference that is current on opening, A in the first
                                      // group, where the check below looks for it.
                                      if (c.Change) m.SetText(u"edtPages", u"12-14");
                                    },
                                    mrCancel}}),
              c.Expected);
    EXPECT_EQ(Services.MessageBoxes.Calls.size(), c.Questions);
    if (c.Questions) {
      EXPECT_EQ(Boxes().at(0), u"Bibrix: Save changes?");
      // The first button as default is the value zero in Win32, so it cannot be tested as a set
      // bit; the mask cuts out the default button's bits for the comparison.
      EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags & platform::MB_DEFMASK,
                platform::MB_DEFBUTTON1);
    }
    // Typed extras stay in the reference, saved or not.
    EXPECT_EQ(FCitation.FGroups.Items(0)->References().GetItems(0)->CitPages(),
              c.Change ? u"12-14" : u"");
  }
}

TEST_F(EditCitation, ExtrasGoToTheCurrentReferenceOrGroup) {
  Build({"AB"});
  TDialogControl groupPrefix;
  EXPECT_TRUE(Show(ecpGroups, {{u"", [&](IDialogViewModel& m) {
                                  // The first reference is focused: its extras are shown.
                                  EXPECT_TRUE(m.Toggle(u"chkCitOmitYear"));
                                  EXPECT_TRUE(m.SetText(u"edtCitSuffix", u", fig. 2"));
                                  EXPECT_FALSE(m.SetText(u"edtGrpPrefix", u"see "));  // hidden
                                  // Row 0 is the group itself. The group fields now take input,
                                  // and the reference's fields refuse it in turn.
                                  m.SelectRow(u"lstGroups", 0, false);
                                  EXPECT_TRUE(m.SetText(u"edtGrpPrefix", u"see "));
                                  EXPECT_FALSE(m.Toggle(u"chkCitOmitYear"));
                                  EXPECT_TRUE(Form(m).IsDirty());
                                  // Extras and order are tracked apart, so typing a prefix does
                                  // not cause the groups to be rebuilt on OK.
                                  EXPECT_FALSE(Form(m).IsOrderDirty());
                                  EXPECT_FALSE(Form(m).EditEnabled());  // a group row
                                }}}));
  const TFmtRefGroup& group = *FCitation.FGroups.Items(0);
  EXPECT_EQ(group.Prefix(), u"see ");
  EXPECT_TRUE(group.References().GetItems(0)->CitOmitYear());
  EXPECT_EQ(group.References().GetItems(0)->CitSuffix(), u", fig. 2");
  // The second, empty group was added on opening to match the two references. It stays because
  // only saving a changed order drops empty groups.
  EXPECT_EQ(FCitation.Layout(), " A B |");  // the order was not saved: nothing moved
}

TEST_F(EditCitation, CommentsAreSavedAndAnEmptyOneIsWrittenAsHash) {
  for (const char16_t* typed : {u"Compare the 1999 edition.", u""}) {
    FCitation.FGroups.Clear();  // a new citation; the old groups stay with the document
    Build({"A"});
    FCitation.Comment = u"old";
    TDialogControl shown, second;
    EXPECT_TRUE(Show(ecpComments, {{u"", [&](IDialogViewModel& m) {
                                      // One list of controls: begin and end of two
                                      // different lists would walk off the first.
                                      const auto controls = m.Controls();
                                      shown = *std::find_if(
                                          controls.begin(), controls.end(),
                                          [](auto& c) { return c.Id == u"edtCommentsComment"; });
                                      // Loading the existing text into the field must not count as
                                      // a change.
                                      EXPECT_FALSE(Form(m).IsCommentDirty());
                                      m.SetText(u"edtCommentsComment", typed);
                                    }}}));
    EXPECT_EQ(shown.Value, u"old");
    // For the empty text the first character is the terminating zero, so the expected comment is
    // the hash sign; otherwise it is the text as typed.
    EXPECT_EQ(FCitation.Comment, *typed ? WideString(typed) : WideString(u"#"));
  }
}

TEST_F(EditCitation, SecondaryTemplatesAreWrittenAtOnceWhereAllowed) {
  Build({"A"});
  // The answer false says more than that Cancel was pressed: had the toggle counted as an unsaved
  // change, the question would have come up, its default is yes, and Show would have answered
  // true.
  EXPECT_FALSE(
      Show(ecpReferences,
           {{u"", [](IDialogViewModel& m) { EXPECT_TRUE(m.Toggle(u"chkUseSecondTemplates")); },
             mrCancel}}));
  EXPECT_TRUE(FCitation.FSecond);  // also after Cancel
  EXPECT_FALSE(
      Show(ecpReferences,
           {{u"", [](IDialogViewModel& m) { EXPECT_FALSE(m.Toggle(u"chkUseSecondTemplates")); },
             mrCancel}},
           false));
  // The templates are allowed here, as enableSecond keeps its default; it is the page that hides
  // the box.
  EXPECT_FALSE(Show(ecpComments, {{u"",
                                   [](IDialogViewModel& m) {
                                     EXPECT_FALSE(m.Toggle(u"chkUseSecondTemplates"));  // hidden
                                   },
                                   mrCancel}}));
}

TEST_F(EditCitation, EditAndUpdateGoThroughTheMainApplicationAndKeepTheExtras) {
  Build({"AB"});
  TFmtReference* a = FCitation.FGroups.Items(0)->References().GetItems(0);
  // The pages belong to the citation, not to the library record. Taking the edited record back
  // must leave them alone, which the checks after the dialog confirm.
  a->SetCitPages(u"7");
  // Stands in for the user's work in the main application's edit window: the function changes the
  // record there.
  Main->EditAnswers.push_back([](TReference& r) { r.SetTitle(u"A, revised"); });
  EXPECT_TRUE(Show(ecpReferences, {{u"", [](IDialogViewModel& m) {
                                      m.SelectRow(u"lstReferences", 0, false);
                                      EXPECT_TRUE(m.Press(u"btnEdit"));
                                      EXPECT_TRUE(Form(m).IsDirty());
                                    }}}));
  EXPECT_EQ(a->Title(), u"A, revised");
  EXPECT_EQ(a->CitPages(), u"7");
  EXPECT_EQ(a->DBUID(), u"db1");

  // A record the library no longer has is reported and left as it is.
  auto stray = MakeItem<TFmtReference>();
  stray->SetTitle(u"Stray");
  // Build did not store a record with this identifier, while the database named next does exist,
  // so the lookup fails on the record and not on the database.
  stray->SetUID(WideStringToGUID(u"{11111111-2222-3333-4444-555555555555}"));
  stray->SetDBUID(u"db1");
  FCitation.FGroups.Items(0)->AddReference(stray.get());
  EXPECT_TRUE(Show(ecpReferences, {{u"", [](IDialogViewModel& m) {
                                      m.SelectRow(u"lstReferences", 2, false);
                                      m.Press(u"btnEdit");
                                      // Updates B, which the library has, together with the stray
                                      // in row 2, so one missing record sits beside one that can
                                      // be refreshed.
                                      m.SelectRow(u"lstReferences", 1, false);
                                      m.SelectRow(u"lstReferences", 2, true);
                                      EXPECT_TRUE(m.Press(u"btnUpdate"));
                                    }}}));
  // Edit and Update both met the stray, yet exactly one box is expected over the two presses.
  EXPECT_EQ(Boxes(), std::vector<WideString>{u"Warning: Fail to locate the record in current "
                                             u"database or be modifying  in Bibrix."});
  EXPECT_EQ(stray->Title(), u"Stray");

  // Without the main application nothing happens.
  Main->Stop();
  Services.MessageBoxes.Calls.clear();
  EXPECT_FALSE(Show(ecpReferences, {{u"",
                                     [](IDialogViewModel& m) {
                                       m.Press(u"btnEdit");
                                       // Since nothing became dirty, Cancel closes without a
                                       // question and Show answers false.
                                       EXPECT_FALSE(Form(m).IsDirty());
                                     },
                                     mrCancel}}));
}

TEST_F(EditCitation, ActionStatesFollowThePageAndTheSelection) {
  Build({"AB"});
  EXPECT_FALSE(Show(ecpGroups, {{u"",
                                 [](IDialogViewModel& m) {
                                   TAddinFrmEditField& f = Form(m);
                                   EXPECT_TRUE(f.EditEnabled());  // the first reference
                                   EXPECT_TRUE(f.DeleteEnabled());
                                   // Adds B to the selected A. Editing needs a single reference,
                                   // while deleting takes several.
                                   m.SelectRow(u"lstGroups", 2, true);
                                   EXPECT_FALSE(f.EditEnabled());
                                   EXPECT_TRUE(f.DeleteEnabled());
                                   // With the Group 1 row in the selection deleting is off, and
                                   // Press then answers false. A move with such a selection
                                   // differs: its button is pressed and beeps.
                                   m.SelectRow(u"lstGroups", 0, true);
                                   EXPECT_FALSE(f.DeleteEnabled());
                                   EXPECT_FALSE(m.Press(u"btnDelete"));
                                 },
                                 mrCancel}}));
}

}  // namespace
}  // namespace qz::addin
