// What a document of 100,000 citations costs in page ranges and citation number runs:
// - every reference's page field read into ranges and written in the abbreviated form with its
//   page count, as the formatter prepares each reference;
// - the number items of every numbered citation built from a template of brackets and number
//   (brackets cut out of the texts), then compressed into ranges; the building alone is
//   measured beside it, so the difference is the compression.
//
// The citations cite 1 to 8 numbers each, mostly ascending with runs of consecutive numbers,
// and one in eight cites members of a numbered group of three references.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "BenchFolders.h"
#include "formatter/QZFmtUtils.h"
#include "base/QZXBase.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;

constexpr int64_t kCitations = 100000;

std::vector<WideString> PageTexts() {
  std::mt19937 random(7);
  std::vector<WideString> texts;
  texts.reserve(kCitations);
  for (int64_t i = 0; i < kCitations; ++i) {
    const int32_t start = 1 + static_cast<int32_t>(random() % 2000);
    const int32_t length = static_cast<int32_t>(random() % 30);
    const WideString first = IntToStr(start);
    const WideString last = IntToStr(start + length);
    switch (i % 6) {
      case 0:
        texts.push_back(first + u"-" + last);
        break;
      case 1:
        texts.push_back(first + u"-" + last.substr(last.size() > 1 ? last.size() - 2 : 0));
        break;
      case 2:
        texts.push_back(first + u"-" + last + u", " + IntToStr(start + length + 7));
        break;
      case 3:
        texts.push_back(u"S" + first + u"-S" + last);
        break;
      case 4:
        texts.push_back(u"pp. " + first + u"\u2013" + last + u"; " + IntToStr(start + 100) + u"a");
        break;
      default:
        texts.push_back(u"e" + first);
        break;
    }
  }
  return texts;
}

void BM_PageRanges(benchmark::State& state) {
  const std::vector<WideString> texts = PageTexts();
  for (auto _ : state) {
    int64_t pages = 0;
    std::size_t length = 0;
    for (const WideString& text : texts) {
      int32_t count = 0;
      length += FormatPageRanges(ParsePageRanges(text), scpnAbbrevLast, u"-", u", ", &count).size();
      pages += count;
    }
    benchmark::DoNotOptimize(pages);
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kCitations);
}
BENCHMARK(BM_PageRanges)->Unit(benchmark::kMillisecond);

// One cited number: a plain number, or member Member of the group.
struct TCited {
  int32_t Number;
  int32_t Member;
};

class Citations {
 public:
  Citations() {
    for (int32_t k = 0; k < 3; ++k) {
      auto ref = MakeItem<TFmtReference>();
      FPool.AddItem(ref);
      FGroup->AddReference(ref.get());
    }
    std::mt19937 random(3);
    int32_t next = 1;
    for (int64_t i = 0; i < kCitations; ++i) {
      std::vector<TCited> numbers;
      const int32_t count = 1 + static_cast<int32_t>(random() % 8);
      for (int32_t k = 0; k < count; ++k) {
        if (random() % 8 == 0) {
          // Members of a group, one to three of them.
          const int32_t members = 1 + static_cast<int32_t>(random() % 3);
          for (int32_t m = 1; m <= members; ++m) numbers.push_back({next, m});
        } else {
          numbers.push_back({next, 0});
        }
        next += random() % 3 == 0 ? 2 + static_cast<int32_t>(random() % 5) : 1;
        if (next > 400) next = 1 + static_cast<int32_t>(random() % 50);
      }
      FCitations.push_back(std::move(numbers));
    }
  }

  // The number items of one citation, as the citation formatter builds them.
  void Build(const std::vector<TCited>& Numbers, TFmtBibNumItems& Items) const {
    for (const TCited& cited : Numbers) {
      TFmtBibNumItem& item = Items.AddNew();
      item.Fields().Add().SetText(u"[");
      item.Fields().Add().SetFieldType(scftBibNum);
      item.Fields().Add().SetText(u"]");
      item.SetPosBibNum(1);
      item.SplitBrackets();
      item.SetNumGroup(cited.Number);
      if (cited.Member > 0) {
        item.SetGroup(FGroup);
        item.SetIsInGroupRef(true);
        item.SetNumStart(cited.Member);
        item.SetNumStop(cited.Member);
      }
    }
  }

  const std::vector<std::vector<TCited>>& All() const { return FCitations; }

 private:
  test::TScratchFolders FPath{bench::kBenchFolderNames};
  TFmtReferences FPool{true, false};
  std::unique_ptr<TFmtRefGroup> FGroupOwner = TFmtRefGroup::New();
  TFmtRefGroup* FGroup = FGroupOwner.get();
  std::vector<std::vector<TCited>> FCitations;
};

const Citations& Data() {
  static const Citations data;
  return data;
}

void BM_NumberItemsBuild(benchmark::State& state) {
  const Citations& data = Data();
  for (auto _ : state) {
    int64_t items = 0;
    for (const std::vector<TCited>& numbers : data.All()) {
      TFmtBibNumItems list;
      data.Build(numbers, list);
      items += list.Count();
    }
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * kCitations);
}
BENCHMARK(BM_NumberItemsBuild)->Unit(benchmark::kMillisecond);

void BM_NumberItemsBuildAndCompress(benchmark::State& state) {
  const Citations& data = Data();
  for (auto _ : state) {
    int64_t items = 0;
    for (const std::vector<TCited>& numbers : data.All()) {
      TFmtBibNumItems list;
      data.Build(numbers, list);
      CompressNumberRuns(list, 1);
      items += list.Count();
    }
    benchmark::DoNotOptimize(items);
  }
  state.SetItemsProcessed(state.iterations() * kCitations);
}
BENCHMARK(BM_NumberItemsBuildAndCompress)->Unit(benchmark::kMillisecond);

}  // namespace
