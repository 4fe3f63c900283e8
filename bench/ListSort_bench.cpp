// A reference list view sorted and grouped: the picker shows the whole selection of the main
// application, and every header click sorts it again.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "addin/lists/QZItemListViewsGrouper.h"
#include "addin/lists/QZItemListViewsSorter.h"
#include "addin/lists/QZLstHdrMgr.h"
#include "model/QZItemClasses.h"
#include "platform/SystemFolders.h"

namespace {

using namespace qz;
using namespace qz::addin;

// Definitions of the three sorted fields; no definition files are read.
void PrepareMetaData() {
  static const bool done = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-listsort-bench";
    fixed->FModuleFileName = "/nonexistent/qz-listsort-bench/bin/bench";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    TItemMetaDataManager& m = *GetItemMetaDataManager();
    TMetaFieldDefs& defs = *m.GetFieldDefs(itRef);
    defs.Add(u"title");
    defs.Add(u"author")->SetFieldType(ftName);
    defs.Add(u"year")->SetFieldType(ftInteger);
    m.GetTemplates(itRef)->Add(u"Generic");
    return true;
  }();
  static_cast<void>(done);
}

// Seeded references with titles, authors and years.
std::unique_ptr<TReferences> MakeList(int count) {
  std::mt19937 random(20261217);
  auto list = std::make_unique<TReferences>(true, false);
  const char16_t* const words[] = {u"Alpha", u"beta", u"Gamma", u"delta", u"Epsilon", u"zeta"};
  for (int i = 0; i < count; ++i) {
    auto ref = MakeItem<TReference>();
    ref->SetID(i);
    WideString title;
    for (int w = 0; w < 4; ++w) title += WideString(words[random() % 6]) + u" ";
    ref->SetValues(u"title", title);
    ref->SetValues(u"author", words[random() % 6]);
    ref->SetValues(u"year", IntToStr(1950 + static_cast<int32_t>(random() % 75)));
    list->AddItem(ref);
  }
  return list;
}

void BM_SortByYearThenTitle(benchmark::State& state) {
  PrepareMetaData();
  auto list = MakeList(static_cast<int>(state.range(0)));
  TQZItemListViewsSorter sorter;
  TQZItemSortParams params;
  params.Fld[1] = u"year";
  params.Typ[1] = ftInteger;
  params.Dsc[1] = true;
  params.Fld[2] = u"title";
  params.Typ[2] = ftString;
  for (auto _ : state) {
    sorter.Sort(params, *list, false);
    params.Dsc[1] = !params.Dsc[1];
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByYearThenTitle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GroupByYear(benchmark::State& state) {
  PrepareMetaData();
  auto list = MakeList(static_cast<int>(state.range(0)));
  TQZItemListViewsSorter sorter;
  TQZItemListViewsGrouper grouper;
  TQZItemSortParams params;
  params.Fld[0] = u"year";
  params.Typ[0] = ftInteger;
  TQZListGroupParams group;
  group.LoadFromString(u"Iyear;0;1,1950,1979;2,1980,1999;3,2000,2025;");
  for (auto _ : state) {
    sorter.Sort(params, *list, true);
    benchmark::DoNotOptimize(grouper.GroupBy(group, sorter.Values(), sorter.Params().Typ[0]));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupByYear)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
