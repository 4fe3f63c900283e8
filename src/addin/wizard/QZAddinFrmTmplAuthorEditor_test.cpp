/*
 * Runs the author editor through its public entry point, with a scripted user interface in place
 * of a user. Each test queues a script entry holding the expected form kind, an optional action on
 * the form and a dialog result, and then calls ShowAuthorEditor, which uses the entry up. The
 * results are checked twice: in the configuration in memory, and in a second one loaded from the
 * file.
 */
#include "addin/wizard/QZAddinFrmTmplAuthorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "foundation/files/QZXFileUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "testsupport/ScratchFolders.h"

namespace qz::addin {
namespace {

using qz::hosts::IDialogViewModel;
using qz::hosts::mrCancel;
using qz::hosts::mrOk;
using qz::hosts::TScriptedUserInterface;

class AuthorEditorTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the scratch folders are in place when the
  // configuration folder is created.
  AuthorEditorTest() { WideForceDirectories(GetConfigFolder()); }

  // The authors as the file holds them now.
  static std::unique_ptr<TQZConfigTemplateInfo> Stored() {
    // A fresh object is loaded, so what it holds can only have come from the file and not from the
    // fixture's config.
    auto stored = std::make_unique<TQZConfigTemplateInfo>();
    stored->LoadFromFile(stored->DefaultFileName());
    return stored;
  }

  // Declared first and therefore destroyed last, after the objects that work with files in it.
  test::TScratchFolders dir;
  TQZConfigTemplateInfo config;
  TScriptedUserInterface ui;
  TQZConfigAddinUser settings;
  // Built from ui and settings, so it must be declared after them.
  TAddinDialogContext context{ui, settings};
};

TEST_F(AuthorEditorTest, NewAuthorIsAppendedAndSaved) {
  // An author already present shows that the new one is appended: it must land at index 1 and
  // leave this one in place.
  config.TemplateAuthors().Add().SetLastName(u"Lee");
  ui.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor",
                             [](IDialogViewModel& model) {
                               // The cast to a reference throws if another kind of form was
                               // opened, so a wrong form cannot pass unnoticed.
                               auto& e = dynamic_cast<TAddinFrmTmplAuthorEditor&>(model);
                               EXPECT_EQ(e.Author(), nullptr);
                               // This is the owner handle given to ShowAuthorEditor below.
                               EXPECT_EQ(e.AddinHandle, 77);
                               EXPECT_EQ(e.Caption(), u"Author Editor");
                               EXPECT_EQ(e.Last, u"");
                               EXPECT_TRUE(e.SetText(u"edtFirst", u"Bo"));
                               EXPECT_TRUE(e.SetText(u"edtLast", u"Wu"));
                               EXPECT_TRUE(e.SetText(u"memAddress", u"2 Hill Rd\r\nRiverton\r\nUSA"));
                               // An id without an edit is refused and changes no field.
                               EXPECT_FALSE(e.SetText(u"edtNothing", u"x"));
                               // The script entry's own result is mrNone, so the acceptance
                               // expected below comes from this button press.
                               EXPECT_TRUE(e.Press(u"btnOK"));
                             },
                             qz::hosts::mrNone});
  EXPECT_TRUE(ShowAuthorEditor(context, 77, nullptr, config));
  ASSERT_EQ(config.TemplateAuthors().Count(), 2);
  EXPECT_EQ(config.TemplateAuthors().Items(1).DisplayName(), u"Wu,Bo");
  // The first line break of the address became a blank, the second stayed.
  EXPECT_EQ(config.TemplateAuthors().Items(1).Address(), u"2 Hill Rd Riverton\r\nUSA");
  // The address had already changed in memory, so this shows that the file keeps that form and
  // that loading does not alter it again.
  const auto stored = Stored();
  ASSERT_EQ(stored->TemplateAuthors().Count(), 2);
  EXPECT_EQ(stored->TemplateAuthors().Items(1).Address(), u"2 Hill Rd Riverton\r\nUSA");
}

