// The Format command through the web host's document model, on the same documents as the classic
// add-in's BM_OleFormat (DocFormat_bench.cpp): N references cited in clusters of three, one
// cluster in ten citing earlier references again, formatted with the numbered and the
// author-year samples. Compare each figure with the classic add-in's at the same N and style,
// and the time at 4N with that at N.
//
// Counter: enumerate_ms, the enumeration with every citation's data read and the model rebuilt.
// BM_WebInsertCitation: one insertion into the formatted 5,000-reference author-year document
// with instant formatting on and no proofread report, as the classic add-in's BM_InsertCitation.
//
// QZ_BENCH_SAVE=<folder> keeps each formatted document there as "web-<N>-<style>.rtf", to
// compare the documents of two builds (or of the two add-ins).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BenchFolders.h"
#include "CitationWordDocument.h"
#include "base/QZXSysPath.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/xml/QZXXml.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "testsupport/ScratchFolders.h"
#include "webhost/addin/QZW.WA.Addin.App.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.App.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Utils.h"

namespace {

using namespace qz;
using namespace qz::hosts::word;
using qzw::wa::addin::TQZApplication;
using qzw::wa::addin::TQZDocument;

const char16_t* const kStyles[] = {u"Numbered", u"Author-Date"};

// No dialogs and no progress: the benchmark answers nothing.
class TSilentUI : public qzw::wa::ui::IAddinUI {
 public:
  void CloseProgress() override {}
  bool ShowEditCommentForm(qzw::wa::addin::TCitation*) override { return false; }
  bool ShowEditGroupForm(qzw::wa::addin::TCitation*, bool) override { return false; }
  bool ShowEditReferenceForm(qzw::wa::addin::TCitation*, bool) override { return false; }
  bool ShowFormatForm(TQZDocument*) override { return false; }
  bool ShowPreferenceForm(TQZDocument*) override { return false; }
  bool ShowSelectReferenceForm(TFmtRefGroups&, TGUID&) override { return false; }
  void UpdateProgress(int32_t, int32_t) override {}
};

class Environment {
 public:
  Environment() {
    bench::StageFormatFolders();
    FApp = CreateWordApplication({.Clipboard = *FServices.Clipboard});
    auto policy = qzw::wa::oleaddin::WebHostPolicy(false, FServices.Sleep);
    FModel = std::make_unique<TQZApplication>(
        &FUI, [this, policy](qzw::wa::oleaddin::IQZOleEnvironment* env) {
          return std::make_unique<qzw::wa::oleaddin::TWinWordApplication>(env, FApp, policy);
        });
  }

  // A new document of N references' citations (made from the generated document once).
  TRef<IWordDocument> NewDocument(int64_t N) { return FDocuments.NewDocument(*FApp, N); }

  TQZApplication& Model() { return *FModel; }

 private:
  test::TScratchFolders FFolders{bench::kBenchFolderNames};
  platform::TMemoryServiceSet FServices = platform::MakeMemoryServices();
  qz::TScopedProcessObject<platform::TPlatformServices> FLent{platform::ProcessServices,
                                                              std::move(FServices.Services)};
  std::shared_ptr<IWordApplication> FApp;
  TSilentUI FUI;
  std::unique_ptr<TQZApplication> FModel;
  bench::TCitationWordDocuments FDocuments;
};

Environment& Env() {
  static Environment environment;
  return environment;
}

// The Format command on a document of N references: args N, style (0 numbered, 1 author-year).
void BM_WebFormat(benchmark::State& state) {
  Environment& env = Env();
  auto word = env.NewDocument(state.range(0));
  TQZDocument& doc = *env.Model().GetItems(word);
  {
    auto session = doc.NewSession();
    doc.LoadStyle(kStyles[state.range(1)], false);
  }
  double enumeration = 0;
  for (auto _ : state) {
    auto session = doc.NewSession();
    const auto start = std::chrono::steady_clock::now();
    doc.Enumerate(true);
    enumeration +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    doc.OleFormat();
  }
  state.counters["enumerate_ms"] = enumeration / static_cast<double>(state.iterations());
  state.counters["citations"] = static_cast<double>(doc.RefSys().CitationMgr().Count());
  if (const char* folder = std::getenv("QZ_BENCH_SAVE"); folder != nullptr && *folder != 0) {
    const std::filesystem::path file =
        std::filesystem::path(folder) /
        ("web-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) + ".rtf");
    word->SaveAs(qz::SysPathToWide(file.string()));
  }
  word->Close(wdDoNotSaveChanges);
  env.Model().DocumentChanged();
}
BENCHMARK(BM_WebFormat)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One insertion at the end of the formatted author-year document, instant formatting on.
void BM_WebInsertCitation(benchmark::State& state) {
  Environment& env = Env();
  AddinUserConfig().SetGenerateReport(false);
  auto word = env.NewDocument(state.range(0));
  TQZDocument& doc = *env.Model().GetItems(word);
  {
    auto session = doc.NewSession();
    doc.LoadStyle(kStyles[1], false);
    doc.OleFormat();
  }
  bench::TCitationDocument extra(bench::TCitationDocumentOptions{.References = 3, .Seed = 7});
  WideString xml;
  extra.References().SaveToXML(xml);
  for (auto _ : state) {
    auto session = doc.NewSession();
    const int32_t end = word->Bookmarks()->Item(u"End")->Start();
    word->Range(end, end)->Select();
    TFmtReferences references(true, false);
    references.LoadFromXML(xml, false);
    doc.OleInsertCitation(references);
  }
  word->Close(wdDoNotSaveChanges);
  env.Model().DocumentChanged();
}
BENCHMARK(BM_WebInsertCitation)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
