#include "tools/fmtroad/QZFmtRoadDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/encoding/QZXIconv.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/ScratchFolders.h"
#include "tools/fmtroad/QZFmtRoadData.h"

namespace qz::tools::fmtroad {
namespace {

// Library items 1 to 4; UID {0000000n-...}.
std::string Uid(int N) { return "{0000000" + std::to_string(N) + "-0000-4000-8000-000000000000}"; }

// An item as the items XML holds it: every child in its place.
std::string Item(int N, const std::string& Extra = "<Extra/>", const std::string& Title = "") {
  return "<Item><ID>" + std::to_string(N) + "</ID><UID>" + Uid(N) + "</UID><Title>" + Title +
         "</Title><Template>Book</Template><Star>0</Star><Tag>0</Tag><Author/><Year>0</Year>"
         "<Details/>" +
         Extra + "</Item>";
}

std::string Group(const std::string& Items) {
  return "<Group><References>" + Items + "</References></Group>";
}

class RoadDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillRoadFieldDefs(*GetItemMetaDataManager());
    std::string library = "<References>";
    for (int n = 1; n <= 4; ++n) {
      library += "<Item><ID>" + std::to_string(n) + "</ID><UID>" + Uid(n) +
                 "</UID><Title>Library " + std::to_string(n) +
                 "</Title><Template>Book</Template><Star>0</Star><Tag>0</Tag><Author>Author " +
                 std::to_string(n) + "</Author><Year>2000</Year><Details/><Extra/></Item>";
    }
    library += "</References>";
    FLibraryXml.ReadFromString(library);
    FDoc.LoadLibrary(FLibraryXml.Root());
  }

  void Load(const std::string& Xml) {
    TNativeXml doc;
    doc.ReadFromString(Xml);
    FDoc.LoadCitations(doc.Root());
  }

  test::TScratchFolders FFolders;
  TNativeXml FLibraryXml;
  TFmtRoadDocument FDoc;
};

