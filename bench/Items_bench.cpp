// The items XML of a large selection: the main application hands the add-in thousands of
// references at once, and the formatter reads their fields by name.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/QZItemClasses.h"
#include "platform/SystemFolders.h"

namespace {

using namespace qz;

constexpr int kReferences = 5000;

const char16_t* const kDetailFields[] = {
    u"_journal", u"_volume", u"_issue",    u"_pages",    u"_date",
    u"_doi",     u"_issn",   u"_keywords", u"_abstract", u"_secondary_author",
};

// Definitions and two templates; no definition files are read.
void PrepareMetaData() {
  static const bool done = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-items-bench";
    fixed->FModuleFileName = "/nonexistent/qz-items-bench/bin/bench";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    TItemMetaDataManager& m = *GetItemMetaDataManager();
    TMetaFieldDefs& defs = *m.GetFieldDefs(itRef);
    for (const char16_t* name : {u"title", u"author", u"year"}) defs.Add(name);
    defs.GetFields(u"author")->SetFieldType(ftName);
    for (const char16_t* name : kDetailFields) defs.Add(name);
    defs.GetFields(u"_keywords")->SetFieldType(ftCate);
    defs.GetFields(u"_secondary_author")->SetFieldType(ftName);
    defs.Add(u"_accessed")->SetFieldType(ftDateTime);
    for (const char16_t* t : {u"Generic", u"Journal Article"}) {
      TMetaTemplate* tmpl = m.GetTemplates(itRef)->Add(t);
      for (int32_t i = 0; i < defs.Count(); ++i) tmpl->Add(defs.GetFieldByIndex(i)->Name());
    }
    m.SynchronizeFields();
    return true;
  }();
  static_cast<void>(done);
}

WideString SampleXml() {
  PrepareMetaData();
  TReferences list(true, false);
  for (int i = 0; i < kReferences; ++i) {
    auto ref = MakeItem<TReference>();
    ref->SetID(i + 1);
    TGUID uid;
    ref->SetUID(CreateGUIDValue(uid));
    ref->SetTitle(u"A study of the behaviour of things number " + IntToStr(i));
    ref->SetMetaTemplateName(u"Journal Article");
    ref->SetAuthor(u"Smith, John; Doe, Anne; Roe, Richard");
    ref->SetYear(1990 + i % 30);
    ref->SetValues(u"_journal", u"Journal of Reproducible Results");
    ref->SetValues(u"_volume", IntToStr(i % 90));
    ref->SetValues(u"_issue", IntToStr(i % 12 + 1));
    ref->SetValues(u"_pages", u"101-117");
    ref->SetValues(u"_date", u"2011-05-12");
    ref->SetValues(u"_doi", u"10.1000/xyz" + IntToStr(i));
    ref->SetValues(u"_issn", u"1234-5678");
    ref->SetValues(u"_keywords", u"alpha; beta; gamma");
    ref->SetValues(u"_abstract", WideString(400, u'x'));
    ref->SetValues(u"_secondary_author", u"Editor, Ed");
    list.AddItem(ref);
  }
  WideString xml;
  list.SaveToXML(xml);
  return xml;
}

const WideString& Xml() {
  static const WideString xml = SampleXml();
  return xml;
}

void BM_ItemsXmlLoad(benchmark::State& state) {
  const WideString& xml = Xml();
  for (auto _ : state) {
    TReferences list(true, true);
    list.LoadFromXML(xml, false);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size() * 2));
}
BENCHMARK(BM_ItemsXmlLoad)->Unit(benchmark::kMillisecond);

void BM_ItemsXmlSave(benchmark::State& state) {
  TReferences list(true, true);
  list.LoadFromXML(Xml(), false);
  for (auto _ : state) {
    WideString xml;
    list.SaveToXML(xml);
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
}
BENCHMARK(BM_ItemsXmlSave)->Unit(benchmark::kMillisecond);

// What the formatter does per reference: a dozen fields by name, master, detail and date.
void BM_FieldLookupByName(benchmark::State& state) {
  TReferences list(true, true);
  list.LoadFromXML(Xml(), false);
  const WideString names[] = {u"title",  u"author", u"year", u"template",  u"_journal", u"_volume",
                              u"_pages", u"_date",  u"_doi", u"_accessed", u"_none",    u"star"};
  int64_t lookups = 0;
  for (auto _ : state) {
    for (TCategorizedItem* item : list) {
      for (const WideString& name : names) benchmark::DoNotOptimize(item->GetValues(name));
    }
    lookups += static_cast<int64_t>(list.Count()) * std::size(names);
  }
  state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_FieldLookupByName)->Unit(benchmark::kMillisecond);

void BM_FindByID(benchmark::State& state) {
  TReferences list(true, true);
  list.LoadFromXML(Xml(), false);
  for (auto _ : state) {
    for (int id = 1; id <= kReferences; ++id) benchmark::DoNotOptimize(list.FindByID(id));
  }
  state.SetItemsProcessed(state.iterations() * kReferences);
}
BENCHMARK(BM_FindByID)->Unit(benchmark::kMicrosecond);

}  // namespace
