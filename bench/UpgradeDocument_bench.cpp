// What a user waits for when a document of the first generation is upgraded: every old citation
// field of the document converted (its references matched against the library through the
// stand-in main application, the new citation written into the field), the references the
// library lacks gathered for the export (whose folder choice is then cancelled), and the
// converted document saved. The document holds N old fields of one reference each; every fourth
// field cites a reference cited before, one reference in ten is in the library. Compare the time
// at 4N with that at N.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "BenchFolders.h"
#include "BenchSupport.h"
#include "addin/word/WDUpgeadeWordDoc.h"
#include "hosts/ComObjects.h"
#include "hosts/UserInterface.h"
#include "hosts/mainapp/MainApplication.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;
using namespace qz::addin;
using namespace qz::hosts;
using namespace qz::hosts::word;
using namespace qz::hosts::mainapp;

constexpr int kLibrarySize = 100;

WideString Author(int64_t k) { return u"Writer" + IntToStr(static_cast<int32_t>(k)) + u", A."; }
WideString Title(int64_t k) { return u"Work number " + IntToStr(static_cast<int32_t>(k)); }
int32_t Year(int64_t k) { return 1950 + static_cast<int32_t>(k % 70); }

class Environment {
 public:
  Environment() {
    auto& db = FMain->Library().AddDatabase(u"db1");
    // The library knows one reference in ten of those the documents cite.
    for (int k = 0; k < kLibrarySize; ++k) {
      auto known = MakeItem<TReference>();
      known->SetAuthor(Author(10 * k));
      known->SetTitle(Title(10 * k));
      known->SetYear(Year(10 * k));
      db.Store(*known);
    }
    FMain->Start();
    FServices.BindHost = [this]() -> std::shared_ptr<IQZInternals> {
      std::shared_ptr<IQZInternals> internals;
      ComQuery<IQZHost>(FMain->HostObject(), IID_IQZHost)->Internals(internals);
      return internals;
    };
    FServices.UI = &FUI;
    FApp = CreateWordApplication({.Clipboard = *FPlatform.Clipboard});
  }

  // The markup of a document of N old fields (made once per N).
  const WideString& Markup(int64_t N) {
    WideString& markup = FMarkups[N];
    if (!markup.empty()) return markup;
    for (int64_t i = 0; i < N; ++i) {
      // Every fourth field cites the reference of the field three before it again.
      const int64_t k = i % 4 == 3 ? i - 3 : i;
      const WideString data = u"<?xml version=\"1.0\"?><QZCitation><Item><DBid>old</DBid><ID>" +
                              IntToStr(static_cast<int32_t>(k)) + u"</ID><author>" + Author(k) +
                              u"</author><title>" + Title(k) + u"</title><year>" +
                              IntToStr(Year(k)) + u"</year></Item></QZCitation>";
      markup += u"Text {F| ADDIN QZ.Cite |(" + IntToStr(static_cast<int32_t>(i)) + u")|";
      for (const WideChar ch : data) {
        if (ch == u'|' || ch == u'{' || ch == u'}' || ch == u'\\') markup += u'\\';
        markup += ch;
      }
      markup += u"}.";
    }
    markup += u"¶";
    return markup;
  }

  TRef<IWordDocument> NewDocument(int64_t N) {
    auto doc = FApp->Documents()->Add();
    BuildWordDocument(*doc, Markup(N));
    return doc;
  }
  const TUpgradeServices& Services() const { return FServices; }
  WideString Target() const { return FDir.File("upgraded.doc"); }

 private:
  test::TScratchFolders FFolders{bench::kBenchFolderNames};
  platform::TMemoryServiceSet FPlatform = platform::MakeMemoryServices();
  TScopedProcessObject<platform::TPlatformServices> FLent{platform::ProcessServices,
                                                          std::move(FPlatform.Services)};
  bench::ScratchDir FDir;
  std::shared_ptr<TMainApplication> FMain = TMainApplication::Create();
  TScriptedUserInterface FUI;
  TUpgradeServices FServices;
  std::shared_ptr<IWordApplication> FApp;
  std::map<int64_t, WideString> FMarkups;
};

Environment& Env() {
  static Environment environment;
  return environment;
}

void BM_UpgradeOldDocument(benchmark::State& state) {
  const int64_t n = state.range(0);
  Environment& env = Env();
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = env.NewDocument(n);
    state.ResumeTiming();
    TUpgradeWordDoc converter(doc, env.Services());
    converter.SetIsExportToLib(true);
    converter.SetDestFileName(env.Target());
    if (!converter.ExecuteUpGradeAuto() || !converter.Modified()) std::abort();
    state.PauseTiming();
    doc->Close(wdDoNotSaveChanges);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_UpgradeOldDocument)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
