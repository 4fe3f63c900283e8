// The dialog form both add-ins' dialogs stand on: what a press does by the control's state, the
// buttons that close it, Escape, and the colour boxes of colour settings.
#include "hosts/DialogForm.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIconv.h"

namespace qz::hosts {
namespace {

using qz::WideString;
using qz::WideStringView;

// A form with a shown button, a disabled one and a hidden one, and OK and Cancel of its own ids.
class TDemoForm : public TDialogForm {
 public:
  TDemoForm() : TDialogForm(u"btnYes", u"btnNo") {}
  std::vector<WideString> Pressed;

 protected:
  void AddControls(std::vector<TDialogControl>& c) override {
    c.push_back({.Id = u"btnGo", .Kind = dckButton});
    c.push_back({.Id = u"btnOff", .Kind = dckButton, .Enabled = false});
    c.push_back({.Id = u"btnHidden", .Kind = dckButton, .Visible = false});
  }
  void AddButtons(std::vector<TDialogControl>& c) override {
    c.push_back({.Id = u"btnYes", .Kind = dckButton});
    c.push_back({.Id = u"btnNo", .Kind = dckButton});
  }
  bool DoPress(WideStringView id) override {
    Pressed.emplace_back(id);
    return id != u"btnHidden";
  }
};

TEST(DialogForm, APressReachesOnlyShownEnabledControlsAndTheCloseButtonsClose) {
  const struct {
    const char16_t* Id;
    bool Taken;
    TModalResult Result;
    bool ReachesDescendant;
  } cases[] = {{u"btnGo", true, mrNone, true},       {u"btnOff", false, mrNone, false},
               {u"btnHidden", false, mrNone, false}, {u"btnNone", false, mrNone, false},
               {u"btnYes", true, mrOk, false},       {u"btnNo", true, mrCancel, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(qz::WideToUTF8(c.Id));
    TDemoForm form;
    EXPECT_EQ(form.Press(c.Id), c.Taken);
    EXPECT_EQ(form.ModalResult, c.Result);
    EXPECT_EQ(form.Pressed.size(), c.ReachesDescendant ? 1u : 0u);
  }
  TDemoForm form;
  const auto controls = form.Controls();
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls.back().Id, u"btnNo");  // the form's buttons after the descendant's
  EXPECT_EQ(TDialogForm::Find(controls, u"btnOff")->Enabled, false);
  EXPECT_EQ(TDialogForm::Find(controls, u"btnNone"), nullptr);
  EXPECT_FALSE(form.KeyPress(u"Enter"));
  EXPECT_TRUE(form.KeyPress(u"Escape"));
  EXPECT_EQ(form.ModalResult, mrCancel);
}

TEST(DialogForm, ColourSettingsShowRedFirstAndTheDialogStartsOnBlackForASystemColour) {
  EXPECT_EQ(ColorSettingText(0x00112233), u"#332211");
  EXPECT_EQ(ColorSettingText(-16777208), u"system 8");
  TScriptedUserInterface ui;
  ui.ColorAnswers = {0x00445566, std::nullopt};
  int32_t color = -16777208;
  EXPECT_TRUE(ChooseSettingColor(ui, color));
  EXPECT_EQ(color, 0x00445566);
  EXPECT_FALSE(ChooseSettingColor(ui, color));  // cancelled: the colour stays
  EXPECT_EQ(color, 0x00445566);
  EXPECT_EQ(ui.Log,
            (std::vector<WideString>{u"Color #000000 -> #665544", u"Color #665544 -> cancel"}));
}

}  // namespace
}  // namespace qz::hosts
