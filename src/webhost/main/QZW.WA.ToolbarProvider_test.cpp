// The ribbon's captions, supertips, style gallery and the dynamic style menu's XML bytes.
#include "webhost/main/QZW.WA.ToolbarProvider.h"

#include <gtest/gtest.h>

#include "base/QZXClasses.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"

namespace qzw::wa {
namespace {

// Members are built in order of declaration, so the model environment is up before the provider
// and outlives it.
class WebToolbar : public testing::Test {
 protected:
  ::qz::test::ModelEnv Model;
  TToolbarProvider Toolbar;
};

TEST_F(WebToolbar, CaptionsAndSupertipsOfTabsGroupsAndCommands) {
  // Tabs and groups have a caption but no hint, because hints are looked up among the commands
  // only. "QZW.tab" differs from a known id just in case and must stay empty, as must the empty
  // id.
  const struct {
    WideStringView Id;
    WideStringView Caption;
    WideStringView Hint;
  } cases[] = {
      {u"QZW.Tab", u"Bibrix", u""},
      {u"QZW.CitationGroup", u"Cite", u""},
      {u"QZW.MiscGroup", u"Other", u""},
      {u"QZW.InsertCitation", u"Select && Cite", u"Insert citation(s) from the active Bibrix library."},
      {u"QZW.StyleMenu.4", u"Style", u"Format document with selected style."},
      {u"QZW.ArrangeWindow", u"Arrange Window Position",
       u"Arrange windows position for working with Bibrix."},
      {u"QZW.Nothing", u"", u""},
      {u"QZW.tab", u"", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    // All cases share the same two expectations, so the trace names the id that failed.
    SCOPED_TRACE(::qz::WideToUTF8(WideString(c.Id)));
    EXPECT_EQ(Toolbar.GetCaption(c.Id), c.Caption);
    EXPECT_EQ(Toolbar.GetHint(c.Id), c.Hint);
  }
}

// Whole strings are compared, so a change in attribute order, spacing or line ends fails the test
// as much as a wrong label does.
TEST_F(WebToolbar, TheMenuListsTheRecentStylesThenTheBrowserWithCRLFAfterEachLine) {
  // With no recent styles the separator and the browse button are still there.
  EXPECT_EQ(Toolbar.GetMenuContent(u"any"),
            u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">\r\n"
            u"<menuSeparator id=\"QZW.StyleSep\"/>\r\n"
            u"<button id=\"QZW.StyleMenuMore\" label=\"Browse for More Styles...\" "
            u"onAction=\"QZW_OnButtonClicked\"/>\r\n"
            u"</menu>\r\n");
  EXPECT_EQ(Toolbar.GetItemCount(u"any"), 0);

  ::qz::AddinUserConfig().RecentStyles() = {u"APA", u"Tom & \"Jerry\"", u"<b>Bold</b>"};
  // The same provider must show the new list without being told of the change. The three names
  // cover plain text, an ampersand with quotes, and angle brackets.
  EXPECT_EQ(Toolbar.GetMenuContent(u"any"),
            u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">\r\n"
            u"<button id=\"QZW.StyleMenu.0\" label=\"APA\" onAction=\"QZW_OnButtonClicked\"/>\r\n"
            u"<button id=\"QZW.StyleMenu.1\" label=\"Tom &amp;&amp; 'Jerry'\" "
            u"onAction=\"QZW_OnButtonClicked\"/>\r\n"
            u"<button id=\"QZW.StyleMenu.2\" label=\"&lt;b&gt;Bold&lt;/b&gt;\" "
            u"onAction=\"QZW_OnButtonClicked\"/>\r\n"
            u"<menuSeparator id=\"QZW.StyleSep\"/>\r\n"
            u"<button id=\"QZW.StyleMenuMore\" label=\"Browse for More Styles...\" "
            u"onAction=\"QZW_OnButtonClicked\"/>\r\n"
            u"</menu>\r\n");
  EXPECT_EQ(Toolbar.GetItemCount(u"any"), 3);
  // The gallery caption is the raw name; only the menu's XML needs escaping.
  EXPECT_EQ(Toolbar.GetItemCaption(u"any", 1), u"Tom & \"Jerry\"");
  EXPECT_EQ(Toolbar.GetItemIndex(u"any"), 0);
  // With three styles, 3 is the first index past the end and -1 the nearest below the start.
  EXPECT_THROW(Toolbar.GetItemCaption(u"any", 3), ::qz::EListError);
  EXPECT_THROW(Toolbar.GetItemCaption(u"any", -1), ::qz::EListError);
}

}  // namespace
}  // namespace qzw::wa
