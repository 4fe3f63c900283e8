#include "addin/doc/QZAddinFormatManagers.h"

#include <gtest/gtest.h>

#include "addin/doc/DocTestEnv_test.h"

namespace qz::addin::test {
namespace {

class FormatManagersTest : public DocTest {
 protected:
  // A document with a citation of each reference position before AAA, BBB and CCC.
  TQZDoc& ThreeCitations(std::initializer_list<std::initializer_list<int>> refs,
                         const WideString& style = u"Author-Date") {
    TQZDoc& doc = Open(Mark(u"Start AAA middle BBB more CCC end.¶"), style);
    const char16_t* words[] = {u"AAA", u"BBB", u"CCC"};
    int i = 0;
    for (auto r : refs) {
      Command(doc);
      CursorBefore(words[i++]);
      doc.OleInsertCitation(Refs(r), u"DB1");
    }
    Command(doc);
    return doc;
  }
  static std::string Report(TQZDoc& doc) {
    TQZOleFields& fields = doc.OleDoc().RefFields().ReportFields();
    return fields.Count() == 0 ? "" : U8(fields.Fields(0)->Result());
  }
};

// A full format writes the bibliography, every citation and (with the setting) the report; the
// bibliography is made again at the end of the document; without the setting the report goes.
TEST_F(FormatManagersTest, AFullPassWritesListCitationsAndReport) {
  Settings.SetGenerateReport(true);
  TQZDoc& doc = ThreeCitations({{0}, {1, 2}, {4}});
  doc.OleFormat();
  EXPECT_EQ(Citations(doc),
            "(Smith & van der Berg, 2019)\n(Dupont, 2021; 张三 & 李四, 2020)\n(Smith, 2019)\n");
  const std::string list = Bibliography(doc);
  EXPECT_NE(list.find("References:"), std::string::npos);
  // Sorted by author, then year.
  EXPECT_LT(list.find("Dupont"), list.find("Smith, J. A. &"));
  EXPECT_LT(list.find("Smith, J. A. (2019)"), list.find("Smith, J. A. &"));
  const std::string report = Report(doc);
  EXPECT_NE(report.find("Proofread Report"), std::string::npos) << report;
  EXPECT_NE(report.find("[Author-Date]"), std::string::npos) << report;
  // The bibliography and the report stand after the last citation.
  auto* bib = doc.OleDoc().RefFields().BibFields().Fields(0);
  auto* last = doc.OleDoc().RefFields().CitationFields().Fields(2);
  EXPECT_GT(bib->Index(), last->Index());

  Settings.SetGenerateReport(false);
  Command(doc);
  doc.OleFormat();
  EXPECT_EQ(doc.OleDoc().RefFields().ReportFields().Count(), 0);
  EXPECT_EQ(Report(doc), "");
  EXPECT_EQ(U8(Describe(*Word)).find("QZ.Rep"), std::string::npos);
}

// Each citation is written in the font of its own field, as the word processor reports it, not
// in the first citation's.
TEST_F(FormatManagersTest, EachCitationTakesItsOwnFieldsFont) {
  struct TCase {
    const char16_t* Name;
    double Points;
  };
  const TCase cases[] = {{u"Arial", 10}, {u"Courier New", 14}, {u"Arial", 10.5}};
  TQZDoc& doc = ThreeCitations({{0}, {1, 2}, {4}});
  auto resultFont = [&doc](int32_t position) {
    auto* field = static_cast<TQZWordField*>(
        doc.OleDoc().RefFields().CitationFields().Fields(position));
    return field->WordFieldWorker()->Result()->Font();
  };
  for (int32_t i = 0; i < 3; ++i) {
    resultFont(i)->SetName(cases[i].Name);
    resultFont(i)->SetSize(cases[i].Points);
  }
  doc.OleFormat();
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U8(resultFont(i)->Name()), U8(cases[i].Name));
    EXPECT_EQ(resultFont(i)->Size(), cases[i].Points);
  }
  EXPECT_EQ(Citations(doc),
            "(Smith & van der Berg, 2019)\n(Dupont, 2021; 张三 & 李四, 2020)\n(Smith, 2019)\n");
}

