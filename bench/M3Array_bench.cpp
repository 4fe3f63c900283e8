// TM3Array's stable three-way merge sort beside std::stable_sort over the same pointers in the
// same run: records with many equal keys (the usual case: sorting citations by author or
// configuration items by name) and with all keys distinct.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "foundation/text/kdFixedRecSort.h"

namespace {

struct Rec {
  int Key;
  int Seq;
};

int32_t CompareRecs(void* a, void* b) {
  return static_cast<const Rec*>(a)->Key - static_cast<const Rec*>(b)->Key;
}

// The records and their pointers in input order, for arguments (count, distinct keys).
struct Input {
  std::vector<Rec> Recs;
  std::vector<void*> Ptrs;
};

const Input& MakeInput(int count, int keys) {
  // Built in place: the pointers refer to records that must never move.
  static std::map<std::pair<int, int>, Input> cache;
  Input& in = cache[{count, keys}];
  if (in.Recs.empty()) {
    std::mt19937 rng(42);
    in.Recs.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) in.Recs[i] = {static_cast<int>(rng() % keys), i};
    for (Rec& r : in.Recs) in.Ptrs.push_back(&r);
  }
  return in;
}

void Refill(qz::TM3Array& a, const std::vector<void*>& ptrs) {
  std::memcpy(a.M3Array(), ptrs.data(), ptrs.size() * sizeof(void*));
}

// Times Sort over the input pointers, refilled untimed before each run.
template <typename Sort>
void TimeArraySort(benchmark::State& state, Sort sort) {
  const Input& in = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  qz::TM3Array a;
  a.SetCapacity(static_cast<int32_t>(in.Ptrs.size()));
  a.SetCount(static_cast<int32_t>(in.Ptrs.size()));
  for (auto _ : state) {
    state.PauseTiming();
    Refill(a, in.Ptrs);
    state.ResumeTiming();
    sort(a);
    benchmark::DoNotOptimize(a.M3Array());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_M3Array_MergeSort(benchmark::State& state) {
  TimeArraySort(state, [](qz::TM3Array& a) {
    a.MergeSort([](void* x, void* y) { return CompareRecs(x, y); });
  });
}

// The way the system calls it: through a plain comparison function pointer.
void BM_M3Array_MergeSortFunctionPointer(benchmark::State& state) {
  qz::TMergeCompare compare = CompareRecs;
  benchmark::DoNotOptimize(compare);
  TimeArraySort(state, [compare](qz::TM3Array& a) { a.MergeSort(compare); });
}

void BM_StdStableSort(benchmark::State& state) {
  const Input& in = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<void*> v(in.Ptrs.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(in.Ptrs.begin(), in.Ptrs.end(), v.begin());
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [](void* x, void* y) { return CompareRecs(x, y) < 0; });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_M3Array_QuickSort(benchmark::State& state) {
  TimeArraySort(state, [](qz::TM3Array& a) {
    a.QuickSort([](void* x, void* y) { return CompareRecs(x, y); });
  });
}

// Filling by Add, which grows the slots 8192 at a time.
void BM_M3Array_Add(benchmark::State& state) {
  const Input& in = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    qz::TM3Array a;
    for (void* p : in.Ptrs) a.Add(p);
    benchmark::DoNotOptimize(a.M3Array());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({100000, 100})->Args({100000, 100000})->Args({1000, 10})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_M3Array_MergeSort)->Apply(Sizes);
BENCHMARK(BM_M3Array_MergeSortFunctionPointer)->Apply(Sizes);
BENCHMARK(BM_StdStableSort)->Apply(Sizes);
BENCHMARK(BM_M3Array_QuickSort)->Apply(Sizes);
BENCHMARK(BM_M3Array_Add)->Args({100000, 100})->Unit(benchmark::kMicrosecond);

}  // namespace
