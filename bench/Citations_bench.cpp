// What a user waits for when a document's citations are formatted: one citation formatter for
// the whole document, its preparation of all references (names, pages, ambiguity marks), then
// every citation in document order with its own RTF producer, and each citation's RTF read
// back. The document is generated (CitationDocument.h): N references cited in clusters of
// three, one cluster in ten citing earlier references again; the styles are the demo's sample
// styles, a numbered one ("[1-3]") and an author-year one with year letters and initials.
//
// refs/s is references of the document per second; compare the time at 4N with that at N.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "BenchFolders.h"
#include "base/QZXBase.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"
#include "model/QZStyleClasses.h"
#include "testsupport/CitationDocument.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;

// The process's folders in a scratch folder (the formatter writes its data files there), and
// the reference fields the generated references use.
class Environment {
 public:
  Environment() {
    if (!WideForceDirectories(GetConfigFolder())) std::abort();
    bench::PrepareCitationMetaData();
    for (const char* name : {"Numeric", "AuthorYear"}) {
      auto style = std::make_unique<TStyleConfigFile>();
      style->LoadFromFile(
          UTF8ToWide(std::string(QZ_SOURCE_DIR) + "/samples/styles/" + name + ".qzs"));
      if (style->DefaultLayer().References().Citation().Templates().Count() == 0) std::abort();
      FStyles.push_back(std::move(style));
    }
  }

  const TStyleConfigFile& Style(int64_t Kind) const {
    return *FStyles[static_cast<std::size_t>(Kind)];
  }

  // The document of N references, made once.
  bench::TCitationDocument& Document(int64_t N) {
    auto& document = FDocuments[N];
    if (!document) {
      document = std::make_unique<bench::TCitationDocument>(
          bench::TCitationDocumentOptions{.References = static_cast<int32_t>(N), .Seed = 42});
      document->NumberByAppearance();
    }
    return *document;
  }

 private:
  test::TScratchFolders FFolders{bench::kBenchFolderNames};
  std::vector<std::unique_ptr<TStyleConfigFile>> FStyles;
  std::map<int64_t, std::unique_ptr<bench::TCitationDocument>> FDocuments;
};

Environment& Env() {
  static Environment environment;
  return environment;
}

// Formats every citation of the document as the add-in does; answers the bytes of RTF.
std::size_t FormatCitations(const TStyleConfigFile& Style, bench::TCitationDocument& Document,
                            std::vector<std::unique_ptr<TQZRtfProducer>>& Producers) {
  TCitationFormater formater;
  formater.SetStyle(&Style);
  formater.SetReferences(&Document.References());
  TWideStringList cited;
  formater.SetCitedRefUIDs(&cited);
  formater.DoPrepareForAll();
  formater.SetAllRefGroups(&Document.Groups().View());
  const auto& citations = Document.Citations();
  for (std::size_t i = 0; i < citations.size(); ++i) {
    formater.SetGroups(citations[i].get());
    formater.SetUseSecondTemplates(false);
    formater.SetProducer(Producers[i].get());
    if (!formater.CanExecute()) continue;
    formater.DoPrepare();
    formater.SetCurrentPositionFontName(u"Times New Roman");
    formater.SetCurrentPositionFontSize(24);
    formater.DoExecute();
    for (TFmtRefGroup* group : *citations[i]) {
      for (int32_t j = 0; j < group->References().Count(); ++j) {
        cited.Add(GUIDToWideString(group->References().GetItems(j)->UID()));
      }
    }
  }
  std::size_t bytes = 0;
  for (const auto& producer : Producers) {
    formater.SetProducer(producer.get());
    bytes += formater.GetResult().size();
  }
  return bytes;
}

// Arguments: the number of references, and the style (0 numbered, 1 author-year).
void BM_Citations(benchmark::State& state) {
  Environment& env = Env();
  bench::TCitationDocument& document = env.Document(state.range(0));
  const TStyleConfigFile& style = env.Style(state.range(1));
  std::vector<std::unique_ptr<TQZRtfProducer>> producers;
  for (std::size_t i = 0; i < document.Citations().size(); ++i) {
    producers.push_back(std::make_unique<TQZRtfProducer>());
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = FormatCitations(style, document, producers);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["refs/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["citations"] = static_cast<double>(document.Citations().size());
  state.counters["rtf_bytes"] = static_cast<double>(bytes);
  state.SetLabel(state.range(1) == 0 ? "numbered" : "author-year");
}
BENCHMARK(BM_Citations)
    ->ArgsProduct({{1000, 4000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The preparation alone (names, pages and ambiguity marks of all references), which the above
// includes once per document.
void BM_CitationsPrepareForAll(benchmark::State& state) {
  Environment& env = Env();
  bench::TCitationDocument& document = env.Document(state.range(0));
  const TStyleConfigFile& style = env.Style(state.range(1));
  for (auto _ : state) {
    TCitationFormater formater;
    formater.SetStyle(&style);
    formater.SetReferences(&document.References());
    formater.DoPrepareForAll();
    benchmark::DoNotOptimize(formater.PrepareForAllExecuted());
  }
  state.counters["refs/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel(state.range(1) == 0 ? "numbered" : "author-year");
}
BENCHMARK(BM_CitationsPrepareForAll)
    ->ArgsProduct({{1000, 4000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
