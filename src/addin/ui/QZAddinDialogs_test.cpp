/*
 * Checks that the three kinds open their own dialog over the given owner, that other kinds are
 * refused, and that unformat reaches the document.
 */
#include "addin/ui/QZAddinDialogs.h"

#include <gtest/gtest.h>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/ui/DialogTestEnv_test.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;

class AddinDialogs : public ::testing::Test, public test::TDialogTest {
 protected:
  test::ListsEnv FEnv;  // per-user folders of its own for the style lists
};

TEST_F(AddinDialogs, EachKindOpensItsDialogOverTheOwner) {
  for (const WideStringView kind :
       {u"TAddinFrmFormat", u"TAddinFrmPreference", u"TAddinFrmUnFormat"}) {
    SCOPED_TRACE(qz::WideToUTF8(kind));
    EXPECT_TRUE(IsAddinDialogKind(kind));
    // Escape closes the dialog without a button being pressed, so ShowAddinDialog has to answer
    // false.
    UI.DialogScript = {{WideString(kind), {}, mrNone, dcwEscape}};
    EXPECT_FALSE(ShowAddinDialog(kind, Context, 0x77, &Doc));
    EXPECT_EQ(UI.Log.back(), u"Dialog " + WideString(kind) + u" -> cancel");
  }
  EXPECT_EQ(UI.DialogOwners, (std::vector<HWND>{0x77, 0x77, 0x77}));
  // The edit dialog needs a citation and opens through ShowEditCitation, so its kind is not one of
  // these.
  EXPECT_FALSE(IsAddinDialogKind(u"TAddinFrmEditField"));
  EXPECT_THROW(ShowAddinDialog(u"TNoSuchForm", Context, 0x77, &Doc), qz::EAssertionFailed);
}

TEST_F(AddinDialogs, UnformatByKindWorksOnTheDocument) {
  UI.DialogScript = {{u"", [](IDialogViewModel& m) { m.Press(u"btnUnFormat"); }, mrNone}};
  EXPECT_TRUE(ShowAddinDialog(u"TAddinFrmUnFormat", Context, kNoWindow, &Doc));
  EXPECT_EQ(Doc.Calls, std::vector<WideString>{u"unformat"});
}

}  // namespace
}  // namespace qz::addin
