#include "addin/doc/QZAddinCitations.h"

#include <gtest/gtest.h>

#include "addin/doc/DocTestEnv_test.h"
#include "foundation/xml/QZXXml.h"
#include "testsupport/FuzzCorpus.h"

namespace qz::addin::test {
namespace {

class CitationsTest : public DocTest {
 protected:
  TCitationManager& Refs_(TQZDoc& doc) { return doc.RefMgr().CitationMgr(); }
  // The UIDs of each group of a citation, as "0,1|2" by library position.
  std::string GroupsOf(const TCitation& citation) {
    std::string text;
    for (const TFmtRefGroup* group : citation.Groups()) {
      if (!text.empty()) text += "|";
      for (int32_t k = 0; k < group->References().Count(); ++k) {
        if (k > 0) text += ",";
        const TGUID uid = group->References().GetItems(k)->UID();
        for (int p = 0; p < 6; ++p) {
          if (UID(p) == uid) text += std::to_string(p);
        }
      }
    }
    return text;
  }
};

// Insertion at the cursor, case by case.
TEST_F(CitationsTest, InsertionAtTheCursor) {
  struct Case {
    const char* Name;
    bool Grouped;
    std::vector<std::pair<const char16_t*, WideString>> Steps;  // cursor text (or "#n"), refs
    std::vector<std::string> Expected;                         // groups of each citation
  };
  const Case cases[] = {
      {"ungrouped: one group per reference", false, {{u"AAA", Refs({0, 1})}}, {"0|1"}},
      {"grouped: one group for all", true, {{u"AAA", Refs({0, 1})}}, {"0,1"}},
      {"a held reference adds no group", false, {{u"AAA", Refs({0})}, {u"#0", Refs({0, 1})}},
       {"0|1"}},
      {"a new citation before others goes to the front", false,
       {{u"BBB", Refs({1})}, {u"AAA", Refs({2})}},
       {"2", "1"}},
      {"the cursor in the bibliography inserts nothing", false,
       {{u"AAA", Refs({0})}, {u"bib", Refs({1})}},
       {"0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQZDoc& doc = Open(Mark(u"Start AAA middle BBB end.¶"));
    doc.Style()->GroupOptions().SetEnabled(c.Grouped);
    // The groups as inserted: the sample orders the works of a citation by author and year.
    doc.Style()->DefaultLayer().References().Citation().SortOrder().Clear();
    for (const auto& [where, refs] : c.Steps) {
      Command(doc);
      if (WideStringView(where) == u"bib") {
        doc.OleDoc().RefFields().BibFields().Fields(0)->Locate();
      } else if (where[0] == u'#') {
        CursorInCitation(doc, where[1] - u'0');
      } else {
        CursorBefore(where);
      }
      doc.OleInsertCitation(refs, u"DB1");
    }
    TCitationManager& citations = Refs_(doc);
    ASSERT_EQ(citations.Count(), static_cast<int32_t>(c.Expected.size()));
    for (int32_t i = 0; i < citations.Count(); ++i) {
      EXPECT_EQ(GroupsOf(*citations.Items(i)), c.Expected[static_cast<size_t>(i)]);
      // Saved and formatted.
      EXPECT_FALSE(citations.Items(i)->Field().Data().empty());
      EXPECT_FALSE(citations.Items(i)->Field().Result().empty());
      if (i > 0) {
        EXPECT_LT(citations.Items(i - 1)->Index(), citations.Items(i)->Index());
      }
    }
    // What is saved reads back the same after a new enumeration.
    Command(doc);
    doc.Enumerate(true);
    for (int32_t i = 0; i < citations.Count(); ++i) {
      EXPECT_EQ(GroupsOf(*citations.Items(i)), c.Expected[static_cast<size_t>(i)]);
    }
    Manager.Clear();
  }
}

TEST_F(CitationsTest, ACommentKeepsOnlyItsFirstReference) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertComment(Refs({3, 1, 2}), u"DB1", u"Worth reading");
  TCitationManager& comments = doc.CommentMgr().CitationMgr();
  ASSERT_EQ(comments.Count(), 1);
  EXPECT_EQ(GroupsOf(*comments.Items(0)), "3");
  EXPECT_EQ(U8(comments.Items(0)->Field().Result()), "Worth reading");
  const WideString data = comments.Items(0)->Field().Data();
  EXPECT_EQ(data.find(u"<Comment><References><Item>"), 0u) << U8(data);
}

// Stored data that do not make a citation load as a broken citation: no groups, no error, and
// the document is told so.
TEST_F(CitationsTest, BadStoredDataLoadAsABrokenCitation) {
  const WideString id = u"{11111111-2222-3333-4444-555555555555}";
  const WideString two = u"<Comment>" + Refs({0, 1}) + u"</Comment>";
  struct Case {
    const char* Name;
    const char16_t* Kind;
    WideString Data;
  };
  const Case cases[] = {
      {"not XML", u"QZ.Ref", u"<Citation><Group>"},
      {"another root", u"QZ.Ref", u"<Comment>" + Refs({0}) + u"</Comment>"},
      {"a group of bad items", u"QZ.Ref",
       u"<Citation><Group><References><Item><UID>nope</UID></Item></References></Group>"
       u"</Citation>"},
      {"a comment of two references", u"QZ.Cmt", two},
      {"a comment of none", u"QZ.Cmt", u"<Comment><References/></Comment>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WideString kind(c.Kind);
    TQZDoc& doc = Open(u"See {F| ADDIN " + kind + u"." + id + u"|(old)}.¶{V:" + kind + id + u"| ADDIN " +
                       kind + u"." + id + c.Data + u"}");
    doc.Enumerate(true);
    TFormatManager& kindMgr = kind == u"QZ.Ref" ? doc.RefMgr() : doc.CommentMgr();
    ASSERT_EQ(kindMgr.CitationMgr().Count(), 1);
    EXPECT_EQ(kindMgr.CitationMgr().Items(0)->Groups().Count(), 0);
    EXPECT_EQ(kindMgr.GroupMgr().Groups().Count(), 0);
    EXPECT_EQ(kindMgr.AddinRefs().Count(), 0);
    EXPECT_TRUE(doc.HasBrokenCitation());
    Manager.Clear();
  }
}

// A reference cited again by a later citation: the later group mirrors the earlier one; in
// footnote mode only on the same page.
TEST_F(CitationsTest, RepeatedGroupsBecomeMirrors) {
  for (const bool samePage : {true, false}) {
    SCOPED_TRACE(samePage ? "same page" : "other page");
    TQZDoc& doc = Open(Mark(u"Start AAA middle BBB end.¶"), u"Numbered");
    CursorBefore(u"AAA");
    doc.OleInsertCitation(Refs({0}), u"DB1");
    Command(doc);
    CursorBefore(u"BBB");
    doc.OleInsertCitation(Refs({0}), u"DB1");
    TFmtRefGroupStore& groups = doc.RefMgr().GroupMgr().Groups();
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_FALSE(groups.Items(0)->IsMirror());
    EXPECT_TRUE(groups.Items(1)->IsMirror());
    EXPECT_EQ(groups.Items(1)->MirrorMain(), groups.Items(0));
    // Both show number 1.
    EXPECT_EQ(Citations(doc), "[1]\n[1]\n");
    // In footnote mode a group on another page is not a mirror.
    groups.Items(1)->SetIsMirror(false);
    groups.Items(1)->SetMirrorMain(nullptr);
    groups.Items(1)->SetPageNumber(samePage ? groups.Items(0)->PageNumber() : 7);
    doc.RefMgr().GroupMgr().MarkMirrorGroups(*Refs_(doc).Items(1), *groups.Items(1), true);
    EXPECT_EQ(groups.Items(1)->IsMirror(), samePage);
    Manager.Clear();
  }
}

// Switching from a grouped style to an ungrouped one splits each group into groups of one
// reference in order; the suffix follows the last piece.
TEST_F(CitationsTest, BreakAllGroupsKeepsTheOrderAndTheSuffixFollowsTheLast) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  doc.Style()->GroupOptions().SetEnabled(true);
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({2, 0, 1}), u"DB1");
  TCitation& citation = *Refs_(doc).Items(0);
  ASSERT_EQ(citation.Groups().Count(), 1);
  citation.Groups().Items(0)->SetPrefix(u"see ");
  citation.Groups().Items(0)->SetSuffix(u", and others");
  EXPECT_TRUE(Refs_(doc).BreakAllGroups());
  EXPECT_EQ(GroupsOf(citation), "2|0|1");
  const TFmtRefGroups& groups = citation.Groups();
  EXPECT_EQ(U8(groups.Items(0)->Prefix()), "see ");
  EXPECT_EQ(U8(groups.Items(0)->Suffix()), "");
  EXPECT_EQ(U8(groups.Items(1)->Suffix()), "");
  EXPECT_EQ(U8(groups.Items(2)->Suffix()), ", and others");
  // The document's groups are the pieces, numbered in their order, each linked back.
  const TFmtRefGroupStore& all = doc.RefMgr().GroupMgr().Groups();
  ASSERT_EQ(all.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(all.Items(i), groups.Items(i));
    EXPECT_EQ(all.Items(i)->Index(), i);
    const TFmtReference& ref = *all.Items(i)->References().GetItems(0);
    ASSERT_EQ(ref.Groups().size(), 1u);
    EXPECT_EQ(ref.Groups()[0], all.Items(i));
  }
  EXPECT_FALSE(Refs_(doc).BreakAllGroups());
}

// With instant formatting off the edit command's citation is the enumerated one: adding a
// reference to the second of three citations and then changing it as the edit command does
// gives the numbers and texts of a fresh full format.
TEST_F(CitationsTest, InstantFormattingOffEditsTheEnumeratedCitation) {
  Manager.SetLiveFormat(false);
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB more CCC end.¶"), u"Numbered");
  for (const auto& [where, ref] : {std::pair{u"AAA", 0}, {u"BBB", 1}, {u"CCC", 2}}) {
    Command(doc);
    CursorBefore(where);
    doc.OleInsertCitation(Refs({ref}), u"DB1");
  }
  Command(doc);
  doc.OleFormat();
  Command(doc);
  CursorInCitation(doc, 1);
  doc.OleInsertCitation(Refs({4}), u"DB1");
  EXPECT_EQ(Refs_(doc).Count(), 3);

  // The edit command: the citation at the cursor, changed, saved, its new groups registered.
  Command(doc);
  CursorInCitation(doc, 1);
  std::unique_ptr<TQZOleField> field = doc.OleDoc().CurrentField();
  TCitation* citation = Refs_(doc).GetCitation(field);
  ASSERT_NE(citation, nullptr);
  EXPECT_EQ(Refs_(doc).Count(), 3);
  EXPECT_EQ(Refs_(doc).IndexOf(citation), 1);
  EXPECT_EQ(GroupsOf(*citation), "1|4");
  citation->Groups().Items(0)->SetPrefix(u"see ");
  TFmtReferences extra(true, false);
  extra.LoadFromXML(Refs({5}), false);
  const TFmtReferences& pooled = doc.RefMgr().AddinRefs().Add(extra);
  auto made = TFmtRefGroup::New();
  made->AddReference(pooled.GetItems(0));
  made->SetCitation(citation);
  citation->Groups().Add(made.release());
  citation->SaveData();
  doc.RefMgr().GroupMgr().AddNewGroups(citation->Groups());
  Refs_(doc).CitationChanged(*citation);
  const std::string edited = Citations(doc);
  // Instant formatting off writes no bibliography; the one in the document stays.
  EXPECT_FALSE(Bibliography(doc).empty());

  Command(doc);
  doc.OleFormat();
  EXPECT_EQ(Citations(doc), edited);
  EXPECT_EQ(edited, "[1]\n[2-4]\n[5]\n");
}

// The seeds of the citation data reader's fuzz target are what the writer writes today, and the
// faults it once met.
TEST_F(CitationsTest, FuzzSeedsAreWhatTheWriterWrites) {
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB end.¶"));
  doc.Style()->GroupOptions().SetEnabled(true);
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0, 2}), u"DB1");
  Command(doc);
  CursorBefore(u"BBB");
  doc.OleInsertComment(Refs({1}), u"DB1", u"A comment");
  auto& citation = static_cast<TRefCitation&>(*Refs_(doc).Items(0));
  citation.Groups().Items(0)->SetPrefix(u"see ");
  citation.Groups().Items(0)->SetSuffix(u", passim");
  citation.SetUseSecondaryTemplates(true);
  citation.SaveData();
  const WideString refData = citation.Field().Data();
  WideString legacy = refData;
  legacy.replace(legacy.find(u"SecTmpl"), 7, u"SecondaryTemplates");
  const WideString cmtData = doc.CommentMgr().CitationMgr().Items(0)->Field().Data();
  const std::vector<qz::test::FuzzSeed> seeds = {
      {"citation.txt", qz::test::Utf16LEBytes(refData)},
      {"legacy-attribute.txt", qz::test::Utf16LEBytes(legacy)},
      {"comment.txt", qz::test::Utf16LEBytes(cmtData)},
      {"truncated.txt", qz::test::Utf16LEBytes(refData.substr(0, refData.size() / 2))},
      {"comment-of-two.txt",
       qz::test::Utf16LEBytes(u"<Comment>" + Refs({0, 1}) + u"</Comment>")},
  };
  qz::test::CheckFuzzCorpus("CitationDataFuzz", seeds);
}

