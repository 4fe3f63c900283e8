// What the user waits for when a long bibliography is pasted: the RTF producer writing 10 MB of
// text (5 million UTF-16 code units) of mixed Latin and Chinese entries with markup, in runs of
// the sizes a formatter hands over, and reading the result; beside it, a plain copy of the same
// text through the same run sizes, the least any writer of it costs.
//
// The ratio of BM_ProducerWritesEntries to BM_PlainCopyOfTheText is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "formatter/QZFontCharsets.h"
#include "formatter/QZRtfProducer.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"

namespace {

using namespace qz;

constexpr size_t kTextUnits = 5u * 1024 * 1024;  // 10 MB of UTF-16

// The runs of the entries, as a bibliography formatter hands them over: names, titles with
// marked words, journals, Chinese titles, numbers and separators.
struct TRun {
  WideString Text;
  int Font;  // 0: plain (split into script runs), 1: named italic, 2: named bold
  bool ParagraphBefore;
};

const std::vector<TRun>& Runs() {
  static const std::vector<TRun> runs = [] {
    const char16_t* const latin[] = {
        u"Smith J, Berg A. ",
        u"On [i]Escherichia coli[/i] growth in H[sub]2[/sub]O",
        u". ",
        u"Nature",
        u", 2020, 15(3): 120-135.",
        u"van der Berg, J. P.; O'Brien, M.",
        u"Measured at 10[sup]3[/sup] K with <b>new</b> methods",
    };
    const char16_t* const chinese[] = {
        u"王小明, 李红. ",
        u"基于[b]深度学习[/b]的文献管理研究",
        u"[J]. 中国科学: 信息科学, 2021, 51(4): 1-12.",
        u"欧阳明. 《数据与计算》",
    };
    std::mt19937 random(7);
    std::vector<TRun> out;
    size_t units = 0;
    int inEntry = 0;
    while (units < kTextUnits) {
      TRun run;
      const unsigned pick = random() % 10;
      if (pick < 6) {
        run.Text = latin[random() % std::size(latin)];
        run.Font = pick == 3 ? 1 : 0;
      } else {
        run.Text = chinese[random() % std::size(chinese)];
        run.Font = pick == 9 ? 2 : 0;
      }
      run.ParagraphBefore = inEntry == 0;
      inEntry = (inEntry + 1) % 6;
      units += run.Text.size();
      out.push_back(std::move(run));
    }
    return out;
  }();
  return runs;
}

void ConfigureFonts(TQZStyleFont& plain, TQZStyleFont& italic, TQZStyleFont& bold) {
  italic.SetName(u"Times New Roman");
  italic.SetPlainName(false);
  italic.SetItalic(true);
  bold.SetName(u"黑体");
  bold.SetPlainName(false);
  bold.SetBold(true);
  bold.SetSize(21);
  bold.SetPlainSize(false);
  plain.SetColor(0x202020);
}

void BM_ProducerWritesEntries(benchmark::State& state) {
  SetSystemAnsiCodePage(936);
  const auto& runs = Runs();
  TQZStyleFont plain, italic, bold;
  ConfigureFonts(plain, italic, bold);
  const TQZStyleFont* fonts[] = {&plain, &italic, &bold};
  TQZStyleLayoutParagraph paragraph;
  paragraph.SetHangingIndent(21);
  size_t resultUnits = 0;
  for (auto _ : state) {
    TQZRtfProducerEx producer;
    producer.SetUseDefaultFont(true);
    producer.SetDefaultFontName(u"Times New Roman");
    producer.SetDefaultFontNameLocal(u"宋体");
    producer.SetDefaultFontSizeRTF(21);
    for (const TRun& run : runs) {
      if (run.ParagraphBefore) producer.WriteParagraph(paragraph);
      producer.WriteText(run.Text, fonts[run.Font]);
    }
    const WideString result = producer.GetResult();
    resultUnits = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kTextUnits * 2));
  state.counters["rtf_units"] = static_cast<double>(resultUnits);
}
BENCHMARK(BM_ProducerWritesEntries)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheText(benchmark::State& state) {
  const auto& runs = Runs();
  for (auto _ : state) {
    WideString copy;
    for (const TRun& run : runs) copy += run.Text;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kTextUnits * 2));
}
BENCHMARK(BM_PlainCopyOfTheText)->Unit(benchmark::kMillisecond);

}  // namespace
