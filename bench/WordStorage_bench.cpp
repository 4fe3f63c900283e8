// What the update command costs in a document of N citations with their variables, through the
// storage both add-ins share: enumerate every field (which rebuilds the field-data map), read
// every citation's data, and save every citation's data again. N = 1,000, 5,000 and 20,000; each
// step should grow with N and no faster: compare t(4N) with t(N). Reading or writing one
// variable must not cost time for every variable the document holds.
#include <benchmark/benchmark.h>

#include "foundation/addin/QZAddinUtils.h"
#include "hosts/word/WordApplication.h"
#include "wordstore/WordStorage.h"

namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using namespace qz::wordstore;
using qz::hosts::word::TRef;
using qz::WideString;

WideString Guid(int n) {
  return u"{" + qz::IntToHex(static_cast<uint64_t>(n), 8) + u"-4F89-11D3-9A0C-0305E82C3301}";
}

// N citations, five to a paragraph, each with its variable of some hundred units of data.
WideString CitationsMarkup(int count) {
  const WideString data(300, u'd');
  WideString text, variables;
  text.reserve(static_cast<size_t>(count) * 120);
  variables.reserve(static_cast<size_t>(count) * 420);
  for (int n = 0; n < count; ++n) {
    const WideString id = Guid(n);
    text += u"Lorem ipsum dolor sit amet {F| ADDIN QZ.Ref." + id + u"|(Smith 2001)}";
    text += n % 5 == 4 ? u"¶" : u" ";
    variables += u"{V:QZ.Ref" + id + u"| ADDIN QZ.Ref." + id + data + u"}";
  }
  return text + u"¶" + variables;
}

class StorageBench {
 public:
  explicit StorageBench(int count) {
    Doc = App->Documents()->Add();
    BuildWordDocument(*Doc, CitationsMarkup(count));
  }

  std::vector<TRef<IWordField>> Enumerate() {
    std::vector<TRef<IWordField>> fields;
    CollectWordFields(*Doc, {}, Policy, Map,
                      [&](TRef<IWordField> field, qz::TOleFieldStory) { fields.push_back(field); });
    return fields;
  }

  TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
  TRef<IWordDocument> Doc;
  TWordStorePolicy Policy = ClassicWordPolicy();
  TFieldDataMap Map;
};

void BM_EnumerateCitations(benchmark::State& state) {
  StorageBench bench(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) count += bench.Enumerate().size();
  benchmark::DoNotOptimize(count);
}

void BM_ReadEveryCitation(benchmark::State& state) {
  StorageBench bench(static_cast<int>(state.range(0)));
  const auto fields = bench.Enumerate();
  size_t units = 0;
  for (auto _ : state) {
    for (const auto& field : fields) {
      const WideString id = qz::GetGUIDOfFieldCode(field->Code()->Text());
      units += ReadFieldData(*field, *bench.Doc, qz::oftCitation, id, bench.Map, bench.Policy)
                   .Data.size();
    }
  }
  benchmark::DoNotOptimize(units);
}

void BM_SaveEveryCitation(benchmark::State& state) {
  StorageBench bench(static_cast<int>(state.range(0)));
  const auto fields = bench.Enumerate();
  const WideString data(300, u'e');
  for (auto _ : state) {
    int n = 0;
    for (const auto& field : fields) {
      WriteFieldData(*field, *bench.Doc, qz::oftCitation, Guid(n++), data, bench.Map, bench.Policy,
                     false);
    }
  }
}

void BM_UpdateCommand(benchmark::State& state) {
  StorageBench bench(static_cast<int>(state.range(0)));
  const WideString data(300, u'u');
  for (auto _ : state) {
    const auto fields = bench.Enumerate();
    int n = 0;
    for (const auto& field : fields) {
      const WideString id = Guid(n++);
      benchmark::DoNotOptimize(
          ReadFieldData(*field, *bench.Doc, qz::oftCitation, id, bench.Map, bench.Policy));
      WriteFieldData(*field, *bench.Doc, qz::oftCitation, id, data, bench.Map, bench.Policy, false);
    }
  }
}

BENCHMARK(BM_EnumerateCitations)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryCitation)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEveryCitation)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCommand)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
