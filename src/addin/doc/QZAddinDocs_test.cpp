#include "addin/doc/QZAddinDocs.h"

#include <gtest/gtest.h>

#include <chrono>

#include "addin/doc/DocTestEnv_test.h"
#include "testsupport/ExpectRaises.h"

namespace qz::addin::test {
namespace {

class DocsTest : public DocTest {
 protected:
  // Stored data of a citation field with that ID: the markup of a field and its variable.
  static WideString Field(const WideString& id, const WideString& result) {
    return u"{F| ADDIN QZ.Ref." + id + u"|" + result + u"}";
  }
  static WideString Variable(const WideString& id, const WideString& data) {
    return u"{V:QZ.Ref" + id + u"| ADDIN QZ.Ref." + id + data + u"}";
  }
  static WideString Id(int n) {
    return u"{00000000-0000-4000-8000-00000000000" + WideString(1, static_cast<char16_t>(u'0' + n)) +
           u"}";
  }
};

// Citations without data: the question; Yes lists the problem citations (five lines, then how
// many more) and ends the command, Cancel ends it, No goes on.
TEST_F(DocsTest, BrokenCitationsAskAndListTheProblems) {
  WideString markup = u"Text";
  for (int i = 0; i < 7; ++i) markup += u" " + Field(Id(i), u"(c" + IntToStr(i) + u")");
  markup += u".¶";
  struct Case {
    int Answer;
    bool Aborts;
    size_t Boxes;
  };
  for (const Case& c : {Case{platform::IDYES, true, 2}, Case{platform::IDCANCEL, true, 1},
                        Case{platform::IDNO, false, 1}}) {
    SCOPED_TRACE(c.Answer);
    Services.MessageBoxes.Calls.clear();
    Services.MessageBoxes.Answers = {c.Answer};
    TQZDoc& doc = Open(markup);
    if (c.Aborts) {
      EXPECT_THROW(doc.OleFormat(), EAbort);
    } else {
      doc.OleFormat();
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.Boxes);
    EXPECT_EQ(boxes[0].find("Information: Oops! It seems some of your citations"), 0u);
    EXPECT_EQ(Services.MessageBoxes.Calls[0].Flags,
              platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (c.Answer == platform::IDYES) {
      EXPECT_EQ(boxes[1],
                "Information: Problem Citations:\r\n\r\n"
                "  \"(c0)\", p.1\r\n  \"(c1)\", p.1\r\n  \"(c2)\", p.1\r\n  \"(c3)\", p.1\r\n"
                "  \"(c4)\", p.1\r\n  ... 2 more citations ...\r\n");
    }
    // The mark is asked once: the next command asks again only after a new rebuild.
    EXPECT_FALSE(doc.HasBrokenCitation());
    Manager.Clear();
  }
}

// Formatting puts the cursor back: into the same citation, or at the place elsewhere.
TEST_F(DocsTest, FormattingPutsTheCursorBack) {
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB more CCC end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0}), u"DB1");
  Command(doc);
  CursorBefore(u"BBB");
  doc.OleInsertCitation(Refs({1}), u"DB1");
  Command(doc);
  // In a citation.
  CursorInCitation(doc, 0);
  doc.OleFormat();
  auto current = doc.OleDoc().CurrentField();
  EXPECT_EQ(current->ID(), doc.OleDoc().RefFields().CitationFields().Fields(0)->ID());
  // Elsewhere: the same place, the temporary bookmark gone.
  Command(doc);
  CursorBefore(u"CCC");
  doc.OleFormat();
  EXPECT_EQ(App->Selection()->Start(), Word->Bookmarks()->Item(u"CCC")->Start());
  EXPECT_FALSE(Word->Bookmarks()->Exists(u"PositionBeforeFormat"));
}

// The style of a name: the file of that name, else "Author-Date"; names that would leave the
// style folder name no style; the same name is read again only when its file changed.
TEST_F(DocsTest, LoadStyleByNameAndFileTime) {
  TQZDoc& doc = Open(u"Text.¶", u"Numbered");
  EXPECT_EQ(U8(doc.StyleName()), "Numbered");
  for (const char16_t* name : {u"No such style", u"../styles/Numbered", u"a/b", u".."}) {
    SCOPED_TRACE(U8(name));
    doc.LoadStyle(name, false);
    EXPECT_EQ(U8(doc.StyleName()), "Author-Date");
    doc.LoadStyle(u"Numbered", false);
  }
  TStyleConfigFile* numbered = doc.Style();
  doc.LoadStyle(u"Numbered", false);
  doc.LoadStyle({}, false);
  EXPECT_EQ(doc.Style(), numbered);
  // A newer file is read again.
  const std::filesystem::path file(
      WideToUTF8(CfgFileInfoMatrices[cftStyle]->FileNameSys(u"Numbered")));
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                             std::chrono::seconds(5));
  doc.LoadStyle(u"Numbered", true);
  EXPECT_NE(doc.Style(), numbered);
  EXPECT_EQ(U8(doc.OleDoc().ReadDocVarible(u"qz_stylename")), "Numbered");
}

