// The add-in object through the word processor's add-in host: connection and disconnection with
// the registry marker and the hook, commands without documents, the ribbon's callbacks (ids in
// any letter case, pictures, the style menu), hot keys, the deleting-key handler, command fields
// and the old-document check.
#include "addin/QZAddInMainWord.h"

#include <gtest/gtest.h>

#include "addin/AddinTestEnv_test.h"
#include "addin/QZAddInMainWordMSRibbon.h"
#include "addin/QZAddinDmImg.h"
#include "addin/QZAddinMainWordMSXP.h"
#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "hosts/word/WordKeyboard.h"

namespace qz::addin {
namespace {

using namespace qz::addin::test;

// An absent value comes back as nullopt instead of 0, so a test can tell a marker that was never
// written from one that a disconnection has cleared.
std::optional<uint32_t> Marker(IRegistry& registry, WideStringView key) {
  auto value = registry.ReadValue(HKEY_CURRENT_USER, key, u"Active");
  if (!value) return std::nullopt;
  return value->Number;
}

// Connects with the fixture's default build profile, the one the X64 tests further down describe.
// Tests for the other build use X86AddinTest, which passes its profile to the fixture.
class AddinTest : public testing::Test, public AddinFixture {};

// A style file of that name among the system's styles.
void WriteStyleFile(WideStringView name) {
  // The path comes from the style class's own system-file lookup, so the file lands where a style
  // of that name is looked for. The parent folder may not exist yet in the test's folders, and
  // writing needs it.
  const std::string file = WideToSysPath(TCfgFileInfoMatrixStyle::Class().FileNameSys(name));
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  qz::test::WriteFileBytes(file, "<Style/>");
}

TEST_F(AddinTest, ConnectsAndDisconnectsInOrder) {
  auto addin = Connect();
  ASSERT_NE(addin, nullptr);
  EXPECT_EQ(addin->AutoClassName(), u"TQZAddInMainWordMSRibbon");
  EXPECT_EQ(addin->HostAppName(), u"Microsoft Word");
  EXPECT_NE(addin->CommandBars(), nullptr);
  EXPECT_EQ(addin->AppEventSinks().size(), 3u);
  // A connection number of 0 means not attached, so this proves that the three sinks were
  // attached; the same loop after the disconnection expects 0.
  for (const auto& sink : addin->AppEventSinks()) EXPECT_NE(sink->Connection(), 0u);
  EXPECT_TRUE(addin->HookInstalled());  // LiveFormat is on by default
  EXPECT_EQ(Host.Keyboard.HookCount(), 1);
  EXPECT_NE(addin->Executer(), nullptr);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKey), 1u);
  EXPECT_FALSE(Host.Registry.KeyExists(HKEY_CURRENT_USER, kAddinMarkerKeyWin64));
  // The ribbon loaded the description with the buttons and the style menu.
  ASSERT_NE(Ribbon.FindControl(u"QZ2StyleMenu"), nullptr);
  int commands = 0;
  for (int i = 0; i < AddinCommandCount; ++i) {
    if (Ribbon.FindControl(AddinCommandID(static_cast<TQZAddinCommand>(i)))) ++commands;
  }
  EXPECT_EQ(commands, 17);  // all but the style switch, which is the style menu's entry
  // Word's shutdown leaves the marker.
  auto sinks = addin->AppEventSinks();
  // The list of sinks was copied beforehand, so the later check reads the same three sinks
  // whatever the disconnection does to the add-in's own list.
  ASSERT_TRUE(Ribbon.Disconnect(ext_dm_HostShutdown).Succeeded());
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKey), 1u);
  EXPECT_FALSE(addin->HookInstalled());
  EXPECT_EQ(Host.Keyboard.HookCount(), 0);
  EXPECT_EQ(addin->DocMgr(), nullptr);
  for (const auto& sink : sinks) EXPECT_EQ(sink->Connection(), 0u);
  // The user's unload writes 0.
  Connect();
  // Needs the fresh connection just made. Compared with the shutdown above, only the disconnect
  // mode differs, and that decides between leaving 1 and writing 0.
  Ribbon.Disconnect(ext_dm_UserClosed);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKey), 0u);
}

TEST_F(AddinTest, FailingPiecesOfTheConnectionAndDisconnection) {
  // A marker the registry refuses is ignored.
  Host.Registry.FailingWrites = -1;
  auto addin = Connect();
  // Writes work again from here, because the disconnection below has to store its 0. The marker is
  // still absent at this point: the refused write is dropped and the connection goes on.
  Host.Registry.FailingWrites = 0;
  EXPECT_FALSE(Marker(Host.Registry, kAddinMarkerKey).has_value());
  // A sink whose connection went away fails to disconnect; the others are still disconnected.
  auto sinks = addin->AppEventSinks();
  auto container = ComQuery<IConnectionPointContainer>(App, IID_IConnectionPointContainer);
  TConnectionPoint* point = nullptr;
  OleCheck(container->FindConnectionPoint(DIID_ApplicationEvents2, point));
  // Detaches the first sink behind the add-in's back, using the sink's own connection number. The
  // sink still believes it is attached, so its later disconnection meets a number the connection
  // point no longer knows.
  OleCheck(point->Unadvise(sinks[0]->Connection()));
  EXPECT_TRUE(Ribbon.Disconnect(ext_dm_UserClosed).Succeeded());
  // The first sink keeps its old number as the trace of its failed disconnection. The
  // disconnection as a whole still reports success and goes on to write the marker, so one bad
  // sink must not end the loop over the others.
  EXPECT_NE(sinks[0]->Connection(), 0u);
  EXPECT_EQ(sinks[1]->Connection(), 0u);
  EXPECT_EQ(sinks[2]->Connection(), 0u);
  EXPECT_EQ(point->Count(), 0);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKey), 0u);
  // Settings that cannot be read fail the connection with the reader's message.
  Model.WriteConfigBytes("WordAddinConfig.dat", "not encrypted settings");
  EXPECT_THROW(Connect(), EOleException);
}

