// The stand-in's add-in host: the connection calls in order, the ribbon description's callbacks
// called by name with the control and an out slot, the dynamic menu and the ribbon object the
// add-in drives; and the keyboard that passes keys through the hooks to the document.
#include "hosts/word/WordRibbon.h"

#include <gtest/gtest.h>

#include "hosts/word/WordApplication.h"
#include "hosts/word/WordKeyboard.h"
#include "platform/Clipboard.h"

namespace qz::hosts::word {
namespace {

using qz::WideString;

// An add-in that records every call and answers the ribbon's callbacks from its fields.
class TRecordingAddin final : public TAutoObject, public IDTExtensibility2, public IRibbonExtensibility {
 public:
  TRecordingAddin() : TAutoObject(u"RecordingAddin") {
    AddInterface(IID_IDTExtensibility2);
    AddInterface(IID_IRibbonExtensibility);
    // Keeps its own reference to the ribbon object, which lets a test drive the ribbon after the
    // host has disconnected.
    AddMethod(u"OnLoad", 1, [this](const TDispArgs& a) {
      Ribbon = ComQuery<IRibbonUI>(a.Value(0).AsObject(), IID_IRibbonUI);
      Log.push_back(u"OnLoad");
      return TVariant();
    });
    AddMethod(u"OnAction", 2, [this](const TDispArgs& a) {
      Log.push_back(u"OnAction " + IdOf(a));
      return TVariant();
    });
    AddMethod(u"GetEnabled", 3, [this](const TDispArgs& a) {
      // Argument 0 is the control and argument 1 the host's by-reference slot. The method's own
      // result stays empty, so the answer can reach the host only through the slot: False for
      // "off", True for any other id.
      a.Arg(1).Assign(TVariant(IdOf(a) != u"off"));
      return TVariant();
    });
    AddMethod(u"LoadImage", 4, [this](const TDispArgs& a) {
      // Argument 0 is the text of the image attribute here, so IdOf would not fit.
      Log.push_back(u"LoadImage " + a.Value(0).AsString());
      auto picture = CreatePicture({1, 2, 3});
      a.Arg(1).Assign(TVariant(std::dynamic_pointer_cast<IDispatchObject>(picture)));
      return TVariant();
    });
    // Answers one entry with an action and one without, to cover both outcomes of ClickMenuItem.
    // It writes nothing to Log, and neither does GetEnabled; the checks on the log's tail count on
    // that.
    AddMethod(u"GetContent", 5, [](const TDispArgs& a) {
      a.Arg(1).Assign(TVariant(
          u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">"
          u"<button id=\"s_0\" label=\"APA\" onAction=\"OnAction\"/>"
          u"<menuSeparator id=\"div2\"/></menu>"));
      return TVariant();
    });
  }
  static WideString IdOf(const TDispArgs& a) {
    auto control = ComQuery<IRibbonControl>(a.Value(0).AsObject(), IID_IRibbonControl);
    // An argument that is no ribbon control shows up as "?" in the log instead of ending in a null
    // dereference.
    return control ? control->Id() : u"?";
  }

  TComResult OnConnection(const std::shared_ptr<IDispatchObject>& application, int32_t mode,
                          const std::shared_ptr<IDispatchObject>&,
                          std::vector<TVariant>&) noexcept override {
    // Logged before the failure is answered, so a refused connection still leaves this one entry.
    Log.push_back(u"OnConnection " + OleGetProperty(*application, u"Name").AsString() + u" " +
                  (mode == ext_cm_Startup ? WideString(u"startup") : WideString(u"later")));
    if (FailConnection) return TComResult::Fail(E_FAIL, u"no settings");
    return {};
  }
  TComResult OnDisconnection(int32_t mode, std::vector<TVariant>&) noexcept override {
    Log.push_back(mode == ext_dm_UserClosed ? u"OnDisconnection user" : u"OnDisconnection host");
    return {};
  }
  TComResult OnAddInsUpdate(std::vector<TVariant>&) noexcept override { return {}; }
  TComResult OnStartupComplete(std::vector<TVariant>&) noexcept override {
    Log.push_back(u"OnStartupComplete");
    return {};
  }
  TComResult OnBeginShutdown(std::vector<TVariant>&) noexcept override {
    Log.push_back(u"OnBeginShutdown");
    return {};
  }
  TComResult GetCustomUI(qz::WideStringView id, WideString& xml) noexcept override {
    Log.push_back(u"GetCustomUI " + WideString(id));
    xml = CustomUI;
    return {};
  }

