// The whole road end to end on the samples: the sample document formatted with each sample
// style, as the demo formats it. The one RTF document and a readable text of it are compared
// with the golden files in testdata/fmtroad/; with QZ_WRITE_GOLDEN set the test writes them
// anew instead. Text widths come from the fixed table and the code page is 1252, so the files
// are the same on every machine. The field definitions of the samples ("FieldDefsSys.dat",
// enciphered with the demo key) are checked to be the built-in set; QZ_WRITE_STYLE_SAMPLES
// writes them anew.
#include "tools/fmtroad/QZFmtRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZPersonNames.h"
#include "testsupport/CitationDocument.h"
#include "testsupport/RtfTokenizer.h"
#include "testsupport/TestSupport.h"
#include "tools/fmtroad/QZFmtRoadData.h"
#include "tools/fmtroad/QZFmtRoadProgress.h"

namespace qz::tools::fmtroad {
namespace {

namespace fs = std::filesystem;

fs::path Samples() { return fs::path(QZ_SOURCE_DIR) / "samples"; }
fs::path Golden() { return fs::path(QZ_SOURCE_DIR) / "testdata" / "fmtroad"; }

std::vector<fs::path> SampleDataFiles() {
  return {Samples() / "FieldDefsSys.dat", Samples() / "NameTitleList.dat",
          Samples() / "NameParticleList.dat", fs::path(QZ_UNICODE_MAP_FILE)};
}

// What a reader sees of an RTF document: the text, a line per paragraph, tabs, the characters
// of \u words (their stand-in skipped), each footnote in "[^ ]" and its automatic number as
// "*"; tables and bookmarks unseen.
std::string ReadableText(const std::string& Rtf) {
  const test::TRtfTokens tokens = test::TokenizeRtf(Rtf);
  std::u16string text;
  std::vector<int> hidden;  // depths at which an unseen group began
  std::vector<int> notes;   // depths at which a footnote began
  int depth = 0;
  size_t skip = 0;
  for (size_t k = 0; k < tokens.Tokens.size(); ++k) {
    const test::TRtfToken& t = tokens.Tokens[k];
    switch (t.Kind) {
      case test::TRtfToken::GroupOpen:
        ++depth;
        break;
      case test::TRtfToken::GroupClose:
        if (!hidden.empty() && hidden.back() == depth) hidden.pop_back();
        if (!notes.empty() && notes.back() == depth) {
          notes.pop_back();
          text += u"]";
        }
        --depth;
        break;
      case test::TRtfToken::ControlWord:
        if (t.Value == "fonttbl" || t.Value == "colortbl" || t.Value == "bkmkstart" ||
            t.Value == "bkmkend") {
          hidden.push_back(depth);
        } else if (!hidden.empty()) {
        } else if (t.Value == "footnote") {
          notes.push_back(depth);
          text += u"[^";
        } else if (t.Value == "par") {
          text += u"\n";
        } else if (t.Value == "chftn") {
          text += u"*";  // the word processor's footnote number
        } else if (t.Value == "tab") {
          text += u"\t";
        } else if (t.Value == "u" && t.Param) {
          text += static_cast<char16_t>(*t.Param & 0xFFFF);
          skip = 1;
        }
        break;
      case test::TRtfToken::ControlSymbol:
        if (hidden.empty() && (t.Value == "\\" || t.Value == "{" || t.Value == "}")) {
          text += static_cast<char16_t>(t.Value[0]);
        } else if (hidden.empty() && t.Value.size() == 3 && t.Value[0] == '\'') {
          text += static_cast<char16_t>(std::stoi(t.Value.substr(1), nullptr, 16));
        }
        break;
      case test::TRtfToken::Text:
        if (hidden.empty()) {
          const std::string shown = t.Value.substr(std::min(skip, t.Value.size()));
          text += std::u16string(shown.begin(), shown.end());
        }
        skip = 0;
        break;
    }
    if (t.Kind != test::TRtfToken::Text &&
        !(t.Kind == test::TRtfToken::ControlWord && t.Value == "u")) {
      skip = 0;
    }
  }
  return WideToUTF8(text);
}

// Compares a result with its golden file, or writes the file.
void CheckGolden(const std::string& Name, const std::string& Actual) {
  const fs::path file = Golden() / Name;
  if (std::getenv("QZ_WRITE_GOLDEN") != nullptr) {
    fs::create_directories(Golden());
    test::WriteFileBytes(file, Actual);
    return;
  }
  ASSERT_TRUE(fs::exists(file)) << file << " is missing; QZ_WRITE_GOLDEN=1 writes it";
  EXPECT_EQ(test::ReadFileBytes(file), Actual) << "differs from " << file;
}

// The sample document and references formatted with one sample style.
class RoadRun {
 public:
  explicit RoadRun(const std::string& Style, TFmtPassSettings Settings = {})
      : FData(SampleDataFiles()) {
    SetSystemAnsiCodePage(1252);
    FData.LoadFieldDefs();
    FStyle.LoadFromFile(UTF8ToWide((Samples() / "styles" / (Style + ".qzs")).string()));
    TNativeXml library;
    EXPECT_TRUE(
        XmlLoadFromFile(library, UTF8ToWide((Samples() / "references.xml").string()), false));
    FDocument.LoadLibrary(library.Root());
    TNativeXml document;
    EXPECT_TRUE(
        XmlLoadFromFile(document, UTF8ToWide((Samples() / "document.xml").string()), false));
    FDocument.LoadCitations(document.Root());
    Settings.Context.TextMeasurer = &FMeasurer;
    FRoad = std::make_unique<TFmtRoad>(FDocument, FStyle, Settings);
    FRoad->Run();
  }

