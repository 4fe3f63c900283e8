#include "foundation/addin/QZAddinConsts.h"

#include <gtest/gtest.h>

#include "foundation/config/QZConsts.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

TEST(AddinCommands, NamesDropTheLowerCasePrefix) {
  EXPECT_EQ(AddinCommandPrefix(), u"nac");
  EXPECT_EQ(CommandName(nacRunQZ), u"RunQZ");
  EXPECT_EQ(CommandName(nacInsert), u"Insert");
  EXPECT_EQ(CommandName(nacFindDuplicate), u"FindDuplicate");
  EXPECT_EQ(CommandName(NoAddinCommand()), u"");
  EXPECT_EQ(CommandName(static_cast<TQZAddinCommand>(AddinCommandCount)), u"");
}

TEST(AddinCommands, EveryCommandNameReadsBack) {
  for (int i = 0; i < AddinCommandCount; ++i) {
    const auto cmd = static_cast<TQZAddinCommand>(i);
    TQZAddinCommand found = NoAddinCommand();
    ASSERT_TRUE(CommandFromName(CommandName(cmd), found)) << i;
    EXPECT_EQ(found, cmd);
    found = NoAddinCommand();
    ASSERT_TRUE(CommandFromName(AddinCommandValueNames[i], found)) << i;
    EXPECT_EQ(found, cmd);
  }
}

TEST(AddinCommands, CommandFromNameTable) {
  struct Case {
    const char16_t* name;
    bool found;
    TQZAddinCommand cmd;
  };
  const Case cases[] = {
      {u"Insert", true, nacInsert},
      {u"INSERT", true, nacInsert},
      {u"nacInsert", true, nacInsert},
      {u"FindDuplicate", true, nacFindDuplicate},
      // The leading lower-case run is dropped whatever it spells.
      {u"quickFormat", true, nacFormat},
      {u"xyzSelStyle", true, nacSelStyle},
      {u"insert", false, nacPref},
      {u"", false, nacPref},
      {u"NoSuchCommand", false, nacPref},
      {u"Insert ", false, nacPref},
      {u"nac", false, nacPref},
  };
  for (const Case& c : cases) {
    TQZAddinCommand cmd = nacPref;
    EXPECT_EQ(CommandFromName(c.name, cmd), c.found) << std::u16string(c.name).size();
    EXPECT_EQ(cmd, c.cmd);
  }
}

TEST(AddinCommands, TablesAndNoCommand) {
  EXPECT_EQ(AddinCommandCount, 18);
  EXPECT_EQ(AddinCommandID(nacRunQZ), u"QZ2GoToBibrix");
  EXPECT_EQ(AddinCommandID(nacFindDuplicate), u"QZ2FindDuplicates");
  EXPECT_EQ(AddinCommandCaption(nacLocateBib), u"Locate Citation");
  EXPECT_EQ(AddinCommandCaption(nacLocate), u"Find Citation");
  EXPECT_EQ(Format(AddinCommandHint(nacSelStyle), {u"APA"}), u"Format document with APA style.");
  EXPECT_EQ(AddinCommandHint(nacUnformat),
            u"Hide detail informations of citations, replace with \"{#}\", and remove the "
            u"reference list.");
  EXPECT_EQ(AddinCommandID(NoAddinCommand()), u"");
  EXPECT_EQ(static_cast<int>(NoAddinCommand()), 255);
  EXPECT_FALSE(IsAddinCommand(NoAddinCommand()));
  EXPECT_TRUE(IsAddinCommand(nacRunQZ));
  EXPECT_TRUE(IsAddinCommand(static_cast<TQZAddinCommand>(200)));
  for (int i = 0; i < AddinCommandCount; ++i) {
    EXPECT_FALSE(AddinCommandIDs[i].empty());
    EXPECT_FALSE(AddinCommandCaptions[i].empty());
    EXPECT_FALSE(AddinCommandHints[i].empty());
  }
}

TEST(FieldKinds, KindsOfTypes) {
  EXPECT_EQ(FieldKindOfType(oftCitation), u"QZ.Ref");
  EXPECT_EQ(FieldKindOfType(oftBib), u"QZ.Bib");
  EXPECT_EQ(FieldKindOfType(oftFigure), u"QZ.Fig");
  EXPECT_EQ(FieldKindOfType(oftComment), u"QZ.Cmt");
  EXPECT_EQ(FieldKindOfType(oftCommentList), u"QZ.Cml");
  EXPECT_EQ(FieldKindOfType(oftCheckReport), u"QZ.Rep");
  EXPECT_EQ(FieldKindOfType(oftField), u"");
  EXPECT_EQ(FieldKindOfType(static_cast<TOleFieldType>(10)), u"");
  EXPECT_TRUE(IsFormatFieldType(oftFigure));
  EXPECT_FALSE(IsFormatFieldType(oftComment));
}

