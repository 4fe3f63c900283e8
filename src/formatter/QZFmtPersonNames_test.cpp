#include "formatter/QZFmtPersonNames.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"

namespace qz {
namespace {

class FmtPersonNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { FEnv.WriteNameLists(u"Dr.", u"van"); }

  // Names parsed from Text, formatted as the entries given (a tag 1 entry between names).
  static void Fill(TFmtPersonNames& N, const WideString& Text, const TFmtNameList& Fmt,
                   int32_t Count = 0, const WideString& Suffix = {},
                   const WideString& Anonymous = {}) {
    N.Names().Parse(Text);
    N.NamesFmt() = Fmt;
    N.SetNamesFmtCount(Count);
    N.SetSuffix(Suffix);
    N.SetAnonymousText(Anonymous);
  }

  test::ModelEnv FEnv;
};

TEST_F(FmtPersonNamesTest, AssignCopiesEveryPart) {
  TFmtPersonNames source;
  Fill(source, u"Berg, Jan; 王小明", {{u"Berg J", 0}, {u", ", 1}, {u"王小明", 0}}, 2, u" et al.",
       u"Anon.");
  TFmtPersonNames copy;
  copy.NamesFmt().push_back({u"stale", 0});
  copy.Assign(source);
  EXPECT_EQ(copy.Names().Count(), 2);
  EXPECT_EQ(copy.Names().Names(1).Surname(), u"王");
  EXPECT_TRUE(copy.Names().SameTo(source.Names()));
  EXPECT_EQ(copy.NamesFmt(), source.NamesFmt());
  EXPECT_EQ(copy.NamesFmtCount(), 2);
  EXPECT_EQ(copy.Suffix(), u" et al.");
  EXPECT_EQ(copy.AnonymousText(), u"Anon.");
  // A copy, not a share.
  source.Names().Clear();
  EXPECT_EQ(copy.Names().Count(), 2);

  EXPECT_THROW(copy.Assign(TPersonNames()), EConvertError);
}

TEST_F(FmtPersonNamesTest, EmptyListsReadEmptyAndAnEmptySourceEmptiesInPlace) {
  TFmtPersonNames empty;
  const TFmtPersonNames& reader = empty;
  EXPECT_TRUE(reader.IsBlank());
  EXPECT_EQ(reader.Names().Count(), 0);
  EXPECT_TRUE(reader.NamesFmt().empty());
  EXPECT_EQ(reader.Suffix(), u"");
  // Empty values written to an empty list leave it without values.
  empty.SetSuffix({});
  empty.SetAnonymousText({});
  empty.SetNamesFmtCount(0);
  empty.SetUntranslatedSource({});
  EXPECT_TRUE(reader.IsBlank());

  // Each value alone makes a list not blank.
  const std::function<void(TFmtPersonNames&)> setters[] = {
      [](TFmtPersonNames& N) { N.Names().Parse(u"Berg, Jan"); },
      [](TFmtPersonNames& N) {
        N.NamesFmt().push_back({u"Berg J", 0});
      },
      [](TFmtPersonNames& N) { N.SetNamesFmtCount(1); },
      [](TFmtPersonNames& N) { N.SetSuffix(u" et al."); },
      [](TFmtPersonNames& N) { N.SetAnonymousText(u"Anon."); },
      [](TFmtPersonNames& N) { N.SetUntranslatedSource(u"Berg, Jan"); },
  };
  for (const auto& set : setters) {
    TFmtPersonNames one;
    set(one);
    EXPECT_FALSE(one.IsBlank());
    // Assigning an empty list empties every value, and the list's names stay where they were.
    const TPersonNames* names = &one.Names();
    one.Assign(empty);
    EXPECT_TRUE(one.IsBlank());
    EXPECT_EQ(&one.Names(), names);
    EXPECT_TRUE(one.SameTo(TFmtPersonNames()));
    EXPECT_TRUE(one.Like(TFmtPersonNames()));
  }
}

TEST_F(FmtPersonNamesTest, SameToComparesParsedNamesAndTexts) {
  struct Case {
    const char16_t* Names;
    const char16_t* Suffix;
    const char16_t* Anonymous;
    bool Same;
  };
  // Against "Jan Berg; Li, Hong" with suffix " et al." and no anonymous text.
  const Case cases[] = {
      {u"Jan Berg; Li, Hong", u" et al.", u"", true},
      {u"Dr. Jan Berg; LI, hong", u" et al.", u"", true},  // titles and case do not count
      {u"Jan Berg", u" et al.", u"", false},
      {u"Jan Berg; Li, Hong", u" Et al.", u"", false},
      {u"Jan Berg; Li, Hong", u" et al.", u" ", false},
      {u"Jan Berg; Li, Hung", u" et al.", u"", false},
  };
  TFmtPersonNames base;
  Fill(base, u"Jan Berg; Li, Hong", {}, 0, u" et al.");
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.Names));
    TFmtPersonNames other;
    Fill(other, c.Names, {{u"unused", 0}}, 3, c.Suffix, c.Anonymous);
    EXPECT_EQ(base.SameTo(other), c.Same);
    EXPECT_EQ(other.SameTo(base), c.Same);
  }
}

TEST_F(FmtPersonNamesTest, LikeComparesTheFormattedText) {
  struct Case {
    const char* What;
    TFmtNameList Fmt;
    int32_t Count;
    const char16_t* Suffix;
    const char16_t* Anonymous;
    bool Like;
  };
  // Against the entries "Berg J", ", ", "Li H" with count 2 and suffix " et al.".
  const Case cases[] = {
      {"equal", {{u"Berg J", 0}, {u", ", 1}, {u"Li H", 0}}, 2, u" et al.", u"", true},
      {"letter case", {{u"BERG j", 0}, {u", ", 1}, {u"li h", 0}}, 2, u" et al.", u"", true},
      {"tags", {{u"Berg J", 1}, {u", ", 0}, {u"Li H", 1}}, 2, u" et al.", u"", true},
      {"count", {{u"Berg J", 0}, {u", ", 1}, {u"Li H", 0}}, 0, u" et al.", u"", false},
      {"entries", {{u"Berg J", 0}, {u"; ", 1}, {u"Li H", 0}}, 2, u" et al.", u"", false},
      {"fewer", {{u"Berg J", 0}}, 2, u" et al.", u"", false},
      {"suffix case", {{u"Berg J", 0}, {u", ", 1}, {u"Li H", 0}}, 2, u" Et al.", u"", false},
      {"anonymous", {{u"Berg J", 0}, {u", ", 1}, {u"Li H", 0}}, 2, u" et al.", u"Anon.", false},
  };
  TFmtPersonNames base;
  Fill(base, u"Jan Berg; Li, Hong", {{u"Berg J", 0}, {u", ", 1}, {u"Li H", 0}}, 2, u" et al.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFmtPersonNames other;
    // The parsed names do not take part.
    Fill(other, u"Someone Else", c.Fmt, c.Count, c.Suffix, c.Anonymous);
    EXPECT_EQ(base.Like(other), c.Like);
    EXPECT_EQ(other.Like(base), c.Like);
  }
}

}  // namespace
}  // namespace qz