  // Both this and CustomUI are read during Connect, so a test changes them before that call.
  bool FailConnection = false;
  // Five elements carry an id: t, g, on, off and m. The customUI, ribbon and tabs elements have
  // none and do not become controls. Only "on" names an image.
  WideString CustomUI =
      u"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" "
      u"onLoad=\"OnLoad\" loadImage=\"LoadImage\"><ribbon><tabs><tab id=\"t\" label=\"T\">"
      u"<group id=\"g\"><button id=\"on\" image=\"7\" onAction=\"OnAction\" "
      u"getEnabled=\"GetEnabled\"/><button id=\"off\" onAction=\"OnAction\" "
      u"getEnabled=\"GetEnabled\"/><dynamicMenu id=\"m\" getContent=\"GetContent\"/>"
      u"</group></tab></tabs></ribbon></customUI>";
  // Stays null until OnLoad runs, which shows whether the host made that call.
  std::shared_ptr<IRibbonUI> Ribbon;
  std::vector<WideString> Log;
};

class WordRibbonTest : public testing::Test {
 protected:
  ::platform::TMemoryClipboard Clipboard;
  // Declared after Clipboard, which it is created with: members are destroyed in reverse order, so
  // the application reference is released first.
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
  std::shared_ptr<TRecordingAddin> Addin = std::make_shared<TRecordingAddin>();
};

// The log is compared as a whole, so an extra, missing or swapped call fails. A user's close sends
// no OnBeginShutdown; that is kept for a host shutdown.
TEST_F(WordRibbonTest, ConnectsLoadsTheDescriptionAndDisconnectsInOrder) {
  TWordRibbonHost host(App);
  host.Connect(Addin);
  ASSERT_NE(Addin->Ribbon, nullptr);
  host.Disconnect(ext_dm_UserClosed);
  EXPECT_EQ(Addin->Log,
            (std::vector<WideString>{u"OnConnection Microsoft Word startup", u"OnStartupComplete",
                                     u"GetCustomUI Microsoft.Word.Document", u"OnLoad",
                                     u"OnDisconnection user"}));
  EXPECT_FALSE(host.Connected());
  // The add-in may still hold the ribbon; driving it after the host let go changes nothing.
  Addin->Ribbon->Invalidate();
  // Disconnect detached the ribbon object, so the call above found no host to count in.
  EXPECT_EQ(host.InvalidateCount(), 0);
}

TEST_F(WordRibbonTest, AFailedConnectionKeepsNothing) {
  Addin->FailConnection = true;
  TWordRibbonHost host(App);
  EXPECT_THROW(host.Connect(Addin, ext_cm_AfterStartup), EOleException);
  EXPECT_FALSE(host.Connected());
  // The failure comes out of the OnConnection check, so GetCustomUI is never asked. The mode is
  // not start-up, hence "later".
  EXPECT_EQ(Addin->Log, (std::vector<WideString>{u"OnConnection Microsoft Word later"}));
}

TEST_F(WordRibbonTest, CallsTheControlsCallbacksByName) {
  TWordRibbonHost host(App);
  host.Connect(Addin);
  ASSERT_EQ(host.Controls().size(), 5u);  // tab, group, two buttons, menu
  EXPECT_TRUE(host.Enabled(u"on"));
  EXPECT_FALSE(host.Enabled(u"off"));
  host.Click(u"on");
  EXPECT_THROW(host.Click(u"ON"), EArgumentError);  // the ribbon's own ids are exact
  auto picture = host.Image(u"on");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Bits(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(host.Image(u"off"), nullptr);  // no image named
  auto menu = host.OpenMenu(u"m");
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].Label, u"APA");
  EXPECT_EQ(menu[1].Kind, u"menuSeparator");
  host.ClickMenuItem(u"s_0");
  // The entry div2 exists but has no onAction, so the click is refused and nothing is logged.
  EXPECT_THROW(host.ClickMenuItem(u"div2"), EArgumentError);
  // The log now ends with "OnAction on", "LoadImage 7", "OnAction s_0", from the click, the image
  // request and the menu click; the refused clicks in between left no trace.
  EXPECT_EQ(Addin->Log.back(), u"OnAction s_0");
  EXPECT_EQ(Addin->Log[Addin->Log.size() - 3], u"OnAction on");
  EXPECT_EQ(Addin->Log[Addin->Log.size() - 2], u"LoadImage 7");
  Addin->Ribbon->Invalidate();
  Addin->Ribbon->InvalidateControl(u"m");
  EXPECT_EQ(host.InvalidateCount(), 1);
  EXPECT_EQ(host.InvalidatedControls(), (std::vector<WideString>{u"m"}));
}

// The parse error is swallowed after the add-in was stored: the add-in stays connected, but
// loading stops before onLoad, so no ribbon object is handed out.
TEST_F(WordRibbonTest, ADescriptionThatIsNoXmlGivesNoControls) {
  Addin->CustomUI = u"<customUI";
  TWordRibbonHost host(App);
  host.Connect(Addin);
  EXPECT_TRUE(host.Connected());
  EXPECT_TRUE(host.Controls().empty());
  EXPECT_EQ(Addin->Ribbon, nullptr);
}

TEST(WordKeyboardTest, KeyNames) {
  struct Case {
    const char16_t* Name;
    bool Ok;
    uint32_t Key;
    uint8_t Mods;
  };
  // Modifiers and key names match in any case, and a letter gives its upper-case key code. F5 is
  // VK_F1 + 4 as the function key codes are consecutive. The last three are refused: a modifier
  // without a key, an unknown modifier and a function key beyond the accepted ones.
  const Case cases[] = {{u"Alt+Q", true, 'Q', kmAlt},
                        {u"ctrl+shift+f5", true, VK_F1 + 4, kmCtrl | kmShift},
                        {u"Delete", true, VK_DELETE, 0},
                        {u"Backspace", true, VK_BACK, 0},
                        {u"a", true, 'A', 0},
                        {u"Alt+", false, 0, 0},
                        {u"Meta+Q", false, 0, 0},
                        {u"F13", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToAscii(c.Name));
    uint32_t key = 0;
    uint8_t mods = 0;
    EXPECT_EQ(ParseKeyName(c.Name, key, mods), c.Ok);
    // The out values are checked only for accepted names; nothing is expected of them after a
    // refusal.
    if (c.Ok) {
      EXPECT_EQ(key, c.Key);
      EXPECT_EQ(mods, c.Mods);
    }
  }
}

TEST_F(WordRibbonTest, KeysPassTheHooksBeforeTheyEditTheDocument) {
  TWordKeyboard keyboard(App);
  auto doc = App->Documents()->Add();
  BuildWordDocument(*doc, u"ab{^}cd{/^}ef¶");
  std::vector<WideString> seen;
  auto hook = keyboard.SetThreadKeyboardHook([&](int, uint32_t vk, uint32_t data) {
    const bool alt = (data & KF_ALTDOWN_BIT) != 0;
    // Counts key-downs only and leaves out the Alt and Shift keys themselves, so a chord adds one
    // entry.
    if (!(data & KF_UP_BIT) && vk != VK_MENU && vk != VK_SHIFT) seen.push_back(alt ? u"alt" : u"key");
    return alt && vk == 'Q';  // swallows Alt+Q
  });
  // True means a hook swallowed the key, so the text stays whole and "cd" remains selected.
  EXPECT_TRUE(keyboard.PressKey('Q', kmAlt));
  EXPECT_EQ(DescribeWordDocument(*doc), u"abcdef¶");
  // Not swallowed: Delete removes the selected "cd" and leaves the caret at 2, between "ab" and
  // "ef".
  EXPECT_FALSE(keyboard.PressKey(VK_DELETE));
  EXPECT_EQ(DescribeWordDocument(*doc), u"abef¶");
  EXPECT_EQ(App->Selection()->Start(), 2);
  // From "abef" with the caret at 2, Backspace takes the "b", X without Shift types "x" and Y with
  // Shift types "Y": "axYef", caret at 3.
  keyboard.PressKey(VK_BACK);
  keyboard.PressKey('X');
  keyboard.PressKey('Y', kmShift);
  EXPECT_EQ(DescribeWordDocument(*doc), u"axYef¶");
  EXPECT_EQ(App->Selection()->Start(), 3);
  keyboard.Unhook(hook);
  // Another window with the focus: the document sees nothing.
  keyboard.FocusedClass = u"Edit";
  keyboard.PressKey(VK_DELETE);
  EXPECT_EQ(DescribeWordDocument(*doc), u"axYef¶");
  // Alt+Q, Delete, Backspace, X and Y make five; the last Delete came after Unhook and is not
  // among them.
  EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace qz::hosts::word
