// What a user waits for when a document's style is opened or saved: loading a style file
// (decrypt, parse, upgrade where needed, read the properties) and saving one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"

namespace {

using namespace qz;

// A style of the size the main application ships: two layers, thirty reference types with
// fifteen fields each in the citation and the bibliography.
std::unique_ptr<TStyleConfigFile> MakeFullStyle() {
  auto style = std::make_unique<TStyleConfigFile>();
  TQZStyleLayer& layer = style->DefaultLayer();
  layer.SetLangID(u"English");
  for (TQZStyleTemplates* set : {&layer.References().Citation().Templates(),
                                 &layer.References().Bibliography().Templates()}) {
    for (int t = 0; t < 30; ++t) {
      TQZStyleTemplate& tmpl = set->Add();
      tmpl.SetTypeName(u"Type " + IntToStr(t));
      for (int f = 0; f < 15; ++f) {
        TQZStyleTemplateField& field = tmpl.Fields().Add();
        field.SetFieldType(f % 2 == 0 ? scftField : scftText);
        field.SetText(f % 2 == 0 ? u"field" + IntToStr(f) : WideString(u". "));
        if (f % 5 == 0) field.Dependences().Add().SetDependedField(u"field" + IntToStr(f + 2));
        if (f % 3 == 0) field.Font().SetItalic(true);
      }
    }
  }
  layer.References().Bibliography().AuthorLists().AbbrevFirst().SetEnabled(true);
  style->Layers().CloneLayer(0, u"Chinese");
  return style;
}

std::string StyleText(TStyleConfigFile& style, int32_t version) {
  TNativeXml doc("Style");
  doc.Root().WriteAttributeString("PropFormat", "node");
  doc.Root().NodeNew("Desc").WriteAttributeInteger("Version", version);
  style.WriteDef(doc.Root().NodeNew("Def"));
  return doc.WriteToString();
}

// A version-200 definition of the same size: the layer holds its lists directly.
std::string Version200Text() {
  std::string text = StyleText(*MakeFullStyle(), 200);
  // <o><Comments>..</Comments><LangID>..</LangID><References>X</References></o> -> <o>X</o>
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t c = text.find("<Comments>", pos);
    if (c == std::string::npos) break;
    const std::size_t ce = text.find("</Comments>", c);
    const std::size_t r = text.find("<References>", ce);
    const std::size_t re = text.find("</References>", r);
    out += text.substr(pos, c - pos);
    std::string inner = text.substr(r + 12, re - r - 12);
    // The old layer had no layout; drop it.
    const std::size_t l = inner.find("<Layout>");
    if (l != std::string::npos) inner.erase(l, inner.find("</Layout>", l) + 9 - l);
    out += inner;
    pos = re + 13;
  }
  out += text.substr(pos);
  return out;
}

WideString TempName(const char* name) {
  return UTF8ToWide((std::filesystem::temp_directory_path() / name).string());
}

void BM_StyleLoad(benchmark::State& state) {
  const WideString file = TempName("qz_style_bench_213.qzs");
  const std::string text = StyleText(*MakeFullStyle(), 213);
  SaveFileBytes(file, text, true);
  for (auto _ : state) {
    TStyleConfigFile style;
    style.LoadFromFile(file);
    benchmark::DoNotOptimize(style.Layers().Count());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StyleLoad)->Unit(benchmark::kMillisecond);

// An old file is converted and written back in the current version at its first load, so each
// round puts the old file back first (outside the measured time); the write-back is measured.
void BM_StyleLoadVersion200(benchmark::State& state) {
  const WideString file = TempName("qz_style_bench_200.qzs");
  const std::string text = Version200Text();
  for (auto _ : state) {
    state.PauseTiming();
    SaveFileBytes(file, text, true);
    state.ResumeTiming();
    TStyleConfigFile style;
    style.LoadFromFile(file);
    benchmark::DoNotOptimize(style.Layers().Count());
  }
}
BENCHMARK(BM_StyleLoadVersion200)->Unit(benchmark::kMillisecond);

void BM_StyleSave(benchmark::State& state) {
  auto style = MakeFullStyle();
  const WideString file = TempName("qz_style_bench_save.qzs");
  for (auto _ : state) style->SaveToFile(file);
}
BENCHMARK(BM_StyleSave)->Unit(benchmark::kMillisecond);

}  // namespace
