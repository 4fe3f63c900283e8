// What two hostile shapes cost their readers: a registry file naming one key by a path of N
// parts (every part a key of its own, each below the one before), and a template of N fields in
// which literal text stands between data fields that depend on each other by position, as the
// formatter prepares it for a run. Each is read in one pass: the time for 4N is about four
// times the time for N (compare the two sizes of each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "formatter/QZFmtUtils.h"
#include "hosts/FileRegistry.h"
#include "model/QZStyleClasses.h"

namespace {

using namespace qz;

// A registry file of one key whose path has N parts below HKEY_CURRENT_USER.
std::string DeepKeyFile(int64_t parts) {
  std::string path = "HKEY_CURRENT_USER";
  for (int64_t i = 0; i < parts; ++i) path += "\\k";
  return "<Registry><Key Path=\"" + path + "\"><Value Name=\"v\" Type=\"REG_DWORD\" Data=\"7\"/>" +
         "</Key></Registry>";
}

void BM_RegistryLoadDeepKeyPath(benchmark::State& state) {
  const int64_t parts = state.range(0);
  const std::string file = DeepKeyFile(parts);
  WideString deepest;
  for (int64_t i = 0; i < parts; ++i) deepest += deepest.empty() ? u"K" : u"\\K";
  for (auto _ : state) {
    qz::hosts::TRegistryStore store;
    if (!qz::hosts::TFileRegistry::StoreFromXml(file, store)) std::abort();
    if (store.ReadValue(qz::hosts::HKEY_CURRENT_USER, deepest, u"V") !=
        qz::hosts::TRegValue::DWord(7)) {
      std::abort();
    }
  }
  state.SetComplexityN(parts);
}

// N fields: blocks of a data field that depends on the next block's data field, then text
// over three fields and a tab, which preparation cuts into automatic fields.
void FillHostileTemplate(TQZStyleTemplateFields& fields, int64_t n) {
  static const char16_t* const kTexts[] = {u". ", u"(ed.) ", u"p.^pp.*"};
  for (int64_t k = 0; k < n; ++k) {
    TQZStyleTemplateField& field = fields.Add();
    switch (k % 5) {
      case 0: {
        field.SetFieldType(scftField);
        field.SetText(u"author");
        TQZStyleDependence& dependence = field.Dependences().Add();
        dependence.SetDependedItem(static_cast<int32_t>(k + 5));
        break;
      }
      case 4:
        field.SetFieldType(scftTab);
        break;
      default:
        field.SetFieldType(scftText);
        field.SetText(kTexts[k % 5 - 1]);
    }
  }
}

void BM_PrepareTemplateManyFields(benchmark::State& state) {
  TQZStyleTemplateFields original;
  FillHostileTemplate(original, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TQZStyleTemplateFields fields;
    fields.Assign(original);
    state.ResumeTiming();
    PrepareTemplateFields(fields);
    if (fields.Count() <= original.Count() / 5) std::abort();
  }
  state.SetComplexityN(state.range(0));
}

// The same list copied and freed: a walk over the same memory that is linear by construction.
// Where the list outgrows the caches, its ratio rises above four as well; compare with it.
void BM_CopyTemplateManyFields(benchmark::State& state) {
  TQZStyleTemplateFields original;
  FillHostileTemplate(original, state.range(0));
  for (auto _ : state) {
    TQZStyleTemplateFields fields;
    fields.Assign(original);
    if (fields.Count() != original.Count()) std::abort();
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RegistryLoadDeepKeyPath)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_PrepareTemplateManyFields)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_CopyTemplateManyFields)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