// Citations share the library's references; the per-citation values stay with the citation
// until it is formatted; a reference the library lacks keeps its own fields; a reference
// already in the citation is not added again.
TEST_F(RoadDocumentTest, StoredCitationsShareTheLibrarysReferences) {
  Load("<Document><Citation Page=\"2\">" +
       Group(Item(2, "<Extra><CitPages>12</CitPages></Extra>")) +
       Group(Item(9, "<Extra/>", "Only in the document")) + Group(Item(2)) +
       "</Citation><Citation UseSecondaryTemplates=\"1\">" +
       Group(Item(2, "<Extra><CitPrefix>see </CitPrefix></Extra>") + Item(1)) +
       "</Citation></Document>");
  ASSERT_EQ(FDoc.CitationCount(), 2);
  TFmtRoadCitation& first = FDoc.Citations(0);
  TFmtRoadCitation& second = FDoc.Citations(1);
  EXPECT_EQ(first.PageNumber(), 2);
  EXPECT_FALSE(first.UseSecondTemplates());
  EXPECT_EQ(second.PageNumber(), 1);
  EXPECT_TRUE(second.UseSecondTemplates());
  ASSERT_EQ(first.Groups().Count(), 2);  // the repeated reference 2 made no group
  ASSERT_EQ(second.Groups().Count(), 1);
  EXPECT_EQ(second.Groups().Items(0)->References().Count(), 2);
  ASSERT_EQ(FDoc.Pool().Count(), 3);
  TFmtReference* two = FDoc.Pool().GetItems(0);
  EXPECT_EQ(two->Title(), u"Library 2");
  EXPECT_EQ(FDoc.Pool().GetItems(1)->Title(), u"Only in the document");
  EXPECT_EQ(FDoc.Pool().GetItems(2)->Title(), u"Library 1");
  EXPECT_EQ(first.Groups().Items(0)->References().GetItems(0), two);
  EXPECT_EQ(second.Groups().Items(0)->References().GetItems(0), two);
  EXPECT_EQ(two->Index(), 0);
  ASSERT_EQ(FDoc.Groups().Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(FDoc.Groups().Items(i)->Index(), i);
  EXPECT_EQ(FDoc.Groups().Items(2)->Citation(), &second);
  EXPECT_EQ(FDoc.FindCitation(two->UID()), &first);

  first.RestoreExtras();
  EXPECT_EQ(two->CitPages(), u"12");
  EXPECT_EQ(two->CitPrefix(), u"");
  second.RestoreExtras();
  EXPECT_EQ(two->CitPages(), u"");
  EXPECT_EQ(two->CitPrefix(), u"see ");
}

TEST_F(RoadDocumentTest, TheLibraryIsCitedInClusters) {
  struct Case {
    int32_t K;
    bool HandleGroups;
    std::vector<int32_t> GroupsPerCitation;
  };
  const Case cases[] = {{3, false, {3, 1}},
                        {1, false, {1, 1, 1, 1}},
                        {0, false, {1, 1, 1, 1}},
                        {3, true, {1, 1}},
                        {9, false, {4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.K);
    TFmtRoadDocument doc;
    doc.LoadLibrary(FLibraryXml.Root());
    doc.CiteLibrary(c.K, 1, c.HandleGroups);
    ASSERT_EQ(doc.CitationCount(), static_cast<int32_t>(c.GroupsPerCitation.size()));
    for (int32_t i = 0; i < doc.CitationCount(); ++i) {
      EXPECT_EQ(doc.Citations(i).Groups().Count(), c.GroupsPerCitation[static_cast<size_t>(i)]);
      EXPECT_EQ(doc.Citations(i).PageNumber(), i + 1);
    }
    EXPECT_EQ(doc.Pool().Count(), 4);
    EXPECT_EQ(doc.Groups().RefCount(), 4);
  }
}

// A group that repeats an earlier one takes it as its main group; in footnote mode only on the
// same page.
TEST_F(RoadDocumentTest, RepeatedGroupsBecomeMirrorsOfTheirFirst) {
  Load("<Document><Citation>" + Group(Item(1)) + Group(Item(2)) + "</Citation>" +
       "<Citation Page=\"2\">" + Group(Item(1)) + "</Citation><Citation>" + Group(Item(1)) +
       Group(Item(2) + Item(3)) + "</Citation></Document>");
  TFmtRefGroupStore& g = FDoc.Groups();
  ASSERT_EQ(g.Count(), 5);
  FDoc.MarkMirrorGroups(false);
  EXPECT_FALSE(g.Items(0)->IsMirror());
  EXPECT_FALSE(g.Items(1)->IsMirror());
  EXPECT_EQ(g.Items(2)->MirrorMain(), g.Items(0));
  EXPECT_EQ(g.Items(3)->MirrorMain(), g.Items(0));
  EXPECT_FALSE(g.Items(4)->IsMirror());  // 2 and 3 together were not cited before
  EXPECT_FALSE(FDoc.Citations(0).Groups().Items(0)->IsMirror());
  EXPECT_FALSE(FDoc.Citations(1).ContainNonMirrorGroup());

  FDoc.MarkMirrorGroups(true);
  EXPECT_FALSE(g.Items(2)->IsMirror());  // page 2
  EXPECT_EQ(g.Items(3)->MirrorMain(), g.Items(0));

  FDoc.ClearMirrorGroups();
  for (TFmtRefGroup* group : g) EXPECT_FALSE(group->IsMirror());
}

// The seeds of the stored-document fuzz target: the sample document and a few small ones.
TEST(RoadDocumentSeeds, AreTheSampleDocumentAndSmallOnes) {
  test::CheckFuzzCorpus(
      "FmtRoadDocumentFuzz",
      {{"sample.xml",
        test::ReadFileBytes(std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "document.xml")},
       {"empty.xml", "<Document/>"},
       {"repeated.xml", "<Document><Citation Page=\"1\">" + Group(Item(1) + Item(2)) +
                            "</Citation><Citation Page=\"2\">" + Group(Item(1)) +
                            "</Citation><Citation Page=\"1\">" + Group(Item(2) + Item(1)) +
                            "</Citation></Document>"},
       {"extras.xml", "<Document><Citation UseSecondaryTemplates=\"1\">" +
                          Group(Item(3,
                                     "<Extra><CitPrefix>see </CitPrefix><CitPages>4</CitPages>"
                                     "<CitOmitAuthors>1</CitOmitAuthors></Extra>")) +
                          "</Citation></Document>"}});
}

}  // namespace
}  // namespace qz::tools::fmtroad