  TFmtRoad& Road() { return *FRoad; }
  TFmtRoadDocument& Document() { return FDocument; }

 private:
  TFmtRoadData FData;
  TStyleConfigFile FStyle;
  TFmtRoadDocument FDocument;
  platform::TFixedTextMeasurer FMeasurer;
  std::unique_ptr<TFmtRoad> FRoad;
};

// An item of the items XML: a reference of the type with authors, year and details (the
// elements inside "Details"), and the citation's additions inside "Extra".
std::string Item(int Id, const std::string& Type, const std::string& Title,
                 const std::string& Authors, int Year, const std::string& Details = {},
                 const std::string& Extra = {}) {
  char uid[40];
  std::snprintf(uid, sizeof uid, "{6F1C2A40-3B5D-4E7A-9C21-%012d}", Id);
  return "<Item><ID>" + std::to_string(Id) + "</ID><UID>" + uid + "</UID><Title>" + Title +
         "</Title><Template>" + Type + "</Template><Star>0</Star><Tag>0</Tag><Author>" + Authors +
         "</Author><Year>" + std::to_string(Year) + "</Year><Details>" + Details +
         "</Details><Extra>" + Extra + "</Extra></Item>";
}

// A citation of a stored document on its page, each item a group of its own.
std::string CitationOf(int Page, const std::vector<std::string>& Items) {
  std::string xml = "<Citation Page=\"" + std::to_string(Page) + "\">";
  for (const std::string& item : Items) {
    xml += "<Group><References>" + item + "</References></Group>";
  }
  return xml + "</Citation>";
}

// A stored document of these citations.
std::string DocumentOf(const std::vector<std::string>& Citations) {
  std::string xml = "<Document>";
  for (const std::string& citation : Citations) xml += citation;
  return xml + "</Document>";
}

// The road over a library of the test's own, with a sample style as the test changes it: each
// of its references cited alone, in library order, or the citations of a stored document.
class LibraryRoad {
 public:
  LibraryRoad(const std::string& Library, const std::string& Style,
              const std::function<void(TStyleConfigFile&)>& Change = {},
              const std::string& Document = {})
      : FData(SampleDataFiles()) {
    FData.LoadFieldDefs();
    FStyle.LoadFromFile(UTF8ToWide((Samples() / "styles" / (Style + ".qzs")).string()));
    if (Change) Change(FStyle);
    TNativeXml library;
    library.ReadFromString(Library);
    FDocument.LoadLibrary(library.Root());
    if (Document.empty()) {
      FDocument.CiteLibrary(1);
    } else {
      TNativeXml document;
      document.ReadFromString(Document);
      FDocument.LoadCitations(document.Root());
    }
    TFmtPassSettings settings;
    settings.Context.TextMeasurer = &FMeasurer;
    FRoad = std::make_unique<TFmtRoad>(FDocument, FStyle, settings);
  }

  TFmtRoad& Road() { return *FRoad; }
  TFmtRoadDocument& Document() { return FDocument; }