TEST_F(AddinTest, TheHookStaysAwayWhenBothSettingsAreOffAndGoesWhenTheyAreSwitchedOff) {
  AddinUserConfig().SetLiveFormat(false);
  AddinUserConfig().SetKeyBinding(false);
  // The settings have to be in the file before connecting, because the connection reads
  // WordAddinConfig.dat. Values changed in memory afterwards do not decide whether the hook is
  // installed.
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  auto addin = Connect();
  EXPECT_FALSE(addin->HookInstalled());
  Ribbon.Disconnect();
  // On at connection, switched off during the session: still removed.
  AddinUserConfig().SetLiveFormat(true);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  addin = Connect();
  EXPECT_TRUE(addin->HookInstalled());
  AddinUserConfig().SetLiveFormat(false);
  // Removal has to depend on whether the hook is there, not on the current settings. Testing the
  // settings again would leave the hook behind here, since both are off by now.
  Ribbon.Disconnect();
  EXPECT_EQ(Host.Keyboard.HookCount(), 0);
}

TEST_F(AddinTest, AMissingDescriptionShowsTheBrokenFileBox) {
  // Without the file the ribbon gets no controls, but Connect does not throw: the user sees one
  // message box naming the file, and the add-in stays connected.
  std::filesystem::remove(Model.ConfigFile("WORDCustomUI.dat"));
  Connect();
  EXPECT_TRUE(Ribbon.Controls().empty());
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Text,
            u"Config file broken:\r\n\r\nWORDCustomUI.dat\r\n\r\nyou need to reinstall");
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Caption, u"Error");
}

TEST_F(AddinTest, CommandsWithoutDocuments) {
  auto addin = Connect();
  EXPECT_FALSE(Ribbon.Enabled(u"QZ2InsertCitation"));
  // The click reaches the command although the button reports itself disabled, so the command has
  // to check for a document itself. Each of the two clicks adds its own balloon, hence two equal
  // texts below.
  Ribbon.Click(u"QZ2InsertCitation");
  Ribbon.Click(u"QZ2FormatBibliography");
  EXPECT_EQ(Balloons(),
            (std::vector<WideString>{
                u"This command is not available because no documents were open.",
                u"This command is not available because no documents were open."}));
  // Help runs without a document.
  TQZConfigSys sys;
  // The name of the help file is a system setting, so one is stored in SysConfig.dat before the
  // click. The click must give one display and leave the log empty, which sets Help apart from the
  // commands that need a document.
  sys.SetHelpFile(u"Bibrix.chm");
  sys.SaveToFile(Model.ConfigFileW("SysConfig.dat"));
  Ribbon.Click(u"QZ2Help");
  ASSERT_EQ(Services.HelpViewer.Displays.size(), 1u);
  EXPECT_TRUE(Log.empty());
  NewDoc(u"text¶");
  EXPECT_TRUE(Ribbon.Enabled(u"QZ2InsertCitation"));
}

TEST_F(AddinTest, ControlIdsMatchInAnyLetterCase) {
  Connect();
  NewDoc(u"text¶");
  struct Case {
    const char16_t* Id;
    bool Enabled;
  };
  for (const Case& c : {Case{u"QZ2InsertCitation", true}, Case{u"qz2insertcitation", true},
                        Case{u"QZ2HELP", true}, Case{u"QZ2Unknown", false}, Case{u"", false}}) {
    SCOPED_TRACE(WideToAscii(c.Id));
    // Calling the callback by name with a control made on the spot lets the test pass ids that no
    // loaded button carries. Unknown and empty ids must answer false, not fail.
    EXPECT_EQ(Ribbon.CallBack(u"QZGetEnabled", {TVariant(CreateRibbonControl(c.Id))}, true)
                  .AsBoolean(),
              c.Enabled);
  }
  Ribbon.CallBack(u"QZOnAction", {TVariant(CreateRibbonControl(u"qz2update"))});
  Ribbon.CallBack(u"QZOnAction", {TVariant(CreateRibbonControl(u"QZ2Nothing"))});
  // The three entries all come from the click on qz2update, which loads the style, updates and
  // then formats. The unknown id after it adds nothing and raises no error.
  EXPECT_EQ(Log, (std::vector<WideString>{u"LoadStyle ", u"Update", u"Format"}));
}

