// What the paper-template wizard costs on a template of N placeholders in the stand-in word
// processor, N = 500, 2,000 and 8,000: a paragraph per placeholder, each a section marker after
// a label ("Part 7: "), a heading or plain text, so that every way of finding a caption is taken.
// - start: the placeholders scanned and the sections list built with every marker's caption
//   (what the user waits for before the wizard shows);
// - unchecked: the same, then one section in fifty left out and deleted after OK;
// - start over sections: the start on the same placeholders spread over N / 10 document
//   sections, each opening with a running-title placeholder, under one page header that the
//   later sections link to.
// Each should grow with N and no faster: compare t(4N) with t(N).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "addin/wizard/WDTemplateOperator.h"
#include "hosts/word/WordApplication.h"
#include "wordstore/WordStorage.h"

namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using qz::WideString;

// The paragraph of section marker i.
WideString MarkerParagraph(int i) {
  const WideString n = qz::IntToStr(i);
  const WideString marker = u"{F| ADDIN QZ.Tep [Insert Part " + n + u" here]|[Part " + n + u"]}";
  switch (i % 3) {
    case 0:
      return u"Part " + n + u": " + marker + u" follows.¶";
    case 1:
      return u"Heading " + n + u"{¶:st=Heading 1}" + marker + u"¶";
    default:
      return u"Plain text of part " + n + u".¶" + marker + u"¶";
  }
}

WideString TemplateMarkup(int placeholders) {
  WideString markup = u"{F| ADDIN QZ.Tep [Insert Title here]|Title}¶";
  for (int i = 0; i < placeholders; ++i) markup += MarkerParagraph(i);
  return markup;
}

// Ten placeholders a section: a running title, then nine section markers.
WideString SectionsMarkup(int placeholders) {
  WideString markup = u"{H|{F| ADDIN QZ.Tep [Insert Page Header here]|Header}}";
  for (int i = 0; i < placeholders; ++i) {
    if (i % 10 != 0) {
      markup += MarkerParagraph(i);
      continue;
    }
    if (i > 0) markup += u"{S}";
    markup += u"{F| ADDIN QZ.Tep [Insert Running Title here]|Running title}¶";
  }
  return markup;
}

class WizardBench {
 public:
  explicit WizardBench(int placeholders) : WizardBench(TemplateMarkup(placeholders)) {}
  explicit WizardBench(WideString markup) : FMarkup(std::move(markup)) {}

  // A fresh document from the template, not timed: it stands for the word processor making
  // the new document.
  void NewDocument(benchmark::State& state) {
    state.PauseTiming();
    if (Doc) Doc->Close(wdDoNotSaveChanges);
    Doc = App->Documents()->Add();
    BuildWordDocument(*Doc, FMarkup);
    state.ResumeTiming();
  }
  // The wizard's start on the document.
  std::vector<qz::addin::TSectionCheckItem> Start() {
    Operator = std::make_unique<qz::addin::TTemplateOperater>(
        std::make_shared<qz::wordstore::TWordStorePolicy>(qz::wordstore::ClassicWordPolicy()));
    Operator->SetDocument(Doc);
    Operator->ScanFields();
    std::vector<qz::addin::TSectionCheckItem> list;
    Operator->FillSectionsList(list);
    return list;
  }

  TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
  TRef<IWordDocument> Doc;
  std::unique_ptr<qz::addin::TTemplateOperater> Operator;

 private:
  WideString FMarkup;
};

void BM_WizardStart(benchmark::State& state) {
  WizardBench bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bench.NewDocument(state);
    auto list = bench.Start();
    benchmark::DoNotOptimize(list);
  }
  state.SetComplexityN(state.range(0));
}

void BM_WizardStartOverSections(benchmark::State& state) {
  WizardBench bench(SectionsMarkup(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    bench.NewDocument(state);
    auto list = bench.Start();
    benchmark::DoNotOptimize(list);
  }
  state.SetComplexityN(state.range(0));
}

void BM_WizardUncheckedSections(benchmark::State& state) {
  WizardBench bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bench.NewDocument(state);
    auto list = bench.Start();
    for (size_t i = 0; i < list.size(); i += 50) list[i].Checked = false;
    bench.Operator->DeleteUncheckedSections(list);
    benchmark::DoNotOptimize(list);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_WizardStart)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WizardStartOverSections)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WizardUncheckedSections)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);