 private:
  TFmtRoadData FData;
  TStyleConfigFile FStyle;
  TFmtRoadDocument FDocument;
  platform::TFixedTextMeasurer FMeasurer;
  std::unique_ptr<TFmtRoad> FRoad;
};

TEST(FmtRoadSamples, FieldDefinitionsAreTheBuiltInSet) {
  TItemMetaDataManager builtIn;
  FillRoadFieldDefs(builtIn);
  TNativeXml expected("MetaData");
  builtIn.SaveToXMLSys(expected.Root());
  const fs::path file = Samples() / "FieldDefsSys.dat";
  if (std::getenv("QZ_WRITE_STYLE_SAMPLES") != nullptr) {
    ASSERT_TRUE(builtIn.SaveToFileSys(UTF8ToWide(file.string())));
  }
  // The file is enciphered with the demo key; a build with another key leaves it unchecked.
  TItemMetaDataManager committed;
  try {
    if (!committed.LoadFromFileSys(UTF8ToWide(file.string()))) FAIL() << file << " is missing";
  } catch (const EDecodeFileError&) {
    GTEST_SKIP() << "the samples are enciphered with another key";
  }
  TNativeXml actual("MetaData");
  committed.SaveToXMLSys(actual.Root());
  EXPECT_EQ(actual.WriteToString(), expected.WriteToString());
}

TEST(FmtRoadSamples, EachSampleStyleGivesItsGoldenDocument) {
  for (const char* style : {"AuthorYear", "Numeric", "Footnote"}) {
    SCOPED_TRACE(style);
    RoadRun run(style);
    TFmtRoad& road = run.Road();
    const std::string rtf = road.DocumentRtf();
    EXPECT_EQ(test::CheckRtfDocument(rtf), "");
    std::string text = "Citations as text:\n";
    for (int32_t i = 0; i < road.CitationCount(); ++i) {
      const TFmtPassCitationResult& result = road.CitationResult(i);
      text += std::to_string(i + 1) + ". " + WideToUTF8(result.Text) + "\n";
      for (size_t k = 0; k < result.FootnoteTexts.size(); ++k) {
        text += "   " + WideToUTF8(result.Footnotes.Items(static_cast<int>(k)).Numbering()) + " " +
                WideToUTF8(result.FootnoteTexts[k]) + "\n";
      }
    }
    text += "\nThe document as read:\n" + ReadableText(rtf) + "\n";
    CheckGolden(std::string(style) + ".rtf", rtf);
    CheckGolden(std::string(style) + ".txt", text);
  }
}

// What the golden files hold, told in words: the behaviours the road exists for.
TEST(FmtRoadSamples, TheRoadCarriesMarksNumbersAndRepeatsThrough) {
  {
    SCOPED_TRACE("author-year");
    RoadRun run("AuthorYear");
    TFmtRoad& road = run.Road();
    // Two works of the same authors in one year: letters in the citations and in the list.
    EXPECT_EQ(road.CitationResult(0).Text, u"(Smith & van der Berg, 2019a, p. 815)");
    EXPECT_EQ(road.CitationResult(1).Text, u"(Dupont, 2021a; Smith & van der Berg, 2019b)");
    EXPECT_NE(road.BibliographyText().find(u"2019a"), WideString::npos);
    EXPECT_NE(road.BibliographyText().find(u"2019b"), WideString::npos);
    // The same surname in the same year: initials tell them apart, in the list as well, where
    // they read as every other name of the list does.
    EXPECT_NE(road.CitationResult(3).Text.find(u"J. A. Smith"), WideString::npos);
    EXPECT_NE(road.CitationResult(3).Text.find(u"R. Smith"), WideString::npos);
    EXPECT_NE(road.BibliographyText().find(u"Smith, J. A. (2019)"), WideString::npos);
    EXPECT_EQ(road.BibliographyText().find(u"J.A."), WideString::npos);
    // An anonymous work: its title stands for the authors in the citation and in the list, as
    // the style's rule asks (the references read from items XML, and the marks carried back to
    // the list, keep it anonymous).
    EXPECT_EQ(road.CitationResult(7).Text, u"(Anonymous works in the archive, 2018)");
    const WideString list = road.BibliographyText();
    EXPECT_LT(list.find(u"Anonymous works in the archive (2018)"), list.find(u"de la Cruz"));
    // The title standing as the author is not written again as the title.
    const size_t anonymous = list.find(u"Anonymous works in the archive");
    EXPECT_EQ(list.find(u"Anonymous works in the archive", anonymous + 1), WideString::npos);
    EXPECT_NE(road.ReportText().find(u"Field (Author) Missed"), WideString::npos);
    EXPECT_TRUE(road.CitationResult(0).Footnotes.Count() == 0);
  }
  {
    SCOPED_TRACE("annotated");
    RoadRun run("Annotated");
    // The library's note on a work stands under its entry.
    const WideString list = run.Road().BibliographyText();
    const size_t note = list.find(u"How writers collect, cite and format their sources");
    ASSERT_NE(note, WideString::npos) << WideToUTF8(list);
    EXPECT_LT(list.find(u"Dupont, M. (2021a). Reference managers"), note);
  }
  {
    SCOPED_TRACE("numeric");
    RoadRun run("Numeric");
    TFmtRoad& road = run.Road();
    // Numbers by first appearance; a reference cited again keeps its number.
    EXPECT_EQ(road.CitationResult(0).Text, u"[1]");
    EXPECT_EQ(road.CitationResult(1).Text, u"[2,3]");
    EXPECT_EQ(road.CitationResult(4).Text, u"[1]");
    const WideString list = road.BibliographyText();
    EXPECT_LT(list.find(u"[1]"), list.find(u"[2]"));
    EXPECT_EQ(list.find(u"[14]"), WideString::npos);  // thirteen references, thirteen entries
    EXPECT_NE(list.find(u"[13]"), WideString::npos);
  }
  {
    SCOPED_TRACE("footnotes");
    RoadRun run("Footnote");
    TFmtRoad& road = run.Road();
    EXPECT_TRUE(road.BibliographyRtf().empty());
    ASSERT_EQ(road.CitationResult(1).Footnotes.Count(), 2);
    ASSERT_EQ(road.CitationResult(1).FootnoteTexts.size(), 2u);
    EXPECT_EQ(road.CitationResult(1).FootnoteTexts[1],
              u"M. Dupont, Reference managers and the writing process, Academic Press, 2021.");
    // Another work of the same authors just before on the same page: the same source.
    EXPECT_EQ(road.CitationResult(1).FootnoteTexts[0],
              u"Idem, Footnotes and endnotes in scholarly writing, Journal of Documentation 75 "
              u"(2019): 1201-1215.");
    ASSERT_EQ(road.CitationResult(9).Footnotes.Count(), 1);
    // The same reference again on the same page: the short form.
    EXPECT_NE(road.CitationResult(9).Footnotes.Items(0).Output().find(u"Ibid."), WideString::npos);
    // The first footnote on a new page is never shortened.
    EXPECT_EQ(road.CitationResult(4).Footnotes.Items(0).Output().find(u"Ibid"), WideString::npos);
  }
}

// The citation formatter is prepared once: what its preparation for the list's marks wrote on
// the references goes back onto them for the citations. An anonymous work whose title stands as
// its author while the list is prepared reads otherwise to the citations, which then prepare
// anew. Either way, and in a second run of the same pass, the other citations read alike.
TEST(FmtRoadSamples, TheCitationsReadAlikeWhetherTheirPreparationIsKeptOrMadeAnew) {
  const std::string xml = test::ReadFileBytes(Samples() / "references.xml");
  const size_t from = xml.find("<Item><ID>110</ID>");
  ASSERT_NE(from, std::string::npos);
  const size_t to = xml.find("</Item>", from) + 7;
  ASSERT_NE(xml.substr(from, to - from).find("<Author></Author>"), std::string::npos);
  // Every reference of the library cited alone, in library order.
  auto citeEach = [](const std::string& Library) {
    LibraryRoad cited(Library, "AuthorYear");
    TFmtRoad& road = cited.Road();
    std::vector<std::vector<WideString>> runs;
    for (int run = 0; run < 2; ++run) {
      road.Run();
      runs.emplace_back();
      for (int32_t i = 0; i < road.CitationCount(); ++i) {
        runs.back().push_back(road.CitationResult(i).Text);
      }
      runs.back().push_back(road.BibliographyText());
    }
    EXPECT_EQ(runs[0], runs[1]);
    return runs[0];
  };
  size_t anonymous = 0;  // the position of its citation
  for (size_t at = xml.find("<Item>"); at < from; at = xml.find("<Item>", at + 1)) ++anonymous;
  const std::vector<WideString> kept = citeEach(xml.substr(0, from) + xml.substr(to));
  const std::vector<WideString> anew = citeEach(xml);
  ASSERT_EQ(anew.size(), kept.size() + 1);
  EXPECT_EQ(kept[0], u"(Smith & van der Berg, 2019a)");
  EXPECT_EQ(kept[3], u"(Smith & van der Berg, 2019b)");
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept[i], anew[i < anonymous ? i : i + 1]);
  }
  EXPECT_EQ(anew[anonymous], u"(Anonymous works in the archive, 2018)");
}