TEST(OleEditorProp, CreateAndAssign) {
  TOleEditorProp a;
  EXPECT_EQ(a.TabStop(), 21.0);
  EXPECT_EQ(a.CharSpace(), 0.25);
  a.Assign(nullptr);
  EXPECT_EQ(a.TabStop(), 21.0);
  EXPECT_EQ(a.CharSpace(), 0.25);
  TOleEditorProp b;
  b.SetTabStop(36.0);
  b.SetCharSpace(1.5);
  a.Assign(&b);
  EXPECT_EQ(a.TabStop(), 36.0);
  EXPECT_EQ(a.CharSpace(), 1.5);
}

TEST(FootnoteResults, ToStringOfEmptyAndFilled) {
  TQZFootnoteResults r;
  EXPECT_EQ(r.HangingIndent(), 0);
  EXPECT_FALSE(r.AutoNumbering());
  EXPECT_EQ(r.ToString(), u"0,0\r\n");

  r.SetHangingIndent(5);
  r.SetAutoNumbering(true);  // not part of the text
  TQZFootnoteResult& one = r.Add();
  one.SetNumbering(u"1");
  one.SetOutput(u"A");
  TQZFootnoteResult& two = r.Add();
  two.SetNumbering(u"2");
  two.SetOutput(u"B");
  EXPECT_EQ(r.Count(), 2);
  EXPECT_EQ(r.ToString(), u"5,2\r\n1 A2 B");
  EXPECT_EQ(&r.Items(1), &two);

  r.Clear();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r.ToString(), u"5,0\r\n");
}

TEST(FootnoteResults, AssignCopiesIntoIndependentResults) {
  TQZFootnoteResults src;
  src.SetHangingIndent(-3);
  src.SetAutoNumbering(true);
  src.Add().SetNumbering(u"i");
  src.Items(0).SetOutput(u"{\\rtf1 x}");
  src.Add().SetNumbering(u"ii");

  TQZFootnoteResults dst;
  dst.Add().SetNumbering(u"old");
  dst.Assign(src);
  EXPECT_EQ(dst.ToString(), src.ToString());
  EXPECT_TRUE(dst.AutoNumbering());
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_NE(&dst.Items(0), &src.Items(0));
  src.Items(0).SetOutput(u"changed");
  EXPECT_EQ(dst.Items(0).Output(), u"{\\rtf1 x}");

  dst.Assign(dst);  // assigning to itself keeps the results
  EXPECT_EQ(dst.Count(), 2);
}

TEST(FootnoteResults, AssignFromAnotherClassIsAConversionError) {
  TQZFootnoteResults results;
  TQZFootnoteResult one;
  one.SetNumbering(u"1");
  EXPECT_THROW(results.Assign(one), EConvertError);
  EXPECT_THROW(one.Assign(results), EConvertError);
  TQZFootnoteResult two;
  two.Assign(one);
  EXPECT_EQ(two.Numbering(), u"1");
}

TEST(FootnoteResults, IndexOutsideTheListIsTheListIndexError) {
  TQZFootnoteResults r;
  EXPECT_RAISES_MESSAGE(r.Items(0), EListError, u"List index out of bounds (0)");
  r.Add();
  EXPECT_NO_THROW(r.Items(0));
  EXPECT_RAISES_MESSAGE(r.Items(-1), EListError, u"List index out of bounds (-1)");
  EXPECT_RAISES_MESSAGE(r.Items(1), EListError, u"List index out of bounds (1)");
}

TEST(QZConsts, Vocabulary) {
  EXPECT_EQ(RunMarkupTagsBracket[0], "[b]");
  EXPECT_EQ(RunMarkupTagsBracket[11], "[/sup]");
  EXPECT_EQ(RunMarkupTagsAngle[6], "<k>");
  EXPECT_EQ(RunMarkupTagsAngle[11], "</sup>");
  EXPECT_EQ(MainAppDataFiles[14], u"IF2009.dat");
  EXPECT_EQ(MainAppDataFiles[25], u"IF2020.dat");
  EXPECT_EQ(PaperTemplateFieldCaptionsEn[12], u"Insert Names of Corresponding Authors");
  EXPECT_EQ(PaperTemplateFieldCaptionsCn[4], u"MeSH关键词");
  EXPECT_EQ(static_cast<int>(cftRecognizer), 6);
}

}  // namespace
}  // namespace qz
