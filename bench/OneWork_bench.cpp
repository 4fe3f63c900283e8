// One work cited N times, each citation a group of its own, four citations to a page: what the
// search for the groups that repeat an earlier group costs as a document grows.
//
// BM_MarkMirrorsOfOneWork: the groups added one by one, each marked as the add-ins' format
// managers mark an inserted group, then the whole list marked again as every formatting pass
// does; args N and footnote mode (0, 1). BM_FormatOneWork: the road's whole pass on such a
// document with the numbered sample style, the document read from its XML and the pass run.
//
// Counter heap_mb: the heap in use once the groups are marked (the pass run), over the heap
// before the document was made. Compare the time at 4N with that at N.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "model/QZStyleClasses.h"
#include "platform/TextMeasurer.h"
#include "tools/fmtroad/QZFmtRoad.h"
#include "tools/fmtroad/QZFmtRoadData.h"
#include "tools/fmtroad/QZFmtRoadDocument.h"

namespace {

using namespace qz;
using namespace qz::tools::fmtroad;
namespace fs = std::filesystem;

fs::path Samples() { return fs::path(QZ_SOURCE_DIR) / "samples"; }

double HeapMegabytes() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The field definitions and name lists of the samples, staged once.
TFmtRoadData& Data() {
  static TFmtRoadData* data = [] {
    auto* staged = new TFmtRoadData({Samples() / "FieldDefsSys.dat",
                                     Samples() / "NameTitleList.dat",
                                     Samples() / "NameParticleList.dat",
                                     fs::path(QZ_UNICODE_MAP_FILE)});
    staged->LoadFieldDefs();
    return staged;
  }();
  return *data;
}

void BM_MarkMirrorsOfOneWork(benchmark::State& state) {
  Data();
  const int32_t n = static_cast<int32_t>(state.range(0));
  const bool footnotes = state.range(1) != 0;
  double heap = 0;
  for (auto _ : state) {
    const double before = HeapMegabytes();
    auto work = MakeItem<TFmtReference>();
    TFmtRefGroupStore groups;
    for (int32_t i = 0; i < n; ++i) {
      auto group = TFmtRefGroup::New();
      group->AddReference(work.get());
      group->SetPageNumber(1 + i / 4);
      group->SetIndex(i);
      MarkMirrorGroup(*groups.Add(std::move(group)), footnotes);
    }
    MarkMirrorGroups(groups.View(), footnotes);
    heap += HeapMegabytes() - before;
    benchmark::DoNotOptimize(groups.Items(n - 1)->MirrorMain());
  }
  state.counters["heap_mb"] = heap / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MarkMirrorsOfOneWork)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FormatOneWork(benchmark::State& state) {
  Data();
  SetSystemAnsiCodePage(1252);
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::ifstream file(Samples() / "references.xml", std::ios::binary);
  const std::string library((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  const size_t from = library.find("<Item>");
  const std::string item = library.substr(from, library.find("</Item>", from) + 7 - from);
  std::string document = "<Document>";
  for (int32_t i = 0; i < n; ++i) {
    document += "<Citation Page=\"" + std::to_string(1 + i / 4) + "\"><Group><References>" +
                item + "</References></Group></Citation>";
  }
  document += "</Document>";
  TStyleConfigFile style;
  style.LoadFromFile(UTF8ToWide((Samples() / "styles" / "Numeric.qzs").string()));
  platform::TFixedTextMeasurer measurer;
  TFmtPassSettings settings;
  settings.Context.TextMeasurer = &measurer;
  settings.GenerateReport = false;
  double heap = 0;
  for (auto _ : state) {
    const double before = HeapMegabytes();
    TNativeXml references;
    references.ReadFromString(library);
    TNativeXml citations;
    citations.ReadFromString(document);
    TFmtRoadDocument road;
    road.LoadLibrary(references.Root());
    road.LoadCitations(citations.Root());
    TFmtRoad pass(road, style, settings);
    pass.Run();
    heap += HeapMegabytes() - before;
    benchmark::DoNotOptimize(pass.CitationResult(n - 1).Text);
  }
  state.counters["heap_mb"] = heap / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FormatOneWork)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
