// What a user waits for when the add-in formats a document: the Format command through the
// document model on a document of the stand-in word processor (enumeration of the fields,
// every citation's stored data read, the formatter's pass, every result written by an RTF
// paste, the bibliography made again at the end). The document is generated as for the
// formatter's benchmarks (CitationDocument.h): N references cited in clusters of three, one
// cluster in ten citing earlier references again; the styles are the numbered and the
// author-year samples.
//
// Counters: formatter_ms is the part of each format spent in the formatter's pass, enumerate_ms
// the enumeration with every citation's data read and the model rebuilt; the rest is the
// writing of the results. addin_x is the add-in's own work (all but the pass) over the
// formatter's, measured on the same iterations. Compare the time at 4N with that at N.
// QZ_BENCH_SAVE=<folder> keeps each formatted document there as "ole-<N>-<style>.rtf", to
// compare the outputs of two builds byte for byte.
// BM_InsertCitation: one insertion into the formatted 5,000-reference author-year document with
// instant formatting on, as at every insert.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "BenchFolders.h"
#include "CitationWordDocument.h"
#include "addin/doc/QZAddinDocs.h"
#include "addin/word/WDOleAddinClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/QZXXml.h"
#include "hosts/UserInterface.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;
using namespace qz::addin;
using namespace qz::hosts::word;

const char16_t* const kStyles[] = {u"Numbered", u"Author-Date"};

class Environment {
 public:
  Environment() {
    bench::StageFormatFolders();
    FApp = CreateWordApplication({.Clipboard = *FServices.Clipboard});
  }

  // A new document of N references' citations (made from the generated document once).
  TRef<IWordDocument> NewDocument(int64_t N) { return FDocuments.NewDocument(*FApp, N); }

  TQZDocManager& Manager() { return FManager; }
  TQZConfigAddinUser& Settings() { return FSettings; }
  std::shared_ptr<IWordApplication>& App() { return FApp; }

 private:
  test::TScratchFolders FFolders{bench::kBenchFolderNames};
  platform::TMemoryServiceSet FServices = platform::MakeMemoryServices();
  qz::TScopedProcessObject<platform::TPlatformServices> FLent{platform::ProcessServices,
                                                              std::move(FServices.Services)};
  std::shared_ptr<IWordApplication> FApp;
  std::shared_ptr<TQZWordEditorInfo> FInfo =
      std::make_shared<TQZWordEditorInfo>(WordAddinPolicy(FServices.Sleep, false));
  TQZConfigAddinUser FSettings;
  qz::hosts::TScriptedUserInterface FUI;
  TQZDocManager FManager{FInfo, TQZDocContext{FSettings, FUI}};
  bench::TCitationWordDocuments FDocuments;
};

Environment& Env() {
  static Environment environment;
  return environment;
}

// The Format command on a document of N references: args N, style (0 numbered, 1 author-year).
void BM_OleFormat(benchmark::State& state) {
  Environment& env = Env();
  auto word = env.NewDocument(state.range(0));
  TQZDoc& doc = env.Manager().GetItems(word);
  doc.NewSession();
  doc.LoadStyle(kStyles[state.range(1)], false);
  double formatter = 0;
  double enumeration = 0;
  double total = 0;
  using TClock = std::chrono::steady_clock;
  auto since = [](TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
  };
  for (auto _ : state) {
    const auto start = TClock::now();
    doc.NewSession();
    const auto enumerating = TClock::now();
    doc.Enumerate(true);
    enumeration += since(enumerating);
    doc.OleFormat();
    total += since(start);
    formatter += doc.RefMgr().LastPassMilliseconds();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["formatter_ms"] = formatter / iterations;
  state.counters["enumerate_ms"] = enumeration / iterations;
  // The add-in's own work against the formatter's: at most 1 is asked.
  state.counters["addin_x"] = formatter > 0 ? (total - formatter) / formatter : 0;
  state.counters["citations"] = static_cast<double>(doc.RefMgr().CitationMgr().Count());
  if (const char* folder = std::getenv("QZ_BENCH_SAVE"); folder != nullptr && *folder != 0) {
    const std::filesystem::path file = std::filesystem::path(folder) /
                                       ("ole-" + std::to_string(state.range(0)) + "-" +
                                        std::to_string(state.range(1)) + ".rtf");
    word->SaveAs(qz::SysPathToWide(file.string()));
  }
  env.Manager().Clear();
  word->Close(wdDoNotSaveChanges);
}
BENCHMARK(BM_OleFormat)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One insertion at the end of the formatted author-year document, instant formatting on.
void BM_InsertCitation(benchmark::State& state) {
  Environment& env = Env();
  auto word = env.NewDocument(state.range(0));
  TQZDoc& doc = env.Manager().GetItems(word);
  doc.NewSession();
  doc.LoadStyle(kStyles[1], false);
  doc.OleFormat();
  bench::TCitationDocument extra(bench::TCitationDocumentOptions{.References = 3, .Seed = 7});
  WideString xml;
  extra.References().SaveToXML(xml);
  double formatter = 0;
  for (auto _ : state) {
    doc.NewSession();
    const int32_t end = word->Bookmarks()->Item(u"End")->Start();
    word->Range(end, end)->Select();
    doc.OleInsertCitation(xml, u"DB1");
    formatter += doc.RefMgr().LastPassMilliseconds();
  }
  state.counters["formatter_ms"] = formatter / static_cast<double>(state.iterations());
  env.Manager().Clear();
  word->Close(wdDoNotSaveChanges);
}
BENCHMARK(BM_InsertCitation)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