// Locked subdocuments: a warning on insertion, information on the other operations; the
// document stays as it was.
TEST_F(DocsTest, LockedSubdocumentsRefuse) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶{M:part.docx}"));
  Word->Subdocuments()->Item(1)->SetLocked(true);
  const std::string before = U8(Describe(*Word));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0}), u"DB1");
  doc.OleFormat();
  doc.OleUnformat();
  doc.OleUpdate();
  const std::string text =
      "You can not modify the main document while some subdocuments are locked, may be they "
      "are opened or not expanded.";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Warning: " + text, "Information: " + text,
                                               "Information: " + text, "Information: " + text}));
  EXPECT_EQ(U8(Describe(*Word)), before);
}

// A citation copied from another open document is formatted from that document's data; after
// that document is closed it is a broken citation. Nested requests answer empty.
TEST_F(DocsTest, CrossDocumentDataWhileTheOtherDocumentIsOpen) {
  TQZDoc& first = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  first.OleInsertCitation(Refs({0}), u"DB1");
  const WideString id = first.RefMgr().CitationMgr().Items(0)->Field().ID();
  auto firstWord = Word;

  // The copy: the field without its variable.
  TQZDoc& second = Open(u"Copied " + Field(id, u"(copy)") + u".¶");
  second.OleFormat();
  EXPECT_FALSE(second.HasBrokenCitation());
  EXPECT_EQ(Citations(second), "(Smith & van der Berg, 2019)\n");
  EXPECT_TRUE(Boxes().empty());

  // Nested requests answer empty.
  Manager.SetUpdating(true);
  EXPECT_EQ(Manager.RequireCrossDocFieldData(second.OleDoc(), id), u"");
  Manager.SetUpdating(false);
  EXPECT_FALSE(Manager.RequireCrossDocFieldData(second.OleDoc(), id).empty());

  // A third document with a copy, after the others are closed.
  firstWord->Close(wdDoNotSaveChanges);
  Word->Close(wdDoNotSaveChanges);
  Manager.Purge();
  EXPECT_EQ(Manager.Count(), 0);
  Services.MessageBoxes.Answers = {platform::IDNO};
  TQZDoc& third = Open(u"Copied " + Field(id, u"(copy)") + u".¶");
  third.OleFormat();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].find("Information: Oops!"), 0u);
}

// Documents are found by their ID without regard to case and deleted by it; gone ones purged.
TEST_F(DocsTest, TheManagerKeepsOneDocumentPerEditorDocument) {
  auto a = NewDoc(u"A.¶");
  auto b = NewDoc(u"B.¶");
  TQZDoc& da = Manager.GetItems(a);
  TQZDoc& db = Manager.GetItems(b);
  EXPECT_NE(&da, &db);
  EXPECT_EQ(&Manager.GetItems(a), &da);
  EXPECT_EQ(Manager.Count(), 2);
  WideString upper = da.OleDoc().ID();
  for (auto& ch : upper) ch = static_cast<WideChar>(std::towupper(ch));
  Manager.Delete(upper);
  EXPECT_EQ(Manager.Count(), 1);
  EXPECT_EQ(&Manager.Items(0), &db);
  b->Close(wdDoNotSaveChanges);
  Manager.Purge();
  EXPECT_EQ(Manager.Count(), 0);
  Manager.Delete(5);
}

// The next citation of a reference: from the top the first; from the cursor only after the
// field at the cursor. The citation of the bibliography entry at the cursor; a beep for none.
TEST_F(DocsTest, LocateCitationsOfAReference) {
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB more CCC end.¶"));
  int i = 0;
  for (const char16_t* word : {u"AAA", u"BBB", u"CCC"}) {
    Command(doc);
    CursorBefore(word);
    doc.OleInsertCitation(Refs({i++ == 1 ? 1 : 0}), u"DB1");
  }
  TQZOleFields& fields = doc.OleDoc().RefFields().CitationFields();
  Command(doc);
  EXPECT_TRUE(doc.OleLocateNext(UID(0), true));
  EXPECT_EQ(doc.OleDoc().CurrentField()->ID(), fields.Fields(0)->ID());
  EXPECT_TRUE(doc.OleLocateNext(UID(0), false));
  EXPECT_EQ(doc.OleDoc().CurrentField()->ID(), fields.Fields(2)->ID());
  EXPECT_FALSE(doc.OleLocateNext(UID(0), false));
  EXPECT_FALSE(doc.OleLocateNext(TGUID{}, true));

  Command(doc);
  const int32_t entry = Word->Bookmarks()->Item(u"_qzb0B9E8D7C_6A5F_4E3D_8C2B_1A0F9E8D7C6B")->Start();
  Word->Range(entry, entry)->Select();
  doc.OleLocateCitation();
  EXPECT_EQ(doc.OleDoc().CurrentField()->ID(), fields.Fields(1)->ID());
  CursorBefore(u"AAA");
  doc.OleLocateCitation();
  EXPECT_EQ(UI.Log, (std::vector<WideString>{u"Beep"}));
}

}  // namespace
}  // namespace qz::addin::test
