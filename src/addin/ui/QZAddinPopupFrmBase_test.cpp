/*
 * Checks the reference picker from opening to answer, with a scripted user interface and once with
 * a terminal one. The fixture stores three references in two groups and gives the context a single
 * title column, so a row's text tells which reference it shows. Each test passes in a UID that no
 * reference has, and so can tell a picked reference from an untouched variable.
 */
#include "addin/ui/QZAddinPopupFrmBase.h"

#include <gtest/gtest.h>

#include <sstream>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/ui/DialogTestEnv_test.h"
#include "foundation/text/QZXUtils.h"
#include "platform/TextMeasurer.h"

namespace qz::addin {
namespace {

using namespace qz::hosts;

// The last group of a GUID has twelve digits and eleven are written out, so n must be a single
// digit from 0 to 9.
TGUID Uid(int n) {
  return WideStringToGUID(u"{00000000-0000-0000-0000-00000000000" + IntToStr(n) + u"}");
}

// A citation of three references in two groups: (1, 2) and (3).
class PopupPicker : public ::testing::Test, public test::TDialogTest {
 protected:
  PopupPicker() {
    FManager.Add(u"RefListMain", itRef)->Add(u"title")->SetTitle(u"Title");
    // Set before a picker is created, because its constructor takes the list's columns from the
    // context.
    Context.ListHeaders = &FManager;
    const std::vector<std::vector<int>> layout{{1, 2}, {3}};
    for (const auto& refs : layout) {
      TFmtRefGroup* group = FStore.Add(TFmtRefGroup::New());
      for (int n : refs) {
        auto ref = MakeItem<TFmtReference>();
        ref->SetID(n);
        ref->SetUID(Uid(n));
        ref->SetValues(u"title", u"Title " + IntToStr(n));
        group->AddReference(ref.get());
      }
    }
  }

  test::ListsEnv FEnv;
  TScopedProcessObject<platform::ITextMeasurer> FMeasurer{
      platform::ProcessTextMeasurer, std::make_unique<platform::TFixedTextMeasurer>()};
  TQZListHeaderManager FManager;
  TFmtRefGroupStore FStore;
  // Bound before the constructor's body adds the groups, so it has to be declared after FStore and
  // must show later additions.
  const TFmtRefGroups& FGroups = FStore.View();
};

TEST_F(PopupPicker, ListsTheReferencesInGroupOrderAtTheMousePointer) {
  UI.Cursor = {1915, 1075};  // near the corner: no correction
  // Filled inside the script step, since the picker is a local of ShowForm and is gone once that
  // returns.
  std::vector<WideString> rows;
  qz::hosts::TPoint at{};
  UI.DialogScript.push_back({u"TAddinPopupFrmBase",
                             [&](IDialogViewModel& m) {
                               auto& picker = static_cast<TAddinPopupFrmBase&>(m);
                               const auto controls = picker.Controls();
                               IDialogList& list = *controls.at(0).List;
                               for (int r = 0; r < list.RowCount(); ++r) {
                                 rows.push_back(list.CellText(r, 0));
                               }
                               at = picker.Position();
                             },
                             mrNone, dcwEscape});
  TGUID uid = Uid(9);
  EXPECT_FALSE(TAddinPopupFrmBase::ShowForm(Context, 0x30, FGroups, uid));
  EXPECT_EQ(rows, (std::vector<WideString>{u"Title 1", u"Title 2", u"Title 3"}));
  EXPECT_EQ(at, (qz::hosts::TPoint{1915, 1075}));
  EXPECT_EQ(UI.DialogOwners, std::vector<HWND>{0x30});
}

TEST_F(PopupPicker, ClicksPickOnlyOnARowEnterAlwaysPicksEscapeAndFocusLossCancel) {
  struct TCase {
    const char* Name;
    std::vector<TScriptedUserInterface::TDialogStep> Steps;
    bool Expected;
    int Uid;  // of the answer
  };
  // Rows count from zero: click(2) hits the third reference, while click(3) lies past the end,
  // finds no node and leaves the picker open for the next step.
  const auto click = [](int row) {
    return [row](IDialogViewModel& m) { m.SelectRow(u"lstRef", row, false); };
  };
  // Without a focused node there is no current reference, so Enter still answers OK but UID keeps
  // its 9.
  const auto noCurrent = [](IDialogViewModel& m) {
    static_cast<TAddinPopupFrmBase&>(m).lstRef().SetFocusedNode(nullptr);
  };
  const TCase cases[] = {
      {"click on the third row", {{u"", click(2), mrNone}}, true, 3},
      {"click below the rows, then Escape",
       {{u"", click(3), mrNone}, {u"", {}, mrNone, dcwEscape}},
       false,
       9},
      {"Enter on the current row",
       {{u"", [](IDialogViewModel& m) { m.KeyPress(u"Enter"); }, mrNone}},
       true,
       1},
      {"Enter without a current row",
       {{u"",
         [&](IDialogViewModel& m) {
           noCurrent(m);
           m.KeyPress(u"Enter");
         },
         mrNone}},
       true,
       9},
      {"another window activated",
       {{u"", [](IDialogViewModel& m) { m.Deactivate(); }, mrNone}},
       false,
       9},
      {"nothing happens: the script ends", {}, false, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Replaces the whole script, so no step is carried over from the case before.
    UI.DialogScript.assign(c.Steps.begin(), c.Steps.end());
    TGUID uid = Uid(9);
    EXPECT_EQ(TAddinPopupFrmBase::ShowForm(Context, kNoWindow, FGroups, uid), c.Expected);
    EXPECT_EQ(uid, Uid(c.Uid));
  }
}

TEST_F(PopupPicker, ATerminalUserPicksByRowNumber) {
  // The list has three rows, so 7 is refused with a message and the picker reads on; 2 then picks
  // the second reference, as the terminal counts rows from one.
  std::istringstream input("7\n2\n");
  std::ostringstream output;
  TTerminalUserInterface terminal;
  terminal.Input = &input;
  terminal.Output = &output;
  // The fixture's context is tied to the scripted interface, so the terminal needs its own, with
  // the headers set again.
  TAddinDialogContext context{terminal, Settings};
  context.ListHeaders = &FManager;
  TGUID uid = Uid(9);
  EXPECT_TRUE(TAddinPopupFrmBase::ShowForm(context, kNoWindow, FGroups, uid));
  EXPECT_EQ(uid, Uid(2));
  EXPECT_NE(output.str().find("Title 3"), std::string::npos) << output.str();
  EXPECT_NE(output.str().find("line 1: \"7\": lstRef has 3 rows"), std::string::npos)
      << output.str();
}

}  // namespace
}  // namespace qz::addin
