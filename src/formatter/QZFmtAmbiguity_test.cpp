#include "formatter/QZFmtAmbiguity.h"
#include "formatter/QZFmtNameLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/ModelTestEnv_test.h"

namespace qz {
namespace {

WideString Joined(const TFmtPersonNames& Names) {
  WideString text;
  for (const TFmtNameEntry& e : Names.NamesFmt()) text += e.Text;
  return text + Names.Suffix();
}

// Author-year citations: last names, "Smith et al." from three authors on, ", " and " & ".
void CitationLists(TQZStyleAuthorLists& L) {
  L.SetNameFormat_Initials(scniLastName);
  L.Separator1().SetSepBetween(u", ");
  L.Separator1().SetSepBeforeLast(u" & ");
  L.AbbrevFirst().SetEnabled(true);
  L.AbbrevFirst().SetNumMore(3);
  L.AbbrevFirst().SetNumList(1);
  L.AbbrevFirst().SetText(u" et al.");
}

class AmbiguityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FEnv.WriteNameLists(u"Dr.", u"van");
    CitationLists(FLists);
    FSetting.CheckAuthor = true;
    FSetting.CheckYear = true;
    FSetting.CurrInitial = scniLastName;
    FSetting.SetAddLetterForYear(scaylYearLetter);
  }

  // A cited reference, its authors formatted for the first citation.
  TFmtReference* Add(const WideString& Authors, int32_t Year, const WideString& Title = u"T",
                     const WideString& ShortTitle = {}) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetYear(Year);
    ref->SetTitle(Title);
    if (!ShortTitle.empty()) ref->SetValues(u"_short_title", ShortTitle);
    ref->AuthorNames().Names().Parse(Authors);
    ApplyNameFormat(ref->AuthorNames(), FLists, true, false);
    FRefs.AddItemPtr(ref.get());
    return ref.get();
  }

  std::vector<WideString> Letters() const {
    std::vector<WideString> letters;
    for (int32_t i = 0; i < FRefs.Count(); ++i) {
      letters.push_back(AmbYearLetterText(FRefs.Items(i)->AmbYearLetter()));
    }
    return letters;
  }

  // The citation preparation's second step: marked references written again with their marks.
  void ApplyMarks() {
    for (int32_t i = 0; i < FRefs.Count(); ++i) {
      TFmtReference* ref = FRefs.Items(i);
      if (!ref->ApplyAmbiguity()) continue;
      TQZStyleAuthorLists copy;
      copy.Assign(FLists);
      ref->ApplyAmbiguity(&copy, FSetting.IncludeNameInitials());
    }
  }

  test::ModelEnv FEnv;
  TQZStyleAuthorLists FLists;
  TQZStyleAmbiguousSetting FSetting;
  TFmtReferences FRefs{true, false};
};

// ---------------------------------------------------------------------------------------------
// Year letters and titles
// ---------------------------------------------------------------------------------------------

TEST(AmbYearLetterTextTest, LettersGoOnPastZ) {
  const std::pair<int32_t, const char16_t*> cases[] = {
      {-3, u""},   {0, u""},    {1, u"a"},   {2, u"b"},    {26, u"z"},
      {27, u"aa"}, {52, u"az"}, {53, u"ba"}, {702, u"zz"}, {703, u"aaa"},
  };
  for (const auto& [letter, text] : cases) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(AmbYearLetterText(letter), text);
  }
}

TEST_F(AmbiguityTest, WorksOfOneAuthorAndYearTakeLettersInListOrder) {
  Add(u"Smith, J", 2001, u"First");
  Add(u"Smith, J", 2001, u"Second");
  Add(u"Jones, P", 2001);
  Add(u"Smith, J", 2001, u"Third");
  Add(u"Smith, J", 2002);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(Letters(), (std::vector<WideString>{u"a", u"b", u"", u"c", u""}));
}