// In the footnote document the marks of one citation read as its numbers do ("2,3", never
// "23"), and each bookmark name stands once: a work's later notes leave out the bookmark of its
// first, which a reader would otherwise keep under another name.
TEST(FmtRoadSamples, TheNotesOfOneCitationStandApartAndABookmarkNameStandsOnce) {
  RoadRun run("Footnote");
  const std::string rtf = run.Road().DocumentRtf();
  const std::string text = ReadableText(rtf);
  struct Case {
    int Citation;
    int Notes;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{11, 3}, Case{12, 1}}) {
    SCOPED_TRACE(c.Citation);
    const std::string head = "\n" + std::to_string(c.Citation) + ". ";
    const size_t from = text.find(head);
    ASSERT_NE(from, std::string::npos) << text;
    const size_t start = from + head.size();
    const std::string line = text.substr(start, text.find('\n', start) - start);
    EXPECT_EQ(line.rfind("*[^", 0), 0u) << line;
    size_t apart = 0;
    for (size_t at = line.find("],*[^"); at != std::string::npos; at = line.find("],*[^", at + 1)) {
      ++apart;
    }
    EXPECT_EQ(apart, static_cast<size_t>(c.Notes - 1)) << line;
  }
  const test::TRtfTokens tokens = test::TokenizeRtf(rtf);
  ASSERT_TRUE(tokens.Ok()) << tokens.Error;
  std::map<std::string, int> starts;
  std::map<std::string, int> ends;
  for (size_t k = 0; k + 1 < tokens.Tokens.size(); ++k) {
    const test::TRtfToken& t = tokens.Tokens[k];
    if (t.Kind != test::TRtfToken::ControlWord) continue;
    if (t.Value == "bkmkstart") ++starts[tokens.Tokens[k + 1].Value];
    if (t.Value == "bkmkend") ++ends[tokens.Tokens[k + 1].Value];
  }
  EXPECT_EQ(starts.size(), 13u);  // one per work cited
  EXPECT_EQ(starts, ends);
  for (const auto& [name, count] : starts) EXPECT_EQ(count, 1) << name;
}

// The same work again in the next footnote on the same page is "Ibid.", and its cited pages
// follow when they are not the pages of the footnote before: a reader is not sent to them.
TEST(FmtRoadSamples, IbidTakesTheCitedPagesThatDifferFromTheNoteBefore) {
  struct Case {
    const char* Before;  // the cited pages of the note before
    const char* Again;   // and of the same work again
    int Page;            // the page of the second note
    const char* Note;    // the second note
  };
  const std::string book = Item(1, "Generic", "Particles in personal names", "de la Cruz, Maria",
                                2017, "<_publisher>Ejemplo</_publisher>");
  const Case cases[] = {
      {"12-15", "20", 1, "Ibid., 20."},
      {"", "20", 1, "Ibid., 20."},
      {"20", "20", 1, "Ibid."},
      {"12-15", "", 1, "Ibid."},
      {"12-15", "20", 2, "M. de la Cruz, Particles in personal names, Ejemplo, 2017, 20."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Before) + " then " + c.Again);
    auto cited = [&book](const char* Pages) {
      const std::string extra = *Pages ? std::string("<CitPages>") + Pages + "</CitPages>" : "";
      return Item(1, "Generic", "Particles in personal names", "de la Cruz, Maria", 2017,
                  "<_publisher>Ejemplo</_publisher>", extra);
    };
    LibraryRoad road(
        "<References>" + book + "</References>", "Footnote", {},
        DocumentOf({CitationOf(1, {cited(c.Before)}), CitationOf(c.Page, {cited(c.Again)})}));
    road.Road().Run();
    ASSERT_EQ(road.Road().CitationResult(1).FootnoteTexts.size(), 1u);
    EXPECT_EQ(WideToUTF8(road.Road().CitationResult(1).FootnoteTexts[0]), c.Note);
  }
}