// The report names each reference with a missing field by the first citation that cites it:
// its bibliography number in a numbered style, the citation's text when that citation has one
// group, the text and the reference otherwise.
TEST_F(FormatManagersTest, TheReportNamesEachReferenceByItsFirstCitation) {
  Settings.SetGenerateReport(true);
  // Two articles without their journal, which every list template requires.
  Library.GetItems(0)->SetValues(u"_journal", u"");
  Library.GetItems(2)->SetValues(u"_journal", u"");
  struct TCase {
    const char16_t* Style;
    std::initializer_list<std::initializer_list<int>> Refs;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {u"Author-Date",
       {{1}, {0, 2}, {4, 3}},
       {"Refernce (Smith & van der Berg, 2019a; 张三 & 李四, 2020) Refernce (Smith, John A.; "
        "van der Berg, Anna, 2019)  : Field (Journal) Missed; ",
        "Refernce (Smith & van der Berg, 2019a; 张三 & 李四, 2020) Refernce (张三; 李四, 2020)  : "
        "Field (Journal) Missed; "}},
      {u"Author-Date",
       {{1}, {0}, {4, 2}},
       {"Refernce (Smith & van der Berg, 2019) : Field (Journal) Missed; ",
        "Refernce (Smith, 2019; 张三 & 李四, 2020) Refernce (张三; 李四, 2020)  : Field (Journal) "
        "Missed; "}},
      {u"Numbered",
       {{1}, {0, 2}, {4, 3}},
       {"Refernce [2] : Field (Journal) Missed; ", "Refernce [3] : Field (Journal) Missed; "}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Style));
    Manager.Clear();
    TQZDoc& doc = ThreeCitations(c.Refs, c.Style);
    doc.OleFormat();
    const std::string report = Report(doc);
    EXPECT_NE(report.find("There is 2 reference which contain incorrect field."),
              std::string::npos)
        << report;
    for (const std::string& line : c.Lines) {
      EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
    }
  }
}

// A footnote style: each citation's footnotes are written at its field, shortened when they
// repeat the one before.
TEST_F(FormatManagersTest, AFootnoteStyleWritesFootnotes) {
  TQZDoc& doc = ThreeCitations({{0}, {0}, {1}}, u"Footnote");
  doc.OleFormat();
  const std::string text = U8(Describe(*Word));
  EXPECT_NE(text.find("Ibid."), std::string::npos) << text;
  EXPECT_NE(text.find("Reference managers and the writing process"), std::string::npos) << text;
  EXPECT_EQ(doc.OleDoc().RefFields().BibFields().Count(), 0);
  EXPECT_TRUE(Boxes().empty());
  // Formatting again changes nothing.
  Command(doc);
  doc.OleFormat();
  EXPECT_EQ(U8(Describe(*Word)), text);
}

// Two works of one author and year get their letters alike in citations and bibliography.
TEST_F(FormatManagersTest, AmbiguityMarksAreAlikeInCitationsAndBibliography) {
  TQZDoc& doc = ThreeCitations({{0}, {3}});
  doc.OleFormat();
  EXPECT_EQ(Citations(doc), "(Smith & van der Berg, 2019a)\n(Smith & van der Berg, 2019b)\n");
  const std::string list = Bibliography(doc);
  EXPECT_NE(list.find("(2019a). Citation practice"), std::string::npos) << list;
  EXPECT_NE(list.find("(2019b)."), std::string::npos) << list;
}

// A disabled kind (its format off, or a layer without a first template) writes and removes
// nothing.
TEST_F(FormatManagersTest, ADisabledKindWritesAndRemovesNothing) {
  for (const bool formatOff : {true, false}) {
    SCOPED_TRACE(formatOff ? "format off" : "no templates");
    TQZDoc& doc = ThreeCitations({{0}, {1}});
    doc.OleFormat();
    const std::string before = U8(Describe(*Word));
    TQZStyleFormatReferences& refs = doc.Style()->DefaultLayer().References();
    if (formatOff) {
      refs.SetEnabled(false);
    } else {
      refs.Bibliography().Templates().Clear();
    }
    doc.RefMgr().DecideEnabled();
    EXPECT_FALSE(doc.RefMgr().Enabled());
    Command(doc);
    doc.OleFormat();
    EXPECT_EQ(U8(Describe(*Word)), before);
    Manager.Clear();
  }
}

// Unformatting leaves numbered placeholders and removes the bibliography and the report.
TEST_F(FormatManagersTest, UnformatLeavesPlaceholders) {
  Settings.SetGenerateReport(true);
  TQZDoc& doc = ThreeCitations({{0}, {1}, {2}});
  doc.OleFormat();
  ASSERT_EQ(doc.OleDoc().RefFields().ReportFields().Count(), 1);
  Command(doc);
  doc.OleUnformat();
  EXPECT_EQ(Citations(doc), "{#1}\n{#2}\n{#3}\n");
  const std::string text = U8(Describe(*Word));
  EXPECT_EQ(text.find("QZ.Bib"), std::string::npos);
  EXPECT_EQ(text.find("QZ.Rep"), std::string::npos);
}