TEST_F(AmbiguityTest, ThirtyAlikeReferencesRunOnPastZ) {
  for (int i = 0; i < 30; ++i) Add(u"Lee, A", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  std::vector<WideString> expected;
  for (char16_t c = u'a'; c <= u'z'; ++c) expected.push_back(WideString(1, c));
  for (const char16_t* t : {u"aa", u"ab", u"ac", u"ad"}) expected.push_back(t);
  EXPECT_EQ(Letters(), expected);
}

TEST_F(AmbiguityTest, TitlesTellWorksApartBeforeLetters) {
  FSetting.SetAddTitle(scaatShort);
  TFmtReference* a = Add(u"Smith, J", 2001, u"On Rivers", u"Rivers");
  TFmtReference* b = Add(u"Smith, J", 2001, u"On Lakes", u"Lakes");
  TFmtReference* c = Add(u"Smith, J", 2001, u"Lakes");  // no short title: the title
  TFmtReference* d = Add(u"Jones, P", 2001, u"Alone");
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(a->AmbTitle(), u"Rivers");
  EXPECT_EQ(b->AmbTitle(), u"Lakes");
  EXPECT_EQ(c->AmbTitle(), u"Lakes");
  EXPECT_EQ(d->AmbTitle(), u"");
  // Only the two whose titles read alike need letters.
  EXPECT_EQ(Letters(), (std::vector<WideString>{u"", u"a", u"b", u""}));

  FSetting.SetAddTitle(scaatFull);
  FindAmbiguities(FRefs, FSetting);
  EXPECT_EQ(b->AmbTitle(), u"On Lakes");
  EXPECT_EQ(Letters(), (std::vector<WideString>{u"", u"", u"", u""}));
}

TEST_F(AmbiguityTest, CitationsWithoutAuthorsCompareYearsOnly) {
  FSetting.CheckAuthor = false;
  Add(u"Smith, J", 2001);
  Add(u"Jones, P", 2001);
  Add(u"Lee, K", 2002);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(Letters(), (std::vector<WideString>{u"a", u"b", u""}));
}

// ---------------------------------------------------------------------------------------------
// Initials and added authors
// ---------------------------------------------------------------------------------------------

TEST_F(AmbiguityTest, InitialsTellSameSurnamesApart) {
  FSetting.SetAddLetterForYear(scaylAsIs);
  FSetting.SetIncludeNameInitials(scniAbbrev);
  TFmtReference* j = Add(u"Smith, J", 2001);
  TFmtReference* p = Add(u"Smith, P", 2001);
  TFmtReference* other = Add(u"Smith, P", 2002);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_GT(j->AmbAddInitial(), 0);
  EXPECT_EQ(j->AmbAddInitial(), p->AmbAddInitial());
  EXPECT_EQ(other->AmbAddInitial(), 0);
  ApplyMarks();
  EXPECT_EQ(Joined(j->AuthorNames()), u"J Smith");
  EXPECT_EQ(Joined(p->AuthorNames()), u"P Smith");
  EXPECT_EQ(Joined(other->AuthorNames()), u"Smith");
}

TEST_F(AmbiguityTest, MoreAuthorsTellListsApartThatDifferLater) {
  FSetting.SetAddLetterForYear(scaylAsIs);
  FSetting.SetAddAuthors(true);
  FLists.AbbrevFirst().SetNumMore(4);
  FLists.AbbrevFirst().SetNumList(3);
  TFmtReference* a = Add(u"Lee, A; Kim, B; Park, C; Choi, D; Han, E", 2001);
  TFmtReference* b = Add(u"Lee, A; Kim, B; Park, C; Jung, D; Han, E", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(a->AmbAuthors(), 4);
  EXPECT_EQ(b->AmbAuthors(), 4);
  ApplyMarks();
  EXPECT_EQ(Joined(a->AuthorNames()), u"Lee, Kim, Park, Choi et al.");
  EXPECT_EQ(Joined(b->AuthorNames()), u"Lee, Kim, Park, Jung et al.");
}

// An initials mark shared by X with Y and Z is taken from Y and Z when more authors tell those
// two apart; X would be left writing initials that pair with nothing.
TEST_F(AmbiguityTest, AnInitialsMarkLeftOnOneReferenceIsRemoved) {
  FSetting.SetAddLetterForYear(scaylAsIs);
  FSetting.SetIncludeNameInitials(scniAbbrev);
  FSetting.SetAddAuthors(true);
  FLists.AbbrevFirst().SetNumMore(2);
  TFmtReference* x = Add(u"Smith, J; Lee, A", 2001);
  TFmtReference* y = Add(u"Smith, P; Lee, A", 2001);
  TFmtReference* z = Add(u"Smith, P; Kim, B", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(x->AmbAddInitial(), 0);
  EXPECT_EQ(y->AmbAddInitial(), 0);
  EXPECT_EQ(z->AmbAddInitial(), 0);
  EXPECT_EQ(x->AmbAuthors(), 0);
  EXPECT_EQ(y->AmbAuthors(), 2);
  EXPECT_EQ(z->AmbAuthors(), 2);
}

// Without a shortening rule every name is shown: lists of different surnames do not read
// alike, and initials still tell equal surnames apart.
TEST_F(AmbiguityTest, ListsWithoutShorteningCompareEveryName) {
  FLists.AbbrevFirst().SetEnabled(false);
  FSetting.SetAddLetterForYearDiffAuthor(true);
  FSetting.SetIncludeNameInitials(scniAbbrev);
  FSetting.SetAddAuthors(true);
  TFmtReference* smithJ = Add(u"Smith, J; Lee, A", 2001);
  TFmtReference* jones = Add(u"Jones, P; Lee, A", 2001);
  TFmtReference* smithP = Add(u"Smith, P; Lee, A", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(jones->AmbAddInitial(), 0);
  EXPECT_EQ(jones->AmbAuthors(), 0);
  EXPECT_EQ(jones->AmbYearLetter(), 0);
  EXPECT_GT(smithJ->AmbAddInitial(), 0);
  EXPECT_EQ(smithJ->AmbAddInitial(), smithP->AmbAddInitial());
  EXPECT_EQ(smithJ->AmbYearLetter(), 0);
}

// Lists that stay alike as far as the shorter goes cannot be told apart by authors: with
// letters for different authors they still take letters.
TEST_F(AmbiguityTest, LettersServeWhereMoreAuthorsCannot) {
  FSetting.SetAddAuthors(true);
  FSetting.SetAddLetterForYearDiffAuthor(true);
  TFmtReference* a = Add(u"Smith, J; Lee, A; Kim, B", 2001);
  TFmtReference* b = Add(u"Smith, J; Lee, A; Kim, B; Park, C", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(a->AmbAuthors(), 0);
  EXPECT_EQ(Letters(), (std::vector<WideString>{u"a", u"b"}));
  EXPECT_EQ(b->AmbAuthors(), 0);
}

// ---------------------------------------------------------------------------------------------
// Nothing to do
// ---------------------------------------------------------------------------------------------

TEST_F(AmbiguityTest, NothingIsMarkedWithoutPairsOrResolutions) {
  const auto stale = [](TFmtReference* r) {
    r->SetAmbAddInitial(3);
    r->SetAmbAuthors(2);
    r->SetAmbTitle(u"old");
    r->SetAmbYearLetter(5);
  };
  const auto cleared = [](TFmtReference* r) {
    return r->AmbAddInitial() == 0 && r->AmbAuthors() == 0 && r->AmbTitle().empty() &&
           r->AmbYearLetter() == 0;
  };
  EXPECT_FALSE(FindAmbiguities(FRefs, FSetting));  // empty list

  TFmtReference* one = Add(u"Smith, J", 2001);
  stale(one);
  EXPECT_FALSE(FindAmbiguities(FRefs, FSetting));
  EXPECT_TRUE(cleared(one));

  TFmtReference* two = Add(u"Smith, J", 2001);
  struct Case {
    const char* What;
    bool CheckAuthor;
    bool CheckYear;
    TSCAmbYearLetter Letters;
  };
  const Case cases[] = {
      {"no resolution on", true, true, scaylAsIs},
      {"citation shows neither author nor year", false, false, scaylYearLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    FSetting.CheckAuthor = c.CheckAuthor;
    FSetting.CheckYear = c.CheckYear;
    FSetting.SetAddLetterForYear(c.Letters);
    stale(one);
    stale(two);
    EXPECT_FALSE(FindAmbiguities(FRefs, FSetting));
    EXPECT_TRUE(cleared(one));
    EXPECT_TRUE(cleared(two));
  }
}

// A plain reference in the list (not a formatted one) has no marks and is passed over.
TEST_F(AmbiguityTest, ItemsOfAnotherClassArePassedOver) {
  Add(u"Smith, J", 2001);
  FRefs.AddItem(MakeItem<TReference>());
  Add(u"Smith, J", 2001);
  EXPECT_TRUE(FindAmbiguities(FRefs, FSetting));
  EXPECT_EQ(FRefs.Items(0)->AmbYearLetter(), 1);
  EXPECT_EQ(FRefs.Items(1), nullptr);
  EXPECT_EQ(FRefs.Items(2)->AmbYearLetter(), 2);
}

// ---------------------------------------------------------------------------------------------
// Marks hold for every citation
// ---------------------------------------------------------------------------------------------

// Two references told apart by initials, each cited twice, in a style whose later citations
// shorten differently: the second citations keep the initials.
TEST_F(AmbiguityTest, InitialsHoldAtLaterCitations) {
  FSetting.SetAddLetterForYear(scaylAsIs);
  FSetting.SetIncludeNameInitials(scniAbbrevDot);
  FLists.AbbrevThereAfter().SetEnabled(true);
  FLists.AbbrevThereAfter().SetNumMore(2);
  FLists.AbbrevThereAfter().SetNumList(1);
  FLists.AbbrevThereAfter().SetText(u" et al.");
  TFmtReference* a = Add(u"Lee, Ann", 2001);
  TFmtReference* b = Add(u"Lee, Bo", 2001);
  ASSERT_TRUE(FindAmbiguities(FRefs, FSetting));
  ApplyMarks();
  for (bool citedBefore : {false, true}) {
    SCOPED_TRACE(citedBefore ? "second citation" : "first citation");
    for (TFmtReference* ref : {a, b}) {
      FormatCitationAuthors(*ref, FLists, FSetting.IncludeNameInitials(), citedBefore);
      EXPECT_TRUE(CitesAsFirst(*ref, citedBefore));
    }
    EXPECT_EQ(Joined(a->AuthorNames()), u"A. Lee");
    EXPECT_EQ(Joined(b->AuthorNames()), u"B. Lee");
  }
  // What the later citation wrote before: both "Lee".
  ApplyNameFormat(a->AuthorNames(), FLists, false, false);
  EXPECT_EQ(Joined(a->AuthorNames()), u"Lee");
}

TEST_F(AmbiguityTest, AddedAuthorsHoldAtLaterCitations) {
  FSetting.SetAddLetterForYear(scaylAsIs);
  FSetting.SetAddAuthors(true);
  FLists.AbbrevFirst().SetNumList(2);
  FLists.AbbrevThereAfter().SetEnabled(true);
  FLists.AbbrevThereAfter().SetNumMore(2);
  FLists.AbbrevThereAfter().SetNumList(1);
  FLists.AbbrevThereAfter().SetText(u" et al.");
  TFmtReference* a = Add(u"Lee, A; Kim, B; Park, C", 2001);
  TFmtReference* b = Add(u"Lee, A; Kim, B; Choi, D", 2001);
  TFmtReference* other = Add(u"Han, A; Kim, B; Choi, D", 2001);
  ASSERT_TRUE(FindAmbiguities(FRefs, FSetting));
  ApplyMarks();
  FormatCitationAuthors(*a, FLists, FSetting.IncludeNameInitials(), true);
  FormatCitationAuthors(*b, FLists, FSetting.IncludeNameInitials(), true);
  FormatCitationAuthors(*other, FLists, FSetting.IncludeNameInitials(), true);
  EXPECT_EQ(Joined(a->AuthorNames()), u"Lee, Kim & Park");
  EXPECT_EQ(Joined(b->AuthorNames()), u"Lee, Kim & Choi");
  // An unmarked reference takes the later abbreviation.
  EXPECT_FALSE(CitesAsFirst(*other, true));
  EXPECT_EQ(Joined(other->AuthorNames()), u"Han et al.");
}

// ---------------------------------------------------------------------------------------------
// The detection against every pair compared in list order
// ---------------------------------------------------------------------------------------------

int32_t ShownByList(const TFmtPersonNames& N) {
  if (N.NamesFmtCount() > 0) return N.NamesFmtCount();
  int32_t n = 0;
  for (const TFmtNameEntry& e : N.NamesFmt()) n += e.Tag == 0 ? 1 : 0;
  return n;
}

void ShareMark(TFmtReference& A, TFmtReference& B, int32_t& Counter) {
  if (A.AmbAddInitial() > 0) {
    B.SetAmbAddInitial(A.AmbAddInitial());
  } else if (B.AmbAddInitial() > 0) {
    A.SetAmbAddInitial(B.AmbAddInitial());
  } else {
    A.SetAmbAddInitial(Counter);
    B.SetAmbAddInitial(Counter++);
  }
}

// Every pair in list order, as the rules read, searching the count of authors one count at a
// time.
bool EveryPair(const std::vector<TFmtReference*>& R, const TQZStyleAmbiguousSetting& S) {
  for (TFmtReference* r : R) {
    r->SetAmbAddInitial(0);
    r->SetAmbAuthors(0);
    r->SetAmbTitle({});
    r->SetAmbYearLetter(0);
  }
  const bool letters = S.AddLetterForYear() != scaylAsIs;
  const bool initials = S.IncludeNameInitials() != scniUndefined;
  if (!(initials || S.AddAuthors() || S.AddTitle() != scaatAsIs || letters) ||
      !(S.CheckAuthor || S.CheckYear)) {
    return false;
  }
  const int32_t cur = AmbNameDepth(S.CurrInitial);
  const int32_t inc = AmbNameDepth(S.IncludeNameInitials());
  int32_t initialsCounter = 1;
  bool removed = false;
  bool treated = false;
  for (size_t i = 0; i + 1 < R.size(); ++i) {
    int32_t counter = 1;
    const auto letter = [&](TFmtReference& X) {
      if (X.AmbYearLetter() == 0) X.SetAmbYearLetter(counter++);
    };
    for (size_t j = i + 1; j < R.size(); ++j) {
      TFmtReference& A = *R[i];
      TFmtReference& B = *R[j];
      if (S.CheckYear && A.Year() != B.Year()) continue;
      const TPersonNames& an = A.AuthorNames().Names();
      const TPersonNames& bn = B.AuthorNames().Names();
      if (!S.CheckAuthor || an.SameTo(bn)) {
        if (S.AddTitle() != scaatAsIs) {
          for (TFmtReference* X : {&A, &B}) {
            if (!X->AmbTitle().empty()) continue;
            WideString t = S.AddTitle() == scaatShort ? X->GetValues(u"_short_title") : u"";
            X->SetAmbTitle(t.empty() ? X->Title() : t);
          }
          treated = true;
          if (A.AmbTitle() != B.AmbTitle()) continue;
        }
        if (letters) {
          treated = true;
          letter(A);
          letter(B);
        }
        continue;
      }
      const int32_t n = ShownByList(A.AuthorNames());
      if (A.AuthorNames().NamesFmt().size() != B.AuthorNames().NamesFmt().size() ||
          n != ShownByList(B.AuthorNames()) || !an.Like(bn, n, cur)) {
        continue;
      }
      if (initials && (A.AmbAddInitial() == 0 || B.AmbAddInitial() == 0) && !an.Like(bn, n, inc)) {
        ShareMark(A, B, initialsCounter);
        treated = true;
        continue;
      }
      if (S.AddAuthors()) {
        const int32_t m = std::min(an.Count(), bn.Count());
        const int32_t start = std::max({n + 1, A.AmbAuthors(), B.AmbAuthors()});
        const auto search = [&](int32_t depth) {
          int32_t k = start;
          while (k <= m && an.Like(bn, k, depth)) ++k;
          return k;
        };
        const int32_t k = search(cur);
        if (k <= m) {
          removed = removed || A.AmbAddInitial() > 0 || B.AmbAddInitial() > 0;
          A.SetAmbAddInitial(0);
          B.SetAmbAddInitial(0);
          A.SetAmbAuthors(k);
          B.SetAmbAuthors(k);
          treated = true;
        } else if (initials) {
          const int32_t k2 = search(inc);
          if (k2 <= m) {
            ShareMark(A, B, initialsCounter);
            A.SetAmbAuthors(k2);
            B.SetAmbAuthors(k2);
            treated = true;
          }
        }
      }
      if (S.AddLetterForYearDiffAuthor() && letters) {
        treated = true;
        letter(A);
        letter(B);
      }
    }
  }
  if (removed) {
    for (TFmtReference* r : R) {
      const int32_t mark = r->AmbAddInitial();
      if (mark > 0 && std::count_if(R.begin(), R.end(), [mark](TFmtReference* o) {
                        return o->AmbAddInitial() == mark;
                      }) == 1) {
        r->SetAmbAddInitial(0);
      }
    }
  }
  return treated;
}

struct TMarks {
  int32_t Initial;
  int32_t Authors;
  WideString Title;
  int32_t Letter;
  bool operator==(const TMarks&) const = default;
};

std::vector<TMarks> MarksOf(const std::vector<TFmtReference*>& R) {
  std::vector<TMarks> marks;
  for (const TFmtReference* r : R) {
    marks.push_back({r->AmbAddInitial(), r->AmbAuthors(), r->AmbTitle(), r->AmbYearLetter()});
  }
  return marks;
}

// Lists drawn from a few names, so that most references collide somewhere: equal surnames with
// other initials, literal names that read like parsed ones, CJK names, equal first authors
// with different later ones; some references stand twice in the list.
TEST_F(AmbiguityTest, MarksAreThoseOfComparingEveryPairInOrder) {
  const char16_t* const names[] = {
      u"Smith, J",   u"Smith, P",    u"Smith, John",   u"Smith, J. K.",   u"Lee, A",   u"Lee, B",
      u"Kim, A",     u"\"Smith\"",   u"\"Smith, J.\"", u"\"J. Smith\"",   u"王, 小明", u"王, 小红",
      u"\"王小明\"", u"van Berg, A", u"Berg, A",       u"\"Acme Group\"", u"Acme, G",  u"王, 红",
      u"王, 明",     u"李, 小明",    u"王X, A",        u"王X, B",
  };
  const TSCNameInitial formats[] = {scniLastName,       scniAbbrev,        scniFullName,
                                    scniAbbrevDotSpace, scniLastNameAsian, scniLastNamePinyin};
  std::mt19937 random(20240601);
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % n); };
  int32_t treatedRuns = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TQZStyleAuthorLists lists;
    CitationLists(lists);
    lists.SetNameFormat_Initials(formats[pick(std::size(formats))]);
    switch (pick(4)) {
      case 0:
        lists.AbbrevFirst().SetEnabled(false);
        break;
      case 1:
        lists.AbbrevFirst().SetNumMore(3);
        lists.AbbrevFirst().SetNumList(2);
        break;
      case 2:
        lists.AbbrevFirst().SetEnabled(false);
        lists.KeepLastAuthor().SetEnabled(true);
        lists.KeepLastAuthor().SetNumberGEAuthors(3);
        lists.KeepLastAuthor().SetNumberListAuthors(1);
        break;
      default:
        break;
    }
    TQZStyleAmbiguousSetting s;
    s.CheckAuthor = pick(5) != 0;
    s.CheckYear = pick(5) != 0;
    s.CurrInitial = lists.NameFormat_Initials();
    s.SetAddLetterForYear(pick(3) == 0 ? scaylAsIs : scaylYearLetter);
    s.SetAddLetterForYearDiffAuthor(pick(2) == 0);
    s.SetAddAuthors(pick(2) == 0);
    s.SetAddTitle(static_cast<TSCAmbAddTitle>(pick(4) == 0 ? pick(3) : 0));
    s.SetIncludeNameInitials(pick(3) == 0 ? scniUndefined : formats[pick(std::size(formats))]);

    TFmtReferences refs(true, false);
    std::vector<TFmtReference*> order;
    const int32_t count = 2 + pick(40);
    for (int32_t i = 0; i < count; ++i) {
      if (!order.empty() && pick(12) == 0) {  // the same reference once more
        order.push_back(order[static_cast<size_t>(pick(static_cast<int32_t>(order.size())))]);
        refs.AddItemPtr(order.back());
        continue;
      }
      auto ref = MakeItem<TFmtReference>();
      WideString authors;
      const int32_t authorCount = 1 + pick(4);
      for (int32_t k = 0; k < authorCount; ++k) {
        authors += WideString(names[pick(std::size(names))]) + u"; ";
      }
      ref->AuthorNames().Names().Parse(authors);
      ApplyNameFormat(ref->AuthorNames(), lists, true, false);
      ref->SetYear(2000 + pick(2));
      ref->SetTitle(pick(2) == 0 ? u"Rivers" : u"Lakes");
      if (pick(2) == 0) ref->SetValues(u"_short_title", u"Short");
      refs.AddItemPtr(ref.get());
      order.push_back(ref.get());
    }
    const bool expectedResult = EveryPair(order, s);
    const std::vector<TMarks> expected = MarksOf(order);
    const bool result = FindAmbiguities(refs, s);
    EXPECT_EQ(result, expectedResult);
    ASSERT_EQ(MarksOf(order), expected);
    treatedRuns += result ? 1 : 0;
  }
  // The draw reaches the marks at all.
  EXPECT_GT(treatedRuns, 200);
}

}  // namespace
}  // namespace qz