// A reference cited again is pooled once, from its first citation, and each citation keeps its
// own citation values (pages) when the document is read again.
TEST_F(CitationsTest, ARepeatedReferenceKeepsEachCitationsValuesWhenReadAgain) {
  struct TCase {
    const char16_t* FirstPages;
    const char16_t* SecondPages;
  };
  for (const TCase& c : {TCase{u"", u"12"}, TCase{u"3-4", u""}, TCase{u"5", u"6"}}) {
    SCOPED_TRACE(U8(WideString(c.FirstPages) + u"|" + c.SecondPages));
    Manager.Clear();
    TQZDoc& doc = Open(Mark(u"Start AAA middle BBB end.¶"));
    CursorBefore(u"AAA");
    doc.OleInsertCitation(Refs({0}), u"DB1");
    Command(doc);
    CursorBefore(u"BBB");
    doc.OleInsertCitation(Refs({0}), u"DB1");
    // The pooled reference is shared: each citation saves with its own values put on it.
    const WideString pages[] = {c.FirstPages, c.SecondPages};
    for (int32_t i = 0; i < 2; ++i) {
      auto& citation = static_cast<TRefCitation&>(*Refs_(doc).Items(i));
      citation.ExtraInfosBackup();
      ASSERT_EQ(citation.ExtraInfos().Count(), 1);
      citation.ExtraInfos().GetItem(0).SetPages(pages[i]);
      citation.SaveData();
    }
    Manager.Clear();
    TQZDoc& again = Manager.GetItems(Word);
    again.NewSession();
    again.SetQZHost(Internals);
    again.LoadStyle(u"Author-Date", false);
    again.Enumerate(true);
    ASSERT_EQ(Refs_(again).Count(), 2);
    ASSERT_EQ(again.RefMgr().AddinRefs().Count(), 1);
    EXPECT_FALSE(again.RefMgr().AddinRefs().Items(0)->Title().empty());
    for (int32_t i = 0; i < 2; ++i) {
      auto& citation = static_cast<TRefCitation&>(*Refs_(again).Items(i));
      ASSERT_EQ(citation.ExtraInfos().Count(), 1);
      EXPECT_EQ(citation.ExtraInfos().GetItem(0).UID(), UID(0));
      EXPECT_EQ(U8(citation.ExtraInfos().GetItem(0).Pages()), U8(pages[i])) << i;
    }
  }
}