TEST_F(AddinTest, FixedCallbacksAnswerTheirConstants) {
  Connect();
  auto control = [] { return TVariant(CreateRibbonControl(u"x")); };
  EXPECT_EQ(Ribbon.CallBack(u"QZGetItemCount", {control()}, true).AsInteger(), 5);
  EXPECT_EQ(Ribbon.CallBack(u"QZGetItemID", {control(), TVariant(3)}, true).AsString(), u"test_3");
  // The label is built from the index alone and is not checked against the item count: the count
  // above is 5, yet index 7 still gives label_7.
  EXPECT_EQ(Ribbon.CallBack(u"QZGetItemLabel", {control(), TVariant(7)}, true).AsString(),
            u"label_7");
  EXPECT_FALSE(Ribbon.CallBack(u"QZGetVisible", {control()}, true).AsBoolean());
  EXPECT_EQ(Ribbon.CallBack(u"QZGetLabel", {control()}, true).AsString(), u"");
  // Resolves the names through the dispatch interface and pins their numbers, so renumbering a
  // callback in the add-in shows up here even if calls by name go on working.
  for (const auto& [name, id] : {std::pair{u"QZGetImage", 201}, std::pair{u"QZOnLoad", 227},
                                 std::pair{u"QZOnStyleAction", 231}}) {
    std::vector<DISPID> one;
    ASSERT_TRUE(std::dynamic_pointer_cast<IDispatchObject>(Addin)->GetIDsOfNames({name}, one)
                    .Succeeded());
    EXPECT_EQ(one[0], id);
  }
}

TEST_F(AddinTest, PicturesComeFromTheLargeImageList) {
  // Set before connecting, so that the image list can be found in the real data folder; the
  // picture checks below depend on it.
  Host.Env().DataFolder = AsciiToWide(QZ_DATA_DIR);
  Connect();
  auto picture = Ribbon.Image(u"QZ2InsertCitation");
  ASSERT_NE(picture, nullptr);
  TFieldImageList read(32);
  const auto bits = picture->Bits();
  // Reading the picture's bytes back with the strip decoder proves that they form a valid image,
  // and the count shows that one picture was cut out and not the whole list.
  ASSERT_TRUE(DecodeImageStrip(std::string(bits.begin(), bits.end()), read));
  EXPECT_EQ(read.Count(), 1);
  // The id is read as a picture number. 99 still gives a picture, while 100 and the non-number x
  // give a null object instead of an error.
  EXPECT_NE(Ribbon.CallBack(u"QZGetImage", {TVariant(u"99")}, true).AsObject(), nullptr);
  EXPECT_EQ(Ribbon.CallBack(u"QZGetImage", {TVariant(u"100")}, true).AsObject(), nullptr);
  EXPECT_EQ(Ribbon.CallBack(u"QZGetImage", {TVariant(u"x")}, true).AsObject(), nullptr);
}

TEST_F(AddinTest, TheStyleMenuShowsTheRecentStylesUpToTen) {
  Connect();
  auto menu = Ribbon.OpenMenu(u"QZ2StyleMenu");
  // Three styles, a divider and the entry for choosing another style. The last two are there
  // whatever the number of styles, which matters for the count further down.
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].Label, u"Author-Date");
  EXPECT_EQ(menu[1].Label, u"Numbered");
  EXPECT_EQ(menu[2].Label, u"Annotated");
  EXPECT_EQ(menu[3].Id, u"div2");
  EXPECT_EQ(menu[4].Id, u"QZ2SelStyle");
  EXPECT_EQ(AddinUserConfig().RecentStyles().size(), 3u);  // kept in the settings
  auto& recent = AddinUserConfig().RecentStyles();
  recent.clear();
  // Makes twelve styles, 0 to 11. The menu takes the first ten and adds its two fixed entries, so
  // it has 12 again: s_9 is the last style, and styles 10 and 11 are left out.
  for (int i = 0; i < 12; ++i) recent.push_back(u"Style " + IntToStr(i));
  menu = Ribbon.OpenMenu(u"QZ2StyleMenu");
  ASSERT_EQ(menu.size(), 12u);
  EXPECT_EQ(menu[9].Id, u"s_9");
  EXPECT_EQ(menu[9].Label, u"Style 9");
  EXPECT_NE(Ribbon.MenuXml().find(u"screentip=\"Format document with Style 0 style.\""),
            WideString::npos);
  // Another dynamic menu is an internal error, which Word receives as a failure.
  EXPECT_THROW(Ribbon.CallBack(u"QZGetContent", {TVariant(CreateRibbonControl(u"Other"))}, true),
               EOleException);
}

TEST_F(AddinTest, AStyleFromTheMenuSwitchesAndMovesToTheTop) {
  Connect();
  NewDoc(u"text¶");
  // Menu ids are positions in this list, so s_1 is Numbered at first. Only Numbered gets a style
  // file; Missing stands for a style whose file is gone.
  AddinUserConfig().RecentStyles() = {u"Missing", u"Numbered"};
  WriteStyleFile(u"Numbered");
  Ribbon.OpenMenu(u"QZ2StyleMenu");
  const int before = Ribbon.InvalidatedControls().size();
  Ribbon.ClickMenuItem(u"s_1");
  EXPECT_EQ(AddinUserConfig().RecentStyles(), (std::vector<WideString>{u"Numbered", u"Missing"}));
  // One more invalidation, aimed at the style menu by its id, is what makes the new order appear
  // when the menu is next opened.
  EXPECT_EQ(static_cast<int>(Ribbon.InvalidatedControls().size()), before + 1);
  EXPECT_EQ(Ribbon.InvalidatedControls().back(), u"QZ2StyleMenu");
  Ribbon.OpenMenu(u"QZ2StyleMenu");
  // The order is now Numbered, Missing, so the same id s_1 means Missing this time. The switch
  // fails with a balloon, yet the style still moves to the top: the reordering does not depend on
  // success.
  Ribbon.ClickMenuItem(u"s_1");
  EXPECT_EQ(Balloons().back(), u"Cannot locate style 'Missing', please check your settings.");
  EXPECT_EQ(AddinUserConfig().RecentStyles(), (std::vector<WideString>{u"Missing", u"Numbered"}));
}