// Whether the list of the author-year sample, changed as the test asks, gives the second of two
// works of one year (cited in library order, the first titled "first work") before the first.
bool ListsTheSecondFirst(const char* FirstAuthors, const char* SecondAuthors,
                         const std::function<void(TStyleConfigFile&)>& Change = {}) {
  LibraryRoad cited("<References>" + Item(1, "Book", "first work", FirstAuthors, 2019) +
                        Item(2, "Book", "second work", SecondAuthors, 2019) + "</References>",
                    "AuthorYear", Change);
  TFmtRoad& road = cited.Road();
  road.Run();
  const WideString& text = road.BibliographyText();
  const size_t first = text.find(u"first work");
  const size_t second = text.find(u"second work");
  EXPECT_NE(first, WideString::npos) << WideToUTF8(text);
  EXPECT_NE(second, WideString::npos) << WideToUTF8(text);
  return second < first;
}

// A list sorted by the names after the first compares the names alone: the separators between
// them (", " between names, " & " before the last) decide nothing. Each case cites two works in
// library order and expects the list to give them in the other order or keep it.
TEST(FmtRoadSamples, TheListSortsByTheNamesAfterTheFirstLeavingTheSeparatorsOut) {
  struct Case {
    const char* Name;
    const char* FirstAuthors;  // cited first, its title "first work"
    const char* SecondAuthors;
    bool SecondListedFirst;
  };
  const Case cases[] = {
      {"a second name before another, whatever follows", "Smith, John; Brown, Dan",
       "Smith, John; Adams, Beth; Zed, Carl", true},
      {"the second name decides before the separators", "Smith, John; Young, Beth; Zed, Carl",
       "Smith, John; Brown, Dan", true},
      {"equal second names: the third", "Smith, John; Adams, Beth; Zed, Carl",
       "Smith, John; Adams, Beth; Brown, Dan; Cole, Eve", true},
      {"names kept in order", "Smith, John; Adams, Beth", "Smith, John; Brown, Dan; Cole, Eve",
       false},
      {"a single name has none after it", "Smith, John; Adams, Beth", "Smith, John", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ListsTheSecondFirst(c.FirstAuthors, c.SecondAuthors,
                                  [](TStyleConfigFile& style) {
                                    TQZStyleBibliography& list =
                                        style.DefaultLayer().References().Bibliography();
                                    list.SortOrder().Clear();
                                    list.SortOrder().Add().SetFieldType(scftAuthorOthers);
                                    list.SetSortType(scstByFields);
                                  }),
              c.SecondListedFirst);
  }
}

// The author-year list sorts by the authors name by name, the first, then the second, and so
// on, a list that begins a longer one first: the separators between the names (" & " before
// the last of two, ", " and ", & " in longer lists) decide nothing.
TEST(FmtRoadSamples, TheListSortsByTheAuthorsNameByNameLeavingTheSeparatorsOut) {
  struct Case {
    const char* FirstAuthors;  // cited first, its title "first work"
    const char* SecondAuthors;
    bool SecondListedFirst;
  };
  const Case cases[] = {
      {"Hill, Paul; Watanabe, Akiko M.", "Hill, Paul; Choi, Jin; Werner, Dirk; Myers, Kate", true},
      {"Koch, Anna; Berg, Ben; Zorn, Dan", "Koch, Anna; Berg, Ben; Cole, Carl; Ames, Eve", true},
      {"Koch, Anna; Berg, Ben", "Koch, Anna; Berg, Ben; Ames, Eve", false},
      {"Koch, Anna; Berg, Ben", "Koch, Anna", true},
      {"Koch, Anna; Neumann, Ben", "Koch, Anna; Sanchez, Carl; Lee, Dan", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.FirstAuthors) + " | " + c.SecondAuthors);
    EXPECT_EQ(ListsTheSecondFirst(c.FirstAuthors, c.SecondAuthors), c.SecondListedFirst);
  }
}