// Updating from the library: references found take the library's values; references missing
// from the library ask once for both kinds, and No leaves them as they are.
TEST_F(FormatManagersTest, UpdateAsksOnceAndNoLeavesMissingReferences) {
  // Two references that the library does not hold, one a comment's.
  auto missing = [this](int position, const char16_t* uid) {
    WideString xml = Refs({position});
    xml.replace(xml.find(kSampleUIDs[position]), 38, uid);
    return xml;
  };
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB more CCC end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(Refs({0}), u"DB1");
  Command(doc);
  CursorBefore(u"BBB");
  doc.OleInsertCitation(missing(1, u"{00000000-0000-4000-8000-000000000001}"), u"DB1");
  Command(doc);
  CursorBefore(u"CCC");
  doc.OleInsertComment(missing(2, u"{00000000-0000-4000-8000-000000000002}"), u"DB1", u"note");
  // The library changes the title of the one it holds.
  MainApp->Library().FindDatabase(u"DB1")->FindByUID(UID(0))->SetTitle(u"A new title");
  Services.MessageBoxes.Answers = {platform::IDNO};
  Command(doc);
  doc.OleUpdate();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Warning: You are trying to update references from none original "
                         "library (maybe not open) which may cause damages to your document. "
                         "Continue?"}));
  const WideString first = doc.RefMgr().CitationMgr().Items(0)->Field().Data();
  EXPECT_NE(first.find(u"<Title>A new title</Title>"), WideString::npos);
  const WideString second = doc.RefMgr().CitationMgr().Items(1)->Field().Data();
  EXPECT_NE(second.find(u"Reference managers and the writing process"), WideString::npos);
}

// Exporting a document whose only citations are comments exports the comment references.
TEST_F(FormatManagersTest, ExportOfCommentsOnly) {
  TQZDoc& doc = Open(Mark(u"Start AAA end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertComment(Refs({1}), u"DB1", u"note");
  MainApp->FolderAnswers.push_back(WideString(u"Exported"));
  Command(doc);
  doc.OleExport();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Information: Successfully exported references in your document to "
                         "the library"}));
  bool called = false;
  for (const WideString& line : MainApp->CallLog()) {
    if (line.find(u"AddReferencesToFolder") == 0) called = true;
  }
  EXPECT_TRUE(called);
  // Nothing to export.
  Manager.Clear();
  Services.MessageBoxes.Calls.clear();
  TQZDoc& empty = Open(u"Nothing here.¶");
  empty.OleExport();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Information: There are no citations in this document."}));
}

// A library that answers fewer references than it was given: the user is told, the references
// answered take the library's IDs and the others keep theirs; every one takes the database.
TEST_F(FormatManagersTest, ExportAnsweredShortCopiesTheCommonPositions) {
  // References the library does not hold yet, so that storing them gives them new IDs.
  auto unknown = [this](int position, const char16_t* uid) {
    WideString xml = Refs({position});
    xml.replace(xml.find(kSampleUIDs[position]), 38, uid);
    return xml;
  };
  const TGUID first = WideStringToGUID(u"{00000000-0000-4000-8000-000000000001}");
  const TGUID second = WideStringToGUID(u"{00000000-0000-4000-8000-000000000002}");
  TQZDoc& doc = Open(Mark(u"Start AAA middle BBB end.¶"));
  CursorBefore(u"AAA");
  doc.OleInsertCitation(unknown(1, u"{00000000-0000-4000-8000-000000000001}"), u"DB1");
  Command(doc);
  CursorBefore(u"BBB");
  doc.OleInsertCitation(unknown(2, u"{00000000-0000-4000-8000-000000000002}"), u"DB1");
  const int32_t secondID = doc.RefMgr().AddinRefs().References().GetItems(1)->ID();
  MainApp->FolderAnswers.push_back(WideString(u"Exported"));
  MainApp->AddedReferencesLeftOut = 1;
  Command(doc);
  doc.OleExport();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Information: Failed to update information from Bibrix",
                         "Information: Successfully exported references in your document to "
                         "the library"}));
  auto* db = MainApp->Library().FindDatabase(u"DB1");
  ASSERT_NE(db->FindByUID(first), nullptr);
  ASSERT_NE(db->FindByUID(second), nullptr);
  // What the citations saved, read again.
  Command(doc);
  doc.Enumerate(true);
  const TFmtReferences& pool = doc.RefMgr().AddinRefs().References();
  ASSERT_EQ(pool.Count(), 2);
  for (int32_t i = 0; i < pool.Count(); ++i) {
    const TFmtReference& ref = *pool.GetItems(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(ref.DBUID(), u"DB1");
    if (ref.UID() == first) {
      EXPECT_EQ(ref.ID(), db->FindByUID(first)->ID());
    } else {
      EXPECT_EQ(ref.UID(), second);
      EXPECT_EQ(ref.ID(), secondID);
      EXPECT_NE(ref.ID(), db->FindByUID(second)->ID());
    }
  }
}

// The annotated style prints the notes, which insertion strips and formatting fetches.
TEST_F(FormatManagersTest, LargeFieldsTheStylePrintsAreFetched) {
  auto* db = MainApp->Library().FindDatabase(u"DB1");
  db->References().FindByUID(UID(1))->SetValues(u"_notes", u"A careful survey.");
  TQZDoc& doc = ThreeCitations({{1}}, u"Annotated");
  EXPECT_EQ(doc.RefMgr().CitationMgr().Items(0)->Field().Data().find(u"careful"),
            WideString::npos);
  doc.OleFormat();
  EXPECT_NE(Bibliography(doc).find("A careful survey."), std::string::npos) << Bibliography(doc);
}

}  // namespace
}  // namespace qz::addin::test