TEST_F(AddinTest, AStaleStyleMenuEntryDoesNothing) {
  Connect();
  NewDoc(u"text¶");
  AddinUserConfig().RecentStyles() = {u"A", u"B", u"C"};
  Ribbon.OpenMenu(u"QZ2StyleMenu");
  // The open menu still offers s_0 to s_2 while the list has shrunk to one style, so s_2 points
  // past its end. The position must be checked at the click, not when the menu is built; s_0 on an
  // empty list is the same case at the lower end.
  AddinUserConfig().RecentStyles() = {u"A"};
  EXPECT_NO_THROW(Ribbon.ClickMenuItem(u"s_2"));
  AddinUserConfig().RecentStyles().clear();
  EXPECT_NO_THROW(Ribbon.ClickMenuItem(u"s_0"));
  EXPECT_TRUE(AddinUserConfig().RecentStyles().empty());
  EXPECT_TRUE(Balloons().empty());
  EXPECT_TRUE(Log.empty());
}

TEST_F(AddinTest, SelectOtherStylesAsksTheMainApplication) {
  Connect();
  NewDoc(u"text¶");
  MainApp->Start();
  // One answer is scripted. The first click uses it up and puts the style at the front; the second
  // click finds none left, which counts as cancelling.
  MainApp->StyleAnswers = {u"Chosen"};
  Ribbon.OpenMenu(u"QZ2StyleMenu");
  Ribbon.ClickMenuItem(u"QZ2SelStyle");
  EXPECT_EQ(AddinUserConfig().RecentStyles().front(), u"Chosen");
  // Cancelled: nothing changes.
  Ribbon.ClickMenuItem(u"QZ2SelStyle");
  EXPECT_EQ(AddinUserConfig().RecentStyles().front(), u"Chosen");
}

TEST_F(AddinTest, DocumentChangesRefreshTheSessionsAndTheRibbon) {
  Connect();
  // Taken after connecting, so that invalidations made by the connection itself are not counted as
  // caused by the documents.
  const int invalidated = Ribbon.InvalidateCount();
  auto a = NewDoc(u"a¶");
  auto b = NewDoc(u"b¶");
  // One session per open document: the count follows both opening and closing, down to 0 with the
  // last one.
  EXPECT_EQ(Sessions->Count(), 2);
  EXPECT_GT(Ribbon.InvalidateCount(), invalidated);
  b->Close(wdDoNotSaveChanges);
  EXPECT_EQ(Sessions->Count(), 1);
  a->Close(wdDoNotSaveChanges);
  EXPECT_EQ(Sessions->Count(), 0);
}

TEST_F(AddinTest, HotKeys) {
  Connect();
  NewDoc(u"text¶");
  auto& keys = AddinUserConfig().ShortCutKeys();
  // Removes the default key bindings, so that the answers below can come only from the two
  // bindings added here.
  keys.Clear();
  auto& altU = keys.Add();
  altU.SetHotkey(ShortcutWord('U', false, false, true));
  altU.SetCmd(nacUpdate);
  auto& plainF = keys.Add();
  plainF.SetHotkey(ShortcutWord('F', false, false, false));
  plainF.SetCmd(nacFormat);
  auto& keyboard = Host.Keyboard;
  // Holds Alt around the key as a real keyboard would and tells whether the hook kept the key from
  // Word. Alt must go up again, or the next press would still count as an Alt combination.
  auto press = [&](uint32_t vk, bool alt) {
    if (alt) keyboard.KeyDown(VK_MENU);
    const bool swallowed = keyboard.Press(vk);
    if (alt) keyboard.KeyUp(VK_MENU);
    return swallowed;
  };
  // The window class is compared in any letter case: this spelling and _WwG further down both
  // count as the document pane.
  keyboard.FocusedClass = u"_wwg";
  EXPECT_TRUE(press('U', true));
  EXPECT_EQ(Log.back(), u"Format");  // update then format
  Log.clear();
  EXPECT_FALSE(press('F', true));  // stored without Alt: never matches
  EXPECT_FALSE(press('F', false));
  EXPECT_FALSE(press('Q', true));  // no such key
  keyboard.FocusedClass = u"Edit";
  EXPECT_FALSE(press('U', true));  // not in the document pane
  EXPECT_TRUE(Log.empty());
  // A failing command still swallows the key.
  keyboard.FocusedClass = u"_WwG";
  MainApp->FailCreation(u"no");
  EXPECT_TRUE(press('U', true));
}

