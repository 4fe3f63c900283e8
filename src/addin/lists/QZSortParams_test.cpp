/*
 * Checks the text form of the sort keys in three ways: parsing a table of inputs, parsing over
 * keys that already hold values, and writing followed by reading back. The fixture supplies the
 * field definitions by which names get their types.
 */
#include "addin/lists/QZSortParams.h"

#include <gtest/gtest.h>

#include "addin/lists/ListsTestEnv_test.h"
#include "model/QZMetaData.h"

namespace qz::addin {
namespace {

class SortParamsTest : public ::testing::Test {
 protected:
  // Members are initialised in the order declared, so env is in place before defs is looked up.
  test::ListsEnv env;
  const TMetaFieldDefs& defs = *GetItemMetaDataManager()->GetFieldDefs(itRef);
};

struct TKey {
  WideString Fld;
  bool Dsc;
};

// The rows cover the edges of the grammar: a missing last semicolon, an empty group between two
// used ones, a fourth group that is ignored, and a lone sign that sets a direction without a name.
TEST_F(SortParamsTest, ReadsTheTextFormKeyByKey) {
  struct {
    const char16_t* Text;
    TKey K1, K2, K3;
  } const cases[] = {
      {u"+a", {u"a", false}, {u"", false}, {u"", false}},
      {u"-a;", {u"a", true}, {u"", false}, {u"", false}},
      {u"+a;+;-c;", {u"a", false}, {u"", false}, {u"c", true}},
      {u"xtitle;", {u"title", false}, {u"", false}, {u"", false}},
      {u"-star;+title;+;", {u"star", true}, {u"title", false}, {u"", false}},
      {u"+a;-b;+c;-d;", {u"a", false}, {u"b", true}, {u"c", false}},
      {u";", {u"", false}, {u"", false}, {u"", false}},
      {u"-", {u"", true}, {u"", false}, {u"", false}},
  };
  for (const auto& c : cases) {
    // The range constructor narrows each char16_t to char, which keeps the text readable because
    // the inputs are plain ASCII.
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    TQZItemSortParams p;
    p.LoadFromString(c.Text, defs);
    const TKey want[] = {c.K1, c.K2, c.K3};
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(p.Fld[k], want[k - 1].Fld) << "key " << k;
      EXPECT_EQ(p.Dsc[k], want[k - 1].Dsc) << "key " << k;
    }
  }
}

TEST_F(SortParamsTest, ReadingTypesNamesAndLeavesKeyZeroAndOldDirections) {
  TQZItemSortParams p;
  p.Fld[0] = u"year";
  p.Typ[0] = ftInteger;
  p.Fld[3] = u"old";
  p.Dsc[3] = true;
  // With two groups the loop ends before key 3, whose name was already emptied up front.
  p.LoadFromString(u"-year;+Authors;", defs);
  EXPECT_EQ(p.Fld[0], u"year");  // key 0 is the list view's
  EXPECT_EQ(p.Typ[1], ftInteger);
  EXPECT_EQ(p.Typ[2], ftUnknown);  // no defined field: a column title
  EXPECT_EQ(p.Fld[3], u"");        // names are emptied ...
  EXPECT_TRUE(p.Dsc[3]);           // ... directions stay
  p.LoadFromString(u"", defs);
  EXPECT_EQ(p.Fld[1], u"");
}

TEST_F(SortParamsTest, WritesThreeGroupsAndReadsThemBack) {
  TQZItemSortParams p;
  EXPECT_EQ(p.SaveToString(), u"+;+;+;");
  p.Fld[0] = u"never written";
  p.Fld[1] = u"star";
  p.Dsc[1] = true;
  p.Fld[2] = u"title";
  EXPECT_EQ(p.SaveToString(), u"-star;+title;+;");

  TQZItemSortParams q;
  q.LoadFromString(p.SaveToString(), defs);
  EXPECT_EQ(q.SaveToString(), p.SaveToString());
  TQZItemSortParams copy;
  copy.Assign(p);
  EXPECT_EQ(copy.Fld[0], u"never written");
  p.Clear(false);
  EXPECT_EQ(p.Fld[0], u"never written");
  // Clear leaves Dsc[1] true, so the nameless first key is still written with '-'.
  EXPECT_EQ(p.SaveToString(), u"-;+;+;");
  p.Clear(true);
  EXPECT_EQ(p.Fld[0], u"");
}

}  // namespace
}  // namespace qz::addin
