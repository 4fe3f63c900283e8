#include "foundation/text/kdFixedRecSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qz {
namespace {

struct Rec {
  int Key;
  int Seq;  // input position
};

int32_t CompareKeys(void* a, void* b) {
  return static_cast<Rec*>(a)->Key - static_cast<Rec*>(b)->Key;
}

std::vector<Rec> MakeRecs(int count, int distinctKeys, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Rec> recs(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) recs[i] = {static_cast<int>(rng() % distinctKeys), i};
  return recs;
}

std::vector<Rec*> Fill(TM3Array& a, std::vector<Rec>& recs) {
  std::vector<Rec*> ptrs;
  for (Rec& r : recs) {
    a.Add(&r);
    ptrs.push_back(&r);
  }
  return ptrs;
}

std::vector<Rec*> Contents(const TM3Array& a) {
  std::vector<Rec*> out;
  for (int32_t i = 0; i < a.Count(); ++i) out.push_back(static_cast<Rec*>(a.Get(i)));
  return out;
}

TEST(M3ArrayTest, MergeSortIsStableForEveryCountUpToThirty) {
  // 0 to 30 items cover one, two and three passes and runs cut short at the end.
  for (int count = 0; count <= 30; ++count) {
    for (int keys : {1, 2, 3, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << count << " items, " << keys << " keys");
      std::vector<Rec> recs = MakeRecs(count, keys, static_cast<unsigned>(count * 31 + keys));
      TM3Array a;
      std::vector<Rec*> expected = Fill(a, recs);
      std::stable_sort(expected.begin(), expected.end(),
                       [](Rec* x, Rec* y) { return x->Key < y->Key; });
      a.MergeSort(CompareKeys);
      EXPECT_EQ(Contents(a), expected);
      EXPECT_EQ(a.Count(), count);
    }
  }
}

TEST(M3ArrayTest, MergeSortOfLargeInputsMatchesAStableSort) {
  for (int count : {81, 82, 728, 729, 730, 20000}) {
    std::vector<Rec> recs = MakeRecs(count, 50, static_cast<unsigned>(count));
    TM3Array a;
    std::vector<Rec*> expected = Fill(a, recs);
    std::stable_sort(expected.begin(), expected.end(),
                     [](Rec* x, Rec* y) { return x->Key < y->Key; });
    a.MergeSort([](void* x, void* y) { return CompareKeys(x, y); });
    EXPECT_EQ(Contents(a), expected) << count;
  }
}

TEST(M3ArrayTest, ComparisonCountsAndPasses) {
  std::vector<Rec> recs = MakeRecs(30, 5, 1);
  for (int count : {0, 1, 2, 3, 9, 10, 27, 28}) {
    TM3Array a;
    for (int i = 0; i < count; ++i) a.Add(&recs[i]);
    int calls = 0;
    a.MergeSort([&](void* x, void* y) {
      ++calls;
      return CompareKeys(x, y);
    });
    const int passes = count < 2 ? 0 : count <= 3 ? 1 : count <= 9 ? 2 : count <= 27 ? 3 : 4;
    if (count == 2) {
      EXPECT_EQ(calls, 1);
    }
    EXPECT_LE(calls, 2 * count * passes) << count;
  }
}

TEST(M3ArrayTest, AllEqualKeepsTheOrder) {
  std::vector<Rec> recs = MakeRecs(100, 1000, 2);
  TM3Array a;
  std::vector<Rec*> before = Fill(a, recs);
  a.MergeSort([](void*, void*) { return 0; });
  EXPECT_EQ(Contents(a), before);
}

TEST(M3ArrayTest, SortKeepsCapacityAndAcceptsFurtherAdds) {
  for (int count : {2, 3, 5}) {  // odd and even numbers of passes
    std::vector<Rec> recs = MakeRecs(count, 10, 3);
    TM3Array a;
    Fill(a, recs);
    void** slots = a.M3Array();
    a.MergeSort(CompareKeys);
    EXPECT_EQ(a.Capacity(), TM3Array::GrowBy);
    EXPECT_EQ(a.M3Array(), slots);
    Rec extra{0, 0};
    while (a.Count() < TM3Array::GrowBy) a.Add(&extra);
    EXPECT_EQ(a.M3Array(), slots);  // no reallocation up to the capacity
    a.Add(&extra);
    EXPECT_EQ(a.Capacity(), 2 * TM3Array::GrowBy);
    EXPECT_EQ(a.Last(), &extra);
  }
}

TEST(M3ArrayTest, CapacityCountAndClear) {
  TM3Array a;
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.M3Array(), nullptr);
  Rec r[3] = {{2, 0}, {1, 1}, {0, 2}};
  // Sized by the caller, filled by index, then given a count.
  a.SetCapacity(3);
  for (int i = 0; i < 3; ++i) a.Put(i, &r[i]);
  a.SetCount(3);
  a.MergeSort(CompareKeys);
  EXPECT_EQ(a.Get(0), &r[2]);
  EXPECT_EQ(a.Last(), &r[0]);
  EXPECT_EQ(a.Add(&r[1]), 3);
  EXPECT_EQ(a.Capacity(), 3 + TM3Array::GrowBy);