TEST_F(AddinTest, AKeyBindingSwitchedOnDuringTheSessionWaits) {
  // Saved as off, so the session starts without key bindings. The binding, the focused pane and
  // the held Alt are then all right for a match, which leaves the value read at connection as the
  // reason the key passes through.
  AddinUserConfig().SetKeyBinding(false);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Connect();
  NewDoc(u"text¶");
  AddinUserConfig().SetKeyBinding(true);  // pending until the next start
  auto& altU = AddinUserConfig().ShortCutKeys().Add();
  altU.SetHotkey(ShortcutWord('U', false, false, true));
  altU.SetCmd(nacUpdate);
  Host.Keyboard.FocusedClass = u"_WwG";
  Host.Keyboard.KeyDown(VK_MENU);
  EXPECT_FALSE(Host.Keyboard.Press('U'));
  Host.Keyboard.KeyUp(VK_MENU);
  EXPECT_TRUE(Log.empty());
}

TEST_F(AddinTest, DeletingSelectedCitationsReformatsAfterTheKeyIsReleased) {
  Connect();
  // In this notation {^} and {/^} enclose the selection, and {F|code|result} is a field. The whole
  // citation is therefore selected, not just text inside it.
  auto doc = NewDoc(
      u"a{^}{F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301} |(Smith)}{/^} b¶");
  Host.Keyboard.FocusedClass = u"_WwG";
  Log.clear();
  // The stand-in's keyboard is the memory one: delete the selection as Word would, between the
  // key's down and up.
  Host.Keyboard.KeyDown(VK_DELETE);
  // The key's way down notes that the selection holds a citation, since the field is gone by the
  // time the key comes up. The release then uses the note and clears it.
  EXPECT_TRUE(Addin->SelectionHasQZField());
  App->Selection()->Range()->Delete();
  Host.Keyboard.KeyUp(VK_DELETE);
  EXPECT_FALSE(Addin->SelectionHasQZField());
  EXPECT_EQ(Log, (std::vector<WideString>{u"LoadStyle ",
                                          u"DeleteFields {3F2504E0-4F89-11D3-9A0C-0305E82C3301}"}));
  // Backspace at an insertion point: nothing special.
  Log.clear();
  Host.Keyboard.Press(VK_BACK);
  EXPECT_TRUE(Log.empty());
}

TEST_F(AddinTest, DeletingTextInsideACitationKeepsItsData) {
  Connect();
  auto doc = NewDoc(u"a {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301} |(Smith)} b¶");
  const WideString text = doc->Content()->Text();
  const int32_t result = static_cast<int32_t>(text.find(u"(Smith)"));
  // The offset of the result text serves as a document position: adding 1 skips the opening
  // parenthesis, and the end at 3 covers two letters.
  App->Selection()->SetRange(result + 1, result + 3);  // "Sm"
  Host.Keyboard.FocusedClass = u"_WwG";
  Log.clear();
  Host.Keyboard.KeyDown(VK_DELETE);
  // The selection lies within the field's result and does not contain the field itself, so nothing
  // is noted and the release deletes no citation data.
  EXPECT_FALSE(Addin->SelectionHasQZField());
  App->Selection()->Range()->Delete();
  Host.Keyboard.KeyUp(VK_DELETE);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(doc->Fields()->Count(), 1);
}

TEST_F(AddinTest, CommandFieldsRunOnceAndGo) {
  Connect();
  auto doc = NewDoc(u"a {F|QZ.Cms_Update} b {F|QZ.Cms_SelStyle_ Numbered } c {F|QZ.Cms_Update}¶");
  Log.clear();
  // Two fields in the selection: nothing.
  App->Selection()->SetRange(0, doc->Content()->End() - 1);
  // The selection ends one position before the end of the content, leaving out the last paragraph
  // mark, but spans all three fields. With more than one field in it, none is run or removed.
  EXPECT_EQ(doc->Fields()->Count(), 3);
  EXPECT_TRUE(Log.empty());
  // One field selected: it goes, and its command runs.
  auto first = doc->Fields()->Item(1);
  // Selecting the field is the whole trigger; no key or click follows. The field is deleted,
  // taking the count from 3 to 2, so selecting cannot run it a second time.
  first->Select();
  EXPECT_EQ(doc->Fields()->Count(), 2);
  EXPECT_EQ(Log, (std::vector<WideString>{u"LoadStyle ", u"Update", u"Format"}));
  // With a parameter: deleted too, the parameter trimmed.
  Log.clear();
  // With the first field gone, item 1 is the style switch. Its parameter is written with spaces on
  // both sides and arrives as plain Numbered; the remaining field is the second update.
  doc->Fields()->Item(1)->Select();
  EXPECT_EQ(doc->Fields()->Count(), 1);
  EXPECT_EQ(Log, (std::vector<WideString>{u"LoadStyle ", u"SwitchStyle Numbered"}));
}

TEST_F(AddinTest, AnOldDocumentIsAskedAboutOnce) {
  AddinUserConfig().SetUpgradeWhenOpen(true);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Connect();
  qz::test::TempDir temp;
  {
    // The two old citations are saved and closed first, because the question belongs to opening a
    // document from disk. Both are of the old kind, yet one box is expected below: the question is
    // put per document, not per citation.
    auto doc = NewDoc(
        u"{F| ADDIN QZ.Cite |(A)|<QZCitation/>} {F| ADDIN QZ.Cite |(B)|<QZCitation/>}¶");
    doc->SaveAs(AsciiToWide(temp.Dir()) + u"old.rtf");
    doc->Close(wdDoNotSaveChanges);
  }
  Services.MessageBoxes.Answers = {platform::IDNO};
  auto doc = App->Documents()->Open(AsciiToWide(temp.Dir()) + u"old.rtf");
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Text,
            u"This document is in Bibrix1 format, upgrade it to Bibrix2 format?");
  // After the refusal the document carries the old version's mark, and its fields are left for a
  // later upgrade.
  EXPECT_EQ(doc->Variables()->Item(u"qz_docversion")->Value(), u"Bibrix 1.x");
}

