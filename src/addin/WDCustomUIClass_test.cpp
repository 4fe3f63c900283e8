// The style menu's bytes (namespace, order of buttons and attributes, no declaration, no
// indentation) and the translation walk of the ribbon description, which touches only the first
// tab's controls.
#include "addin/WDCustomUIClass.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/TestSupport.h"

namespace qz::addin {
namespace {

const WideString kMenuHead =
    u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">";
const WideString kMenuTail =
    u"<menuSeparator id=\"div2\"/><button id=\"QZ2SelStyle\" label=\"Select Other Styles...\" "
    u"onAction=\"QZOnStyleAction\" supertip=\"Select other styles\"/></menu>";

// Marks every translated text, so a test sees which attributes were walked.
WideString Marked(WideStringView text) { return u"T:" + WideString(text); }

class CustomUITest : public testing::Test {
 protected:
  void SetUp() override { SetTranslator(nullptr); }
  void TearDown() override { SetTranslator(nullptr); }
};

TEST_F(CustomUITest, TheStyleMenuKeepsItsBytes) {
  TMenuCustomUI empty;
  EXPECT_EQ(empty.XML(), kMenuHead + kMenuTail);
  TMenuCustomUI menu;
  menu.AddButton({u"s_0", u"99", u"APA", u"Format document with APA style.", u"unused"});
  menu.AddButton({u"s_1", u"99", u"A&B \"x\"", u"tip", {}});
  EXPECT_EQ(menu.XML(),
            kMenuHead +
                u"<button id=\"s_0\" image=\"99\" label=\"APA\" screentip=\"Format document with "
                u"APA style.\" supertip=\"Format document with APA style.\" "
                u"onAction=\"QZOnStyleAction\"/>"
                u"<button id=\"s_1\" image=\"99\" label=\"A&amp;B &quot;x&quot;\" "
                u"screentip=\"tip\" supertip=\"tip\" onAction=\"QZOnStyleAction\"/>" +
                kMenuTail);
}

TEST_F(CustomUITest, TheMenuTranslatesItsTextsOnly) {
  SetTranslator(&Marked);
  TMenuCustomUI menu;
  menu.AddButton({u"s_0", u"99", u"APA", u"tip", {}});
  const WideString xml = menu.XML();
  EXPECT_NE(xml.find(u"label=\"T:APA\""), WideString::npos);
  EXPECT_NE(xml.find(u"supertip=\"T:Select other styles\""), WideString::npos);
  EXPECT_NE(xml.find(u"id=\"s_0\""), WideString::npos);
  EXPECT_EQ(xml.find(u"T:QZOnStyleAction"), WideString::npos);
}

TEST_F(CustomUITest, TheDescriptionTranslatesTheFirstTabsControls) {
  qz::test::TempDir temp;
  const WideString file = AsciiToWide(temp.Dir()) + u"WORDCustomUI.dat";
  const std::string plain =
      "<customUI><ribbon label=\"r\"><tabs><tab id=\"t\" label=\"Tab\"><group id=\"g\" "
      "label=\"Group\"><button id=\"b\" label=\"Insert\" screentip=\"s\" tag=\"x\"/></group>"
      "</tab><tab id=\"t2\"><group id=\"g2\" label=\"Other\"/></tab></tabs></ribbon></customUI>";
  ASSERT_TRUE(SaveFileBytes(file, plain, true));
  SetTranslator(&Marked);
  TCustomUI ui;
  ASSERT_TRUE(ui.LoadFile(file));
  const WideString xml = ui.XML();
  for (const char16_t* want : {u"label=\"T:Group\"", u"label=\"T:Insert\"", u"screentip=\"T:s\"",
                               u"tag=\"x\"", u"label=\"Tab\"", u"label=\"r\"",
                               u"label=\"Other\""}) {
    EXPECT_NE(xml.find(want), WideString::npos) << WideToAscii(want);
  }
  TCustomUI missing;
  EXPECT_FALSE(missing.LoadFile(file + u".none"));
}

}  // namespace
}  // namespace qz::addin