// Restoring a citation's values clears every one of its references and gives each value set to
// the first reference of its UID in group order; a set for a UID the citation does not hold is
// passed over, and of two sets for one UID the later wins.
TEST_F(CitationsTest, RestoringValuesGivesEachSetToItsReference) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  doc.Style()->GroupOptions().SetEnabled(false);
  // The groups as inserted: the sample orders the works of a citation by author and year.
  doc.Style()->DefaultLayer().References().Citation().SortOrder().Clear();
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0, 1, 2}), u"DB1");
  auto& citation = static_cast<TRefCitation&>(*Refs_(doc).Items(0));
  ASSERT_EQ(GroupsOf(citation), "0|1|2");
  auto referenceOf = [&](int p) { return citation.Groups().FindReference(UID(p)); };
  struct TSet {
    int Position;  // library position of the UID
    const char16_t* Pages;
  };
  struct TCase {
    const char* Name;
    std::vector<TSet> Sets;
    std::vector<const char16_t*> Expected;  // pages of references 0, 1, 2 after restoring
  };
  const TCase cases[] = {
      {"one set each, in order", {{0, u"1"}, {1, u"2"}, {2, u"3"}}, {u"1", u"2", u"3"}},
      {"sets in another order", {{2, u"9"}, {0, u"7"}}, {u"7", u"", u"9"}},
      {"a UID the citation does not hold", {{4, u"5"}, {1, u"6"}}, {u"", u"6", u""}},
      {"the later of two sets wins", {{1, u"a"}, {1, u"b"}}, {u"", u"b", u""}},
      {"no sets clears every value", {}, {u"", u"", u""}},
  };
  TItemPtr<TFmtReference> stranger = MakeItem<TFmtReference>();
  stranger->SetUID(UID(4));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Values left on the references from before.
    for (int p = 0; p < 3; ++p) referenceOf(p)->SetCitPages(u"old");
    citation.ExtraInfos().Clear();
    for (const TSet& set : c.Sets) {
      TCitationExtraInfo& info = citation.ExtraInfos().Add();
      info.LoadFromItem(set.Position == 4 ? *stranger : *referenceOf(set.Position));
      info.SetPages(set.Pages);
    }
    citation.ExtraInfosRestore();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(U8(referenceOf(p)->CitPages()), U8(c.Expected[p])) << p;
  }
}

