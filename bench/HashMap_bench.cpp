// Lookups in the system's chained hash maps beside std::unordered_map over the same keys, in the
// same run. Each map gets as many buckets as entries, and the entry counts are primes as the
// system's bucket counts are: the string hash leaves the low four bits of ASCII keys zero, so a
// bucket count divisible by 16 would use only a sixteenth of its buckets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/text/HashMapInt.h"
#include "foundation/text/HashMapWStr.h"

namespace {

using qz::WideString;

// Distinct word-like keys of 4 to 12 letters (field names, journal abbreviations), in an order
// unrelated to their buckets.
std::vector<WideString> TextKeys(int64_t n) {
  std::mt19937 random(42);
  std::unordered_set<WideString> seen;
  std::vector<WideString> keys;
  keys.reserve(static_cast<size_t>(n));
  while (static_cast<int64_t>(keys.size()) < n) {
    WideString key(4 + random() % 9, u'a');
    for (auto& c : key) c = static_cast<char16_t>(u'a' + random() % 26);
    if (seen.insert(key).second) keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<int32_t> IntKeys(int64_t n) {
  std::mt19937 random(7);
  std::vector<int32_t> keys(static_cast<size_t>(n));
  for (auto& k : keys) k = static_cast<int32_t>(random() & 0x7FFFFFFF);
  return keys;
}

void BM_HashMapWStr_Find(benchmark::State& state) {
  const auto keys = TextKeys(state.range(0));
  qz::HashMapWStr::TCustomHashMap<> map(static_cast<uint32_t>(keys.size()));
  for (const auto& k : keys) map.Add(k, nullptr);
  for (auto _ : state) {
    void* data = nullptr;
    for (const auto& k : keys) benchmark::DoNotOptimize(map.Find(k, data));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMapWStr_Find(benchmark::State& state) {
  const auto keys = TextKeys(state.range(0));
  std::unordered_map<WideString, void*> map;
  map.reserve(keys.size());
  for (const auto& k : keys) map.emplace(k, nullptr);
  for (auto _ : state) {
    for (const auto& k : keys) benchmark::DoNotOptimize(map.find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HashMapInt_Find(benchmark::State& state) {
  const auto keys = IntKeys(state.range(0));
  qz::HashMapInt::TCustomHashMap<> map(static_cast<uint32_t>(keys.size()));
  for (int32_t k : keys) map.Add(k, nullptr);
  for (auto _ : state) {
    void* data = nullptr;
    for (int32_t k : keys) benchmark::DoNotOptimize(map.Find(k, data));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMapInt_Find(benchmark::State& state) {
  const auto keys = IntKeys(state.range(0));
  std::unordered_map<int32_t, void*> map;
  map.reserve(keys.size());
  for (int32_t k : keys) map.emplace(k, nullptr);
  for (auto _ : state) {
    for (int32_t k : keys) benchmark::DoNotOptimize(map.find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_HashMapWStr_Find)->Arg(1021)->Arg(4093)->Arg(65521);
BENCHMARK(BM_UnorderedMapWStr_Find)->Arg(1021)->Arg(4093)->Arg(65521);
BENCHMARK(BM_HashMapInt_Find)->Arg(1021)->Arg(4093)->Arg(65521);
BENCHMARK(BM_UnorderedMapInt_Find)->Arg(1021)->Arg(4093)->Arg(65521);

}  // namespace
