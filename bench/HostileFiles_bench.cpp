// What a hostile file costs the two readers that take it without parsing it whole or that walk
// its attributes: the quick description read of a configuration list, on a file whose
// description fragment holds N root elements, and the property reader in attribute form, on a
// settings element with N attributes and a string list of N lines. Each walks what it reads once:
// the time for 4N is about four times the time for N (compare the two sizes of each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/xml/NativeXMLPersistent.h"
#include "foundation/config/QZXConfigList.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "testsupport/PublishedKinds.h"

namespace {

using namespace qz;

constexpr int64_t kSmall = 7500;
constexpr int64_t kLarge = 4 * kSmall;

// A style file whose description is not closed by "/>" but by an end tag, followed by N empty
// elements before the first "/>": the quick read's fragment then holds N + 2 root elements.
WideString ManyRootNodes(int64_t n) {
  std::string text = "<Style PropFormat=\"node\"><Desc Title=\"t\" Version=\"213\"></Desc>";
  for (int64_t i = 0; i < n; ++i) text += "<x></x>";
  text += "<Def/></Style>";
  return UTF8ToWide(text);
}

void BM_QuickDescriptionReadManyRootNodes(benchmark::State& state) {
  const WideString text = ManyRootNodes(state.range(0));
  TIndependentConfigList list;
  const std::unique_ptr<TNativeXml> document = CreateXmlDocument(u"");
  for (auto _ : state) {
    // The fragment is no lone description: no item.
    if (list.LoadFileDescText(text, u"hostile", *document) != nullptr) std::abort();
  }
  state.SetComplexityN(state.range(0));
}

// A settings document in attribute form: N attributes that name no property before the
// properties themselves, and a string list of N lines.
std::string ManyAttributes(int64_t n) {
  std::string text = "<data PropFormat=\"attr\"><TKinds";
  for (int64_t i = 0; i < n; ++i) text += " u" + std::to_string(i) + "=\"1\"";
  text += " Plain=\"5\" Text=\"t\" Letter=\"Q\"><Lines Count=\"" + std::to_string(n) + "\"";
  for (int64_t i = 0; i < n; ++i) text += " l" + std::to_string(i) + "=\"line\"";
  text += "/></TKinds></data>";
  return text;
}

void BM_PropertyReaderManyAttributes(benchmark::State& state) {
  TNativeXml doc;
  doc.ReadFromString(ManyAttributes(state.range(0)));
  TNativeXMLReader reader(GetDocPropsFormat(doc));
  for (auto _ : state) {
    test::TKinds kinds;
    reader.Read(kinds, doc.Root(), true);
    if (kinds.Lines.Count() != state.range(0) || kinds.Plain != 5) std::abort();
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_QuickDescriptionReadManyRootNodes)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_PropertyReaderManyAttributes)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