TEST_F(AuthorEditorTest, EditShowsTheAuthorAndChangesItInPlace) {
  TQZTemplateAuthor& ann = config.TemplateAuthors().Add();
  ann.SetFirstName(u"Ann");
  ann.SetMidName(u"B.");
  ann.SetLastName(u"Lee");
  ann.SetTitle(u"Dr.");
  ann.SetDegree(u"PhD");
  ann.SetAffiliation(u"Botany");
  ann.SetAddress(u"1 Main St");
  ann.SetTeleNumber(u"555-1");
  ann.SetFax(u"555-2");
  ann.SetEMail(u"ann@example.org");
  // Captures by reference, which works because the action runs inside ShowAuthorEditor, while ann
  // still exists.
  ui.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor",
                             [&](IDialogViewModel& model) {
                               auto& e = dynamic_cast<TAddinFrmTmplAuthorEditor&>(model);
                               // The form must work on the very object passed in, not on a copy.
                               EXPECT_EQ(e.Author(), &ann);
                               EXPECT_EQ(e.First, u"Ann");
                               EXPECT_EQ(e.MI, u"B.");
                               EXPECT_EQ(e.Last, u"Lee");
                               EXPECT_EQ(e.Title, u"Dr.");
                               EXPECT_EQ(e.Degree, u"PhD");
                               EXPECT_EQ(e.Afflication, u"Botany");
                               EXPECT_EQ(e.Address, u"1 Main St");
                               EXPECT_EQ(e.Telephone, u"555-1");
                               EXPECT_EQ(e.Fax, u"555-2");
                               EXPECT_EQ(e.EMail, u"ann@example.org");
                               // The form shows the same values, each under its label.
                               const auto controls = e.Controls();
                               // Looked up by id, so the check does not depend on the order of the
                               // controls.
                               const auto afflication = std::find_if(
                                   controls.begin(), controls.end(),
                                   [](const auto& c) { return c.Id == u"edtAfflication"; });
                               ASSERT_NE(afflication, controls.end());
                               EXPECT_EQ(afflication->Caption, u"Afflication:");
                               EXPECT_EQ(afflication->Value, u"Botany");
                               // Written straight to the fields, without SetText; the scripted
                               // mrOk then accepts the form without a button press.
                               e.Last = u"Lee-Wu";
                               e.Fax = u"";
                             },
                             mrOk});
  EXPECT_TRUE(ShowAuthorEditor(context, kNoWindow, &ann, config));
  // Still one author: the existing entry was changed and none was appended.
  ASSERT_EQ(config.TemplateAuthors().Count(), 1);
  EXPECT_EQ(ann.LastName(), u"Lee-Wu");
  // An emptied field overwrites the old value, while the untouched e-mail address below survives.
  EXPECT_EQ(ann.Fax(), u"");
  EXPECT_EQ(ann.EMail(), u"ann@example.org");
  EXPECT_EQ(Stored()->TemplateAuthors().Items(0).LastName(), u"Lee-Wu");
}

TEST_F(AuthorEditorTest, CancelChangesNothingAndEmptyAuthorsAreStored) {
  ui.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor",
                             [](IDialogViewModel& model) {
                               // Text is entered before cancelling, so there is something that
                               // must be dropped.
                               dynamic_cast<TAddinFrmTmplAuthorEditor&>(model).Last = u"Gone";
                             },
                             mrCancel});
  EXPECT_FALSE(ShowAuthorEditor(context, kNoWindow, nullptr, config));
  EXPECT_EQ(config.TemplateAuthors().Count(), 0);
  // Has to be checked before the second half of the test, which writes this file.
  EXPECT_FALSE(WideFileExists(config.DefaultFileName()));

  // Without an action the form is accepted exactly as it opened, with ten empty fields, and the
  // author is stored all the same.
  ui.DialogScript.push_back({u"TAddinFrmTmplAuthorEditor", nullptr, mrOk});
  EXPECT_TRUE(ShowAuthorEditor(context, kNoWindow, nullptr, config));
  EXPECT_EQ(Stored()->TemplateAuthors().Count(), 1);
}

}  // namespace
}  // namespace qz::addin