// The text search for a reference in stored data matches what the writer writes.
TEST_F(CitationsTest, FieldDataCitesReferenceFindsWhatTheWriterWrites) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0, 2}), u"DB1");
  TQZOleField& field = Refs_(doc).Items(0)->Field();
  EXPECT_TRUE(TQZDoc::FieldDataCitesReference(field, UID(0)));
  EXPECT_TRUE(TQZDoc::FieldDataCitesReference(field, UID(2)));
  EXPECT_FALSE(TQZDoc::FieldDataCitesReference(field, UID(1)));
}

// A large document's citations are made from their stored data read ahead: each citation gets
// its own references in its groups, a reference cited again is pooled once as first read and
// every citation keeps its own values for it, and the document formats in citation order.
TEST_F(CitationsTest, ALargeDocumentsCitationsHoldWhatTheirDataHold) {
  // Enough data for the reading to be spread over threads on a machine with more than one.
  constexpr int kCitations = 240;
  WideString markup;
  std::vector<TGUID> uids;
  for (int i = 0; i < kCitations; ++i) {
    const WideString uid = u"{00000000-0000-4000-8000-" + WideString(12 - IntToStr(i).size(), u'0') +
                           IntToStr(i) + u"}";
    uids.push_back(WideStringToGUID(uid));
    const int sample = i % 6;
    WideString item = Refs({sample});
    item.replace(item.find(kSampleUIDs[sample]), uid.size(), uid);
    // Every tenth citation cites its reference's predecessor again, on its own page.
    WideString again;
    if (i % 10 == 9) {
      again = Refs({(i - 1) % 6});
      again.replace(again.find(kSampleUIDs[(i - 1) % 6]), uid.size(),
                    GUIDToWideString(uids[static_cast<size_t>(i - 1)]));
      again.replace(again.find(u"<Extra/>"), 8, u"<Extra><CitPages>p" + IntToStr(i) + u"</CitPages></Extra>");
    }
    const WideString id = GUIDToWideString(WideStringToGUID(uid.substr(0, 25) + u"ffff" + uid.substr(29)));
    const auto group = [](const WideString& items) {
      WideString text = items;
      text.erase(0, text.find(u"<Item>"));
      text.erase(text.rfind(u"</References>"));
      return u"<Group><References>" + text + u"</References></Group>";
    };
    markup += u"Text {F| ADDIN QZ.Ref." + id + u"|(old)}. {V:QZ.Ref" + id + u"| ADDIN QZ.Ref." + id +
              u"<Citation>" + group(item) + (again.empty() ? WideString() : group(again)) +
              u"</Citation>}";
  }
  TQZDoc& doc = Open(markup + u"¶", u"Numbered");
  doc.Enumerate(true);
  // The next command reads them again while the model of the last goes.
  Command(doc);
  doc.Enumerate(true);
  ASSERT_EQ(Refs_(doc).Count(), kCitations);
  EXPECT_FALSE(doc.HasBrokenCitation());
  EXPECT_EQ(doc.RefMgr().AddinRefs().Count(), kCitations);
  for (int i = 0; i < kCitations; ++i) {
    SCOPED_TRACE(i);
    auto& citation = static_cast<TRefCitation&>(*Refs_(doc).Items(i));
    ASSERT_EQ(citation.Groups().Count(), i % 10 == 9 ? 2 : 1);
    const TFmtReference* ref = citation.Groups().Items(0)->References().GetItems(0);
    EXPECT_EQ(ref->UID(), uids[static_cast<size_t>(i)]);
    EXPECT_EQ(U8(ref->Title()), U8(Library.GetItems(i % 6)->Title()));
    if (i % 10 == 9) {
      const TFmtReference* earlier = citation.Groups().Items(1)->References().GetItems(0);
      EXPECT_EQ(earlier, Refs_(doc).Items(i - 1)->Groups().Items(0)->References().GetItems(0));
      ASSERT_EQ(citation.ExtraInfos().Count(), 2);
      EXPECT_EQ(U8(citation.ExtraInfos().GetItem(1).Pages()), "p" + std::to_string(i));
    }
  }
  doc.OleFormat();
  const std::string citations = Citations(doc);
  std::string expected;
  for (int i = 0, number = 1; i < kCitations; ++i, ++number) {
    expected += "[" + (i % 10 == 9 ? std::to_string(number - 1) + "," : "") +
                std::to_string(number) + "]\n";
  }
  EXPECT_EQ(citations, expected);
}