// ----- the upgrade of an old document when it is opened -----------------------------------------

// The add-in on the word processor's own documents, the main application running on the sample
// library, and a document of the first generation on disk: one citation of a work the library
// holds and one of a work it lacks.
class UpgradeOnOpenTest : public testing::Test, public AddinFixture {
 protected:
  // Runs in a fixed order: library and main application first, then the saved settings, then the
  // connection that reads them. The old document is written last and closed, so that each test's
  // own opening starts the upgrade.
  void SetUp() override {
    MainApp->LoadDatabase(u"db1", AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml");
    MainApp->Library().Open(u"db1");
    MainApp->Start();
    AddinUserConfig().SetUpgradeWhenOpen(true);
    AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
    Module.SetParts({});
    Connect();
    const WideString data =
        u"<?xml version=\"1.0\"?><QZCitation>"
        u"<Item><DBid>old</DBid><ID>1</ID><author>Smith, John A.; van der Berg, Anna</author>"
        u"<title>Citation practice in long documents</title><year>2019</year></Item>"
        u"<Item><DBid>old</DBid><ID>2</ID><author>Gone, G.</author><title>Lost work</title>"
        u"<year>1999</year></Item></QZCitation>";
    WideString escaped;
    for (const WideChar ch : data) {
      // These four characters are syntax in the notation NewDoc reads, so a backslash goes before
      // each one: { would become \{. The present data contains none of them and passes unchanged.
      if (ch == u'|' || ch == u'{' || ch == u'}' || ch == u'\\') escaped += u'\\';
      escaped += ch;
    }
    auto doc = NewDoc(u"See {F| ADDIN QZ.Cite |(Smith; Gone)|" + escaped + u"}.¶");
    doc->SaveAs(Old);
    doc->Close(wdDoNotSaveChanges);
  }

  // Has to stay above the two paths: members are initialised in the order of declaration, and both
  // initialisers ask this folder for its name.
  qz::test::TempDir Temp;
  const WideString Old = AsciiToWide(Temp.Dir()) + u"old.doc";
  const WideString Target = AsciiToWide(Temp.Dir()) + u"new.doc";
};

TEST_F(UpgradeOnOpenTest, YesWithATargetSavesTheConvertedDocumentThere) {
  struct TShown {
    int Count = 0;
    void OnShown(TNotifyParam, TNotifyParam, bool&) { ++Count; }
  } shown;
  // The notifier keeps the address of a local object, so the matching call below must unregister
  // it before the test returns.
  Module.Notifier().RegisterNotifier(niMainFormVisible,
                                     TNotifyEvent::Of<TShown, &TShown::OnShown>(&shown), true);
  // Upgrade: yes; the target; export what the library lacks: yes, into a new folder.
  Services.MessageBoxes.Answers = {platform::IDYES, platform::IDYES};
  Host.UI.SaveFileAnswers = {Target};
  MainApp->FolderAnswers.push_back(u"Imported");
  App->Documents()->Open(Old);
  EXPECT_TRUE(Host.UI.SaveFileAnswers.empty());
  // Three boxes but two scripted answers: the questions about upgrading and exporting take one
  // each, and the third is the success message.
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 3u);
  EXPECT_EQ(Services.MessageBoxes.Calls[2].Text, u"Document Update successful!");
  EXPECT_EQ(MainApp->Library().Current()->Folders().count(u"Imported"), 1u);
  EXPECT_EQ(shown.Count, 1);
  Module.Notifier().UnregisterNotifier(niMainFormVisible,
                                       TNotifyEvent::Of<TShown, &TShown::OnShown>(&shown), true);

  // The new file, opened afresh: a citation of the current storage and the current mark.
  while (App->Documents()->Count() > 0) App->Documents()->Item(1)->Close(wdDoNotSaveChanges);
  // All documents were closed above, by taking item 1 until none was left, so this checks what was
  // written to disk and not what was still in memory.
  auto upgraded = App->Documents()->Open(Target);
  EXPECT_EQ(Services.MessageBoxes.Calls.size(), 3u);  // nothing old left to ask about
  ASSERT_EQ(upgraded->Fields()->Count(), 1);
  auto field = upgraded->Fields()->Item(1);
  WideString id, rest, normalised, kind;
  ASSERT_TRUE(ParseFieldCode(field->Data(), id, rest, normalised, kind));
  // The field code holds just the id, while the citation's details are in the field's data, where
  // both works are looked for next: the first by its library record, the second by its title.
  EXPECT_EQ(field->Code()->Text(), u" ADDIN QZ.Ref." + id);
  EXPECT_NE(rest.find(u"{6F1C2A40-3B5D-4E7A-9C21-0A1B2C3D4E5F}"), WideString::npos)
      << WideToAscii(rest);  // the library's record
  EXPECT_NE(rest.find(u"Lost work"), WideString::npos);
  EXPECT_EQ(upgraded->Variables()->Item(u"qz_docversion")->Value(), u"Bibrix 2.0");
}

