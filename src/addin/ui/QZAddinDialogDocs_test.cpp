/*
 * Runs the citation, comment, picker and unformat dialogs against a document session, with
 * scripted steps in place of the user. A test opens a document, inserts a citation or comment, and
 * puts its actions into UI.DialogScript. It then opens the dialog and compares the citation's
 * groups, the document's group manager or the field's text with what is expected. OneCitation has
 * to run before Groups(), since it sets FDoc. The group tests look at both the citation's own list
 * and the manager's, because a group can leave the first and stay in the second.
 */
#include "addin/ui/QZAddinDialogDocs.h"

#include <gtest/gtest.h>

#include "addin/doc/DocTestEnv_test.h"
#include "addin/ui/QZAddinDialogs.h"
#include "addin/ui/QZAddinPopupFrmBase.h"

namespace qz::addin::test {
namespace {

using namespace qz::hosts;

// The dialogs on a document session of the stand-in word processor.
class DialogsOnADocument : public DocTest {
 protected:
  // Without this, DialogListHeaders would fall back to the add-in's own header manager instead of
  // one that lives and dies with the test.
  DialogsOnADocument() { Context.ListHeaders = &Headers; }

  // The UIDs of each group of a citation, as "0,1|2" by library position.
  static std::string GroupsOf(const TCitation& citation) {
    std::string text;
    for (const TFmtRefGroup* group : citation.Groups()) {
      // The bar goes in only once there is text, so an empty group in front leaves no trace, while
      // one at the end shows as a trailing bar: a group of 0 and 1 followed by an empty one gives
      // "0,1|".
      if (!text.empty()) text += "|";
      for (int32_t k = 0; k < group->References().Count(); ++k) {
        if (k > 0) text += ",";
        const TGUID uid = group->References().GetItems(k)->UID();
        // Only library positions 0 to 5 are looked up; a reference with another UID adds no digit.
        for (int p = 0; p < 6; ++p) {
          if (UID(p) == uid) text += std::to_string(p);
        }
      }
    }
    return text;
  }
  // A document with one grouped citation of the references at those library positions.
  TCitation& OneCitation(std::initializer_list<int> refs) {
    TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
    FDoc = &doc;
    // Set before the insert, so that the citation is made under a style with groups enabled.
    doc.Style()->GroupOptions().SetEnabled(true);
    CursorBefore(u"AAA");
    doc.OleInsertCitation(Refs(refs), u"DB1");
    Command(doc);
    return *doc.RefMgr().CitationMgr().Items(0);
  }
  TGroupManager& Groups() { return FDoc->RefMgr().GroupMgr(); }
  bool Edit(TCitation& citation, TEditCitationPage page,
            std::vector<TScriptedUserInterface::TDialogStep> steps) {
    // Replaces whatever an earlier call left in the script, so a test can edit the same citation
    // more than once.
    UI.DialogScript.assign(steps.begin(), steps.end());
    return ShowEditCitation(Context, 0x60, citation, page, true);
  }

