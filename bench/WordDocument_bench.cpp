// What a long document costs in the stand-in word processor, through its object model as the
// add-ins drive it. A document of N pages (2,500 units a page, 25 citation fields and 25
// bookmarks a page), N = 50, 200 and 800:
// - enumerate all fields, reading each one's code (what every command's enumeration does);
// - replace every field's result text (what formatting a document does);
// - insert 1,000 fields at random places;
// - save the document as RTF and open it again;
// - paste a formatted bibliography of N entries (RTF as the formatter writes it, a bookmark
//   around each entry) over the one pasted before, as every Format command does.
// Each step should grow with N and no faster: compare t(4N) with t(N).
#include <benchmark/benchmark.h>

#include <random>

#include "BenchSupport.h"
#include "hosts/word/WordApplication.h"

namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using qz::WideString;

constexpr int kFieldsPerPage = 25;

WideString Guid(int n) {
  return u"{" + qz::IntToHex(static_cast<uint64_t>(n), 8) + u"-4F89-11D3-9A0C-0305E82C3301}";
}

// N pages: 25 pieces of about a hundred units each, a paragraph every five pieces.
WideString PagesMarkup(int pages) {
  WideString markup;
  markup.reserve(static_cast<size_t>(pages) * 2700);
  int n = 0;
  for (int page = 0; page < pages; ++page) {
    for (int i = 0; i < kFieldsPerPage; ++i, ++n) {
      const WideString id = Guid(n);
      markup += u"Lorem ipsum dolor sit amet, consectetur {B:bm" + qz::IntToStr(n) +
                u"}adipiscing{/B:bm" + qz::IntToStr(n) + u"} elit sed do {F| ADDIN QZ.Ref." + id +
                u"|(Smith 2001)}";
      markup += i % 5 == 4 ? u"¶" : u" ";
    }
  }
  return markup;
}

class WordBench {
 public:
  explicit WordBench(int pages) {
    Doc = App->Documents()->Add();
    BuildWordDocument(*Doc, PagesMarkup(pages));
  }

  TMemoryClipboard Clipboard;
  std::shared_ptr<IWordApplication> App = CreateWordApplication({.Clipboard = Clipboard});
  TRef<IWordDocument> Doc;
};

void BM_EnumerateFields(benchmark::State& state) {
  WordBench bench(static_cast<int>(state.range(0)));
  int64_t units = 0;
  for (auto _ : state) {
    auto fields = bench.Doc->Fields();
    const int32_t count = fields->Count();
    for (int32_t i = 1; i <= count; ++i) units += fields->Item(i)->Code()->Text().size();
  }
  benchmark::DoNotOptimize(units);
  state.counters["fields"] = static_cast<double>(state.range(0) * kFieldsPerPage);
}

void BM_ReplaceEveryResult(benchmark::State& state) {
  WordBench bench(static_cast<int>(state.range(0)));
  const WideString texts[] = {u"(Smith et al. 2001a)", u"[12]"};
  int round = 0;
  for (auto _ : state) {
    auto fields = bench.Doc->Fields();
    const int32_t count = fields->Count();
    for (int32_t i = 1; i <= count; ++i) fields->Item(i)->Result()->SetText(texts[round % 2]);
    ++round;
  }
}

void BM_InsertFieldsAtRandom(benchmark::State& state) {
  WordBench bench(static_cast<int>(state.range(0)));
  std::mt19937 random(42);
  int n = 1000000;
  for (auto _ : state) {
    const int32_t length = bench.Doc->Content()->End() - 1;
    for (int k = 0; k < 1000; ++k) {
      const auto at = static_cast<int32_t>(random() % length);
      auto range = bench.Doc->Range(at, at);
      auto field = bench.Doc->Fields()->Add(*range, wdFieldEmpty, u" ADDIN QZ.Ref." + Guid(n++));
      field->Result()->SetText(u"(New 2024)");
    }
  }
}

void BM_SaveAndOpen(benchmark::State& state) {
  WordBench bench(static_cast<int>(state.range(0)));
  qz::bench::ScratchDir scratch;
  const WideString file = scratch.File("bench.rtf");
  for (auto _ : state) {
    bench.Doc->SaveAs(file);
    bench.Doc->Close(wdDoNotSaveChanges);
    bench.Doc = bench.App->Documents()->Open(file);
  }
}

// A bibliography of N entries in the formatter's RTF: a run group per piece, a bookmark around
// each entry, one entry in five in Chinese characters.
std::string BibliographyRtf(int entries) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Times New "
      "Roman;}{\\f1\\fnil\\fcharset134\\fprq2 \\u23435?\\u20307?;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}";
  const std::string run = "{\\f0\\fs20\\cf1 ";
  for (int n = 1; n <= entries; ++n) {
    const std::string mark = "_qzb" + std::to_string(10000000 + n) + "_4F89_11D3_9A0C_0305E82C3301";
    rtf += "\\pard\\plain \\fi-840\\li840\\qj" + run + "[}" + run + std::to_string(n) + "}" + run +
           "]\\tab }{\\bkmkstart " + mark + "}";
    if (n % 5 == 0) {
      rtf += "{\\f1\\fs20\\cf1 {\\u35832 ?}{\\u33883 ?}{\\u24314 ?}}" + run + ", & }";
    }
    rtf += run + "Klein, R.}" + run + ", }" + run + "Gonzalez, H.}" + run + " & }" + run +
           "Jung, K. C.}" + run + " }" + run + "Thermal method regional optimization soil}" + run +
           ". }{\\f0\\fs20\\i\\cf1 Physical Review E}" + run + ", }" + run + "2008}" + run +
           ", }{\\f0\\fs20\\b\\cf1 5}" + run + "(}" + run + "4}" + run + ")}" + run + ":}" + run +
           " }" + run + "1401-24}" + run + ".}{\\bkmkend " + mark + "}\\par";
  }
  return rtf + "}";
}

void BM_PasteBibliography(benchmark::State& state) {
  WordBench bench(1);
  const std::string rtf = BibliographyRtf(static_cast<int>(state.range(0)));
  const uint32_t format = bench.Clipboard.RegisterFormat(u"Rich Text Format");
  bench.Clipboard.Open();
  bench.Clipboard.Empty();
  bench.Clipboard.SetData(format, TClipboardData(rtf.begin(), rtf.end()));
  bench.Clipboard.Close();
  const int32_t start = bench.Doc->Content()->End() - 1;
  auto range = bench.Doc->Range(start, start);
  for (auto _ : state) {
    range->Paste();
  }
  state.counters["rtf_mb"] = static_cast<double>(rtf.size()) / 1e6;
}

BENCHMARK(BM_EnumerateFields)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceEveryResult)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertFieldsAtRandom)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndOpen)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBibliography)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
