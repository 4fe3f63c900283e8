// Notes in a long document of the stand-in word processor, as a footnote style makes them: N
// citation fields (25 a page), and in each one's result a note whose mark is the citation's
// number, made either by Footnotes.Add (BM_AddNotes) or by pasting the formatter's RTF that
// holds it over the result (BM_PasteNotes), from the document's start to its end. N = 625,
// 2,500 and 10,000 (and 40,000): each note costs the same whatever stands before it, so t(4N)
// should be about 4 t(N).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "hosts/word/WordApplication.h"

namespace {

using namespace qz::hosts;
using namespace qz::hosts::word;
using qz::WideString;

WideString CitationsMarkup(int citations) {
  WideString markup;
  markup.reserve(static_cast<size_t>(citations) * 110);
  for (int n = 0; n < citations; ++n) {
    markup += u"Lorem ipsum dolor sit amet, consectetur adipiscing elit {F| ADDIN QZ.Ref.{" +
              qz::IntToHex(static_cast<uint64_t>(n), 8) + u"-4F89-11D3-9A0C-0305E82C3301}|" +
              u"(Smith 2001)}";
    markup += n % 5 == 4 ? u"¶" : u" ";
  }
  return markup + u"¶";
}

class NotesBench {
 public:
  explicit NotesBench(int citations) {
    Doc = App->Documents()->Add();
    BuildWordDocument(*Doc, CitationsMarkup(citations));
  }

  TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
  TRef<IWordDocument> Doc;
};

void BM_AddNotes(benchmark::State& state) {
  const int citations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NotesBench bench(citations);
    auto fields = bench.Doc->Fields();
    state.ResumeTiming();
    for (int32_t i = 1; i <= citations; ++i) {
      const int32_t at = fields->Item(i)->Result()->Start();
      auto note = bench.Doc->Footnotes()->Add(*bench.Doc->Range(at, at), qz::IntToStr(i));
      note->Range()->SetText(qz::IntToStr(i) + u" Smith, J. 2001. Title.");
    }
  }
  state.counters["citations"] = citations;
}

void BM_PasteNotes(benchmark::State& state) {
  const int citations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NotesBench bench(citations);
    const uint32_t format = bench.Clipboard.RegisterFormat(u"Rich Text Format");
    auto fields = bench.Doc->Fields();
    state.ResumeTiming();
    for (int32_t i = 1; i <= citations; ++i) {
      const std::string n = std::to_string(i);
      const std::string rtf = "{\\rtf1\\ansi{\\super " + n + "{\\footnote\\pard\\plain {\\super " +
                              n + "} " + n + " Smith, J. 2001. Title.}}Smith}";
      bench.Clipboard.Open();
      bench.Clipboard.Empty();
      bench.Clipboard.SetData(format, TClipboardData(rtf.begin(), rtf.end()));
      bench.Clipboard.Close();
      fields->Item(i)->Result()->Paste();
    }
  }
  state.counters["citations"] = citations;
}

BENCHMARK(BM_AddNotes)
    ->Arg(625)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_PasteNotes)
    ->Arg(625)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