TEST_F(UpgradeOnOpenTest, CancelInTheFileDialogLeavesTheDocumentAsItWas) {
  Services.MessageBoxes.Answers = {platform::IDYES};
  // An empty optional is a dialog that was opened and cancelled. The list being empty afterwards
  // proves that the dialog was reached.
  Host.UI.SaveFileAnswers = {std::nullopt};
  auto doc = App->Documents()->Open(Old);
  EXPECT_TRUE(Host.UI.SaveFileAnswers.empty());
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);  // no error, no success
  ASSERT_EQ(doc->Fields()->Count(), 1);
  EXPECT_EQ(doc->Fields()->Item(1)->Code()->Text(), u" ADDIN QZ.Cite ");
  EXPECT_EQ(doc->FullName(), Old);
  EXPECT_EQ(doc->Variables()->Item(u"qz_docversion")->Value(), u"Bibrix 1.x");
  EXPECT_FALSE(WideFileExists(Target));
}

// ----- the command-bar variant ----------------------------------------------------------------

class CommandBarTest : public testing::Test, public AddinFixture {};

std::vector<WideString> BarCaptions(ICommandBar& bar) {
  std::vector<WideString> captions;
  auto controls = bar.Controls();
  // Office collections count from 1, so the loop includes Count itself.
  for (int32_t i = 1; i <= controls->Count(); ++i) captions.push_back(controls->Item(i)->Caption());
  return captions;
}

TEST_F(CommandBarTest, BuildsTheBarInOrderAndAddsOnlyMissingButtons) {
  // Version 11 selects the command-bar class; the cast returns null for the ribbon variant, and
  // the check below would then stop the test.
  auto addin = std::dynamic_pointer_cast<TQZAddInMainWordMSXP>(Connect(11));
  ASSERT_NE(addin, nullptr);
  auto bar = addin->CommandBar();
  ASSERT_NE(bar, nullptr);
  const std::vector<WideString> order = {
      u"QZ2GoToBibrix",   u"QZ2FindDuplicates",   u"QZ2FindCitation",       u"QZ2InsertCitation",
      u"QZ2InsertComment", u"QZ2InsertNote",      u"QZ2FormatBibliography", u"QZ2EditCitation",
      u"QZ2LocateBib",    u"QZ2Locate",           u"QZ2UnformatBibliography", u"QZ2Update",
      u"QZ2Preference",   u"QZ2ArrangeWindow",    u"QZ2Help"};
  EXPECT_EQ(BarCaptions(*bar), order);
  // Item 4 counts from 1 and matches the fourth name in the list. The tag is the command's id
  // followed by $$$, which ties a button to its command.
  EXPECT_EQ(bar->Controls()->Item(4)->Tag(), u"QZ2InsertCitation$$$");
  EXPECT_EQ(bar->Controls()->Item(4)->TooltipText(), u"Insert Citation");
  EXPECT_TRUE(bar->Visible());
  // A click runs the command, whatever the letter case of the tag.
  NewDoc(u"text¶");
  Log.clear();
  bar->Controls()->Item(12)->SetTag(u"qz2update$$$");
  bar->Controls()->Item(12)->Execute();
  EXPECT_EQ(Log, (std::vector<WideString>{u"LoadStyle ", u"Update", u"Format"}));
  // Word's shutdown keeps the bar; one button deleted by hand comes back in front.
  Ribbon.Disconnect(ext_dm_HostShutdown);
  // Item 12 is QZ2Update and item 1 QZ2GoToBibrix. Taking the higher position first keeps both
  // numbers valid. The next connection adds these two to the remaining 13, in front and in their
  // usual order.
  bar->Controls()->Item(12)->Delete();
  bar->Controls()->Item(1)->Delete();
  Connect(11);
  auto again = App->CommandBars()->Item(kCommandBarName);
  const auto captions = BarCaptions(*again);
  ASSERT_EQ(captions.size(), 15u);
  EXPECT_EQ(captions[0], u"QZ2GoToBibrix");
  EXPECT_EQ(captions[1], u"QZ2Update");
  // The user's unload removes it.
  Ribbon.Disconnect(ext_dm_UserClosed);
  int bars = 0;
  // Walks the collection and compares names, which gives a plain 0 for a removed bar and would
  // also show a duplicate.
  for (int32_t i = 1; i <= App->CommandBars()->Count(); ++i) {
    if (App->CommandBars()->Item(i)->Name() == kCommandBarName) ++bars;
  }
  EXPECT_EQ(bars, 0);
}

TEST_F(CommandBarTest, ARenamedBarIsNotFound) {
  auto addin = std::dynamic_pointer_cast<TQZAddInMainWordMSXP>(Connect(11));
  // The bar is recognised by its name alone. Once it is called Mine, the next connection has to
  // build a new one under the expected name.
  addin->CommandBar()->SetName(u"Mine");
  Ribbon.Disconnect(ext_dm_HostShutdown);
  Connect(11);
  EXPECT_NE(App->CommandBars()->Item(kCommandBarName), nullptr);
  EXPECT_EQ(GetCommandButtonTag(u"QZ2Help"), u"QZ2Help$$$");
}

// ----- the x86 build --------------------------------------------------------------------------