  a.SetCapacity(2);  // shrinking keeps the first pointers and lowers the count
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Get(1), &r[1]);

  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  a.Add(&r[0]);
  EXPECT_EQ(a.Capacity(), TM3Array::GrowBy);
}

TEST(M3ArrayTest, IndexesOutsideTheSlotsRaise) {
  TM3Array a;
  EXPECT_THROW(a.Last(), EArgumentError);
  EXPECT_THROW(a.Get(0), EArgumentError);
  a.SetCapacity(4);
  EXPECT_EQ(a.Get(3), nullptr);
  EXPECT_THROW(a.Get(4), EArgumentError);
  EXPECT_THROW(a.Get(-1), EArgumentError);
  EXPECT_THROW(a.Put(4, nullptr), EArgumentError);
  EXPECT_THROW(a.SetCount(5), EArgumentError);
  EXPECT_THROW(a.SetCount(-1), EArgumentError);
  EXPECT_THROW(a.SetCapacity(-1), EArgumentError);
  EXPECT_EQ(a.Capacity(), 4);
  EXPECT_EQ(a.Count(), 0);
}

TEST(M3ArrayTest, QuickSortOrdersEveryShapeOfInput) {
  const int count = 2000;
  std::vector<std::vector<int>> shapes;
  std::vector<int> v(count);
  for (int i = 0; i < count; ++i) v[i] = i;
  shapes.push_back(v);  // sorted
  std::reverse(v.begin(), v.end());
  shapes.push_back(v);                           // reversed
  shapes.push_back(std::vector<int>(count, 7));  // all equal
  for (int i = 0; i < count; ++i) v[i] = (i % 2) ? i : count - i;
  shapes.push_back(v);  // organ pipe
  std::mt19937 rng(4);
  for (int& x : v) x = static_cast<int>(rng() % 10);
  shapes.push_back(v);  // few keys
  for (const auto& keys : shapes) {
    std::vector<Rec> recs;
    for (int i = 0; i < count; ++i) recs.push_back({keys[i], i});
    TM3Array a;
    Fill(a, recs);
    a.QuickSort(CompareKeys);
    std::vector<Rec*> got = Contents(a);
    EXPECT_TRUE(
        std::is_sorted(got.begin(), got.end(), [](Rec* x, Rec* y) { return x->Key < y->Key; }));
    std::sort(got.begin(), got.end());
    std::vector<Rec*> all;
    for (Rec& r : recs) all.push_back(&r);
    EXPECT_EQ(got, all);  // a permutation of the input
  }
}

TEST(M3ArrayTest, QuickSortOfNoneOrOneCallsNoComparison) {
  for (int count : {0, 1}) {
    Rec r{1, 0};
    TM3Array a;
    if (count) a.Add(&r);
    int calls = 0;
    a.QuickSort([&](void*, void*) { return ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a.Count(), count);
  }
}

TEST(M3ArrayTest, SelfContradictingComparisonsStayInsideTheArray) {
  // A comparison that answers at random must not make either sort read or write outside the
  // items, and both must still hand back every pointer once.
  std::vector<Rec> recs = MakeRecs(500, 10, 5);
  std::mt19937 rng(6);
  auto chaos = [&](void*, void*) { return static_cast<int32_t>(rng() % 3) - 1; };
  for (bool merge : {true, false}) {
    TM3Array a;
    std::vector<Rec*> all = Fill(a, recs);
    if (merge)
      a.MergeSort(chaos);
    else
      a.QuickSort(chaos);
    std::vector<Rec*> got = Contents(a);
    std::sort(got.begin(), got.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(got, all);
  }
}

}  // namespace
}  // namespace qz