// The stored data are read in the fields' order before the citations are made; a read that
// fails ends the enumeration where that citation would have read it, with the citations before
// it made and that one without groups, and the failing read is not tried again.
TEST_F(CitationsTest, AFailingDataReadEndsTheEnumerationAtItsCitation) {
  const WideString kept = u"{11111111-2222-3333-4444-555555555555}";
  const WideString copied = u"{22222222-2222-3333-4444-555555555555}";
  const auto stored = [this](const WideString& id, int sample) {
    return u"{V:QZ.Ref" + id + u"| ADDIN QZ.Ref." + id + u"<Citation><Group>" +
           Refs({sample}) + u"</Group></Citation>}";
  };
  // The second field's data are nowhere in this document: the other open documents are asked.
  TQZDoc& doc = Open(u"A {F| ADDIN QZ.Ref." + kept + u"|(a)}, B {F| ADDIN QZ.Ref." + copied +
                     u"|(b)}, C {F| ADDIN QZ.Ref.{33333333-2222-3333-4444-555555555555}|(c)}.¶" +
                     stored(kept, 0) + stored(u"{33333333-2222-3333-4444-555555555555}", 1));
  int asked = 0;
  doc.OleDoc().SetOnRequireCrossDocFieldData([&asked](TQZOleDoc&, const WideString&) -> WideString {
    ++asked;
    throw qz::hosts::EOleException(u"The other document went away", static_cast<qz::hosts::HRESULT>(0x800706BA));
  });
  EXPECT_THROW(doc.Enumerate(true), qz::hosts::EOleException);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(Refs_(doc).Count(), 2);
  EXPECT_EQ(GroupsOf(*Refs_(doc).Items(0)), "0");
  EXPECT_EQ(Refs_(doc).Items(1)->Groups().Count(), 0);
}

}  // namespace
}  // namespace qz::addin::test
