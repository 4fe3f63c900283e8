/*
 * Checks the web host's small routines first, then its boxes and the end of a failed command. The
 * platform is replaced by in-memory services that record what was asked of them, so the tests read
 * clipboard contents, shell calls, box flags and window calls instead of seeing them on a screen.
 * Tests that need a trace or a text-input box lend their own object to the process for the length
 * of a scope.
 */
#include "webhost/pub/QZW.WA.Pub.Utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/PlatformServices.h"
#include "testsupport/ExpectRaises.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::pub {
namespace {

using ::qz::WideString;

TEST(WebPubUtils, FieldCodesFollowTheSuitesGrammar) {
  // A null ID marks a code that ParseFieldCode must refuse; an empty one means it is accepted but
  // carries no GUID.
  struct Case {
    const char16_t* Code;
    TOleFieldType Type;
    const char16_t* ID;
    const char16_t* Data;
  };
  const Case cases[] = {
      {u" ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}<Citation/>", ::qz::oftCitation,
       u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", u"<Citation/>"},
      {u" ADDIN QZ.Bib", ::qz::oftBib, u"", u""},
      {u" ADDIN QZ.Cml", ::qz::oftCommentList, u"", u""},
      {u" ADDIN QZ.Rep", ::qz::oftCheckReport, u"", u""},
      // The kind text of a comments field starts inside the word COMMENTS, so it never matches.
      {u" COMMENTS QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", ::qz::oftField, nullptr, nullptr},
      {u" COMMENTS", ::qz::oftField, nullptr, nullptr},
      {u" ADDIN QZ.Xyz", ::qz::oftField, nullptr, nullptr},
      {u" ADDIN", ::qz::oftField, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(WideString(c.Code)));
    EXPECT_EQ(FieldTypeOfCode(c.Code), c.Type);
    // Filled with "x" beforehand, so an empty result proves that the parser wrote it.
    WideString id = u"x", data = u"x", norm, kind;
    EXPECT_EQ(ParseFieldCode(c.Code, id, data, norm, kind), c.ID != nullptr);
    if (c.ID) {
      EXPECT_EQ(id, c.ID);
      EXPECT_EQ(data, c.Data);
    }
  }
  // The way back: with empty data the code ends right after the closing brace.
  EXPECT_EQ(BuildFieldCode(u"QZ.Ref", u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", u""),
            u" ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
  // This kind does not take a GUID, and passing one raises instead of building a code.
  EXPECT_THROW(BuildFieldCode(u"QZ.Bib", u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", u""),
               ::qz::EAssertionFailed);
}

TEST(WebPubUtils, BookmarkNamesAndGUIDTexts) {
  const WideString g = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
  // The braces go, hyphens become underscores and the prefix is put in front; the next line
  // reverses it.
  EXPECT_EQ(GUIDStrToBookmarkName(g), u"_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301");
  EXPECT_EQ(BookmarkNameToGUID(u"_qzb3F2504E0_4F89_11D3_9A0C_0305E82C3301"), g);
  EXPECT_EQ(BookmarkNameToGUID(u"_qzf3F2504E0_4F89_11D3_9A0C_0305E82C3301"), g);
  // A bookmark with a foreign prefix gives an empty text, not an exception, even though the rest
  // would form a GUID.
  EXPECT_EQ(BookmarkNameToGUID(u"_Toc3F2504E0_4F89_11D3_9A0C_0305E82C3301"), u"");
  EXPECT_EQ(StringToGUIDEx(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"), ::qz::WideStringToGUID(g));
  EXPECT_EQ(StringToGUIDEx(g), ::qz::WideStringToGUID(g));
  // Only 23 characters, so no braces are added and the conversion fails.
  EXPECT_THROW(StringToGUIDEx(u"3F2504E0-4F89-11D3-9A0C"), ::qz::EConvertError);
}

TEST(WebPubUtils, SmallRoutines) {
  // The spaces and the tab go although they are not in the given characters, since codes below 33
  // are trimmed as well.
  EXPECT_EQ(TrimRightChars(u"Smith, ;\t ", u",;"), u"Smith");
  EXPECT_EQ(TrimRightChars(u"a.b.", u"."), u"a.b");
  EXPECT_DOUBLE_EQ(FloatMod(7.5, 2), 1.5);
  // The result takes the sign of the first operand: -7.5 / 2 = -3.75 is cut to -3, and -7.5 + 6 =
  // -1.5.
  EXPECT_DOUBLE_EQ(FloatMod(-7.5, 2), -1.5);
  EXPECT_DOUBLE_EQ(FloatMod(7.5, -2), 1.5);
  ::platform::TScopedMemoryServices services;
  services.Screen.Ppi = 144;
  // 144 x 72 / 144 = 72.
  EXPECT_DOUBLE_EQ(PixelsToPoints(144), 72.0);
  services.Screen.Ppi = 0;
  EXPECT_THROW(PixelsToPoints(10), ::qz::ERangeError);
  EXPECT_FALSE(UseAlternativeWordPaths());
}

TEST(WebPubUtils, AddToMRUMovesInsertsAndTrimsOnlyAboveZero) {
  ::qz::TWideStringList list;
  for (const char16_t* s : {u"a", u"b", u"c", u"d"}) list.Add(s);
  // From a,b,c,d this makes c,a,b,d, and adding "e" gives e,c,a,b,d.
  AddToMRU(u"c", list, 0, 0);
  AddToMRU(u"e", list, 0, 0);
  EXPECT_EQ(list.Count(), 5);  // maximum 0 never trims
  EXPECT_EQ(list.Strings(0), u"e");
  EXPECT_EQ(list.Strings(1), u"c");
  // The empty value returns before any trimming, so even maximum 1 leaves all five entries.
  AddToMRU(u"", list, 1, 0);
  EXPECT_EQ(list.Count(), 5);
  // "f" goes in front first, giving f,e,c,a,b,d, and then three entries are dropped from the end.
  AddToMRU(u"f", list, 3, 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(2), u"c");
}

TEST(WebPubUtils, OpenURLOpensAddressesAndDocumentsUnderTheProgramFolderOnly) {
  ::platform::TScopedMemoryServices services;
  struct Case {
    const char16_t* Address;
    const char16_t* Target;  // nullptr: refused
  };
  // Refusals have different grounds. The ".." parts and the leading slash are refused although the
  // extension would pass; the script, the launcher and the "file:" address fail for lack of a
  // document extension. Web and mail addresses must arrive unchanged, including their case.
  const Case cases[] = {
      {u"HTTPS://Example.org/Help", u"HTTPS://Example.org/Help"},
      {u"http://example.org", u"http://example.org"},
      {u"mailto:help@example.org", u"mailto:help@example.org"},
      {u"help/index.html", u"/opt/word/help/index.html"},
      {u"help\\guide.PDF", u"/opt/word/help/guide.PDF"},
      {u"../etc/passwd.txt", nullptr},
      {u"help/../../x.html", nullptr},
      {u"/etc/readme.txt", nullptr},
      {u"tool.sh", nullptr},
      {u"launcher.desktop", nullptr},
      {u"file:///etc/passwd", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(WideString(c.Address)));
    // The services live through the whole loop, so the record is emptied to count the calls of one
    // case only.
    services.Shell.Opens.clear();
    EXPECT_EQ(OpenURL(c.Address, u"/opt/word/"), c.Target != nullptr);
    if (c.Target) {
      ASSERT_EQ(services.Shell.Opens.size(), 1u);
      EXPECT_EQ(services.Shell.Opens[0].Target, c.Target);
      // The target travels as the one argument, with no further parameters.
      EXPECT_EQ(services.Shell.Opens[0].Parameters, u"");
    } else {
      EXPECT_TRUE(services.Shell.Opens.empty());
    }
  }
}

TEST(WebPubUtils, CopyRTFToClipboardPutsRichText) {
  ::platform::TScopedMemoryServices services;
  EXPECT_TRUE(CopyRTFToClipboard("{\\rtf1 x}"));
  // Asks for the format by name again to get the number under which the text was stored.
  const uint32_t format = services.Clipboard.RegisterFormat(u"Rich Text Format");
  EXPECT_TRUE(services.Clipboard.GetData(format).has_value());
}

// ----- boxes and the command handler -------------------------------------------------------------

class WebSystemUI : public testing::Test {
 protected:
  // A foreground window that the logs can be checked against: attaching must name 77.
  WebSystemUI() { Services.Windows.Foreground = 77; }
  ::platform::TScopedMemoryServices Services;
};

TEST_F(WebSystemUI, CommandEndsWithOneBoxByKind) {
  // Boxes is the expected number of boxes; Icon and Text are compared only when there is one.
  struct Case {
    std::exception_ptr Error;
    int Boxes;
    uint32_t Icon;
    const char16_t* Text;
  };
  const Case cases[] = {
      {nullptr, 0, 0, nullptr},
      {std::make_exception_ptr(::qz::EAbort()), 0, 0, nullptr},
      {std::make_exception_ptr(EWarning(u"Please select references")), 1, ::platform::MB_ICONWARNING,
       u"Please select references"},
      {std::make_exception_ptr(::qz::EWarning(u"Too large")), 1, ::platform::MB_ICONWARNING,
       u"Too large"},
      {std::make_exception_ptr(::qz::EConvertError(u"Bad number")), 1, ::platform::MB_ICONERROR,
       u"Bad number"},
  };
  // Declared before the lent trace, which writes into it by reference and must be gone first.
  std::vector<WideString> traced;
  ::qz::TScopedProcessObject<TDebugTrace> trace(
      DebugTraceSeam, std::make_unique<TDebugTrace>(TDebugTrace{[&](::qz::WideStringView t) {
        traced.emplace_back(t);
      }}));
  for (const Case& c : cases) {
    Services.MessageBoxes.Calls.clear();
    HandleCommandException(c.Error);
    ASSERT_EQ(static_cast<int>(Services.MessageBoxes.Calls.size()), c.Boxes);
    if (c.Boxes) {
      EXPECT_EQ(Services.MessageBoxes.Calls[0].Text, c.Text);  // no class name, no stack
      // The flag word also holds the button layout and the default button, so each part is masked
      // out before comparing.
      EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags & ::platform::MB_ICONMASK, c.Icon);
      EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags & ::platform::MB_TYPEMASK, ::platform::MB_OK);
    }
  }
  // Five cases but four lines: no exception leaves no trace, while the silent abort does. The
  // abort's line is traced[0], which puts the web host's warning at index 1.
  ASSERT_EQ(traced.size(), 4u);
  EXPECT_EQ(traced[1], u"EWarning: \"Please select references\"");
}

TEST_F(WebSystemUI, QuestionsAttachToTheForegroundAndKeepTheirDefaults) {
  // The answers are used up in order, Yes for the first question and No for the second.
  Services.MessageBoxes.Answers = {::platform::IDYES, ::platform::IDNO};
  EXPECT_TRUE(AskYesNo(u"Continue?", true));
  EXPECT_FALSE(AskYesNo(u"Continue?", false));
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 2u);
  // With defaultNo set, No at position 1 becomes the second button's flag; the call after it keeps
  // the first.
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags,
            ::platform::MB_YESNO | ::platform::MB_ICONWARNING | ::platform::MB_DEFBUTTON2);
  EXPECT_EQ(Services.MessageBoxes.Calls[1].Flags,
            ::platform::MB_YESNO | ::platform::MB_ICONWARNING | ::platform::MB_DEFBUTTON1);
  // Each box has its own pair, so the first is detached before the second attaches.
  EXPECT_EQ(Services.Windows.Log,
            (std::vector<std::string>{"Attach 77", "Detach 77", "Attach 77", "Detach 77"}));

  // Whatever is pressed, the operation then ends silently.
  Services.MessageBoxes.Answers = {::platform::IDYES};
  // Cancel is at position 2, hence the third button as default below. The abort comes although Yes
  // was pressed.
  EXPECT_THROW(ShowMessageAndAbort(u"Saved?", mbCancel), ::qz::EAbort);
  EXPECT_EQ(Services.MessageBoxes.Calls.back().Flags,
            ::platform::MB_YESNOCANCEL | ::platform::MB_ICONQUESTION | ::platform::MB_DEFBUTTON3);
}

TEST_F(WebSystemUI, InputTextAndForeground) {
  ::qz::hosts::TScriptedUserInterface ui;
  // The first input is answered with a text, the second is cancelled.
  ui.InputAnswers = {WideString(u"edited"), std::nullopt};
  int routineCalls = 0;
  ::qz::TScopedProcessObject<TSystemUIContext> context(
      SystemUIContext,
      std::make_unique<TSystemUIContext>(TSystemUIContext{&ui, [&] { ++routineCalls; }}));
  WideString value = u"start";
  EXPECT_TRUE(InputText(u"Name:", value));
  EXPECT_EQ(value, u"edited");
  EXPECT_FALSE(InputText(u"Name:", value));
  // The cancelled box leaves the text of the first answer in place.
  EXPECT_EQ(value, u"edited");
  EXPECT_EQ(ui.Log[0], u"Input Input Query: Name: -> edited");

  Services.Windows.Log.clear();
  EXPECT_TRUE(BringWindowToFront(77));  // already in front: nothing asked
  EXPECT_TRUE(Services.Windows.Log.empty());
  EXPECT_TRUE(BringWindowToFront(5));
  // One call only: the request for window 77 returned before reaching the routine.
  EXPECT_EQ(routineCalls, 1);
  // The input is attached to 77, the window in front before the call, and detached from that same
  // one although 5 is in front by then.
  EXPECT_EQ(Services.Windows.Log,
            (std::vector<std::string>{"Attach 77", "SetForegroundWindow 5", "Detach 77"}));
  // The next request is refused, so window 5 stays in front and the answer for 9 is false.
  Services.Windows.SetForegroundAnswers = {false};
  EXPECT_FALSE(BringWindowToFront(9));

  const ::platform::TCursor before = BeginWaitCursorFmx();
  EXPECT_EQ(Services.Cursor.Cursor, ::platform::crHourGlass);
  // Puts back the cursor that Begin returned, here the default one.
  EndWaitCursorFmx(before);
  EXPECT_EQ(Services.Cursor.Cursor, ::platform::crDefault);
}

}  // namespace
}  // namespace qzw::wa::pub