  TQZListHeaderManager Headers;
  // BindHost is left empty, so the edit dialog's Edit and Update would stop at their binding check
  // here.
  TAddinDialogContext Context{UI, Settings, {}, [] { return WideString(u"Bibrix.chm"); }};
  TQZDoc* FDoc = nullptr;
};

TEST_F(DialogsOnADocument, NewGroupsOfTheReferencesPageGoToTheGroupManager) {
  TCitation& citation = OneCitation({0, 1, 2});
  ASSERT_EQ(GroupsOf(citation), "0,1,2");
  // The dialog first brings the groups to one per reference, three here. Two moves up turn the
  // rows 0, 1, 2 into 0, 2, 1 and then 2, 0, 1, and OK hands one row to each group.
  EXPECT_TRUE(Edit(citation, ecpReferences, {{u"TAddinFrmEditField", [](IDialogViewModel& m) {
                                                m.SelectRow(u"lstReferences", 2, false);
                                                m.Press(u"btnCitMoveUp");
                                                m.Press(u"btnCitMoveUp");
                                              }}}));
  EXPECT_EQ(GroupsOf(citation), "2|0|1");
  ASSERT_EQ(Groups().Groups().Count(), 3);
  for (const TFmtRefGroup* group : citation.Groups()) {
    // A group made by the dialog must be known to the manager and point back to its citation, not
    // just appear in the citation's list.
    EXPECT_GE(Groups().Groups().IndexOf(group), 0);
    EXPECT_GE(group->Index(), 0);
    EXPECT_EQ(group->Citation(), &citation);
  }
  // The executer's own hand-over after OK finds nothing left to take.
  Groups().AddNewGroups(citation.Groups());
  EXPECT_EQ(Groups().Groups().Count(), 3);
}

TEST_F(DialogsOnADocument, ACancelledEditLeavesNoGroupBehind) {
  for (const TEditCitationPage page : {ecpReferences, ecpGroups}) {
    SCOPED_TRACE(page);
    TCitation& citation = OneCitation({0, 1});
    // Two references in one group make the dialog add a second group before the user does
    // anything. After the cancel both counts have to be back at 1.
    EXPECT_FALSE(Edit(citation, page, {{u"", {}, mrCancel}}));
    EXPECT_EQ(GroupsOf(citation), "0,1");
    EXPECT_EQ(citation.Groups().Count(), 1);
    EXPECT_EQ(Groups().Groups().Count(), 1);
    Manager.Clear();
  }
}

TEST_F(DialogsOnADocument, GroupsThatTheGroupsPageDropsStayWithTheDocument) {
  TCitation& citation = OneCitation({0, 1});
  // Rows: Group 1, 0, 1, Group 2 (made). The second reference moves down into group 2; the
  // first group keeps one reference.
  EXPECT_TRUE(Edit(citation, ecpGroups, {{u"", [](IDialogViewModel& m) {
                                            m.SelectRow(u"lstGroups", 2, false);
                                            m.Press(u"btnGrpMoveDown");
                                          }}}));
  EXPECT_EQ(GroupsOf(citation), "0|1");
  EXPECT_EQ(Groups().Groups().Count(), 2);
  // Both references deleted: the citation lists no group, the document's group stays.
  TCitation& again = *FDoc->RefMgr().CitationMgr().Items(0);
  EXPECT_TRUE(Edit(again, ecpGroups, {{u"", [](IDialogViewModel& m) {
                                         // The rows are now Group 1, 0, Group 2, 1, counted from
                                         // 0, so rows 1 and 3 are the references. The second call
                                         // extends the selection instead of replacing it.
                                         m.SelectRow(u"lstGroups", 1, false);
                                         m.SelectRow(u"lstGroups", 3, true);
                                         m.Press(u"btnDelete");
                                       }}}));
  EXPECT_EQ(again.Groups().Count(), 0);
  EXPECT_EQ(Groups().Groups().Count(), 2);
  // The executer deletes a citation without references.
  FDoc->OleDeleteCitation(again);
  EXPECT_EQ(FDoc->RefMgr().CitationMgr().Count(), 0);
}

TEST_F(DialogsOnADocument, ACommentIsWrittenIntoItsField) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertComment(Refs({3}), u"DB1", u"Worth reading");
  Command(doc);
  TCitation& comment = *doc.CommentMgr().CitationMgr().Items(0);
  WideString shown;
  EXPECT_TRUE(Edit(comment, ecpComments, {{u"", [&](IDialogViewModel& m) {
                                             for (const auto& c : m.Controls()) {
                                               if (c.Id == u"edtCommentsComment") shown = c.Value;
                                             }
                                             // SaveComment stores an empty text as "#", which the
                                             // last check reads back from the field.
                                             m.SetText(u"edtCommentsComment", u"");
                                           }}}));
  EXPECT_EQ(U8(shown), "Worth reading");
  EXPECT_EQ(U8(comment.Field().Result()), "#");
}

TEST_F(DialogsOnADocument, ThePickerListsACitationsReferencesAndAnswersTheChosenOne) {
  // The picker's rows follow the citation's order 4, 1, 2 and count from 0, so row 1 is the
  // reference at library position 1.
  TCitation& citation = OneCitation({4, 1, 2});
  UI.DialogScript = {{u"TAddinPopupFrmBase",
                      [](IDialogViewModel& m) { EXPECT_TRUE(m.SelectRow(u"lstRef", 1, false)); },
                      mrNone}};
  TGUID uid{};
  EXPECT_TRUE(TAddinPopupFrmBase::ShowForm(Context, 0x60, citation.Groups(), uid));
  EXPECT_EQ(uid, UID(1));
}

TEST_F(DialogsOnADocument, UnformatByKindWorksOnTheSession) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0}), u"DB1");
  Command(doc);
  // A reference list has to be there first, or finding none after the unformat would prove
  // nothing.
  ASSERT_NE(Bibliography(doc), "");
  TQZDocDialogDocument session(doc);
  EXPECT_EQ(session.EditorInfo().Caption(), Info->Caption());
  UI.DialogScript = {
      {u"TAddinFrmUnFormat", [](IDialogViewModel& m) { m.Press(u"btnUnFormat"); }, mrNone}};
  EXPECT_TRUE(ShowAddinDialog(u"TAddinFrmUnFormat", Context, 0x60, &session));
  EXPECT_EQ(Bibliography(doc), "");
  EXPECT_EQ(Boxes().back(), "Information: Unformat successful");
}

}  // namespace
}  // namespace qz::addin::test