// A list cut short for "et al." ends with the names it keeps, joined as the names between:
// the separator before the last name belongs to a list that ends with its last author.
TEST(FmtRoadSamples, AListCutShortForEtAlJoinsItsNamesWithoutTheLastSeparator) {
  struct Case {
    const char* Style;
    const char* Authors;
    const char* Names;  // as the list writes them
  };
  const char* seven =
      "Lewis, Paul; Horvat, Clara; Green, Hugo; Lopez, Sara; Price, Mark; "
      "Wolf, Mia; Young, Ned";
  const char* six = "Lewis, Paul; Horvat, Clara; Green, Hugo; Lopez, Sara; Price, Mark; Wolf, Mia";
  const Case cases[] = {
      {"AuthorYear", seven,
       "Lewis, P., Horvat, C., Green, H., Lopez, S., Price, M., Wolf, M., et al. (1997)"},
      {"Numeric", seven,
       "Lewis, P., Horvat, C., Green, H., Lopez, S., Price, M., Wolf, M., et al. "},
      {"AuthorYear", six,
       "Lewis, P., Horvat, C., Green, H., Lopez, S., Price, M., & Wolf, M. (1997)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Style) + ": " + c.Authors);
    LibraryRoad cited("<References>" + Item(1, "Book", "A work", c.Authors, 1997) + "</References>",
                      c.Style);
    cited.Road().Run();
    const std::string list = WideToUTF8(cited.Road().BibliographyText());
    EXPECT_NE(list.find(c.Names), std::string::npos) << list;
  }
}

// What a copy editor reads in the sample styles: lists of three names separated as longer ones
// are, a web page without access date without "(accessed", annotations without an empty
// paragraph after the entries that have none, citations told apart when other co-authors
// differ, page ranges in full, titles after the name, cited pages marked and their authors
// kept, citations sorted by author and year. Each case reads the list, the citations or the
// footnotes, one per line.
TEST(FmtRoadSamples, TheSampleStylesReadAsACopyEditorWantsThem) {
  enum TRead { List, Citations, Notes };
  struct Case {
    const char* What;
    const char* Style;
    std::string Library;   // the items
    std::string Document;  // the citations; empty: each item cited alone
    TRead Read;
    const char* Expected;    // stands in what is read
    const char* Unexpected;  // does not; "" for nothing
  };
  const std::string section =
      Item(1, "Book Section", "A chapter", "Sanchez, Laura; Korhonen, Mika; Green, George A.", 2010,
           "<_secondary_author>Rogers, Anne; van den Kelly, Ian; Martin, Mary</_secondary_author>"
           "<_secondary_title>The book</_secondary_title><_pages>5-9</_pages>"
           "<_publisher>Press</_publisher>");
  const std::string page = Item(1, "Web Page", "A page", "Smith, John", 2001,
                                "<_url>https://www.example.org/en/page/12</_url>");
  const std::string dated = Item(1, "Web Page", "A page", "Smith, John", 2001,
                                 "<_url>https://www.example.org/en/page/12</_url>"
                                 "<_date>1 March 2024</_date>");
  const std::string noted =
      Item(1, "Generic", "First", "Adams, Ann", 2001,
           "<_publisher>Press</_publisher><_notes>A note on the first.</_notes>") +
      Item(2, "Generic", "Second", "Baker, Bob", 2002, "<_publisher>Press</_publisher>") +
      Item(3, "Generic", "Third", "Clark, Cole", 2003, "<_publisher>Press</_publisher>");
  const std::string bianchi = Item(1, "Generic", "One", "Bianchi, Amanda", 2001) +
                              Item(2, "Generic", "Two", "Bianchi, Andrew", 2001);
  const std::string unpublished =
      Item(1, "Generic", "One", "Bianchi, Amanda", 2001) +
      Item(2, "Book", "Two", "Bianchi, Amanda", 2001,
           "<_place_published>Place</_place_published>") +
      Item(3, "Thesis", "Three", "Bianchi, Amanda", 2001, "<_volume>7</_volume>") +
      Item(4, "Book Section", "Four", "Bianchi, Amanda", 2001,
           "<_secondary_title>The book</_secondary_title><_pages>5-9</_pages>") +
      Item(5, "Book", "Five", "Bianchi, Amanda", 2001) +
      Item(6, "Thesis", "Six", "Bianchi, Amanda", 2001) +
      Item(7, "Book Section", "Seven", "Bianchi, Amanda", 2001);
  const std::string choi = Item(1, "Generic", "One", "Choi, Sun; Kim, Ann; Lee, Bo", 2005) +
                           Item(2, "Generic", "Two", "Choi, Sun; Park, Cy; Wu, Di", 2005);
  const std::string pages = Item(1, "Journal Article", "An article", "Smith, John", 2001,
                                 "<_journal>Journal</_journal><_volume>7</_volume>"
                                 "<_pages>1567-83</_pages>");
  const std::string king =
      Item(1, "Generic", "Other", "Keller, Paul", 1999, "<_publisher>Press</_publisher>") +
      Item(2, "Generic", "Dreams", "King, Martin Luther, Jr.", 2000,
           "<_publisher>Press</_publisher>");
  auto smith = [](int Id, const char* Title, const char* Pages) {
    return Item(Id, "Generic", Title, "Smith, John A.; van der Berg, Anna", 2019, "",
                *Pages ? std::string("<CitPages>") + Pages + "</CitPages>" : "");
  };
  const std::string twoWorks = smith(1, "One", "") + smith(2, "Two", "");
  auto byYear = [](int Id, const char* Authors, int Year) {
    return Item(Id, "Generic", "A work", Authors, Year);
  };
  const std::string threeWorks = byYear(1, "Clark, Cole", 2003) + byYear(2, "Adams, Ann", 2001) +
                                 byYear(3, "Baker, Bob", 2002);
  const Case cases[] = {
      {"three editors", "AuthorYear", section, "", List,
       "In: A. Rogers, I. van den Kelly, & M. Martin (Eds.)", ""},
      {"three authors", "AuthorYear", section, "", List,
       "Sanchez, L., Korhonen, M., & Green, G. A.", ""},
      {"three authors", "Numeric", section, "", List, "Sanchez, L., Korhonen, M., & Green, G. A.",
       ""},
      {"three authors", "Footnote", section, "", Notes, "L. Sanchez, M. Korhonen, and G. A. Green,",
       ""},
      {"three editors", "Footnote", section, "", Notes,
       "ed. A. Rogers, I. van den Kelly, and M. Martin", ""},
      {"a web page without access date", "AuthorYear", page, "", List,
       "https://www.example.org/en/page/12.", "(accessed"},
      {"a web page without access date", "Numeric", page, "", List,
       "https://www.example.org/en/page/12, 2001.", "(accessed"},
      {"a web page without access date", "Footnote", page, "", Notes,
       "https://www.example.org/en/page/12.", "(accessed"},
      {"a web page with its access date", "AuthorYear", dated, "", List,
       "https://www.example.org/en/page/12 (accessed 1 March 2024).", ""},
      {"annotations", "Annotated", noted, "", List,
       "Adams, A. (2001). First. Press.\nA note on the first.\nBaker, B. (2002). Second. Press.\n"
       "Clark, C. (2003). Third. Press.",
       "\n\n"},
      {"one surname, one initial, one year", "AuthorYear", bianchi, "", Citations,
       "(Bianchi, 2001a)\n(Bianchi, 2001b)", ""},
      {"one first author, other co-authors, one year", "AuthorYear", choi, "", Citations,
       "(Choi et al., 2005a)\n(Choi et al., 2005b)", ""},
      {"works without their publisher", "Numeric", unpublished, "", List,
       "Bianchi, A. One. 2001.\n[2]\tBianchi, A. Two. Place, 2001.\n"
       "[3]\tBianchi, A. Three. 7. 2001.\n[4]\tBianchi, A. Four. In: The book, pp. 5-9. 2001.\n"
       "[5]\tBianchi, A. Five. 2001.\n[6]\tBianchi, A. Six. 2001.\n[7]\tBianchi, A. Seven. 2001.",
       "Place:"},
      {"a book without its publisher", "AuthorYear", unpublished, "", List,
       "Bianchi, A. (2001b). Two. Place.\n", "Place:"},
      {"a page range in full", "AuthorYear", pages, "", List, "1567-1583", "1567-83"},
      {"a page range in full", "Numeric", pages, "", List, "1567-1583", "1567-83"},
      {"a page range in full", "Footnote", pages, "", Notes, "1567-1583", "1567-83"},
      {"a title after the name, sorted by the surname", "AuthorYear", king, "", List,
       "Keller, P. (1999). Other. Press.\nKing, M. L., Jr. (2000). Dreams. Press.", ""},
      {"a title after the name", "AuthorYear", king, "", Citations, "(King Jr., 2000)", ""},
      {"a title after the name", "Footnote", king, "", Notes, "M. L. King Jr., Dreams", ""},
      {"a repeated author with a cited page", "AuthorYear", twoWorks,
       DocumentOf({CitationOf(1, {smith(1, "One", "5"), smith(2, "Two", "")})}), Citations,
       "(Smith & van der Berg, 2019a, p. 5; Smith & van der Berg, 2019b)", ""},
      {"a repeated author with cited pages", "AuthorYear", twoWorks,
       DocumentOf({CitationOf(1, {smith(1, "One", ""), smith(2, "Two", "12-15")})}), Citations,
       "(Smith & van der Berg, 2019a; Smith & van der Berg, 2019b, pp. 12-15)", ""},
      {"a repeated author without cited pages", "AuthorYear", twoWorks,
       DocumentOf({CitationOf(1, {smith(1, "One", ""), smith(2, "Two", "")})}), Citations,
       "(Smith & van der Berg, 2019a, 2019b)", ""},
      {"citations by author and year", "AuthorYear", threeWorks,
       DocumentOf({CitationOf(1, {byYear(1, "Clark, Cole", 2003), byYear(2, "Adams, Ann", 2001),
                                  byYear(3, "Baker, Bob", 2002)})}),
       Citations, "(Adams, 2001; Baker, 2002; Clark, 2003)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Style) + ": " + c.What);
    LibraryRoad cited("<References>" + c.Library + "</References>", c.Style, {}, c.Document);
    TFmtRoad& road = cited.Road();
    road.Run();
    std::string text;
    if (c.Read == List) {
      text = ReadableText(WideToUTF8(road.BibliographyRtf()));
    } else {
      for (int32_t i = 0; i < road.CitationCount(); ++i) {
        const TFmtPassCitationResult& result = road.CitationResult(i);
        if (c.Read == Citations) text += WideToUTF8(result.Text) + "\n";
        for (const WideString& note : result.FootnoteTexts) text += WideToUTF8(note) + "\n";
      }
    }
    EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
    if (*c.Unexpected) {
      EXPECT_EQ(text.find(c.Unexpected), std::string::npos) << text;
    }
  }
}

// The library the benchmarks format: a few hundred references of a realistic mix whose author
// lists and years collide often (the same authors again, often in the same year; one author of
// a common surname with another given name; the same first author with other co-authors in the
// same year), some with cited pages, web pages without address or date.
std::string GeneratedLibrary() {
  TFmtRoadData data(SampleDataFiles());
  data.LoadFieldDefs();
  bench::PrepareCitationMetaData();
  bench::TCitationDocument generated(
      bench::TCitationDocumentOptions{.References = 300, .Seed = 7, .RecitedEvery = 0});
  WideString xml;
  generated.References().SaveToXML(xml);
  return WideToUTF8(xml);
}

// The paragraphs of an RTF text as a reader sees them.
std::vector<std::string> Paragraphs(const WideString& Rtf) {
  std::vector<std::string> lines;
  std::istringstream in(ReadableText(WideToUTF8(Rtf)));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a copy editor strikes out of a formatted text: names that run together (a letter or a
// full stop right before the capital of the next name, or two CJK names of a list with nothing
// between them) and literals left dangling by a missing value (empty or unbalanced
// parentheses, punctuation standing alone, "In:" or "(accessed" without what they introduce).
// Empty when nothing.
std::string Strikes(const std::string& Text, const std::vector<std::u16string>& CJKNames) {
  const std::u16string text = UTF8ToWide(Text);
  for (size_t k = 1; k < text.size(); ++k) {
    const char16_t before = text[k - 1];
    if (text[k] >= u'A' && text[k] <= u'Z' &&
        ((before >= u'a' && before <= u'z') || before == u'.')) {
      return "names run together at \"" + WideToUTF8(text.substr(k > 8 ? k - 8 : 0, 16)) + "\"";
    }
  }
  for (size_t k = 1; k < CJKNames.size(); ++k) {
    if (text.find(CJKNames[k - 1] + CJKNames[k]) != std::u16string::npos) {
      return "names run together: " + WideToUTF8(CJKNames[k - 1] + CJKNames[k]);
    }
  }
  for (const char* dangling : {"()", "( )", " ,", " .", ",,", "..", "In:(", "In: (", "In:,"}) {
    if (Text.find(dangling) != std::string::npos) return std::string("dangling ") + dangling;
  }
  // A full stop before a comma closes an abbreviation ("Wolf, M., et al., title") and nothing
  // else.
  for (size_t at = Text.find(".,"); at != std::string::npos; at = Text.find(".,", at + 1)) {
    const bool initial = at > 0 && std::isupper(static_cast<unsigned char>(Text[at - 1])) != 0;
    if (!initial && (at < 5 || Text.compare(at - 5, 5, "et al") != 0)) return "dangling .,";
  }
  if (std::count(Text.begin(), Text.end(), '(') != std::count(Text.begin(), Text.end(), ')')) {
    return "unbalanced parentheses";
  }
  const size_t accessed = Text.find("(accessed");
  if (accessed != std::string::npos &&
      (accessed + 10 >= Text.size() || Text[accessed + 9] != ' ' || Text[accessed + 10] == ')')) {
    return "dangling (accessed";
  }
  return "";
}

// A copy editor's reading of every sample style over the generated library, each reference cited
// alone: no two works share a citation text in an author-year style, no names run together, no
// entry or note ends in a dangling literal or misses its full stop, no empty paragraph stands
// in the list, and every reference stands in the list (or in its footnote) once.
TEST(FmtRoadSamples, ACopyEditorStrikesNothingInAGeneratedLibrary) {
  const std::string xml = GeneratedLibrary();
  struct Sample {
    const char* Style;
    bool AuthorYear;  // the citations name authors and years
  };
  const Sample samples[] = {{"AuthorYear", true}, {"Author-Date", true}, {"Annotated", true},
                            {"Numeric", false},   {"Numbered", false},   {"Footnote", false}};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.Style);
    LibraryRoad cited(xml, sample.Style);
    TFmtRoad& road = cited.Road();
    road.Run();
    TFmtReferences& library = cited.Document().Library();
    ASSERT_EQ(road.CitationCount(), library.Count());
    std::map<WideString, int32_t> citedBy;  // citation text -> the reference it stands for
    std::vector<std::string> texts;         // the list's entries, or the footnotes
    for (int32_t i = 0; i < road.CitationCount(); ++i) {
      const TFmtPassCitationResult& result = road.CitationResult(i);
      if (sample.AuthorYear) {
        const auto [at, fresh] = citedBy.emplace(result.Text, i);
        EXPECT_TRUE(fresh) << WideToUTF8(result.Text) << " stands for the references " << at->second
                           << " and " << i;
      }
      for (const WideString& note : result.FootnoteTexts) texts.push_back(WideToUTF8(note));
    }
    if (!road.BibliographyRtf().empty()) {
      std::vector<std::string> lines = Paragraphs(road.BibliographyRtf());
      // The list's title opens it (after the paragraph the list begins with).
      const auto title = std::find(lines.begin(), lines.end(), "References:");
      ASSERT_NE(title, lines.end());
      for (size_t k = static_cast<size_t>(title - lines.begin()) + 1; k < lines.size(); ++k) {
        EXPECT_FALSE(lines[k].empty()) << "an empty paragraph after " << lines[k - 1];
        texts.push_back(lines[k]);
      }
    }
    for (int32_t i = 0; i < library.Count(); ++i) {
      TFmtReference& ref = *library.GetItems(i);
      std::vector<std::u16string> cjk;
      TPersonNames names;
      names.Parse(ref.Author());
      for (int32_t k = 0; k < names.Count(); ++k) {
        if (names.Names(k).IsCJK()) cjk.push_back(names.Names(k).ComposeAll());
      }
      const std::string title = WideToUTF8(ref.Title());
      int standing = 0;
      for (const std::string& text : texts) {
        const size_t at = text.find(title);
        if (at == std::string::npos ||
            std::isdigit(static_cast<unsigned char>(text[at + title.size()])) != 0) {
          continue;
        }
        ++standing;
        EXPECT_EQ(Strikes(text, cjk), "") << text;
        EXPECT_EQ(text.back(), '.') << text;
      }
      EXPECT_EQ(standing, 1) << title;
      if (sample.AuthorYear) {
        EXPECT_EQ(Strikes(WideToUTF8(road.CitationResult(i).Text), cjk), "")
            << WideToUTF8(road.CitationResult(i).Text);
      }
    }
  }
}

// Progress reaches the display, one update per group, the last position first.
TEST(FmtRoadSamples, TheBibliographyReportsItsProgress) {
  std::ostringstream out;
  TTerminalProgress progress(out, 1);
  TFmtPassSettings settings;
  settings.Context.Progress = &progress;
  RoadRun run("Numeric", settings);
  progress.Close();
  EXPECT_NE(out.str().find("of 17 entries (100%)\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace qz::tools::fmtroad