class X86AddinTest : public testing::Test, public AddinFixture {
 public:
  // The profile is what changes the behaviour in the tests below: one sink, a second marker key,
  // the wizard for new documents, and starting and closing the main application.
  X86AddinTest() : AddinFixture(TBuildProfile::bpWordAddinX86) {}
};

TEST_F(X86AddinTest, OneSinkAndTheMarkerUnderBothKeys) {
  Host.Env().ModuleFileName = u"/opt/qz/QZWordAddin2.so";
  // This build reads WordCustomUI.dat, spelled differently from the WORDCustomUI.dat used above.
  // On a file system that respects letter case these are two files, so it has to be copied in.
  std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "WordCustomUI.dat",
                             Model.ConfigFile("WordCustomUI.dat"));
  auto addin = Connect();
  EXPECT_EQ(addin->AppEventSinks().size(), 1u);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKey), 1u);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKeyWin64), 1u);
  EXPECT_FALSE(Ribbon.Controls().empty());
  EXPECT_EQ(RibbonDescriptionFileName(Host.Env()), u"WordCustomUI.dat");
  // The description's name depends on the host program, not just on the build: the same
  // environment gives another file once the host is wps.exe.
  Host.Env().HostProgram = u"wps.exe";
  EXPECT_EQ(RibbonDescriptionFileName(Host.Env()), u"WPSCustomUI.dat");
  Ribbon.Disconnect(ext_dm_UserClosed);
  EXPECT_EQ(Marker(Host.Registry, kAddinMarkerKeyWin64), 0u);
}

TEST_F(X86AddinTest, AutoStartAndAutoCloseDriveTheMainApplication) {
  AddinUserConfig().SetAutoStart(true);
  AddinUserConfig().SetAutoClose(true);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  // Checked before connecting, so that the running application afterwards can be put down to the
  // connection.
  EXPECT_FALSE(MainApp->Running());
  Connect();
  EXPECT_TRUE(MainApp->Running());
  Ribbon.Disconnect(ext_dm_HostShutdown);
  EXPECT_FALSE(MainApp->Running());
}

// A new document from a template gets the paper-template wizard; OK fills it in, a cancelled
// wizard closes it unsaved, and a plain new document opens nothing.
TEST_F(X86AddinTest, ANewDocumentFromTheTemplateOpensTheWizard) {
  Connect();
  const WideString sample = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/PaperTemplate.rtf";
  // Scripts a single dialog by its class name: fill in the title, then OK. The script being empty
  // after the document is added proves that the wizard opened.
  Host.UI.DialogScript.push_back(
      {u"TAddinFrmTmplDocWizard",
       [](IDialogViewModel& m) { EXPECT_TRUE(m.SetText(u"redtFullTitle", u"Frost and oak")); },
       mrOk});
  auto paper = App->Documents()->Add(sample);
  EXPECT_TRUE(Host.UI.DialogScript.empty());
  // A search from the end limited to position 0 tests whether the text starts with the title as a
  // paragraph of its own.
  EXPECT_EQ(paper->Content()->Text().rfind(u"Frost and oak\r", 0), 0u);
  const int32_t open = App->Documents()->Count();
  // The count is unchanged because the document is added and then closed again when its wizard is
  // cancelled.
  App->Documents()->Add(sample);  // nobody answers: cancelled
  EXPECT_EQ(App->Documents()->Count(), open);
  Host.UI.Log.clear();
  App->Documents()->Add();
  EXPECT_EQ(App->Documents()->Count(), open + 1);
  EXPECT_TRUE(Host.UI.Log.empty());
}

TEST_F(AddinTest, TheX64BuildOffersNoWizard) {
  Connect();
  // Cleared after connecting, so that an empty log speaks for the new document alone.
  Host.UI.Log.clear();
  App->Documents()->Add(AsciiToWide(QZ_SOURCE_DIR) + u"/samples/PaperTemplate.rtf");
  EXPECT_TRUE(Host.UI.Log.empty());
}

TEST_F(AddinTest, TheX64BuildNeitherStartsNorClosesTheMainApplication) {
  AddinUserConfig().SetAutoStart(true);
  AddinUserConfig().SetAutoClose(true);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Connect();
  EXPECT_FALSE(MainApp->Running());
  // Started by hand, because with nothing running the check for automatic closing would pass
  // without testing anything.
  MainApp->Start();
  Ribbon.Disconnect(ext_dm_HostShutdown);
  EXPECT_TRUE(MainApp->Running());
}

TEST_F(AddinTest, InstantFormattingSwitchedOnDuringTheSessionWaits) {
  AddinUserConfig().SetLiveFormat(false);
  AddinUserConfig().SaveToFile(Model.ConfigFileW("WordAddinConfig.dat"));
  Connect();  // the hook is there for the key binding
  ASSERT_TRUE(Addin->HookInstalled());
  NewDoc(u"a{^}{F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301} |(Smith)}{/^} b¶");
  AddinUserConfig().SetLiveFormat(true);  // pending until the next start
  Host.Keyboard.FocusedClass = u"_WwG";
  Log.clear();
  Host.Keyboard.KeyDown(VK_DELETE);
  // The same selection sets this flag in the deletion test above; here it stays off because
  // instant formatting was off when the add-in connected.
  EXPECT_FALSE(Addin->SelectionHasQZField());
  Host.Keyboard.KeyUp(VK_DELETE);
  EXPECT_TRUE(Log.empty());
}

}  // namespace
}  // namespace qz::addin
