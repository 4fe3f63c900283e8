// The command vocabulary: how identifiers parse, and value names both ways for every code.
#include "webhost/pub/QZW.WA.Pub.Consts.h"

#include <gtest/gtest.h>

#include "foundation/encoding/QZXIconv.h"

namespace qzw::wa::pub {
namespace {

// The cases pin down that the prefix is not compared, that only the first point splits, that case
// matters, and that identifiers of four characters or fewer are unknown. StyleMenuMore shows that
// a longer name is not taken for StyleMenu.
TEST(WebCommandVocabulary, IdentifiersParseByTheirNameAfterAnyFourCharacters) {
  const struct {
    WideStringView Id;
    TAddinCommandCode Code;
    WideStringView Param;
  } cases[] = {
      {u"QZW.InsertCitation", nacInsert, u""},
      {u"abcdInsertCitation", nacInsert, u""},
      {u"QZW.InsertCitation.x.y", nacInsert, u"x.y"},
      {u"QZW.InsertCitation.", nacInsert, u""},
      {u"QZW.insertcitation", nacUnknown, u""},
      {u"QZW.", nacUnknown, u""},
      {u"QZW", nacUnknown, u""},
      {u"", nacUnknown, u""},
      {u"QZW.StyleMenu.3", nacStyleMenu, u"3"},
      {u"QZW.StyleMenu.-1", nacStyleMenu, u"-1"},
      {u"QZW.StyleMenuMore", nacSelStyle, u""},
      {u"QZW.ArrangeWindow", nacWindows, u""},
      {u"QZW.RemoveFields", nacRemoveFields, u""},
      {u"QZW.FindDuplicate", nacFindDuplicate, u""},
  };
  for (const auto& c : cases) {
    const TAddinCommand command = TAddinCommand::Of(c.Id);
    // One loop serves all cases, so the identifier is printed to show which one failed.
    EXPECT_EQ(command.Code, c.Code) << ::qz::WideToUTF8(WideString(c.Id));
    EXPECT_EQ(command.Param, c.Param) << ::qz::WideToUTF8(WideString(c.Id));
    EXPECT_EQ(command.Id, c.Id);
  }
}

// The expected names are written out in code order, so a reordered enumeration or value table
// fails here.
TEST(WebCommandVocabulary, ValueNamesGoBothWaysForAllNineteenCodes) {
  const WideStringView names[] = {
      u"RunQZ",   u"Search",       u"Insert",     u"InsertComment", u"InsertNote",
      u"Format",  u"Edit",         u"LocateBib",  u"Locate",        u"Unformat",
      u"RemoveFields", u"Update",  u"Pref",       u"Windows",       u"Help",
      u"StyleMenu", u"SelStyle",   u"QuickFormat", u"FindDuplicate"};
  // Keeps the loop below within the list when commands are added.
  static_assert(std::size(names) == kAddinCommandCount);
  for (int i = 0; i < kAddinCommandCount; ++i) {
    const auto code = static_cast<TAddinCommandCode>(i);
    EXPECT_EQ(CommandCodeToName(code), names[i]);
    EXPECT_EQ(CommandNameToCode(names[i]), code);
    // The prefix of the value names may come along, and letter case does not matter.
    EXPECT_EQ(CommandNameToCode(u"nac" + WideString(names[i])), code);
    // Every code has its name, caption and supertip.
    EXPECT_FALSE(AddinCommandNames[i].empty());
    EXPECT_FALSE(AddinCommandCaptions[i].empty());
    EXPECT_FALSE(AddinCommandHints[i].empty());
  }
  EXPECT_EQ(CommandNameToCode(u"WINDOWS"), nacWindows);
  // This name goes one way only: the code gives "Unknown", but the name is not accepted as a
  // command.
  EXPECT_EQ(CommandCodeToName(nacUnknown), u"Unknown");
  // The first two have nothing left once lower-case letters are dropped; "Nothing" becomes
  // "nacNothing", which no entry matches; "Unknown" matches only the entry the search leaves out.
  for (WideStringView unknown : {u"", u"nac", u"Nothing", u"Unknown"}) {
    EXPECT_EQ(CommandNameToCode(unknown), nacUnknown) << ::qz::WideToUTF8(WideString(unknown));
  }
  // The table keeps the ampersand doubled, as the ribbon expects it.
  EXPECT_EQ(AddinCommandCaptions[nacInsert], u"Select && Cite");
  EXPECT_EQ(AddinCommandNames[nacSelStyle], u"StyleMenuMore");
}

}  // namespace
}  // namespace qzw::wa::pub
